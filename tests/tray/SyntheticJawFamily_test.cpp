// The synthetic jaw family must look to the tray steps like a scan a
// laboratory sends: one open surface with a single border along the base,
// manifold, outward, uncrossed, distinct vertices, fairly regular triangles,
// the contour on the surface, the slot beside an implant post really narrow
// and open, and the same mesh for the same spec on any number of threads.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"

namespace {

using namespace orvena::test;

// The border loops of an open surface, from its edges used once.
int BorderLoops(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> uses;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int c = 0; c < 3; ++c) {
            const int a = t.Corner(c), b = t.Corner((c + 1) % 3);
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::map<int, std::vector<int>> next;
    for (const auto& [edge, count] : uses)
        if (count == 1) {
            next[edge.first].push_back(edge.second);
            next[edge.second].push_back(edge.first);
        }
    std::map<int, int> label;
    int loops = 0;
    for (const auto& [v, ignored] : next) {
        if (label.count(v))
            continue;
        ++loops;
        std::vector<int> stack{v};
        label[v] = loops;
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (int w : next[u])
                if (!label.count(w)) {
                    label[w] = loops;
                    stack.push_back(w);
                }
        }
    }
    return loops;
}

// The nearest hit of the ray from p along d with the mesh (Möller-Trumbore
// over every triangle); a negative value when there is none within `range`.
float RayHit(const CObjTriMesh& mesh, const TrayVec& p, const TrayVec& d, float range)
{
    float best = range;
    bool hit = false;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(t.i0)], &b = mesh.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double q[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const double det = e1[0] * q[0] + e1[1] * q[1] + e1[2] * q[2];
        if (std::fabs(det) < 1e-14)
            continue;
        const double s[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
        const double u = (s[0] * q[0] + s[1] * q[1] + s[2] * q[2]) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const double r[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const double v = (d[0] * r[0] + d[1] * r[1] + d[2] * r[2]) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        const double dist = (e2[0] * r[0] + e2[1] * r[1] + e2[2] * r[2]) / det;
        if (dist > 0.0 && dist < best) {
            best = static_cast<float>(dist);
            hit = true;
        }
    }
    return hit ? best : -1.0f;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        if (std::tie(a.m_vPoints[i].x, a.m_vPoints[i].y, a.m_vPoints[i].z) !=
            std::tie(b.m_vPoints[i].x, b.m_vPoints[i].y, b.m_vPoints[i].z))
            return false;
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i)
        if (std::tie(a.m_vTriangles[i].i0, a.m_vTriangles[i].i1, a.m_vTriangles[i].i2) !=
            std::tie(b.m_vTriangles[i].i0, b.m_vTriangles[i].i1, b.m_vTriangles[i].i2))
            return false;
    return true;
}

// A member of the family looks like a scan: one open surface, manifold,
// outward, uncrossed, distinct vertices, regular triangles, the contour and
// the crowns' tops on it, the slot beside a post open and narrow.
void ExpectScanLike(const JawFamilyMember& member, SyntheticJawModel& jaw, double seconds)
{
    {
        CObjTriMesh& mesh = jaw.mesh;

        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_FALSE(check.closed);
        EXPECT_EQ(check.unusedVertices, 0);
        EXPECT_EQ(BorderLoops(mesh), 1);
        EXPECT_EQ(MeshSelfIntersects(mesh), 0);
        if (!member.spec.post.present) {
            EXPECT_NEAR(mesh.GetNumTriangles(), member.spec.triangles, member.spec.triangles / 5);
        }

        // Distinct vertices.
        std::vector<std::tuple<float, float, float>> positions;
        for (const CORVAPt& p : mesh.m_vPoints)
            positions.emplace_back(p.x, p.y, p.z);
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());

        // Outward: the normal of the vertex highest along the axis points along it.
        const TrayVec axis = jaw.axis;
        float top = -1e9f, topAlong = 0.0f;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const float h = p.x * axis[0] + p.y * axis[1] + p.z * axis[2];
            if (h > top) {
                top = h;
                topAlong = p.nx * axis[0] + p.ny * axis[1] + p.nz * axis[2];
            }
        }
        EXPECT_GT(topAlong, 0.5f);

        // Fairly regular: few triangles with an angle under 15°, and no fold
        // (adjacent normals against each other).
        int thin = 0;
        float shortest = 1e9f, longest = 0.0f;
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            const CORVAPt* c[3] = {&mesh.m_vPoints[static_cast<size_t>(t.i0)],
                                   &mesh.m_vPoints[static_cast<size_t>(t.i1)],
                                   &mesh.m_vPoints[static_cast<size_t>(t.i2)]};
            float len[3];
            for (int k = 0; k < 3; ++k) {
                const CORVAPt &a = *c[k], &b = *c[(k + 1) % 3];
                len[k] = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                shortest = std::min(shortest, len[k]);
                longest = std::max(longest, len[k]);
            }
            for (int k = 0; k < 3; ++k) {
                const float a = len[k], b = len[(k + 1) % 3], o = len[(k + 2) % 3];
                const float cosine = (a * a + b * b - o * o) / (2.0f * a * b);
                thin += cosine > std::cos(15.0f * 3.14159265f / 180.0f) ? 1 : 0;
            }
        }
        EXPECT_LT(thin, mesh.GetNumTriangles() / 50) << "triangles with an angle under 15°";
        const FoldFigures folds = FoldedEdges(mesh, -0.5f);
        EXPECT_EQ(folds.count, 0) << folds.Describe();

        // The contour lies on the surface and around the ridge.
        float farthest = 0.0f;
        std::vector<float> off;
        for (const CORVAPt& p : jaw.contour.m_vPoints) {
            off.push_back(std::fabs(SignedDistanceTo(mesh, {p.x, p.y, p.z}, 2.0f)));
            farthest = std::max(farthest, off.back());
        }
        // Within the chord's sagitta of a cell over the curved ridge.
        EXPECT_LT(MedianOf(off), 0.05f) << "contour off the surface";
        EXPECT_LT(farthest, 0.3f) << "contour off the surface";
        EXPECT_EQ(jaw.contour.GetNumPoints(), 2000);

        // The standing teeth in arch order, each crown's point on the surface
        // (within the contour's tolerance over the crown's rounding) and the
        // first the jaw meets from above along the axis.
        const size_t standing = member.spec.dentition == Dentition::Edentulous ? 0u
                                : member.spec.dentition == Dentition::Dentate  ? 14u
                                                                               : 14u - member.spec.missingTeeth.size();
        ASSERT_EQ(jaw.crowns.size(), standing);
        for (size_t k = 0; k < jaw.crowns.size(); ++k) {
            const JawCrown& crown = jaw.crowns[k];
            SCOPED_TRACE(crown.position);
            if (k > 0) {
                EXPECT_GT(crown.position, jaw.crowns[k - 1].position);
            }
            const CrownKind expected = crown.position <= 1 || crown.position >= 12   ? CrownKind::Molar
                                       : crown.position <= 3 || crown.position >= 10 ? CrownKind::Premolar
                                       : crown.position == 4 || crown.position == 9  ? CrownKind::Canine
                                                                                     : CrownKind::Incisor;
            EXPECT_EQ(crown.kind, expected);
            EXPECT_LT(std::fabs(SignedDistanceTo(mesh, crown.top, 3.0f)), 0.3f) << "crown top off the surface";
            const float down[3] = {-axis[0], -axis[1], -axis[2]};
            const TrayVec above{crown.top[0] + 5.0f * axis[0], crown.top[1] + 5.0f * axis[1],
                                crown.top[2] + 5.0f * axis[2]};
            const float drop = RayHit(mesh, above, {down[0], down[1], down[2]}, 10.0f);
            EXPECT_NEAR(drop, 5.0f, 0.3f) << "the crown is hit first from above";
            // Over a standing tooth the arch position's top is its crown's
            // (spaced crowns stand off their positions' middles).
            const std::array<float, 3>& archTop = jaw.archTops[static_cast<size_t>(crown.position)];
            if (member.spec.spacedAfter < 0) {
                EXPECT_LT(std::hypot(archTop[0] - crown.top[0], archTop[1] - crown.top[1], archTop[2] - crown.top[2]),
                          0.05f);
            }
        }
        // Each arch position's top is on the surface and seen first from above.
        for (const std::array<float, 3>& top : jaw.archTops) {
            EXPECT_LT(std::fabs(SignedDistanceTo(mesh, top, 3.0f)), 0.3f) << "arch top off the surface";
            const TrayVec above{top[0] + 5.0f * axis[0], top[1] + 5.0f * axis[1], top[2] + 5.0f * axis[2]};
            EXPECT_NEAR(RayHit(mesh, above, {-axis[0], -axis[1], -axis[2]}, 10.0f), 5.0f, 0.3f)
                << top[0] << ", " << top[1] << ", " << top[2];
        }

        // The slot beside the post: open, under 1 mm wide over its depth.
        if (member.spec.post.present) {
            ASSERT_FALSE(jaw.slot.middle.empty());
            float widest = 0.0f;
            EXPECT_GE(jaw.slot.depth, 5.0f);
            const TrayVec across = jaw.slot.across, back{-across[0], -across[1], -across[2]};
            for (const TrayVec& m : jaw.slot.middle) {
                const float ahead = RayHit(mesh, m, across, 3.0f), behind = RayHit(mesh, m, back, 3.0f);
                EXPECT_GT(ahead, 0.0f);
                EXPECT_GT(behind, 0.0f);
                EXPECT_LT(ahead + behind, std::max(1.0f, jaw.slot.width + 0.15f))
                    << "slot width at " << m[0] << ", " << m[1] << ", " << m[2];
                EXPECT_GT(ahead + behind, std::min(0.4f, 0.6f * jaw.slot.width));
                widest = std::max(widest, ahead + behind);
            }
            // The post stands its designed distance from the crown wall.
            EXPECT_NEAR(widest, jaw.slot.width, 0.12f);
        }
        std::cout << "[ jaw      ] " << member.name << ": " << mesh.GetNumTriangles() << " triangles, cell " << jaw.cell
                  << ", edges " << shortest << "-" << longest << ", thin angles " << thin << ", contour " << farthest
                  << " off, " << seconds << " s\n";
    }
}

// Every member of the family, at its CI size.
TEST(SyntheticJawFamily, EveryMemberIsAScanLikeOpenSurfaceWithItsContourOnIt)
{
    for (const JawFamilyMember& member : JawFamily()) {
        SCOPED_TRACE(member.name);
        const auto start = std::chrono::steady_clock::now();
        SyntheticJawModel jaw = MakeJaw(member.spec);
        ExpectScanLike(member, jaw, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The hard members are scans like the others, and each has the hard place
// it claims, measured on its mesh by rays.
TEST(SyntheticJawFamily, EachHardMemberIsAScanWithTheHardPlaceItClaims)
{
    for (const JawFamilyMember& member : HardJawFamily()) {
        SCOPED_TRACE(member.name);
        const auto start = std::chrono::steady_clock::now();
        SyntheticJawModel jaw = MakeJaw(member.spec);
        ExpectScanLike(member, jaw, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const CObjTriMesh& mesh = jaw.mesh;
        const TrayVec axis = jaw.axis, down{-axis[0], -axis[1], -axis[2]};
        const auto across = [&](const TrayVec& at, const TrayVec& dir, float range) {
            const float ahead = RayHit(mesh, at, dir, range),
                        behind = RayHit(mesh, at, {-dir[0], -dir[1], -dir[2]}, range);
            return ahead > 0.0f && behind > 0.0f ? ahead + behind : -1.0f;
        };

        // V-notches beside the crowns that lean into a gap: 1-2.5 mm wide at
        // their opening and 1.5-3 mm deep, on the mesh as designed.
        EXPECT_EQ(jaw.notches.empty(), member.spec.gapLeanDeg == 0.0f);
        int inRange = 0;
        for (const JawNotch& notch : jaw.notches) {
            SCOPED_TRACE(notch.first);
            ASSERT_GE(notch.middle.size(), 2u);
            inRange += notch.width >= 1.0f && notch.width <= 2.5f && notch.depth >= 1.5f && notch.depth <= 3.0f;
            EXPECT_NEAR(across(notch.middle.front(), notch.across, 4.0f), notch.width, 0.2f) << "width at the opening";
            // Narrowing downwards and open on the mesh to within a cell of
            // its designed bottom at that mesh size.
            float reached = 0.0f, previous = 1e9f;
            for (size_t k = 0; k < notch.middle.size(); ++k) {
                const float w = across(notch.middle[k], notch.across, 4.0f);
                if (w <= 0.0f)
                    break;
                EXPECT_LT(w, previous + 0.1f) << "widening at " << 0.25f * k << " mm down";
                previous = w;
                reached = 0.25f * static_cast<float>(k);
            }
            EXPECT_GE(reached, 0.5f * notch.depth) << "open down to";
            std::cout << "[ notch    ] " << member.name << " " << notch.first << "-" << notch.second << ": width "
                      << notch.width << " mm, depth " << notch.depth << " mm\n";
        }
        if (!jaw.notches.empty()) {
            EXPECT_GE(inRange, 2) << "notches 1-2.5 mm wide and 1.5-3 mm deep";
        }

        // Two crowns standing their designed space apart at mid-crown height.
        if (member.spec.spacedAfter >= 0) {
            ASSERT_EQ(jaw.spacing.middle.size(), 1u);
            EXPECT_NEAR(jaw.spacing.width, member.spec.crownSpacing, 0.02f);
            EXPECT_NEAR(across(jaw.spacing.middle.front(), jaw.spacing.across, 4.0f), member.spec.crownSpacing, 0.15f);
        } else {
            EXPECT_TRUE(jaw.spacing.middle.empty());
        }

        // The steep flank: under the contour the outer wall leans at most a
        // few degrees more than designed off the axis, over 3 mm down.
        EXPECT_EQ(jaw.flank.at.empty(), member.spec.flankDeg == 0.0f);
        for (size_t k = 0; k < jaw.flank.at.size(); ++k) {
            const TrayVec &p = jaw.flank.at[k], &out = jaw.flank.outward[k];
            const TrayVec in{-out[0], -out[1], -out[2]};
            float first = 0.0f, leanDeg = 0.0f;
            for (int h = 0; h <= 3; ++h) {
                const TrayVec from{p[0] + 3.0f * out[0] + h * down[0], p[1] + 3.0f * out[1] + h * down[1],
                                   p[2] + 3.0f * out[2] + h * down[2]};
                const float hit = RayHit(mesh, from, in, 6.0f);
                ASSERT_GT(hit, 0.0f);
                if (h == 0)
                    first = hit;
                else
                    leanDeg = std::max(leanDeg, std::atan(std::fabs(hit - first) / h) * 180.0f / 3.14159265f);
            }
            EXPECT_NEAR(first, 3.0f, 0.1f) << "the flank point lies on the wall";
            EXPECT_LT(leanDeg, member.spec.flankDeg + 3.0f) << "flank at " << p[0] << ", " << p[1] << ", " << p[2];
            // The contour runs above the flank: the nearest contour point
            // stands about 1 mm higher along the axis.
            float nearest = 1e9f, above = 0.0f;
            for (const CORVAPt& c : jaw.contour.m_vPoints) {
                const float dx = c.x - p[0], dy = c.y - p[1], dz = c.z - p[2];
                const float h = dx * axis[0] + dy * axis[1] + dz * axis[2];
                const float side = std::sqrt(std::max(0.0f, dx * dx + dy * dy + dz * dz - h * h));
                if (side < nearest) {
                    nearest = side;
                    above = h;
                }
            }
            EXPECT_NEAR(above, 1.0f, 0.3f);
        }
    }
}

// The contour slides along itself and rises by small offsets, staying on
// the surface; the mesh stays the same.
TEST(SyntheticJawFamily, TheContourMovesBySmallOffsetsOverTheSameMesh)
{
    const JawSpec base = HardJawFamily()[5].spec;
    const SyntheticJawModel plain = MakeJaw(base, 600);
    JawSpec moved = base;
    moved.contourLift = 0.013f;
    moved.contourPhase = 0.37f;
    SyntheticJawModel shifted = MakeJaw(moved, 600);
    EXPECT_TRUE(SameMesh(plain.mesh, shifted.mesh));
    ASSERT_EQ(shifted.contour.GetNumPoints(), 600);
    std::vector<float> off, rise;
    const TrayVec axis = shifted.axis;
    for (size_t i = 0; i < shifted.contour.m_vPoints.size(); ++i) {
        const CORVAPt &p = shifted.contour.m_vPoints[i], &q = plain.contour.m_vPoints[i];
        off.push_back(std::fabs(SignedDistanceTo(shifted.mesh, {p.x, p.y, p.z}, 2.0f)));
        rise.push_back((p.x - q.x) * axis[0] + (p.y - q.y) * axis[1] + (p.z - q.z) * axis[2]);
    }
    EXPECT_LT(MedianOf(off), 0.05f);
    // Where the walls are level the rise is the lift; points moved.
    EXPECT_NEAR(MedianOf(rise), 0.013f, 0.006f);
    EXPECT_NE(plain.contour.m_vPoints[7].x, shifted.contour.m_vPoints[7].x);
}

// The same spec gives the same mesh and contour, on one thread and on many.
TEST(SyntheticJawFamily, TheSameSpecGivesTheSameJawOnAnyThreadCount)
{
    const JawSpec spec = JawFamily()[6].spec;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const SyntheticJawModel one = MakeJaw(spec);
    omp_set_num_threads(std::max(threads, 16));
    const SyntheticJawModel many = MakeJaw(spec);
    omp_set_num_threads(threads);
    EXPECT_TRUE(SameMesh(one.mesh, many.mesh));
    ASSERT_EQ(one.contour.GetNumPoints(), many.contour.GetNumPoints());
    for (int i = 0; i < one.contour.GetNumPoints(); ++i)
        EXPECT_EQ(one.contour.m_vPoints[static_cast<size_t>(i)].x, many.contour.m_vPoints[static_cast<size_t>(i)].x);
    // Another seed, another jaw.
    JawSpec other = spec;
    other.seed += 1;
    EXPECT_FALSE(SameMesh(one.mesh, MakeJaw(other).mesh));
}

// The benchmarks' jaw: about 250 k triangles at an edge of about 0.3 mm.
TEST(SyntheticJawFamily, TheLargePartialJawHasTheSizeOfADenseScan)
{
    const auto start = std::chrono::steady_clock::now();
    SyntheticJawModel jaw = MakeJaw(LargePartialJaw());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(jaw.mesh.GetNumTriangles(), 250000, 40000);
    EXPECT_NEAR(jaw.mesh.GetAverageEdgeLength(), 0.3f, 0.06f);
    const MeshCheck check = CheckMesh(jaw.mesh);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(BorderLoops(jaw.mesh), 1);
    std::cout << "[ jaw      ] large: " << jaw.mesh.GetNumTriangles() << " triangles, cell " << jaw.cell << ", "
              << seconds << " s\n";
}

}   // namespace
