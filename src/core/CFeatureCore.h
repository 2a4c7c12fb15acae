#pragma once
// The edge and curvature analysis kernel as the edge-detection dialogs hold
// it: one object per dialog, standing for the kernel's working context
// (loaded points with their curvature values, the parameters, the progress
// window, the edge polylines with their filtered flags). The kernel belongs
// to the inspection library above this one: a dialog gets its object from
// Create, which uses the factory installed at start-up. Without one it gets
// this base, whose operations do nothing and fail (logging "Edge-analysis
// kernel: not installed" once), so a dialog loads no points.
//
// Numbers of polylines and of their points are 1-based, as the kernel counts
// them. A polyline point record holds 12 doubles: the tracked position
// first, the corrected position in doubles 10 to 12 (indices 9 to 11).
//
// User-interface thread only.

#include <functional>
#include <memory>

class CESCProgressBarDlg;

class CFeatureCore {
public:
    CFeatureCore();
    virtual ~CFeatureCore();
    CFeatureCore(const CFeatureCore&) = delete;
    CFeatureCore& operator=(const CFeatureCore&) = delete;

    using Factory = std::function<std::unique_ptr<CFeatureCore>()>;
    // Installs the kernel's factory (empty: the base) and returns the one before.
    static Factory SetFactory(Factory factory);
    static std::unique_ptr<CFeatureCore> Create();

    // ---- the context ----
    // 0, or -2 when memory runs out.
    virtual int InitEdgeAnalysis();
    virtual void FreeEdgeAnalysis();
    // 0, or -5 (context initialised afresh) on failure.
    virtual int LoadEdgeAnalysisPoints(int count, const float* x, const float* y, const float* z);
    virtual double GetEdgeAnalysisSpacing();
    // A negative value leaves the old one.
    virtual void SetEdgeAnalysisRadius(double radius, double secondDistance);
    virtual void SetProgressWindow(CESCProgressBarDlg* window);
    virtual int GetPointCount() const;
    // x, y, z and the curvature value of a loaded point (0-based).
    virtual void GetPointCurvature(int index, double& x, double& y, double& z, double& curvature) const;

    // ---- parameters ----
    virtual double GetQuantileFraction() const;
    virtual void SetQuantileFraction(double fraction);
    virtual double GetCurvatureThreshold() const;
    virtual void SetCurvatureThreshold(double threshold);
    virtual void SetCurvatureRadius(double radius);

    // ---- curvatures and edge lines ----
    // 0; -1 after Escape in the progress window; -5 when not initialised.
    virtual int ComputePointCurvatures();
    virtual double GetCurvatureQuantile(double fraction, int bins);
    virtual void DetectSharpEdgeLines(double factor);
    virtual void SmoothSharpEdgeLines(double radius);
    virtual void SetVisibleEdgeLinePercent(int percent);
    virtual int GetPolylineCount() const;
    // -1 when there is no such polyline.
    virtual int GetPolylinePointCount(int polyline) const;
    virtual void GetPolylinePoint(int polyline, int point, double* record) const;
    // Nonzero: filtered (also for a polyline that does not exist).
    virtual int GetPolylineVisible(int polyline) const;
    // Removes every edge polyline; returns how many there were.
    virtual int ClearPolylineList();

    // ---- sections along a guide ----
    // The section lists of the theoretical-edge run, numbered from 1.
    enum SectionList { FirstSmoothEdge = 1, SecondSmoothEdge = 2, TheoreticalEdge = 3 };
    // Clears the largest guide distance, the distance limit, the guide, the
    // samples and the section lists.
    virtual void ResetSectionState();
    // Frees the guide, the samples and the section lists.
    virtual void ClearSectionLists();
    // count points of three floats each; replaces the guide.
    virtual void SetGuidePolyline(const float* xyz, int count);
    // Every loaded point's distance to the guide, and the largest.
    virtual void MeasureDistanceToGuide();
    // The distance of a loaded point (0-based) to the guide.
    virtual double GetPointGuideDistance(int index) const;
    // The guide resampled into count equally spaced points with directions.
    virtual void SampleGuidePolyline(int count);
    virtual int GetSampleCount() const;
    // Position and direction of a sample (1-based).
    virtual void GetSample(int sample, double position[3], double direction[3]) const;
    // The distance limit becomes that percentage of the largest distance.
    virtual void SetDistanceLimitPercent(int percent);
    virtual double GetDistanceLimit() const;
    virtual void ComputeTheoreticalEdge(double fittingTolerance, double neighbourhoodSize);
    // Points of a polyline of a section list (1-based; -1 when there is none).
    virtual int GetSectionPolylinePointCount(int list, int polyline) const;
    virtual void GetSectionPolylinePoint(int list, int polyline, int point, double xyz[3]) const;

    // ---- boundaries of rounded areas ----
    virtual void SetBoundaryParameters(float first, float second, int third);
    // Leaves the boundaries in the polyline list.
    virtual void DetectRadiusBoundary(const double* xyz, int count);
};
