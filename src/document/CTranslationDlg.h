#pragma once
// The translation tool "Translate Objects" (template 417): moves the tool's
// point clouds and triangle meshes by a typed vector in millimetres. It
// previews and commits like the rotation tool (CRotateDlg.h): dimmed
// sources, private copies drawn in the sources' colours, one undo step
// "Translation" on OK, nothing left on Cancel. The moved copies keep the
// source normals; their points take CORVAPt's default colour and tag 0.
// "Keep Old Data" starts as the program's keep-old-data setting says.
//
// User-interface thread only.

#include "document/TransformPreview.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CTranslationDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 417;
    static constexpr int IDC_X = 1484;
    static constexpr int IDC_Y = 1485;
    static constexpr int IDC_Z = 1486;
    static constexpr int IDC_PREVIEW = 1159;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;

    static constexpr const char* UndoLabel = "Translation";
    static constexpr const char* StatusText = "Translated";

    // The keep-old-data flag from the program's setting.
    CTranslationDlg();
    ~CTranslationDlg() override;

    // true: the controls' state into the values; false: the values into the controls.
    void DoDataExchange(bool saveAndValidate);
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    // The copies, when previewing and a field holds a number other than 0.
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    void UpdatePreview();
    void OnPreviewClicked();
    void TranslateMeshCopy(CObjTriMesh& source, CObjTriMesh& copy, const float t[3]);
    void TranslateCloudCopy(CObjPtCloud& source, CObjPtCloud& copy, const float t[3]);

    bool IsCancelled() const { return m_bCancelled; }
    bool IsNonNumeric() const { return m_bNonNumeric; }
    const orvena::document::tools::TransformPreview& Preview() const { return m_Preview; }

    // Exchanged values.
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
    int m_nPreview = 1;
    int m_nKeepOldData = 0;

private:
    void RedrawIfPreviewing();

    orvena::document::tools::TransformPreview m_Preview;
    bool m_bCancelled = false;
    bool m_bNonNumeric = false;
};
