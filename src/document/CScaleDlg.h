#pragma once
// The scaling tool "Scale" (template 421): scales the tool's point clouds
// and triangle meshes by one factor per axis about the origin, about each
// object's own centre, about the mean of all their points ("Merge Center")
// or about a typed or picked point. It previews and commits like the
// rotation tool (CRotateDlg.h): dimmed sources, private copies drawn in the
// sources' colours, one undo step "Scaling" on OK, nothing left on Cancel.
//
// The scaled copies keep the source normals as they are (also for unequal
// factors), and their points take CORVAPt's default colour and tag 0.
// While "Uniform" is on, a text typed into one factor field is copied into
// the other two; the recomputation waits until a field loses the focus.
//
// User-interface thread only.

#include <cstdint>

#include "document/TransformPreview.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CScaleDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 421;
    static constexpr int IDC_FACTOR_GROUP = 1497;
    static constexpr int IDC_FACTOR_X = 1499;
    static constexpr int IDC_FACTOR_Y = 1500;
    static constexpr int IDC_FACTOR_Z = 1501;
    static constexpr int IDC_UNIFORM = 1492;
    static constexpr int IDC_PREVIEW = 1159;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_CENTER_GROUP = 1493;
    static constexpr int IDC_ORIGIN = 1502;
    static constexpr int IDC_CENTER_OF_GRAVITY = 1503;
    static constexpr int IDC_MERGE_CENTER = 1504;
    static constexpr int IDC_CUSTOM_POINT = 1038;
    static constexpr int IDC_CENTER_X = 1498;
    static constexpr int IDC_CENTER_Y = 1489;
    static constexpr int IDC_CENTER_Z = 1490;
    static constexpr int IDC_PICK = 1491;

    static constexpr const char* UndoLabel = "Scaling";
    static constexpr const char* StatusText = "Scaled";
    static constexpr const char* NegativeMessage = "Please do not enter negative values!";

    CScaleDlg();
    ~CScaleDlg() override;

    // true: the controls' state into the values; false: the values into the controls.
    void DoDataExchange(bool saveAndValidate);
    // Docking, sources dimmed, one empty copy per cloud and mesh, then the
    // merge centre.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    // After "Pick": the picked point into the centre fields.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The copies, when previewing and a factor field holds a number other than 1.
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    void UpdatePreview();
    // The mean of every point of the listed clouds and meshes together; the
    // origin when they hold none.
    void ComputeMergeCenter();
    // A factor field's text changed (typed by the user, or copied into it by
    // the coupling): field 0, 1 or 2.
    void OnFactorTextChanged(int field);
    void OnUniformClicked();
    void OnPreviewClicked();
    void OnPick();

    // Source into copy with the factors s about the origin, the source's
    // centre or the given point.
    void ScaleMeshAboutOrigin(CObjTriMesh& source, CObjTriMesh& copy, const float s[3]);
    void ScaleCloudAboutOrigin(CObjPtCloud& source, CObjPtCloud& copy, const float s[3]);
    void ScaleMeshAboutCenter(CObjTriMesh& source, CObjTriMesh& copy, const float s[3]);
    void ScaleCloudAboutCenter(CObjPtCloud& source, CObjPtCloud& copy, const float s[3]);
    void ScaleMeshAboutPoint(CObjTriMesh& source, CObjTriMesh& copy, const float s[3], const float q[3]);
    void ScaleCloudAboutPoint(CObjPtCloud& source, CObjPtCloud& copy, const float s[3], const float q[3]);

    bool IsCancelled() const { return m_bCancelled; }
    bool IsNonNumeric() const { return m_bNonNumeric; }
    bool IsNegative() const { return m_bNegative; }
    int EchoCount(int field) const { return m_nEcho[field]; }
    const float* MergeCenter() const { return m_fMergeCenter; }
    const orvena::document::tools::TransformPreview& Preview() const { return m_Preview; }

    // Exchanged values.
    int m_nUniform = 1;
    int m_nPreview = 1;
    int m_nKeepOldData = 0;
    float m_fFactorX = 1.0f, m_fCenterX = 0.0f;
    float m_fFactorY = 1.0f, m_fCenterY = 0.0f;
    float m_fFactorZ = 1.0f, m_fCenterZ = 0.0f;
    int m_nCenter = 0;

private:
    void SelectCenter(int id);
    void EnableCenterFields(bool enable);
    void RedrawIfPreviewing();

    orvena::document::tools::TransformPreview m_Preview;
    float m_fMergeCenter[3] = {0.0f, 0.0f, 0.0f};
    bool m_bCancelled = false;
    // Echo notifications each factor field's copy still causes in the other two.
    int m_nEcho[3] = {0, 0, 0};
    bool m_bNonNumeric = false;
    bool m_bNegative = false;
};
