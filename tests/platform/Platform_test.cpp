/*
 * Exercises the dialog model, the installed services and the doubles that replace them in tests.
 * Ui(), Status(), Env() and the other accessors reach whichever services are installed at that
 * moment, and a scoped object swaps them for its lifetime and then puts the earlier ones back. The
 * scripted UI takes its queued answers in order and reports surprises as test failures. Where such
 * a failure is the expected result, EXPECT_NONFATAL_FAILURE catches it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/DialogModel.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"

namespace {

using namespace orvena::platform;
using orvena::platform::testing::TestServices;

TEST(DialogModel, FieldsByControlId)
{
    DialogModel m(477, "Merge scans");
    m.AddFloat(1001, "Radius", 0.5, 0.01, 10.0);
    m.AddInt(1002, "Passes", 3);
    m.AddBool(1003, "Keep old data", true);
    m.AddChoice(1004, "Mode", {"fast", "exact"}, 1);
    m.AddText(1005, "Name", "Merged");
    EXPECT_EQ(m.TemplateId(), 477);
    EXPECT_DOUBLE_EQ(m.GetFloat(1001), 0.5);
    EXPECT_EQ(m.GetInt(1002), 3);
    EXPECT_TRUE(m.GetBool(1003));
    EXPECT_EQ(m.GetChoice(1004), 1);
    EXPECT_EQ(m.GetText(1005), "Merged");
    EXPECT_EQ(m.FirstOutOfRange(), nullptr);
    // The setter stores 20.0 although the maximum given above is 10.0. Limits are not enforced on
    // writing; FirstOutOfRange finds the violation afterwards.
    m.SetFloat(1001, 20.0);
    // This has to be an ASSERT, since the next line dereferences the pointer and null is the
    // normal answer when every enabled field is in range.
    ASSERT_NE(m.FirstOutOfRange(), nullptr);
    EXPECT_EQ(m.FirstOutOfRange()->controlId, 1001);
    m.Field(1001).enabled = false;   // disabled fields are not validated
    EXPECT_EQ(m.FirstOutOfRange(), nullptr);
    EXPECT_THROW(m.GetFloat(9999), std::out_of_range);
    // A control id can be used once per model: a second field with id 1002 is refused by an
    // exception and does not replace the first.
    EXPECT_THROW(m.AddInt(1002, "again", 1), std::invalid_argument);
}

TEST(Services, DefaultsAnswerWhenNothingIsInstalled)
{
    // Without an installed UI a yes-no question is answered Yes, so a caller that asks first goes
    // on with nobody confirming.
    EXPECT_EQ(Ui().Message("headless", MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_FALSE(Status().SetProgress(10));
    Status().SetText(0, "Ready");
    EXPECT_EQ(Status().GetText(0), "Ready");
    EXPECT_FALSE(Env().ProgramFolder().empty());
    EXPECT_NE(Env().UserDataFolder().string().find("Norwick"), std::string::npos);
    EXPECT_GT(Clock().Now(), 0);
    EXPECT_EQ(Timers().StartTimer(30, [] {}), 0);
    EXPECT_EQ(Profile().GetInt("Settings", "Missing", 7), 7);
}

TEST(Services, ScopedInstallRestores)
{
    // The test compares addresses because what matters is which object is installed, not what it
    // contains.
    IStatus* before = &Status();
    {
        TestServices t;
        EXPECT_EQ(&Status(), &t.status);
        EXPECT_EQ(&Env(), &t.env);
        {
            // Null members select the defaults and not the doubles of the enclosing TestServices,
            // which return once this inner scope ends.
            ScopedServices inner(Services{});   // all null: the headless defaults
            EXPECT_EQ(&Status(), DefaultServices().status);
        }
        EXPECT_EQ(&Status(), &t.status);
    }
    EXPECT_EQ(&Status(), before);
}

TEST(ScriptedUi, AnswersInOrderAndFlagsSurprises)
{
    TestServices t;
    t.ui.ExpectMessage("Keep old data?", MsgResult::No);
    // The handler is tied to template 477 and touches control 1001, so the model built below needs
    // both that template id and that field.
    t.ui.ExpectDialog(477, [](DialogModel& m) {
        m.SetFloat(1001, 0.25);
        return true;
    });
    EXPECT_EQ(Ui().Message("Keep old data?", MsgButtons::YesNo), MsgResult::No);
    DialogModel m(477, "Merge");
    m.AddFloat(1001, "Radius", 1.0);
    EXPECT_TRUE(Ui().RunDialog(m));
    EXPECT_DOUBLE_EQ(m.GetFloat(1001), 0.25);
    EXPECT_TRUE(t.ui.Done());

    EXPECT_NONFATAL_FAILURE(Ui().Message("Error saving data!"), "unexpected message box");
    EXPECT_FALSE(t.ui.Done());
}

TEST(ScriptedUi, MissingExpectationFailsAtTheEnd)
{
    // The TestServices object lives inside the checked statement on purpose. The missing message
    // is reported when it is destroyed, and that must happen while failures are still being
    // intercepted.
    EXPECT_NONFATAL_FAILURE(
        {
            TestServices t;
            t.ui.ExpectMessage("Finalizing failed!");
        },
        "never came");
}

TEST(ScriptedUi, AnAllowedMessageIsAnsweredWhenItComesAndLapsesWhenAnotherComes)
{
    TestServices t;
    // Only the beginning of the text is compared, so the longer message about the tray matches.
    t.ui.AllowMessageStartingWith("The lettering would", MsgResult::Ok);
    EXPECT_EQ(Ui().Message("The lettering would leave the tray thin", MsgButtons::Ok), MsgResult::Ok);
    EXPECT_TRUE(t.ui.Done());
    // Not coming at all: nothing is missing.
    t.ui.AllowMessageStartingWith("The lettering would");
    EXPECT_TRUE(t.ui.Done());
    // Another message first: the allowance lapses, the expected one is answered.
    t.ui.ExpectMessage("Keep old data?", MsgResult::No);
    EXPECT_EQ(Ui().Message("Keep old data?", MsgButtons::YesNo), MsgResult::No);
    EXPECT_TRUE(t.ui.Done());
    // A lapsed allowance does not answer a later one.
    t.ui.AllowMessageStartingWith("The lettering would");
    // The queue now holds an allowance followed by an expectation. The expected message comes
    // first and discards the allowance, so the lettering message after it counts as unexpected.
    t.ui.ExpectMessage("Keep old data?", MsgResult::Yes);
    EXPECT_EQ(Ui().Message("Keep old data?", MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_NONFATAL_FAILURE(Ui().Message("The lettering would leave the tray thin"), "unexpected message box");
}

TEST(RecordingStatus, WaitCursorBalance)
{
    TestServices t;
    {
        // Each WaitCursor adds one to the depth while it lives. Two together give 2, leaving the
        // scope brings it back to 0, and the maximum still remembers 2.
        WaitCursor outer;
        WaitCursor inner;
        EXPECT_EQ(t.status.WaitCursorDepth(), 2);
    }
    EXPECT_EQ(t.status.WaitCursorDepth(), 0);
    EXPECT_EQ(t.status.MaxWaitCursorDepth(), 2);
}

TEST(MemoryProfile, IntsAndDecimalStrings)
{
    TestServices t;
    Profile().WriteInt("Settings", "Language", 1);
    Profile().WriteString("TRAYCONST", "Thickness", "2.500000");
    EXPECT_EQ(Profile().GetInt("Settings", "Language", 0), 1);
    EXPECT_EQ(Profile().GetString("TRAYCONST", "Thickness", ""), "2.500000");
    // The value is kept as the string 2.500000, and reading it as an integer drops the fraction,
    // giving 2 and not the default 0.
    EXPECT_EQ(Profile().GetInt("TRAYCONST", "Thickness", 0), 2);
    EXPECT_EQ(Profile().GetInt("settings", "Language", 5), 5);   // sections are case-sensitive
}

}   // namespace
