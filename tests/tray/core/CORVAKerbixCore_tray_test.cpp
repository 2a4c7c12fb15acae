// A tray order from scan to "MergedTray" on the synthetic jaw, through the
// wizard's steps 2 to 7 on a document, and the properties a laboratory needs
// of the result: a closed solid of one piece, free of self-intersections,
// with the set wall over the blocked-out model, and removable along the
// insertion direction.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

using namespace orvena::test;
using Vec = std::array<float, 3>;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec At(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// ---- one order ---------------------------------------------------------------------------------

struct Order {
    TrayOrderOptions options;
    int reached = 0;   // the step the driver stands on at the end
    Vec d{0.0f, 0.0f, 1.0f};
    int scanTriangles = 0;
    CObjTriMesh workModel, initialTray, mergedTray;
    CObjPtCloud innerBorder, boundary;
    // The implant's P, A, D of the channel, and the handle's far point.
    Vec channelP{}, channelA{};
    float channelD = 0.0f;
    Vec handleFarPoint{};
};

Order RunOrder(const TrayOrderOptions& options)
{
    orvena::platform::testing::TestServices services;
    TrayOrder document(options);
    Order order;
    order.options = options;
    document.RunTo(8);
    order.reached = document.Driver().step;
    if (document.Find<CObjPtCloud>("OptDir"))
        order.d = document.Direction();
    if (auto* scan = document.Find<CObjTriMesh>("ImportedModel"))
        order.scanTriangles = scan->GetNumTriangles();
    if (auto* work = document.Find<CObjTriMesh>("WorkModel"))
        order.workModel = *work;
    if (auto* initial = document.Find<CObjTriMesh>("InitialTray"))
        order.initialTray = *initial;
    if (auto* merged = document.Find<CObjTriMesh>("MergedTray"))
        order.mergedTray = *merged;
    if (auto* inner = document.Find<CObjPtCloud>("InnerBorderCurve"))
        order.innerBorder = *inner;
    if (auto* boundary = document.Find<CObjPtCloud>("TrayBoundaryCurve"))
        order.boundary = *boundary;
    if (document.ImplantPlaced() && options.channel) {
        order.channelP = document.Implant().position;
        order.channelA = document.Implant().axis;
        order.channelD = document.Implant().diameter;
    }
    order.handleFarPoint = document.HandleFarPoint();
    return order;
}

// Each order runs once per test program; the tests read its results.
const Order& CachedOrder(const std::string& name, const TrayOrderOptions& options)
{
    static std::map<std::string, std::unique_ptr<Order>> orders;
    auto& slot = orders[name];
    if (!slot)
        slot = std::make_unique<Order>(RunOrder(options));
    return *slot;
}

const std::vector<float> LibraryMaterial = {2.0f, 1.5f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f};

struct Configuration {
    const char* name;
    TrayOrderOptions options;
    // The general spacer and thickness the tray was built with.
    float spacer;
    float thickness;
};

Configuration Defaults() { return {"defaults", {}, 0.0f, 2.0f}; }
Configuration DentateDefaults()
{
    TrayOrderOptions o;
    o.dentate = true;
    return {"dentate defaults", o, 0.0f, 2.0f};
}
Configuration SpacerWithLocalArea()
{
    TrayOrderOptions o;
    o.spacer = "0.5";
    o.localArea = true;
    o.localSpacer = "1.0";
    return {"spacer 0.5 with a local area", o, 0.5f, 2.0f};
}
Configuration LibraryWithBeads()
{
    TrayOrderOptions o;
    o.library = LibraryMaterial;
    o.beadingOuter = 0.5f;
    return {"library material with beads", o, 0.0f, 2.0f};
}
Configuration HandleAndChannel()
{
    TrayOrderOptions o;
    o.spacer = "0.5";
    o.handle = true;
    o.implant = true;
    o.channel = true;
    return {"handle and channel", o, 0.5f, 2.0f};
}

const Order& OrderOf(const Configuration& c) { return CachedOrder(c.name, c.options); }

void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

class MergedTrayTest : public ::testing::TestWithParam<Configuration> {};

// ---- the properties of "MergedTray" -------------------------------------------------------------

TEST_P(MergedTrayTest, IsAClosedOrientedSolidOfOnePieceWithoutSelfIntersections)
{
    const Order& order = OrderOf(GetParam());
    ASSERT_EQ(order.reached, 8) << "the order stopped before the merged tray";
    ASSERT_GT(order.mergedTray.GetNumTriangles(), 0);
    EXPECT_EQ(SolidFaults(order.mergedTray, "merged_tray"), "");
}

// The strip along the rim that a library material's inner bead takes: the
// bead keeps what lies inside the no-go mesh, so it presses into the space
// under the tray, and its surface is no wall of the tray. Its curve lies
// the bead height + 0.1 in from the rim; 2.5 holds it with its width.
float BeadZone(const Configuration& c) { return c.options.library.empty() ? 0.0f : 2.5f; }

// The merged tray of the configuration's order with what it was built from.
TrayUnderTest UnderTest(const Configuration& c)
{
    const Order& order = OrderOf(c);
    TrayUnderTest t;
    t.tray = order.mergedTray;
    t.workModel = order.workModel;
    t.boundary = order.boundary;
    t.innerBorder = order.innerBorder;
    t.d = order.d;
    t.spacer = c.spacer;
    t.beadZone = BeadZone(c);
    t.channelP = order.channelP;
    t.channelA = order.channelA;
    t.channelD = order.channelD;
    return t;
}

void CheckWall(const Configuration& c)
{
    ASSERT_EQ(OrderOf(c).reached, 8);
    TrayUnderTest t = UnderTest(c);
    const WallFigures wall = MeasureWall(t);
    ASSERT_GT(wall.innerVertices, 100u);
    ASSERT_FALSE(wall.away.empty());
    EXPECT_GE(wall.thinnest, 0.45f) << wall.thin << " of " << wall.innerVertices
                                    << " inner vertices thinner, the thinnest " << wall.thinnestFromRim
                                    << " from the rim";
    EXPECT_NEAR(MedianOf(wall.away), c.thickness, 0.1f);
    if (!c.options.dentate && !c.options.handle && !c.options.channel && c.options.library.empty()) {
        const auto [low, high] = std::minmax_element(wall.away.begin(), wall.away.end());
        EXPECT_GE(*low, c.thickness - 0.25f);
        EXPECT_LE(*high, c.thickness + 0.1f);
    }
    // With a library material the bead takes the rim.
    if (t.beadZone == 0.0f) {
        ASSERT_FALSE(wall.rim.empty());
        EXPECT_NEAR(MedianOf(wall.rim), 1.5f, 0.3f) << "the edge thickness at the rim";
    }
}

TEST_P(MergedTrayTest, HasTheSetWallAlongItsInnerNormals) { CheckWall(GetParam()); }

void CheckCoverAndRemoval(const Configuration& c)
{
    ASSERT_EQ(OrderOf(c).reached, 8);
    TrayUnderTest t = UnderTest(c);
    const float allowed = std::max(c.spacer, c.options.localArea ? 1.0f : 0.0f) + 0.05f;
    const CoverFigures cover = MeasureCover(t, allowed);
    EXPECT_GT(cover.covered, t.workModel.GetNumPoints() / 4);
    EXPECT_EQ(cover.far, 0) << cover.Describe();
    EXPECT_EQ(cover.insideTray, 0) << cover.Describe();
    EXPECT_EQ(cover.blocked, 0) << cover.Describe();
}

TEST_P(MergedTrayTest, CoversTheWorkModelAtTheSpacerAndLiftsOffAlongTheInsertionDirection)
{
    CheckCoverAndRemoval(GetParam());
}

// The initial tray's resolution follows the model's tolerance, not the
// offsets' finer cell. The synthetic jaw's work model is finer than its
// scan: over a spacer both surfaces are reduced towards the model's
// resolution (the border zone keeps the offset's), at most four times the
// model's triangles; over a zero spacer the outer surface keeps the
// offset's.
TEST_P(MergedTrayTest, TheInitialTrayFollowsTheModelsResolution)
{
    const Configuration& c = GetParam();
    const Order& order = OrderOf(c);
    ASSERT_EQ(order.reached, 8);
    ASSERT_GT(order.scanTriangles, 0);
    const int model = order.workModel.GetNumTriangles();
    const int initial = order.initialTray.GetNumTriangles();
    std::cout << "[ counts   ] " << c.name << ": scan " << order.scanTriangles << ", work model " << model
              << ", initial tray " << initial << "\n";
    EXPECT_LE(initial, (c.spacer > 0.0f ? 4 : 5) * model);
}

INSTANTIATE_TEST_SUITE_P(Orders, MergedTrayTest,
                         ::testing::Values(Defaults(), DentateDefaults(), SpacerWithLocalArea(), LibraryWithBeads(),
                                           HandleAndChannel()),
                         [](const ::testing::TestParamInfo<Configuration>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(MergedTrayAttachments, TheChannelIsOpenAndTheHandleIsPartOfTheTray)
{
    const Order& order = OrderOf(HandleAndChannel());
    ASSERT_EQ(order.reached, 8);
    ASSERT_GT(order.channelD, 0.0f) << "no implant was placed";
    CObjTriMesh tray = order.mergedTray;
    // No material within D/2 - 0.05 of the channel's axis from P outwards.
    const float radius = 0.5f * order.channelD - 0.05f;
    for (const CORVAPt& p : tray.m_vPoints) {
        const Vec r = Sub(At(p), order.channelP);
        const float along = Dot(r, order.channelA);
        if (along < 0.0f || along > 40.0f)
            continue;
        ASSERT_GE(Length(Sub(r, Vec{along * order.channelA[0], along * order.channelA[1], along * order.channelA[2]})),
                  radius)
            << "tray material in the channel";
    }
    Vec hit;
    EXPECT_FALSE(FirstLineHit(tray, order.channelP, order.channelA, hit)) << "the channel's axis crosses the tray";
    EXPECT_TRUE(InsideClosedMesh(tray, order.handleFarPoint)) << "the handle is not part of the merged tray";
}

}   // namespace

// ---- the wizard's steps on the document ---------------------------------------------------------

TEST(TrayOrderSteps, AMergeWithoutAttachmentsOrChannelsCopiesTheInitialTray)
{
    const Order& order = OrderOf(Defaults());
    ASSERT_EQ(order.reached, 8);
    ASSERT_EQ(order.mergedTray.GetNumPoints(), order.initialTray.GetNumPoints());
    ASSERT_EQ(order.mergedTray.GetNumTriangles(), order.initialTray.GetNumTriangles());
    for (int i = 0; i < order.initialTray.GetNumPoints(); ++i) {
        const CORVAPt &p = order.mergedTray.m_vPoints[static_cast<size_t>(i)],
                      &q = order.initialTray.m_vPoints[static_cast<size_t>(i)];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << i;
    }
}

TEST(TrayOrderSteps, EveryStepIsSkippedOnceItsResultExists)
{
    orvena::platform::testing::TestServices services;
    TrayOrder document(Defaults().options);
    ASSERT_TRUE(document.RunTo(8));
    std::vector<const CORVAObject*> before;
    for (const CORVAObject* o = document.Doc().GetObjects().GetFirst(); o; o = o->GetNext())
        before.push_back(o);
    const size_t autosaves = document.Driver().autosaves.size();
    // Back to the import step and Next again: nothing is computed twice.
    document.Driver().step = 2;
    ASSERT_TRUE(document.RunTo(9));
    std::vector<const CORVAObject*> after;
    for (const CORVAObject* o = document.Doc().GetObjects().GetFirst(); o; o = o->GetNext())
        after.push_back(o);
    EXPECT_EQ(after, before);
    EXPECT_EQ(document.Driver().autosaves.size(), autosaves);
    EXPECT_EQ(services.status.GetText(0), "Ready");
}

// An implant tilted 22° from d cannot be pulled off along it: with a library
// material the wizard asks question 480.
class ImplantQuestionTest : public ::testing::Test {
protected:
    static TrayOrderOptions Options(bool library)
    {
        TrayOrderOptions o;
        if (library)
            o.library = LibraryMaterial;
        o.implant = true;
        o.implantTilt = 22.0f;
        return o;
    }
    static constexpr const char* Question =
        "The angles of the implant cylinders cause insertion problems. Do you want to expand the insertion?";

    orvena::platform::testing::TestServices services;
};

TEST_F(ImplantQuestionTest, CancelStaysOnTheBlockOutStepAndNoBuildsWithTheCylinderAsItIs)
{
    TrayOrder document(Options(true));
    ASSERT_TRUE(document.RunTo(4));
    services.ui.ExpectMessage(Question, orvena::platform::MsgResult::Cancel);
    EXPECT_FALSE(document.RunTo(5));
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(document.Driver().step, 4);
    EXPECT_EQ(document.Find<CObjTriMesh>("WorkModel"), nullptr);
    EXPECT_EQ(document.Driver().implantConflicts, 1);
    EXPECT_GT(document.Driver().previewsShown, 0);

    services.ui.ExpectMessage(Question, orvena::platform::MsgResult::No);
    ASSERT_TRUE(document.RunTo(5));
    EXPECT_TRUE(services.ui.Done());
    auto* work = document.Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    const MeshCheck check = CheckMesh(*work);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
}

TEST_F(ImplantQuestionTest, YesExtendsTheCylinderAndTheUserDefinedMaterialIsNotAsked)
{
    TrayOrder extended(Options(true));
    services.ui.ExpectMessage(Question, orvena::platform::MsgResult::Yes);
    ASSERT_TRUE(extended.RunTo(5));
    EXPECT_TRUE(services.ui.Done());

    TrayOrder kept(Options(false));
    ASSERT_TRUE(kept.RunTo(5));
    EXPECT_EQ(kept.Driver().implantConflicts, 0);
    // The extension fills the space under the tilted cylinder: more volume.
    EXPECT_GT(SignedVolume(*extended.Find<CObjTriMesh>("WorkModel")),
              SignedVolume(*kept.Find<CObjTriMesh>("WorkModel")) + 1.0);
}

// Steps on objects placed in the document by hand: the protocol around the
// core's operations.
class TrayStepsOnPlacedObjects : public ::testing::Test {
protected:
    TrayStepsOnPlacedObjects()
    {
        const Vec d{0.0f, 0.0f, 1.0f};
        CObjPtCloud direction;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        direction.m_vPoints.push_back(CORVAPt::At(origin, 0, d.data()));
        direction.m_vPoints.push_back(CORVAPt::At(origin, 0, d.data()));
        Add(new CObjPtCloud(direction), "OptDir");
    }

    template <class Object>
    Object* Add(Object* object, const char* name)
    {
        object->SetName(name);
        doc.AddObject(nullptr, object, 0);
        return object;
    }
    int Count() const { return doc.GetObjects().GetCount(); }

    orvena::platform::testing::TestServices services;
    ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    TrayStepDriver driver{doc};
};

TEST_F(TrayStepsOnPlacedObjects, TheContourStepMarksAFreshCurveOnce)
{
    CObjPtCloud curve = MakeLoopAround({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 5.0f, 20);
    auto* contour = Add(new CObjPtCloud(curve), "TrayBoundaryCurve");
    contour->SetObjectTag(-1893);
    driver.step = 5;
    driver.edgeThickness = 1.25f;
    ASSERT_TRUE(driver.Next());
    EXPECT_EQ(contour->GetObjectTag(), 1893);
    for (const CORVAPt& p : contour->m_vPoints)
        ASSERT_TRUE(p.nx == 1.25f && p.ny == 0.0f && p.nz == 0.0f);
    EXPECT_EQ(driver.autosaves, std::vector<int>{1});
    // A processed curve keeps its values.
    driver.step = 5;
    driver.edgeThickness = 3.0f;
    ASSERT_TRUE(driver.Next());
    EXPECT_EQ(contour->m_vPoints[0].nx, 1.25f);
    EXPECT_EQ(driver.autosaves, std::vector<int>{1});
}

TEST_F(TrayStepsOnPlacedObjects, AnInvalidDesignFieldShowsItsMessageAndComputesNothing)
{
    Add(new CObjTriMesh(MakeSphere(20, 40, 10.0f)), "WorkModel");
    Add(new CObjPtCloud(MakeLoopAround({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, 60)), "TrayBoundaryCurve");
    const int count = Count();
    for (std::string TrayStepDriver::*field :
         {&TrayStepDriver::spacerField, &TrayStepDriver::thicknessField, &TrayStepDriver::localSpacerField}) {
        driver.step = 6;
        // Moved in from temporaries: g++ 12 at -O3 misreads a literal's
        // assignment here as an overlapping copy (-Wrestrict).
        driver.spacerField = std::string("0");
        driver.thicknessField = std::string("2");
        driver.localSpacerField = std::string("0");
        driver.*field = std::string("mm");
        services.ui.ExpectMessage("Invalid parameters!");
        EXPECT_FALSE(driver.Next());
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(driver.step, 6);
        EXPECT_EQ(Count(), count);
    }
}

TEST_F(TrayStepsOnPlacedObjects, AFailedDesignLeavesNoneOfItsObjects)
{
    Add(new CObjTriMesh(MakeSphere(20, 40, 10.0f)), "WorkModel");
    // The boundary lies nowhere near the model: nothing to clip.
    Add(new CObjPtCloud(MakeLoopAround({100.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f}, 8.0f, 60)), "TrayBoundaryCurve");
    const int count = Count();
    driver.step = 6;
    services.ui.ExpectMessage("Error calculating initial basis!");
    EXPECT_FALSE(driver.Next());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(driver.step, 6);
    EXPECT_EQ(Count(), count);
    for (const char* name : {"InitialTray", "NoGoArea", "BeadingNoGo", "InnerBorderCurve", "OuterBorderCurve"})
        EXPECT_EQ(doc.GetObjects().FindByName(name), nullptr) << name;
    EXPECT_TRUE(driver.autosaves.empty());
}

TEST_F(TrayStepsOnPlacedObjects, AnAttachmentOffTheTrayFailsTheMergeAndOneOnItJoins)
{
    Add(new CObjTriMesh(MakeSphere(30, 60, 6.0f)), "WorkModel");
    Add(new CObjTriMesh(MakeIcosphere(4, 10.0f)), "InitialTray");
    auto* handle = Add(new CObjTriMesh(MakeIcosphere(3, 3.0f, 0.0f, 0.0f, 30.0f)), "Attachment");
    const int count = Count();
    driver.step = 7;
    services.ui.ExpectMessage("Error merging basis!");
    EXPECT_FALSE(driver.Next());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(driver.step, 7);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(doc.GetObjects().FindByName("MergedTray"), nullptr);

    // Moved onto the tray's top it becomes part of the merged tray.
    for (CORVAPt& p : handle->m_vPoints)
        p.z -= 19.0f;
    handle->ComputeBoundingBox();
    handle->DeleteMeshGrid();
    ASSERT_TRUE(driver.Next());
    auto* merged = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("MergedTray"));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetColor(), 0x8C96E6u);
    std::vector<int32_t> parts;
    CORVAMeshFunc().LabelParts(*merged, parts);
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_TRUE(InsideClosedMesh(*merged, {0.0f, 0.0f, 13.5f})) << "the handle's top";
    EXPECT_EQ(driver.autosaves, std::vector<int>{1});
    EXPECT_EQ(driver.step, 8);

    // The modification step computes nothing and advances; the last step is
    // not the core's.
    ASSERT_TRUE(driver.Next());
    EXPECT_EQ(driver.step, 9);
    EXPECT_EQ(Count(), count + 1);
    EXPECT_FALSE(driver.Next());
}

TEST_F(TrayStepsOnPlacedObjects, CylindersThatCannotBeAddedFailTheBlockOutStepWithTheirMessage)
{
    // An "ImpCyl" that is no mesh cannot be united with the wax (481); the
    // merge is not reached and nothing is added.
    Add(new CObjTriMesh(MakeSphere(20, 40, 10.0f)), "MatModel");
    Add(new CObjTriMesh(MakeSphere(20, 40, 10.0f)), "WaxModel");
    Add(new CObjPtCloud(MakeLoopAround({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2.0f, 12)), "ImpCyl");
    const int count = Count();
    driver.step = 4;
    services.ui.ExpectMessage("Error adding implant cylinders!");
    EXPECT_FALSE(driver.Next());
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(driver.step, 4);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(doc.GetObjects().FindByName("WorkModel"), nullptr);
    EXPECT_TRUE(driver.autosaves.empty());
}

TEST(TrayOrderSteps, ALibraryMaterialGivesTheBeadsItsFourthAndFifthValue)
{
    const Order& order = OrderOf(LibraryWithBeads());
    ASSERT_EQ(order.reached, 8);
    ASSERT_GT(order.innerBorder.GetNumPoints(), 0);
    // Inner bead thickness 1.0 and height 1.2: 1000 µm in the low 16 bits,
    // half the height, 600 µm, in the high 16.
    for (const CORVAPt& p : order.innerBorder.m_vPoints)
        ASSERT_EQ(p.tag, (600 << 16) | 1000);
}
