#include "support/TelescopicStump.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "restorations/telescopic/CCastTelCrown.h"

namespace orvena::test {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// The rounding of the top edge: a circle of radius EdgeRounding tangent to
// the wall line and to the flat top.
struct Rounding {
    float centreR = 0.0f;
    float centreZ = 0.0f;
    float wallTangentZ = 0.0f;
    float startAngle = 0.0f;   // of the wall tangent point, seen from the centre
};

Rounding TopRounding()
{
    using S = TelescopicStump;
    const float rise = S::TopHeight - S::ShoulderHeight;
    const float inward = S::FootRadius - S::TopRadius;
    const float length = std::sqrt(rise * rise + inward * inward);
    const float turn = std::acos(inward / length);
    const float tangent = S::EdgeRounding * std::tan(0.5f * turn);
    Rounding r;
    r.centreR = S::TopRadius - tangent;
    r.centreZ = S::TopHeight - S::EdgeRounding;
    r.wallTangentZ = S::TopHeight - tangent * rise / length;
    const float wallTangentR = S::TopRadius + tangent * inward / length;
    r.startAngle = std::atan2(r.wallTangentZ - r.centreZ, wallTangentR - r.centreR);
    return r;
}

// One ring of the surface of revolution: at radius r and height z, or, with
// `square` > 0, blended by that fraction towards the block's square rim.
struct Ring {
    float r;
    float z;
    float square;
};

// Samples from `from` to `to` (both kept, `from` only when `first`) about
// `step` apart.
void AddLine(std::vector<Ring>& rings, Ring from, Ring to, float length, float step, bool first)
{
    const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    for (int k = first ? 0 : 1; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        rings.push_back(
            {from.r + t * (to.r - from.r), from.z + t * (to.z - from.z), from.square + t * (to.square - from.square)});
    }
}

std::vector<Ring> Profile(float spacing)
{
    using S = TelescopicStump;
    std::vector<Ring> rings;
    // Block sides from the open bottom edge up to the block top.
    AddLine(rings, {S::RootRadius, -S::BlockDepth, 1.0f}, {S::RootRadius, 0.0f, 1.0f}, S::BlockDepth, spacing, true);
    // Block top inward to the root, the steps growing with the distance from
    // the axis as the segments about it do.
    const float span = S::BlockHalf - S::RootRadius;
    float d = span;
    while (d > 0.0f) {
        const float r = S::RootRadius + d;
        d -= spacing * r / S::RootRadius;
        const float next = std::max(d, 0.0f);
        rings.push_back({S::RootRadius, 0.0f, next / span});
    }
    AddLine(rings, {S::RootRadius, 0.0f, 0.0f}, {S::RootRadius, S::ShoulderHeight, 0.0f}, S::ShoulderHeight, spacing,
            false);
    AddLine(rings, {S::RootRadius, S::ShoulderHeight, 0.0f}, {S::FootRadius, S::ShoulderHeight, 0.0f},
            S::RootRadius - S::FootRadius, spacing, false);
    const Rounding round = TopRounding();
    const float wallTop = S::WallRadius(round.wallTangentZ);
    const float wallLength = std::hypot(S::FootRadius - wallTop, round.wallTangentZ - S::ShoulderHeight);
    AddLine(rings, {S::FootRadius, S::ShoulderHeight, 0.0f}, {wallTop, round.wallTangentZ, 0.0f}, wallLength, spacing,
            false);
    const float arc = S::EdgeRounding * (0.5f * Pi - round.startAngle);
    const int arcSteps = std::max(2, static_cast<int>(std::ceil(arc / spacing)));
    for (int k = 1; k <= arcSteps; ++k) {
        const float a = round.startAngle +
                        (0.5f * Pi - round.startAngle) * static_cast<float>(k) / static_cast<float>(arcSteps);
        rings.push_back(
            {round.centreR + S::EdgeRounding * std::cos(a), round.centreZ + S::EdgeRounding * std::sin(a), 0.0f});
    }
    // The flat top in to the last ring before the axis.
    const int topSteps = std::max(1, static_cast<int>(std::floor(round.centreR / spacing)));
    for (int k = 1; k < topSteps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(topSteps);
        rings.push_back({round.centreR * (1.0f - t), S::TopHeight, 0.0f});
    }
    return rings;
}

int SegmentsOf(float radius, float spacing, int most)
{
    const int n = 8 * static_cast<int>(std::ceil(2.0f * Pi * radius / spacing / 8.0f));
    return std::clamp(n, 8, most);
}

}   // namespace

float TelescopicStump::WallRadius(float z)
{
    const Rounding round = TopRounding();
    if (z <= round.wallTangentZ)
        return FootRadius - (FootRadius - TopRadius) * (z - ShoulderHeight) / (TopHeight - ShoulderHeight);
    const float dz = std::min(z, TopHeight) - round.centreZ;
    return round.centreR + std::sqrt(std::max(0.0f, EdgeRounding * EdgeRounding - dz * dz));
}

CObjTriMesh MakeTelescopicStump(float spacing)
{
    using S = TelescopicStump;
    const std::vector<Ring> rings = Profile(spacing);
    const int most = SegmentsOf(S::RootRadius, spacing, 1 << 20);
    CObjTriMesh mesh;
    std::vector<int> first;
    std::vector<int> count;
    for (const Ring& ring : rings) {
        const int n = ring.square > 0.0f || ring.r >= S::RootRadius ? most : SegmentsOf(ring.r, spacing, most);
        first.push_back(static_cast<int>(mesh.m_vPoints.size()));
        count.push_back(n);
        for (int i = 0; i < n; ++i) {
            const float angle = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // The block's rim lies on the square; most is a multiple of 8,
            // so its corners are vertices.
            const float rim = S::BlockHalf / std::max(std::fabs(c), std::fabs(s));
            const float r = ring.r + ring.square * (rim - ring.r);
            CORVAPt p;
            p.x = r * c;
            p.y = r * s;
            p.z = ring.z;
            mesh.m_vPoints.push_back(p);
        }
    }
    // Neighbouring rings zipped by angle; each triangle runs counter-clockwise
    // seen from outside the model, as the profile runs from the open bottom
    // edge up and in towards the axis.
    for (size_t k = 0; k + 1 < rings.size(); ++k) {
        const int na = count[k];
        const int nb = count[k + 1];
        const auto a = [&](int i) { return first[k] + i % na; };
        const auto b = [&](int j) { return first[k + 1] + j % nb; };
        int i = 0;
        int j = 0;
        while (i < na || j < nb) {
            const bool stepA = j == nb || (i < na && static_cast<long>(i + 1) * nb <= static_cast<long>(j + 1) * na);
            if (stepA) {
                mesh.m_vTriangles.emplace_back(a(i), a(i + 1), b(j));
                ++i;
            } else {
                mesh.m_vTriangles.emplace_back(a(i), b(j + 1), b(j));
                ++j;
            }
        }
    }
    const int last = static_cast<int>(rings.size()) - 1;
    CORVAPt apex;
    apex.z = S::TopHeight;
    const int apexIndex = static_cast<int>(mesh.m_vPoints.size());
    mesh.m_vPoints.push_back(apex);
    for (int i = 0; i < count[static_cast<size_t>(last)]; ++i)
        mesh.m_vTriangles.emplace_back(first[static_cast<size_t>(last)] + i,
                                       first[static_cast<size_t>(last)] + (i + 1) % count[static_cast<size_t>(last)],
                                       apexIndex);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeTelescopicMarginLine(float spacing, bool clockwise)
{
    using S = TelescopicStump;
    const float z = S::ShoulderHeight + S::MarginLift;
    const float r = S::WallRadius(z);
    const int n = std::max(8, static_cast<int>(std::ceil(2.0f * Pi * r / spacing)));
    CObjPtCloud line;
    for (int i = 0; i < n; ++i) {
        const float angle = 2.0f * Pi * static_cast<float>(clockwise ? n - i : i) / static_cast<float>(n);
        CORVAPt p;
        p.x = r * std::cos(angle);
        p.y = r * std::sin(angle);
        p.z = z;
        p.tag = -1;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

TelescopicAreas RunGenerateAreas(const CObjTriMesh& model, const CObjPtCloud& marginLine)
{
    TelescopicAreas areas;
    CObjTriMesh work(model);
    areas.marginLine = marginLine;
    CCastTelCrown crown;
    areas.result = crown.GenerateAreas(work, areas.marginLine, areas.preparation, areas.baseBody, areas.occlusalLine,
                                       areas.lateralLine, areas.lateralHeight);
    return areas;
}

TelescopicAreas MakeTelescopicAreas(float spacing)
{
    return RunGenerateAreas(MakeTelescopicStump(spacing), MakeTelescopicMarginLine());
}

}   // namespace orvena::test
