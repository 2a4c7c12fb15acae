#pragma once
// The best-fit registration tool (template 182, "Best-Fit Registration"):
// asks for the parameters of CORVARegiMatching::Registration and, with one
// measured object, for further objects to move along with it (a list of the
// document's other objects, filtered by kind and visibility, whose lines
// are also chosen by picking the objects in the view, Ctrl toggling). OK
// closes the window and the registration runs once the window is gone. A
// field that holds no number refuses OK with "Please enter only numeric
// values!" and the tool stays open.
//
//   auto* tool = new CBestFitDlg;
//   tool->SetObjectLists(nominals, measured);
//   tool->Create(CBestFitDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CBestFitDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 182;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_FACTOR = 1093;
    static constexpr int IDC_ADVANCED = 1317;
    static constexpr int IDC_SAMPLES_LABEL = 1318;
    static constexpr int IDC_SAMPLES = 1089;
    static constexpr int IDC_SAMPLES_UNIT = 1319;
    static constexpr int IDC_OVERLAP_LABEL = 1322;
    static constexpr int IDC_OVERLAP = 1094;
    static constexpr int IDC_OVERLAP_UNIT = 1323;
    static constexpr int IDC_ITERATIONS_LABEL = 1324;
    static constexpr int IDC_ITERATIONS = 1190;
    static constexpr int IDC_FIXED_RADIUS_LABEL = 1328;
    static constexpr int IDC_FIXED_RADIUS = 1005;
    static constexpr int IDC_TRANSFORM_GROUP = 1325;
    static constexpr int IDC_OBJECTS = 1138;
    static constexpr int IDC_FILTER_GROUP = 1326;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW_LABEL = 1327;
    static constexpr int IDC_SHOW = 1306;

    static constexpr int kCtrlFlag = 8;

    // Pick mode 1, filter 0, collapsed, not run.
    CBestFitDlg();
    ~CBestFitDlg() override;

    // The lists, and every other document object in document order.
    void SetObjectLists(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;

    void OnMore();
    void ShowLess();
    void ShowMore();
    void OnFixedRadius();
    void OnIgnoreHidden();
    void OnFilterChanged();
    void OnObjectSelected();
    void OnGridSamplesChanged();
    void FillFilterList();
    void FillObjectList();

    bool HasListPart() const { return m_bListPart; }
    bool IsExpanded() const { return m_bExpanded; }
    int GetFilter() const { return m_nFilter; }
    const std::vector<CORVAObject*>& GetOtherObjects() const { return m_Others; }
    const std::vector<CORVAObject*>& GetObjectsToTransform() const { return m_ToTransform; }
    float GetFactor() const { return m_fFactor; }
    int GetSamples() const { return m_nSamples; }
    int GetMaxIterations() const { return m_nMaxIterations; }
    int GetMinimumPairs() const { return m_nMinimumPairs; }
    int GetMode() const { return m_nMode; }

private:
    void RedrawAll();

    int m_Rect[4] = {0, 0, 0, 0};
    int m_nCollapsedHeight = 0;
    bool m_bExpanded = false;
    int m_nFilter = 0;
    bool m_bRun = false;
    bool m_bListPart = false;
    std::vector<CORVAObject*> m_Others;
    std::vector<CORVAObject*> m_Nominals;
    std::vector<CORVAObject*> m_Measured;
    std::vector<CORVAObject*> m_ToTransform;
    float m_fFactor = 5.0f;
    int m_nSamples = 500;
    int m_nMaxIterations = 200;
    int m_nMinimumPairs = 15;
    int m_nMode = 0;
};
