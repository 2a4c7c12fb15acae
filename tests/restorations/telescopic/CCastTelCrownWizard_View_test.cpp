#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TelCrownViewFixture.h"
#include "objects/document/CORVAView.h"
#include "restorations/cast/CCastLibToothPlacement.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::MsgResult;
using orvena::test::telcrown_wizard::ClientOf;
using orvena::test::telcrown_wizard::kHalf;
using orvena::test::telcrown_wizard::kHeight;
using orvena::test::telcrown_wizard::kWidth;
using orvena::test::telcrown_wizard::PictureOf;
using orvena::test::telcrown_wizard::ViewTest;
using orvena::test::telcrown_wizard::WizardTest;
using Wizard = CCastTelCrownWizardDlg;

// ---- which objects each page shows ------------------------------------------------------

struct PageCase {
    // Becomes the suffix of the generated test name, so labels have to be unique and made of
    // letters, digits or underscores.
    const char* label;
    int step;
    bool anatomic = false, bandSkipped = false, partial = true;
    // Names the objects that change: those in hidden go from visible to hidden, those in shown
    // from hidden to visible. An object in neither set must keep whatever visibility it had.
    std::set<std::string> hidden, shown;
    // Null: distanceList stays as it was.
    std::vector<std::string> listed = {"(unchanged)"};
};

class PageObjectsTest : public ViewTest, public ::testing::WithParamInterface<PageCase> {};

// Runs ShowStepObjects twice on a full set of objects, once with all visible and once with all
// hidden. One pass alone could not tell an object that the page sets from one that it leaves
// alone.
TEST_P(PageObjectsTest, HidesAndShowsItsObjectsAndSetsTheDistanceList)
{
    const PageCase& c = GetParam();
    std::map<std::string, CORVAObject*> byName;
    // Fills the wizard's member and the map under the same name, so the names in the table, the
    // object names and the failure messages agree. The member is taken by reference because the
    // wizard itself must hold the pointer.
    auto mesh = [&](CObjTriMesh*& member, const char* name) {
        member = AddStandIn<CObjTriMesh>(name);
        byName[name] = member;
    };
    auto cloud = [&](CObjPtCloud*& member, const char* name) {
        member = AddStandIn<CObjPtCloud>(name);
        byName[name] = member;
    };
    Wizard& w = *wizard;
    cloud(w.zoneLine1, "zoneLine1");
    cloud(w.zoneLine2, "zoneLine2");
    mesh(w.innerCrown, "innerCrown");
    mesh(w.drawCap, "drawCap");
    cloud(w.innerLimitCurve, "innerLimitCurve");
    mesh(w.minWall, "minWall");
    cloud(w.outerLimitCurve, "outerLimitCurve");
    mesh(w.outerCrown, "outerCrown");
    mesh(w.libraryCrown, "libraryCrown");
    cloud(w.bandCurve, "bandCurve");
    mesh(w.lingualBand, "lingualBand");
    mesh(w.freeFormedCrown, "freeFormedCrown");
    cloud(w.reductionAreaCurve, "reductionAreaCurve");
    mesh(w.reductionAreaDisplay, "reductionAreaDisplay");
    mesh(w.reducedCrown, "reducedCrown");
    mesh(w.transpaHull, "transpaHull");
    // Without valid zones the wizard leaves the zone lines alone, and the rows that hide or show
    // them would fail.
    w.zonesValid = true;
    w.step = c.step;
    w.anatomicOuter = c.anatomic;
    w.bandSkipped = c.bandSkipped;
    w.partialReduction = c.partial;
    // An object that none of the table's names refer to. If it is still in distanceList after the
    // call, the page did not replace the list.
    CORVAObject* marker = model;

    // Everything visible: exactly the hidden column goes.
    for (int visible : {1, 0}) {
        for (auto& [name, o] : byName)
            o->SetVisible(visible);
        // Put back before each pass, so the list that is read after the loop comes from the last
        // call alone.
        w.distanceList = {marker};
        w.ShowStepObjects();
        for (auto& [name, o] : byName) {
            // For example, on the first page innerCrown is in hidden: starting at 1 it must end at
            // 0, and starting at 0 it must stay 0. zoneLine1 is in shown, so it stays 1 in the
            // first pass and goes from 0 to 1 in the second.
            const bool changes = visible ? c.hidden.count(name) != 0 : c.shown.count(name) != 0;
            EXPECT_EQ(o->GetVisible(), changes ? 1 - visible : visible) << name << " from " << visible;
        }
    }
    // Turns the list into names for the comparison. Order counts, since vectors are compared: the
    // band page must list outerCrown before lingualBand.
    std::vector<std::string> listed;
    for (CORVAObject* o : w.distanceList)
        listed.push_back(o == marker ? "(unchanged)" : o->GetName());
    EXPECT_EQ(listed, c.listed);
}

// Each row gives label, step, anatomic, bandSkipped, partial, hidden, shown and, where the page
// sets it, the distance list. Steps 2, 3 and 5 have two rows because a flag changes their outcome.
// With the band skipped, for instance, the band and its curve are neither shown nor hidden, yet
// lingualBand is still listed. With full reduction the area objects are left as they are.
const PageCase kPages[] = {
    {"InnerSurface",
     0,
     false,
     false,
     true,
     {"innerCrown", "drawCap", "minWall", "innerLimitCurve"},
     {"zoneLine1", "zoneLine2"}},
    {"MinimumWall",
     1,
     false,
     false,
     true,
     {"zoneLine1", "zoneLine2", "minWall", "outerLimitCurve", "libraryCrown"},
     {"innerCrown", "drawCap", "innerLimitCurve"}},
    {"OuterOffset",
     2,
     false,
     false,
     true,
     {"innerLimitCurve", "outerCrown", "bandCurve", "lingualBand", "freeFormedCrown", "libraryCrown", "minWall"},
     {"outerLimitCurve", "innerCrown", "drawCap"}},
    {"OuterAnatomic",
     2,
     true,
     false,
     true,
     {"innerLimitCurve", "outerCrown", "bandCurve", "lingualBand", "freeFormedCrown", "outerLimitCurve", "innerCrown"},
     {"libraryCrown", "minWall", "drawCap"},
     {"libraryCrown"}},
    {"Band",
     3,
     false,
     false,
     true,
     {"innerCrown", "outerLimitCurve", "libraryCrown", "minWall", "drawCap"},
     {"outerCrown", "bandCurve", "lingualBand"},
     {"outerCrown", "lingualBand"}},
    {"BandSkipped",
     3,
     false,
     true,
     true,
     {"innerCrown", "outerLimitCurve", "libraryCrown", "minWall", "drawCap"},
     {"outerCrown"},
     {"outerCrown", "lingualBand"}},
    {"Freeforming",
     4,
     true,
     false,
     true,
     {"innerCrown", "outerLimitCurve", "libraryCrown", "freeFormedCrown", "reductionAreaDisplay", "reductionAreaCurve"},
     {"outerCrown", "minWall", "drawCap"},
     {"outerCrown"}},
    {"PartialReduction",
     5,
     true,
     false,
     true,
     {"outerCrown", "minWall", "reducedCrown", "transpaHull"},
     {"freeFormedCrown", "reductionAreaDisplay", "reductionAreaCurve"},
     {"freeFormedCrown"}},
    {"FullReduction",
     5,
     true,
     false,
     false,
     {"outerCrown", "minWall", "reducedCrown", "transpaHull"},
     {"freeFormedCrown"},
     {"freeFormedCrown"}},
    {"Evaluation",
     6,
     true,
     false,
     true,
     {"freeFormedCrown", "reductionAreaDisplay", "reductionAreaCurve"},
     {"reducedCrown", "transpaHull"},
     {"reducedCrown"}},
};

INSTANTIATE_TEST_SUITE_P(Steps, PageObjectsTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.label; });

// Calls ShowStepObjects while most members are null, which it has to tolerate on the steps tried
// here.
TEST_F(ViewTest, PagesSkipMissingObjectsAndLogTheirStep)
{
    td.CaptureLog();
    Wizard& w = *wizard;
    // Zone lines that failed are not touched; nothing else exists.
    w.zoneLine1 = AddStandIn<CObjPtCloud>("a zone line left from before");
    // Hidden beforehand because step 0 would show a zone line if zonesValid were true. Staying at
    // 0 is therefore the proof that it was skipped.
    w.zoneLine1->SetVisible(0);
    w.zonesValid = false;
    w.step = 0;
    w.ShowStepObjects();
    EXPECT_EQ(w.zoneLine1->GetVisible(), 0);
    w.zoneLine1 = nullptr;
    // The anatomic outer page without a library crown lists nothing.
    w.step = 2;
    w.anatomicOuter = true;
    // Starts with an entry so that the empty list afterwards shows the page cleared it, not that
    // it was empty all along.
    w.distanceList = {model};
    w.ShowStepObjects();
    EXPECT_TRUE(w.distanceList.empty());
    // The line break in the search text ends the number, so a longer number that starts with the
    // same digit cannot match.
    EXPECT_NE(td.LogText().find("SH-Cnt: 0\n"), std::string::npos) << td.LogText();
    EXPECT_NE(td.LogText().find("SH-Cnt: 2\n"), std::string::npos);
}

// ---- the library crown: wheel and drags -------------------------------------------------

// A 2 mm cube as the placed library crown, its frame the world's axes
// through the cube's centre.
class LibraryCrownTest : public ViewTest {
protected:
    // Brings the wizard to the state in which it handles the library crown itself: step 2,
    // anatomicOuter set and a crown present. The base set-up has to run first, and Alive is
    // asserted before the wizard is used.
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(Alive());
        CObjTriMesh cube = orvena::test::MakeCube(2.0f);
        cube.ComputeBoundingBox();
        wizard->libraryCrown = AddStandIn<CObjTriMesh>("Library Crown", new CObjTriMesh(cube));
        wizard->libraryCrown->ComputeBoundingBox();
        const float* b = wizard->libraryCrown->m_fBBox;
        // The box holds minimum and maximum in pairs per axis, so axis k uses entries 2k and 2k+1.
        // The centre is their mean and must match the crown, since the tests expect scaling and
        // turning relative to it.
        for (int k = 0; k < 3; ++k)
            wizard->crown.m_LibCenter[k] = 0.5f * (b[2 * k] + b[2 * k + 1]);
        // Serves as the later result that an edit of the library crown has to discard.
        wizard->outerCrown = AddStandIn<CObjTriMesh>("Outer Crown");
        wizard->step = 2;
        wizard->anatomicOuter = true;
        // Clears all four axis buttons, so a test scales, turns or moves along just the axes it
        // checks itself.
        for (int id :
             {Wizard::IdAxisBuccalLingual, Wizard::IdAxisMesialDistal, Wizard::IdAxisOcclusal, Wizard::IdAxisFree})
            wizard->GetWindow()->SetCheck(id, 0);
    }

    // Adds to the checks already set and clears none, so repeated calls combine axes.
    void Check(std::initializer_list<int> ids)
    {
        for (int id : ids)
            wizard->GetWindow()->SetCheck(id, 1);
    }

    // Recomputes the box first because the edits change the points, and a box from before would
    // hide the change.
    std::array<float, 3> Extent()
    {
        wizard->libraryCrown->ComputeBoundingBox();
        const float* b = wizard->libraryCrown->m_fBBox;
        return {b[1] - b[0], b[3] - b[2], b[5] - b[4]};
    }
    std::array<float, 3> Centre()
    {
        wizard->libraryCrown->ComputeBoundingBox();
        const float* b = wizard->libraryCrown->m_fBBox;
        return {0.5f * (b[0] + b[1]), 0.5f * (b[2] + b[3]), 0.5f * (b[4] + b[5])};
    }
};

struct WheelCase {
    const char* label;
    std::vector<int> checked;
    int step;
    int flags;
    int delta;
    // The expected return value of OnMouseWheel. False means the wheel is left to the view, which
    // zooms. The test also uses it as the expected answer to whether the outer crown was
    // discarded.
    bool consumed;
    // Ratio of the extent after the wheel to the extent before it; 1.0 means the axis is
    // unchanged.
    std::array<float, 3> scale;   // of x, y, z
};

class LibraryWheelTest : public LibraryCrownTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(LibraryWheelTest, ANotchScalesAlongTheCheckedAxesAndDiscardsTheOuterCrown)
{
    const WheelCase& c = GetParam();
    for (int id : c.checked)
        Check({id});
    wizard->step = c.step;
    const std::array<float, 3> before = Extent();
    EXPECT_EQ(wizard->OnMouseWheel(c.flags, c.delta, 200, 200), c.consumed);
    const std::array<float, 3> after = Extent();
    // Ratios make the check independent of the cube's size: an axis of 2 mm that grows to 2.05 mm
    // gives 1.025.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(after[k] / before[k], c.scale[k], 1e-5) << "axis " << k;
    EXPECT_EQ(wizard->outerCrown == nullptr, c.consumed);
}

// Short names for the button ids, to keep the case tables readable.
constexpr int kBL = Wizard::IdAxisBuccalLingual, kMD = Wizard::IdAxisMesialDistal, kOcc = Wizard::IdAxisOcclusal,
              kFree = Wizard::IdAxisFree;
// One notch is a delta of 120 and changes the size by 2.5 percent. The change is linear in the
// delta: 240 gives 1.05, not 1.025 squared (1.050625), and -120 gives 0.975, not 1/1.025. The
// tolerance of 1e-5 is tight enough to tell these apart. A delta of 65416 counts as 65416 - 65536
// = -120.
const WheelCase kWheels[] = {
    // Buccal/Lingual is the frame's second axis, Mesial/Distal its first.
    {"BuccalLingual", {kBL}, 2, 0, 120, true, {1.0f, 1.025f, 1.0f}},
    {"MesialDistal", {kMD}, 2, 0, 120, true, {1.025f, 1.0f, 1.0f}},
    {"Occlusal", {kOcc}, 2, 0, 120, true, {1.0f, 1.0f, 1.025f}},
    {"Free", {kFree}, 2, 0, 120, true, {1.025f, 1.025f, 1.025f}},
    {"TwoAxes", {kBL, kOcc}, 2, 0, 240, true, {1.0f, 1.05f, 1.05f}},
    {"Backward", {kMD}, 2, 0, -120, true, {0.975f, 1.0f, 1.0f}},
    // The 16-bit delta: 65416 is one notch backward.
    {"SixteenBitDelta", {kMD}, 2, 0, 65416, true, {0.975f, 1.0f, 1.0f}},
    {"ShiftZooms", {kMD}, 2, MouseKeyShift, 120, false, {1.0f, 1.0f, 1.0f}},
    {"LeftButtonZooms", {kMD}, 2, MouseKeyLeft, 120, false, {1.0f, 1.0f, 1.0f}},
    {"RightButtonZooms", {kMD}, 2, MouseKeyRight, 120, false, {1.0f, 1.0f, 1.0f}},
    {"OtherStepZooms", {kMD}, 1, 0, 120, false, {1.0f, 1.0f, 1.0f}},
};

INSTANTIATE_TEST_SUITE_P(Notches, LibraryWheelTest, ::testing::ValuesIn(kWheels),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return info.param.label; });

// The wheel counts as used even when no axis is checked, and it still discards the outer crown.
// The shape has to be exactly equal, without a tolerance, because no scaling may take place.
TEST_F(LibraryCrownTest, WheelWithoutACheckedAxisStillDiscardsButKeepsTheShape)
{
    const std::array<float, 3> before = Extent();
    wizard->suppressChange = true;
    EXPECT_TRUE(wizard->OnMouseWheel(0, 120, 0, 0));
    EXPECT_EQ(Extent(), before);
    EXPECT_NE(wizard->outerCrown, nullptr) << "suppressChange keeps results";
    wizard->suppressChange = false;
    EXPECT_TRUE(wizard->OnMouseWheel(0, 120, 0, 0));
    EXPECT_EQ(wizard->outerCrown, nullptr);
}

// Takes away one condition at a time, first anatomicOuter, then the step, then the crown. Losing
// any one of them must drop the claim on both buttons.
TEST_F(LibraryCrownTest, BothDragButtonsAreClaimedOnlyWhileTheCrownIsPlaced)
{
    EXPECT_EQ(wizard->ClaimedDragButtons(), MouseKeyLeft | MouseKeyRight);
    wizard->anatomicOuter = false;
    EXPECT_EQ(wizard->ClaimedDragButtons(), 0);
    wizard->anatomicOuter = true;
    wizard->step = 4;
    EXPECT_EQ(wizard->ClaimedDragButtons(), 0);
    wizard->step = 2;
    // Kept aside and put back at the end, so that the wizard holds its crown again when the test
    // is over.
    CObjTriMesh* crown = wizard->libraryCrown;
    wizard->libraryCrown = nullptr;
    EXPECT_EQ(wizard->ClaimedDragButtons(), 0);
    // No crown: the hooks do nothing, and start no drag.
    wizard->OnDragMove(10, 10, MouseKeyLeft);
    wizard->OnDrag2Move(10, 10, MouseKeyRight);
    // The state is 0 without a drag, 1 during a move with the right button and 2 during a turn
    // with the left one.
    EXPECT_EQ(wizard->libTransformState, 0);
    wizard->libraryCrown = crown;
}

// Rotation swaps the first two axes against scaling and moving: the
// Buccal/Lingual button turns about the frame's first axis (x here), the
// Mesial/Distal button about its second.
struct TurnCase {
    const char* label;
    int axisButton;
    int fixedCoordinate;   // the coordinate a turn about that axis keeps
};

class LibraryTurnTest : public LibraryCrownTest, public ::testing::WithParamInterface<TurnCase> {};

// Compares the vertices before and after a turn. The coordinate along the turning axis must stay
// while the others change, which identifies the axis without computing the angle.
TEST_P(LibraryTurnTest, ALeftDragTurnsAboutTheSwappedAxis)
{
    const TurnCase& c = GetParam();
    Check({c.axisButton});
    const std::vector<CORVAPt> before = wizard->libraryCrown->m_vPoints;
    // The first step only starts the drag.
    wizard->OnDragMove(200, 200, MouseKeyLeft);
    EXPECT_EQ(wizard->libTransformState, 2);
    // The first call has no earlier position to measure from, so it records the start and leaves
    // both the shape and the outer crown alone.
    EXPECT_EQ(wizard->libraryCrown->m_vPoints[0].x, before[0].x);
    ASSERT_NE(wizard->outerCrown, nullptr) << "nothing moved yet";
    wizard->OnDragMove(230, 230, MouseKeyLeft);
    float moved = 0.0f, kept = 0.0f;
    for (size_t v = 0; v < before.size(); ++v) {
        const CORVAPt& p = wizard->libraryCrown->m_vPoints[v];
        const float d[3] = {p.x - before[v].x, p.y - before[v].y, p.z - before[v].z};
        // Holds the largest change in the coordinate that should stay, next to the largest change
        // in any coordinate. Both are needed: a crown that did not move at all would pass the
        // check on kept alone.
        kept = std::max(kept, std::fabs(d[c.fixedCoordinate]));
        moved = std::max({moved, std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    }
    EXPECT_GT(moved, 0.1f);
    EXPECT_LT(kept, 1e-4f);
    EXPECT_EQ(wizard->outerCrown, nullptr);
    // The position is updated with each step of the drag, so the next step turns by the difference
    // from here.
    EXPECT_EQ(wizard->lastMouseX, 230);
    // The move end does not end a turn; the turn end does.
    wizard->OnDrag2End(230, 230);
    EXPECT_EQ(wizard->libTransformState, 2);
    wizard->OnDragEnd(230, 230);
    EXPECT_EQ(wizard->libTransformState, 0);
}

INSTANTIATE_TEST_SUITE_P(Axes, LibraryTurnTest,
                         ::testing::Values(TurnCase{"BuccalLingualTurnsAboutX", kBL, 0},
                                           TurnCase{"MesialDistalTurnsAboutY", kMD, 1},
                                           TurnCase{"OcclusalTurnsAboutZ", kOcc, 2}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.label; });

// Runs a whole drag for each axis button. One pixel stands for 0.05 mm, so 40 pixels give 2 mm and
// 20 give 1 mm, both times the align factor. Client y grows downwards, hence the minus sign for y.
// The drag has no part along z in this view, so the occlusal axis yields no shift.
TEST_F(LibraryCrownTest, ARightDragMovesAlongTheCheckedAxisAtTheAlignFactor)
{
    const double factor = cast_placement::AlignFactor(&td.app);
    // 40 pixels to the right and 20 down: 2 mm along x, -1 mm along y.
    struct Case {
        int axisButton;
        std::array<float, 3> shift;
    };
    const float f = static_cast<float>(factor);
    for (const Case& c : {Case{kMD, {2.0f * f, 0.0f, 0.0f}}, Case{kBL, {0.0f, -1.0f * f, 0.0f}},
                          Case{kOcc, {0.0f, 0.0f, 0.0f}}, Case{kFree, {2.0f * f, -1.0f * f, 0.0f}}}) {
        SCOPED_TRACE(c.axisButton);
        // Checks the case's own button and clears the other three, which may still be set from the
        // case before.
        for (int id : {kBL, kMD, kOcc, kFree})
            wizard->GetWindow()->SetCheck(id, id == c.axisButton);
        // Read anew for every case, because the crown stays where the previous drag left it.
        const std::array<float, 3> before = Centre();
        wizard->OnDrag2Move(200, 200, MouseKeyRight);
        EXPECT_EQ(wizard->libTransformState, 1);
        // The same point again moves nothing.
        wizard->OnDrag2Move(200, 200, MouseKeyRight);
        EXPECT_EQ(Centre(), before);
        wizard->OnDrag2Move(240, 220, MouseKeyRight);
        const std::array<float, 3> after = Centre();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k] - before[k], c.shift[k], 1e-4) << "axis " << k;
        // The turn end does not end a move.
        wizard->OnDragEnd(240, 220);
        // The two drags have separate end hooks: OnDragEnd leaves state 1 alone, and OnDrag2End
        // returns it to 0.
        EXPECT_EQ(wizard->libTransformState, 1);
        wizard->OnDrag2End(240, 220);
        EXPECT_EQ(wizard->libTransformState, 0);
    }
}

// ---- the lingual band wheel -------------------------------------------------------------

// A band on a circle of radius 3 at z = 2, 0.5 wide and inclined by 0.2.
class BandWheelTest : public ViewTest {
protected:
    // Builds a real band from a circular line, because the wheel changes the band's profile and
    // that exists only after BuildBandFromLine has run.
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(Alive());
        auto* line = new CObjPtCloud;
        for (int k = 0; k < 100; ++k) {
            // The points are 3.6 degrees apart. Point 25, the one picked below, lies at a quarter
            // turn, that is at about (0, 3, 2).
            const float t = 6.2831853f * static_cast<float>(k) / 100.0f;
            CORVAPt p;
            p.x = 3.0f * std::cos(t);
            p.y = 3.0f * std::sin(t);
            p.z = 2.0f;
            p.nx = std::cos(t);
            p.ny = std::sin(t);
            // Every tenth point is a control point, numbered 0 to 9; a tag of -1 marks the points
            // between them.
            p.tag = k % 10 == 0 ? k / 10 : -1;
            line->AddPoint(p);
        }
        wizard->bandCurve = AddStandIn<CObjPtCloud>("band curve", line);
        wizard->lingualBand = AddStandIn<CObjTriMesh>("Lingual Band");
        // These limits leave room around the starting width of 0.5 and angle of 0.2, so the
        // notches in the tests are not cut off: 0.55 is below 1.5, and 0.15 lies between -0.5 and
        // 0.5.
        wizard->crown.m_fBandMaxWidth = 1.5f;
        wizard->crown.m_fBandMaxAngle = 0.5f;
        wizard->crown.m_fBandMinAngle = -0.5f;
        // The band closes down to its base line; the wheel changes the profile.
        wizard->crown.m_BandLine = *line;
        wizard->crown.BuildBandFromLine(*line, 0.5f, 0.2f, *wizard->lingualBand);
        ASSERT_GT(wizard->crown.m_BandProfile.GetNumPoints(), 20);
        wizard->step = 3;
        wizard->anatomicOuter = false;
        // An index into bandCurve, as a mouse move over the curve would have set it. The profile
        // has its own numbering, so Centre has to look up the matching point.
        wizard->pickedPoint1 = 25;
    }

    // The profile point nearest to the picked band point.
    int Centre() const
    {
        const CORVAPt& p = wizard->bandCurve->m_vPoints[25];
        const CObjPtCloud& profile = wizard->crown.m_BandProfile;
        // Searches by squared distance, which gives the same nearest point without a root. The
        // strict comparison keeps the first of equally near points.
        int best = 0;
        float bestD = 1e30f;
        for (int i = 0; i < profile.GetNumPoints(); ++i) {
            const CORVAPt& q = profile.m_vPoints[static_cast<size_t>(i)];
            const float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z);
            if (d < bestD) {
                best = i;
                bestD = d;
            }
        }
        return best;
    }
    // The profile keeps the width as a whole number of thousandths in the tag, so a tag of 500
    // reads as 0.5.
    float Width(int i) const { return wizard->crown.m_BandProfile.m_vPoints[static_cast<size_t>(i)].tag / 1000.0f; }
    float Angle(int i) const { return wizard->crown.m_vBandAngle[static_cast<size_t>(i)]; }
};

// The adjust combo decides what a notch does: item 0 changes the width, item 1 the angle, and item
// 2 cuts. The first two blocks also check that the other quantity stays as it was.
TEST_F(BandWheelTest, ANotchChangesWidthOrAngleByFiveHundredthsOrCutsTwoTenths)
{
    ASSERT_GT(wizard->crown.m_BandProfile.GetNumPoints(), 20);
    const int centre = Centre();
    CToolWindow& window = *wizard->GetWindow();

    window.SetCurrentItem(Wizard::IdAdjustCombo, 0);
    float width = Width(centre), angle = Angle(centre);
    EXPECT_TRUE(wizard->OnMouseWheel(0, 120, 0, 0));
    // The tolerance is wider than for the angle because widths are stored in thousandths, and both
    // readings can carry a rounding error.
    EXPECT_NEAR(Width(centre) - width, 0.05f, 0.0015f);
    EXPECT_FLOAT_EQ(Angle(centre), angle);

    window.SetCurrentItem(Wizard::IdAdjustCombo, 1);
    // Read again because the notch before has widened the band by about 0.05. The angle needs no
    // new reading, as it was just found unchanged.
    width = Width(centre);
    EXPECT_TRUE(wizard->OnMouseWheel(0, -120, 0, 0));
    EXPECT_NEAR(Angle(centre) - angle, -0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(Width(centre), width);

    window.SetCurrentItem(Wizard::IdAdjustCombo, 2);
    EXPECT_TRUE(wizard->OnMouseWheel(0, 120, 0, 0));
    // The cut starts at the profile point nearest to the picked one, and one forward notch gives
    // it a length of 0.2.
    EXPECT_EQ(wizard->crown.m_nDragIndex, centre);
    EXPECT_NEAR(wizard->crown.m_fDragLength, 0.2f, 1e-6f);
    // The band stays; only freeforming results would go, and none exist.
    EXPECT_NE(wizard->lingualBand, nullptr);
}

// Tries the conditions under which the wheel is left to the view, with one accepted case at the
// end. All cases share one band, and the width is compared once after the loop.
TEST_F(BandWheelTest, WithoutAPickedPointOrWithLeftOrShiftTheViewZooms)
{
    const int centre = Centre();
    const float width = Width(centre);
    struct Case {
        const char* label;
        int picked, flags;
        bool skipped;
        bool consumed;
    };
    for (const Case& c : {Case{"no point", -1, 0, false, false}, Case{"left held", 25, MouseKeyLeft, false, false},
                          Case{"shift", 25, MouseKeyShift, false, false}, Case{"skipped", 25, 0, true, false},
                          // A point index beyond the curve (a shorter curve since) picks nothing.
                          Case{"stale index", 1000, 0, false, false},
                          // The right button does not block the band wheel.
                          Case{"right held", 25, MouseKeyRight, false, true}}) {
        // Picked point, skip flag and combo item are set for every case, so nothing carries over
        // from the one before, such as bandSkipped from the skipped case.
        wizard->pickedPoint1 = c.picked;
        wizard->bandSkipped = c.skipped;
        wizard->GetWindow()->SetCurrentItem(Wizard::IdAdjustCombo, 0);
        EXPECT_EQ(wizard->OnMouseWheel(c.flags, 120, 0, 0), c.consumed) << c.label;
    }
    // A single notch adds 0.05. Had a refused case changed the band as well, the sum would be
    // about 0.10 or more and fall outside the tolerance.
    EXPECT_NEAR(Width(centre) - width, 0.05f, 0.0015f) << "only the last case changed the band";
}

// ---- the zone lines and limit curves ----------------------------------------------------

class ZoneLineTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_NE(OpenWithMarginLine(), nullptr);
        ASSERT_TRUE(wizard->zonesValid);
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kWidth, kHeight);
    }

    // A control point of the line that the view sees from above.
    void ControlPointClient(const CObjPtCloud& line, int& x, int& y, int& index)
    {
        // Takes the first point with a tag of 0 or more. If there is none, index becomes -1 and x
        // and y keep their values, so index has to be checked before the position is relied on.
        for (size_t i = 0; i < line.m_vPoints.size(); ++i)
            if (line.m_vPoints[i].tag >= 0) {
                ClientOf(line.m_vPoints[i], x, y);
                index = static_cast<int>(i);
                return;
            }
        index = -1;
    }
};

// Moves the mouse between the two lines and checks both the wizard's picks and the editors'
// selections. The two have to agree, or a line would show a selection that a press does not act
// on.
TEST_F(ZoneLineTest, OnlyOneZoneLineShowsASelectionAndAHeldButtonPicksNothing)
{
    int x1 = 0, y1 = 0, i1 = -1, x2 = 0, y2 = 0, i2 = -1;
    ControlPointClient(*wizard->zoneLine1, x1, y1, i1);
    ControlPointClient(*wizard->zoneLine2, x2, y2, i2);
    ASSERT_GE(i1, 0);
    ASSERT_GE(i2, 0);

    // Over line 2 a selection of line 1 goes.
    wizard->zoneLine1Editor.m_nSelected = 3;
    wizard->OnMouseMove(x2, y2, 0);
    EXPECT_EQ(wizard->pickedPoint1, -1);
    EXPECT_GE(wizard->pickedPoint2, 0);
    EXPECT_EQ(wizard->zoneLine1Editor.m_nSelected, -1);
    EXPECT_EQ(wizard->zoneLine2Editor.m_nSelected, wizard->pickedPoint2);

    // Over line 1 line 2's selection goes.
    wizard->OnMouseMove(x1, y1, 0);
    EXPECT_GE(wizard->pickedPoint1, 0);
    EXPECT_EQ(wizard->pickedPoint2, -1);
    EXPECT_EQ(wizard->zoneLine2Editor.m_nSelected, -1);
    const int picked = wizard->pickedPoint1;

    // With a button held the mouse over line 2 picks nothing new.
    for (int held : {MouseKeyLeft, MouseKeyRight}) {
        wizard->OnMouseMove(x2, y2, held);
        EXPECT_EQ(wizard->pickedPoint1, picked);
        EXPECT_EQ(wizard->pickedPoint2, -1);
    }
    // Away from both lines both picks clear.
    wizard->OnMouseMove(5, 5, 0);
    EXPECT_EQ(wizard->pickedPoint1, -1);
    EXPECT_EQ(wizard->pickedPoint2, -1);
}

// Builds the inner crown with Next, goes back and presses on a zone line. The press alone discards
// what was built from the line, before any movement. Going back by itself keeps the results, which
// is why they are still there to be discarded.
TEST_F(ZoneLineTest, AButtonDownOnALineDiscardsEverythingBuiltBeforeTheLineMoves)
{
    wizard->anatomicOuter = false;
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 1);
    ASSERT_NE(wizard->innerCrown, nullptr);
    wizard->OnBack();
    ASSERT_EQ(wizard->step, 0);
    // A copy, not a reference, since it must survive whatever the press and release do to the
    // line.
    const std::vector<CORVAPt> line = wizard->zoneLine1->m_vPoints;

    int x = 0, y = 0, index = -1;
    ControlPointClient(*wizard->zoneLine1, x, y, index);
    // Away from the lines a button down discards nothing.
    wizard->OnMouseMove(5, 5, 0);
    // The move before it cleared the picks, and a press with no picked point must leave the
    // results alone.
    wizard->OnLButtonDown(5, 5, MouseKeyLeft);
    EXPECT_NE(wizard->innerCrown, nullptr);

    wizard->OnMouseMove(x, y, 0);
    ASSERT_GE(wizard->pickedPoint1, 0);
    wizard->suppressChange = true;
    wizard->OnLButtonDown(x, y, MouseKeyLeft);
    EXPECT_NE(wizard->innerCrown, nullptr) << "suppressChange keeps results";
    wizard->OnLButtonUp(x, y, 0);
    wizard->suppressChange = false;

    // The press acts on the point picked by the last move, so the mouse is moved onto the line
    // again after the earlier release.
    wizard->OnMouseMove(x, y, 0);
    wizard->OnLButtonDown(x, y, MouseKeyLeft);
    EXPECT_EQ(wizard->innerCrown, nullptr);
    EXPECT_EQ(wizard->drawCap, nullptr);
    EXPECT_EQ(wizard->innerLimitCurve, nullptr);
    // The member being null is not enough: the object must also have left the document.
    EXPECT_EQ(Find("InnerCrown"), nullptr);
    // Released without a move: the line is as it was.
    wizard->OnLButtonUp(x, y, 0);
    ASSERT_EQ(wizard->zoneLine1->m_vPoints.size(), line.size());
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_EQ(wizard->zoneLine1->m_vPoints[i].x, line[i].x);
    // Next builds the inner crown again.
    wizard->OnNext();
    EXPECT_EQ(wizard->step, 1);
    EXPECT_NE(wizard->innerCrown, nullptr);
}

// Walks to step 2, goes back to step 1 and presses on the inner limit curve. What is discarded
// depends on the step: here the minimum wall and the outer limit curve go while the inner crown
// stays, whereas a press on a zone line in step 0 takes the inner crown too.
TEST_F(ZoneLineTest, ALimitCurveDragDiscardsFromItsStepsLevel)
{
    wizard->anatomicOuter = false;
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);
    ASSERT_NE(wizard->minWall, nullptr);
    ASSERT_NE(wizard->outerLimitCurve, nullptr);
    wizard->OnBack();
    ASSERT_EQ(wizard->step, 1);
    int x = 0, y = 0, index = -1;
    ControlPointClient(*wizard->innerLimitCurve, x, y, index);
    // Makes sure a control point was found, because x and y would otherwise still be 0.
    ASSERT_GE(index, 0);
    // On step 1 the mouse over the inner limit picks its point.
    wizard->OnMouseMove(x, y, 0);
    ASSERT_GE(wizard->pickedPoint1, 0);
    // A held button keeps the pick.
    wizard->OnMouseMove(5, 5, MouseKeyLeft);
    EXPECT_GE(wizard->pickedPoint1, 0);
    wizard->OnMouseMove(x, y, 0);
    wizard->OnLButtonDown(x, y, MouseKeyLeft);
    EXPECT_EQ(wizard->minWall, nullptr);
    EXPECT_EQ(wizard->outerLimitCurve, nullptr);
    EXPECT_NE(wizard->innerCrown, nullptr) << "level 1 keeps the inner crown";
    wizard->OnLButtonUp(x, y, 0);
}

// ---- the close question -----------------------------------------------------------------

struct CloseCase {
    const char* label;
    // With closeConfirmed already set, CanClose agrees without asking.
    bool confirmed;
    // The argument of CanClose. When it is true, Yes ends the wizard within the call; when it is
    // false, the call just returns the answer and the wizard stays.
    bool closing;
    // Has no effect in a case where the question is not asked.
    MsgResult answer;
    bool asked, result, stays;
};

class CloseQuestionTest : public ViewTest, public ::testing::WithParamInterface<CloseCase> {};

// Checks the return value, whether the question came up, and whether the wizard and its objects
// are still there afterwards.
TEST_P(CloseQuestionTest, AnswersAndClosesAsTheQuestionSays)
{
    const CloseCase& c = GetParam();
    wizard->closeConfirmed = c.confirmed;
    auto* held = AddStandIn<CObjTriMesh>("InnerCrown");
    wizard->innerCrown = held;
    // Queued just for the cases that must ask, so Done below covers both kinds: the expected
    // question has to be used up, and without one nothing may be left over.
    if (c.asked)
        td.services.ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", c.answer);
    EXPECT_EQ(wizard->CanClose(c.closing), c.result);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(Alive(), c.stays);
    // The wizard's members may be read only in this branch; in the other one the wizard no longer
    // exists.
    if (c.stays) {
        // Even a Yes leaves the flag as it was when the call only answers.
        EXPECT_EQ(wizard->closeConfirmed, c.confirmed);
        EXPECT_NE(Find("InnerCrown"), nullptr);
    } else {
        // Yes closes without saving: the wizard's objects leave with it.
        EXPECT_EQ(Find("InnerCrown"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseQuestionTest,
    ::testing::Values(CloseCase{"AlreadyConfirmed", true, true, MsgResult::Ok, false, true, true},
                      CloseCase{"NoKeepsTheWizard", false, true, MsgResult::No, true, false, true},
                      CloseCase{"NoFromCancel", false, false, MsgResult::No, true, false, true},
                      CloseCase{"YesFromCancelOnlyAnswers", false, false, MsgResult::Yes, true, true, true},
                      CloseCase{"YesFromTheDocumentCloses", false, true, MsgResult::Yes, true, true, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.label; });

// Goes through the document's SaveModified instead of calling CanClose directly. One question is
// queued for the whole close, and afterwards both the wizard and the current view are gone.
TEST_F(ViewTest, TheDocumentsCloseAsksOnceAndEndsTheWizard)
{
    td.services.ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::Yes);
    EXPECT_EQ(td.doc.SaveModified(), 1);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_FALSE(Alive());
    EXPECT_EQ(td.views.Current(), nullptr);
}

}   // namespace

namespace {

// ---- the freeforming page ---------------------------------------------------------------

// A block as the outer crown, the region mode Complete: any hit is region 0.
class FreeformPageTest : public ViewTest {
protected:
    // Sets up step 4 with a crown to deform, a later result that can go stale, and a history that
    // already holds the starting shape.
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(Alive());
        wizard->outerCrown = AddStandIn<CObjTriMesh>("Outer Crown",
                                                     new CObjTriMesh(orvena::test::MakeBox(-2, -2, 0, 2, 2, 3)));
        // The top half is the library part (tag 2); the bottom the inner part, which stays.
        for (CORVAPt& p : wizard->outerCrown->m_vPoints)
            p.tag = p.z > 1.0f ? 2 : 0;
        wizard->outerCrown->ComputeBoundingBox();
        wizard->freeFormedCrown = AddStandIn<CObjTriMesh>("FreeFormedCrown");
        wizard->step = 4;
        wizard->anatomicOuter = true;
        CToolWindow& window = *wizard->GetWindow();
        window.SetCheck(Wizard::IdRegionCusps, 0);
        window.SetCheck(Wizard::IdRegionParts, 0);
        window.SetCheck(Wizard::IdRegionComplete, 1);
        // historyPos counts the snapshots up to the current shape. With one stored it is 1, and
        // the next snapshot goes to index 1 and makes it 2.
        wizard->freeformHistory = {*wizard->outerCrown};
        wizard->historyPos = 1;
        // A known mode to start from, so the test can see it switched off during a drag and
        // restored on release.
        td.views.Main().SetNavigationMode(CORVAView::NavRotateFree);
    }
};

// Follows one complete drag: hover, press, moves, release. The shape is computed from the shape at
// the press and the whole distance since then, so returning to the start point must restore it,
// with no error building up over the moves.
TEST_F(FreeformPageTest, TheHoverHighlightsTheCrownAndADragMovesItFromItsStartShape)
{
    const std::vector<CORVAPt> start = wizard->outerCrown->m_vPoints;
    int redraws = td.views.updates;
    wizard->OnMouseMove(200, 200, 0);
    EXPECT_EQ(wizard->selectedRegion, 0);
    EXPECT_GT(td.views.updates, redraws);
    // The ray meets the box on its top face, which lies at z = 3.
    EXPECT_NEAR(wizard->regionHitPoint[2], 3.0f, 1e-4f);
    // The same region again redraws nothing.
    redraws = td.views.updates;
    wizard->OnMouseMove(201, 200, 0);
    EXPECT_EQ(td.views.updates, redraws);
    // A miss clears it; a held button keeps the highlight as it is.
    wizard->OnMouseMove(5, 5, 0);
    EXPECT_EQ(wizard->selectedRegion, -1);
    // The highlight was cleared just before, and this position is over the crown. Staying at -1
    // shows that a move with a button held picks nothing.
    wizard->OnMouseMove(200, 200, MouseKeyLeft);
    EXPECT_EQ(wizard->selectedRegion, -1);
    wizard->OnMouseMove(200, 200, 0);
    ASSERT_EQ(wizard->selectedRegion, 0);

    // Ctrl + left starts no drag.
    wizard->OnLButtonDown(200, 200, MouseKeyLeft | MouseKeyControl);
    EXPECT_FALSE(wizard->regionDragging);

    wizard->OnLButtonDown(200, 200, MouseKeyLeft);
    ASSERT_TRUE(wizard->regionDragging);
    // Navigation is off during the drag, as the same mouse moves would otherwise turn the view
    // too.
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    EXPECT_GT(wizard->regionWeights.GetNumPoints(), 0);
    // 40 pixels right: 2 mm; every vertex moves by its weight, at most half of it.
    wizard->OnMouseMove(240, 200, MouseKeyLeft);
    float largest = 0.0f;
    for (size_t v = 0; v < start.size(); ++v) {
        const float dx = wizard->outerCrown->m_vPoints[v].x - start[v].x;
        // Separates the fixed part from the moving one. With a shift of 2 mm and weights of at
        // most 0.5, a vertex moves by 0 to 1 mm; largest then proves that some vertex really
        // moved.
        if (start[v].tag < 2) {
            EXPECT_EQ(dx, 0.0f) << v;
        }
        EXPECT_LE(dx, 1.0f + 1e-5f);
        EXPECT_GE(dx, 0.0f);
        largest = std::max(largest, dx);
    }
    EXPECT_GT(largest, 0.1f);
    EXPECT_EQ(wizard->freeFormedCrown, nullptr) << "the drag makes the later results stale";
    // Back at the start point: the start shape.
    wizard->OnMouseMove(200, 200, MouseKeyLeft);
    for (size_t v = 0; v < start.size(); ++v)
        EXPECT_FLOAT_EQ(wizard->outerCrown->m_vPoints[v].x, start[v].x);
    // Leaves the start point again, so the release ends a drag that changed the shape.
    wizard->OnMouseMove(220, 200, MouseKeyLeft);

    // Enabled by hand, so that finding it disabled after the release means something: a new
    // snapshot leaves nothing to redo.
    wizard->GetWindow()->EnableControl(Wizard::IdRedo, true);
    wizard->OnLButtonUp(220, 200, 0);
    EXPECT_FALSE(wizard->regionDragging);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
    EXPECT_EQ(wizard->historyPos, 2);
    ASSERT_EQ(wizard->freeformHistory.size(), 2u);
    EXPECT_EQ(wizard->freeformHistory[1].m_vPoints[0].x, wizard->outerCrown->m_vPoints[0].x);
    EXPECT_TRUE(wizard->IsEnabled(Wizard::IdUndo));
    EXPECT_FALSE(wizard->IsEnabled(Wizard::IdRedo));
    // A second release without a drag takes no snapshot.
    wizard->OnLButtonUp(220, 200, 0);
    EXPECT_EQ(wizard->historyPos, 2);
}

// Covers the presses that must not start a drag: one beside the crown on step 4, then presses over
// the crown on the two later steps. There the wheel is refused as well.
TEST_F(FreeformPageTest, WithoutAHighlightedRegionAButtonDownStartsNoDrag)
{
    wizard->OnMouseMove(5, 5, 0);
    ASSERT_EQ(wizard->selectedRegion, -1);
    wizard->OnLButtonDown(5, 5, MouseKeyLeft);
    EXPECT_FALSE(wizard->regionDragging);
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
    // Steps 5 and 6 leave the mouse to the view.
    for (int step : {5, 6}) {
        wizard->step = step;
        wizard->OnMouseMove(200, 200, 0);
        EXPECT_EQ(wizard->selectedRegion, -1) << step;
        wizard->OnLButtonDown(200, 200, MouseKeyLeft);
        EXPECT_FALSE(wizard->regionDragging) << step;
        EXPECT_FALSE(wizard->OnMouseWheel(0, 120, 200, 200)) << step;
    }
}

}   // namespace

namespace {

using orvena::test::telcrown_wizard::ViewTest;
using Wizard = CCastTelCrownWizardDlg;

// The lowest byte is red, the next green and the highest blue. 0x4A9543 becomes 0x4AAD5B: 0x43 +
// 0x18 = 0x5B and 0x95 + 0x18 = 0xAD, while 0x4A stays. 0xF0 + 0x18 would be 0x108 and is held at
// 0xFF, so no carry reaches the next colour.
TEST(CompleteCrownHighlight, RaisesRedAndGreenByTwentyFourUpTo255AndKeepsBlue)
{
    struct Case {
        uint32_t colour, lifted;
    };
    for (const Case& c : {Case{0x4A9543u, 0x4AAD5Bu}, Case{0x00F0F0u, 0x00FFFFu}, Case{0xFF0000u, 0xFF1818u},
                          Case{0x12E7FFu, 0x12FFFFu}})
        EXPECT_EQ(Wizard::LiftedColour(c.colour), c.lifted) << std::hex << c.colour;
}

// Every change of a listed mesh by the mouse measures it again while the
// display is on (here without an antagonist: all values 0, one per vertex).
TEST_F(ViewTest, TheMouseMeasuresTheLibraryCrownAgainWhileTheDisplayIsOn)
{
    // Sets the library crown up by hand with the free axis checked, so that the wheel, a turn and
    // a move all change it.
    auto* crown = AddStandIn<CObjTriMesh>("Library Crown", new CObjTriMesh(orvena::test::MakeCube(2.0f)));
    wizard->libraryCrown = crown;
    wizard->step = 2;
    wizard->anatomicOuter = true;
    wizard->GetWindow()->SetCheck(Wizard::IdAxisFree, 1);
    // Compares counts alone: a measurement leaves one value for every vertex, whatever the values
    // are.
    const auto measured = [&] { return crown->m_vVertexValues.size() == crown->m_vPoints.size(); };
    wizard->distanceDisplay = false;
    wizard->OnMouseWheel(0, 120, 0, 0);
    EXPECT_FALSE(measured()) << "off: nothing measured";
    wizard->distanceDisplay = true;
    struct Step {
        const char* label;
        std::function<void()> act;
    };
    // Lists the three ways the mouse changes the crown. The turn and the move need two calls each,
    // because the first one starts the drag without changing anything.
    for (const Step& s : {Step{"wheel", [&] { wizard->OnMouseWheel(0, 120, 0, 0); }},
                          Step{"turn",
                               [&] {
                                   wizard->OnDragMove(200, 200, MouseKeyLeft);
                                   wizard->OnDragMove(220, 230, MouseKeyLeft);
                                   wizard->OnDragEnd(220, 230);
                               }},
                          Step{"move", [&] {
                                   wizard->OnDrag2Move(200, 200, MouseKeyRight);
                                   wizard->OnDrag2Move(220, 230, MouseKeyRight);
                                   wizard->OnDrag2End(220, 230);
                               }}}) {
        // Emptied before each action, so the values found afterwards cannot come from the action
        // before.
        crown->m_vVertexValues.clear();
        s.act();
        EXPECT_TRUE(measured()) << s.label;
    }
}

}   // namespace
