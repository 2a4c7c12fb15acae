// Pixel-array meshing of a scanner raster of 2,000 x 2,000 cells (a wavy
// sheet at 0.03 mm pitch, 1 % of the cells empty): MeshGridCloud with the
// slope limit of the undercut analysis (none) and with a slope limit of 6,
// each split into the raster build, the triangulation of the row pairs and
// the edge tables, normals and box that MeshGridCloud adds.
//
// The raster is meshed in one sequential pass; the goal is under 0.1 s for
// the whole call. The cloud's spacing is given, as the scanner readers give
// it, so no neighbour search runs. There is no peer: the last line is the
// ratio of the best whole-call time to the 0.1 s goal.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPixelArray.h"

namespace {

constexpr int kSide = 2000;
constexpr float kPitch = 0.03f;
constexpr int kRuns = 3;

CObjPtCloud MakeRaster()
{
    CObjPtCloud cloud;
    cloud.ReservePoints(kSide * kSide);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            if (u(rng) < 0.01f)
                continue;
            CORVAPt p;
            p.x = kPitch * static_cast<float>(c);
            p.y = kPitch * static_cast<float>(r);
            p.z = 3.0f * std::sin(p.x / 7.0f) * std::cos(p.y / 9.0f);
            p.tag = c + 65536 * r;
            cloud.AddPoint(p);
        }
    }
    cloud.m_nScanGridSize = kSide + 65536 * kSide;
    cloud.m_fAvgPointDistance = kPitch;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace

int main()
{
    using orvena::bench::Clock;
    using orvena::bench::PeakMb;
    using orvena::bench::Seconds;

    CObjPtCloud cloud = MakeRaster();
    std::printf("raster %d x %d, %d points, peak %.0f MB after the cloud\n", kSide, kSide, cloud.GetNumPoints(),
                PeakMb());

    double best = 1e30;
    for (const float limit : {-1.0f, 6.0f}) {
        for (int run = 0; run < kRuns; ++run) {
            CORVAMeshPoints mesher;
            mesher.ShowProgress = 0;
            CObjTriMesh mesh;
            const auto t0 = Clock::now();
            CORVAPixelArray array;
            array.BuildFromCloud(cloud, true);
            const double build = Seconds(t0);
            const auto t1 = Clock::now();
            mesher.TriangulatePixelArray(array, mesh, limit);
            const double triangulate = Seconds(t1);
            const auto t2 = Clock::now();
            mesh.EnsureMeshEdges();
            mesh.UpdateNormals(false);
            mesh.ComputeBoundingBox();
            const double finish = Seconds(t2);
            const double whole = Seconds(t0);

            CObjTriMesh direct;
            const auto t3 = Clock::now();
            CORVAMeshPoints().MeshGridCloud(cloud, direct, true, limit, false);
            const double call = Seconds(t3);
            best = std::min(best, call);
            std::printf(
                "limit %4.1f run %d: raster %.4f s, triangulation %.4f s (%.1f M triangles/s), edges+normals "
                "%.4f s, sum %.4f s; MeshGridCloud %.4f s, %d vertices, %d triangles, peak %.0f MB\n",
                limit, run, build, triangulate, mesh.GetNumTriangles() / triangulate / 1e6, finish, whole, call,
                direct.GetNumPoints(), direct.GetNumTriangles(), PeakMb());
        }
    }
    {
        // The floor of any sequential mesher: filling fresh vectors of the
        // same vertex and triangle records (first touch of every page).
        const auto t0 = Clock::now();
        std::vector<CORVAPt> vertices(cloud.m_vPoints);
        std::vector<CORVAMeshTri> triangles(static_cast<size_t>(2 * (kSide - 1) * (kSide - 1)));
        const double fill = Seconds(t0);
        std::printf("floor: copying %zu vertices and creating %zu triangle records %.4f s\n", vertices.size(),
                    triangles.size(), fill);
    }
    std::printf("best MeshGridCloud %.4f s; ratio to the 0.1 s goal %.2f\n", best, best / 0.1);
    return 0;
}
