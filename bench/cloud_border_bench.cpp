// Border of a scanned stump patch (CORVAFindBorder::FindBorder, search radius
// 4 x the average point distance, 120 degrees, quiet) on 200,000 points of a
// spherical cap (polar angle up to 80 degrees, radius 4 mm, a golden-angle
// spiral with a little jitter), against Open3D's ball pivoting
// (create_from_point_cloud_ball_pivoting, one ball of twice the average point
// distance) on the same points and their exact normals. Open3D runs in
// /usr/bin/python3 as a subprocess on a temporary file; the script times only
// the reconstruction and prints it back, the outer wall time (with the
// interpreter's start and the file read) is printed beside it.
//
// Prints seconds, points per second, the border's points, the triangles grown
// and our peak memory, and last the
// ratio of our time to Open3D's reconstruction time (goal: at most 0.5).
//
// Usage: cloud_border_bench [points (default 200000)]

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "objects/CObjPtCloud.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kRadius = 4.0f;   // mm
constexpr float kMaxPolar = 80.0f * 3.14159265f / 180.0f;

// Points of the cap z >= R cos(80 deg) on the sphere of radius kRadius, on a
// golden-angle spiral (even spacing) with a jitter of 5 % of the spacing so
// that no four points are exactly co-circular.
void MakeStump(int count, CObjPtCloud& cloud)
{
    const double zMin = std::cos(kMaxPolar);
    const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
    const double spacing = std::sqrt(2.0 * 3.14159265358979 * (1.0 - zMin) / count) * kRadius;
    unsigned state = 12345u;
    auto jitter = [&] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.1 * spacing;
    };
    cloud.ReservePoints(count);
    for (int i = 0; i < count; ++i) {
        const double z = 1.0 - (1.0 - zMin) * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        double p[3] = {r * std::cos(phi) * kRadius + jitter(), r * std::sin(phi) * kRadius + jitter(),
                       z * kRadius + jitter()};
        const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        CORVAPt pt;
        pt.x = static_cast<float>(p[0]);
        pt.y = static_cast<float>(p[1]);
        pt.z = static_cast<float>(p[2]);
        pt.nx = static_cast<float>(p[0] / len);
        pt.ny = static_cast<float>(p[1] / len);
        pt.nz = static_cast<float>(p[2] / len);
        cloud.AddPoint(pt);
    }
    cloud.ComputeBoundingBox();
}

const char* kScript = R"(import sys, time
import numpy as np
import open3d as o3d
data = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 6).astype(np.float64)
pcd = o3d.geometry.PointCloud()
pcd.points = o3d.utility.Vector3dVector(data[:, :3])
pcd.normals = o3d.utility.Vector3dVector(data[:, 3:])
radii = o3d.utility.DoubleVector([float(sys.argv[2])])
t = time.perf_counter()
mesh = o3d.geometry.TriangleMesh.create_from_point_cloud_ball_pivoting(pcd, radii)
print(time.perf_counter() - t, len(mesh.triangles))
)";

struct Peer {
    bool ok = false;
    double seconds = 0.0;
    double wall = 0.0;
    long triangles = 0;
};

Peer RunOpen3D(const CObjPtCloud& cloud, float ballRadius)
{
    Peer peer;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("cloud_border_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path points = dir / "points.bin", script = dir / "bpa.py";
    {
        std::ofstream out(points, std::ios::binary);
        for (const CORVAPt& p : cloud.m_vPoints) {
            const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
            out.write(reinterpret_cast<const char*>(v), sizeof v);
        }
        std::ofstream(script) << kScript;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + points.string() + " " +
                                std::to_string(ballRadius) + " 2>/dev/null";
    const auto start = Clock::now();
    if (FILE* pipe = popen(command.c_str(), "r")) {
        peer.ok = std::fscanf(pipe, "%lf %ld", &peer.seconds, &peer.triangles) == 2;
        peer.ok = pclose(pipe) == 0 && peer.ok;
    }
    peer.wall = Seconds(start);
    std::filesystem::remove_all(dir);
    return peer;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    CObjPtCloud cloud;
    MakeStump(count, cloud);
    const float spacing = cloud.GetAveragePointDistance();
    std::printf("stump patch: %d points, average point distance %.5f mm\n", cloud.GetNumPoints(),
                static_cast<double>(spacing));

    // Best of three; each run starts without the cloud's grid, so its build
    // is timed too.
    double ours = 1e30;
    int borderPoints = 0;
    size_t triangles = 0;
    for (int run = 0; run < 3; ++run) {
        cloud.DeleteSearchGrids();
        CObjPtCloud border;
        CORVAFindBorder finder;
        const auto start = Clock::now();
        const int rc = finder.FindBorder(&cloud, 4.0f * spacing, 2.0943952f, border, 1);
        const double seconds = Seconds(start);
        if (rc != 0) {
            std::printf("FindBorder failed\n");
            return 1;
        }
        ours = std::min(ours, seconds);
        borderPoints = border.GetNumPoints();
        triangles = finder.GetNormals().size();
    }
    std::printf(
        "FindBorder:           %8.3f s  %.0f k points/s, %zu triangles grown, border loop of %d points, "
        "peak %.0f MB\n",
        ours, count / ours / 1000.0, triangles, borderPoints, orvena::bench::PeakMb());

    const Peer peer = RunOpen3D(cloud, 2.0f * spacing);
    if (!peer.ok) {
        std::printf("Open3D ball pivoting: not available (/usr/bin/python3 with open3d)\n");
        return 0;
    }
    std::printf("Open3D ball pivoting: %8.3f s  %.0f k points/s, %ld triangles (subprocess wall time %.3f s)\n",
                peer.seconds, count / peer.seconds / 1000.0, peer.triangles, peer.wall);
    std::printf("ratio FindBorder / Open3D ball pivoting: %.3f (goal <= 0.5)\n", ours / peer.seconds);
    return 0;
}
