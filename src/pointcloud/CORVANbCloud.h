#pragma once
// The neighbours within a fixed radius of every point of a cloud, computed
// once and kept in one flat vector, so that several per-point passes (normal
// estimation, curvature values) reuse them without new grid queries.
//
// The list of point i is GetNeighbours()[offsets[i] .. offsets[i + 1]): every
// point with squared distance <= radius² (the point itself included), in the
// order of the cloud grid's radius query. Entries point into the cloud's
// points, which must neither move nor change position while the
// neighbourhood cloud is used.
//
// Point tags carry the estimation state: TagEstimated, TagNoNormal (too few
// neighbours, or a plane fit that failed), TagNoCurvature.
//
// Construction and the plane fits of EstimateNormals run on all processors
// with results independent of the thread count; the curvature pass is
// sequential (a point marked TagNoCurvature drops out of the later points'
// sums).

#include <cstdint>
#include <span>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"

class CObjPtCloud;

class CORVANbCloud : public CORVABase {
public:
    static constexpr int32_t TagEstimated = 0;
    static constexpr int32_t TagNoNormal = -1;
    static constexpr int32_t TagNoCurvature = -2;
    // Radius of the orientation graph, in average point distances.
    static constexpr float OrientationRadiusFactor = 2.8f;

    // Empty: radius -1, no lists, no cloud.
    CORVANbCloud();
    // Lists of every point within `radius` (millimetres), over the cloud's
    // grid of cell size `cellFactor` x the average point distance (computed
    // first when unknown; a negative factor means 3).
    CORVANbCloud(CObjPtCloud& cloud, float radius, float cellFactor);
    ~CORVANbCloud() override;
    CORVANbCloud(const CORVANbCloud&) = delete;
    CORVANbCloud& operator=(const CORVANbCloud&) = delete;

    // Per point: tag TagNoNormal (normal left alone) when its list has fewer
    // entries than (int)(average list length x minFraction) or no plane fits
    // its list; else the unit normal of the plane through the list and tag
    // TagEstimated. Then the normals are made consistent along a minimum
    // spanning forest (graph radius 2.8 x the average point distance, points
    // without a normal left out) and turned outward as a whole. `unused` is
    // ignored (callers pass 1).
    void EstimateNormals(float minFraction, int unused);
    // Clears `values` and gives every point a signed curvature value
    // sqrt(Σ|n_p - n_v|² / Σ|p - v|²) / k over its counted neighbours,
    // positive when the neighbour of the largest ratio lies on the normal's
    // side of the tangent plane. Points tagged TagNoNormal keep 0; points
    // without a counted neighbour get 0 and tag TagNoCurvature.
    void EstimateCurvatures(std::vector<float>& values);

    float GetRadius() const { return m_fRadius; }
    CObjPtCloud* GetCloud() const { return m_pCloud; }
    // Number of points with a list (0 when empty).
    int GetPointCount() const { return m_vOffsets.empty() ? 0 : static_cast<int>(m_vOffsets.size() - 1); }
    // The lists' flat vector; sized without zeroing, since all of it is
    // written by the threads that collect the lists.
    using NeighbourVector = std::vector<CORVAPt*, orvena::core::DefaultInitAllocator<CORVAPt*>>;
    const NeighbourVector& GetNeighbours() const { return m_vNeighbours; }
    // One entry per point plus the total. 64-bit: a large cloud with a wide
    // radius holds more than 2^31 entries.
    const std::vector<int64_t>& GetOffsets() const { return m_vOffsets; }
    std::span<CORVAPt* const> GetList(int i) const
    {
        const auto k = static_cast<size_t>(i);
        return {m_vNeighbours.data() + m_vOffsets[k], static_cast<size_t>(m_vOffsets[k + 1] - m_vOffsets[k])};
    }

private:
    float m_fRadius = -1.0f;
    NeighbourVector m_vNeighbours;
    std::vector<int64_t> m_vOffsets;
    CObjPtCloud* m_pCloud = nullptr;
};
