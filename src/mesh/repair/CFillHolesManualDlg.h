#pragma once
// The manual hole filling tool (template 431, command 33433): one hole of a
// mesh closed step by step with the filler's manual operations. The user
// may draw bridges across the hole by picking pairs of its border points,
// then triangulates ("MA Triangulation"), refines ("Refinement", factor
// asked in template 432) and fairs ("Fairing"); "<---" and "--->" step
// between the results shown, "Save / Load Patch" writes the patch of the
// highest stage or, before triangulation, reads one; OK merges the filler's
// latest patch into a copy of the mesh that takes the mesh's place in one
// undo step "Fill Hole".
//
//   auto* tool = new CFillHolesManualDlg;
//   tool->SetLists(meshes, boundaries);   // the first of each is used
//   tool->Create(CFillHolesManualDlg::IDD);
//   tool->ShowWindow();
//
// Stages: 0 before initialisation and after the window is gone, 1 while
// bridging, 2 triangulated, 3 refined, 4 faired. While the tool is open
// the mesh is drawn in display mode 14; it gets its own mode back on close.
//
// Without a mesh or a boundary cloud the tool opens with every step button
// disabled and closes without changing anything.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <vector>

#include "mesh/repair/CORVAFillHole2.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;
struct CORVAPt;

class CFillHolesManualDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 431;
    static constexpr int IDC_SAVE_LOAD = 1542;
    static constexpr int IDC_BRIDGE = 1541;
    static constexpr int IDC_BACK = 1539;
    static constexpr int IDC_TRIANGULATE = 1536;
    static constexpr int IDC_REFINE = 1537;
    static constexpr int IDC_FORWARD = 1540;
    static constexpr int IDC_FAIR = 1538;
    // The refinement factor's dialog and its edit.
    static constexpr int RefineFactorIDD = 432;
    static constexpr int IDC_FACTOR = 1542;
    static constexpr float DefaultRefineFactor = 1.5f;

    CFillHolesManualDlg();
    ~CFillHolesManualDlg() override;

    void SetLists(const std::vector<CObjTriMesh*>& meshes, const std::vector<CObjPtCloud*>& boundaries);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // A border point picked while bridging.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnBridge();
    void OnTriangulate();
    void OnRefine();
    void OnFair();
    void OnBack();
    void OnForward();
    void OnSaveLoad();

    int GetStage() const { return m_nStage; }
    int GetHighestStage() const { return m_nHighestStage; }
    int GetLoadedStage() const { return m_nLoadedStage; }
    CObjTriMesh* GetMesh() const { return m_pMesh; }
    CObjPtCloud* GetBorder() const { return m_pBorder; }
    // The patch the overlay shows from stage 2 on.
    const CObjTriMesh* GetDisplayedPatch() const { return m_pDisplayedPatch; }
    const CObjTriMesh* GetSnapshot(int stage) const;
    const std::vector<CORVAPt*>& GetPickedPoints() const { return m_vPicked; }
    const std::vector<std::unique_ptr<CObjTriMesh>>& GetBridgeMeshes() const { return m_vBridgeMeshes; }
    CORVAFillHole2& GetFiller() { return m_Filler; }

private:
    // The common course of the three steps: wait cursor, status texts, the
    // stopwatch, the snapshot of the filler's patch and the new stage.
    bool RunStep(const char* statusText, const char* failure, const char* timerLabel, int stage,
                 const std::function<int()>& step);
    void Enable(int id, bool enable);
    void Redraw();
    void BuildBridgeMesh();
    void DeleteWork();
    int BorderIndex(const CORVAPt* point) const;

    std::vector<CObjTriMesh*> m_vMeshes;
    std::vector<CObjPtCloud*> m_vBoundaries;
    CObjTriMesh* m_pMesh = nullptr;
    CObjPtCloud* m_pBorder = nullptr;
    CObjTriMesh* m_pDisplayedPatch = nullptr;
    std::unique_ptr<CObjTriMesh> m_pSnapshots[3];
    CORVAFillHole2 m_Filler;
    std::vector<CORVAPt*> m_vPicked;
    std::vector<std::unique_ptr<CObjTriMesh>> m_vBridgeMeshes;
    int m_nStage = 0;
    int m_nHighestStage = 0;
    int m_nLoadedStage = 0;
    int m_nOldDisplayMode = 0;
    bool m_bPicking = false;
};
