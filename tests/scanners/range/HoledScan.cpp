#include "scanners/range/HoledScan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "scanners/range/CQRXMeshing.h"

namespace orvena::test {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float BaseHeight = 12.0f;
constexpr int32_t InteriorWeight = 100;
// The tools' meshing factors (multiples of the average point distance).
constexpr float ProjectionFactor = 2.8f;
constexpr float CubeFactor = 1.2f;
// The mesh's rim stands about a projection radius less 1.2 cubes inside the
// rim of the left-out disc: cubes need all eight corners within the
// projection radius of a point.
constexpr float RimShrinkCubes = 1.2f;

struct Profile {
    float radius;   // of the dome and the wall
    float wall;     // height of the wall
    float Length() const { return 0.5f * Pi * radius + wall; }
};

// The surface point and unit normal at arc length s from the apex and
// azimuth theta.
void SurfaceAt(const Profile& profile, float s, float theta, CORVAPoint& p, CORVAPoint& n)
{
    const float dome = 0.5f * Pi * profile.radius;
    const float c = std::cos(theta), sn = std::sin(theta);
    if (s < dome) {
        const float phi = s / profile.radius;
        const float r = profile.radius * std::sin(phi);
        p = CORVAPoint(r * c, r * sn, BaseHeight + profile.wall + profile.radius * std::cos(phi));
        n = CORVAPoint(std::sin(phi) * c, std::sin(phi) * sn, std::cos(phi));
    } else {
        p = CORVAPoint(profile.radius * c, profile.radius * sn, BaseHeight + profile.wall - (s - dome));
        n = CORVAPoint(c, sn, 0.0f);
    }
}

// Sites of the holes (arc length from the apex, azimuth): the three standard
// ones on three sides of the dome, otherwise a spiral over the dome so that
// neighbouring holes keep apart.
void SiteOf(size_t index, size_t count, const Profile& profile, float& s, float& theta)
{
    const float dome = 0.5f * Pi * profile.radius;
    if (count <= 3) {
        constexpr float fractions[3] = {0.40f, 0.60f, 0.78f};
        s = fractions[index] * dome;
        theta = 0.5f + 2.0f * Pi / 3.0f * static_cast<float>(index);
        return;
    }
    constexpr float golden = 2.39996323f;
    const float frac = (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
    s = dome * (0.15f + 0.7f * std::sqrt(frac));
    theta = 0.7f + golden * static_cast<float>(index);
}

}   // namespace

void MakeHoledScanCloud(const HoledScanSetup& setup, CObjPtCloud& cloud, std::vector<HoledScanHole>& holes)
{
    const std::vector<float> areas = setup.holeAreas.empty() ? std::vector<float>{2.0f, 5.0f, 20.0f} : setup.holeAreas;
    const Profile profile{setup.radius, setup.wallHeight};
    const float spacing = setup.spacing;
    // The projection radius and cube size the meshing will use follow from
    // the rings' average point distance, about the spacing.
    const float shrink = (ProjectionFactor - RimShrinkCubes * CubeFactor) * spacing;
    holes.clear();
    for (size_t h = 0; h < areas.size(); ++h) {
        HoledScanHole hole;
        float s, theta;
        SiteOf(h, areas.size(), profile, s, theta);
        SurfaceAt(profile, s, theta, hole.centre, hole.normal);
        hole.nominalArea = areas[h];
        hole.cloudRadius = std::sqrt(areas[h] / Pi) + shrink;
        holes.push_back(hole);
    }

    cloud.Clear();
    const float length = profile.Length();
    const int rings = static_cast<int>(std::floor(length / spacing));
    for (int ring = 0; ring <= rings + 1; ++ring) {
        // The last ring lies exactly on the base.
        const float s = ring > rings ? length : static_cast<float>(ring) * spacing;
        if (ring > rings && length - static_cast<float>(rings) * spacing < 0.5f * spacing)
            break;
        CORVAPoint p, n;
        SurfaceAt(profile, s, 0.0f, p, n);
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        const int count = std::max(1, static_cast<int>(std::lround(2.0f * Pi * r / spacing)));
        const float shift = (ring % 2) ? 0.5f : 0.0f;
        for (int m = 0; m < count; ++m) {
            const float theta = 2.0f * Pi * (static_cast<float>(m) + shift) / static_cast<float>(count);
            SurfaceAt(profile, s, theta, p, n);
            bool seen = true;
            for (const HoledScanHole& hole : holes) {
                const float dx = p.x - hole.centre.x, dy = p.y - hole.centre.y, dz = p.z - hole.centre.z;
                if (dx * dx + dy * dy + dz * dz < hole.cloudRadius * hole.cloudRadius) {
                    seen = false;
                    break;
                }
            }
            if (!seen)
                continue;
            const float position[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z};
            cloud.AddPoint(CORVAPt::At(position, InteriorWeight, normal));
        }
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
