#pragma once
// The interactive core that the wax-layer modelling tools share: a disc-shaped
// brush of a given radius follows the mouse over a pick mesh (a copy of the
// result mesh that changes only between strokes), is applied again and again
// while the left button is held (a stroke), and either changes material
// (the tool's ApplyMaterialStep) or smooths the result mesh. The engine also
// keeps the two-state history ("<--" 1301 and "-->" 1302 switch between the
// states before and after the last stroke), the companion objects that Return
// cycles through, the keys and the radius wheel.
//
// Two generations differ in a few rules (threshold of mouse movement, Shift
// for strokes, occlusion, smoothing region and operator, wheel); the tool
// names its generation at construction.
//
//   class MyTool : public CORVABrushEngine {
//       MyTool() : CORVABrushEngine(495, BrushGeneration::II) {}
//       int ApplyMaterialStep(const float* centre, const float* axis) override;
//   };
//   // OnInitDialog: m_pResultMesh set, then InitialiseEngine(), active 0.
//
// Lengths in millimetres; client pixels with y downward. User-interface
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

enum class BrushGeneration : uint8_t { I, II };

// One accepted ray of a brush pick.
struct BrushSample {
    float point[3];
    float depth;
    int sample;     // 0 the centre, 1 to 17 the circle
    int triangle;   // of the pick mesh
};

class CORVABrushEngine : public CInteractionDlg {
public:
    // Brush modes.
    enum : int32_t { ModeAdd = 0, ModeRemove = 1, ModeSmooth = 2 };
    static constexpr int IdStepBack = 1301;
    static constexpr int IdStepForward = 1302;
    static constexpr int IdRadius = 1565;
    static constexpr int KeyReturn = 13;
    static constexpr int KeyInfoUpper = 73;
    static constexpr int KeyInfoLower = 105;
    static constexpr int TemplatePoints = 51;
    static constexpr int CircleSamples = 17;
    // Depth difference of neighbouring circle samples that marks a gap (mm).
    static constexpr float DepthJump = 3.0f;
    // Cell size of the generation-I volume; its radius bounds derive from it.
    static constexpr float VolumeCellSize = 0.1187f;
    // From this many region vertices on, generation II smooths in parallel.
    static constexpr size_t ParallelSmoothingVertices = 3000;
    static constexpr int HoverTimerMs = 1000;

    CORVABrushEngine(int templateId, BrushGeneration generation);
    ~CORVABrushEngine() override;

    BrushGeneration GetGeneration() const { return m_Generation; }
    // The least brush movement that counts as a move (mm).
    virtual float GetMovementThreshold() const { return m_Generation == BrushGeneration::I ? 0.6f : 0.3f; }

    // ---- the views' protocol ----
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // The brush disc in the overlay pass.
    void Draw() override;
    // The result mesh while a stroke lasts, where the tool's strokes change
    // nothing else (StrokeChangesOnlyTheResultMesh): the stroke's steps then
    // paint it over the view's kept frame of the rest.
    CORVAObject* GetMovingObject() const override;
    // Return (companions) and I (info) consumed, so that Return never
    // presses OK; every other key false. OnKeyDown asks it first and passes
    // on what it leaves; a tool with a key table of its own overrides it.
    virtual bool PreTranslateKey(int virtualKey);

    // ---- engine operations ----
    // The triangle under the brush (-1 none) and the candidate centre.
    int PickBrushPosition(int x, int y, const float* rayDirection, float* point);
    // Index of the record to use; sets the triangle-axis flag. Virtual: the
    // add hole tool also counts a step from the centre to the first circle sample.
    virtual int ChooseBrushSample(const std::vector<BrushSample>& samples);
    // Normalised sum of the face normals of the edge neighbours of a pick-mesh
    // triangle (zero when they cancel or there are none).
    void ComputeBrushAxis(int triangle, float* axis) const;
    // One application at the brush position; 1 when nothing was selected.
    virtual int ApplyBrush();
    // Generation I: the vertices under the brush disc, without the rim.
    virtual void SelectSmoothingVertices(std::vector<int32_t>& region);
    // Generation II: the vertices under the brush swept from the previous
    // centre to the current one.
    void SelectSweptVertices(std::vector<int32_t>& region);
    void DrawBrushDisc();
    void CollectCompanionObjects();
    // 0 hidden, 1 transparent (11), 2 mesh display (12).
    void ShowCompanionObjects(int way);
    void CycleCompanionObjects();
    virtual void OnStepBack();
    virtual void OnStepForward();
    // The pick mesh as a copy of the result mesh with grid and edges.
    void RefreshPickMesh();
    // Every companion back to the display mode and visibility it had when collected.
    void RestoreCompanionObjects();

    // ---- single steps of the engine ----
    // One ray from the cursor (unprojected at depth 0.1) along rayDirection,
    // hidden by the occluder as in the brush pick, its hit projected onto the
    // locally fitted plane: the pick-mesh triangle (-1 none) and the point.
    int PickBrushPositionOnPlane(int x, int y, const float* rayDirection, float* point);
    // point projected onto the least-squares plane of the pick-mesh vertices
    // within 2.5 average edge lengths of it; with fewer than 3 such vertices
    // (or a failed fit) result is point itself and the answer false.
    bool ProjectOnLocalPlane(const float* point, float* result);
    // The first triangle (-1 none) a ray meets on the pick mesh, with its hit.
    int PickModelTriangle(const float* start, const float* direction, float* hit) const;
    // The same on the fixed model while it hides the pick mesh (see
    // IsOccluderShown); -1 without one.
    int PickFixedModelTriangle(const float* start, const float* direction, float* hit) const;
    // centre projected onto the plane through hit perpendicular to the unit
    // rayDirection; in remove mode moved on by the radius along rayDirection.
    void ProjectOnPlaneForMode(const float* centre, const float* hit, const float* rayDirection, float* result) const;
    // The radius plus step within the wheel's bounds (generation I the cell
    // size to 50 cells, II 1 to 15 mm); unchanged when it already lies beyond
    // the bound the step points to. True when it changed (the field and the
    // view then follow).
    bool StepRadius(float step);
    // A new stroke chain (previous point without position), one application
    // and a redraw; the application's result.
    int RestartStrokeAndApply();
    // The stroke's end without the navigation: stroke flag 0, bounding box,
    // pick mesh, history slot, arrows.
    void StoreStrokeResult();
    // The 51-point template: origin, then the unit circle in 50 steps.
    void BuildBrushTemplate();
    // The generation's smoothing region smoothed on the result mesh (last
    // operation 2); 1 when the region is empty, else 0.
    int SmoothBrushRegion();
    // Two circle records with consecutive sample numbers whose depths differ
    // by more than DepthJump.
    bool HasDepthJump(const std::vector<BrushSample>& samples) const;

    // ---- state (public for the tools and tests) ----
    float m_fRadius = 5.0f;
    float m_fDepth = 1.0f;
    int32_t m_nIntensity = 50;
    int32_t m_nMode = ModeSmooth;
    // Tag -1: no position.
    CORVAPt m_BrushPoint;
    CORVAPt m_PreviousPoint;
    float m_fLastPick[3];
    uint8_t m_bStroke = 0;
    int32_t m_nSavedNavigationMode = 0;
    uint8_t m_bTriangleAxis = 1;
    // -1 until initialised and again once the tool closes, 0 while it works.
    int32_t m_nActive = -1;
    // 0 none since the last rebuild, 1 material step, 2 smoothing step.
    int32_t m_nLastOperation = 0;
    CObjPtCloud m_BrushTemplate;
    CObjTriMesh m_PickMesh;
    CObjTriMesh* m_pPickMesh = nullptr;
    std::vector<int32_t> m_Region;
    std::vector<CORVAObject*> m_Companions;
    std::vector<int32_t> m_CompanionDisplayModes;
    std::vector<int32_t> m_CompanionVisible;
    int32_t m_nCompanionCycle = 0;
    CObjTriMesh m_History[2];
    int32_t m_nHistorySlot = 1;
    uint8_t m_bHistoryValid = 1;
    // Owned by the document once initialised.
    CObjTriMesh* m_pResultMesh = nullptr;
    CObjTriMesh* m_pFixedModel = nullptr;
    // Generation II: set by a wheel change of the radius, cleared by the
    // hover timer; a middle-button drag does not navigate meanwhile.
    uint8_t m_bHover = 0;
    int32_t m_nHoverTimerId = 0;

    // A token that expires when the tool deletes itself.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

protected:
    // The generation's material step at centre and axis; 1 for an empty
    // region (the move then skips its redraw).
    virtual int ApplyMaterialStep(const float* centre, const float* axis) = 0;
    // True where a stroke's steps change no document object but the result
    // mesh (and what the tool draws itself); false by default.
    virtual bool StrokeChangesOnlyTheResultMesh() const { return false; }
    // The redraw after a stroke's step that changed the mesh, where the
    // result mesh is no moving object; the base redraws the view fully.
    virtual void RedrawStrokeStep() { RedrawView(); }
    // True where RedrawStrokeStep paints over the views' kept frames: the
    // stroke's first render then keeps its frame. False by default.
    virtual bool StrokeStepsPaintOverTheKeptFrame() const { return false; }
    // Stroke end, before the pick mesh is refreshed and after the history
    // buttons are set.
    virtual void OnStrokeEnding() {}
    virtual void OnStrokeEnded() {}
    // The history step into slot b (before b flips); the base copies the mesh.
    virtual void RestoreHistorySlot(int slot);
    // The stroke end stores the current state into slot b.
    virtual void StoreHistorySlot(int slot);
    // Generation II: the radius changed by the wheel.
    virtual void OnWheelRadiusChanged() {}
    // The fixed model (or, generation I, "FixedModel") is shown.
    virtual bool IsOccluderShown() const;

    // Template, pick mesh, history slot 0, companions hidden, "MinWallThicknessDone" shown.
    void InitialiseEngine();
    // The pick-mesh triangles the disc flood reaches from the brush triangle
    // (all three vertices inside the brush disc), in the order visited.
    const std::vector<int32_t>& FloodDiscTriangles();
    void StopHoverTimer();
    void RedrawView();
    // After the brush alone moved (a hover, what Draw shows): the view
    // paints the tool's overlay over its kept frame.
    void RedrawBrush();
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    std::string GetText(int id, const char* english) const;
    void SetStatus(int id, const char* english, int pane = 0);
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    // The key help of the brush tools ("ENTER: Toggle other elements" with
    // companions, "Mouse: Transform view" when `withViewLine`, then the
    // diameter and operation lines) and the guidance in status pane 1.
    void ShowBrushKeyHelp(bool withViewLine);
    // The fields as the brush tools read and show them: "%f" (the numeric
    // locale) and "%d", an unreadable text or "nan" (which would pass every
    // bound unchanged) giving -1; millimetres as "%3.2f".
    static float ReadFloatField(const std::string& text);
    static int ReadIntField(const std::string& text);
    static std::string FormatMm(float value);

private:
    // The candidate along one ray: the first pick-mesh hit not hidden by the
    // occluder. False without one.
    bool CastBrushRay(const float* start, const float* direction, int& triangle, float* hit) const;
    // Depth-first flood over edge neighbours from the brush triangle through
    // triangles whose three vertices are inside (and, swept, face the axis).
    void FloodBrushTriangles(bool requireFacing);
    // A new stamp for the selection's lazily computed inside flags.
    void BeginSelection();
    // 1 inside, -1 outside: evaluated once per vertex and selection.
    int VertexInside(int v);
    // The rigid transform moving the brush centre to the origin and its axis onto +Z.
    void BrushFrame(float* R, float* t) const;

    BrushGeneration m_Generation;
    // Lazily computed inside flags of the current selection, by stamp.
    std::vector<uint32_t> m_VertexStamp;
    std::vector<int8_t> m_VertexInside;
    std::vector<uint32_t> m_TriangleStamp;
    uint32_t m_nStamp = 0;
    std::vector<int32_t> m_Visited;
    float m_SelR[9];
    float m_SelT[3];
    float m_SelSegment[3];
    bool m_bSelSwept = false;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
