#pragma once
// Curvature values of a point cloud for the curvature plot: every point gets
// the normal-variation curvature of its neighbourhood within a radius,
// smoothed in 5 passes, and two 500-bin histograms of the values give the
// plot its thresholds (the first over all valid values, the second over the
// upper part from a percentile of the first to its maximum).
//
// The plot tool makes one per opened tool, calls LogCloudInfo once (which
// loads the cloud, so that record i is point i of the source) and passes
// ComputeCurvatures a factor times the average point distance that call
// returned. Nothing here fails: a point without a value holds -1.
// User-interface thread; the per-point passes run in parallel inside.

#include <memory>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/CORVABase.h"
#include "pointcloud/CPointCloud.h"
#include "pointcloud/CTemplatePointCloudFunc.h"

class CObjPointCloud;

class CORVACurvaturePlot : public CORVABase {
public:
    static constexpr int HistogramBins = 500;
    static constexpr int SmoothingPasses = 5;

    struct CurvPoint {
        CurvPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        float x, y, z;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        // -1 = no value.
        float curvature = -1.0f;
        // Within the radius of the last run, the record itself included.
        std::vector<CurvPoint*> neighbours;
    };
    using Cloud = CPointCloud<CurvPoint>;

    CORVACurvaturePlot();
    ~CORVACurvaturePlot() override;
    CORVACurvaturePlot(const CORVACurvaturePlot&) = delete;
    CORVACurvaturePlot& operator=(const CORVACurvaturePlot&) = delete;

    // Logs "Cloud %s, %d points, avgptdist: %f" and appends the source's
    // points to the curvature cloud (a second call appends them again).
    // Returns the source's average point distance (-1 below 2 points).
    float LogCloudInfo(CObjPointCloud& source);

    // Neighbours within r, normals, curvature and the 5 smoothing passes,
    // then the first histogram over [min, max] of the smoothed valid values
    // ([-1, 0] when there is none, counting every point). A repeated call
    // starts the neighbour lists over.
    void ComputeCurvatures(float r);
    // The same without the histogram: min and max out.
    void ComputeCurvatureRange(float r, float& minimum, float& maximum);

    // The second histogram over [percentile of the first, its maximum].
    void BuildUpperHistogram(int percent);
    float GetCurvaturePercentile(int percent) const;
    float GetUpperPercentile(int percent) const;

    int GetPointCount() const;
    void GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const;

    void BuildCurvatureHistogram(float low, float high);
    void BuildUpperHistogramInRange(float low, float high);

    const CFloatHistogram& GetCurvatureHistogram() const { return m_CurvatureHistogram; }
    const CFloatHistogram& GetUpperHistogram() const { return m_UpperHistogram; }
    const Cloud& GetCloud() const { return *m_pCloud; }

private:
    void FillHistogram(CFloatHistogram& histogram, float low, float high) const;

    std::unique_ptr<Cloud> m_pCloud;
    CTemplatePointCloudFunc<CurvPoint> m_CloudFunc;
    CFloatHistogram m_CurvatureHistogram;
    CFloatHistogram m_UpperHistogram;
};
