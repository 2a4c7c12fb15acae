#pragma once
// A triangle cloud of pointer-linked records: triangle records T whose three
// corners point at point records P, and each point record listing the
// triangles that use it. Algorithms that remove and re-fill vertex rings many
// times (the tolerance reducer, the principal curvature) work on it instead of
// an indexed mesh, because a removal then edits only the rings of the removed
// point's neighbours.
//
// The algorithms on it are CTemplateTriangCloudFunc's
// (pointcloud/CTemplateTriangCloudFunc.h). Requirements on the records:
// - P: float x, y, z; int state; std::vector<T*> ring.
// - T: constructor T(P*, P*, P*); P* p0, p1, p2 (orientation p0 -> p1 -> p2);
//   float nx, ny, nz; int state (-1 marks a deleted record);
//   std::vector<P*> tracked.
//
// The cloud owns its records: they are created through it (CreatePoint,
// CreateTriangle) in blocks, keep their addresses for the cloud's life, and
// are released together when it is cleared or destroyed. Records dropped from
// the lists (PurgeDeleted) stay allocated until then.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/RecordBox.h"

template <class T, class P>
class CTriangCloud {
public:
    CTriangCloud() = default;
    CTriangCloud(const CTriangCloud&) = delete;
    CTriangCloud& operator=(const CTriangCloud&) = delete;
    virtual ~CTriangCloud() {}

    // Deletes every record.
    void Clear()
    {
        m_vTriangles.clear();
        m_vPoints.clear();
        m_PointStore.clear();
        m_TriangleStore.clear();
        m_fMinSideLength = -1.0f;
        m_fAvgSideLength = -1.0f;
    }

    // A new record, owned by the cloud; the caller appends it to a list.
    template <class... Args>
    P* CreatePoint(Args&&... args)
    {
        return &m_PointStore.emplace_back(std::forward<Args>(args)...);
    }
    template <class... Args>
    T* CreateTriangle(Args&&... args)
    {
        return &m_TriangleStore.emplace_back(std::forward<Args>(args)...);
    }

    // The box of the point records; an axis thinner than 1e-6 is widened by
    // 1e-4 on both sides, so that a flat cloud still has a volume to split or
    // grid. Without points only the widening applies to the stored box.
    void ComputeBoundingBox()
    {
        orvena::pointcloud::ComputeRecordBox(m_vPoints, m_fXMin, m_fXMax, m_fYMin, m_fYMax, m_fZMin, m_fZMax);
        const auto widen = [](float& lo, float& hi) {
            if (hi - lo < 1e-6f) {
                hi += 1e-4f;
                lo -= 1e-4f;
            }
        };
        widen(m_fXMin, m_fXMax);
        widen(m_fYMin, m_fYMax);
        widen(m_fZMin, m_fZMax);
    }

    // The shortest triangle side (mm); -1 without triangles.
    void ComputeMinSideLength()
    {
        if (m_vTriangles.empty()) {
            m_fMinSideLength = -1.0f;
            return;
        }
        const auto sq = [](const P* a, const P* b) {
            const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
            return dx * dx + dy * dy + dz * dz;
        };
        float shortest = sq(m_vTriangles.front()->p0, m_vTriangles.front()->p1);
        for (const T* t : m_vTriangles)
            shortest = std::min({shortest, sq(t->p0, t->p1), sq(t->p1, t->p2), sq(t->p2, t->p0)});
        m_fMinSideLength = std::sqrt(shortest);
    }

    std::vector<T*> m_vTriangles;
    std::vector<P*> m_vPoints;
    // -1 when there are no triangles.
    float m_fMinSideLength = -1.0f;
    // Filled by the user (BuildFromMesh); -1 while not computed.
    float m_fAvgSideLength = -1.0f;
    float m_fXMin = 0.0f, m_fXMax = 0.0f, m_fYMin = 0.0f, m_fYMax = 0.0f, m_fZMin = 0.0f, m_fZMax = 0.0f;

private:
    // Block storage: a deque never moves what it holds.
    std::deque<P> m_PointStore;
    std::deque<T> m_TriangleStore;
};
