#pragma once
// The tool "Retention" (template 501): a prefabricated retention element
// ("Cylinder", "Balls", "Rings" of the built-in package) stood on the model
// along the surface normal where the user picks, cut to a height above the
// surface and reaching 1.5 mm into the model; turned about the normal,
// tilted up to 45 degrees (Ctrl + left drag), slid over the model (right
// drag), scaled (wheel) and raised or lowered (Ctrl + wheel, 0.2 per notch);
// on OK the model is subtracted and the element stored as a cast element
// that reopens from its record.
//
//   auto* tool = new CCastRetentionDlg;
//   tool->SetObjectList({model});
//   tool->SetElementToEdit(element);      // reopening only
//   tool->Create(CCastRetentionDlg::TemplateId);
//
// Close or Cancel from the views run the tool's own Cancel.
//
// User-interface thread only.

#include "core/CORVAQTrafo.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastAntagonistClearance.h"
#include "restorations/cast/CCastElementTool.h"

class CCastRetentionDlg : public CCastElementTool {
public:
    static constexpr int TemplateId = 501;
    static constexpr int IdLibrary = 1373;
    static constexpr int IdRetention = 1374;

    static constexpr int LabelString = 546;
    static constexpr const char* ElementName = "Retention";
    static constexpr float DefaultHeight = 4.0f;
    static constexpr float MinHeight = 0.1f;
    static constexpr float MaxHeight = 50.0f;
    // How far the cut element reaches below the picked surface.
    static constexpr float Embedding = 1.5f;
    static constexpr float FrameHalfLength = 5.0f;
    // The largest tilt of the up axis from the surface normal (radians).
    static constexpr double MaxTilt = 0.78539816339744830962;

    CCastRetentionDlg();
    ~CCastRetentionDlg() override;

    // ---- dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;

    // ---- element protocol ----
    // A left drag that the view began: the first move chooses turning or,
    // with Ctrl, tilting.
    static constexpr int DragPending = -1;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void DrawLate() override;
    void OnDragBegin(int x, int y) override;
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    void OnDrag2Begin(int x, int y) override;
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    int ClaimedDragButtons() const override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void ToggleAntagonist() override;
    void Close() override;
    void Cancel() override;

    // ---- handlers ----
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnCbnSelchangeLibrary(int index);
    void OnCbnSelchangeRetention(int index);
    void CycleAntagonistDisplay();
    // Keys over the panel (Enter, I, code 105); true keeps them from it.
    bool PreTranslateKey(int virtualKey);

    // ---- operations ----
    void InitNewElement();
    bool InitFromObject();
    void CutAndPlaceElement(bool reload);
    void ApplyTransform();
    void TiltElement(int dx, int dy);
    void MoveToSurfacePoint(const float point[3], const float normal[3]);
    void ScaleElement(float factor);

    // ---- state ----
    bool IsPlaced() const { return m_bPlaced; }
    int LibraryIndex() const { return m_nLibrary; }
    int ElementIndex() const { return m_nElement; }
    float Height() const { return m_fHeight; }
    int DragState() const { return m_nDragState; }
    const float* Anchor() const { return m_fAnchor; }
    const float* FrameX() const { return m_fX; }
    const float* FrameY() const { return m_fY; }
    const float* UpAxis() const { return m_fUp; }
    const float* ReferenceNormal() const { return m_fReference; }
    const float* Centre() const { return m_fCentre; }
    CObjTriMesh* Element() const { return m_pElement; }
    const CObjTriMesh& LibraryElement() const { return m_LibraryElement; }
    CObjTriMesh* Model() const { return m_pModel; }
    const CCastAntagonistClearance& Clearance() const { return m_Clearance; }

private:
    double AlignFactor() const;
    bool ClientSize(int& w, int& h) const;
    bool Unproject(double x, double y, float world[3]) const;
    void TakeCentre();
    void PrepareModelGrid();

    CObjTriMesh* m_pModel = nullptr;
    int m_nLibrary = 0;
    int m_nElement = 0;
    bool m_bPlaced = false;
    float m_fAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fX[3] = {1.0f, 0.0f, 0.0f};
    float m_fY[3] = {0.0f, 1.0f, 0.0f};
    float m_fUp[3] = {0.0f, 0.0f, 1.0f};
    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fReference[3] = {0.0f, 0.0f, 1.0f};
    float m_fHeight = DefaultHeight;
    CObjTriMesh m_LibraryElement;
    CORVAQTrafo m_Trafo;
    int m_nDragState = 0;
    int m_nLastX = 0;
    int m_nLastY = 0;
    CCastAntagonistClearance m_Clearance;
};
