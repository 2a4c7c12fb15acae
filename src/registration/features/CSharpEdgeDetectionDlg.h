#pragma once
// "Detect Sharp Edges" (template 281): the tool of the sharp-edge command
// (32971) on an indexed point cloud. It drives the sharp-edge detector in
// three stages: curvatures within a plane radius, segmentation of the points
// by two curvature percentiles (pre-segmentation over all values, fine
// segmentation above it), and tracking of edge lines through the points at
// or above the fine threshold. OK adds every line of at least the minimal
// edge length as a polyline cloud "Sharp Edge %d" beside the source.
//
// Radii are typed as multiples of the cloud's average point distance; every
// field parses with NumericLocale, and a text without a number leaves the
// value it had (a radius field without a number or with a radius not above
// 0 runs nothing). The source cloud is hidden in the views from the first
// curvature computation until the tool ends; the overlay draws the points in
// the colours of their segment and the tracked lines.
//
// The tool takes no picks. User-interface thread only.

#include <array>
#include <memory>
#include <vector>

#include "objects/document/CInteractionDlg.h"
#include "registration/features/SharpEdgeDetector.h"

class CObjPointCloud;

class CSharpEdgeDetectionDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 281;
    static constexpr int IDC_PLANE_RADIUS = 1055;
    static constexpr int IDC_CALCULATE = 1050;
    static constexpr int IDC_SEGMENTATION_GROUP = 1221;
    static constexpr int IDC_PRE_LABEL = 1219;
    static constexpr int IDC_PRE_SLIDER = 1220;
    static constexpr int IDC_PRE_EDIT = 1007;
    static constexpr int IDC_FINE_LABEL = 1217;
    static constexpr int IDC_FINE_SLIDER = 1218;
    static constexpr int IDC_FINE_EDIT = 1057;
    static constexpr int IDC_TRACKING_GROUP = 1231;
    static constexpr int IDC_TRACK_LABEL = 1230;
    static constexpr int IDC_TRACK_RADIUS = 1056;
    static constexpr int IDC_TRACK_UNIT = 1233;
    static constexpr int IDC_CORRECTION_LABEL = 1229;
    static constexpr int IDC_CORRECTION_RADIUS = 1059;
    static constexpr int IDC_CORRECTION_UNIT = 1234;
    static constexpr int IDC_TRACK = 1051;
    static constexpr int IDC_FILTER_GROUP = 1232;
    static constexpr int IDC_LENGTH_LABEL = 1222;
    static constexpr int IDC_LENGTH_SLIDER = 1223;
    static constexpr int IDC_LENGTH_EDIT = 1008;
    static constexpr const char* Caption = "Detect Sharp Edges";
    // Colour word of the created clouds (red in the low byte): yellow.
    static constexpr uint32_t EdgeColour = 0x00FFFF;
    static constexpr int PolylineDisplayMode = 5;

    // The tool on the cloud, with the detector it owns (null: the tool does
    // nothing; RegisterSharpEdgeTools opens none then).
    CSharpEdgeDetectionDlg(CObjPointCloud& cloud, std::unique_ptr<orvena::registration::SharpEdgeDetector> detector);
    ~CSharpEdgeDetectionDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void Draw() override;

    // ---- state (for the panel and the tests) ----
    int GetStage() const { return m_nStage; }
    int GetPrePercentage() const { return m_nPrePercentage; }
    int GetFinePercentage() const { return m_nFinePercentage; }
    int GetMinimalEdgeLength() const { return m_nMinEdgeLength; }
    int GetLongestEdgeLength() const { return m_nLongestEdgeLength; }

    // What the overlay draws: each point with its colour, then each line
    // (at least the minimal edge length of points) in the line colour.
    struct OverlayPoint {
        float x, y, z;
        std::array<float, 3> rgb;
    };
    struct Overlay {
        std::vector<OverlayPoint> points;
        std::vector<std::vector<std::array<float, 3>>> lines;
        std::array<float, 3> lineRgb{0.0f, 0.6f, 1.0f};
    };
    Overlay BuildOverlay() const;

private:
    void CalculateCurvatures();
    void ResetFineSegmentation();
    void EnterSegmentationStage();
    void SetPrePercentage(int value);
    void SetFinePercentage(int value);
    void TrackEdges();
    void SetMinimalEdgeLengthFromSlider();
    void SetMinimalEdgeLengthFromEdit();
    void EnableSegmentation(bool enable);
    void EnableTracking(bool enable);
    void EnableFilter(bool enable);
    void SetHidden(int id);
    bool ReadRadius(int id, float& value) const;
    int ReadInt(int id, int previous) const;

    std::unique_ptr<orvena::registration::SharpEdgeDetector> m_pDetector;
    int m_nSourceId = -1;
    float m_fAvgPointDistance = 0.0f;
    int m_nStage = 0;
    int m_nPrePercentage = 0;
    int m_nFinePercentage = 0;
    int m_nMinEdgeLength = 0;
    int m_nLongestEdgeLength = 0;
};
