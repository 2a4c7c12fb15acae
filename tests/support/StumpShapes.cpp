#include "support/StumpShapes.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace orvena::test {

namespace {

constexpr float Pi = 3.14159265358979f;

// The profile as (radius, height) from the bottom border over the top to
// the axis, about `step` apart, the corners of the shoulder included.
std::vector<std::pair<float, float>> Profile(const StumpShape& s, float angle, float step)
{
    std::vector<std::pair<float, float>> out;
    // Sample counts from the shape without its recess, so that every angle
    // has the same number of profile points.
    const auto line = [&](float r0, float z0, float r1, float z1, float plainR0, float plainR1) {
        const float length = std::hypot(plainR1 - plainR0, z1 - z0);
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            out.emplace_back(r0 + t * (r1 - r0), z0 + t * (z1 - z0));
        }
    };
    const float h = StumpShape::ShoulderHeight;
    const float below = 3.6f + 0.9f * 0.8f / h;   // plain radius 0.8 under the shoulder
    const float near = 3.6f + 0.9f * 0.2f / h;    // and 0.2 under it
    const float recess = s.Radius(h - 0.5f, angle) - (4.5f + (3.6f - 4.5f) * (h - 0.5f) / h);
    line(4.5f, 0.0f, below + recess, h - 0.8f, 4.5f, below);
    line(below + recess, h - 0.8f, near + recess, h - 0.2f, below, near);
    line(near + recess, h - 0.2f, StumpShape::ShoulderRadius, h, near, StumpShape::ShoulderRadius);
    line(StumpShape::ShoulderRadius, h, 3.0f, h, StumpShape::ShoulderRadius, 3.0f);
    line(3.0f, h, 2.2f, 7.0f, 3.0f, 2.2f);
    // Quarter ellipse over the top to the axis.
    const int n = std::max(2, static_cast<int>(std::ceil(0.5f * Pi * 1.35f / step)));
    for (int i = 0; i < n; ++i) {
        const float a = 0.5f * Pi * static_cast<float>(i) / static_cast<float>(n);
        out.emplace_back(2.2f * std::cos(a), 7.0f + 0.5f * std::sin(a));
    }
    return out;
}

}   // namespace

float StumpShape::Radius(float z, float angle) const
{
    if (z < ShoulderHeight) {
        float r = 4.5f + (3.6f - 4.5f) * z / ShoulderHeight;
        const bool inRecess = recessDepth > 0.0f && angle >= recessFrom && angle <= recessTo;
        if (inRecess && z > ShoulderHeight - 0.8f && z < ShoulderHeight - 0.2f)
            r -= recessDepth;
        return r;
    }
    if (z < 7.0f)
        return 3.0f + (2.2f - 3.0f) * (z - ShoulderHeight) / (7.0f - ShoulderHeight);
    const float t = std::clamp((z - 7.0f) / 0.5f, 0.0f, 1.0f);
    return 2.2f * std::sqrt(std::max(0.0f, 1.0f - t * t));
}

CObjTriMesh MakeStumpMesh(const StumpShape& shape, int around, float step)
{
    CObjTriMesh mesh;
    std::vector<std::vector<std::pair<float, float>>> profiles;
    size_t rows = 0;
    // Meridians a third of a segment off the multiples of 2 pi / around, so
    // that no slicing plane runs exactly along one.
    const auto angleOf = [around](int i) {
        return 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(around);
    };
    for (int i = 0; i < around; ++i) {
        const float angle = angleOf(i);
        profiles.push_back(Profile(shape, angle, step));
        rows = i == 0 ? profiles.back().size() : std::min(rows, profiles.back().size());
    }
    for (int i = 0; i < around; ++i) {
        const float angle = angleOf(i);
        for (size_t j = 0; j < rows; ++j) {
            CORVAPt p;
            p.x = shape.centreX + profiles[static_cast<size_t>(i)][j].first * std::cos(angle);
            p.y = shape.centreY + profiles[static_cast<size_t>(i)][j].first * std::sin(angle);
            p.z = profiles[static_cast<size_t>(i)][j].second;
            mesh.m_vPoints.push_back(p);
        }
    }
    // The top vertex a little off the axis, as on a scan.
    CORVAPt pole;
    pole.x = shape.centreX + 0.011f;
    pole.y = shape.centreY + 0.007f;
    pole.z = StumpShape::TopHeight;
    const int apex = static_cast<int>(mesh.m_vPoints.size());
    mesh.m_vPoints.push_back(pole);
    const int r = static_cast<int>(rows);
    const auto at = [&](int i, int j) { return (i % around) * r + j; };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j + 1 < r; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
        mesh.m_vTriangles.emplace_back(at(i, r - 1), at(i + 1, r - 1), apex);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeStumpCloud(const StumpShape& shape, float step)
{
    CObjPtCloud cloud;
    const std::vector<std::pair<float, float>> reference = Profile(shape, 0.0f, step);
    // Rings of points along the profile, each ring about `step` apart around.
    const int rings = static_cast<int>(reference.size());
    for (int j = 0; j < rings; ++j) {
        const float r0 = reference[static_cast<size_t>(j)].first;
        const int around = std::max(6, static_cast<int>(std::ceil(2.0f * Pi * r0 / step)));
        for (int i = 0; i < around; ++i) {
            const float angle = 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(around);
            const std::vector<std::pair<float, float>> profile = Profile(shape, angle, step);
            const auto [rad, z] = profile[std::min(static_cast<size_t>(j), profile.size() - 1)];
            // Normal of the profile segment, turned outward.
            const auto& a = profile[static_cast<size_t>(std::max(0, j - 1))];
            const auto& b = profile[std::min(static_cast<size_t>(j) + 1, profile.size() - 1)];
            float nr = b.second - a.second, nz = -(b.first - a.first);
            const float length = std::hypot(nr, nz);
            if (length > 0.0f) {
                nr /= length;
                nz /= length;
            }
            CORVAPt p;
            p.x = shape.centreX + rad * std::cos(angle);
            p.y = shape.centreY + rad * std::sin(angle);
            p.z = z;
            p.nx = nr * std::cos(angle);
            p.ny = nr * std::sin(angle);
            p.nz = nz;
            cloud.m_vPoints.push_back(p);
        }
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test

namespace orvena::test {

namespace {

// Corners of the margin stump's profile at `angle` as (radius, height) from
// the bottom border over the chamfer and the wall to the axis at the top.
std::vector<std::pair<float, float>> MarginProfileCorners(const StumpShape& s, float angle)
{
    constexpr float Chamfer = 0.4f;     // width and height of the 45-degree step
    constexpr float BandStep = 0.25f;   // how far the band lies inside the margin
    constexpr float BandDrop = 0.25f;   // height over which it steps in
    std::vector<std::pair<float, float>> corners;
    if (s.shoulder) {
        const float h = s.MarginHeight(angle);
        const float margin = s.MarginRadius(angle);
        corners.emplace_back(margin - BandStep, 0.0f);
        corners.emplace_back(margin - BandStep, h - BandDrop);
        corners.emplace_back(margin, h);
        corners.emplace_back(StumpShape::WallRadius(h + Chamfer), h + Chamfer);
    } else {
        corners.emplace_back(StumpShape::WallRadius(0.0f), 0.0f);
    }
    const float rim = StumpShape::WallRadius(7.0f);
    constexpr int Round = 64;
    for (int i = 0; i <= Round; ++i) {
        const float a = 0.5f * Pi * static_cast<float>(i) / Round;
        corners.emplace_back(rim * std::cos(a), 7.0f + (StumpShape::MarginTopHeight - 7.0f) * std::sin(a));
    }
    return corners;
}

}   // namespace

float StumpShape::MarginHeight(float angle) const
{
    float h = marginHeight + marginTilt * std::cos(angle);
    if (steepRise != 0.0f && steepTo > steepFrom && angle >= steepFrom && angle <= steepTo) {
        const float t = (angle - steepFrom) / (steepTo - steepFrom);
        h += steepRise * 0.5f * (1.0f - std::cos(2.0f * Pi * t));
    }
    return h;
}

float StumpShape::WallRadius(float z) { return 3.44f - 0.12f * z; }

float StumpShape::MarginRadius(float angle) const { return WallRadius(MarginHeight(angle) + 0.4f) + 0.4f; }

CObjPtCloud MakeMarginStumpCloud(const StumpShape& shape, float step)
{
    CObjPtCloud cloud;
    std::mt19937 random(shape.noiseSeed);
    std::mt19937 scatter(20270102u);
    const auto jitter = [&]() { return shape.noise * (2.0f * static_cast<float>(random()) / 4294967296.0f - 1.0f); };
    constexpr float Reference = 3.5f;
    const int meridians = static_cast<int>(std::ceil(2.0f * Pi * Reference / step));
    for (int i = 0; i < meridians; ++i) {
        const float angle = 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(meridians);
        const bool inGap = shape.gapTo > shape.gapFrom && angle >= shape.gapFrom && angle <= shape.gapTo;
        const float h = shape.MarginHeight(angle);
        const std::vector<std::pair<float, float>> corners = MarginProfileCorners(shape, angle);
        // Samples every `step` along the profile, the first one a meridian's
        // own fraction of a step in (golden-ratio phases), so that
        // neighbouring meridians do not sample the same heights.
        const float phase = std::fmod(0.5f + 0.618034f * static_cast<float>(i), 1.0f);
        float next = phase * step, walked = 0.0f;
        for (size_t k = 1; k < corners.size(); ++k) {
            const auto [r0, z0] = corners[k - 1];
            const auto [r1, z1] = corners[k];
            const float length = std::hypot(r1 - r0, z1 - z0);
            if (length <= 0.0f)
                continue;
            const float nr = (z1 - z0) / length, nz = -(r1 - r0) / length;
            while (next <= walked + length) {
                const float t = (next - walked) / length;
                next += step;
                const float r = r0 + t * (r1 - r0), z = z0 + t * (z1 - z0);
                // Fewer meridians towards the axis keep the spacing even.
                const int stride = std::max(1, static_cast<int>(Reference / std::max(r, 1e-3f)));
                if (i % stride != 0)
                    continue;
                // Off the meridian by up to 0.45 of the meridians' spacing, as
                // a scan's points do not line up; the heights stay on the
                // meridian's profile. Both draws come before the gap drops a
                // point, so that a gap changes no point outside it.
                const float turn = 0.9f * Pi * (static_cast<float>(scatter()) / 4294967296.0f - 0.5f) /
                                   static_cast<float>(meridians) * 2.0f;
                const float d = jitter();
                if (inGap && z > h - shape.gapBelow && z < h + shape.gapAbove)
                    continue;
                const float c = std::cos(angle + turn), sn = std::sin(angle + turn);
                CORVAPt p;
                p.x = shape.centreX + (r + d * nr) * c;
                p.y = shape.centreY + (r + d * nr) * sn;
                p.z = z + d * nz;
                p.nx = nr * c;
                p.ny = nr * sn;
                p.nz = nz;
                cloud.m_vPoints.push_back(p);
            }
            walked += length;
        }
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test

namespace orvena::test {

namespace {

// The bulge stump's profile as (radius, height) from the bottom border over
// the dome to the axis, resampled about `step` apart by arc length.
std::vector<std::pair<float, float>> BulgeProfile(const BulgeStumpShape& s, float step)
{
    std::vector<std::pair<float, float>> fine;
    constexpr int Fine = 4000;
    const float rim = s.Radius(BulgeStumpShape::RimHeight);
    for (int i = 0; i <= Fine; ++i) {
        const float z = BulgeStumpShape::RimHeight * static_cast<float>(i) / Fine;
        fine.emplace_back(s.Radius(z), z);
    }
    const float dome = BulgeStumpShape::TopHeight - BulgeStumpShape::RimHeight;
    for (int i = 1; i <= Fine; ++i) {
        const float a = 0.5f * Pi * static_cast<float>(i) / Fine;
        fine.emplace_back(rim * std::cos(a), BulgeStumpShape::RimHeight + dome * std::sin(a));
    }
    std::vector<std::pair<float, float>> out;
    out.push_back(fine.front());
    float walked = 0.0f;
    for (size_t i = 1; i < fine.size(); ++i) {
        walked += std::hypot(fine[i].first - fine[i - 1].first, fine[i].second - fine[i - 1].second);
        if (walked >= step || i + 1 == fine.size()) {
            out.push_back(fine[i]);
            walked = 0.0f;
        }
    }
    // The last sample lies on the axis; keep the dome's points off it.
    out.back().first = 0.0f;
    out.pop_back();
    return out;
}

// The upright point (radius r at angle a, height z) tilted into place.
CORVAPt Place(const BulgeStumpShape& s, float r, float angle, float z, float nr, float nz)
{
    const float c = std::cos(s.tilt), sn = std::sin(s.tilt);
    const float x = r * std::cos(angle), y = r * std::sin(angle);
    const float nx = nr * std::cos(angle), ny = nr * std::sin(angle);
    CORVAPt p;
    p.x = s.centreX + x;
    p.y = s.centreY + c * y - sn * z;
    p.z = sn * y + c * z;
    p.nx = nx;
    p.ny = c * ny - sn * nz;
    p.nz = sn * ny + c * nz;
    return p;
}

// Outward normal (radial, vertical) of the profile at sample j.
std::pair<float, float> ProfileNormal(const std::vector<std::pair<float, float>>& profile, size_t j)
{
    const auto& a = profile[j == 0 ? 0 : j - 1];
    const auto& b = profile[std::min(j + 1, profile.size() - 1)];
    float nr = b.second - a.second, nz = -(b.first - a.first);
    const float length = std::hypot(nr, nz);
    if (length > 0.0f) {
        nr /= length;
        nz /= length;
    }
    return {nr, nz};
}

}   // namespace

float BulgeStumpShape::Radius(float z) const
{
    const float d = z - BulgeHeight;
    if (std::fabs(d) <= BulgeHalfSpan)
        return BulgeRadius - Curvature * d * d;
    // Straight on with the slope at the end of the parabola.
    const float end = BulgeRadius - Curvature * BulgeHalfSpan * BulgeHalfSpan;
    const float slope = 2.0f * Curvature * BulgeHalfSpan;
    return end - slope * (std::fabs(d) - BulgeHalfSpan);
}

void BulgeStumpShape::Axis(float direction[3]) const
{
    direction[0] = 0.0f;
    direction[1] = -std::sin(tilt);
    direction[2] = std::cos(tilt);
}

void BulgeStumpShape::AxisPoint(float z, float point[3]) const
{
    point[0] = centreX;
    point[1] = centreY - std::sin(tilt) * z;
    point[2] = std::cos(tilt) * z;
}

CObjTriMesh MakeBulgeStumpMesh(const BulgeStumpShape& shape, int around, float step)
{
    const std::vector<std::pair<float, float>> profile = BulgeProfile(shape, step);
    CObjTriMesh mesh;
    const int rows = static_cast<int>(profile.size());
    for (int i = 0; i < around; ++i) {
        const float angle = 2.0f * Pi * (static_cast<float>(i) + 0.37f) / static_cast<float>(around);
        for (int j = 0; j < rows; ++j) {
            const auto [nr, nz] = ProfileNormal(profile, static_cast<size_t>(j));
            mesh.m_vPoints.push_back(Place(shape, profile[static_cast<size_t>(j)].first, angle,
                                           profile[static_cast<size_t>(j)].second, nr, nz));
        }
    }
    CORVAPt pole = Place(shape, 0.0f, 0.0f, BulgeStumpShape::TopHeight, 0.0f, 1.0f);
    pole.x += 0.011f;
    pole.y += 0.007f;
    const int apex = static_cast<int>(mesh.m_vPoints.size());
    mesh.m_vPoints.push_back(pole);
    const auto at = [&](int i, int j) { return (i % around) * rows + j; };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j + 1 < rows; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
        mesh.m_vTriangles.emplace_back(at(i, rows - 1), at(i + 1, rows - 1), apex);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeBulgeStumpCloud(const BulgeStumpShape& shape, float step)
{
    const std::vector<std::pair<float, float>> profile = BulgeProfile(shape, step);
    CObjPtCloud cloud;
    for (size_t j = 0; j < profile.size(); ++j) {
        const auto [r, z] = profile[j];
        const auto [nr, nz] = ProfileNormal(profile, j);
        const int around = std::max(6, static_cast<int>(std::ceil(2.0f * Pi * r / step)));
        // Each ring turned a little against the last, as a scan's would be.
        const float offset = 0.37f + 0.29f * static_cast<float>(j % 7);
        for (int i = 0; i < around; ++i) {
            const float angle = 2.0f * Pi * (static_cast<float>(i) + offset) / static_cast<float>(around);
            cloud.m_vPoints.push_back(Place(shape, r, angle, z, nr, nz));
        }
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test
