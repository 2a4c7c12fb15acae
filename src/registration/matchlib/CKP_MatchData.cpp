// Match data of the multi-cloud matcher: the entries' samples, planes, foot
// points and thresholds.

#include "registration/matchlib/CKP_MatchData.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <omp.h>

#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"

namespace {

// Below this many planes in all, the entries' foot points are found one
// entry after another.
constexpr int kParallelPlanes = 2000;

}   // namespace

CKP_MatchData::MatchDataEntry::~MatchDataEntry()
{
    delete m_pPlanes;
    delete m_pSample;
    delete m_pFootPoints;
}

CKP_MatchData::CKP_MatchData(int n)
    : m_pScratchPlanes(new CKP_PointNormalCloud(0)), m_vEntries(static_cast<size_t>(n > 0 ? n : 0), nullptr)
{
}

CKP_MatchData::~CKP_MatchData()
{
    for (MatchDataEntry* entry : m_vEntries)
        delete entry;
    delete m_pScratchPlanes;
}

CKP_MatchData::MatchDataEntry* CKP_MatchData::Entry(int k) const
{
    if (k < 0 || k >= GetNumClouds())
        throw std::out_of_range("CKP_MatchData: entry index out of range");
    return m_vEntries[static_cast<size_t>(k)];
}

void CKP_MatchData::Fill(int k, CKP_PointCloud* c, int w, float f, float t, int s, bool withSample, bool withPlanes)
{
    Entry(k);   // checks k
    auto* entry = new MatchDataEntry();
    delete m_vEntries[static_cast<size_t>(k)];
    m_vEntries[static_cast<size_t>(k)] = entry;
    if (withSample) {
        entry->m_pSample = new CKP_PointCloud(true);
        c->GridSample(entry->m_pSample, w);
    }
    const float spacing = c->GetAverageSpacing();
    if (withPlanes) {
        entry->m_pPlanes = new CKP_PointNormalCloud(1);
        // A cloud without points gets no planes (the plane pass starts at its
        // first point), so that no foot point is found on it.
        if (c->GetNumPoints() > 0)
            c->CalcIsoSurfaceSampled(entry->m_pPlanes, spacing * f, s);
    }
    entry->m_fDistanceThreshold = c->GetAverageSpacing() * t;
    c->DeleteHashGrid();
}

void CKP_MatchData::SetCloud(int k, CKP_PointCloud* c, int w, float f, float t, int s)
{
    Fill(k, c, w, f, t, s, true, true);
}

void CKP_MatchData::SetCloudSequential(int k, CKP_PointCloud* c, int w, float f, float t, int s)
{
    Fill(k, c, w, f, t, s, k != 0, k != GetNumClouds() - 1);
}

void CKP_MatchData::FindCorrespondences()
{
    const int n = GetNumClouds();
    // Entry i reads its own planes and writes the next entry's sample tags
    // and foot points only, so entries run side by side (one per thread,
    // each with a scratch list of its own) once the planes are many.
    int work = 0;
    for (int i = 0; i < n; ++i)
        work += Entry(i)->m_pPlanes ? Entry(i)->m_pPlanes->GetNumPoints() : 0;
    std::vector<MatchDataEntry*> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        entries[static_cast<size_t>(i)] = Entry(i);
    const bool parallel = work > kParallelPlanes && n > 1;
#pragma omp parallel for schedule(static, 1) num_threads(std::max(1, std::min(n, omp_get_max_threads()))) if (parallel)
    for (int i = 0; i < n; ++i) {
        MatchDataEntry* entry = entries[static_cast<size_t>(i)];
        MatchDataEntry* next = entries[static_cast<size_t>(i + 1 < n ? i + 1 : 0)];
        CKP_PointCloud* feet = nullptr;
        if (entry->m_pPlanes) {
            feet = new CKP_PointCloud(true);
            entry->m_pPlanes->DeleteGrid();
            if (next->m_pSample) {
                CKP_PointNormalCloud own(0);
                m_MathCore.FindFootPoints(entry->m_pPlanes, next->m_pSample, feet, parallel ? &own : m_pScratchPlanes,
                                          entry->m_fDistanceThreshold);
            }
        }
        delete next->m_pFootPoints;
        next->m_pFootPoints = feet;
    }
}

void CKP_MatchData::GetCorrespondences(int k, CKP_PointCloud*& footPoints, CKP_PointCloud*& sample) const
{
    const MatchDataEntry* entry = Entry(k);
    footPoints = entry->m_pFootPoints;
    sample = entry->m_pSample;
}

void CKP_MatchData::GetEntryClouds(int k, CKP_PointCloud*& sample, CKP_PointNormalCloud*& planes) const
{
    const MatchDataEntry* entry = Entry(k);
    sample = entry->m_pSample;
    planes = entry->m_pPlanes;
}

void CKP_MatchData::ScaleDistances(float q)
{
    for (int k = 0; k < GetNumClouds(); ++k)
        Entry(k)->m_fDistanceThreshold /= q;
}

float CKP_MatchData::GetDistanceThreshold(int k) const { return Entry(k)->m_fDistanceThreshold; }
