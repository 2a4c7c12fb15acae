#pragma once
// The tool "Library Tooth" (template 500): a prefabricated tooth of the
// built-in package placed where the user picks the model, turned, shifted and
// stretched along its own axes with the mouse, and on OK hollowed to a wall
// thickness (unless "Solid"), the model subtracted, and stored as a cast
// element that reopens from its record.
//
//   auto* tool = new CCastLibToothDlg;
//   tool->SetObjectList({model});
//   tool->SetElementToEdit(tooth);        // reopening only
//   tool->Create(CCastLibToothDlg::TemplateId);
//
// Mouse (view interaction mode 5, both buttons claimed): a left drag turns
// about the centre (free or about the checked frame axis), a right drag
// shifts, the wheel stretches (1.025 per notch forward); with Shift the view
// keeps the mouse. Enter steps the antagonist's display, A the clearance
// colouring, I the info flag.
//
// Close or Cancel from the views run the tool's own Cancel: the element in
// progress goes and an edited element comes back. A failed subtraction keeps
// the tooth as placed (the inner wall is not left on it).
//
// User-interface thread only.

#include "restorations/cast/CCastLibToothPlacement.h"

class CObjTriMesh;

class CCastLibToothDlg : public CCastPlacedElementTool {
public:
    static constexpr int TemplateId = 500;
    // Controls of template 500.
    static constexpr int IdTooth = IdElementList;
    static constexpr int IdThickness = 1631;
    static constexpr int IdSolid = 1005;
    static constexpr int IdAxisX = 1033;
    static constexpr int IdAxisY = 1034;
    static constexpr int IdAxisZ = 1035;
    static constexpr int IdAxisFree = 1036;
    // The adjustment axes, in the order of the radio buttons.
    enum Axis : int { AxisX = 0, AxisY = 1, AxisZ = 2, AxisFree = 3 };

    static constexpr int LabelString = 547;
    static constexpr const char* ElementName = "Library Tooth";
    static constexpr float DefaultThickness = 0.5f;
    // A new tooth sits with the point this far above its lowest point on
    // the picked point.
    static constexpr float PlacementLift = 3.0f;
    static constexpr float FrameHalfLength = 10.0f;

    CCastLibToothDlg();
    ~CCastLibToothDlg() override;

    // The thickness last accepted with OK in this run (0 before).
    static float& RememberedThickness();

    void OnCommand(int id, int notifyCode) override;

    // ---- element protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnDragBegin(int x, int y) override;
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    void OnDrag2Begin(int x, int y) override;
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;

    // ---- handlers ----
    void OnBnClickedOk() override;
    void OnCbnSelchangeLibrary(int index);
    void OnCbnSelchangeTooth(int index);
    void OnBnClickedSolid();
    void SetAxis(Axis axis);

    // ---- operations ----
    void InitNewTooth();
    // False when the record is missing or does not load (the tool refuses).
    bool InitFromObject();
    void LoadAndPlaceTooth(bool firstPlacement);
    void ApplyTransform(bool rotation);
    void RotateFree(int dx, int dy);
    void RotateAboutAxis(Axis axis, int dx, int dy);
    void ScaleTooth(Axis axis, float factor);
    // The finished tooth: the placed tooth hollowed to `thickness` (unless
    // solid: its flipped offset at -thickness appended to a copy) minus the
    // model, into `result`. The tooth itself is not changed. 0, or -1 when the
    // offset or the subtraction fails.
    static int BuildFinishedTooth(const CObjTriMesh& tooth, CObjTriMesh& model, bool solid, float thickness,
                                  CObjTriMesh& result);

    // ---- state ----
    int LibraryIndex() const { return m_nLibrary; }
    int ToothIndex() const { return m_nTooth; }
    Axis CheckedAxis() const { return m_eAxis; }
    bool IsSolid() const { return m_bSolid; }
    float Thickness() const { return m_fThickness; }
    const float* Anchor() const { return m_fAnchor; }
    const float* FrameX() const { return m_fX; }
    const float* FrameY() const { return m_fY; }
    const float* FrameZ() const { return m_fZ; }
    CObjTriMesh* Tooth() const { return m_pElement; }

protected:
    void OpenNew() override { InitNewTooth(); }
    bool OpenForEditing() override { return InitFromObject(); }
    void FillLists(CToolWindow& window) override;
    void OnListChange(int id, int index) override;

private:
    // The thickness field read with "%f"; text that is no number keeps the
    // current value.
    float ReadThickness();
    void ShowThickness();

    int m_nLibrary = 0;
    int m_nTooth = 0;
    float m_fThickness = DefaultThickness;
    bool m_bSolid = false;
    Axis m_eAxis = AxisFree;
    float m_fAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fX[3] = {1.0f, 0.0f, 0.0f};
    float m_fY[3] = {0.0f, 1.0f, 0.0f};
    float m_fZ[3] = {0.0f, 0.0f, 1.0f};
    float m_fLastDragPoint[3] = {0.0f, 0.0f, 0.0f};
};
