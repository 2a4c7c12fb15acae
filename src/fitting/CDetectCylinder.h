#pragma once
// Automated cylinder detection in a point cloud, without a pick: normals and
// curvature of every point, peaks of the curvature histogram, and for each
// peak the band of points whose curvature lies near it. Every connected
// region of a band is tested by its Gauss image (the normals of a cylinder
// lie on a great circle), fitted with the older cylinder fitter, checked
// against the band's radius range, the cylinder surface and its angular
// coverage, grown along the fitted surface over the whole cloud, fitted and
// checked again. Each accepted region gives a cylinder object.
//
// Record states during the analysis of a peak (CylDetPoint::state for the
// steps called on their own; a run keeps them by record for each peak):
//   1 not in the band of the peak being analysed,
//   2 in that band and not yet taken by a region,
//   3 taken by a region, or visited by a growth along a cylinder.
// Every peak starts afresh with 1, so a run analyses its peaks side by side
// where it has threads, each on its own fitters, and hands on their results,
// log lines and numbering in peak order, as one after the other.
//
// Created on the stack for one command; user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CFitMath.h"
#include "core/CORVABase.h"
#include "fitting/CCalcFitCylinderOld.h"
#include "pointcloud/CPointCloud.h"
#include "pointcloud/CTemplatePointCloudFunc.h"

class CFloatHistogram;
class CObjCylinder;
class CObjPointCloud;
class CORVAObject;

class CDetectCylinder : public CORVABase {
public:
    struct CylDetPoint {
        // The neighbour list is sized once, when the normal computation
        // fills it.
        CylDetPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        float x, y, z;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        float curvature = -1.0f;
        std::vector<CylDetPoint*> neighbours;
        int32_t state = 0;
        // The record's place in the working cloud during a run whose peaks
        // run side by side: the peaks beside the first keep their states
        // apart from the records, by this index.
        uint32_t index = 0;
    };
    using Cloud = CPointCloud<CylDetPoint>;

    // Regions, great-circle sets and surface bands below this size are
    // dropped.
    static constexpr int MinRegionSize = 30;
    // 1.3 pi: eight neighbouring sectors of 36 degrees in one slice.
    static constexpr float MinCoverage = 4.08407f;
    static constexpr int HistogramBins = 500;
    static constexpr int HistogramSmoothing = 3;
    static constexpr int PeakNeighbourhood = 15;
    static constexpr int SmoothingPasses = 5;
    static constexpr float DefaultRadiusFactor = 3.5f;

    // The nine counters of a run, in the order of the statistics.
    struct Statistics {
        int regions = 0;
        int greatCircle = 0;
        int fit1 = 0;
        int radius = 0;
        int tolerance = 0;
        int radial1 = 0;
        int fit2 = 0;
        int radial2 = 0;
        int found = 0;
    };

    CDetectCylinder();
    ~CDetectCylinder() override;
    CDetectCylinder(const CDetectCylinder&) = delete;
    CDetectCylinder& operator=(const CDetectCylinder&) = delete;

    // The command: asks for the search radius factor (in average point
    // distances), then detects in every selected point cloud and adds the
    // cylinders (blue, "Detected cylinder %d") and the hidden result clouds
    // beside their source in one undo step "Detect Cylinder". Objects that are
    // not point clouds are passed over.
    void DetectCylinders(const std::vector<CORVAObject*>& selection);

    // One run on a cloud: search radius a and average point distance d in
    // mm. Appends the cylinders and the result clouds (a band cloud "Maximum
    // k" per peak, a cloud "FitCloud m" per cylinder), which the caller then
    // owns. A cloud without a usable curvature range (a radius or point
    // distance that is not positive, a flat box, or no room between the
    // histogram's bounds) yields only the statistics. Returns the counters.
    Statistics DetectCylindersInCloud(CObjPointCloud& cloud, float a, float d,
                                      std::vector<std::unique_ptr<CObjCylinder>>& cylinders,
                                      std::vector<std::unique_ptr<CObjPointCloud>>& clouds);

    // Normals, curvature (radius a) and 5 smoothing passes, then the
    // histogram of the values strictly between 1 / (smallest face diagonal)
    // and 1 / (5 d), 500 bins, smoothed with half width 3. 0, or -1 with
    // the histogram untouched when that range is empty or not finite (the
    // records then keep what was computed; for a radius that is not
    // positive nothing is computed).
    int ComputeCurvatureHistogram(Cloud& records, CFloatHistogram& histogram, float a, float d);
    // The next connected set of band records in state 2 (through the
    // neighbour lists), taken into state 3; false when the band has fewer
    // than 30 records or none is left. `a` is not used.
    bool ExtractNextRegion(Cloud& band, Cloud& region, float a);
    // 1 rejected, 0 passed: the records whose normals lie near the plane
    // fitted to the region's normals go into G (sqrt of the distance below
    // `distance`); at least 30 of them, and at least `fraction` of them near
    // the plane fitted to their own normals, whose normal is the axis.
    int GreatCircleFilter(Cloud& region, Cloud& greatCircle, float fraction, float distance, float* axis);
    // The largest run of neighbouring 36-degree sectors that the records
    // cover in one slice (length s along the axis) of the cylinder, in
    // radians (2 pi for all ten). A record beyond the last slice counts in
    // the last one.
    float ComputeRadialCoverage(const Cloud& cloud, const float* base, const float* top, float radius,
                                float sliceLength) const;
    // From the seeds on the surface (axis distance within radius +- w), the
    // records connected to them through records on the surface; every record
    // visited goes to state 3. `records` and `a` are not used.
    void GrowRegionOnCylinder(Cloud& records, Cloud& grown, float a, const float* base, const float* top, float radius,
                              float halfWidth, Cloud& seeds);
    // The older fitter with its automatic start on the region cloud: 0 with
    // the cylinder object set (and its box), or the fit's nonzero result.
    int FitCylinderObject(CObjPointCloud& region, CObjCylinder& cylinder);
    int FitCylinderToCloud(CObjPointCloud& region, CObjCylinder& cylinder)
    {
        return FitCylinderObject(region, cylinder);
    }

    // ---- the steps of a run, each callable on its own ----------------------------

    // A record per point, the box and a hash grid of cells 2.01 a.
    Cloud::HashGrid* BuildWorkingCloud(const CObjPointCloud& cloud, Cloud& records, float a);
    // Every record with lower < curvature < upper goes to state 2 and into
    // the band (emptied first), in record order; the band's box.
    void ExtractCurvatureBand(Cloud& records, Cloud& band, float lower, float upper);
    // The histogram bounds: 1 / smallest face diagonal of the box, 1 / (5 d).
    float GetMinCurvature(const Cloud& records) const;
    float GetMaxCurvature(float d) const;
    // Records whose axis distance lies strictly within radius +- w.
    int CountPointsInBand(const Cloud& cloud, const float* base, const float* top, float radius, float halfWidth) const;
    // A start from the axis direction, then the refinement, on the records'
    // positions; 1 when either fails (outputs then untouched).
    int FitAndRefineCylinder(const Cloud& cloud, const float* axis, float* base, float* top, float* radius);
    // A cloud object of the records' positions with its box and the status
    // text "<label> <number>", appended to the list.
    CObjPointCloud* AddCloudObject(std::vector<std::unique_ptr<CObjPointCloud>>& clouds, const Cloud& records,
                                   const std::string& label, int number);
    // Appends the records' positions and recomputes the object's box.
    void CopyToPointCloudObject(const Cloud& records, CObjPointCloud& target) const;

    CTemplatePointCloudFunc<CylDetPoint> m_PointCloudFunc;
    CCalcFitCylinderOld m_FitCylinder;
    CFitMath m_FitMath;
    std::unique_ptr<Cloud> m_pWorkingCloud;

private:
    // What the analysis of one peak gives.
    struct PeakOutcome;
    // Peak k of K at `peak` (band lower .. upper): its band, regions, checks,
    // fits and growths, with the records' states of this peak through
    // state(record) (a reference; all 1 on entry). Its lines go to this
    // object's and its fitters' monitors; the status bar only where `report`
    // is set.
    template <class State>
    void AnalysePeak(const Cloud& records, State&& state, int k, int K, float peak, float lower, float upper, float d,
                     bool report, PeakOutcome& out);
    float AxisDistance(const CylDetPoint& p, const float* base, const float* top) const;
    void LogStatistics(const Statistics& s) const;
};
