#pragma once
// The rotation tool "Rotation" (template 422): turns the tool's point clouds
// and triangle meshes by an angle of 0 to 360 degrees about the X, Y or Z
// axis through the origin, through each object's own centre or through a
// typed or picked point. While it runs the sources stay untouched and dimmed;
// one private copy per cloud and mesh is recomputed after every change and
// drawn in its source's colour. OK hands the copies to the document as the
// successors of their sources in one undo step "Rotating"; Cancel, Escape
// and closing from the view leave objects, colours and undo as they were.
//
//   auto* tool = new CRotateDlg;
//   tool->SetObjectList(selection);
//   tool->Create(CRotateDlg::IDD);
//   tool->ShowWindow();
//
// The slider's 101 positions cover 0 to 360 degrees. The angle field is
// checked when it loses the focus: a text that is no number or a number
// outside [0, 360] freezes the preview and refuses OK until a valid angle has
// been left in the field.
//
// User-interface thread only.

#include <cstdint>

#include "document/TransformPreview.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CRotateDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 422;
    static constexpr int IDC_ANGLE_GROUP = 1132;
    static constexpr int IDC_SLIDER = 1067;
    static constexpr int IDC_ANGLE = 1510;
    static constexpr int IDC_AXIS_GROUP = 1003;
    static constexpr int IDC_X_AXIS = 1504;
    static constexpr int IDC_Y_AXIS = 1505;
    static constexpr int IDC_Z_AXIS = 1506;
    static constexpr int IDC_POINT_GROUP = 1004;
    static constexpr int IDC_ORIGIN = 1502;
    static constexpr int IDC_CENTER_OF_GRAVITY = 1503;
    static constexpr int IDC_CUSTOM_POINT = 1507;
    static constexpr int IDC_POINT_X = 1511;
    static constexpr int IDC_POINT_Y = 1512;
    static constexpr int IDC_POINT_Z = 1513;
    static constexpr int IDC_PICK = 1491;
    static constexpr int IDC_PREVIEW = 1159;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;

    static constexpr const char* UndoLabel = "Rotating";
    static constexpr const char* StatusText = "Rotated";
    static constexpr const char* RangeMessage = "Please enter a value between 0 and 360!";

    CRotateDlg();
    ~CRotateDlg() override;

    // true: the controls' state into the values; false: the values into the controls.
    void DoDataExchange(bool saveAndValidate);
    // Docking, then the sources dimmed and one empty copy per cloud and mesh.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    // After "Pick": the picked point into the custom point fields.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The copies, when previewing and the angle is neither 0 nor 360.
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // Recomputes every copy from its source with the fields' parameters.
    void UpdatePreview();
    // The slider moved: the angle follows it.
    void OnSliderScroll();
    // The angle field lost the focus: the angle is checked, the slider follows.
    void OnAngleKillFocus();
    void OnPreviewClicked();
    void OnPick();

    // Source into copy, turned by angleRad (radians) about axis 0, 1 or 2
    // through the pivot.
    void RotateMeshAboutCenter(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad);
    void RotateCloudAboutCenter(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad);
    void RotateMeshAboutPoint(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad, const float pivot[3]);
    void RotateCloudAboutPoint(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad, const float pivot[3]);
    void RotateMeshAboutOrigin(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad);
    void RotateCloudAboutOrigin(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad);

    // The slider's mapping over [min, max]: value to position 0..100 and back.
    static int ValueToSliderPos(float value, float minimum, float maximum);
    static float SliderPosToValue(int position, float minimum, float maximum);

    bool IsCancelled() const { return m_bCancelled; }
    bool IsNonNumeric() const { return m_bNonNumeric; }
    bool IsOutOfRange() const { return m_bOutOfRange; }
    const orvena::document::tools::TransformPreview& Preview() const { return m_Preview; }

    // Exchanged values.
    float m_fAngle = 0.0f;
    float m_fPointX = 0.0f, m_fPointY = 0.0f, m_fPointZ = 0.0f;
    int m_nAxis = 0;
    int m_nPreview = 1;
    int m_nKeepOldData = 0;
    int m_nPivot = 0;

private:
    void SelectAxis(int id);
    void SelectPivot(int id);
    void EnablePointFields(bool enable);
    void RedrawIfPreviewing();

    bool m_bCancelled = false;
    bool m_bNonNumeric = false;
    bool m_bOutOfRange = false;
    orvena::document::tools::TransformPreview m_Preview;
};
