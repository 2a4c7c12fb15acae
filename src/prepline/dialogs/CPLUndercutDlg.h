#pragma once
// "Display Undercuts" (template 352): shows the undercuts the stump
// preparation-line detection found as a colour plot. While it is open the
// source object is hidden and the overlay draws the detection's working copy
// (a point cloud, or a mesh by its triangle corners) with every point
// coloured by its undercut value on a green-yellow-red scale, and the
// preparation line in yellow. The document is not changed.
//
// Opening (the detection's undercut mode):
//   auto* dlg = new CPLUndercutDlg;
//   dlg->SetData(object, work, line, std::move(flags), std::move(values));
//   dlg->Create(CPLUndercutDlg::IDD);
//   dlg->ShowWindow();
// It ends with "Close", Enter, Escape or the close box, gives the source
// object its visibility back and deletes itself.
//
// Per point of the working copy (cloud points or mesh vertices, in order):
// a flag byte whose bit 0 says the point lies above the preparation line
// (other bits are ignored here), and an undercut value (0: none). With
// "Ignore Below Prepline" checked, points below the line are drawn in
// (0, 0.5, 0.5) and do not count for the scale maximum.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjTriMesh;

class CPLUndercutDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 352;
    static constexpr int IDC_SLIDER = 1068;
    static constexpr int IDC_POINT_SIZE = 1140;
    static constexpr int IDC_LABEL_0 = 1203;
    static constexpr int IDC_LABEL_1 = 1206;
    static constexpr int IDC_LABEL_2 = 1207;
    static constexpr int IDC_LABEL_3 = 1208;
    static constexpr int IDC_LABEL_4 = 1209;
    static constexpr int IDC_IGNORE_BELOW = 1005;
    // The colour bar under the group box: 244 x 21 pixels, green to yellow to red.
    static constexpr int ScaleBitmap = 227;
    static constexpr int MinPointSize = 1;
    static constexpr int MaxPointSize = 10;
    static constexpr const char* Caption = "Display Undercuts";
    static constexpr const char* PointSizeMessage = "Please enter a number between 1 and 10";
    // What the working copy is.
    enum CopyKind : int { copyNone = 0, copyCloud = 1, copyMesh = 2 };
    using Colour = std::array<float, 3>;

    CPLUndercutDlg();
    ~CPLUndercutDlg() override;

    // Called once before Create. `work` is a CObjPtCloud or a CObjTriMesh
    // (copied); one flag and one value per point of it, in its point order:
    // missing entries count as flag 0 and value 0, extra ones are dropped.
    // False, with nothing kept, for any other kind of object.
    bool SetData(CORVAObject* object, const CORVAObject& work, const CObjPtCloud& line, std::vector<uint8_t> flags,
                 std::vector<float> values);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;

    // The views' drawing pass: DrawOverlay.
    void Draw() override;
    // The coloured working copy and the line, while open.
    void DrawOverlay();
    // While open: the working copy's bounding box.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // The scale maximum from the points the flag lets count, and the labels.
    void UpdateScale();
    // The colour of a point with this flag byte and value on the current scale.
    Colour UndercutColor(uint8_t flag, float value) const;
    // Sets it as the current OpenGL colour.
    void SetUndercutColor(uint8_t flag, float value) const;

    CORVAObject* GetSourceObject() const { return m_pSource; }
    int GetCopyKind() const { return m_nCopyKind; }
    const CORVAObject* GetObjectCopy() const;
    const CObjPtCloud& GetLine() const { return m_Line; }
    const std::vector<float>& GetValues() const { return m_vValues; }
    const std::vector<uint8_t>& GetFlags() const { return m_vFlags; }
    int GetPointSize() const { return m_nPointSize; }
    int GetIgnoreBelow() const { return m_nIgnoreBelow; }
    float GetScaleMaximum() const { return m_fScaleMax; }
    bool IsDrawing() const { return m_nDrawing != 0; }

private:
    void OnSliderMoved();
    void OnPointSizeLeft();
    void OnIgnoreBelowClicked();
    void ShowPointSize();
    void RedrawViews(int hint);

    CORVAObject* m_pSource = nullptr;
    int m_nSourceVisible = 1;
    int m_nCopyKind = copyNone;
    std::unique_ptr<CObjPtCloud> m_pCloudCopy;
    std::unique_ptr<CObjTriMesh> m_pMeshCopy;
    CObjPtCloud m_Line;
    std::vector<float> m_vValues;
    std::vector<uint8_t> m_vFlags;
    int m_nPointSize = 3;
    int m_nIgnoreBelow = 1;
    float m_fScaleMax = 0.0f;
    int m_nDrawing = 0;
};
