#pragma once
// The add hole tool of the tray wizard: circular holes cut through the merged
// tray one left click at a time (holes and implant holes), or gingiva stops
// added between the work model and the initial tray. The hole axis is the
// main view's viewing direction; while the mouse moves the tool shows the
// footprint under the cursor (a disc of the diameter and, for holes, a ring
// of the outer diameter). The wheel with SHIFT or the middle button alters
// the diameter, Page Up/Down and Space the ratio of outer to inner diameter,
// Return cycles the other "CastConst" objects through hidden, transparent and
// shown.
//
//   CKerbixAddHoleDlg* tool = CKerbixAddHoleDlg::Open(wizard, mergedTray, nullptr,
//                                                     CKerbixAddHoleDlg::ModeHoles);
//
// Its window (template 495) is a control model that is never shown: the
// wizard's panel mirrors the diameter field 1565 and the outer diameter field
// 1487 and forwards its edits and buttons as tool commands (OnWizardMessage:
// 4 diameter text, 5 outer diameter text, -1 finish). Holes are cut on a copy
// of "MergedTray" that replaces it in one undo step ("Add Holes"); finishing
// keeps them when at least one was cut, else the tray comes back unchanged.
// Stops are "Attachment" objects added outside any undo step; finishing after
// one accepts, which keeps the stop diameter. The owner hears the end through
// OnChildToolEnded(2006, accepted).
//
// The class also carries a surface brush under the same footprint (push the
// working mesh in or out with a smooth fall-off, or fair it, in strokes that
// can be stepped back and forward once) and a few pick and mesh helpers;
// the tool as the wizard opens it never starts a brush stroke.
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "modelling/CORVABrushEngine.h"
#include "objects/CObjTriMesh.h"

class CORVAExtMCGrid;

// The engine's footprint pick (with the tool's own choice among its
// records), companions ("other elements"), pick copy and two stroke buffers
// serve the tool: the engine's radius is half the diameter, its result mesh
// the working mesh, its fixed model the occluder, its brush point the hover
// point.
class CKerbixAddHoleDlg : public CORVABrushEngine {
public:
    enum Mode : int { ModeHoles = 0, ModeGingivaStops = 1, ModeImplantHole = 2 };
    // Brush mode 3: the hover picks on the occluder only.
    static constexpr int32_t ModeOccluder = 3;

    static constexpr int TemplateId = 495;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 2006;

    // Controls of template 495.
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdAddMaterial = 1033;
    static constexpr int IdRemoveMaterial = 1034;
    static constexpr int IdSmoothing = 1035;
    static constexpr int IdDiameter = 1565;
    static constexpr int IdOuterDiameter = 1487;
    static constexpr int IdDepthLabel = 1634;
    static constexpr int IdDepthUnit = 1636;
    // The wizard's mirrors: the stop diameter, the inner and outer hole diameter.
    static constexpr int IdWizardStopDiameter = 1878;
    static constexpr int IdWizardInnerDiameter = 1884;
    static constexpr int IdWizardOuterDiameter = 1885;

    // Tool commands of the wizard's panel; other codes do nothing.
    enum : int { CommandFinish = -1, CommandDiameterText = 4, CommandOuterDiameterText = 5 };

    // Virtual keys.
    static constexpr int KeyEscape = 27;
    static constexpr int KeySpace = 32;
    static constexpr int KeyPageUp = 33;
    static constexpr int KeyPageDown = 34;
    static constexpr int KeyDelete = 46;

    static constexpr float MinDiameter = 1.0f;
    static constexpr float MaxDiameter = 20.0f;
    static constexpr float RatioStep = 0.05f;
    static constexpr float MinRatio = 0.2f;
    static constexpr float MaxRatio = 5.0f;
    // Wheel units per millimetre of diameter (0.2 per notch of 120).
    static constexpr float WheelUnitsPerMm = 600.0f;
    static constexpr int WheelWindowMs = 1000;
    // The hover follows the cursor only once its pick moved this far.
    static constexpr float MinHoverMove = 0.3f;
    // A hole body starts this far in front of the surface; a stop body 3.
    static constexpr float HoleStartOffset = 5.0f;
    static constexpr float StopStartOffset = 3.0f;
    // The footprint centre snaps to the plane of the pick mesh's vertices
    // within this many average edge lengths.
    static constexpr float LocalPlaneRadiusFactor = 2.5f;
    // Window depth of the cursor's ray origins.
    static constexpr double CursorDepthPick = 0.1;
    static constexpr int StopDisplayMode = 11;
    static constexpr uint32_t StopColour = 0xFFE2A6;
    // The overlay over a stop under the cursor, which Delete takes away.
    static constexpr float HoveredStopRgba[4] = {1.0f, 0.25f, 0.25f, 0.6f};
    static constexpr int WorkingDisplayMode = 6;
    static constexpr int TrayDisplayMode = 11;
    static constexpr int DefaultIntensity = 50;
    // InflateCopy moves every vertex this far along its normal.
    static constexpr float InflateDistance = 0.008f;
    // CheckMinWallThickness: search radius, tolerated distance, violations allowed.
    static constexpr float WallSearchRadius = 5.0f;
    static constexpr float WallTolerance = 0.03f;
    static constexpr int MaxWallViolations = 50;

    CKerbixAddHoleDlg();
    ~CKerbixAddHoleDlg() override;

    // Opens the tool as the wizard's "Add Holes", "Add Implant Hole" and "Add
    // Gingiva Stops" do: `target` ("MergedTray", in the stop mode
    // "WorkModel") as object list and target, `occluder` the mesh in front of
    // the target whose nearer hits reject a pick (the wizard passes null),
    // owner as the tool that hears the end, template 495 never shown. Null
    // when the tool ended at once (then the owner has heard it).
    static CKerbixAddHoleDlg* Open(CInteractionDlg* owner, CObjTriMesh* target, CObjTriMesh* occluder, Mode mode);

    // ---- the dialog ----
    // Start-up; without a target (or, in the stop mode, without
    // "InitialTray") the tool ends at once, not accepted.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The radio buttons, the step buttons and the loss of focus of the fields.
    void OnCommand(int id, int notifyCode) override;
    // Keys of the key table pressed while the window has the focus or over
    // the views (the engine's OnKeyDown asks it); true when consumed.
    bool PreTranslateKey(int virtualKey) override;
    void PostNcDestroy() override;
    // -1 finish, 4 and 5 the field texts; other codes do nothing.
    void HandleToolCommand(int code, const std::string& text);
    void OnKillFocusDiameter();
    void OnKillFocusOuterDiameter();
    // OnOK when a hole was cut, else OnCancel.
    void FinishByKey();

    // ---- diameter and ratio ----
    void AlterDiameter(float step);
    void IncreaseRatio();
    void DecreaseRatio();
    void FlipRatio();
    void ToggleOtherElements();
    // 0 hidden, 1 transparent, 2 mesh default.
    void ShowOtherElements(int state);
    void RestoreOtherElements();

    // ---- picks and clicks ----
    // The footprint pick for the window point along the ray direction: the
    // triangle of the pick mesh (or -1) and the chosen point.
    int PickFootprint(int x, int y, const float rayDirection[3], float result[3]);
    // The footprint choice among the records in the order they were made;
    // sets the surface-normal flag. -1 for no record.
    int SelectFootprintCandidate(const std::vector<BrushSample>& records);
    // The engine's pick chooses through SelectFootprintCandidate.
    int ChooseBrushSample(const std::vector<BrushSample>& samples) override;
    static bool HasSampleJump(const std::vector<BrushSample>& records);
    // The hole cut at the hover point without cursor and status texts: 0, or
    // -1 after message 416 (the cut failed), 61365 (it would leave the tray
    // thin) or 61366 (it would fold it) with the working mesh unchanged.
    int CutHoleAtHover();
    // Whether the cut tray has a thin spot, a fold or a crossing round the
    // channel that the uncut tray has not there; if so, says so.
    bool ReportFlawsAdded(const CObjTriMesh& uncut, const CObjTriMesh& cut, const CObjTriMesh& channel) const;
    // 0 with a new "Attachment", or -1 after message 427.
    int AddGingivaStop();
    // The gingiva stop ("Attachment" of status "GingivaStop") that the ray
    // through the window point along `direction` meets first, inside the
    // tray or not; null for none.
    CObjTriMesh* FindStopAt(int x, int y, const float direction[3]);
    // The stop mode's hover: the stop under the cursor, drawn over the
    // model in HoveredStopRgba (its own colour stays).
    void HoverStop(CObjTriMesh* stop);
    void DrawHoveredStop();
    CObjTriMesh* GetHoveredStop() const { return m_pHoveredStop; }
    // Delete in the stop mode: the hovered stop leaves the document. A stop
    // of this run goes with the run's undo step; an earlier one goes into
    // it, so that Ctrl+Z brings it back. False without a hovered stop.
    bool DeleteHoveredStop();
    void BuildUnitCircle();
    void CollectOtherElements();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    bool OnMouseDrag(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // PlaceInView.
    void Reposition() override;
    // The tool window's lower left corner 2 pixels inside the view's.
    void PlaceInView();
    // The disc of the diameter and, for holes, the ring of the outer
    // diameter across the hole axis at the hover point, seen through the model.
    void DrawFootprint();
    // The wheel window's timer: the window closes.
    void OnTimer(int timerId);
    // Passed on to the document's wizard; without one message 393 and false.
    bool CanClose(bool closing) override;
    // Panel commands with the text as a const std::string* (null: empty).
    void OnWizardMessage(int code, void* pointer) override;

    // ---- brush ----
    void OnAddMaterial();
    void OnRemoveMaterial();
    void OnSmoothing();
    // One brush step at the hover point; 1 when no vertex was under the brush.
    int ApplyBrush();
    void ResetAndApplyBrush();
    // The end of a stroke: weights reset, pick copy renewed, the state into
    // the stroke buffer, "<--" enabled and "-->" disabled.
    void CommitBrushStroke();
    int ApplyBrushAt(const float centre[3], const float direction[3]);
    int SmoothBrushArea();
    // The brush vertices under the footprint at the hover point, ascending.
    std::vector<int32_t> CollectBrushVertices();
    // Moves the listed vertices of `target` along `direction` by `depth`
    // times the fall-off of their pick-mesh distance from `centre` for the
    // brush size `size`, at most by the depth times the largest weight per
    // vertex in one stroke.
    void DisplaceVertices(CObjTriMesh& target, const std::vector<int32_t>& vertices, float size, float depth,
                          const float centre[3], const float direction[3]);
    // w = 1 - 3t² + 2t³ with t = (r - s/5) / (s - s/5) limited to 0 to 1.
    static float FalloffWeight(float r, float size);
    void AverageTriangleNormal(int triangle, float normal[3]) const;

    // ---- helpers ----
    int PickMeshPoint(int x, int y, const float direction[3], float hit[3]);
    int PickOnLocalPlane(int x, int y, const float direction[3], float result[3]);
    int PickOccluderPoint(int x, int y, const float direction[3], float hit[3]);
    void ProjectOnLocalPlane(const float point[3], float result[3]);
    void ProjectOnViewPlane(const float a[3], const float b[3], const float u[3], float result[3]) const;
    // -1 when more than 50 points of "MinWallThicknessDone" lie off the working mesh.
    int CheckMinWallThickness();
    static void InflateCopy(const CObjTriMesh& source, CObjTriMesh& result);
    void OffsetAndVoxelize(CObjTriMesh& mesh, CORVAExtMCGrid& grid, float distance, float resolution);
    static bool AlwaysTrue() { return true; }

    // ---- queries ----
    float GetDiameter() const { return m_fDiameter; }
    float GetRatio() const { return m_fRatio; }
    float GetOuterDiameter() const { return m_fDiameter * m_fRatio; }
    // The brush depth: the outer diameter as start-up set it.
    float GetBrushDepth() const { return m_fOuterDiameter; }
    bool IsAccepted() const { return m_bAccepted; }
    bool IsHoleCut() const { return m_bHoleCut; }
    bool IsUserDefined() const;
    std::string GetFieldText(int id) const;
    CObjTriMesh* GetWorkingMesh() const { return m_pResultMesh; }
    const std::vector<float>& GetVertexWeights() const { return m_vWeights; }

    // ---- data, set by the opener ----
    CObjTriMesh* m_pTarget = nullptr;
    bool m_bStopMode = false;
    bool m_bImplantMode = false;

    // ---- data ----
    bool m_bAccepted = false;
    CORVAObject* m_pInitialTray = nullptr;
    float m_fDiameter = -1.0f;
    float m_fRatio = 1.0f;
    float m_fOuterDiameter = 0.0f;
    int32_t m_nSavedWorkingDisplayMode = 0;
    int32_t m_nSavedTrayDisplayMode = 0;
    bool m_bHoleCut = false;
    std::vector<float> m_vWeights;
    int32_t m_nMaterialCode = 0;

    // The world box (x0, x1, y0, y1, z0, z1; x0 > x1 none) of what the last
    // brush step changed in the working mesh's drawing: the listed vertices
    // before and after and the triangles around them. Smoothing leaves none.
    float m_StepBox[6] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, -1.0f};

protected:
    // Modes 0 and 1: ApplyBrushAt.
    int ApplyMaterialStep(const float* centre, const float* axis) override;
    // A step that pushed vertices in or out: the views render anew only
    // where it changed the working mesh (m_StepBox), over their kept frames.
    void RedrawStrokeStep() override;
    bool StrokeStepsPaintOverTheKeptFrame() const override { return true; }

private:
    std::string Text(int id, const char* english) const;
    void SetField(int id, const std::string& text);
    void SetWizardField(int id, const std::string& text);
    // The key actions' mirror: 1884 and 1885 in the hole modes.
    void WriteWizardDiameters();
    // A field's text read with "%f"; false, `value` untouched, for no number.
    static bool ParseField(const std::string& text, float& value);
    void SetDiameter(float diameter);
    void StartWheelWindow();
    // The ray through the window point at depth 0.1 along the direction
    // through a mesh's grid: the triangle or -1.
    int CastRay(CObjTriMesh& mesh, int x, int y, const float direction[3], float hit[3], float* distance);

    // Set once start-up got the working mesh: only then has the tool an
    // undo step of its own to take back.
    bool m_bStarted = false;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
    CObjTriMesh* m_pHoveredStop = nullptr;
};
