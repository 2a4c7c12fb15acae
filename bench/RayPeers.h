#pragma once
// The first-hit ray peers of the scan simulation benchmarks, each built over
// a mesh's triangles (vertex and index buffers copied, so the build is the
// peer's cost) and answering, for a ray from `o` along the unit direction
// `r`, whether it hits, with the hit point and the triangle's index:
// Embree 3's rtcIntersect1 (ORVENA_HAVE_EMBREE) and CGAL's AABB tree
// first_intersection in double precision (ORVENA_HAVE_CGAL, CgalSupport.h).
// First may be called from many threads at once. CompareHits checks the
// peers' answers against ours.

#include <cstdio>
#include <limits>
#include <vector>

#include "CgalSupport.h"
#include "objects/CObjTriMesh.h"
#ifdef ORVENA_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace orvena::bench {

#ifdef ORVENA_HAVE_EMBREE
class EmbreeRays {
public:
    explicit EmbreeRays(const CObjTriMesh& mesh) : m_device(rtcNewDevice(nullptr)), m_scene(rtcNewScene(m_device))
    {
        RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices =
            static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        3 * sizeof(float), mesh.m_vPoints.size()));
        for (size_t k = 0; k < mesh.m_vPoints.size(); ++k) {
            vertices[3 * k] = mesh.m_vPoints[k].x;
            vertices[3 * k + 1] = mesh.m_vPoints[k].y;
            vertices[3 * k + 2] = mesh.m_vPoints[k].z;
        }
        auto* indices =
            static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                           3 * sizeof(unsigned), mesh.m_vTriangles.size()));
        for (size_t k = 0; k < mesh.m_vTriangles.size(); ++k) {
            indices[3 * k] = static_cast<unsigned>(mesh.m_vTriangles[k].i0);
            indices[3 * k + 1] = static_cast<unsigned>(mesh.m_vTriangles[k].i1);
            indices[3 * k + 2] = static_cast<unsigned>(mesh.m_vTriangles[k].i2);
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(m_scene);
    }
    ~EmbreeRays()
    {
        rtcReleaseScene(m_scene);
        rtcReleaseDevice(m_device);
    }
    EmbreeRays(const EmbreeRays&) = delete;
    EmbreeRays& operator=(const EmbreeRays&) = delete;

    bool First(const float* o, const float* r, float* hit, int& triangle) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh;
        rh.ray.org_x = o[0];
        rh.ray.org_y = o[1];
        rh.ray.org_z = o[2];
        rh.ray.dir_x = r[0];
        rh.ray.dir_y = r[1];
        rh.ray.dir_z = r[2];
        rh.ray.tnear = 0.0f;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.time = 0.0f;
        rh.ray.mask = ~0u;
        rh.ray.id = 0;
        rh.ray.flags = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(m_scene, &context, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        for (int a = 0; a < 3; ++a)
            hit[a] = o[a] + rh.ray.tfar * r[a];
        triangle = static_cast<int>(rh.hit.primID);
        return true;
    }

private:
    RTCDevice m_device;
    RTCScene m_scene;
};
#endif

#ifdef ORVENA_HAVE_CGAL
class CgalRays {
public:
    explicit CgalRays(const CObjTriMesh& mesh) : m_triangles(aabb::TriangleSoup(mesh))
    {
        m_tree.insert(m_triangles.begin(), m_triangles.end());
        m_tree.build();
    }
    CgalRays(const CgalRays&) = delete;
    CgalRays& operator=(const CgalRays&) = delete;

    bool First(const float* o, const float* r, float* hit, int& triangle) const
    {
        using aabb::Kernel;
        const Kernel::Ray_3 ray(Kernel::Point_3(o[0], o[1], o[2]), Kernel::Vector_3(r[0], r[1], r[2]));
        const auto found = m_tree.first_intersection(ray);
        if (!found)
            return false;
        const Kernel::Point_3* p = boost::get<Kernel::Point_3>(&found->first);
        if (!p)
            return false;
        hit[0] = static_cast<float>(p->x());
        hit[1] = static_cast<float>(p->y());
        hit[2] = static_cast<float>(p->z());
        triangle = static_cast<int>(found->second - m_triangles.begin());
        return true;
    }

private:
    std::vector<aabb::Triangle> m_triangles;
    aabb::Tree m_tree;
};
#endif

// Prints the hits of one side missing on the other and the common hits more
// than 1 um apart. Both clouds are in ray order; before(a, b) says that a's
// ray comes before b's.
template <class Before>
void CompareHits(const char* name, const std::vector<CORVAPt>& ours, const std::vector<CORVAPt>& peer, Before before)
{
    size_t a = 0, b = 0;
    int onlyOurs = 0, onlyPeer = 0, apart = 0;
    while (a < ours.size() || b < peer.size()) {
        if (b == peer.size() || (a < ours.size() && before(ours[a], peer[b]))) {
            ++onlyOurs, ++a;
        } else if (a == ours.size() || before(peer[b], ours[a])) {
            ++onlyPeer, ++b;
        } else {
            const float dx = ours[a].x - peer[b].x, dy = ours[a].y - peer[b].y, dz = ours[a].z - peer[b].z;
            apart += dx * dx + dy * dy + dz * dz > 1e-6f;
            ++a, ++b;
        }
    }
    std::printf("    %s: %zu hits; only ours %d, only %s %d, %d common hits more than 1 um apart\n", name, peer.size(),
                onlyOurs, name, onlyPeer, apart);
}

}   // namespace orvena::bench
