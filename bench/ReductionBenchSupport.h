#pragma once
// What the mesh reduction benchmarks share: the resident high-water mark and
// its reset, the Hausdorff distance between an input and its reduction both
// ways (through the triangle grid), one printed line per case, a mesh from
// indexed arrays (meshoptimizer's output) and, with OpenMesh, the copy into
// an OpenMesh mesh with the status flags and face normals its decimater asks
// for.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace orvena::bench::reduction {

// The resident high-water mark in MB, and its reset (Linux 4.0 and later:
// writing 5 to clear_refs); false when the kernel refuses, the marks then
// being those of the whole run so far.
inline double HighWaterMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return orvena::bench::PeakMb();
}

inline bool ResetHighWater()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The largest distance from a vertex of `from` to the surface of `to`.
// Distances beyond `limit` count as the limit (and are counted).
inline double OneWayHausdorff(const CObjTriMesh& from, CObjTriMesh& to, float limit, int& beyond)
{
    to.ComputeBoundingBox();
    float cell = to.GetAverageEdgeLength() * 2.0f;
    CORVAMeshGrid grid(&to, cell);
    const int64_t n = from.GetNumPoints();
    double worst = 0.0;
    int missed = 0;
#pragma omp parallel for schedule(dynamic, 4096) reduction(max : worst) reduction(+ : missed)
    for (int64_t i = 0; i < n; ++i) {
        const CORVAPt& p = from.m_vPoints[static_cast<size_t>(i)];
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, d = 0.0f;
        int location = 0;
        if (grid.FindNearestTriangle(q, limit, s, t, d, location, false))
            worst = std::max(worst, static_cast<double>(std::fabs(d)));
        else {
            worst = std::max(worst, static_cast<double>(limit));
            ++missed;
        }
    }
    beyond = missed;
    return worst;
}

struct Case {
    std::string name;
    double seconds = 1e30;
    int triangles = 0;
    double toResult = 0.0, toInput = 0.0;
    double peakMb = 0.0;
};

inline void Measure(const CObjTriMesh& input, CObjTriMesh& result, Case& c)
{
    c.triangles = result.GetNumTriangles();
    CObjTriMesh in(input);
    int beyond1 = 0, beyond2 = 0;
    const float limit = 5.0f;
    c.toResult = OneWayHausdorff(in, result, limit, beyond1);
    c.toInput = OneWayHausdorff(result, in, limit, beyond2);
    if (beyond1 + beyond2 > 0)
        std::printf("  (%d + %d vertices farther than %.1f mm)\n", beyond1, beyond2, limit);
}

inline void Print(const Case& c)
{
    std::printf("%-44s %8.3f s  %7d tri  H(in->out) %.4f mm  H(out->in) %.4f mm  peak %6.0f MB\n", c.name.c_str(),
                c.seconds, c.triangles, c.toResult, c.toInput, c.peakMb);
}

inline CObjTriMesh FromIndexed(const std::vector<float>& xyz, const unsigned int* indices, size_t indexCount)
{
    CObjTriMesh mesh;
    // Only the vertices the triangles use, so that the distance from the
    // result to the input is measured on the result's surface.
    std::vector<int32_t> map(xyz.size() / 3, -1);
    for (size_t k = 0; k < indexCount; ++k) {
        const unsigned v = indices[k];
        if (map[v] < 0) {
            map[v] = mesh.GetNumPoints();
            CORVAPt p;
            p.x = xyz[3 * v];
            p.y = xyz[3 * v + 1];
            p.z = xyz[3 * v + 2];
            mesh.m_vPoints.push_back(p);
        }
    }
    for (size_t k = 0; k + 2 < indexCount; k += 3)
        mesh.m_vTriangles.emplace_back(map[indices[k]], map[indices[k + 1]], map[indices[k + 2]]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

#ifdef ORVENA_HAVE_OPENMESH
using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

inline void ToOpenMesh(const CObjTriMesh& mesh, OMesh& om)
{
    om.request_vertex_status();
    om.request_edge_status();
    om.request_face_status();
    om.request_face_normals();
    om.reserve(mesh.m_vPoints.size(), mesh.m_vPoints.size() + mesh.m_vTriangles.size(), mesh.m_vTriangles.size());
    std::vector<OMesh::VertexHandle> handles;
    handles.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        handles.push_back(om.add_vertex(OMesh::Point(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        om.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
    om.update_face_normals();
}

#endif

}   // namespace orvena::bench::reduction
