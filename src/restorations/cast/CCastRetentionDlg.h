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

#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastLibToothPlacement.h"

class CCastRetentionDlg : public CCastPlacedElementTool {
public:
    static constexpr int TemplateId = 501;
    static constexpr int IdRetention = IdElementList;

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
    // A left drag that the view began: the first move chooses turning or,
    // with Ctrl, tilting.
    static constexpr int DragPending = -1;

    CCastRetentionDlg();
    ~CCastRetentionDlg() override;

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
    void OnCbnSelchangeRetention(int index);

    // ---- operations ----
    void InitNewElement();
    bool InitFromObject();
    void CutAndPlaceElement(bool reload);
    void ApplyTransform();
    void TiltElement(int dx, int dy);
    void MoveToSurfacePoint(const float point[3], const float normal[3]);
    void ScaleElement(float factor);

    // ---- state ----
    int LibraryIndex() const { return m_nLibrary; }
    int ElementIndex() const { return m_nElement; }
    float Height() const { return m_fHeight; }
    const float* Anchor() const { return m_fAnchor; }
    const float* FrameX() const { return m_fX; }
    const float* FrameY() const { return m_fY; }
    const float* UpAxis() const { return m_fUp; }
    const float* ReferenceNormal() const { return m_fReference; }
    CObjTriMesh* Element() const { return m_pElement; }
    const CObjTriMesh& LibraryElement() const { return m_LibraryElement; }

protected:
    void OpenNew() override { InitNewElement(); }
    bool OpenForEditing() override { return InitFromObject(); }
    void FillLists(CToolWindow& window) override;
    void OnListChange(int id, int index) override;

private:
    void PrepareModelGrid();

    int m_nLibrary = 0;
    int m_nElement = 0;
    float m_fAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fX[3] = {1.0f, 0.0f, 0.0f};
    float m_fY[3] = {0.0f, 1.0f, 0.0f};
    float m_fUp[3] = {0.0f, 0.0f, 1.0f};
    float m_fReference[3] = {0.0f, 0.0f, 1.0f};
    float m_fHeight = DefaultHeight;
    CObjTriMesh m_LibraryElement;
};
