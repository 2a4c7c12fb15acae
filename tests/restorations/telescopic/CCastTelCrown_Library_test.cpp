#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "document/CCastIO.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/TelescopicPackage.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::telescopic;

// ---- the test package ------------------------------------------------------------------

// Read back through the program's package reader, the molar keeps its
// geometry and both tag kinds, and is one open surface: every edge is used
// once in each direction except the bottom border, oriented outward.
TEST(TelescopicPackage, MolarReadsBackWithItsTagsAsAnOpenOutwardSurface)
{
    for (const Density density : {Density::Fast, Density::Realistic}) {
        SCOPED_TRACE(density == Density::Fast ? "fast" : "realistic");
        ToolDocument td;
        WriteMolarPackage(td, density);
        CObjTriMesh read;
        CCastIO io;
        ASSERT_EQ(io.LoadBuiltInGeometry(MolarEntry, read), CCastIO::Ok);
        const CObjTriMesh made = MolarCrown(density);
        ASSERT_EQ(read.GetNumPoints(), made.GetNumPoints());
        ASSERT_EQ(read.GetNumTriangles(), made.GetNumTriangles());
        if (density == Density::Fast) {
            EXPECT_GT(read.GetNumPoints(), 2500);
            EXPECT_LT(read.GetNumPoints(), 4000);
        } else {
            EXPECT_GT(read.GetNumPoints(), 55000);
            EXPECT_LT(read.GetNumPoints(), 65000);
        }
        for (size_t i = 0; i < made.m_vPoints.size(); ++i) {
            ASSERT_EQ(read.m_vPoints[i].tag, made.m_vPoints[i].tag) << i;
            ASSERT_EQ(read.m_vPoints[i].z, made.m_vPoints[i].z) << i;
        }
        for (size_t i = 0; i < made.m_vTriangles.size(); ++i)
            ASSERT_EQ(read.m_vTriangles[i].tag, made.m_vTriangles[i].tag) << i;

        const float width = read.m_fBBox[1] - read.m_fBBox[0];
        const float depth = read.m_fBBox[3] - read.m_fBBox[2];
        EXPECT_NEAR(width, 10.7f, 0.3f);
        EXPECT_NEAR(depth, 9.75f, 0.3f);
        EXPECT_FLOAT_EQ(read.m_fBBox[4], -2.0f);
        EXPECT_GT(read.m_fBBox[5], 7.5f);

        std::map<std::pair<int, int>, int> directed;
        for (const CORVAMeshTri& t : read.m_vTriangles)
            for (const auto& [a, b] : {std::pair{t.i0, t.i1}, std::pair{t.i1, t.i2}, std::pair{t.i2, t.i0}})
                ++directed[{a, b}];
        int border = 0;
        for (const auto& [edge, count] : directed) {
            ASSERT_EQ(count, 1);
            if (!directed.count({edge.second, edge.first})) {
                ++border;
                EXPECT_FLOAT_EQ(read.m_vPoints[static_cast<size_t>(edge.first)].z, -2.0f);
            }
        }
        EXPECT_GT(border, 0);
        // Outward: the normals point away from the crown's axis and up on the table.
        for (const CORVAPt& p : read.m_vPoints) {
            if (p.z > 7.5f && std::hypot(p.x, p.y) < 2.0f) {
                EXPECT_GT(p.nz, 0.0f);
            }
            if (p.z > 1.0f && p.z < 5.0f) {
                EXPECT_GT(p.nx * p.x + p.ny * p.y, 0.0f);
            }
        }
    }
}

// The bits as the freeforming and the reduction read them: one or two parts
// per vertex in both codings, bit 15 on the table, one cusp bit at most and
// every cusp present, the crown part's triangles odd and above z = 0.
TEST(TelescopicPackage, MolarTagsCarryPartsSurfacesAndCusps)
{
    const CObjTriMesh m = MolarCrown();
    std::set<int> cusps;
    int occlusal = 0, rimWithLateral = 0;
    for (const CORVAPt& p : m.m_vPoints) {
        ASSERT_GT(p.tag, 1);
        const int weightParts = p.tag & 0x1E, hoverParts = (p.tag >> PartShift) & 0x1E;
        EXPECT_EQ(weightParts, hoverParts);
        EXPECT_LE(std::popcount(static_cast<unsigned>(weightParts)), 2);
        const int cusp = p.tag & CuspMask;
        EXPECT_LE(std::popcount(static_cast<unsigned>(cusp)), 1);
        if (cusp)
            cusps.insert(cusp);
        if (p.tag & SurfaceOcclusal) {
            ++occlusal;
            rimWithLateral += weightParts != 0;
        } else {
            EXPECT_NE(weightParts, 0) << "a lateral vertex carries its side";
        }
    }
    EXPECT_EQ(cusps.size(), MolarCusps.size());
    EXPECT_GT(occlusal, m.GetNumPoints() / 6);
    EXPECT_GT(rimWithLateral, 0);
    int crown = 0;
    for (const CORVAMeshTri& t : m.m_vTriangles) {
        ASSERT_TRUE(t.tag == CrownTriangle || t.tag == CollarTriangle);
        const float zmin = std::min({m.m_vPoints[static_cast<size_t>(t.i0)].z, m.m_vPoints[static_cast<size_t>(t.i1)].z,
                                     m.m_vPoints[static_cast<size_t>(t.i2)].z});
        if (t.tag & 1) {
            ++crown;
            EXPECT_GE(zmin, 0.0f);
        } else {
            EXPECT_LT(zmin, 0.0f);
        }
    }
    EXPECT_GT(crown, m.GetNumTriangles() / 2);
}

// ---- placement --------------------------------------------------------------------------

constexpr double Pi = 3.14159265358979323846;
constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

using Vec = std::array<double, 3>;

Vec Of(const float v[3]) { return {v[0], v[1], v[2]}; }
Vec Of(const CORVAPt& p) { return {p.x, p.y, p.z}; }
Vec NormalOf(const CORVAPt& p) { return {p.nx, p.ny, p.nz}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Apply(const CORVAQTrafo& t, const Vec& p, bool translate = true)
{
    Vec r{};
    for (int k = 0; k < 3; ++k)
        r[static_cast<size_t>(k)] = t.m_dR[k] * p[0] + t.m_dR[k + 3] * p[1] + t.m_dR[k + 6] * p[2] +
                                    (translate ? (&t.m_dTx)[k] : 0.0);
    return r;
}

#define EXPECT_VEC_NEAR(a, b, tol)                                    \
    do {                                                              \
        const Vec va_ = (a), vb_ = (b);                               \
        for (size_t k_ = 0; k_ < 3; ++k_)                             \
            EXPECT_NEAR(va_[k_], vb_[k_], tol) << "component " << k_; \
    } while (0)

// A document looking down -z at 10 pixels per mm around the origin (400 x
// 300), "AlignFactor" 0.5, the molar package written, and the construction
// object on that view.
struct Placement {
    Placement()
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, ViewWidth, ViewHeight);
        td.app.m_Settings.m_fAlignFactor = 0.5f;
        WriteMolarPackage(td);
        target = MakeBox(1.0f, 2.0f, -1.0f, 5.0f, 8.0f, 4.0f);
        target.ComputeBoundingBox();
    }
    // The crown loaded over the target, turned by `degrees`.
    void Load(int degrees = MolarTurnDegrees)
    {
        ASSERT_EQ(tel.LoadLibraryCrown(MolarEntry, degrees, target, crown), 0);
        before = crown;
    }
    // Every vertex of the crown is the transform's image of the one before.
    void ExpectMovedBy(const CORVAQTrafo& t, double tol = 2e-5)
    {
        ASSERT_EQ(crown.GetNumPoints(), before.GetNumPoints());
        for (size_t i = 0; i < crown.m_vPoints.size(); i += 37)
            EXPECT_VEC_NEAR(Of(crown.m_vPoints[i]), Apply(t, Of(before.m_vPoints[i])), tol);
    }
    ToolDocument td;
    CObjTriMesh target, crown, before;
    CCastTelCrown tel;
};

// Loading centres the crown on the target and turns it about the vertical
// so that its y axis becomes (sin a, cos a, 0); the frame is the placed
// crown's; the raster word is cleared and the tags stay.
TEST(CCastTelCrownLibrary, LoadCentresAndTurnsTheCrownAndTakesItsFrame)
{
    const CObjTriMesh molar = MolarCrown();
    CObjTriMesh own = molar;
    own.m_bCenterValid = 0;
    float c1f[3];
    own.GetCenter(c1f);
    const Vec c1 = Of(c1f);
    for (const int degrees : {0, -60, 20, 90, -70}) {
        SCOPED_TRACE(degrees);
        Placement p;
        p.crown.m_nScanGridSize = (12 << 16) + 34;
        p.Load(degrees);
        float c2f[3];
        p.target.GetCenter(c2f);
        const Vec c2 = Of(c2f);
        const double a = degrees * Pi / 180.0, s = std::sin(a), c = std::cos(a);
        EXPECT_EQ(p.crown.m_nScanGridSize, 0);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibCenter), c2, 1e-4);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis2), (Vec{s, c, 0.0}), 1e-6);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis1), (Vec{c, -s, 0.0}), 1e-6);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis3), (Vec{0.0, 0.0, 1.0}), 1e-6);
        ASSERT_EQ(p.crown.GetNumPoints(), molar.GetNumPoints());
        for (size_t i = 0; i < molar.m_vPoints.size(); i += 17) {
            const Vec d = Minus(Of(molar.m_vPoints[i]), c1);
            const Vec expected = {c2[0] + c * d[0] + s * d[1], c2[1] - s * d[0] + c * d[1], c2[2] + d[2]};
            EXPECT_VEC_NEAR(Of(p.crown.m_vPoints[i]), expected, 2e-5);
            EXPECT_EQ(p.crown.m_vPoints[i].tag, molar.m_vPoints[i].tag);
        }
        float bb[6];
        std::copy(std::begin(p.crown.m_fBBox), std::end(p.crown.m_fBBox), bb);
        p.crown.ComputeBoundingBox();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(bb[k], p.crown.m_fBBox[k]) << "the box is the placed crown's";
    }
}

// An entry the package does not hold, no package at all, or an entry
// without triangles: -1, the crown empty (it held something before), the
// frame as it was.
TEST(CCastTelCrownLibrary, LoadFailureLeavesTheCrownEmptyAndTheFrame)
{
    enum Fault { MissingEntry, NoPackage, EmptyEntry };
    for (const Fault fault : {MissingEntry, NoPackage, EmptyEntry}) {
        SCOPED_TRACE(fault);
        Placement p;
        if (fault == NoPackage)
            std::filesystem::remove(p.td.app.GetProgramFolder() / "SurfData.bin");
        if (fault == EmptyEntry)
            WritePackage(p.td.app.GetProgramFolder() / "SurfData.bin", {{MolarEntry, LitEntry(CObjTriMesh())}},
                         p.td.app.m_Settings.GetPasswords().m_strSurfData);
        p.crown = MolarCrown();
        p.tel.m_LibCenter[0] = 7.0f;
        p.tel.m_LibAxis1[1] = 0.25f;
        const char* entry = fault == MissingEntry ? "A6-U23E-37-V01.lit" : MolarEntry;
        EXPECT_EQ(p.tel.LoadLibraryCrown(entry, -60, p.target, p.crown), -1);
        EXPECT_EQ(p.crown.GetNumPoints(), 0);
        EXPECT_EQ(p.crown.GetNumTriangles(), 0);
        EXPECT_EQ(p.tel.m_LibCenter[0], 7.0f);
        EXPECT_EQ(p.tel.m_LibAxis1[1], 0.25f);
    }
}

// Scaling in the crown's own frame: mode 0 along m_LibAxis2, 1 along
// m_LibAxis1, 2 along m_LibAxis3, 3 all three, about the frame's centre;
// normals untouched; factor 1 and unknown modes change nothing.
TEST(CCastTelCrownLibrary, ScaleWorksAlongTheModesAxesAndLeavesNormals)
{
    struct Case {
        int mode;
        float factor;
        Vec along;   // factors along axis 1, 2, 3
    };
    const Case cases[] = {
        {CCastTelCrown::LibAxisMode2, 1.5f, {1.0, 1.5, 1.0}},
        {CCastTelCrown::LibAxisMode1, 0.8f, {0.8, 1.0, 1.0}},
        {CCastTelCrown::LibAxisMode3, 1.2f, {1.0, 1.0, 1.2}},
        {CCastTelCrown::LibAxisFree, 1.1f, {1.1, 1.1, 1.1}},
        {CCastTelCrown::LibAxisFree, 1.0f, {1.0, 1.0, 1.0}},
        {CCastTelCrown::LibAxisMode2, 1.0f, {1.0, 1.0, 1.0}},
        {4, 2.0f, {1.0, 1.0, 1.0}},
        {-1, 2.0f, {1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.factor);
        Placement p;
        p.Load();
        const Vec centre = Of(p.tel.m_LibCenter);
        const Vec axes[3] = {Of(p.tel.m_LibAxis1), Of(p.tel.m_LibAxis2), Of(p.tel.m_LibAxis3)};
        p.crown.SetReducedMesh(std::make_unique<CObjTriMesh>(p.crown));
        p.tel.ScaleLibraryCrown(p.crown, c.factor, c.mode);
        const bool known = c.mode >= CCastTelCrown::LibAxisMode2 && c.mode <= CCastTelCrown::LibAxisFree;
        EXPECT_EQ(p.crown.GetReducedMesh() == nullptr, known) << "a scaled crown drops its stale drawing copy";
        for (size_t i = 0; i < p.crown.m_vPoints.size(); i += 13) {
            const Vec d = Minus(Of(p.before.m_vPoints[i]), centre);
            Vec expected = centre;
            for (size_t a = 0; a < 3; ++a)
                for (size_t k = 0; k < 3; ++k)
                    expected[k] += c.along[a] * Dot(d, axes[a]) * axes[a][k];
            EXPECT_VEC_NEAR(Of(p.crown.m_vPoints[i]), expected, 3e-5);
            EXPECT_VEC_NEAR(NormalOf(p.crown.m_vPoints[i]), NormalOf(p.before.m_vPoints[i]), 1e-6);
        }
        EXPECT_VEC_NEAR(Of(p.tel.m_LibCenter), centre, 0.0);
        float bb[6];
        std::copy(std::begin(p.crown.m_fBBox), std::end(p.crown.m_fBBox), bb);
        p.crown.ComputeBoundingBox();
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(bb[k], p.crown.m_fBBox[k]);
    }
}

// The drag rotation, seen down -z (right x, up y, toward the eye z) with the
// centre at client (210, 130): the axis in the screen plane takes the
// vertical or the horizontal drag by whether it points more sideways or up;
// the axis along the line of sight takes the larger one, signed by which
// side of the centre the mouse is and by the axis's sense. Twice
// "AlignFactor" scales every angle.
TEST(CCastTelCrownLibrary, DragRotationTable)
{
    struct Case {
        const char* what;
        Vec axis;
        int dx, dy, x0, y0;
        float alignFactor;
        double angle;
    };
    const double g100 = -100.0 * Pi / ViewWidth, f60 = 60.0 * Pi / ViewHeight;
    const Case cases[] = {
        {"zero drag", {1, 0, 0}, 0, 0, 250, 100, 0.5f, 0.0},
        {"zero drag, axis along the sight", {0, 0, 1}, 0, 0, 250, 100, 0.5f, 0.0},
        {"full height about a sideways axis", {1, 0, 0}, 0, ViewHeight, 210, 0, 0.5f, Pi},
        {"full height, axis to the left", {-1, 0, 0}, 0, ViewHeight, 210, 0, 0.5f, -Pi},
        {"sideways axis ignores a horizontal drag", {1, 0, 0}, 100, 0, 210, 130, 0.5f, 0.0},
        {"upward axis takes the horizontal drag", {0, 1, 0}, 100, 0, 210, 130, 0.5f, -g100},
        {"downward axis", {0, -1, 0}, 100, 0, 210, 130, 0.5f, g100},
        {"slanted, more sideways", {0.8, 0.6, 0}, 100, 60, 210, 130, 0.5f, f60},
        {"slanted, more up", {0.6, 0.8, 0}, 100, 60, 210, 130, 0.5f, -g100},
        {"e = 0, horizontal above the centre", {0, 0, 1}, 100, 0, 210, 100, 0.5f, g100},
        {"e = 0, horizontal below the centre", {0, 0, 1}, 100, 0, 210, 160, 0.5f, -g100},
        {"e = 0, vertical left of the centre", {0, 0, 1}, 10, 60, 180, 130, 0.5f, f60},
        {"e = 0, vertical right of the centre", {0, 0, 1}, 10, 60, 240, 130, 0.5f, -f60},
        {"axis away from the eye flips", {0, 0, -1}, 100, 0, 210, 100, 0.5f, -g100},
        {"AlignFactor 1 doubles", {1, 0, 0}, 0, 60, 210, 130, 1.0f, 2.0 * f60},
        {"AlignFactor 0 stops", {1, 0, 0}, 0, 60, 210, 130, 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placement p;
        p.td.app.m_Settings.m_fAlignFactor = c.alignFactor;
        p.tel.m_LibCenter[0] = 1.0f;
        p.tel.m_LibCenter[1] = 2.0f;
        p.tel.m_LibCenter[2] = 0.5f;
        const float axis[3] = {static_cast<float>(c.axis[0]), static_cast<float>(c.axis[1]),
                               static_cast<float>(c.axis[2])};
        CORVAQTrafo t;
        p.tel.ComputeDragRotation(c.dx, c.dy, c.x0, c.y0, axis, t);
        CORVAQTrafo expected;
        expected.SetRotationAboutAxis(1.0, 2.0, 0.5, c.axis[0], c.axis[1], c.axis[2], c.angle);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(t.m_dR[k], expected.m_dR[k], 1e-6) << k;
        EXPECT_NEAR(t.m_dTx, expected.m_dTx, 1e-6);
        EXPECT_NEAR(t.m_dTy, expected.m_dTy, 1e-6);
        EXPECT_NEAR(t.m_dTz, expected.m_dTz, 1e-6);
        EXPECT_VEC_NEAR(Apply(t, {1.0, 2.0, 0.5}), (Vec{1.0, 2.0, 0.5}), 1e-6);   // the centre stays
    }
}

// Without a view, for an empty view or a zero axis the drag turns nothing.
TEST(CCastTelCrownLibrary, DragRotationWithoutViewOrAxisIsIdentity)
{
    Placement p;
    const float x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    CORVAQTrafo t;
    p.tel.ComputeDragRotation(0, 150, 0, 0, zero, t);
    EXPECT_DOUBLE_EQ(t.m_dQw, 1.0);
    p.td.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, 0, 0);
    p.tel.ComputeDragRotation(0, 150, 0, 0, x, t);
    EXPECT_DOUBLE_EQ(t.m_dQw, 1.0);
    p.tel.m_pView = nullptr;
    p.tel.ComputeDragRotation(0, 150, 0, 0, x, t);
    EXPECT_DOUBLE_EQ(t.m_dQw, 1.0);
}

// The four turn modes on the placed crown: 0 about m_LibAxis2, 1 about
// m_LibAxis1, 2 about m_LibAxis3, through the centre, the axes carried
// along and the centre kept; 3 about the screen axis across the drag by
// 2 L pi / min(W, H) x AlignFactor (pi across the shorter side).
TEST(CCastTelCrownLibrary, TurnModesTurnAboutTheirAxesAndCarryTheFrame)
{
    struct Case {
        int mode;
        int dx, dy;
    };
    const Case cases[] = {{CCastTelCrown::LibAxisMode2, 40, 25},
                          {CCastTelCrown::LibAxisMode1, -30, 50},
                          {CCastTelCrown::LibAxisMode3, 70, -20},
                          {CCastTelCrown::LibAxisFree, ViewHeight, 0},
                          {CCastTelCrown::LibAxisFree, 0, -90},
                          {CCastTelCrown::LibAxisFree, 0, 0},
                          {7, 40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.dx << " " << c.dy);
        Placement p;
        p.Load();
        const Vec centre = Of(p.tel.m_LibCenter);
        const Vec axes[3] = {Of(p.tel.m_LibAxis1), Of(p.tel.m_LibAxis2), Of(p.tel.m_LibAxis3)};
        const int x0 = 250, y0 = 90;
        CORVAQTrafo expected;
        if (c.mode == CCastTelCrown::LibAxisMode2 || c.mode == CCastTelCrown::LibAxisMode1 ||
            c.mode == CCastTelCrown::LibAxisMode3) {
            p.tel.ComputeDragRotation(c.dx, c.dy, x0, y0, p.tel.LibAxisOfMode(c.mode), expected);
            const Vec axis = Of(p.tel.LibAxisOfMode(c.mode));
            EXPECT_VEC_NEAR(axis,
                            axes[c.mode == CCastTelCrown::LibAxisMode2   ? 1
                                 : c.mode == CCastTelCrown::LibAxisMode1 ? 0
                                                                         : 2],
                            0.0);
        } else if (c.mode == CCastTelCrown::LibAxisFree && (c.dx != 0 || c.dy != 0)) {
            // Screen (dy, -dx) seen down -z is world (dy, dx, 0).
            const double l = std::hypot(c.dx, c.dy);
            expected.SetRotationAboutAxis(centre[0], centre[1], centre[2], c.dy / l, c.dx / l, 0.0,
                                          2.0 * l * Pi / ViewHeight * 0.5);
        }
        p.tel.RotateLibraryCrown(p.crown, x0 + c.dx, x0, y0 + c.dy, y0, c.mode);
        p.ExpectMovedBy(expected);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibCenter), centre, 0.0);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis1), Apply(expected, axes[0], false), 1e-6);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis2), Apply(expected, axes[1], false), 1e-6);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis3), Apply(expected, axes[2], false), 1e-6);
        EXPECT_EQ(p.crown.m_pMeshGrid, nullptr);
    }
}

// A free turn across the shorter side of the view is a half turn.
TEST(CCastTelCrownLibrary, FreeTurnAcrossTheShorterSideIsAHalfTurn)
{
    Placement p;
    p.Load();
    const Vec a2 = Of(p.tel.m_LibAxis2);
    p.tel.RotateLibraryCrown(p.crown, 10 + ViewHeight, 10, 100, 100, CCastTelCrown::LibAxisFree);
    // About world y: the frame's y axis (sin a, cos a, 0) becomes (-sin a, cos a, 0).
    EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis2), (Vec{-a2[0], a2[1], 0.0}), 1e-6);
    EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis3), (Vec{0.0, 0.0, -1.0}), 1e-6);
}

// Moves: along the mode's axis by the drag's projection onto it, freely by
// the drag, each at "AlignFactor" (half) speed; a drag across the axis
// moves nothing. The centre follows, the axes stay.
TEST(CCastTelCrownLibrary, MoveModesFollowTheMouseAtAlignFactorSpeed)
{
    struct Case {
        int mode;
        double along, across;   // the drag in the mode's axis and across it
        float alignFactor;
    };
    const Case cases[] = {{CCastTelCrown::LibAxisMode2, 2.0, 3.0, 0.5f},
                          {CCastTelCrown::LibAxisMode1, -1.5, 0.7, 0.5f},
                          {CCastTelCrown::LibAxisMode3, 4.0, -2.0, 0.5f},
                          {CCastTelCrown::LibAxisMode2, 0.0, 3.0, 0.5f},
                          {CCastTelCrown::LibAxisFree, 2.0, 3.0, 0.5f},
                          {CCastTelCrown::LibAxisMode1, 2.0, 0.0, 1.0f},
                          {5, 2.0, 3.0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.along << " " << c.across);
        Placement p;
        p.td.app.m_Settings.m_fAlignFactor = c.alignFactor;
        p.Load();
        const Vec centre = Of(p.tel.m_LibCenter);
        const Vec a1 = Of(p.tel.m_LibAxis1), a2 = Of(p.tel.m_LibAxis2), a3 = Of(p.tel.m_LibAxis3);
        const Vec axis = c.mode == CCastTelCrown::LibAxisMode1 ? a1 : c.mode == CCastTelCrown::LibAxisMode3 ? a3 : a2;
        const Vec perp = c.mode == CCastTelCrown::LibAxisMode1 ? a2 : a1;
        const float start[3] = {0.5f, -1.0f, 2.0f};
        float current[3];
        for (size_t k = 0; k < 3; ++k)
            current[k] = static_cast<float>(start[k] + c.along * axis[k] + c.across * perp[k]);
        Vec shift{};
        for (size_t k = 0; k < 3; ++k) {
            if (c.mode == CCastTelCrown::LibAxisFree)
                shift[k] = (current[k] - start[k]) * c.alignFactor;
            else if (c.mode <= CCastTelCrown::LibAxisMode3)
                shift[k] = c.along * axis[k] * c.alignFactor;
        }
        p.tel.MoveLibraryCrown(p.crown, start, current, c.mode);
        CORVAQTrafo expected;
        expected.SetFromMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, shift[0], shift[1], shift[2]);
        p.ExpectMovedBy(expected);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibCenter), (Vec{centre[0] + shift[0], centre[1] + shift[1], centre[2] + shift[2]}),
                        1e-5);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis1), a1, 0.0);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis2), a2, 0.0);
        EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis3), a3, 0.0);
    }
}

// Many small turns and moves that add up to nothing bring crown and frame
// back: the frame is updated in double precision and stays a unit frame.
TEST(CCastTelCrownLibrary, FrameSurvivesManySmallSteps)
{
    Placement p;
    p.Load();
    const Vec centre = Of(p.tel.m_LibCenter);
    const Vec a1 = Of(p.tel.m_LibAxis1), a3 = Of(p.tel.m_LibAxis3);
    for (int step = 0; step < 360; ++step) {
        CORVAQTrafo turn;
        turn.SetRotationAboutAxis(centre[0], centre[1], centre[2], a3[0], a3[1], a3[2], Pi / 180.0);
        p.tel.TransformLibraryCrown(p.crown, turn, false);
        CORVAQTrafo move;
        const double s = step % 2 ? -0.37 : 0.37;
        move.SetFromMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, s, 0.5 * s, -s);
        p.tel.TransformLibraryCrown(p.crown, move, true);
    }
    EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis1), a1, 2e-5);
    EXPECT_VEC_NEAR(Of(p.tel.m_LibAxis3), a3, 2e-5);
    EXPECT_NEAR(Dot(Of(p.tel.m_LibAxis2), Of(p.tel.m_LibAxis2)), 1.0, 1e-5);
    EXPECT_VEC_NEAR(Of(p.tel.m_LibCenter), centre, 1e-5);
    CORVAQTrafo identity;
    p.ExpectMovedBy(identity, 2e-4);
}

// One and sixteen threads give the same crown and frame, bit for bit, after
// loading, scaling, turning in every mode and moving on the realistic crown.
TEST(CCastTelCrownLibrary, OneAndSixteenThreadsAgree)
{
    const auto run = [](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        Placement p;
        WriteMolarPackage(p.td, Density::Realistic);
        p.Load();
        p.tel.ScaleLibraryCrown(p.crown, 1.05f, CCastTelCrown::LibAxisMode1);
        for (int mode = CCastTelCrown::LibAxisMode2; mode <= CCastTelCrown::LibAxisFree; ++mode)
            p.tel.RotateLibraryCrown(p.crown, 230 + 7 * mode, 220, 140 - 5 * mode, 150, mode);
        const float start[3] = {0.0f, 0.0f, 0.0f}, current[3] = {0.3f, -0.2f, 0.1f};
        p.tel.MoveLibraryCrown(p.crown, start, current, CCastTelCrown::LibAxisFree);
        omp_set_num_threads(saved);
        std::vector<float> state(p.tel.m_LibCenter, p.tel.m_LibCenter + 3);
        for (const float* axis : {p.tel.m_LibAxis1, p.tel.m_LibAxis2, p.tel.m_LibAxis3})
            state.insert(state.end(), axis, axis + 3);
        for (const CORVAPt& q : p.crown.m_vPoints)
            state.insert(state.end(), {q.x, q.y, q.z, q.nx, q.ny, q.nz});
        return state;
    };
    const std::vector<float> one = run(1), sixteen = run(16);
    ASSERT_EQ(one.size(), sixteen.size());
    EXPECT_GT(one.size(), 300000u);
    EXPECT_TRUE(one == sixteen);
}

}   // namespace
