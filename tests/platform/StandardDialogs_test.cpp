/*
 * Runs the general-purpose request structures through their dialog templates with scripted
 * answers. Each Ask function turns a request into a model, hands it to the installed UI and copies
 * the answers back if the result is OK. The caller supplies titles, labels and units where the
 * template is shared between commands. Handlers are queued before the calls and answered in that
 * order, so several of them may use the same template.
 */
#include <gtest/gtest.h>

#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

using namespace orvena::platform;
using orvena::platform::testing::TestServices;

TEST(StandardDialogs, SingleParamTravelsThroughTheModelByControlId)
{
    TestServices t;
    t.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Smooth Mesh");
        // The label and the unit come from the request, which lets one template serve different
        // questions that need a single number.
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Iterations: ");
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), " x");
        // The request's float 0.1f, widened to double, differs slightly from the double 0.1.
        // Narrowing it again compares like with like.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.1f);
        EXPECT_TRUE(m.GetBool(dlg::SingleParamKeepOldData));
        m.SetFloat(dlg::SingleParamValue, 2.5);
        m.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    // This second handler answers the second AskSingleParam call. By then the request holds 2.5
    // from the first round, and the 99 must not replace it.
    t.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::SingleParamValue, 99.0);
        return false;   // Cancel
    });
    // The initializers are title, label, unit, preset value and the keep-old-data flag, the same
    // values the first handler checks.
    SingleParamRequest r{"Smooth Mesh", "Iterations: ", " x", 0.1f, 1};
    EXPECT_TRUE(AskSingleParam(r));
    EXPECT_FLOAT_EQ(r.value, 2.5f);
    EXPECT_EQ(r.keepOldData, 0);
    EXPECT_FALSE(AskSingleParam(r));
    EXPECT_FLOAT_EQ(r.value, 2.5f);   // Cancel changes nothing
    EXPECT_TRUE(t.ui.Done());
}

TEST(StandardDialogs, EachRequestUsesItsTemplate)
{
    TestServices t;
    // Four different templates are queued here, and the calls below follow in the same order: keep
    // old data, rename, text input, sort.
    t.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Merge Clouds");
        m.SetBool(dlg::KeepOldDataCheck, true);
        return true;
    });
    t.ui.ExpectDialog(dlg::RenameObjTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.GetText(dlg::RenameObjName), "Scan 1");
        m.SetText(dlg::RenameObjName, "Upper jaw");
        return true;
    });
    t.ui.ExpectDialog(dlg::StringInputTemplate, [](DialogModel& m) {
        // This OK is typed text that must come back in the request; the button is the true
        // returned below.
        m.SetText(dlg::StringInputText, "OK");
        return true;
    });
    t.ui.ExpectDialog(dlg::SortObjTemplate, [](DialogModel& m) {
        // The distance 3 and the grid size 4 differ, so exchanged fields would show up in the
        // checks after the call.
        m.SetFloat(dlg::SortObjMaxDistance, 3.0);
        m.SetBool(dlg::SortObjUseAllPoints, true);
        m.SetFloat(dlg::SortObjGridSize, 4.0);
        return true;
    });
    KeepOldDataRequest kod{"Merge Clouds", 0};
    EXPECT_TRUE(AskKeepOldData(kod));
    EXPECT_EQ(kod.keepOldData, 1);
    RenameObjRequest rename{"Scan 1", "Imported"};
    EXPECT_TRUE(AskRenameObj(rename));
    EXPECT_EQ(rename.name, "Upper jaw");
    // The handler changes only the name, so the attribute given with the request has to survive
    // the OK unchanged.
    EXPECT_EQ(rename.attribute, "Imported");
    StringInputRequest prefix;
    EXPECT_TRUE(AskStringInput(prefix));
    EXPECT_EQ(prefix.text, "OK");
    SortObjRequest sort;
    EXPECT_TRUE(AskSortObj(sort));
    EXPECT_FLOAT_EQ(sort.maxDistance, 3.0f);
    EXPECT_EQ(sort.useAllPoints, 1);
    EXPECT_FLOAT_EQ(sort.gridSize, 4.0f);
    EXPECT_TRUE(t.ui.Done());
}

TEST(StandardDialogs, TwoValuesAndTheSkinnyTriangleLimitsRoundTrip)
{
    TestServices t;
    // The first of two rounds on this template: it checks every text and preset taken from the
    // request and then changes all three answers.
    t.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Pyramid Filter");
        EXPECT_EQ(m.Field(dlg::DoubleParamFirstValue).label, "Max height:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamFirstUnit), "* average edge length");
        EXPECT_EQ(m.Field(dlg::DoubleParamSecondValue).label, "Max connected:");
        EXPECT_EQ(m.GetText(dlg::DoubleParamSecondUnit), "points");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamFirstValue)), 0.3f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::DoubleParamSecondValue)), 4.0f);
        EXPECT_TRUE(m.GetBool(dlg::DoubleParamKeepOldData));
        // The request carries no text for this check box, so its label belongs to the dialog
        // itself, unlike the labels and units above.
        EXPECT_EQ(m.Field(dlg::DoubleParamKeepOldData).label, "Keep Old Data");
        m.SetFloat(dlg::DoubleParamFirstValue, 0.5);
        m.SetFloat(dlg::DoubleParamSecondValue, 6.0);
        m.SetBool(dlg::DoubleParamKeepOldData, false);
        return true;
    });
    // The second round starts from the values accepted in the first. It writes 9.0 and cancels, so
    // the request must still hold 0.5.
    t.ui.ExpectDialog(dlg::DoubleParamTemplate, [](DialogModel& m) {
        m.SetFloat(dlg::DoubleParamFirstValue, 9.0);
        return false;
    });
    t.ui.ExpectDialog(dlg::RemoveSkinnyTrisTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Remove Skinny Triangles");
        EXPECT_EQ(m.Field(dlg::RemoveSkinnyTrisEdgeLength).label, "Minimal Edge Length:");
        EXPECT_EQ(m.Field(dlg::RemoveSkinnyTrisAltitude).label, "Minimal Altitude:");
        // The presets 0.7 and 0.8 and the answers 0.5 and 0.25 are all different, so mixing up
        // edge length and altitude would be noticed in either direction.
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisEdgeLength)), 0.7f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisAltitude)), 0.8f);
        EXPECT_FALSE(m.GetBool(dlg::RemoveSkinnyTrisKeepOldData));
        m.SetFloat(dlg::RemoveSkinnyTrisEdgeLength, 0.5);
        m.SetFloat(dlg::RemoveSkinnyTrisAltitude, 0.25);
        m.SetBool(dlg::RemoveSkinnyTrisKeepOldData, true);
        return true;
    });
    // The five texts come first, as title and then label and unit for each value; the two presets
    // and the keep-old-data flag follow.
    DoubleParamRequest
        two{"Pyramid Filter", "Max height:", "* average edge length", "Max connected:", "points", 0.3f, 4.0f, 1};
    EXPECT_TRUE(AskDoubleParam(two));
    EXPECT_FLOAT_EQ(two.first, 0.5f);
    EXPECT_FLOAT_EQ(two.second, 6.0f);
    EXPECT_EQ(two.keepOldData, 0);
    EXPECT_FALSE(AskDoubleParam(two));
    EXPECT_FLOAT_EQ(two.first, 0.5f);   // Cancel changes nothing
    RemoveSkinnyTrisRequest skinny{0.7f, 0.8f, 0};
    EXPECT_TRUE(AskRemoveSkinnyTris(skinny));
    EXPECT_FLOAT_EQ(skinny.minEdgeLength, 0.5f);
    EXPECT_FLOAT_EQ(skinny.minAltitude, 0.25f);
    EXPECT_EQ(skinny.keepOldData, 1);
    EXPECT_TRUE(t.ui.Done());
}

}   // namespace
