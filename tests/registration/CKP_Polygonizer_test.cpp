// The marching-cubes polygoniser: one cube's soup triangles (fresh points
// that name their creating triangle), the guards (exact 0 is not negative,
// values above 999997 stop the cube), vertex placement on the edges' zero
// crossings, the result bounds and minimal side length; and whole lattices of
// sphere and torus fields that weld into closed, outward meshes whose
// vertices lie within half a cube of the surface.

#include "registration/matchlib/CKP_Polygonizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_GridHashTable.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "support/MeshShapes.h"
#include "support/StumpSlices.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshCheck;
using orvena::test::SignedVolume;
using orvena::test::TriangCloudAsMesh;

// Corner m of lattice cube (i, j, k) is node (i, j, k) + offset m.
constexpr int kCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The node values the lattice table stores: never nearer 0 than 1e-4, an
// exact 0 stored as -1e-4.
float Clamped(float v)
{
    if (std::fabs(v) < 1e-4f)
        return v > 0.0f ? 1e-4f : -1e-4f;
    return v;
}

using Field = std::function<float(float, float, float)>;

// Polygonises every cube of the lattice over `bounds` with cube size s and
// welds the soup.
void PolygoniseLattice(const Field& field, const float bounds[6], float s, CKP_TriangCloud& out,
                       CKP_Polygonizer& polygonizer)
{
    polygonizer.Init(bounds, s);
    const int n[3] = {static_cast<int>(std::ceil((bounds[1] - bounds[0]) / s)),
                      static_cast<int>(std::ceil((bounds[3] - bounds[2]) / s)),
                      static_cast<int>(std::ceil((bounds[5] - bounds[4]) / s))};
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k) {
                float values[8];
                for (int m = 0; m < 8; ++m) {
                    const float x = static_cast<float>(i + kCornerOffset[m][0]) * s + bounds[0];
                    const float y = static_cast<float>(j + kCornerOffset[m][1]) * s + bounds[2];
                    const float z = static_cast<float>(k + kCornerOffset[m][2]) * s + bounds[4];
                    values[m] = Clamped(field(x, y, z));
                }
                CKP_GridCube cube(i, j, k, values[0]);
                polygonizer.PolygonizeCube(&out, &cube, values);
            }
    out.SetMinSideLength(polygonizer.GetMinSideLength());
    out.MergeClosePoints();
}

float SphereField(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z) - 1.03f; }

float TorusField(float x, float y, float z)
{
    const float ring = std::sqrt(x * x + y * y) - 1.5f;
    return std::sqrt(ring * ring + z * z) - 0.52f;
}

}   // namespace

TEST(CKP_Polygonizer, OneCornerGivesOneSoupTriangleOnItsEdgeCrossings)
{
    CKP_Polygonizer polygonizer;
    const float bounds[6] = {-1, 9, -2, 8, -3, 7};
    polygonizer.Init(bounds, 0.5f);
    CKP_TriangCloud out(1);
    // c0 at -1, c1 at 3: e0 crosses at a quarter; e3 and e8 at the middle.
    const float values[8] = {-1, 3, 1, 1, 1, 1, 1, 1};
    CKP_GridCube cube(2, 3, 4, values[0]);
    polygonizer.PolygonizeCube(&out, &cube, values);
    ASSERT_EQ(out.GetNumTriangles(), 1);
    ASSERT_EQ(out.GetNumPoints(), 3);
    const CKP_Triangle* t = out.GetTriangle(0);
    // Origin (2·0.5 - 1, 3·0.5 - 2, 4·0.5 - 3) = (0, -0.5, -1); case 1 runs e3, e8, e0.
    const float expected[3][3] = {{0, -0.25f, -1}, {0, -0.5f, -0.75f}, {0.125f, -0.5f, -1}};
    for (int c = 0; c < 3; ++c) {
        const CKP_Point* p = out.GetPoint(c);
        EXPECT_EQ(t->m_pPoints[c], p);
        EXPECT_EQ(p->x, expected[c][0]);
        EXPECT_EQ(p->y, expected[c][1]);
        EXPECT_EQ(p->z, expected[c][2]);
        EXPECT_FALSE(p->HasTriangleList());   // a soup point
        EXPECT_EQ(p->m_pCreator, t);
    }
    // The normal is recomputed from the placed vertices and faces away from c0.
    EXPECT_GT(t->m_fNormal[0], 0.0f);
    EXPECT_GT(t->m_fNormal[1], 0.0f);
    EXPECT_GT(t->m_fNormal[2], 0.0f);
    EXPECT_NEAR(t->m_fNormal[0] * t->m_fNormal[0] + t->m_fNormal[1] * t->m_fNormal[1] +
                    t->m_fNormal[2] * t->m_fNormal[2],
                1.0f, 1e-6f);
    float r[6];
    polygonizer.GetResultBounds(r);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.125f);
    EXPECT_EQ(r[2], -0.5f);
    EXPECT_EQ(r[3], -0.25f);
    EXPECT_EQ(r[4], -1.0f);
    EXPECT_EQ(r[5], -0.75f);
    EXPECT_FLOAT_EQ(polygonizer.GetMinSideLength(), std::sqrt(0.125f * 0.125f + 0.25f * 0.25f));
}

TEST(CKP_Polygonizer, GuardsAndCounts)
{
    struct Row {
        const char* what;
        float values[8];
        int triangles;
    };
    const Row rows[] = {
        {"all positive", {1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"all negative", {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
        {"exact 0 is not negative", {0, 1, 1, 1, 1, 1, 1, 1}, 0},
        {"999997 is still defined", {-1, 1, 1, 1, 1, 1, 999997, 1}, 1},
        {"999998 stops the cube", {-1, 1, 1, 1, 1, 1, 999998, 1}, 0},
        {"undefined among negatives", {-1, -1, 999998, 1, 1, 1, 1, 1}, 0},
        {"case 5: three triangles", {1, -1, 1, 1, -1, -1, 1, 1}, 3},
        {"index 254: one triangle", {1, -1, -1, -1, -1, -1, -1, -1}, 1},
        {"case 9: four triangles", {-1, 1, 1, 1, -1, -1, 1, -1}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CKP_Polygonizer polygonizer;
        const float bounds[6] = {0, 10, 0, 10, 0, 10};
        polygonizer.Init(bounds, 1.0f);
        CKP_TriangCloud out(1);
        polygonizer.PolygonizeCube(&out, 0, 0, 0, row.values);
        EXPECT_EQ(out.GetNumTriangles(), row.triangles);
        EXPECT_EQ(out.GetNumPoints(), 3 * row.triangles);   // every point fresh
        float r[6];
        polygonizer.GetResultBounds(r);
        if (row.triangles == 0) {
            // Untouched: the inverted grid bounds and the grid's x extent.
            EXPECT_EQ(r[0], 10.0f);
            EXPECT_EQ(r[1], 0.0f);
            EXPECT_EQ(polygonizer.GetMinSideLength(), 10.0f);
        }
    }
}

TEST(CKP_Polygonizer, FractionsPlacementAndTheMinimalSideLengthStart)
{
    CKP_Polygonizer polygonizer;
    float t[12];
    for (float& f : t)
        f = -5.0f;
    // Equal values on an edge leave its entry as it was.
    const float values[8] = {-1, 3, 3, -2, -1, -1, 4, -2};
    EXPECT_EQ(polygonizer.ComputeEdgeFractions(values, t), 1 + 8 + 16 + 32 + 128);
    EXPECT_EQ(t[0], 0.25f);         // c0 -1 to c1 3
    EXPECT_EQ(t[1], -5.0f);         // c1 3 to c2 3: no fraction
    EXPECT_EQ(t[2], 0.4f);          // c3 -2 to c2 3
    EXPECT_EQ(t[4], -5.0f);         // c4 -1 to c5 -1
    EXPECT_EQ(t[6], 2.0f / 6.0f);   // c7 -2 to c6 4
    EXPECT_EQ(t[11], 3.0f);         // c2 3 to c6 4: uncrossed, and never placed
    struct Row {
        float corner[3];
        float placed[3];
    };
    // Fraction of edge e: (e + 1) / 64, exact in float.
    float f[12];
    for (int e = 0; e < 12; ++e)
        f[e] = static_cast<float>(e + 1) / 64.0f;
    const float q = 1.0f / 64.0f;
    const Row rows[] = {
        {{0.5f, 0, 0}, {1 * q, 0, 0}},  {{0, 0.5f, 0}, {0, 4 * q, 0}},      {{1, 0.5f, 0}, {1, 2 * q, 0}},
        {{0.5f, 1, 0}, {3 * q, 1, 0}},  {{0, 0, 0.5f}, {0, 0, 9 * q}},      {{1, 0, 0.5f}, {1, 0, 10 * q}},
        {{0, 1, 0.5f}, {0, 1, 11 * q}}, {{1, 1, 0.5f}, {1, 1, 12 * q}},     {{0.5f, 0, 1}, {5 * q, 0, 1}},
        {{0, 0.5f, 1}, {0, 8 * q, 1}},  {{1, 0.5f, 1}, {1, 6 * q, 1}},      {{0.5f, 1, 1}, {7 * q, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}},         {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
    };
    for (const Row& row : rows) {
        float placed[3];
        polygonizer.PlaceVertex(row.corner, f, placed);
        EXPECT_EQ(placed[0], row.placed[0]);
        EXPECT_EQ(placed[1], row.placed[1]);
        EXPECT_EQ(placed[2], row.placed[2]);
    }
    // Triangles larger than the grid's x extent leave the minimal side length at it.
    const float bounds[6] = {0, 0.1f, 0, 100, 0, 100};
    polygonizer.Init(bounds, 10.0f);
    CKP_TriangCloud out(1);
    const float corner[8] = {-1, 1, 1, 1, 1, 1, 1, 1};
    polygonizer.PolygonizeCube(&out, 1, 1, 1, corner);
    ASSERT_EQ(out.GetNumTriangles(), 1);
    EXPECT_EQ(polygonizer.GetMinSideLength(), 0.1f);
}

TEST(CKP_Polygonizer, SphereAndTorusFieldsWeldIntoClosedOutwardMeshesNearTheSurface)
{
    struct Row {
        const char* what;
        Field field;
        float bounds[6];
        float cube;
        double volume;
    };
    const double pi = std::acos(-1.0);
    const Row rows[] = {
        {"sphere", SphereField, {-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f}, 0.2f, 4.0 / 3.0 * pi * std::pow(1.03, 3)},
        {"torus", TorusField, {-2.3f, 2.3f, -2.3f, 2.3f, -0.8f, 0.8f}, 0.13f, 2.0 * pi * pi * 1.5 * 0.52 * 0.52},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CKP_Polygonizer polygonizer;
        CKP_TriangCloud kp(1);
        PolygoniseLattice(row.field, row.bounds, row.cube, kp, polygonizer);
        ASSERT_GT(kp.GetNumTriangles(), 100);
        for (int i = 0; i < kp.GetNumPoints(); ++i) {
            const CKP_Point* p = kp.GetPoint(i);
            EXPECT_LT(std::fabs(row.field(p->x, p->y, p->z)), 0.5f * row.cube);
        }
        CObjTriangCloud cloud(0, true);
        cloud.BuildFromKPTriangCloud(kp);
        const CObjTriMesh mesh = TriangCloudAsMesh(cloud);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed) << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << check.Describe();
        EXPECT_TRUE(check.oriented) << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0);
        const double volume = SignedVolume(mesh);   // positive: facing outward
        EXPECT_GT(volume, 0.9 * row.volume);
        EXPECT_LT(volume, 1.1 * row.volume);
    }
}

TEST(CKP_Polygonizer, TableFreePathLinksFacesIntoLoops)
{
    CKP_Polygonizer polygonizer;
    int links[12];
    // One negative corner: three links e0 -> e3 -> e8 -> e0 in some order,
    // closing one loop; the cube gets one triangle.
    const float one[8] = {-1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(polygonizer.TraceCubeFaces(one, links), 3);
    for (int e : {0, 3, 8})
        EXPECT_GE(links[e], 0);
    EXPECT_EQ(links[links[links[0]]], 0);
    // Face z = 0 with values 1, -1, 1, -1 (mean 0) separates its two negative
    // corners: each leaving edge pairs with the entering edge of its own corner.
    const float face[4] = {1, -1, 1, -1};
    for (int e = 0; e < 12; ++e)
        links[e] = -1;
    int count = 0;
    polygonizer.LinkFaceZ0(links, face, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(links[1], 0);                   // L1 = c1: E1 (c1-c2 = e1) -> E0 (c0-c1 = e0)
    EXPECT_EQ(links[3], 2);                   // L3 = c3: E3 (c3-c0 = e3) -> E2 (c2-c3 = e2)
    const float joined[4] = {1, -1, 2, -1};   // mean 0.25: joined across the face
    for (int e = 0; e < 12; ++e)
        links[e] = -1;
    count = 0;
    polygonizer.LinkFaceZ0(links, joined, count);
    EXPECT_EQ(links[3], 0);   // E3 -> E0
    EXPECT_EQ(links[1], 2);   // E1 -> E2

    const float bounds[6] = {0, 10, 0, 10, 0, 10};
    polygonizer.Init(bounds, 1.0f);
    CKP_TriangCloud out(1);
    polygonizer.PolygonizeCubeByFaces(&out, 0, 0, 0, one);
    EXPECT_EQ(out.GetNumTriangles(), 1);
    // Two negative corners on an edge: a loop of four, fanned into four.
    const float two[8] = {-1, -1, 1, 1, 1, 1, 1, 1};
    polygonizer.PolygonizeCubeByFaces(&out, 0, 0, 0, two);
    EXPECT_EQ(out.GetNumTriangles(), 5);
    EXPECT_EQ(out.GetNumPoints(), 15);
    const float undefined[8] = {-1, 1, 1, 1, 1, 1, 1, 999998};
    polygonizer.PolygonizeCubeByFaces(&out, 0, 0, 0, undefined);
    EXPECT_EQ(out.GetNumTriangles(), 5);
}

TEST(CKP_Polygonizer, TableFreePathClosesTheSphere)
{
    const float bounds[6] = {-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f};
    const float s = 0.2f;
    CKP_Polygonizer polygonizer;
    polygonizer.Init(bounds, s);
    CKP_TriangCloud kp(1);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            for (int k = 0; k < 15; ++k) {
                float values[8];
                for (int m = 0; m < 8; ++m)
                    values[m] = Clamped(SphereField(static_cast<float>(i + kCornerOffset[m][0]) * s + bounds[0],
                                                    static_cast<float>(j + kCornerOffset[m][1]) * s + bounds[2],
                                                    static_cast<float>(k + kCornerOffset[m][2]) * s + bounds[4]));
                polygonizer.PolygonizeCubeByFaces(&kp, i, j, k, values);
            }
    kp.SetMinSideLength(polygonizer.GetMinSideLength());
    kp.MergeClosePoints();
    CObjTriangCloud cloud(0, true);
    cloud.BuildFromKPTriangCloud(kp);
    const CObjTriMesh mesh = TriangCloudAsMesh(cloud);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    // Outward like the table path (positive volume), near the sphere's.
    EXPECT_NEAR(SignedVolume(mesh), 4.0 / 3.0 * std::acos(-1.0) * std::pow(1.03, 3), 0.4);
}

TEST(CKP_Polygonizer, TangentPlaneLatticeOfASphereCloudSkipsUndefinedCubesAndCloses)
{
    // 2000 samples of the unit sphere with outward normals (a Fibonacci
    // spiral); the lattice's nodes take the nearest tangent plane's distance
    // within 0.3, clamped clear of 0, or 999998 farther out.
    CKP_PointNormalCloud planes(1);
    const int n = 2000;
    const float golden = 2.39996323f;
    for (int i = 0; i < n; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(1.0f - z * z);
        const float a = golden * static_cast<float>(i);
        planes.AddPoint(r * std::cos(a), r * std::sin(a), z, r * std::cos(a), r * std::sin(a), z);
    }
    planes.SetBoundingBox(-1, 1, -1, 1, -1, 1);
    const float s = 0.1f;
    CKP_GridHashTable lattice;
    lattice.Init(&planes, s, 0.3f);
    CKP_Polygonizer polygonizer;
    polygonizer.Init(&planes, s);
    CKP_TriangCloud kp(1);
    int undefined = 0;
    for (int i = -2; i <= 21; ++i)
        for (int j = -2; j <= 21; ++j)
            for (int k = -2; k <= 21; ++k) {
                CKP_GridCube* cube = lattice.GetCube(i, j, k);
                ASSERT_NE(cube, nullptr);
                float values[8];
                lattice.GetCornerValues(cube, values);
                const int before = kp.GetNumTriangles();
                bool defined = true;
                for (float v : values) {
                    EXPECT_GE(std::fabs(v), 1e-4f);
                    defined = defined && v <= 999997.0f;
                }
                polygonizer.PolygonizeCube(&kp, cube, values);
                if (!defined) {
                    ++undefined;
                    EXPECT_EQ(kp.GetNumTriangles(), before);
                }
            }
    EXPECT_GT(undefined, 1000);   // the corners and the far outside
    kp.SetMinSideLength(polygonizer.GetMinSideLength());
    kp.MergeClosePoints();
    for (int i = 0; i < kp.GetNumPoints(); ++i) {
        const CKP_Point* p = kp.GetPoint(i);
        EXPECT_LT(std::fabs(SphereField(p->x, p->y, p->z) + 0.03f), 0.5f * s);
    }
    CObjTriangCloud cloud(0, true);
    cloud.BuildFromKPTriangCloud(kp);
    const CObjTriMesh mesh = TriangCloudAsMesh(cloud);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_NEAR(SignedVolume(mesh), 4.0 / 3.0 * std::acos(-1.0), 0.25);
}
