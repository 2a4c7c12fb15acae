/*
 * These tests drive the telescopic crown wizard from outside and check both its public state and
 * the objects it leaves in the document. They cover the static tables and slider conversions, the
 * values a new run starts with, reopening from a stored record, and the anatomic path from a
 * library tooth to a finished crown. That path walks pages 0, 1, 2, 4, 5 and 6, each reached with
 * OnNext from results of the page before. Remembered values and the test clock outlive a single
 * wizard, so a test that depends on them sets them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TelCrownWizardFixture.h"
#include "analysis/curves/CPreplineDlg.h"
#include "objects/document/ObjectTags.h"
#include "restorations/telescopic/TelCrownWizardRecord.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"

namespace {

using orvena::test::telcrown_wizard::PictureOf;
using orvena::test::telcrown_wizard::WizardTest;
using Wizard = CCastTelCrownWizardDlg;

// ---- tooth entries and slider mappings --------------------------------------------------

struct ToothCase {
    // Two-digit tooth number: the tens digit is the quadrant, 1 to 4, and the units digit the
    // position in it, 1 to 7.
    int tooth;
    const char* entry;
    int angle;
};

class ToothEntryTest : public ::testing::TestWithParam<ToothCase> {};

TEST_P(ToothEntryTest, EntryNameAndTurnOfTheToothCombo)
{
    const ToothCase& c = GetParam();
    // The combo lists four quadrants of seven teeth without gaps. Tooth 36 gives (3 - 1) * 7 + 6 -
    // 1 = 19, tooth 11 gives 0 and tooth 47 gives 27, the last valid index.
    const int index = (c.tooth / 10 - 1) * 7 + c.tooth % 10 - 1;
    std::string entry;
    // No case expects 99, so a call that succeeds without writing the angle fails the comparison
    // below, also for the teeth whose angle is 0.
    int angle = 99;
    ASSERT_TRUE(Wizard::ToothEntry(index, entry, angle));
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(angle, c.angle);
}

INSTANTIATE_TEST_SUITE_P(
    Teeth, ToothEntryTest,
    ::testing::Values(ToothCase{11, "A6-T2S-11-V01.lit", 0}, ToothCase{13, "A6-T2S-13-V01.lit", -20},
                      ToothCase{14, "A6-O23E-14-V01.lit", -40}, ToothCase{17, "A6-O23E-17-V01.lit", -70},
                      ToothCase{23, "A6-T2S-23-V01.lit", 20}, ToothCase{26, "A6-O23E-26-V01.lit", 60},
                      ToothCase{33, "A6-L2M-33-V01.lit", -20}, ToothCase{36, "A6-U23E-36-V01.lit", -60},
                      ToothCase{42, "A6-L2M-42-V01.lit", 0}, ToothCase{47, "A6-U23E-47-V01.lit", 70}),
    [](const ::testing::TestParamInfo<ToothCase>& info) { return "Tooth" + std::to_string(info.param.tooth); });

TEST(ToothEntry, IndicesOutsideTheComboAreRefused)
{
    std::string entry = "kept";
    int angle = 5;
    // 28 is the first index past tooth 47 at 27, and -1 is the value toothIndex has while no tooth
    // is chosen. A refused call must leave the caller's entry text as it was.
    for (int index : {-1, 28, 1000})
        EXPECT_FALSE(Wizard::ToothEntry(index, entry, angle)) << index;
    EXPECT_EQ(entry, "kept");
}

// One conversion in both directions. The slider has positions 0 to 30; an unsigned value runs from
// 0 to max over them, a signed one from -max to max with zero at position 15.
struct SliderCase {
    const char* name;
    bool isSigned;
    float value, max;
    int position;
    float back;   // the value of that position
};

class SliderMappingTest : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderMappingTest, PositionsTruncateAndClamp)
{
    const SliderCase& c = GetParam();
    // The unsigned mapping is value / max * 30, cut to a whole number: 0.99 of 2.0 gives 14.85 and
    // so 14. The signed one shifts first: 10 of 30 gives (10 + 30) / 60 * 30 = 20.
    const int position = c.isSigned ? Wizard::SliderFromSigned(c.value, c.max)
                                    : Wizard::SliderFromRatio(c.value, c.max);
    EXPECT_EQ(position, c.position);
    // The way back starts from the whole position, so it returns the value of that step and not
    // the one put in: position 14 of a maximum of 2.0 reads 0.9333, not 0.99.
    const float back = c.isSigned ? Wizard::SignedFromSlider(position, c.max)
                                  : Wizard::RatioFromSlider(position, c.max);
    EXPECT_NEAR(back, c.back, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderMappingTest,
                         ::testing::Values(SliderCase{"Half", false, 1.0f, 2.0f, 15, 1.0f},
                                           SliderCase{"Truncated", false, 0.99f, 2.0f, 14, 14.0f * 2.0f / 30.0f},
                                           SliderCase{"AboveMax", false, 5.0f, 2.0f, 30, 2.0f},
                                           SliderCase{"Negative", false, -1.0f, 2.0f, 0, 0.0f},
                                           // A limit of 0 (a start without a remembered width) must not divide by it.
                                           SliderCase{"ZeroMax", false, 0.5f, 0.0f, 0, 0.0f},
                                           SliderCase{"NegativeMax", false, 0.5f, -1.0f, 0, 0.0f},
                                           SliderCase{"SignedZeroIsTheMiddle", true, 0.0f, 1.5f, 15, 0.0f},
                                           SliderCase{"SignedLowest", true, -1.5f, 1.5f, 0, -1.5f},
                                           SliderCase{"SignedHighest", true, 1.5f, 1.5f, 30, 1.5f},
                                           SliderCase{"SignedTruncated", true, 10.0f, 30.0f, 20, 10.0f},
                                           SliderCase{"SignedBeyond", true, -40.0f, 30.0f, 0, -30.0f},
                                           SliderCase{"SignedZeroMax", true, 1.0f, 0.0f, 0, 0.0f}),
                         [](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.name); });

// ---- the fresh start --------------------------------------------------------------------

TEST_F(WizardTest, AFreshStartTakesTheDefaultsUntilACrownWasFinished)
{
    // StoreDimensions on, nothing finished in this run: the defaults, not the
    // remembered zeros (a zero wall, a zero band width limit).
    td.app.m_Settings.m_nStoreDimensions = 1;
    // The remembered values are shared by every wizard of the run, so an earlier test that
    // finished a crown would otherwise decide what this one starts with.
    RememberedTelCrownValues() = {};
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    EXPECT_EQ(wizard->step, 0);
    for (int k = 0; k < TelCrownRememberedValues::Count; ++k) {
        char text[32];
        // The fields hold text with three decimals, so the default is formatted the same way and
        // compared as text rather than as a float.
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(Wizard::DefaultEditValues[k]));
        EXPECT_EQ(Edit(Wizard::RememberedEditIds[k]), text) << Wizard::RememberedEditIds[k];
    }
    // The limit is three times the band width: the default width of 0.5 gives 1.5. The same factor
    // turns 0.7 into 2.1 and 0.8 into 2.4 in the tests below.
    EXPECT_FLOAT_EQ(wizard->bandWidthMax, 1.5f);
    EXPECT_FLOAT_EQ(wizard->crown.m_fBandMaxWidth, 1.5f);
    EXPECT_NEAR(wizard->crown.m_fBandMaxAngle, 30.0f * 3.1415927f / 180.0f, 1e-6f);
    EXPECT_FLOAT_EQ(wizard->crown.m_fBandMinAngle, -wizard->crown.m_fBandMaxAngle);
    EXPECT_GT(wizard->lateralLimit, 0.0f);
    // The range is twice the limit, which puts the limit in the middle of its slider: half of 30
    // positions is 15. The occlusal slider also stands at 15, but because its value is a signed
    // zero.
    EXPECT_FLOAT_EQ(wizard->lateralMax, 2.0f * wizard->lateralLimit);
    EXPECT_EQ(wizard->GetWindow()->GetSliderPos(Wizard::IdLateralLimitSlider), 15);
    EXPECT_EQ(wizard->GetWindow()->GetSliderPos(Wizard::IdOcclusalLimitSlider), 15);
    EXPECT_EQ(Edit(Wizard::IdOcclusalLimit), "0.000");
    EXPECT_EQ(wizard->libraryIndex, 0);
    // -1 stands for no tooth chosen yet; the library, in contrast, starts on its first entry.
    EXPECT_EQ(wizard->toothIndex, -1);
    EXPECT_EQ(wizard->GetWindow()->GetCheck(Wizard::IdAxisFree), 1);
    EXPECT_EQ(wizard->GetWindow()->GetCheck(Wizard::IdRegionCusps), 1);
    EXPECT_FALSE(wizard->GetWindow()->IsControlEnabled(Wizard::IdUndo));
    // The document's model is not touched by the area split.
    EXPECT_EQ(model->GetVisible(), 1);
    CORVAObject* zone = Find("ZoneLine1");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->m_nColor, 0x00FFFFu);
    EXPECT_EQ(zone->m_nDisplayMode, 5);
    // Both bits of the mask, 2 and 4, have to be set; other draw flags may be set or not.
    EXPECT_EQ(zone->m_cDrawFlags & 6, 6);
}

TEST_F(WizardTest, WithoutAMarginLineTheZonesFailAndNothingIsBuilt)
{
    ASSERT_NE(OpenWithoutZones(), nullptr);
    EXPECT_FALSE(wizard->zonesValid);
    EXPECT_EQ(wizard->zoneLine1, nullptr);
    EXPECT_EQ(Find("ZoneLine1"), nullptr);
    // Without zone lines Next must stay on page 0 and raise no message that the test would have
    // had to announce.
    wizard->OnNext();
    EXPECT_EQ(wizard->step, 0);
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(WizardTest, ARecordOfAnotherTypeRefusesTheEditWithTheDocumentUnchanged)
{
    auto* crown = new CObjTriMesh;
    td.doc.AddObject(nullptr, crown, 0);
    crown->SetName("Telescopic Crown");
    const float floats[2] = {1.0f, 2.0f};
    // The crown has the right name and type of object; only the record stored here is of a kind
    // the wizard cannot edit. That makes the record the sole reason for the refusal.
    crown->m_ParamRecord.StoreOccRest(floats, nullptr);
    const auto before = PictureOf(td.doc);
    td.services.ui.ExpectMessage("Editing not possible!\nPlease delete and create the element once again.");
    EXPECT_EQ(OpenForEditing(crown), nullptr);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(PictureOf(td.doc), before);
}

// A record made by a wizard that was never shown: three snapshots, at the
// third; a crown on the anatomic path with a reduction curve.
struct HistoryCase {
    int snapshots, position;
    bool undo, redo;
};

class StoredHistoryTest : public WizardTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(StoredHistoryTest, UndoAndRedoFollowTheStoredSnapshots)
{
    const HistoryCase& c = GetParam();
    auto* crown = new CObjTriMesh(orvena::test::MakeCube());
    td.doc.AddObject(nullptr, crown, 0);
    crown->SetName("Telescopic Crown");
    {
        // The source wizard lives in its own block, so it is gone before the crown is opened.
        // Whatever the reopened wizard shows must then have come through the record.
        Wizard source;
        CObjTriMesh inner = orvena::test::MakeSphere(6, 8), wall = orvena::test::MakeSphere(6, 8, 1.5f),
                    outer = orvena::test::MakeSphere(6, 8, 2.0f);
        source.innerCrown = &inner;
        source.minWall = &wall;
        source.outerCrown = &outer;
        source.preparationPart = orvena::test::MakeGrid(4, 4);
        source.freeformHistory.assign(static_cast<size_t>(c.snapshots), outer);
        source.historyPos = c.position;
        telcrown::RecordValues values;
        values.historyPos = c.position;
        // Index 19 is tooth 36. The numbers stored here differ from the defaults, so that a
        // reopened wizard which ignored the record would be noticed.
        values.toothIndex = 19;
        values.sliders[5] = 0.7f;
        values.edits[0] = 0.125f;
        telcrown::StoreRecord(crown->m_ParamRecord, source, values);
        // The three meshes are locals declared after the wizard and are therefore destroyed before
        // it. Clearing the pointers keeps its destructor from seeing meshes that no longer exist.
        source.innerCrown = source.minWall = source.outerCrown = nullptr;
    }
    ASSERT_NE(OpenForEditing(crown), nullptr);
    // A record of the anatomic path opens on the last page, 6, without passing the pages before
    // it.
    EXPECT_EQ(wizard->step, 6);
    EXPECT_EQ(wizard->freeformHistory.size(), static_cast<size_t>(c.snapshots));
    EXPECT_EQ(wizard->GetWindow()->IsControlEnabled(Wizard::IdUndo), c.undo);
    EXPECT_EQ(wizard->GetWindow()->IsControlEnabled(Wizard::IdRedo), c.redo);
    EXPECT_EQ(wizard->toothIndex, 19);
    // Slider slot 5 carries the band width and edit slot 0 the lateral spacing. The limit of 2.1
    // is not stored here but follows as three times 0.7.
    EXPECT_EQ(Edit(Wizard::IdBandWidth), "0.700");
    EXPECT_FLOAT_EQ(wizard->bandWidthMax, 2.1f);
    EXPECT_EQ(Edit(Wizard::IdSpacingLateral), "0.125");
    // Only what the record held comes back.
    EXPECT_EQ(wizard->libraryCrown, nullptr);
    EXPECT_EQ(wizard->reducedCrown, nullptr);
    EXPECT_EQ(Find("Library Crown"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredHistoryTest,
                         ::testing::Values(HistoryCase{3, 3, true, false}, HistoryCase{3, 1, false, true},
                                           HistoryCase{3, 2, true, true}, HistoryCase{0, 0, false, false}));

// ---- the anatomic path ------------------------------------------------------------------

class AnatomicWizardTest : public WizardTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the package is written into the test document
        // that it prepares.
        WizardTest::SetUp();
        orvena::test::telescopic::WriteMolarPackage(td);
    }
    // Same numbering as in the tooth entry test; it expects a valid tooth number and does not
    // check it.
    static int ToothIndex(int tooth) { return (tooth / 10 - 1) * 7 + tooth % 10 - 1; }
};

TEST_F(AnatomicWizardTest, ToothThirtySixToAFinishedCrownThatReopensOnTheEvaluationPage)
{
    // With this setting on, finishing a crown stores its values for later runs, which the end of
    // this test relies on.
    td.app.m_Settings.m_nStoreDimensions = 1;
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    EXPECT_TRUE(wizard->anatomicOuter);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 1);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);

    // Next waits for a tooth.
    wizard->OnNext();
    EXPECT_EQ(wizard->step, 2);

    wizard->toothIndex = ToothIndex(36);
    // Setting toothIndex alone places nothing, so the placement is called here by hand. It loads
    // the tooth, adds it to the document and the distance list, and enables Next.
    wizard->PlaceLibraryCrown();
    ASSERT_NE(wizard->libraryCrown, nullptr);
    EXPECT_NE(Find("Library Crown"), nullptr);
    EXPECT_TRUE(wizard->GetWindow()->IsControlEnabled(Wizard::IdNext));
    ASSERT_EQ(wizard->distanceList.size(), 1u);
    // The package's molar is larger than the stump: fit it as the user would
    // with the wheel.
    wizard->crown.ScaleLibraryCrown(*wizard->libraryCrown, 0.8f, CCastTelCrown::LibAxisFree);
    // A small turn and shift with the drag hooks, over a view looking down
    // onto the stump; the crown follows and its frame with it.
    td.views.Main().LookDownZ(0.0f, 0.0f, 12.0f, 400, 400);
    // The centre is copied out because the drags change it in place.
    const float centreBefore[3] = {wizard->crown.m_LibCenter[0], wizard->crown.m_LibCenter[1],
                                   wizard->crown.m_LibCenter[2]};
    wizard->OnDragBegin(200, 200);
    for (int x : {200, 202, 204})
        wizard->OnDragMove(x, 200, 1);
    wizard->OnDragEnd(204, 200);
    wizard->OnDrag2Begin(200, 200);
    for (int y : {200, 201, 202})
        wizard->OnDrag2Move(200, y, 2);
    wizard->OnDrag2End(200, 202);
    // Only the shift across the view is measured. The lower bound shows that the drags reached the
    // crown, the upper one that a few pixels moved it by less than one unit, so it still sits on
    // the stump for the join.
    const float moved = std::hypot(wizard->crown.m_LibCenter[0] - centreBefore[0],
                                   wizard->crown.m_LibCenter[1] - centreBefore[1]);
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(moved, 1.0f);

    wizard->OnNext();
    // Page 3 belongs to the offset path with its band, so the anatomic path goes from 2 straight
    // to 4.
    ASSERT_EQ(wizard->step, 4) << "anatomic crown";
    // A freeform drag of the whole crown, released: a second snapshot.
    const CObjTriMesh beforeDrag = *wizard->outerCrown;
    wizard->selectedRegion = 0;
    // The weights are collected for the selected region and then used by MoveRegion, so this call
    // has to come after the region is set and before the move.
    wizard->CollectRegionWeights();
    const float shift[3] = {0.0f, 0.0f, 0.1f};
    wizard->MoveRegion(shift);
    wizard->TakeFreeformSnapshot();
    // The first snapshot was taken when the crown was built, the second just now; the position
    // points at the newest.
    EXPECT_EQ(wizard->freeformHistory.size(), 2u);
    EXPECT_EQ(wizard->historyPos, 2);
    float largest = 0.0f;
    for (size_t i = 0; i < beforeDrag.m_vPoints.size(); ++i)
        largest = std::max(largest, wizard->outerCrown->m_vPoints[i].z - beforeDrag.m_vPoints[i].z);
    EXPECT_GT(largest, 0.0f);
    // Weights scale the shift, so no point may rise by more than the 0.1 asked for. The small
    // allowance covers float rounding.
    EXPECT_LE(largest, 0.1f + 1e-5f);
    EXPECT_TRUE(wizard->GetWindow()->IsControlEnabled(Wizard::IdUndo));
    ASSERT_NE(Find("Outer Crown"), nullptr);
    wizard->OnBack();
    EXPECT_EQ(wizard->step, 2);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 4);
    // Building the crown again on the second Next would leave a second object of this name or
    // reset the history; both checks together show that it was reused.
    EXPECT_EQ(CountNamed("Outer Crown"), 1);
    EXPECT_EQ(wizard->freeformHistory.size(), 2u) << "Back and Next keep the freeforming";

    wizard->OnNext();
    ASSERT_EQ(wizard->step, 5) << "freeformed crown";
    ASSERT_NE(Find("FreeFormedCrown"), nullptr);
    EXPECT_GT(wizard->freeformRegion.GetNumTriangles(), 0);

    // Partial reduction without an area: the freeformed crown as it is, no hull.
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 6) << "reduction";
    ASSERT_NE(Find("ReducedCrown"), nullptr);
    EXPECT_EQ(Find("TranspaHull"), nullptr);
    // Equal triangle counts show that nothing was cut away when no area was drawn.
    EXPECT_EQ(wizard->reducedCrown->GetNumTriangles(), wizard->freeFormedCrown->GetNumTriangles());

    // Back, and a reduction area drawn with the curve tool on the crown's
    // top: Next reduces inside it and keeps the hull.
    wizard->OnBack();
    ASSERT_EQ(wizard->step, 5);
    // Defining an area makes the present reduction out of date, so it is dropped at once, and the
    // curve tool takes over as the current view.
    wizard->OnDefineArea();
    EXPECT_EQ(wizard->reducedCrown, nullptr);
    auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
    ASSERT_NE(curveTool, nullptr);
    // The box is computed afresh before it is read. It holds the low and high value of x, then y,
    // then z, so entries 0 to 3 give the centre and entry 5 the top.
    wizard->freeformRegion.ComputeBoundingBox();
    const float* box = wizard->freeformRegion.m_fBBox;
    CObjPtCloud circle;
    // 48 points on a radius of 1.2, 7.5 degrees apart: point 12 lies at 90 degrees. The last one
    // stops at 352.5 degrees, so the first point is not repeated.
    for (int i = 0; i < 48; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 48.0f;
        CORVAPt p;
        p.x = 0.5f * (box[0] + box[1]) + 1.2f * std::cos(a);
        p.y = 0.5f * (box[2] + box[3]) + 1.2f * std::sin(a);
        p.z = box[5];
        p.nz = 1.0f;
        circle.AddPoint(p);
    }
    ImportCurve(*curveTool, circle);
    // Accepting the curve ends the tool and hands the view back to the wizard, which has built the
    // area by then.
    EXPECT_EQ(td.views.Current(), wizard);
    ASSERT_NE(wizard->reductionAreaDisplay, nullptr);
    EXPECT_NE(Find("DrawRedArea"), nullptr);
    EXPECT_GT(wizard->reductionArea.GetNumTriangles(), 0);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 6) << "partial reduction inside the area";
    EXPECT_NE(Find("TranspaHull"), nullptr);

    SetEdit(Wizard::IdBandWidth, "0.800");
    wizard->OnNext();
    // Finishing closes the wizard, so from here until the next Open call only the document may be
    // examined.
    ASSERT_FALSE(Alive()) << "finished";

    CORVAObject* finished = Find("Telescopic Crown");
    ASSERT_NE(finished, nullptr);
    auto* mesh = dynamic_cast<CObjTriMesh*>(finished);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*mesh, "Telescopic Crown"), "");
    // The tag is copied as a string because the edit further down replaces this crown, while the
    // old tag is still needed for comparison.
    const std::string tag = finished->GetTag();
    auto* doneWall = dynamic_cast<CObjTriMesh*>(FindIncludingLocked("MinWallThicknessDone", tag));
    ASSERT_NE(doneWall, nullptr);
    // The finished surface may reach past the minimum wall by at most 0.02.
    EXPECT_LE(orvena::test::telcrown_wizard::LargestWallOvershoot(*mesh, *doneWall), 0.02f);
    for (const char* name : {"Library Crown", "Outer Crown", "FreeFormedCrown", "ReducedCrown", "InnerCrown"})
        EXPECT_EQ(Find(name), nullptr) << name;

    // The remembered values feed the next fresh start: the band width and
    // three times it as the limit.
    EXPECT_TRUE(RememberedTelCrownValues().stored);
    ASSERT_NE(OpenForEditing(finished), nullptr);
    EXPECT_EQ(wizard->step, 6);
    EXPECT_TRUE(wizard->anatomicOuter);
    EXPECT_EQ(wizard->toothIndex, ToothIndex(36));
    EXPECT_EQ(wizard->libraryIndex, 0);
    EXPECT_EQ(Edit(Wizard::IdBandWidth), "0.500") << "the record keeps the crown's own band width";
    EXPECT_EQ(wizard->freeformHistory.size(), 2u);
    EXPECT_EQ(wizard->historyPos, 2);
    EXPECT_TRUE(wizard->GetWindow()->IsControlEnabled(Wizard::IdUndo));
    EXPECT_FALSE(wizard->GetWindow()->IsControlEnabled(Wizard::IdRedo));
    ASSERT_NE(wizard->reducedCrown, nullptr);
    ASSERT_NE(wizard->libraryCrown, nullptr);
    // While it is being edited the old crown stays in the document, only locked, so that a cancel
    // could still bring it back.
    EXPECT_EQ(finished->m_nLockFlag, 1);
    // Finishing the edit replaces the crown and its companions under a new tag.
    wizard->OnNext();
    ASSERT_FALSE(Alive());
    EXPECT_EQ(CountNamed("Telescopic Crown"), 1);
    EXPECT_EQ(CountNamed("MinWallThicknessDone"), 1);
    CORVAObject* again = Find("Telescopic Crown");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetTag(), tag);
    EXPECT_EQ(again->m_nLockFlag, 0);
    EXPECT_NE(FindIncludingLocked("MinWallThicknessDone", again->GetTag()), nullptr);

    td.services.ui.AllowMessageStartingWith("Do you want to save", orvena::platform::MsgResult::Yes);
    // Slot 10 feeds the band width field. It is set directly, so the check does not depend on what
    // finishing the edit stored; the limit follows as 3 * 0.8 = 2.4.
    RememberedTelCrownValues().values[10] = 0.8f;
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    EXPECT_EQ(Edit(Wizard::IdBandWidth), "0.800");
    EXPECT_NEAR(wizard->bandWidthMax, 2.4f, 1e-6f);
}

TEST_F(AnatomicWizardTest, AFailedNextDeletesWhatItMadeAndTheNextTryBuildsOnlyWhatIsMissing)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);
    wizard->toothIndex = ToothIndex(36);
    wizard->PlaceLibraryCrown();
    ASSERT_NE(wizard->libraryCrown, nullptr);
    // The tooth pushed far off the stump: nothing to join.
    for (CORVAPt& p : wizard->libraryCrown->m_vPoints)
        p.x += 60.0f;
    // The points were moved by hand, so the bounding box must be brought up to date or it would
    // still describe the tooth on the stump.
    wizard->libraryCrown->ComputeBoundingBox();
    CObjTriMesh* inner = wizard->innerCrown;
    CObjTriMesh* wall = wizard->minWall;
    // Taken after the tooth was moved, so the comparison below sees only what the failed Next left
    // behind.
    const auto before = PictureOf(td.doc);
    td.services.ui.ExpectMessage("Error calculating anatomic crown!");
    wizard->OnNext();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(wizard->step, 2);
    EXPECT_EQ(wizard->outerCrown, nullptr);
    EXPECT_TRUE(wizard->freeformHistory.empty());
    EXPECT_EQ(PictureOf(td.doc), before);

    // Placed again: Next now joins it, on the inner crown and wall it had.
    wizard->PlaceLibraryCrown();
    wizard->crown.ScaleLibraryCrown(*wizard->libraryCrown, 0.8f, CCastTelCrown::LibAxisFree);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 4);
    // Comparing addresses, not contents, shows that the earlier results were kept and not built a
    // second time.
    EXPECT_EQ(wizard->innerCrown, inner);
    EXPECT_EQ(wizard->minWall, wall);
    EXPECT_EQ(CountNamed("Library Crown"), 1);

    // The full reduction by the five directions, with its hull.
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 5);
    // The full reduction needs no drawn area, which is why the test can go straight on from page
    // 5.
    wizard->partialReduction = false;
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 6);
    ASSERT_NE(wizard->reducedCrown, nullptr);
    EXPECT_NE(Find("TranspaHull"), nullptr);
}

TEST_F(AnatomicWizardTest, ATeethWithoutAnEntryShowsThePlacementMessage)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);
    const auto before = PictureOf(td.doc);
    // Tooth 11 has a valid index, 0, and an entry name; the message comes from the package written
    // for this test, which has no such tooth.
    wizard->toothIndex = ToothIndex(11);
    td.services.ui.ExpectMessage("Error positioning library crown!");
    wizard->PlaceLibraryCrown();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(wizard->libraryCrown, nullptr);
    EXPECT_FALSE(wizard->GetWindow()->IsControlEnabled(Wizard::IdNext));
    EXPECT_EQ(PictureOf(td.doc), before);
    // No library chosen: nothing happens.
    wizard->libraryIndex = -1;
    wizard->toothIndex = ToothIndex(36);
    wizard->PlaceLibraryCrown();
    EXPECT_EQ(wizard->libraryCrown, nullptr);
}

TEST_F(AnatomicWizardTest, AReductionCurveThatCannotBeUsedLeavesNoArea)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    wizard->step = 5;
    // The curve tool accepted a curve of two points.
    auto* curve = new CObjPtCloud;
    td.doc.AddObject(nullptr, curve, 0);
    // The wizard finds the tool's result in the document by this name. Two points, here even the
    // same one, enclose no area.
    curve->SetName("TelCrownRedArea");
    curve->AddPoint(CORVAPt());
    curve->AddPoint(CORVAPt());
    td.services.ui.ExpectMessage("Error defining reduction area!");
    // The 1 reports that the tool was accepted. The wizard must then take the unusable curve out
    // of the document as well as report the error.
    wizard->OnChildToolEnded(Wizard::ReductionCurveType, 1);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(Find("TelCrownRedArea"), nullptr);
    EXPECT_EQ(wizard->reductionAreaCurve, nullptr);
    EXPECT_EQ(wizard->reductionAreaDisplay, nullptr);
    EXPECT_EQ(td.views.Current(), wizard);
}

// ---- tags -------------------------------------------------------------------------------

TEST_F(WizardTest, TagsAreNeverSharedWithAnotherGroup)
{
    td.services.clock.now = 1000;
    EXPECT_EQ(NextFreeTag(&td.doc), "1000_tag");
    auto* other = new CObjTriMesh;
    td.doc.AddObject(nullptr, other, 0);
    other->SetTag("1000_tag");
    // A locked object still owns its tag, so the search moves on from 1000 to 1001.
    other->m_nLockFlag = 1;
    EXPECT_EQ(NextFreeTag(&td.doc), "1001_tag");
    // In the undo step it comes back with its tag.
    td.doc.m_Undo.BeginStep("take out");
    td.doc.GetObjects().RemoveById(other->GetId());
    // The object has left the document and is held by the undo step only. Undoing would bring it
    // back, so its tag still counts as taken.
    td.doc.m_Undo.AddRemovedObject(other);
    EXPECT_EQ(NextFreeTag(&td.doc), "1001_tag");
    CObjTriMesh held;
    held.SetTag("1001_tag");
    // The extra list covers objects that are in neither the document nor the undo steps: 1000 is
    // taken there, 1001 by this one, which leaves 1002.
    EXPECT_EQ(NextFreeTag(&td.doc, {&held}), "1002_tag");
}

}   // namespace
