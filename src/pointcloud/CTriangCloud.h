#pragma once
// A triangle cloud of pointer-linked records: triangle records T whose three
// corners point at point records P, and each point record listing the
// triangles that use it. Algorithms that remove and re-fill vertex rings many
// times (the tolerance reducer, the principal curvature) work on it instead of
// an indexed mesh, because a removal then edits only the rings of the removed
// point's neighbours.
//
// Requirements on the records:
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

// Conversion between a triangle cloud and an indexed mesh, and the ring edits
// that keep the links of a cloud consistent.
template <class T, class P, class Cloud = CTriangCloud<T, P>>
class CTemplateTriangCloudFunc {
public:
    // Appends one point record per mesh vertex (state 1) and one triangle
    // record per mesh triangle (unit normal of its corners, linked into its
    // corners' rings), then the cloud's minimum side length, average side
    // length (double sum / 3 x triangles, 0 without triangles) and box.
    // Throws std::out_of_range, with the cloud unchanged, for a triangle
    // corner outside the mesh's points.
    void BuildFromMesh(const CObjTriMesh& mesh, Cloud& cloud) const
    {
        const auto points = static_cast<int32_t>(mesh.m_vPoints.size());
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= points || t.i1 >= points || t.i2 >= points)
                throw std::out_of_range("triangle corner outside the mesh's points");
        const size_t firstPoint = cloud.m_vPoints.size();
        cloud.m_vPoints.reserve(firstPoint + mesh.m_vPoints.size());
        cloud.m_vTriangles.reserve(cloud.m_vTriangles.size() + mesh.m_vTriangles.size());
        std::vector<int> degree(mesh.m_vPoints.size(), 0);
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            ++degree[t.i0];
            ++degree[t.i1];
            ++degree[t.i2];
        }
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
            const CORVAPt& v = mesh.m_vPoints[i];
            P* p = cloud.CreatePoint(v.x, v.y, v.z);
            p->state = 1;
            p->ring.reserve(static_cast<size_t>(degree[i]));
            cloud.m_vPoints.push_back(p);
        }
        P* const* records = cloud.m_vPoints.data() + firstPoint;
        const size_t firstTriangle = cloud.m_vTriangles.size();
        for (const CORVAMeshTri& mt : mesh.m_vTriangles) {
            T* t = cloud.CreateTriangle(records[mt.i0], records[mt.i1], records[mt.i2]);
            t->p0->ring.push_back(t);
            t->p1->ring.push_back(t);
            t->p2->ring.push_back(t);
            cloud.m_vTriangles.push_back(t);
        }
        // Normals and perimeters in parallel; the perimeters are summed in
        // triangle order, so the average is the same on any thread count.
        const auto count = static_cast<int64_t>(mesh.m_vTriangles.size());
        std::vector<double> perimeter(static_cast<size_t>(count));
        T* const* triangles = cloud.m_vTriangles.data() + firstTriangle;
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(count)))
        for (int64_t i = 0; i < count; ++i) {
            const CORVAMeshTri& mt = mesh.m_vTriangles[static_cast<size_t>(i)];
            T* t = triangles[i];
            float n[3];
            mesh.ComputeNormalOfPoints(mesh.m_vPoints[mt.i0], mesh.m_vPoints[mt.i1], mesh.m_vPoints[mt.i2], n);
            t->nx = n[0];
            t->ny = n[1];
            t->nz = n[2];
            perimeter[static_cast<size_t>(i)] = Side(t->p0, t->p1) + Side(t->p1, t->p2) + Side(t->p2, t->p0);
        }
        double sum = 0.0;
        for (double length : perimeter)
            sum += length;
        cloud.ComputeMinSideLength();
        cloud.m_fAvgSideLength =
            cloud.m_vTriangles.empty() ? 0.0f : static_cast<float>(sum / (3.0 * double(cloud.m_vTriangles.size())));
        cloud.ComputeBoundingBox();
    }

    // Replaces the mesh's geometry by the cloud: every point record in order
    // (its state becomes its index in the mesh), every triangle record in
    // order, normals zero, tags 0, default colour; the box is refreshed.
    void WriteToMesh(Cloud& cloud, CObjTriMesh& mesh) const
    {
        mesh.Clear();
        mesh.ReserveTrianglesAndPoints(static_cast<int>(cloud.m_vTriangles.size()),
                                       static_cast<int>(cloud.m_vPoints.size()));
        mesh.m_vPoints.resize(cloud.m_vPoints.size());
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
            P* p = cloud.m_vPoints[i];
            CORVAPt& v = mesh.m_vPoints[i];
            v.x = p->x;
            v.y = p->y;
            v.z = p->z;
            p->state = static_cast<int>(i);
        }
        mesh.m_vTriangles.resize(cloud.m_vTriangles.size());
        for (size_t i = 0; i < cloud.m_vTriangles.size(); ++i) {
            const T* t = cloud.m_vTriangles[i];
            CORVAMeshTri& mt = mesh.m_vTriangles[i];
            mt.i0 = t->p0->state;
            mt.i1 = t->p1->state;
            mt.i2 = t->p2->state;
        }
        mesh.ComputeBoundingBox();
    }

    // Drops the deleted triangles from the rings, the points and triangles in
    // state -1 from the lists (the rest keep their order) and empties every
    // tracked list.
    void PurgeDeleted(Cloud& cloud) const
    {
        for (P* p : cloud.m_vPoints)
            std::erase_if(p->ring, [](const T* t) { return t->state == -1; });
        std::erase_if(cloud.m_vPoints, [](const P* p) { return p->state == -1; });
        std::erase_if(cloud.m_vTriangles, [](T* t) {
            if (t->state == -1)
                return true;
            t->tracked.clear();
            return false;
        });
    }

    // State -1 and out of its corners' rings (their order kept).
    void DeleteTriangle(T* t) const
    {
        t->state = -1;
        Unlink(t, t->p0);
        if (t->p1 != t->p0)
            Unlink(t, t->p1);
        if (t->p2 != t->p0 && t->p2 != t->p1)
            Unlink(t, t->p2);
    }

    // The triangles other than t that have both a and b as corners: returns
    // the last one found (null when none) and sets count to 1 plus their
    // number.
    T* NeighbourAcrossEdge(const T* t, const P* a, const P* b, int& count) const
    {
        T* found = nullptr;
        count = 1;
        for (T* r : a->ring) {
            if (r == t || r->state == -1)
                continue;
            if (r->p0 == b || r->p1 == b || r->p2 == b) {
                found = r;
                ++count;
            }
        }
        return found;
    }

private:
    static double Side(const P* a, const P* b)
    {
        const double dx = double(b->x) - a->x, dy = double(b->y) - a->y, dz = double(b->z) - a->z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static void Unlink(const T* t, P* p) { std::erase(p->ring, t); }
};
