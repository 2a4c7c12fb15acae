#pragma once
// Algorithms on a CTriangCloud (pointcloud/CTriangCloud.h): the conversion
// between a triangle cloud and an indexed mesh with the ring edits that keep
// its links consistent (records as CTriangCloud.h states), and the copy of a
// document triangle cloud with the ball search over its triangles, for which
// the records further need:
// - P: constructor P(x, y, z) with state 1 and no triangles; int state;
//   std::vector<T*> ring (the triangles that use the point);
// - T: constructor T(nx, ny, nz) with state 1 and no corners; P* p0, p1, p2
//   (corners A, B, C); int state.
// States: 1 = not visited, 3 = visited during a search.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CTriangCloud.h"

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

    // Copies the source into the cloud: one triangle record per source
    // triangle (its stored normal, state 1), whose index field the source
    // triangle takes (this writes into the source), then one point record per
    // source point (position, state 1) that lists its triangles in the order
    // of the source point's list and becomes their corner A, B or C as the
    // source point is the source triangle's first, second or third corner.
    // Then the minimum side, the average side (double sum / 3 x triangles,
    // 0 without triangles) and the box. 0 on success; -1 when a triangle of a
    // point's list is not in the source or does not have the point as a
    // corner, or a triangle is left without a corner: the cloud is then
    // emptied.
    int LoadTriangCloud(CObjTriangCloud& source, Cloud& cloud) const
    {
        const int triangleCount = source.GetNumTriangles();
        const int pointCount = source.GetNumPoints();
        cloud.m_vTriangles.reserve(cloud.m_vTriangles.size() + static_cast<size_t>(triangleCount));
        cloud.m_vPoints.reserve(cloud.m_vPoints.size() + static_cast<size_t>(pointCount));
        const size_t firstTriangle = cloud.m_vTriangles.size();
        for (int i = 0; i < triangleCount; ++i) {
            CSTLDuplexTriangle* st = source.GetTriangle(i);
            st->SetIndex(i);
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            st->GetNormal(nx, ny, nz);
            cloud.m_vTriangles.push_back(cloud.CreateTriangle(nx, ny, nz));
        }
        bool consistent = true;
        for (int i = 0; i < pointCount && consistent; ++i) {
            CSTLDuplexPoint* sp = source.GetPoint(i);
            P* p = cloud.CreatePoint(sp->x, sp->y, sp->z);
            p->ring.reserve(sp->triangles.size());
            for (CSTLDuplexTriangle* st : sp->triangles) {
                const int32_t index = st ? st->GetIndex() : -1;
                if (index < 0 || index >= triangleCount || source.GetTriangle(index) != st) {
                    consistent = false;
                    break;
                }
                T* t = cloud.m_vTriangles[firstTriangle + static_cast<size_t>(index)];
                p->ring.push_back(t);
                if (st->GetPointA() == sp)
                    t->p0 = p;
                else if (st->GetPointB() == sp)
                    t->p1 = p;
                else if (st->GetPointC() == sp)
                    t->p2 = p;
                else
                    consistent = false;
            }
            cloud.m_vPoints.push_back(p);
        }
        for (size_t i = firstTriangle; i < cloud.m_vTriangles.size() && consistent; ++i) {
            const T* t = cloud.m_vTriangles[i];
            consistent = t->p0 && t->p1 && t->p2;
        }
        if (!consistent) {
            cloud.Clear();
            return -1;
        }
        double sum = 0.0;
        for (const T* t : cloud.m_vTriangles)
            sum += Side(t->p0, t->p1) + Side(t->p1, t->p2) + Side(t->p2, t->p0);
        cloud.ComputeMinSideLength();
        cloud.m_fAvgSideLength =
            cloud.m_vTriangles.empty() ? 0.0f : static_cast<float>(sum / (3.0 * double(cloud.m_vTriangles.size())));
        cloud.ComputeBoundingBox();
        return 0;
    }

    // Into `out` (emptied first), depth first in discovery order: the points
    // linked to point `index` through triangles, each closer than r to it,
    // the start itself not included. Every state is back at 1 afterwards.
    void CollectVertexNeighbours(Cloud& cloud, int index, float r, std::vector<P*>& out) const
    {
        out.clear();
        if (index < 0 || index >= static_cast<int>(cloud.m_vPoints.size()))
            return;
        P* start = cloud.m_vPoints[static_cast<size_t>(index)];
        const float r2 = r * r;
        std::vector<P*> stack{start}, seenPoints;
        std::vector<T*> seenTriangles;
        start->state = 3;
        while (!stack.empty()) {
            P* f = stack.back();
            stack.pop_back();
            for (T* t : f->ring) {
                if (t->state == 3)
                    continue;
                t->state = 3;
                seenTriangles.push_back(t);
                for (P* c : {t->p0, t->p1, t->p2}) {
                    if (c->state == 3)
                        continue;
                    c->state = 3;
                    seenPoints.push_back(c);
                    const float dx = c->x - start->x, dy = c->y - start->y, dz = c->z - start->z;
                    if (dx * dx + dy * dy + dz * dz < r2) {
                        stack.push_back(c);
                        out.push_back(c);
                    }
                }
            }
        }
        for (P* p : seenPoints)
            p->state = 1;
        for (T* t : seenTriangles)
            t->state = 1;
        start->state = 1;
    }

private:
    static double Side(const P* a, const P* b)
    {
        const double dx = double(b->x) - a->x, dy = double(b->y) - a->y, dz = double(b->z) - a->z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static void Unlink(const T* t, P* p) { std::erase(p->ring, t); }
};
