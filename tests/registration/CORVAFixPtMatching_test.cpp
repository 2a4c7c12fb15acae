// Pre-registration by corresponding points: the closed-form start, the
// refinement with and without locks, the dropped start and the refusals;
// the pre-registration of document objects through the point-pair dialog.

#include "registration/matching/CORVAFixPtMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "registration/alignment/CPreRegPtsDlg.h"
#include "support/MonitorCapture.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr float kPi = 3.14159265f;

// Applied as q = R·p + t. PreRegister returns the same motion by columns, so element (i, j) is R[3
// * i + j] here and out[i + 3 * j] there.
struct Motion {
    float R[9];   // row by row
    float t[3];
};

CObjPtCloud Cloud(const std::vector<std::vector<float>>& points)
{
    CObjPtCloud cloud;
    // Point i of the cloud is row i of the list, and this order is what pairs two clouds later. A
    // row needs at least three values, since the indices are not checked; an empty list gives an
    // empty cloud.
    for (const auto& q : points) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        cloud.AddPoint(p);
    }
    return cloud;
}

CObjPtCloud Moved(const CObjPtCloud& source, const Motion& m)
{
    CObjPtCloud out;
    // The order is kept, so point i of the result is the partner of point i of the source, which
    // itself stays as it was.
    for (const CORVAPt& s : source.m_vPoints) {
        const float p[3] = {s.x, s.y, s.z};
        float q[3];
        CORVAMathCore().TransformPoint(p, q, m.R, m.t);
        CORVAPt r;
        r.x = q[0];
        r.y = q[1];
        r.z = q[2];
        out.AddPoint(r);
    }
    return out;
}

// Rotation by angle about the unit axis through P, then a shift.
Motion Turn(const float* P, const float* axis, float degrees, const float* shift)
{
    Motion m{};
    // The angle is passed in radians, so 90 degrees becomes about 1.5708. P stays in place under
    // this R and t, which is why t is not zero unless P lies on an axis through the origin.
    CORVAMathCore().ComputeRotationAboutAxis(P, axis, degrees * kPi / 180.0f, m.R, m.t);
    // Adding to t after the rotation is set means the shift acts on the turned point and is not
    // turned itself.
    for (int k = 0; k < 3; ++k)
        m.t[k] += shift[k];
    return m;
}

// Maximum deviation of the 12 output floats (columns, then t) from a motion.
float Deviation(const float* out, const Motion& m)
{
    float worst = 0.0f;
    // One bound covers rotation and translation alike. For i = 1, j = 0 the loop compares out[1],
    // the second value of the first column, with m.R[3], the first value of the second row.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            worst = std::max(worst, std::fabs(out[i + 3 * j] - m.R[3 * i + j]));
        worst = std::max(worst, std::fabs(out[9 + i] - m.t[i]));
    }
    return worst;
}

// The order matters: the first two points fix the axis direction of the start transform, and the
// later ones, which lie off that line, fix the angle about it. Swapping in collinear or repeated
// leading points would turn the good cases into refusals.
const std::vector<std::vector<float>> kPicks = {{1.0f, 2.0f, 0.5f},
                                                {11.0f, 3.0f, 1.0f},
                                                {4.0f, 9.0f, -2.0f},
                                                {7.0f, -4.0f, 3.0f},
                                                {2.0f, 5.0f, 6.0f}};

TEST(CORVAFixPtMatching, StartTransformReproducesTurnsAboutTheAxis)
{
    // Turns on both sides of a half turn: the sign of the angle is taken from
    // the destination's axis, so 270° must not come out as 90°.
    const float centre[3] = {3.0f, -1.0f, 2.0f};
    const float axis[3] = {0.0f, 0.6f, 0.8f};
    const float shift[3] = {5.0f, -2.0f, 1.5f};
    // An angle taken from its cosine alone would give 160 for 200 degrees, so two of the four
    // values depend on the sign.
    for (const float degrees : {30.0f, 90.0f, 200.0f, 270.0f}) {
        SCOPED_TRACE(degrees);
        const Motion m = Turn(centre, axis, degrees, shift);
        const CObjPtCloud source = Cloud(kPicks);
        const CObjPtCloud destination = Moved(source, m);
        CORVAFixPtMatching matcher;
        float R[9], t[3];
        // R and t have no initial values and are written only on success, so the test must stop
        // here if the call is refused.
        ASSERT_EQ(matcher.ComputeStartTransform(source, destination, R, t), 0);
        // Unlike the 12 floats of PreRegister, this R is row by row and compares index by index
        // with Motion.
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(R[k], m.R[k], 1e-4f) << k;
        // Errors in R reach t multiplied by the coordinates, which go up to 11 here, hence the
        // wider bound.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[k], m.t[k], 1e-3f) << k;
    }
}

TEST(CORVAFixPtMatching, NinetyDegreesAndAShiftComeBackExactly)
{
    // The capture has to exist before the matcher runs, or the text checked below would be missed.
    orvena::test::MonitorCapture capture;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float shift[3] = {2.0f, -3.0f, 4.0f};
    // With the pivot at the origin t is just the shift (2, -3, 4), and R carries only 0 and ±1 up
    // to rounding.
    const Motion m = Turn(centre, axis, 90.0f, shift);
    const CObjPtCloud source = Cloud({kPicks[0], kPicks[1], kPicks[2]});
    const CObjPtCloud destination = Moved(source, m);
    CORVAFixPtMatching matcher;
    float out[12];
    ASSERT_EQ(matcher.PreRegister(source, destination, true, out, 0, true), 0);
    EXPECT_LT(Deviation(out, m), 1e-4f);
    EXPECT_TRUE(capture.Contains("\n*******  Pre-Registration\n\n"));
    EXPECT_TRUE(capture.Contains("Initial average point distance: "));
    // Both lines must be absent: neither the start nor the refinement result may be discarded when
    // the pairs fit exactly.
    EXPECT_FALSE(capture.Contains("Start trafo ignored"));
    EXPECT_FALSE(capture.Contains("Matcher trafo ignored"));
}

TEST(CORVAFixPtMatching, LockedRotationsGiveTheMeanShiftOnly)
{
    // Lock bits 56 skip the start transform even when it is asked for; the
    // least-squares translation of pairs is the difference of the means.
    const float centre[3] = {1.0f, 1.0f, 0.0f};
    const float axis[3] = {1.0f, 0.0f, 0.0f};
    const float shift[3] = {0.5f, 1.0f, -2.0f};
    const Motion m = Turn(centre, axis, 20.0f, shift);
    // 56 is 8 + 16 + 32, the bits of the three rotations; the translations stay free.
    const CObjPtCloud source = Cloud(kPicks);
    const CObjPtCloud destination = Moved(source, m);
    float mean[3] = {0.0f, 0.0f, 0.0f};
    // The turn about x leaves each x as it is, so mean[0] is the plain 0.5. In y and z the turn
    // about a point away from the centre of the picks adds to the shift, so mean differs from
    // shift there.
    for (size_t i = 0; i < kPicks.size(); ++i) {
        const CORVAPt& s = source.m_vPoints[i];
        const CORVAPt& d = destination.m_vPoints[i];
        mean[0] += (d.x - s.x) / float(kPicks.size());
        mean[1] += (d.y - s.y) / float(kPicks.size());
        mean[2] += (d.z - s.z) / float(kPicks.size());
    }
    // With the rotations locked both values of the start flag must lead to the same result.
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start);
        CORVAFixPtMatching matcher;
        float out[12];
        ASSERT_EQ(matcher.PreRegister(source, destination, false, out, 56, start), 0);
        const Motion translation{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {mean[0], mean[1], mean[2]}};
        EXPECT_LT(Deviation(out, translation), 1e-4f);
    }
}

TEST(CORVAFixPtMatching, AStartThatWorsensThePairsIsDropped)
{
    // The destination mirrors the source in the plane z = 0, which holds the
    // first two points; the farthest pair asks for a half turn, which brings
    // it home but throws the three pairs in the plane across the axis.
    orvena::test::MonitorCapture capture;
    // The first two points put the axis on x. The third lies 6 from it and the last three only 5,
    // so the third decides the angle.
    const CObjPtCloud source = Cloud({{0, 0, 0}, {10, 0, 0}, {0, 0, 6}, {5, 5, 0}, {3, -5, 0}, {7, 5, 0}});
    const CObjPtCloud destination = Cloud({{0, 0, 0}, {10, 0, 0}, {0, 0, -6}, {5, 5, 0}, {3, -5, 0}, {7, 5, 0}});
    CORVAFixPtMatching matcher;
    const float initial = matcher.ComputePairDistance(source, destination);
    // The distance is a root mean square: one pair of six is off by 12, giving sqrt(144 / 6),
    // about 4.90. After the half turn three pairs are off by 10, giving sqrt(300 / 6), about 7.07,
    // so the start is worse and is dropped.
    EXPECT_NEAR(initial, std::sqrt(144.0f / 6.0f), 1e-5f);
    float out[12];
    ASSERT_EQ(matcher.PreRegister(source, destination, true, out, 0, true), 0);
    EXPECT_TRUE(capture.Contains("Start trafo ignored\n"));

    // The result is a proper rotation and leaves the pairs no farther apart.
    float R[9], t[3];
    // Columns are turned back into rows, because Moved expects the layout of Motion.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            R[3 * i + j] = out[i + 3 * j];
        t[i] = out[9 + i];
    }
    const CORVAMathCore math;
    // A mirror would fit these pairs exactly but has determinant -1; only +1 is a motion a rigid
    // part can make.
    EXPECT_NEAR(math.Determinant3x3(R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8]), 1.0f, 1e-4f);
    Motion result{};
    std::copy(R, R + 9, result.R);
    std::copy(t, t + 3, result.t);
    EXPECT_LE(matcher.ComputePairDistance(Moved(source, result), destination), initial + 1e-5f);
}

TEST(CORVAFixPtMatching, RefusesWhatGivesNoStartTransform)
{
    struct Case {
        const char* name;
        std::vector<std::vector<float>> source, destination;
    };
    const std::vector<std::vector<float>> three = {kPicks[0], kPicks[1], kPicks[2]};
    // Each case leaves the turn undetermined or the pairing undefined. Two pairs fix an axis but
    // no angle about it; a repeated first point gives no axis. In the last case (5, 0, 0) lies on
    // the source axis and so has no direction across it, even though its partner (1, 3, 0) lies
    // off the destination axis.
    const Case cases[] = {
        {"two pairs", {kPicks[0], kPicks[1]}, {kPicks[0], kPicks[1]}},
        {"no points", {}, {}},
        {"different counts", three, kPicks},
        {"coinciding first source points", {kPicks[0], kPicks[0], kPicks[2]}, three},
        {"coinciding first destination points", three, {kPicks[1], kPicks[1], kPicks[2]}},
        {"further pairs on the axis",
         {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {-2, 0, 0}},
         {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 7, 0}}},
        {"further source pair on its axis", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjPtCloud source = Cloud(c.source);
        const CObjPtCloud destination = Cloud(c.destination);
        CORVAFixPtMatching matcher;
        // The 7s are markers that no computed result would leave behind. The initialiser sets R[0]
        // alone to 7 and the rest to 0, so R[0] is the one to check.
        float R[9] = {7}, t[3] = {7, 7, 7};
        EXPECT_EQ(matcher.ComputeStartTransform(source, destination, R, t), -1);
        EXPECT_EQ(R[0], 7.0f);
        EXPECT_EQ(t[2], 7.0f);
        float out[12];
        std::fill(out, out + 12, 7.0f);
        // PreRegister passes the refusal on under its own code and must leave all 12 output floats
        // alone as well.
        EXPECT_EQ(matcher.PreRegister(source, destination, false, out, 0, true), CORVAFixPtMatching::kNoStartTransform);
        for (const float v : out)
            EXPECT_EQ(v, 7.0f);
    }
}

TEST(CORVAFixPtMatching, PairDistanceAndTheRefinementWithoutStart)
{
    const CObjPtCloud a = Cloud({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const CObjPtCloud b = Cloud({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}});
    const CObjPtCloud two = Cloud({{0, 0, 0}, {1, 0, 0}});
    CORVAFixPtMatching matcher;
    // All three pairs are 3 apart in z, so the root mean square is 3 too.
    EXPECT_FLOAT_EQ(matcher.ComputePairDistance(a, b), 3.0f);
    // Clouds of different size have no pairing and give 0, as empty ones do, so 0 alone does not
    // mean that the points coincide.
    EXPECT_EQ(matcher.ComputePairDistance(a, two), 0.0f);
    EXPECT_EQ(matcher.ComputePairDistance(CObjPtCloud(), CObjPtCloud()), 0.0f);

    // Without the start transform two pairs do not fail: the refinement
    // alone brings the shift.
    float out[12];
    EXPECT_EQ(matcher.PreRegister(a, b, false, out, 0, false), 0);
    const Motion shift{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 3}};
    EXPECT_LT(Deviation(out, shift), 1e-4f);
    EXPECT_EQ(matcher.PreRegister(two, two, false, out, 0, false), 0);
}

// The dialog played by a runner: the picked clouds, the objects to move
// along and "Delete partial clouds" as the user leaves them.
class SelectedPointsTest : public ::testing::Test {
public:
    // The runner is static and captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { CPreRegPtsDlg::SetRunner(nullptr); }
    template <class T>
    T* Add(T* object, const char* name)
    {
        // The document holds the object from here on; the returned pointer only serves the test
        // for later comparison.
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }
    void Answer(int result, CObjPtCloud* source, CObjPtCloud* destination, std::vector<CORVAObject*> along,
                int deletePartial)
    {
        // The arguments are captured by value because the runner is called after Answer has
        // returned; this is needed to write presetDelete.
        CPreRegPtsDlg::SetRunner([=, this](CPreRegPtsDlg& dlg) {
            // Read before it is overwritten below, so the test sees what the dialog was opened
            // with.
            presetDelete = dlg.m_nDeletePartialClouds;
            dlg.m_pSourceCloud = source;
            dlg.m_pDestinationCloud = destination;
            dlg.m_vObjectsToTransform = along;
            dlg.m_nDeletePartialClouds = deletePartial;
            return result;
        });
    }
    std::vector<CORVAObject*> Objects()
    {
        // The pointers are copied out, so a caller may remove objects while going through the
        // list.
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }

    orvena::test::ToolDocument td;
    // Neither 0 nor 1, so a runner that was never called shows up.
    int presetDelete = -1;
};

TEST_F(SelectedPointsTest, MovesTheSourceAndTheObjectsAlongInOneStep)
{
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float shift[3] = {2.0f, -3.0f, 4.0f};
    const Motion m = Turn(centre, axis, 90.0f, shift);
    for (const int deletePartial : {0, 1}) {
        SCOPED_TRACE(deletePartial);
        // The second pass finds the four objects brought back by Undo. RemoveById hands each one
        // over and the test deletes it.
        for (CORVAObject* o : Objects())
            delete td.doc.GetObjects().RemoveById(o->GetId());
        td.CaptureLog();
        CObjPtCloud* source = Add(new CObjPtCloud(Cloud(kPicks)), "Source picks");
        CObjPtCloud* destination = Add(new CObjPtCloud(Moved(*source, m)), "Destination picks");
        CObjPtCloud* scan = Add(new CObjPtCloud(Cloud({{1, 1, 1}, {2, 0, 0}})), "Scan");
        auto* lonely = Add(new CObjTriMesh, "Mesh left alone");
        Answer(CPreRegPtsDlg::IDOK, source, destination, {scan}, deletePartial);
        CORVAFixPtMatching matcher;
        ASSERT_EQ(matcher.PreRegisterSelectedPoints(), 0);
        EXPECT_EQ(presetDelete, 1);

        const std::vector<CORVAObject*> now = Objects();
        std::string label;
        EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Pre-Registration");
        EXPECT_NE(std::find(now.begin(), now.end(), lonely), now.end());
        EXPECT_EQ(std::find(now.begin(), now.end(), scan), now.end());
        // The original source leaves the document for both values of the flag; the flag decides
        // about the destination.
        EXPECT_EQ(std::find(now.begin(), now.end(), source), now.end());
        const bool destinationKept = std::find(now.begin(), now.end(), destination) != now.end();
        EXPECT_EQ(destinationKept, deletePartial == 0);
        // The scan's copy moved by the motion of the picks.
        const CObjPtCloud* moved = nullptr;
        for (CORVAObject* o : now)
            if (o->GetName() == "Scan")
                moved = static_cast<const CObjPtCloud*>(o);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->GetStatus(), "Pre-Registrated");
        // The scan has left the document, but the undo step still holds it with its old
        // coordinates, so it can be read here.
        const CObjPtCloud expected = Moved(*scan, m);
        EXPECT_LT(matcher.ComputePairDistance(*moved, expected), 1e-4f);
        EXPECT_NE(td.LogText().find("rotMat[1][0] = "), std::string::npos);
        // The degree sign is expected as the single byte B0, not as its two-byte UTF-8 form.
        EXPECT_NE(td.LogText().find("A = 90.0\xB0"), std::string::npos);
        td.doc.m_Undo.Undo();
        // Four means that the originals are back and the moved copies are gone.
        EXPECT_EQ(Objects().size(), 4u);
    }
}

TEST_F(SelectedPointsTest, CancelAndARefusedStartChangeNothing)
{
    // The first two source points coincide, so the start transform is refused even after OK.
    CObjPtCloud* source = Add(new CObjPtCloud(Cloud({kPicks[0], kPicks[0], kPicks[2]})), "Source picks");
    CObjPtCloud* destination = Add(new CObjPtCloud(Cloud({kPicks[0], kPicks[1], kPicks[2]})), "Destination picks");
    // An existing step makes a stray one visible: had the call opened its own, the label would no
    // longer be "Earlier".
    td.doc.BeginUndoStep("Earlier");
    td.doc.m_Undo.AddCreatedObjectId(static_cast<int>(source->GetId()));
    const std::vector<CORVAObject*> before = Objects();
    struct Case {
        int result;
        int32_t code;
    };
    // Cancel gives -2 and a refused start -3. Deleting the partial clouds is asked for in both
    // cases and must not happen.
    for (const Case& c : {Case{CPreRegPtsDlg::IDCANCEL, -2}, Case{CPreRegPtsDlg::IDOK, -3}}) {
        SCOPED_TRACE(c.code);
        Answer(c.result, source, destination, {}, 1);
        CORVAFixPtMatching matcher;
        EXPECT_EQ(matcher.PreRegisterSelectedPoints(), c.code);
        EXPECT_EQ(Objects(), before);
        std::string label;
        EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Earlier");
    }
}

}   // namespace
