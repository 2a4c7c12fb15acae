#include "scanners/range/HoledScan.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "scanners/range/CQRXMeshing.h"

namespace orvena::test {

namespace {

constexpr float BaseHeight = 12.0f;
constexpr float BumpHeight = 4.0f;
constexpr float BumpWidth2 = 16.0f;   // the Gaussian's 2σ², mm²
constexpr int32_t InteriorWeight = 100;
// The tools' meshing factors (multiples of the average point distance).
constexpr float ProjectionFactor = 2.8f;
constexpr float CubeFactor = 1.2f;

// The mesh's rim stands about this many projection radius less about a cube
// inside the rim of the left-out disc: cubes need all eight corners within
// the projection radius of a point.
constexpr float RimShrinkRadii = 1.0f;
constexpr float RimShrinkCubes = 1.2f;

// Sites of the holes: spread over the slopes on a spiral, so that neighbouring
// holes keep apart and each lies well inside the base.
CORVAPoint SiteXY(size_t index, size_t count, float baseRadius)
{
    constexpr float golden = 2.39996323f;   // the golden angle (rad)
    const float angle = 0.7f + golden * static_cast<float>(index);
    const float frac = (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
    const float radius = count <= 3 ? 0.5f * baseRadius : baseRadius * (0.15f + 0.7f * std::sqrt(frac));
    return {radius * std::cos(angle), radius * std::sin(angle), 0.0f};
}

}   // namespace

float HoledScanHeight(float x, float y) { return BaseHeight + BumpHeight * std::exp(-(x * x + y * y) / BumpWidth2); }

CORVAPoint HoledScanNormal(float x, float y)
{
    const float e = BumpHeight * std::exp(-(x * x + y * y) / BumpWidth2);
    const float gx = -2.0f * x / BumpWidth2 * e;
    const float gy = -2.0f * y / BumpWidth2 * e;
    const float len = std::sqrt(gx * gx + gy * gy + 1.0f);
    return {-gx / len, -gy / len, 1.0f / len};
}

void MakeHoledScanCloud(const HoledScanSetup& setup, CObjPtCloud& cloud, std::vector<HoledScanHole>& holes)
{
    const std::vector<float> areas = setup.holeAreas.empty() ? std::vector<float>{2.0f, 5.0f, 20.0f} : setup.holeAreas;
    const float s = setup.spacing;
    // The projection radius and cube size the meshing will use follow from
    // the raster's average point distance, about the pitch on these slopes.
    const float shrink = RimShrinkRadii * ProjectionFactor * s - RimShrinkCubes * CubeFactor * s;
    holes.clear();
    for (size_t h = 0; h < areas.size(); ++h) {
        HoledScanHole hole;
        const CORVAPoint xy = SiteXY(h, areas.size(), setup.baseRadius);
        hole.centre = CORVAPoint(xy.x, xy.y, HoledScanHeight(xy.x, xy.y));
        hole.normal = HoledScanNormal(xy.x, xy.y);
        hole.nominalArea = areas[h];
        hole.cloudRadius = std::sqrt(areas[h] / std::numbers::pi_v<float>) + shrink;
        holes.push_back(hole);
    }

    cloud.Clear();
    const int n = static_cast<int>(std::floor(setup.baseRadius / s));
    const float r2 = setup.baseRadius * setup.baseRadius;
    cloud.ReservePoints((2 * n + 1) * (2 * n + 1));
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const float x = static_cast<float>(i) * s;
            const float y = static_cast<float>(j) * s;
            if (x * x + y * y > r2)
                continue;
            const float z = HoledScanHeight(x, y);
            bool seen = true;
            for (const HoledScanHole& hole : holes) {
                const float dx = x - hole.centre.x, dy = y - hole.centre.y, dz = z - hole.centre.z;
                if (dx * dx + dy * dy + dz * dz < hole.cloudRadius * hole.cloudRadius) {
                    seen = false;
                    break;
                }
            }
            if (!seen)
                continue;
            const CORVAPoint nrm = HoledScanNormal(x, y);
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = z;
            p.nx = nrm.x;
            p.ny = nrm.y;
            p.nz = nrm.z;
            p.tag = InteriorWeight;
            cloud.AddPoint(p);
        }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
}

std::unique_ptr<HoledScan> MakeHoledScan(const HoledScanSetup& setup)
{
    auto scan = std::make_unique<HoledScan>();
    MakeHoledScanCloud(setup, scan->cloud, scan->holes);
    const float a = scan->cloud.GetAveragePointDistance();
    scan->projectionRadius = ProjectionFactor * a;
    scan->cubeSize = CubeFactor * a;
    CQRXMeshing meshing;
    if (meshing.Mesh(scan->cloud, scan->mesh, scan->projectionRadius, scan->cubeSize, setup.enlargeHoles, &scan->grid,
                     false) != 0 ||
        !scan->grid)
        throw std::runtime_error("the holed scan did not mesh");
    return scan;
}

const HoledScan& StandardHoledScan()
{
    static const std::unique_ptr<HoledScan> scan = MakeHoledScan();
    return *scan;
}

}   // namespace orvena::test
