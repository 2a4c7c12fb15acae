// The concave-area removal (the wizard's manual block-out) of a 5 mm dip on
// the synthetic jaw of about 300 k triangles: a smooth dip of 5 mm radius and
// 1.5 mm depth pressed into the outer wall at the front end of the arch (the
// vertex nearest to the middle of the lowest y, 45 % up), the triangles
// within 9 mm of its centre selected (the offsets' cut at the region's border
// and the 4 mm cut-back of the stitch need the margin).
//
// Ours: CORVAMeshFunc::RemoveConcaveAreas with the volume library's region
// offset installed as at start-up. The seconds of each step are read back
// from the removal's own log lines: the three offsets ("Offset = ...: %.2f
// sec"), the stitch with its fairing ("stitching total: %.2f sec") and the
// whole removal ("CWL"); the split into rest and region is timed on its own
// (CORVAMeshFunc::SplitRegionParts on the same input). No peer does this
// operation; the total comes last.
//
// Usage: concave_bench [rounds (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/RegionOffsetRegistration.h"

namespace {

constexpr float DipRadiusMm = 5.0f;
constexpr float DipDepthMm = 1.5f;
constexpr float SelectionRadiusMm = 9.0f;
// Height of the dip over the jaw's lowest point, as a share of its height.
constexpr float HeightFraction = 0.45f;
constexpr float Pi = 3.14159265f;

// The vertex nearest to the middle of the lowest y at HeightFraction, pressed
// in with its surroundings along the negated normal there.
int PressDip(CObjTriMesh& jaw)
{
    float lo[3], hi[3];
    jaw.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float target[3] = {0.5f * (lo[0] + hi[0]), lo[1], lo[2] + HeightFraction * (hi[2] - lo[2])};
    int centre = 0;
    float best = -1.0f;
    for (size_t i = 0; i < jaw.m_vPoints.size(); ++i) {
        const CORVAPt& p = jaw.m_vPoints[i];
        const float d = (p.x - target[0]) * (p.x - target[0]) + (p.y - target[1]) * (p.y - target[1]) +
                        (p.z - target[2]) * (p.z - target[2]);
        if (best < 0.0f || d < best) {
            best = d;
            centre = static_cast<int>(i);
        }
    }
    const CORVAPt c = jaw.m_vPoints[static_cast<size_t>(centre)];
    for (CORVAPt& p : jaw.m_vPoints) {
        const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        const float rho = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (rho >= DipRadiusMm)
            continue;
        const float pull = DipDepthMm * 0.5f * (1.0f + std::cos(Pi * rho / DipRadiusMm));
        p.x -= pull * c.nx;
        p.y -= pull * c.ny;
        p.z -= pull * c.nz;
    }
    jaw.m_fAverageEdgeLength = -1.0f;
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
    return centre;
}

std::vector<CORVAMeshTri*> SelectAround(CObjTriMesh& jaw, const CORVAPt& c)
{
    std::vector<CORVAMeshTri*> selection;
    for (size_t t = 0; t < jaw.m_vTriangles.size(); ++t) {
        float m[3];
        jaw.GetTriangleCenter(static_cast<int>(t), m);
        const float dx = m[0] - c.x, dy = m[1] - c.y, dz = m[2] - c.z;
        if (dx * dx + dy * dy + dz * dz < SelectionRadiusMm * SelectionRadiusMm)
            selection.push_back(&jaw.m_vTriangles[t]);
    }
    return selection;
}

// The seconds of every log line that contains `key`, read from ": %f sec".
std::vector<double> SecondsOfLines(const std::string& log, const std::string& key)
{
    std::vector<double> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(key) == std::string::npos)
            continue;
        const size_t colon = line.rfind(": ");
        if (colon != std::string::npos)
            out.push_back(std::atof(line.c_str() + colon + 2));
    }
    return out;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    orvena::volume::RegisterRegionOffset();
    CObjTriMesh jaw = orvena::bench::MakeJaw();
    const int centre = PressDip(jaw);
    const CORVAPt c = jaw.m_vPoints[static_cast<size_t>(centre)];
    std::vector<CORVAMeshTri*> selection = SelectAround(jaw, c);
    std::printf(
        "Concave-area removal on the synthetic jaw: %d triangles, average edge %.3f mm; a %.0f mm dip of "
        "%.1f mm depth, %zu triangles selected; best of %d rounds\n",
        jaw.GetNumTriangles(), static_cast<double>(jaw.GetAverageEdgeLength()), static_cast<double>(DipRadiusMm),
        static_cast<double>(DipDepthMm), selection.size(), rounds);

    CORVAMonitor* monitor = GetMonitor();
    double split = 1e30, grow1 = 1e30, grow2 = 1e30, shrink = 1e30, stitch = 1e30, total = 1e30, wall = 1e30;
    int resultTriangles = 0;
    for (int r = 0; r < rounds; ++r) {
        {
            CORVAMeshFunc func;
            func.m_pMonitor = monitor;
            CObjTriMesh rest;
            std::vector<CObjTriMesh*> regions;
            const auto start = orvena::bench::Clock::now();
            const int count = func.SplitRegionParts(jaw, selection, rest, regions);
            split = std::min(split, orvena::bench::Seconds(start));
            for (CObjTriMesh* m : regions)
                delete m;
            if (count < 1) {
                std::printf("no region of at least %d triangles\n", CORVAMeshFunc::MinRegionTriangles);
                return 1;
            }
        }
        CORVAMeshFunc func;
        func.m_pMonitor = monitor;
        CObjTriMesh result;
        const std::uintmax_t from = orvena::bench::MonitorLogSize();
        const auto start = orvena::bench::Clock::now();
        const int code = func.RemoveConcaveAreas(jaw, selection, result);
        wall = std::min(wall, orvena::bench::Seconds(start));
        if (code != 0) {
            std::printf("the removal failed; its log:\n%s", orvena::bench::MonitorLogSince(from).c_str());
            return 1;
        }
        resultTriangles = result.GetNumTriangles();
        const std::string log = orvena::bench::MonitorLogSince(from);
        const std::vector<double> offsets = SecondsOfLines(log, "Offset = ");
        const std::vector<double> stitches = SecondsOfLines(log, "stitching total");
        const std::vector<double> whole = SecondsOfLines(log, "CWL");
        if (offsets.size() == 3) {
            grow1 = std::min(grow1, offsets[0]);
            grow2 = std::min(grow2, offsets[1]);
            shrink = std::min(shrink, offsets[2]);
        }
        if (!stitches.empty())
            stitch = std::min(stitch, stitches[0]);
        if (!whole.empty())
            total = std::min(total, whole[0]);
    }
    std::printf("  split into rest and region: %8.3f s\n", split);
    std::printf("  offset +3 mm (coarse):      %8.2f s\n", grow1);
    std::printf("  offset +3 mm (coarse):      %8.2f s\n", grow2);
    std::printf("  offset -6 mm (fine):        %8.2f s\n", shrink);
    std::printf("  stitch and fairing:         %8.2f s\n", stitch);
    std::printf("  result: %d triangles; peak memory %.0f MB\n", resultTriangles, orvena::bench::PeakMb());
    std::printf("RemoveConcaveAreas total: %.3f s (wall %.3f s)\n", total, wall);
    return 0;
}
