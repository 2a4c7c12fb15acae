// The curve-aligned inlay detector's own operations beside its stages: the
// preparation's axis with its tilt limit, the kept copies of the slices, the
// lookup of a second cloud in the document, and the base alignment.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

// Radians in one degree: multiplied to pass an angle to the trigonometric functions, divided by to
// read the result of acos in degrees.
constexpr float Degree = 3.14159265f / 180.0f;

TEST(InlayCurveAxis, TiltIsLimitedToFifteenDegrees)
{
    // The base finder's direction is good to about a degree on this block;
    // the limit turns it to 15 degrees exactly.
    struct Case {
        float lean, tilt, tolerance;
    };
    // A lean of 10 is under the limit and comes back as measured, within a degree. A lean of 20 is
    // turned back to 15, and that result is checked to a thousandth because it no longer depends
    // on the measurement.
    for (const Case c : {Case{0.0f, 0.0f, 1.0f}, Case{10.0f, 10.0f, 1.0f}, Case{20.0f, 15.0f, 1e-3f}}) {
        SCOPED_TRACE(c.lean);
        CavityShape shape;
        shape.tiltDegrees = c.lean;
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
        CORVAPLDetectionInlay3 detector;
        float point[3], direction[3], tilt = -1.0f, angleX = 0.0f, angleY = 0.0f;
        ASSERT_EQ(detector.FindAxis(&cloud, point, direction, tilt, angleX, angleY), 0);
        EXPECT_NEAR(tilt, c.tilt, c.tolerance);
        // The tilt is worked out again from the direction, so the reported number and the vector
        // must agree. The clamp keeps acos defined if rounding puts the z part slightly above 1.
        EXPECT_NEAR(std::acos(std::clamp(direction[2], -1.0f, 1.0f)) / Degree, c.tilt, std::max(c.tolerance, 0.01f));
        EXPECT_NEAR(std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]),
                    1.0f, 1e-4f);
        // The shape leans about the x axis: the direction stays in the y-z plane.
        EXPECT_NEAR(direction[0], 0.0f, 0.01f);
    }
}

TEST(InlayCurveAxis, OnlyAPointCloudHasAnAxis)
{
    CavityShape shape;
    CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.1f);
    CORVAPLDetectionInlay3 detector;
    // All outputs start at 7, so the checks below show that a refused object leaves the caller's
    // values untouched.
    float point[3] = {7, 7, 7}, direction[3] = {7, 7, 7}, tilt = 7.0f, angleX = 7.0f, angleY = 7.0f;
    EXPECT_EQ(detector.FindAxis(&mesh, point, direction, tilt, angleX, angleY), -1);
    // A null object is a permitted input and is answered with -1, like an object of the wrong
    // type.
    EXPECT_EQ(detector.FindAxis(nullptr, point, direction, tilt, angleX, angleY), -1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(point[c], 7.0f);
        EXPECT_EQ(direction[c], 7.0f);
    }
    EXPECT_EQ(tilt, 7.0f);
    EXPECT_EQ(angleX, 7.0f);
    // A cloud without a base has none either.
    CObjPtCloud bar;
    // Fifty points on one straight line from x = 0 to 0.98. They span no surface, so the finder
    // has nothing to take a direction from.
    for (int i = 0; i < 50; ++i) {
        CORVAPt p;
        p.x = 0.02f * static_cast<float>(i);
        bar.AddPoint(p);
    }
    bar.ComputeBoundingBox();
    // Here the cloud is handed over directly, past the type check, so the -1 comes from the search
    // for the base itself.
    EXPECT_EQ(detector.FindAxisOfCloud(bar, point, direction, tilt, angleX, angleY), -1);
    EXPECT_EQ(point[0], 7.0f);
}

TEST(InlayCurveDetector, BaseAlignmentMovesThePointToTheOriginAndTheDirectionUp)
{
    CORVAPLDetectionInlay3 detector;
    const float point[3] = {1.0f, -2.0f, 0.5f};
    // A unit vector leaning 20 degrees from z towards y. Its length of 1 is what lets the rotated
    // vector be compared with (0, 0, 1).
    const float direction[3] = {0.0f, std::sin(20.0f * Degree), std::cos(20.0f * Degree)};
    float R[9], t[3];
    detector.ComputeBaseAlignment(point, direction, R, t);
    for (int r = 0; r < 3; ++r) {
        // R is stored by rows and the map is R p + t. The point takes the translation and must
        // land on 0 in all three rows; the direction is only rotated, so t is absent from the next
        // check.
        EXPECT_NEAR(R[3 * r] * point[0] + R[3 * r + 1] * point[1] + R[3 * r + 2] * point[2] + t[r], 0.0f, 1e-5f);
        EXPECT_NEAR(R[3 * r] * direction[0] + R[3 * r + 1] * direction[1] + R[3 * r + 2] * direction[2],
                    r == 2 ? 1.0f : 0.0f, 1e-5f);
    }
}

TEST(InlayCurveDetector, StoredSlicesAreDeepCopiesTypedOne)
{
    // The first slice has a section and candidates but no polyline, the second only a polyline.
    // Between them they show that present clouds are copied and missing ones stay null.
    std::vector<CORVAPLInlaySlice> slices(2);
    slices[0].Section = std::make_unique<CObjPtCloud>();
    slices[0].Section->AddPoint(CORVAPt());
    slices[0].Candidates = std::make_unique<CObjPtCloud>();
    slices[0].CandidateKinds = {9};
    slices[0].PointLabels = {0, 3};
    slices[0].PointValues = {1.0f, 2.0f};
    slices[0].Rotation[4] = 0.5f;
    slices[0].Translation[2] = 4.0f;
    slices[0].TrackPoint.x = 3.0f;
    slices[0].TrackPoint.tag = 5;
    slices[0].SmoothPoint.y = 2.0f;
    slices[0].State = -1;
    slices[0].StateValue = 0.7f;
    slices[0].StateIndex = 3;
    slices[1].Polyline = std::make_unique<CObjPtCloud>();
    CORVAPLDetectionInlay3 detector;
    // Five old entries in the list, so the size of 2 afterwards shows that storing replaces what
    // was there.
    detector.SliceList.resize(5);
    detector.StoreSlices(slices);
    ASSERT_EQ(detector.SliceList.size(), 2u);
    const CORVAPLInlaySlice& kept = detector.SliceList[0];
    ASSERT_TRUE(kept.Section);
    // A different address with the same content: the kept slice owns its own cloud and stays valid
    // when the working slices are changed or destroyed.
    EXPECT_NE(kept.Section.get(), slices[0].Section.get());
    EXPECT_EQ(kept.Section->GetNumPoints(), 1);
    EXPECT_TRUE(kept.Candidates);
    EXPECT_FALSE(kept.Polyline);
    EXPECT_EQ(kept.CandidateKinds, std::vector<int32_t>{9});
    EXPECT_EQ(kept.PointLabels, (std::vector<int32_t>{0, 3}));
    // The angles are not carried over, although labels, kinds, frame and both track points are.
    EXPECT_TRUE(kept.PointValues.empty());
    EXPECT_EQ(kept.Rotation[4], 0.5f);
    EXPECT_EQ(kept.Translation[2], 4.0f);
    EXPECT_EQ(kept.TrackPoint.x, 3.0f);
    EXPECT_EQ(kept.TrackPoint.tag, 5);
    EXPECT_EQ(kept.SmoothPoint.y, 2.0f);
    // State, StateValue and StateIndex are set to 1, 0 and 0 and not copied; even the invalid
    // slice with -1 is kept as 1. The type found by the analysis therefore cannot be read from the
    // stored list.
    EXPECT_EQ(kept.State, 1);
    EXPECT_EQ(kept.StateValue, 0.0f);
    EXPECT_EQ(kept.StateIndex, 0);
    EXPECT_TRUE(detector.SliceList[1].Polyline);
    EXPECT_EQ(detector.SliceList[1].State, 1);
}

TEST(InlayCurveDetector, OtherCloudIsTheFirstCloudThatIsNotTheGivenOne)
{
    orvena::test::ToolDocument doc;
    auto* mesh = new CObjTriMesh(orvena::test::MakeCavityMesh(CavityShape(), 0.5f));
    auto* first = new CObjPtCloud;
    auto* second = new CObjPtCloud;
    // The mesh is added first, so the lookup has to pass over an object of another type before it
    // meets a cloud.
    doc.doc.AddObject(nullptr, mesh, 0);
    doc.doc.AddObject(nullptr, first, 0);
    doc.doc.AddObject(nullptr, second, 0);
    CORVAPLDetectionInlay3 detector;
    // The lookup goes through the detector's document pointer, which must be set before the first
    // call.
    detector.m_pDoc = &doc.doc;
    CObjPtCloud* x = nullptr;
    CObjPtCloud* y = nullptr;
    // Both outputs receive the same cloud. Asked with the first cloud it gives the second, and the
    // other way round, so the order in the document matters only among the remaining clouds.
    ASSERT_EQ(detector.FindOtherCloud(first, x, y), 0);
    EXPECT_EQ(x, second);
    EXPECT_EQ(y, second);
    ASSERT_EQ(detector.FindOtherCloud(second, x, y), 0);
    EXPECT_EQ(x, first);
    // The object is taken out of the document before it is deleted, so the document holds no
    // dangling pointer when the next lookup walks through its objects.
    doc.doc.GetObjects().RemoveById(second->GetId());
    delete second;
    // Cleared so that the last check can tell a failed lookup from a leftover result: with just
    // the mesh and the given cloud remaining, -1 is returned and x stays null.
    x = y = nullptr;
    EXPECT_EQ(detector.FindOtherCloud(first, x, y), -1);
    EXPECT_EQ(x, nullptr);
}

}   // namespace
