#pragma once
// The attach handle tool of the tray wizard: a ready-made element (a tray
// handle, an impression adapter, a pin, or a cylinder, cube or skateboard
// block) is put on the initial tray (mode 1, "Attach Elements") or on the wax
// model (mode 2, "Add Wax Geometry"). The first pick on the target places it
// standing along the up direction, turned toward the nearer edge of the
// target and, for elements with a fold vertex, with that vertex at the fold
// distance above the vestibular fold plane. The left button slides it, the
// right button on an axis ring turns it, the wheel scales it, and over the
// centre handle the wheel raises or lowers it. OK trims the element at the
// tray (mode 1, the element stays as "Attachment") or unites it with the wax
// model (mode 2); Cancel takes it out of the document again.
//
//   CKerbixAttachHandleDlg* tool = CKerbixAttachHandleDlg::Open(wizard, 1, initialTray);
//   // the wizard copies GetElementList into its panel and forwards the
//   // panel's OK (1), Cancel (-1) and selection (1000 + index)
//
// Template 651 holds combo 1373 with the element names, OK and Cancel; the
// wizard normally keeps it hidden and mirrors the combo in its own panel.
// The owner hears OnChildToolEnded(0, accepted) when the tool ends.
//
// Lengths in millimetres, world coordinates; client pixels with y downward.
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CKerbixAttachHandleDlg : public CStepToolDlg {
public:
    static constexpr int Template = 651;
    // Controls of template 651.
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdElement = 1373;
    static constexpr int IdElementLabel = 33721;

    static constexpr int ModeAttachment = 1;
    static constexpr int ModeWaxGeometry = 2;

    // Tool commands of the wizard's panel; 1000 + index selects an element.
    static constexpr int CommandOk = 1;
    static constexpr int CommandCancel = -1;
    static constexpr int CommandSelectBase = 1000;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 0;
    // The wizard panel's OK buttons that the first placement enables.
    static constexpr int WizardOkAttachment = 1873;
    static constexpr int WizardOkWaxGeometry = 1852;
    // The wizard panel's copies of combo 1373.
    static constexpr int WizardComboAttachment = 1872;
    static constexpr int WizardComboWaxGeometry = 1851;

    enum HoverCode : int {
        HoverNone = 0,
        HoverBody = 1,
        HoverCentre = 2,
        HoverAxis1 = 3,
        HoverAxis2 = 4,
        HoverAxis3 = 5,
    };
    enum DragMode : int { DragNone = 0, DragMove = 1, DragTurn = 2 };

    static constexpr float RingRadius = 10.0f;
    static constexpr int RingPoints = 100;
    static constexpr float AxisHalfLength = 10.0f;
    // The vertical move: wheel units per millimetre (0.1 mm per notch), its
    // bound about the picked point's plane, and how long it lasts.
    static constexpr float WheelUnitsPerMm = 1200.0f;
    static constexpr float MaxVerticalOffset = 10.0f;
    static constexpr int VerticalMoveTimer = 2;
    static constexpr int VerticalMoveMs = 1000;
    // Wheel units per unit of scale (one notch scales by 1.025).
    static constexpr float WheelUnitsPerScale = 4800.0f;
    static constexpr double CursorDepth = 0.1;
    static constexpr int HoverTolerancePixels = 10;
    static constexpr int DockMargin = 2;
    static constexpr uint32_t ElementColour = 0xFFE2A6u;
    static constexpr int ElementDisplayMode = 11;
    static constexpr const char* ElementStatus = "Added";

    // One entry of a mode's element list.
    struct Element {
        std::string file;
        std::string name;
        int32_t foldVertex = -1;
        int32_t fixedSize = 0;
    };

    CKerbixAttachHandleDlg();
    ~CKerbixAttachHandleDlg() override;

    // Opens the tool as the wizard's "Attach Elements" (mode 1, on
    // "InitialTray") and "Add Wax Geometry" (mode 2, on "WaxModel") do: owner
    // as the tool that hears the end, template 651 not shown. Null when the
    // tool ended at once (then the owner has heard it).
    static CKerbixAttachHandleDlg* Open(CInteractionDlg* owner, int mode, CORVAObject* baseObject);

    // ---- the dialog ----
    // Without a base mesh, or without "OccPlane" and "OptDir", the tool ends
    // at once, not accepted; without "WorkModel" the hover tests only the
    // base object and the element.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // The texts of combo 1373 in order and its current entry.
    void GetElementList(std::vector<std::string>& names, int& index) const;
    void OnSelectElement();
    // Merges the element; only while OK is enabled. 0 when merged.
    int Finish();
    // 1 Finish, -1 end, 1000 + index selects; other codes do nothing.
    void HandleToolCommand(int code);
    void OnTimer(int id);
    // The window at the view's bottom left corner, 2 pixels in from both edges.
    void PlaceInView();
    void Redock() override { PlaceInView(); }
    void Reposition() override { PlaceInView(); }

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    bool OnMouseDrag(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnRButtonUp(int x, int y, int flags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void Draw() override;
    CORVAObject* GetMovingObject() const override;
    void DrawLate() override;
    void OnWizardMessage(int code, void* pointer) override;

    // ---- element operations ----
    // The first placement at the picked point; nothing once placed.
    void OnPicked(CORVAObject* object, int flags, int index, const float point[3]);
    // Loads the selected element; first: placed at the origin on the target,
    // else keeping origin, axes and fold distance. False, with the element
    // as it was, when the file did not load.
    bool LoadAndPlaceElement(bool first);
    void UpdateHover(int x, int y);
    void RotateElementAboutAxis(int dx, int dy);
    void RotateElementFree(int dx, int dy);
    void ScaleElement(float factor);
    // axis 0, 1 or 2.
    void ScaleElementAlongAxis(int axis, float factor);
    void ApplyTransform(bool withOrigin);
    void ShowHoverHint();
    void BuildRotationRings();

    // ---- queries ----
    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    bool IsAccepted() const { return m_nSuccess != 0; }
    bool IsPlaced() const { return m_bPlaced; }
    int GetDragMode() const { return m_nDragMode; }
    int GetHoverCode() const { return m_nHover; }
    void SetHoverCode(int code) { m_nHover = code; }
    int GetSelectedElement() const { return m_nSelected; }
    bool IsVerticalMove() const { return m_bVerticalMove; }
    int32_t GetFoldVertex() const { return m_nFoldVertex; }
    int32_t GetFixedSize() const { return m_nFixedSize; }
    float GetFoldDistance() const { return m_fFoldDistance; }
    const float* GetOrigin() const { return m_fOrigin; }
    const float* GetPickedPoint() const { return m_fPicked; }
    const float* GetUpDirection() const { return m_fUp; }
    // k 0, 1 or 2.
    const float* GetAxis(int k) const { return m_fAxis[k]; }
    CObjTriMesh* GetElement() const { return m_pElement; }
    CObjTriMesh* GetBaseObject() const { return m_pBase; }
    const CObjPtCloud& GetRing(int k) const { return m_Rings[k]; }
    const std::vector<Element>& GetElements() const;
    // The fold vertex's signed distance from the fold plane along the up
    // direction; false without a fold vertex or "FoldPoint".
    bool MeasureFoldDistance(float& distance) const;

private:
    void SetHint(const std::string& text);
    void FillElementLists();
    void StartDrag(int mode, int x, int y);
    void EndDrag(int x, int y, int flags);
    void StopVerticalTimer();
    bool ViewPoint(int x, int y, float out[3]) const;
    void DrawHandles();
    void DrawFoldDistance();
    bool FoldPlane(float point[3]) const;
    bool LoadSelected(CObjTriMesh& mesh) const;
    void PlaceElement(CObjTriMesh& loaded, bool first);
    // In the element's frame about the origin; axis -1 scales uniformly.
    void ScaleInFrame(int axis, float factor);
    void UpdateFoldDistance();

    int m_nMode = ModeAttachment;
    int m_nSuccess = 0;
    CObjTriMesh* m_pBase = nullptr;
    CObjTriMesh* m_pWorkModel = nullptr;
    CObjTriMesh* m_pNoGo = nullptr;
    int m_nSelected = 0;
    bool m_bPlaced = false;
    int m_nDragMode = DragNone;
    CObjTriMesh* m_pElement = nullptr;
    CObjPtCloud m_Rings[3];
    float m_fOrigin[3] = {0.0f, 0.0f, 0.0f};
    float m_fPicked[3] = {0.0f, 0.0f, 0.0f};
    float m_fUp[3] = {0.0f, 0.0f, 1.0f};
    float m_fAxis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    int32_t m_nFoldVertex = -1;
    int32_t m_nFixedSize = 0;
    int m_nHover = HoverNone;
    int m_nLastMouse[2] = {0, 0};
    float m_fLastWorld[3] = {0.0f, 0.0f, 0.0f};
    bool m_bMoved = false;
    int m_nSavedNavigation = 0;
    CORVAQTrafo m_Trafo;
    int m_nTimerId = 0;
    bool m_bVerticalMove = false;
    float m_fFoldDistance = 0.0f;
    bool m_bFoldDistanceKnown = false;
    std::vector<Element> m_vAttachments;
    std::vector<Element> m_vWaxElements;
    bool m_bStarted = false;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
