#pragma once
// The Boolean operation tool (template 433, "Boolean Operations"): computes
// the union, the intersection and both differences of two meshes at once
// (CORVABoole::ComputeAllBooleans), previews the one chosen with a radio
// button over the hidden sources, and on OK adds it to the document in the
// undo step "Bool Operation", optionally with the intersection curves
// ("Create Boundaries") as objects of their own.
//
// "Object 1" and "Object 2" show that source instead of a result; the four
// results stay as computed, and OK commits the result of the operation
// chosen last. Without "Keep old data" both sources leave the document into
// the undo step, also when that result is empty (then nothing is added).
//
//   auto* tool = new CBoolOpDlg;
//   tool->SetObjectList({mesh1, mesh2});   // object 1 first
//   tool->Create(CBoolOpDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <array>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "volume/booleans/CORVABoole.h"

class CBoolOpDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 433;
    static constexpr int IDC_OBJECT1 = 1544;
    static constexpr int IDC_OBJECT2 = 1545;
    static constexpr int IDC_UNION = 1546;
    static constexpr int IDC_INTERSECTION = 1547;
    static constexpr int IDC_1_MINUS_2 = 1548;
    static constexpr int IDC_2_MINUS_1 = 1038;
    static constexpr int IDC_OPERATIONS = 1549;
    static constexpr int IDC_CREATE_BOUNDARIES = 1543;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;

    // The four result meshes exist from here on; union mode.
    CBoolOpDlg();
    ~CBoolOpDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void Draw() override;

    // Mode 1 union, 2 intersection, 3 object 1 - object 2, 4 object 2 - object 1.
    void ChooseOperation(int mode);
    // 1 or 2.
    void ShowSource(int which);

    int GetMode() const { return m_nMode; }
    bool IsSourceShown() const { return m_bSourceShown; }
    // The result of a mode (null once committed or deleted).
    const CObjTriMesh* GetResult(int mode) const;
    const CObjTriMesh* GetCurrentResult() const { return GetResult(m_nMode); }
    const std::vector<CObjPtCloud>& GetCurves() const { return m_Curves; }
    // What ComputeAllBooleans answered (0, or -1 when a result failed).
    int GetComputeStatus() const { return m_nComputeStatus; }

private:
    CObjTriMesh* Source(int which) const;
    void RedrawAll();
    void DeleteResults();

    CORVABoole m_Boole;
    std::array<std::unique_ptr<CObjTriMesh>, 4> m_Results;
    std::vector<CObjPtCloud> m_Curves;
    int m_nMode = CORVABoole::ModeUnion;
    bool m_bSourceShown = false;
    int m_nComputeStatus = -1;
    // The sources' visibility and display mode when the tool opened.
    bool m_bSaved = false;
    int m_SavedVisible[2] = {1, 1};
    int m_SavedDisplayMode[2] = {0, 0};
};
