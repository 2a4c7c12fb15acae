// Removal of needles and caps (CORVAMeshFunc::RemoveNeedlesAndCaps, ratio 0.1,
// 150 degrees) on the clean synthetic jaw, 300 k and 1.3 M triangles, against
// OpenMesh building its TriMesh_ArrayKernelT from the same arrays (vertices,
// then one add_face per triangle) and writing vertices and faces back into a
// mesh: the least a half-edge library pays for the same round trip. Our run
// starts without adjacency each time and ends with the output mesh (an exact
// copy when nothing is found). The generated jaw, before its few needles and
// caps are cleaned away, is timed too for reference. Best of the repeats; the
// ratio our time / peer time is printed last.
//
// Usage: mesh_degenerate_bench [repeats (default 5)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr float Ratio = 0.1f;
constexpr float MaxAngle = 150.0f * 0.017453292f;
constexpr int MaxCleaningRounds = 10;

bool SameTriangles(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumTriangles() != b.GetNumTriangles() || a.GetNumPoints() != b.GetNumPoints())
        return false;
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& p = a.m_vTriangles[t];
        const CORVAMeshTri& q = b.m_vTriangles[t];
        if (p.i0 != q.i0 || p.i1 != q.i1 || p.i2 != q.i2)
            return false;
    }
    return true;
}

// Deletes the triangles with a needle edge or a cap angle at their third
// corner (the tests of the two passes); the number deleted.
int CutNeedlesAndCaps(CObjTriMesh& mesh)
{
    const CORVAMathCore math;
    const float r2 = Ratio * Ratio;
    int cut = 0;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        const float p0[3] = {a.x, a.y, a.z}, p1[3] = {b.x, b.y, b.z}, p2[3] = {c.x, c.y, c.z};
        auto squared = [](const float* u, const float* v) {
            const float dx = v[0] - u[0], dy = v[1] - u[1], dz = v[2] - u[2];
            return dx * dx + dy * dy + dz * dz;
        };
        const float len2[3] = {squared(p0, p1), squared(p1, p2), squared(p2, p0)};
        bool bad = math.AngleAtVertex(p0, p2, p1) >= MaxAngle;
        for (int k = 0; k < 3; ++k)
            bad = bad || len2[k] < r2 * len2[(k + 1) % 3] || len2[k] < r2 * len2[(k + 2) % 3];
        t.tag = bad ? -1 : 0;
        cut += bad ? 1 : 0;
    }
    if (cut > 0) {
        mesh.PurgeDeletedTriangles();
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
    }
    return cut;
}

double RunOurs(CObjTriMesh& jaw, int repeats, int& changed)
{
    double best = 1e30;
    CORVAMeshFunc func;
    func.m_pMonitor = nullptr;
    for (int r = 0; r < repeats; ++r) {
        jaw.DeleteMeshEdges();
        CObjTriMesh out;
        const auto start = Clock::now();
        if (func.RemoveNeedlesAndCaps(jaw, Ratio, MaxAngle, out) != 0)
            std::printf("RemoveNeedlesAndCaps failed\n");
        best = std::min(best, Seconds(start));
        changed = SameTriangles(out, jaw) ? 0 : 1;
    }
    return best;
}

#ifdef ORVENA_HAVE_OPENMESH
double RunOpenMesh(const CObjTriMesh& jaw, int repeats)
{
    using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    double best = 1e30;
    const size_t nP = jaw.m_vPoints.size();
    const size_t nT = jaw.m_vTriangles.size();
    std::vector<OMesh::VertexHandle> handles(nP);
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        const auto start = Clock::now();
        {
            OMesh om;
            om.reserve(nP, nT * 3 / 2, nT);
            for (size_t i = 0; i < nP; ++i) {
                const CORVAPt& p = jaw.m_vPoints[i];
                handles[i] = om.add_vertex(OMesh::Point(p.x, p.y, p.z));
            }
            for (const CORVAMeshTri& t : jaw.m_vTriangles)
                om.add_face(handles[t.i0], handles[t.i1], handles[t.i2]);
            out.ReserveTrianglesAndPoints(static_cast<int>(om.n_faces()), static_cast<int>(om.n_vertices()));
            for (auto v : om.vertices()) {
                const OMesh::Point& q = om.point(v);
                CORVAPt p;
                p.x = q[0];
                p.y = q[1];
                p.z = q[2];
                out.m_vPoints.push_back(p);
            }
            for (auto f : om.faces()) {
                int32_t c[3];
                int k = 0;
                for (auto v : om.fv_range(f))
                    c[k++] = v.idx();
                out.m_vTriangles.emplace_back(c[0], c[1], c[2]);
            }
        }
        best = std::min(best, Seconds(start));
        if (out.GetNumTriangles() != jaw.GetNumTriangles())
            std::printf("OpenMesh dropped %d faces\n", jaw.GetNumTriangles() - out.GetNumTriangles());
    }
    return best;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    double lastRatio = 0.0;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        CObjTriMesh jaw = orvena::bench::MakeJaw(size);
        {
            // For reference: the generated jaw with its few needles and caps,
            // where the structure is built, edited and written back.
            int changed = 0;
            const double raw = RunOurs(jaw, repeats, changed);
            std::printf("generated jaw: %d triangles; RemoveNeedlesAndCaps %7.3f s  %6.2f M tri/s  (%s)\n",
                        jaw.GetNumTriangles(), raw, jaw.GetNumTriangles() / raw / 1e6,
                        changed ? "changed" : "exact copy");
        }
        // The generator leaves a few needles and caps. The clean jaw is the mesh
        // once they are removed; the few that keep turning into one another are
        // cut out, so that the timed run finds nothing to do.
        int rounds = 0;
        for (CORVAMeshFunc func; rounds < MaxCleaningRounds; ++rounds) {
            func.m_pMonitor = nullptr;
            CObjTriMesh cleaned;
            func.RemoveNeedlesAndCaps(jaw, Ratio, MaxAngle, cleaned);
            const bool same = SameTriangles(cleaned, jaw);
            jaw = cleaned;
            if (same)
                break;
        }
        const int cut = CutNeedlesAndCaps(jaw);
        const double n = static_cast<double>(jaw.GetNumTriangles());
        std::printf("clean jaw: %d triangles, %d vertices, %d repeats (%d cleaning rounds, %d triangles cut)\n",
                    jaw.GetNumTriangles(), jaw.GetNumPoints(), repeats, rounds, cut);
        int changed = 0;
        const double ours = RunOurs(jaw, repeats, changed);
        std::printf("  RemoveNeedlesAndCaps:   %7.3f s  %6.2f M tri/s  (%s)  peak %.0f MB\n", ours, n / ours / 1e6,
                    changed ? "changed" : "exact copy", PeakMb());
#ifdef ORVENA_HAVE_OPENMESH
        const double peer = RunOpenMesh(jaw, repeats);
        std::printf("  OpenMesh build + write: %7.3f s  %6.2f M tri/s  peak %.0f MB\n", peer, n / peer / 1e6, PeakMb());
        lastRatio = ours / peer;
        std::printf("  ratio ours / OpenMesh (%d triangles): %.2f\n", jaw.GetNumTriangles(), lastRatio);
#endif
    }
#ifdef ORVENA_HAVE_OPENMESH
    std::printf("ratio ours / OpenMesh, 1.3 M jaw (goal <= 0.5): %.2f\n", lastRatio);
#else
    std::printf("OpenMesh not available: no ratio\n");
#endif
    return 0;
}
