#pragma once
// "Match Pointclouds" (template 204, commands 33071, 33135 and 33558): the
// chosen point clouds and meshes matched onto a fixed one by the
// multi-object matching (CORVAMultiMatching), every object replaced by its
// matched copy "Matched" in one undo step "Matching". The tool opens
// collapsed; "More >>" shows the advanced parameters and the list of the
// fixed cloud (filtered by category and by visibility). A pick in a view
// chooses the fixed cloud while the list is enabled. The matching runs
// after OK, when the window has gone.
//
//   auto* tool = new CUniMatchDlg;
//   tool->SetObjects(std::move(selection));
//   tool->m_nSingleProjections = 1;          // command 33135
//   tool->Create(CUniMatchDlg::IDD);
//   tool->ShowWindow();
//
// "Fix Rotations:" holds the three rotations of every object: the lock bits
// live in the objects' auxiliary integers (m_nScanGridSize) for the run
// only; afterwards every object and its matched copy carry their own value
// again (a structured scan keeps its raster size). A field that holds no
// number refuses OK with "Please enter only numeric values!" and the tool
// stays open.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CUniMatchDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 204;
    static constexpr int IDC_SEARCH_RADIUS = 1093;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_ADVANCED_GROUP = 1317;
    static constexpr int IDC_SAMPLES = 1089;
    static constexpr int IDC_HOPPE_RADIUS = 1090;
    static constexpr int IDC_OVERLAP = 1094;
    static constexpr int IDC_PRECISION = 1190;
    static constexpr int IDC_FIX_ROTATIONS = 1364;
    static constexpr int IDC_FIX_ROTATIONS_LABEL = 1328;
    static constexpr int IDC_FIXED_GROUP = 1325;
    static constexpr int IDC_OBJECTS = 1138;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW = 1306;
    static constexpr int IDC_SHOW_LABEL = 1327;
    static constexpr int IDC_FILTER_GROUP = 1326;
    static constexpr int IDC_FIRST_LABEL = 1318;
    static constexpr int IDC_LAST_LABEL = 1324;
    // The lock bits of "Fix Rotations:" (the three angles held).
    static constexpr int32_t kRotationLocks = 56;

    // Empty list, collapsed, filter 0, not accepted; picks objects.
    CUniMatchDlg();
    ~CUniMatchDlg() override;

    // Takes the list over (the source is left empty).
    void SetObjects(std::vector<CORVAObject*>&& objects);

    // Collapsed height, collapsed, the filter and object lists, the defaults.
    bool OnInitDialog() override;
    // Reads the fixed object and the fields, sets the run's lock bits and
    // closes; a field without a number refuses with the numeric message.
    void OnOK() override;
    void OnCancel() override;
    // After OK the matching, the auxiliary integers given back; the views
    // updated; the tool deleted.
    void PostNcDestroy() override;
    void OnCommand(int id, int notifyCode) override;
    // A pick selects the picked object's entry (list enabled only).
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;

    void OnMore();
    void OnIgnoreHidden();
    void OnFilterChanged();
    void OnObjectSelected();
    void ShowLess();
    void ShowMore();
    void FillFilterList();
    void FillObjectList();

    // ---- set by the creator before Create ----
    // 1: single projections (command 33135).
    int32_t m_nSingleProjections = 0;
    // Meshes matched through their vertices (command 33558).
    bool m_bScans = false;

    // ---- state ----
    const std::vector<CORVAObject*>& GetObjects() const { return m_vObjects; }
    bool IsExpanded() const { return m_bExpanded; }
    bool IsAccepted() const { return m_bAccepted; }
    int32_t GetFilter() const { return m_nFilter; }
    // The values read by OK.
    int32_t m_nFixedIndex = 0;
    float m_fNormalFactor = 0.0f;
    float m_fSearchFactor = 0.0f;
    int32_t m_nSampleCount = 0;
    int32_t m_nPrecision = 0;
    int32_t m_nMinPairs = 0;
    // The result of the run after OK (not run: 1).
    int32_t m_nResult = 1;

private:
    // The advanced controls, enabled or not.
    void EnableAdvanced(bool enable);
    // False, after the numeric message, when a field holds no number.
    bool ReadFields();

    std::vector<CORVAObject*> m_vObjects;
    bool m_bExpanded = false;
    int32_t m_nCollapsedHeight = 0;
    int32_t m_nFullHeight = 0;
    int32_t m_nFilter = 0;
    bool m_bAccepted = false;
    bool m_bFixRotations = false;
};
