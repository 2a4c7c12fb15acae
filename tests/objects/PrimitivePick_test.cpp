// Picking of the primitive and curve objects as the views do it: a ray
// origin, a unit direction and a squared tolerance; the result is the distance
// along the ray to the hit, or -1.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PrimitiveTestSupport.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjSplineCurve.h"

namespace {

// The pick an object hands over to: its own, the cloud's polyline pick
// (circle, ellipse, curves; they report the segment) or the mesh pick (plane).
enum class Needs { Nothing, PolylinePick, MeshPick };

// One pick and its answer. The test builds the object with make, passes S, D and tolerance2 to
// Pick unchanged and compares the outputs. The needs field comes last and has a default, so rows
// that use the object's own pick can leave it out.
struct PickCase {
    // Becomes part of the gtest name, so it must be unique among the rows and hold nothing but
    // letters, digits and underscores.
    std::string name;
    // A factory rather than an object: gtest copies the rows, which a unique_ptr member would
    // forbid, and both parameterized tests build their own fresh object.
    std::function<std::unique_ptr<CORVAObject>()> make;
    float S[3];
    float D[3];
    float tolerance2;
    float expected;   // -1 for no hit
    float hit[3];     // checked when expected >= 0
    float accuracy;   // of distance and hit
    Needs needs = Needs::Nothing;
};

std::unique_ptr<CORVAObject> Sphere(float r, float x, float y, float z)
{
    auto s = std::make_unique<CObjSphere>(0);
    s->SetRadius(r);
    s->SetCenter(x, y, z);
    s->ComputeBoundingBox();
    return s;
}

std::unique_ptr<CORVAObject> Cylinder()
{
    auto c = std::make_unique<CObjCylinder>(0);
    c->SetBaseCenter(0, 0, 0);
    c->SetTopCenter(0, 0, 10);
    c->SetRadius(1);
    c->ComputeBoundingBox();
    return c;
}

// The radius shrinks linearly from 2 at z = 0 to 1 at z = 4, so r = 2 - z/4. ConeHit relies on
// this: at z = 2 the radius is 1.5, and a ray from x = -5 meets the wall after 3.5.
std::unique_ptr<CORVAObject> Cone()
{
    auto c = std::make_unique<CObjCone>(0);
    c->SetBaseCenter(0, 0, 0);
    c->SetBaseRadius(2);
    c->SetTopCenter(0, 0, 4);
    c->SetTopRadius(1);
    c->ComputeBoundingBox();
    return c;
}

// The surface z = x² + y² on a bounded patch. A horizontal ray at height h through the axis
// therefore has its roots at x = ±√h.
std::unique_ptr<CORVAObject> Bowl()
{
    auto q = std::make_unique<CObjQuadric>(0);
    q->m_fCoefficients[0] = 1;
    q->m_fCoefficients[2] = 1;
    q->m_fSize[0] = 10;
    q->m_fSize[1] = 4;
    q->ComputeBoundingBox();
    return q;
}

std::unique_ptr<CORVAObject> Line(float x0, float y0, float z0, float x1, float y1, float z1)
{
    auto l = std::make_unique<CObjLine>(0);
    l->SetStartPoint(x0, y0, z0);
    l->SetEndPoint(x1, y1, z1);
    l->ComputeBoundingBox();
    return l;
}

// With prepared false the ComputeBoundingBox call is left out; CircleNeverPrepared expects such a
// circle to give -1 for the very ray that hits a prepared one. The centre is not set, and the
// expected hit at (2, 0, 0) relies on it being the origin.
std::unique_ptr<CORVAObject> Circle(bool prepared)
{
    auto c = std::make_unique<CObjCircle>();
    c->SetNormal(0, 0, 1);
    c->SetRadius(2);
    if (prepared)
        c->ComputeBoundingBox();
    return c;
}

// Four knots of 0 and four of 1 make a single cubic Bézier segment. Its control points are evenly
// spaced, so it is the straight line x = 3t and the pick at x = 1.5 falls at t = 0.5.
std::unique_ptr<CORVAObject> Cubic()
{
    auto s = std::make_unique<CObjSplineCurve>();
    for (float k : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        s->m_vKnots.push_back(k);
    for (float x : {0.f, 1.f, 2.f, 3.f})
        s->AddControlPoint(x, 0, 0);
    s->ComputeBoundingBox();
    return s;
}

// The same straight line as Cubic(), written through indexed setters. Knots 0 to 3 and the y and z
// values are not set here, so the shape depends on the constructor leaving them at zero.
std::unique_ptr<CORVAObject> StraightBSpline()
{
    auto c = std::make_unique<CObjBSplineCurve>(3, 3, 4, 8);
    for (int i = 4; i < 8; ++i)
        c->SetKnot(i, 1.0);
    for (int i = 0; i < 4; ++i)
        c->SetControlValue(i, 0, i);
    c->ComputeBoundingBox();
    return c;
}

std::vector<PickCase> Cases()
{
    const float T = 0.01f;   // squared tolerance: 0.1 mm
    std::vector<PickCase> c;
    c.push_back({"SphereHit", [] { return Sphere(2, 1, 1, 1); }, {-10, 1, 1}, {1, 0, 0}, T, 9, {-1, 1, 1}, 1e-5f});
    c.push_back({"SphereMiss", [] { return Sphere(2, 1, 1, 1); }, {-10, 4, 1}, {1, 0, 0}, T, -1, {}, 0});
    // The ray at y = 3 touches the sphere in one point, (1, 3, 1), because 3 is centre 1 plus
    // radius 2. A tangent counts as a hit here, while CylinderGrazing expects a miss for a tangent
    // ray.
    c.push_back({"SphereGrazing", [] { return Sphere(2, 1, 1, 1); }, {-10, 3, 1}, {1, 0, 0}, T, 11, {1, 3, 1}, 1e-5f});
    // The origin x = 10 lies past the sphere and the ray points away from it, so the crossings x =
    // 3 and x = -1 are at -7 and -11 along the ray. The pick still reports the nearer one, as the
    // positive distance 7: hits behind the origin count.
    c.push_back({"SphereNearerOfTwoFromBehind",
                 [] { return Sphere(2, 1, 1, 1); },
                 {10, 1, 1},
                 {1, 0, 0},
                 T,
                 7,
                 {3, 1, 1},
                 1e-5f});
    c.push_back({"CylinderHit", Cylinder, {-5, 0, 5}, {1, 0, 0}, T, 4, {-1, 0, 5}, 1e-5f});
    c.push_back({"CylinderBeyondTop", Cylinder, {-5, 0, 12}, {1, 0, 0}, T, -1, {}, 0});
    // The wall is crossed at x = 1 and x = -1, which are 4 and 6 away from x = 5; the smaller
    // distance must win.
    c.push_back({"CylinderNearerOfTwo", Cylinder, {5, 0, 5}, {-1, 0, 0}, T, 4, {1, 0, 5}, 1e-5f});
    c.push_back({"CylinderGrazing", Cylinder, {-5, 1, 5}, {1, 0, 0}, T, -1, {}, 0});
    c.push_back({"ConeHit", Cone, {-5, 0, 2}, {1, 0, 0}, T, 3.5f, {-1.5f, 0, 2}, 1e-5f});
    c.push_back({"ConeAboveTop", Cone, {-5, 0, 5}, {1, 0, 0}, T, -1, {}, 0});
    // The ray runs down at x = 0.5, inside both end radii. The cone's wall would narrow to 0.5
    // only at z = 6, above the top at z = 4, so that root must be discarded, and the ends must not
    // act as caps.
    c.push_back({"ConeThroughTheOpenTop", Cone, {0.5f, 0, 10}, {0, 0, -1}, T, -1, {}, 0});
    c.push_back({"BoxHit",
                 [] {
                     auto b = std::make_unique<CObjBox>(0);
                     b->ComputeBoundingBox();
                     return std::unique_ptr<CORVAObject>(std::move(b));
                 },
                 {-5, 0, 0},
                 {1, 0, 0},
                 T,
                 4.5f,
                 {-0.5f, 0, 0},
                 1e-5f});
    // The quarter turn decides this case. Unturned, the box reaches y = ±1 and the ray at y = 0.8
    // would hit it; turned, it reaches y = ±0.5 and the ray passes by.
    c.push_back({"BoxTurnedMiss",
                 [] {
                     auto b = std::make_unique<CObjBox>(0);
                     b->SetAngles(0, 0, 3.1415927f / 2);   // the 2 mm side now runs along x
                     b->ComputeBoundingBox();
                     return std::unique_ptr<CORVAObject>(std::move(b));
                 },
                 {-5, 0.8f, 0},
                 {1, 0, 0},
                 T,
                 -1,
                 {},
                 0});
    // The roots x = -2 and x = 2 are equally far from the origin on the axis, so the expected
    // point fixes which of them a tie returns.
    c.push_back({"QuadricTieTakesTheFirstRoot", Bowl, {0, 0, 4}, {1, 0, 0}, T, 2, {-2, 0, 4}, 1e-5f});
    // At height 36 the roots are x = ±6. The full surface is hit there, but the patch does not
    // reach that far.
    c.push_back({"QuadricOutsideThePatch", Bowl, {0, 0, 36}, {1, 0, 0}, T, -1, {}, 0});
    c.push_back({"QuadricMiss", Bowl, {0, 0, -1}, {1, 0, 0}, T, -1, {}, 0});
    c.push_back({"QuadricAlongTheAxis", Bowl, {1, 1, 10}, {0, 0, -1}, T, 8, {1, 1, 2}, 1e-5f});
    // The ray keeps its height of 1 above a flat surface, so the distance drops out of the
    // equation and a solver has nothing to divide by. The result must be a plain miss.
    c.push_back({"QuadricParallelToAFlatPatch",
                 [] {
                     auto q = std::make_unique<CObjQuadric>(0);
                     q->m_fSize[0] = q->m_fSize[1] = 4;
                     return std::unique_ptr<CORVAObject>(std::move(q));
                 },
                 {0, 0, 1},
                 {1, 0, 0},
                 T,
                 -1,
                 {},
                 0});
    // The slanted ray crosses the 0.1 mm cylinder's wall where the segment
    // is 0.125 from x = 2; the crossing at 1.875 is the nearer one.
    c.push_back({"LineCrossing",
                 [] { return Line(0, 0, 0, 4, 0, 0); },
                 {-1, 0, -4},
                 {0.6f, 0, 0.8f},
                 T,
                 std::sqrt(2.875f * 2.875f + 16.0f),
                 {1.875f, 0, 0},
                 1e-4f});
    // The ray passes the segment at a distance of 0.2, whose square 0.04 exceeds the tolerance of
    // 0.01.
    c.push_back({"LineBeside", [] { return Line(0, 0, 0, 4, 0, 0); }, {2, 0.2f, -5}, {0, 0, 1}, T, -1, {}, 0});
    // The segment stays between 0.01 and 0.02 from the ray, well inside the 0.1 cylinder around
    // it, and so does not cross the cylinder's wall. The pick looks for that crossing, hence a
    // miss although the segment is within tolerance.
    c.push_back({"LineEndOnInsideTheTolerance",
                 [] { return Line(0, 0.01f, 0, 0, 0.02f, 1); },
                 {0, 0, -5},
                 {0, 0, 1},
                 T,
                 -1,
                 {},
                 0});
    // Start and end coincide, so there is no direction to intersect with. The answer is a miss
    // even though the ray runs straight through the point.
    c.push_back({"LineDegenerate", [] { return Line(1, 1, 1, 1, 1, 1); }, {1, 1, -5}, {0, 0, 1}, T, -1, {}, 0});
    // The ray starts at z = 5 and points away from the plane at z = 0, so this is another hit
    // behind the origin, reported as positive 5.
    c.push_back({"PlaneHit",
                 [] {
                     auto p = std::make_unique<CObjPlane>(0);
                     p->ComputeBoundingBox();
                     return std::unique_ptr<CORVAObject>(std::move(p));
                 },
                 {0.2f, 0.1f, 5},
                 {0, 0, 1},
                 T,
                 5,
                 {0.2f, 0.1f, 0},
                 1e-5f,
                 Needs::MeshPick});
    c.push_back({"PlaneMiss",
                 [] { return std::unique_ptr<CORVAObject>(new CObjPlane(0)); },
                 {2, 2, 5},
                 {0, 0, 1},
                 T,
                 -1,
                 {},
                 0,
                 Needs::MeshPick});
    // The accuracy of 0.11 is slightly above the tolerance radius of 0.1, which leaves room for a
    // polyline pick that does not return the exact curve point.
    c.push_back(
        {"CircleHit", [] { return Circle(true); }, {2, 0, 5}, {0, 0, 1}, T, 5, {2, 0, 0}, 0.11f, Needs::PolylinePick});
    c.push_back({"CircleNeverPrepared", [] { return Circle(false); }, {2, 0, 5}, {0, 0, 1}, T, -1, {}, 0});
    // The centre is 2 away from the outline; the circle is picked as a curve, not as a disc.
    c.push_back({"CircleCentreIsNoHit", [] { return Circle(true); }, {0, 0, 5}, {0, 0, 1}, T, -1, {}, 0});
    c.push_back({"SplineCurveHit", Cubic, {1.5f, 0, 5}, {0, 0, 1}, T, 5, {1.5f, 0, 0}, 0.11f, Needs::PolylinePick});
    c.push_back({"SplineCurveMiss", Cubic, {1.5f, 1, 5}, {0, 0, 1}, T, -1, {}, 0});
    c.push_back(
        {"BSplineCurveHit", StraightBSpline, {1.5f, 0, 5}, {0, 0, 1}, T, 5, {1.5f, 0, 0}, 0.11f, Needs::PolylinePick});
    c.push_back({"BSplineCurveMiss", StraightBSpline, {1.5f, 1, 5}, {0, 0, 1}, T, -1, {}, 0});
    return c;
}

// gtest names the cases; their bytes are no help.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PrimitivePick : public ::testing::TestWithParam<PickCase> {};

TEST_P(PrimitivePick, DistanceAndHitPoint)
{
    const PickCase& c = GetParam();
    auto object = c.make();
    // The start values 99 and 7 are ones the rows do not expect, so an output that Pick forgets to
    // write fails the checks below.
    int index = 99, element = 99;
    float hit[3] = {7, 7, 7};
    const float d = object->Pick(c.S, c.D, c.tolerance2, &index, &element, hit);
    if (c.expected < 0) {
        // Exact comparison, as -1 is a marker and not a computed distance. The other outputs are
        // not checked after a miss.
        EXPECT_EQ(d, -1.0f);
        return;
    }
    EXPECT_NEAR(d, c.expected, c.accuracy);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(hit[k], c.hit[k], c.accuracy) << "hit coordinate " << k;
    // The primitives have no elements; curves report the segment.
    if (c.needs != Needs::PolylinePick) {
        EXPECT_EQ(index, -1);
    }
    EXPECT_EQ(element, -1);
}

// Runs over the same rows, so hits and misses both meet the null pointers. There is no expectation
// on the result; a crash is what would fail it.
TEST_P(PrimitivePick, NullOutputsAreAllowed)
{
    auto object = GetParam().make();
    object->Pick(GetParam().S, GetParam().D, GetParam().tolerance2, nullptr, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Objects, PrimitivePick, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// The views ask every object through PickChecked and take the smallest
// non-negative distance.
TEST(PrimitivePickScene, NearestObjectWinsAndHiddenObjectsCanBeSkipped)
{
    std::vector<std::unique_ptr<CORVAObject>> scene;
    scene.push_back(Sphere(1, 10, 0, 0));
    scene.push_back(Sphere(1, 4, 0, 0));
    // Built by hand instead of with Cylinder(), whose base lies at z = 0: the ray runs in that
    // plane and would meet the rim. From -5 to 5 it meets the middle of the wall.
    auto cylinder = std::make_unique<CObjCylinder>(0);
    cylinder->SetBaseCenter(0, 0, -5);
    cylinder->SetTopCenter(0, 0, 5);
    cylinder->SetRadius(1);
    cylinder->ComputeBoundingBox();
    scene.push_back(std::move(cylinder));
    const float S[3] = {0, 0, 0}, D[3] = {1, 0, 0};
    // Returns the index of the nearest object, or -1 if nothing is hit. It captures the scene by
    // reference, so later changes of visibility take effect in the next call.
    auto nearest = [&]() {
        int best = -1;
        float bestD = -1;
        for (size_t i = 0; i < scene.size(); ++i) {
            const float d = scene[i]->PickChecked(S, D, 0.01f, nullptr, nullptr, nullptr);
            // The first test drops misses, whose -1 would otherwise be the smallest distance. The
            // best < 0 part admits the first hit, and the strict comparison keeps the earlier
            // object on a tie.
            if (d >= 0 && (best < 0 || d < bestD)) {
                best = static_cast<int>(i);
                bestD = d;
            }
        }
        return best;
    };
    // The ray starts inside the cylinder; its wall at x = 1 is nearest.
    EXPECT_EQ(nearest(), 2);
    // Both settings are needed to take an object out of picking. With the cylinder gone, the
    // sphere around x = 4 is next at distance 3, ahead of the one around x = 10 at distance 9.
    scene[2]->m_bPickOnlyWhenVisible = 1;
    scene[2]->SetVisible(0);
    EXPECT_EQ(nearest(), 1);
    // Hidden without the flag: still picked.
    scene[1]->SetVisible(0);
    EXPECT_EQ(nearest(), 1);
    scene[1]->m_bPickOnlyWhenVisible = 1;
    EXPECT_EQ(nearest(), 0);
}

}   // namespace
