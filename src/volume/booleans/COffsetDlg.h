#pragma once
// The offset tool (template 331, "Offset Mesh"): asks for the offset value,
// the reinforcement, the triangle resolution (mm each) and the connection
// type, optionally with boundary meshes chosen in a list of candidates
// ("More >>"; filtered by kind and visibility, lines also chosen by picking
// the objects in the view, Ctrl toggling). OK closes the window; the offset
// (CORVAOffsetParallel::OffsetObject) runs once the window is gone, with the
// chosen entries that are triangle meshes as boundaries. A field that holds
// no number refuses OK with "Please enter only numeric values!".
//
//   auto* tool = new COffsetDlg;
//   tool->SetMesh(mesh);
//   tool->SetOffsetValue(0.35f);
//   tool->SetObjects(candidates);
//   tool->Create(COffsetDlg::IDD);
//   tool->ShowWindow();
//
// CORVAOffset::OpenOffsetDialog opens it this way. User-interface thread only.

#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjTriMesh;

class COffsetDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 331;
    static constexpr int IDC_OFFSET = 1278;
    static constexpr int IDC_RESOLUTION = 1279;
    static constexpr int IDC_REINFORCEMENT = 1280;
    static constexpr int IDC_TYPE_NONE = 1009;
    static constexpr int IDC_TYPE_STRAIGHT = 1010;
    static constexpr int IDC_TYPE_CROWN = 1011;
    static constexpr int IDC_TYPE_INLAY = 1012;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_BOUNDARY_GROUP = 1317;
    static constexpr int IDC_FILTER_GROUP = 1318;
    static constexpr int IDC_SHOW_LABEL = 1319;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW = 1306;
    static constexpr int IDC_OBJECTS = 1138;

    // Pick mode 1, filter 0, collapsed, not accepted.
    COffsetDlg();
    ~COffsetDlg() override;

    // Set by the creator before Create.
    void SetMesh(CObjTriMesh* mesh) { m_pMesh = mesh; }
    void SetOffsetValue(float offset) { m_fOffset = offset; }
    void SetResolution(float resolution) { m_fResolution = resolution; }
    void SetKeepOldData(int keep) { m_nKeepOldData = keep; }
    // Takes the candidate boundary objects over.
    void SetObjects(std::vector<CORVAObject*> candidates) { m_Candidates = std::move(candidates); }

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;

    void OnMore();
    void Collapse();
    void Expand();
    void FillFilterList();
    void FillObjectList();
    void OnFilterChanged();
    void OnObjectSelected();

    bool IsExpanded() const { return m_bExpanded; }
    bool IsAccepted() const { return m_bAccepted; }
    int GetFilter() const { return m_nFilter; }
    float GetOffsetValue() const { return m_fOffset; }
    float GetReinforcement() const { return m_fReinforcement; }
    float GetResolution() const { return m_fResolution; }
    int GetConnectionType() const { return m_nType; }
    int GetKeepOldData() const { return m_nKeepOldData; }
    const std::vector<CORVAObject*>& GetCandidates() const { return m_Candidates; }
    const std::vector<CObjTriMesh*>& GetBoundaries() const { return m_Boundaries; }

private:
    CObjTriMesh* m_pMesh = nullptr;
    float m_fOffset = 0.0f;
    float m_fResolution = 0.0f;
    float m_fReinforcement = 0.0f;
    int m_nType = 1;
    int m_nKeepOldData = 0;
    bool m_bAccepted = false;
    std::vector<CORVAObject*> m_Candidates;
    std::vector<CObjTriMesh*> m_Boundaries;
    int m_nFilter = 0;
    bool m_bExpanded = false;
    int m_nFullHeight = 0;
    int m_nCollapsedHeight = 0;
};
