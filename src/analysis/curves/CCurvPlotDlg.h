#pragma once
// "Curvature Plot I" (template 279): the curvature of an indexed point cloud
// (kind 17) from the curvature plot engine, segmented in two steps by
// percentiles of the curvature distribution.
//
//   auto* plot = new CCurvPlotDlg(cloud);    // loads the cloud's points
//   plot->Create(CCurvPlotDlg::IDD);
//   plot->ShowWindow();
//
// States: 0 before "C&alculate Curvatures"; 1 pre-segmentation (points at or
// above the threshold percentile red, the others grey); 2 after "&Plot
// Curvatures", the fine segmentation (only points between the fine minimum
// and maximum percentiles of the upper histogram, green - yellow - red; a
// range of zero width is yellow). A change of the threshold in state 2 goes
// back to 1. From state 1 on the views leave the cloud undrawn. OK does
// nothing; Escape and the close box close the tool and the views draw every
// object again.
//
// User-interface thread only.

#include <string>
#include <vector>

#include "analysis/curves/CORVACurvaturePlot.h"
#include "analysis/curves/ValueLegend.h"
#include "objects/document/CInteractionDlg.h"

class CObjPointCloud;

class CCurvPlotDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 279;
    static constexpr int IDC_RADIUS = 1055;
    static constexpr int IDC_CALCULATE = 1050;
    static constexpr int IDC_PRE_GROUP = 1221;
    static constexpr int IDC_THRESHOLD_LABEL = 1219;
    static constexpr int IDC_THRESHOLD_SLIDER = 1220;
    static constexpr int IDC_THRESHOLD = 1007;
    static constexpr int IDC_PLOT = 1051;
    static constexpr int IDC_FINE_GROUP = 1222;
    static constexpr int IDC_FINE_MIN_LABEL = 1215;
    static constexpr int IDC_FINE_MIN_SLIDER = 1216;
    static constexpr int IDC_FINE_MIN = 1056;
    static constexpr int IDC_FINE_MAX_LABEL = 1217;
    static constexpr int IDC_FINE_MAX_SLIDER = 1218;
    static constexpr int IDC_FINE_MAX = 1057;
    static constexpr int IDC_LABELS[5] = {1200, 1201, 1202, 1204, 1205};
    static constexpr int ScaleBitmap = 227;
    static constexpr const char* Caption = "Curvature Plot I";
    static constexpr const char* InitialRadius = "3.5";
    static constexpr orvena::analysis::Rgb Grey{0.5f, 0.5f, 0.5f};
    static constexpr orvena::analysis::Rgb Red{1.0f, 0.0f, 0.0f};

    enum State : int { stateIdle = 0, statePre = 1, stateFine = 2 };

    explicit CCurvPlotDlg(CObjPointCloud* cloud, int templateId = IDD);
    ~CCurvPlotDlg() override;

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void Draw() override;

    // The green - yellow - red ramp of the fine segmentation between lo and
    // hi (both included); false outside, where nothing is drawn.
    static bool RampColour(float c, float lo, float hi, orvena::analysis::Rgb& colour);

    State GetState() const { return m_nState; }
    int GetThreshold() const { return m_nThreshold; }
    int GetFineMin() const { return m_nFineMin; }
    int GetFineMax() const { return m_nFineMax; }
    float GetAveragePointDistance() const { return m_fAvgDist; }
    const CORVACurvaturePlot& GetPlot() const { return m_Plot; }
    // What the next redraw draws: point count and per-point colours (a
    // point left undrawn has none).
    struct Frame {
        std::vector<float> xyz;
        std::vector<float> rgb;
    };
    Frame BuildFrame() const;
    // The curvature bounds of the fine ramp in state 2.
    virtual void FineBounds(float& lo, float& hi) const;

protected:
    virtual void Calculate();
    virtual void Plot();
    virtual bool InPreSelection(float curvature) const;
    virtual void OnControl(int id, int notifyCode);
    void EnablePre(bool enable);
    void EnableFine(bool enable);
    void FallBackToPre();
    void UpdateLabels();
    void SetHidden(int id);
    void RedrawViews();
    bool ReadRadius(float& radius);
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

    CObjPointCloud* m_pCloud;
    CORVACurvaturePlot m_Plot;
    int m_nCloudId = -1;
    float m_fAvgDist = -1.0f;
    float m_fFactor = 3.5f;
    State m_nState = stateIdle;
    int m_nThreshold = 0;
    int m_nFineMin = 0;
    int m_nFineMax = 100;
    // Pre-segmentation controls beyond the threshold (Curvature Plot II).
    std::vector<int> m_vPreControls;
};
