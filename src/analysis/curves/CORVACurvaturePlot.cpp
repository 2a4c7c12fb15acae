/*
 * Computes smoothed curvature values for a point cloud and sorts them into two histograms, from
 * which percentiles are read as thresholds. LogCloudInfo has to load the cloud first;
 * ComputeCurvatures then fills the curvature of the records and the first histogram, and
 * BuildUpperHistogram takes its range from that histogram. Both histograms are filled by
 * FillHistogram from the same records, so a new radius leaves the second one outdated until it is
 * built again.
 */
#include "analysis/curves/CORVACurvaturePlot.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CObjPointCloud.h"

CORVACurvaturePlot::CORVACurvaturePlot() : m_pCloud(std::make_unique<Cloud>(true)) {}

CORVACurvaturePlot::~CORVACurvaturePlot() = default;

float CORVACurvaturePlot::LogCloudInfo(CObjPointCloud& source)
{
    const float a = source.GetAveragePointDistance();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud %s, %d points, avgptdist: %f\n", source.GetDisplayName().c_str(),
                              source.GetNumPoints(), static_cast<double>(a));
    m_CloudFunc.LoadCloud(source, *m_pCloud);
    return a;
}

void CORVACurvaturePlot::ComputeCurvatureRange(float r, float& minimum, float& maximum)
{
    // Handed over at every run, since the monitor may have been set after construction.
    m_CloudFunc.m_pMonitor = m_pMonitor;
    // The normal pass appends to the lists: a new radius starts them over.
    for (CurvPoint* p : m_pCloud->m_vPoints)
        p->neighbours.clear();
    if (!std::isfinite(r) || !(r > 0.0f)) {
        // No neighbourhood at all (the radius of a cloud below 2 points).
        if (m_pMonitor)
            m_pMonitor->LogFormat("Curvature radius %f is not usable: no curvature values\n", static_cast<double>(r));
        for (CurvPoint* p : m_pCloud->m_vPoints) {
            // The marker for a missing normal is stored in nx alone; ny and nz keep what they
            // held.
            p->nx = CTemplatePointCloudFunc<CurvPoint>::NoNormal;
            p->curvature = CTemplatePointCloudFunc<CurvPoint>::NoCurvature;
        }
        minimum = -1.0f;
        maximum = 0.0f;
        return;
    }
    float normalMinimum = 0.0f, normalMaximum = 0.0f;
    // The range before smoothing is dropped, because smoothing changes the values and reports the
    // range that counts.
    m_CloudFunc.CalculateNormalsAndCurvature(*m_pCloud, r, normalMinimum, normalMaximum);
    m_CloudFunc.SmoothCurvature(*m_pCloud, SmoothingPasses, r, minimum, maximum);
}

void CORVACurvaturePlot::ComputeCurvatures(float r)
{
    float minimum = -1.0f, maximum = 0.0f;
    ComputeCurvatureRange(r, minimum, maximum);
    FillHistogram(m_CurvatureHistogram, minimum, maximum);
}

void CORVACurvaturePlot::BuildUpperHistogram(int percent)
{
    // With values from 0 to 2 and a 90th percentile of 0.5, the second histogram spreads its 500
    // bins over 0.5 to 2, which resolves the upper tail more finely than the first.
    const float low = m_CurvatureHistogram.GetPercentile(percent);
    float minimum = 0.0f, high = 0.0f;
    m_CurvatureHistogram.GetRange(minimum, high);
    FillHistogram(m_UpperHistogram, low, high);
}

float CORVACurvaturePlot::GetCurvaturePercentile(int percent) const
{
    return m_CurvatureHistogram.GetPercentile(percent);
}

float CORVACurvaturePlot::GetUpperPercentile(int percent) const { return m_UpperHistogram.GetPercentile(percent); }

int CORVACurvaturePlot::GetPointCount() const { return m_pCloud->GetNumPoints(); }

void CORVACurvaturePlot::GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const
{
    // The index is not checked; it must lie in 0 to GetPointCount() - 1.
    const CurvPoint* p = m_pCloud->m_vPoints[static_cast<size_t>(index)];
    x = p->x;
    y = p->y;
    z = p->z;
    curvature = p->curvature;
}

void CORVACurvaturePlot::BuildCurvatureHistogram(float low, float high)
{
    FillHistogram(m_CurvatureHistogram, low, high);
}

void CORVACurvaturePlot::BuildUpperHistogramInRange(float low, float high)
{
    FillHistogram(m_UpperHistogram, low, high);
}

void CORVACurvaturePlot::FillHistogram(CFloatHistogram& histogram, float low, float high) const
{
    histogram.Init(low, high, HistogramBins);
    // Both ends of the range count, and a NaN fails the comparison and is left out. Records
    // holding -1 are skipped as soon as low is above -1.
    for (const CurvPoint* p : m_pCloud->m_vPoints)
        if (low <= p->curvature && p->curvature <= high)
            histogram.AddValue(p->curvature);
}
