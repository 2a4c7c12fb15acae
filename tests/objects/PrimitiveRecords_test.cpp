// Workspace records of the primitive and curve objects: exact byte layouts,
// bit-exact round trips and clean failure on short or corrupt records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PrimitiveTestSupport.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjBSplineSurface.h"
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

using orvena::test::Bytes;
using orvena::test::LoadBytes;
using orvena::test::SaveBytes;

// A NaN with a payload: the records must carry it bit for bit.
float PayloadNaN()
{
    // The top mantissa bit makes this a quiet NaN, which survives being passed around as a float;
    // a signalling one could be changed on the way.
    const uint32_t bits = 0x7FC12345u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// One object kind and its record. The tests compare saved bytes instead of members, which works
// for all kinds alike and also for a NaN, which is unequal to itself.
struct RecordCase {
    std::string name;
    std::function<std::unique_ptr<CORVAObject>()> filled;
    // Builds the target of a load: the same type as filled, but as constructed. Its own saved
    // bytes show whether a failed load changed anything.
    std::function<std::unique_ptr<CORVAObject>()> fresh;
    // Written by hand with Bytes and not taken from Save, so a change of layout shows up even if
    // Save and Load change together. Empty means that the object writes nothing.
    std::vector<uint8_t> expected;
};

// Control points of the cubic test curve and their point-cloud record.
const float kCtrl[4][3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}};

// The record shared by both curve classes: knot count, knots, point count, points, then a 9-byte
// trailer. A point takes 28 bytes, six floats and an integer, so this one has 4 + 32 + 4 + 112 + 9
// = 161 bytes.
Bytes CubicCurveRecord(int32_t span)
{
    Bytes b;
    b.I(8);
    for (float k : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
        b.F(k);
    b.I(4);
    for (const auto& p : kCtrl)
        b.F3(p[0], p[1], p[2]).F3(0, 0, 0).I(0);
    // The single byte is not padded: it sits at offset 156 and the span follows directly at 157.
    // Reading the trailer as an aligned struct would therefore go wrong.
    b.F(-1.0f).B(0).I(span);
    return b;
}

std::vector<RecordCase> Cases()
{
    std::vector<RecordCase> cases;
    cases.push_back({"Sphere",
                     [] {
                         auto s = std::make_unique<CObjSphere>(0);
                         s->SetCenter(1, 2, 3);
                         s->SetRadius(4);
                         return s;
                     },
                     [] { return std::make_unique<CObjSphere>(0); }, Bytes().F3(1, 2, 3).F(4).b});
    // The top centre comes before the base centre in the record, the reverse of the cone. The
    // count is the number of floats, not of pairs: two pairs give 4.
    cases.push_back({"Cylinder",
                     [] {
                         auto c = std::make_unique<CObjCylinder>(0);
                         c->SetBaseCenter(1, 2, 3);
                         c->SetTopCenter(4, 5, 6);
                         c->SetRadius(0.5f);
                         c->AppendValuePair(5.0f, 1.0f);
                         c->AppendValuePair(-1.2f, -0.6f);
                         return c;
                     },
                     [] { return std::make_unique<CObjCylinder>(0); },
                     Bytes().F3(4, 5, 6).F3(1, 2, 3).F(0.5f).I(4).F(5).F(1).F(-1.2f).F(-0.6f).b});
    // An empty list still writes its count of 0, so the record ends with four zero bytes.
    cases.push_back({"CylinderWithoutRanges",
                     [] {
                         auto c = std::make_unique<CObjCylinder>(0);
                         c->SetTopCenter(0, 0, 10);
                         c->SetRadius(1);
                         return c;
                     },
                     [] { return std::make_unique<CObjCylinder>(0); }, Bytes().F3(0, 0, 10).F3(0, 0, 0).F(1).I(0).b});
    // Each centre is followed by its own radius, base first. The NaN stands in the last field, so
    // the round trip shows that the value is neither normalised nor refused.
    cases.push_back({"Cone",
                     [] {
                         auto c = std::make_unique<CObjCone>(0);
                         c->SetBaseCenter(1, 2, 3);
                         c->SetBaseRadius(2);
                         c->SetTopCenter(4, 5, 6);
                         c->SetTopRadius(PayloadNaN());
                         return c;
                     },
                     [] { return std::make_unique<CObjCone>(0); },
                     Bytes().F3(1, 2, 3).F(2).F3(4, 5, 6).F(PayloadNaN()).b});
    cases.push_back({"Circle",
                     [] {
                         auto c = std::make_unique<CObjCircle>();
                         c->SetCenter(1, 2, 3);
                         c->SetNormal(0, 0, 1);
                         c->SetRadius(2);
                         return c;
                     },
                     [] { return std::make_unique<CObjCircle>(); }, Bytes().F3(1, 2, 3).F3(0, 0, 1).F(2).b});
    // The setters run in a different order from the record, which holds centre, normal, angle and
    // then the two axes.
    cases.push_back({"Ellipse",
                     [] {
                         auto e = std::make_unique<CObjEllipse>(0);
                         e->SetNormal(0, 1, 0);
                         e->SetAngle(0.25f);
                         e->SetCenter(1, 2, 3);
                         e->SetAxes(3, 1);
                         return e;
                     },
                     [] { return std::make_unique<CObjEllipse>(0); },
                     Bytes().F3(1, 2, 3).F3(0, 1, 0).F(0.25f).F(3).F(1).b});
    // Thirteen floats without a count: origin, axis, five coefficients and two sizes, 52 bytes in
    // all. The values differ within each group, so swapped fields are noticed.
    cases.push_back({"Quadric",
                     [] {
                         auto q = std::make_unique<CObjQuadric>(0);
                         const float origin[3] = {1, 2, 3}, axis[3] = {0, 0.6f, 0.8f};
                         const float c[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
                         std::copy(origin, origin + 3, q->m_fOrigin);
                         std::copy(axis, axis + 3, q->m_fAxis);
                         std::copy(c, c + 5, q->m_fCoefficients);
                         q->m_fSize[0] = 10;
                         q->m_fSize[1] = 4;
                         return q;
                     },
                     [] { return std::make_unique<CObjQuadric>(0); },
                     Bytes().F3(1, 2, 3).F3(0, 0.6f, 0.8f).F(0.1f).F(0.2f).F(0.3f).F(0.4f).F(0.5f).F(10).F(4).b});
    cases.push_back({"Line",
                     [] {
                         auto l = std::make_unique<CObjLine>(0);
                         l->SetStartPoint(1, 2, 3);
                         l->SetEndPoint(4, 5, 6);
                         return l;
                     },
                     [] { return std::make_unique<CObjLine>(0); }, Bytes().F3(1, 2, 3).F3(4, 5, 6).b});
    cases.push_back(
        {"PlaneWithCorners",
         [] {
             auto p = std::make_unique<CObjPlane>(0);
             p->SetCenter(1, 2, 3);
             p->SetRotationAngle(0.5f);
             p->SetDir1Length(2);
             p->SetDir2Length(3);
             // These corners span a unit square while the lengths are 2 and 3. The record keeps
             // both, without deriving one from the other.
             const float c0[3] = {0, 0, 0}, c1[3] = {1, 0, 0}, c2[3] = {1, 1, 0}, c3[3] = {0, 1, 0};
             p->SetCornerPoints(c0, c1, c2, c3);
             return p;
         },
         [] { return std::make_unique<CObjPlane>(0); },
         Bytes().F3(1, 2, 3).F3(0, 0, 1).F(0.5f).F(2).F(3).I(4).F3(0, 0, 0).F3(1, 0, 0).F3(1, 1, 0).F3(0, 1, 0).b});
    cases.push_back({"PlaneWithoutCorners", [] { return std::make_unique<CObjPlane>(0); },
                     [] { return std::make_unique<CObjPlane>(0); },
                     Bytes().F3(0, 0, 0).F3(0, 0, 1).F(0).F(1).F(1).I(0).b});
    // The span is set by hand to 3 here; the B-spline curve in the next row must arrive at the
    // same bytes without such a call.
    cases.push_back({"SplineCurve",
                     [] {
                         auto s = std::make_unique<CObjSplineCurve>();
                         for (float k : {0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f})
                             s->m_vKnots.push_back(k);
                         for (const auto& p : kCtrl)
                             s->AddControlPoint(p[0], p[1], p[2]);
                         s->SetSpan(3);
                         return s;
                     },
                     [] { return std::make_unique<CObjSplineCurve>(); }, CubicCurveRecord(3).b});
    // Expects the very record of the spline curve above, which lets one class read what the other
    // wrote. The fresh object has no size given for knots or points, so Load must take both counts
    // from the record.
    cases.push_back({"BSplineCurve",
                     [] {
                         auto c = std::make_unique<CObjBSplineCurve>(3, 3, 4, 8);
                         for (int i = 0; i < 8; ++i)
                             c->SetKnot(i, i < 4 ? 0.0 : 1.0);
                         for (int i = 0; i < 4; ++i)
                             for (int k = 0; k < 3; ++k)
                                 c->SetControlValue(i, k, kCtrl[i][k]);
                         return c;
                     },
                     [] { return std::make_unique<CObjBSplineCurve>(0); }, CubicCurveRecord(3).b});
    // An empty record: loading must succeed without consuming a byte, and the short-record test
    // has no shorter prefix to try.
    cases.push_back(
        {"Box", [] { return std::make_unique<CObjBox>(0); }, [] { return std::make_unique<CObjBox>(0); }, {}});
    // The surface is filled before saving, so the empty expectation says that its data is not part
    // of the record, not that there was none.
    cases.push_back({"BSplineSurface",
                     [] {
                         auto s = std::make_unique<CObjBSplineSurface>(0);
                         s->FillTestSurface();
                         return s;
                     },
                     [] { return std::make_unique<CObjBSplineSurface>(0); },
                     {}});
    return cases;
}

// gtest names the cases; their bytes are no help.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PrimitiveRecord, WritesTheLayoutByteForByte)
{
    auto object = GetParam().filled();
    EXPECT_EQ(SaveBytes(*object), GetParam().expected);
}

TEST_P(PrimitiveRecord, ReadsBackBitForBit)
{
    // Taken from Save rather than from the expected bytes, so this test judges the round trip even
    // when the layout test fails.
    const std::vector<uint8_t> bytes = SaveBytes(*GetParam().filled());
    // Trailing bytes belong to the next record: the reader must stop exactly.
    std::vector<uint8_t> withTail = bytes;
    withTail.insert(withTail.end(), {0xAB, 0xCD, 0xEF});
    auto loaded = GetParam().fresh();
    uint64_t consumed = 0;
    ASSERT_TRUE(LoadBytes(*loaded, withTail, &consumed));
    // Reading too little or too much would shift the start of whatever follows in the workspace.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(SaveBytes(*loaded), bytes);
}

TEST_P(PrimitiveRecord, ShortRecordFailsAndLeavesTheObjectUnchanged)
{
    const std::vector<uint8_t> bytes = SaveBytes(*GetParam().filled());
    const std::vector<uint8_t> untouched = SaveBytes(*GetParam().fresh());
    // Tries each proper prefix, from 0 bytes to one short of the full record, on a new object. For
    // the sphere that is 0 to 15 of 16 bytes; at 12 the centre is complete but the radius is
    // missing, and the centre must still not be taken over. Load thus has to read everything
    // before it changes a member.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto loaded = GetParam().fresh();
        EXPECT_FALSE(LoadBytes(*loaded, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n << " bytes";
        EXPECT_EQ(SaveBytes(*loaded), untouched) << n << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, PrimitiveRecord, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(PrimitiveRecordCounts, CountsTheFileCannotHoldAreRejected)
{
    struct Corrupt {
        std::string name;
        std::function<std::unique_ptr<CORVAObject>()> fresh;
        std::vector<uint8_t> bytes;
    };
    // The negative counts stand in records that are otherwise well formed for a count of 0, apart
    // from the spline's -5, which also has its trailer in place, so the sign must cause the
    // refusal. The huge ones test the size arithmetic: 2^30 floats are 2^32 bytes, which a 32-bit
    // product turns into 0, and a check done that way would accept them.
    const std::vector<Corrupt> corrupt = {
        {"cylinder n = -1", [] { return std::make_unique<CObjCylinder>(0); },
         Bytes().F3(0, 0, 1).F3(0, 0, 0).F(1).I(-1).b},
        {"cylinder n = INT_MAX", [] { return std::make_unique<CObjCylinder>(0); },
         Bytes().F3(0, 0, 1).F3(0, 0, 0).F(1).I(std::numeric_limits<int32_t>::max()).F(1).b},
        {"plane n = 2^30", [] { return std::make_unique<CObjPlane>(0); },
         Bytes().F3(0, 0, 0).F3(0, 0, 1).F(0).F(1).F(1).I(1 << 30).F3(1, 1, 1).b},
        {"plane n = -4", [] { return std::make_unique<CObjPlane>(0); },
         Bytes().F3(0, 0, 0).F3(0, 0, 1).F(0).F(1).F(1).I(-4).b},
        {"spline K = -5", [] { return std::make_unique<CObjSplineCurve>(); }, Bytes().I(-5).I(0).F(-1).B(0).I(0).b},
        {"spline K = 2^30", [] { return std::make_unique<CObjSplineCurve>(); }, Bytes().I(1 << 30).F(0).F(1).b},
        {"spline control count = 2^28", [] { return std::make_unique<CObjSplineCurve>(); },
         Bytes().I(2).F(0).F(1).I(1 << 28).F3(0, 0, 0).b},
        {"b-spline curve control count = -1", [] { return std::make_unique<CObjBSplineCurve>(0); },
         Bytes().I(0).I(-1).F(-1).B(0).I(0).b},
    };
    for (const Corrupt& c : corrupt) {
        auto object = c.fresh();
        // Taken before the load, so a container that was resized for the bad count and then left
        // behind shows up in the comparison.
        const std::vector<uint8_t> before = SaveBytes(*object);
        EXPECT_FALSE(LoadBytes(*object, c.bytes)) << c.name;
        EXPECT_EQ(SaveBytes(*object), before) << c.name;
    }
}

TEST(PrimitiveRecordCounts, CylinderWithoutRangesIs32BytesAndLoadsWithNoRanges)
{
    CObjCylinder c(0);
    ASSERT_TRUE(LoadBytes(c, Bytes().F3(0, 0, 10).F3(0, 0, 0).F(1).I(0).b));
    EXPECT_TRUE(c.GetValuePairs().empty());
    // The length is not in the record; it has to follow from the loaded centres, (0, 0, 10) and
    // the origin.
    EXPECT_EQ(c.GetLength(), 10.0f);
}

TEST(PrimitiveRecordCounts, PlaneLoadAppendsCornersWithDefaultAttributes)
{
    CObjPlane p(0);
    // The lengths of 9 contradict the unit-square corners on purpose, so the checks at the end can
    // tell which of the two GetCorners uses.
    ASSERT_TRUE(LoadBytes(
        p, Bytes().F3(0, 0, 0).F3(0, 0, 1).F(0).F(9).F(9).I(4).F3(0, 0, 0).F3(1, 0, 0).F3(1, 1, 0).F3(0, 1, 0).b));
    // Asserted rather than expected, as the loop below would pass without checking anything on an
    // empty cloud.
    ASSERT_EQ(p.GetCornerCloud().GetNumPoints(), 4);
    // The record holds just x, y and z for a corner, so the remaining attributes must come from
    // the point's defaults.
    for (const CORVAPt& q : p.GetCornerCloud().m_vPoints) {
        EXPECT_EQ(q.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(q.tag, 0);
        EXPECT_EQ(q.nx, 0.0f);
    }
    // Stored corners take precedence over the lengths 9 and 9.
    float c[4][3];
    p.GetCorners(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[2][0], 1.0f);
    EXPECT_EQ(c[2][1], 1.0f);
}

// A workspace reads kind 6 as a spline curve; a B-spline curve's record must
// come back as the same curve.
TEST(PrimitiveRecordCounts, BSplineCurveRecordReadsBackAsSplineCurve)
{
    // Five control points of a cubic need 5 + 3 + 1 = 9 knots. The inner knot at 0.5 gives two
    // spans, so this covers more than the single-segment curve of CubicCurveRecord.
    CObjBSplineCurve b(3, 3, 5, 9);
    // These knots and the coordinates below are exact in float as well as in double, so storing
    // them as floats loses nothing and the tolerance of 1e-5 is left for the evaluation.
    const double knots[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const double pts[5][3] = {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 2, 0}, {5, 0, 3}};
    for (int i = 0; i < 9; ++i)
        b.SetKnot(i, knots[i]);
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            b.SetControlValue(i, k, pts[i][k]);
    CObjSplineCurve s;
    ASSERT_TRUE(LoadBytes(s, SaveBytes(b)));
    // Agrees with the counts in the record: 9 knots - 5 points - 1 = 3.
    EXPECT_EQ(s.GetDegree(), 3);
    CMathVector q(3);
    // The values cover both spans and the knot 0.5 itself, where the evaluation changes from one
    // span to the next. The end t = 1 is not tested here.
    for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 0.99f}) {
        float x, y, z;
        s.Evaluate(t, x, y, z);
        b.GetCalculator().Evaluate(t, q);
        EXPECT_NEAR(x, q.data[0], 1e-5) << t;
        EXPECT_NEAR(y, q.data[1], 1e-5) << t;
        EXPECT_NEAR(z, q.data[2], 1e-5) << t;
    }
}

}   // namespace
