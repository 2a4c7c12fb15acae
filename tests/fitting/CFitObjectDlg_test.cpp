// The min-max fit dialog: offered rows and fit types per object kind, the
// fit-type handlers, the constraint refresh (with the cone's forced position
// F) and the values the fit base takes from it, through the scripted UI.

#include "fitting/CFitObjectDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MinMaxSamples.h"
#include "platform/testing/TestDoubles.h"

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Clicks a radio button of an open model as the window would.
void Click(DialogModel& m, int id)
{
    // The reference matters: the handler gets the model's own field, and a copy would leave the
    // model unchanged. The flag is set before the call so that the handler finds the button
    // already checked. No other button is touched here, so a test that expects a sibling to be
    // unchecked afterwards is testing the handler.
    auto& field = m.Field(id);
    field.flag = true;
    field.onChange(field);
}

// Takes the state of the row's first button, N, as the state of the row and expects the other two
// to agree with it. A mismatch is recorded without ending the test, so the remaining rows and
// kinds are still checked.
bool RowOn(const CFitObjectDlg& d, int row)
{
    const int* b = CFitObjectDlg::RowButtons(row);
    const bool on = d.IsEnabled(b[0]);
    EXPECT_EQ(d.IsEnabled(b[1]), on);
    EXPECT_EQ(d.IsEnabled(b[2]), on);
    return on;
}

TEST(CFitObjectDlg, KindsOfferTheirRowsAndFitTypes)
{
    struct Case {
        int kind;
        const char* caption;
        bool position, direction1, direction2, radius, angle;
        bool oneSided, tangential;
    };
    // Each line lists the rows in the order of the checks below. One flag covers both one-sided
    // fits, because no kind here offers just one of them. Kind 0 stands for an object without a
    // caption of its own and is the only one that offers one-sided and tangential fits together.
    const Case cases[] = {
        {1, "Fit Line", true, true, true, false, false, false, true},
        {2, "Fit Line 3D", true, true, false, false, false, false, true},
        {3, "Fit Plane", true, true, false, false, false, false, true},
        {4, "Fit Circle", true, true, false, true, false, true, false},
        {5, "Fit Cylinder", true, true, false, true, false, true, false},
        {6, "Fit Sphere", true, false, false, true, false, true, false},
        // The cone's radius row comes from the "Chebyshev" handler.
        {7, "Fit Cone", true, true, false, true, true, true, false},
        {0, "Fit Object", true, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CFitObjectDlg d;
        // The kind has to be set before OnInitDialog, which derives the caption, the rows and the
        // fit types from it. Each case takes a new dialog so that no button state carries over.
        d.m_nObjectKind = c.kind;
        d.OnInitDialog();
        EXPECT_EQ(d.m_strCaption, c.caption);
        EXPECT_EQ(RowOn(d, CFitObjectDlg::rowPosition), c.position);
        EXPECT_EQ(RowOn(d, CFitObjectDlg::rowDirection1), c.direction1);
        EXPECT_EQ(RowOn(d, CFitObjectDlg::rowDirection2), c.direction2);
        EXPECT_EQ(RowOn(d, CFitObjectDlg::rowRadius), c.radius);
        EXPECT_EQ(RowOn(d, CFitObjectDlg::rowAngle), c.angle);
        EXPECT_TRUE(d.IsEnabled(dlg::FitObjectChebyshev));
        EXPECT_EQ(d.IsEnabled(dlg::FitObjectCircumscribing), c.oneSided);
        EXPECT_EQ(d.IsEnabled(dlg::FitObjectInscribing), c.oneSided);
        EXPECT_EQ(d.IsEnabled(dlg::FitObjectTangential), c.tangential);
        // Every row N with its edit fields off, "Chebyshev" checked.
        EXPECT_TRUE(d.IsChecked(dlg::FitObjectChebyshev));
        EXPECT_EQ(d.m_nFitType, 0);
        // Runs over the rows that are not offered as well: a disabled row must also hold N, kind
        // 0, so that it passes on no constraint.
        for (int row = 0; row < CFitObjectDlg::rowCount; ++row) {
            EXPECT_TRUE(d.IsChecked(CFitObjectDlg::RowButtons(row)[0]));
            EXPECT_EQ(d.m_nKinds[row], 0);
            EXPECT_FALSE(d.IsEnabled(CFitObjectDlg::RowEdits(row)[0]));
        }
    }
}

TEST(CFitObjectDlg, ChoicesSetKindsAndEditFields)
{
    CFitObjectDlg d;
    // Kind 4 offers a direction, a radius and the one-sided fits, so a single dialog can show
    // which rows a change of fit type clears and which it keeps.
    d.m_nObjectKind = 4;
    d.OnInitDialog();
    // S stores kind 1 and F stores kind 2. Using one on each row shows that both of them open the
    // edit fields.
    d.OnConstraintButton(dlg::FitObjectRadiusS);
    d.OnConstraintButton(dlg::FitObjectDirection1F);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowRadius], 1);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowDirection1], 2);
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectRadius));
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectDirection1Z));
    EXPECT_FALSE(d.IsChecked(dlg::FitObjectRadiusN));
    // A one-sided fit frees the radius and disables its row.
    d.OnInscribing();
    // Only the radius loses its choice. Direction 1 was set to F above and must still hold kind 2
    // after the change of fit type.
    EXPECT_EQ(d.m_nFitType, 2);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowRadius], 0);
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectRadiusS));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectRadiusLabel));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectRadius));
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowDirection1], 2);
    // Back to Chebyshev: radius offered again, position reset to N.
    d.OnConstraintButton(dlg::FitObjectPositionS);
    // Position was set to S just before, so the 0 expected below can only come from a reset, not
    // from the initial state.
    d.OnChebyshev();
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectRadiusF));
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 0);
}

TEST(CFitObjectDlg, ConeOneSidedFitsFixThePositionUnlessTheAngleIsFixed)
{
    CFitObjectDlg d;
    d.m_nObjectKind = 7;
    d.OnInitDialog();
    // With the angle at N, the handler moves the position from N to F by itself. It also disables
    // the N button, so that the choice can't be taken back, and opens the coordinates, since a
    // fixed position needs values.
    d.OnCircumscribing();
    EXPECT_TRUE(d.IsChecked(dlg::FitObjectPositionF));
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 2);
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectPositionN));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectAngleS));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectAngleLabel));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectDegreeLabel));
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectPositionX));
    // Any refresh keeps a fixed position or angle.
    d.OnConstraintButton(dlg::FitObjectAngleF);
    // With the angle at F the position is free to return to N. Traced as position/angle kinds: 2/0
    // after the one-sided fit, 2/2 after AngleF, 0/2 here, and 2/0 again once AngleN makes the
    // refresh force the position back to F.
    d.OnConstraintButton(dlg::FitObjectPositionN);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 0);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowAngle], 2);
    d.OnConstraintButton(dlg::FitObjectAngleN);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 2);
    // Chebyshev offers position, radius and angle again.
    d.OnChebyshev();
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectPositionS));
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectAngleS));
    EXPECT_TRUE(d.IsEnabled(dlg::FitObjectRadiusS));
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 0);
}

TEST(CFitObjectDlg, TangentialDisablesThePosition)
{
    CFitObjectDlg d;
    d.m_nObjectKind = 1;
    d.OnInitDialog();
    // Fixing the position first gives OnTangential something to clear: the kind must drop from 2
    // to 0, besides the row being disabled.
    d.OnConstraintButton(dlg::FitObjectPositionF);
    d.OnTangential();
    EXPECT_EQ(d.m_nFitType, 3);
    EXPECT_EQ(d.m_nKinds[CFitObjectDlg::rowPosition], 0);
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectPositionF));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectPositionLabel));
    EXPECT_FALSE(d.IsEnabled(dlg::FitObjectPositionX));
}

class AskFitParametersTest : public ::testing::Test {
protected:
    // Declared before the model, so it is constructed first and destroyed last.
    orvena::platform::testing::TestServices services;
    orvena::test::RingModel fit;
    float position[3] = {7, 8, 9};
    float direction1[3] = {0.6f, 0.8f, 0};
    float direction2[3] = {0, 1, 0};
    float radius = 4.0f;
    float angle = 0.25f;
    // One entry per row, in the order position, direction 1, direction 2, radius, angle. The 9s
    // here and the 5 in fitType are none of the values the tests expect back, so an output that
    // was not written is recognisable.
    int kinds[5] = {9, 9, 9, 9, 9};
    float probe = 3.0f;
    int fitType = 5;
};

TEST_F(AskFitParametersTest, ValuesOfRowsWithAKindAreCopiedAfterOk)
{
    fit.objectKind = 7;
    // The lambda plays the user while the dialog is open. Its return value closes the dialog: true
    // is OK, false is Cancel.
    services.ui.ExpectDialog(dlg::FitObjectTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Cone");
        EXPECT_EQ(m.GetInt(dlg::FitObjectKind), 7);
        // The fields start from the dialog's own values, not from the caller's: the fixture passes
        // 0 for this component and 4 for the radius, yet both show 1.
        EXPECT_EQ(m.GetFloat(dlg::FitObjectDirection1Z), 1.0);
        EXPECT_EQ(m.GetFloat(dlg::FitObjectRadius), 1.0);
        EXPECT_FALSE(m.Field(dlg::FitObjectTangential).enabled);
        EXPECT_FALSE(m.Field(dlg::FitObjectPositionX).enabled);
        Click(m, dlg::FitObjectRadiusS);
        EXPECT_TRUE(m.Field(dlg::FitObjectRadius).enabled);
        Click(m, dlg::FitObjectAngleF);
        Click(m, dlg::FitObjectDirection1S);
        m.SetFloat(dlg::FitObjectAngle, 30.0);
        m.SetFloat(dlg::FitObjectRadius, 2.5);
        m.SetFloat(dlg::FitObjectDirection1X, 1.0);
        m.SetFloat(dlg::FitObjectDirection1Z, 0.0);
        m.SetFloat(dlg::FitObjectPositionX, 99.0);   // its row stays N
        m.SetFloat(dlg::FitObjectProbeRadius, -0.5);
        return true;
    });
    ASSERT_EQ(fit.AskFitParameters(position, direction1, direction2, radius, angle, kinds, probe, fitType), 0);
    // Confirms that the scripted dialog was really used, as otherwise the expectations inside the
    // lambda would not have run.
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(std::vector<int>(kinds, kinds + 5), (std::vector<int>{0, 1, 0, 1, 2}));
    // The 99 typed into the X field is dropped because the position row stayed at N, so the
    // caller's 7 survives. Direction 2 keeps its values for the same reason.
    EXPECT_EQ(position[0], 7.0f);
    EXPECT_EQ(direction1[0], 1.0f);
    EXPECT_EQ(direction1[2], 0.0f);
    EXPECT_EQ(direction2[1], 1.0f);
    EXPECT_EQ(radius, 2.5f);
    // The dialog takes the angle in degrees and hands it back in radians: 30 becomes about 0.5236.
    EXPECT_FLOAT_EQ(angle, 30.0f * 0.017453292f);
    // The probe radius belongs to no constraint row, so it is taken over without a kind, and its
    // negative sign is kept.
    EXPECT_EQ(probe, -0.5f);
    EXPECT_EQ(fitType, 0);
}

TEST_F(AskFitParametersTest, OneSidedConeFitFixesThePositionInTheModel)
{
    fit.objectKind = 7;
    services.ui.ExpectDialog(dlg::FitObjectTemplate, [](DialogModel& m) {
        // No position button is clicked in this script. The F checked next, and the kind 2
        // returned at the end, come from the fit-type handler alone.
        Click(m, dlg::FitObjectInscribing);
        EXPECT_TRUE(m.GetBool(dlg::FitObjectPositionF));
        EXPECT_FALSE(m.GetBool(dlg::FitObjectChebyshev));
        EXPECT_FALSE(m.Field(dlg::FitObjectPositionS).enabled);
        EXPECT_FALSE(m.Field(dlg::FitObjectAngleN).enabled);
        m.SetFloat(dlg::FitObjectPositionY, -2.0);
        return true;
    });
    ASSERT_EQ(fit.AskFitParameters(position, direction1, direction2, radius, angle, kinds, probe, fitType), 0);
    EXPECT_EQ(fitType, 2);
    EXPECT_EQ(kinds[0], 2);
    // A row with a kind is copied whole. Only Y was typed, but X also replaces the caller's 7 with
    // the 0 from the dialog.
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], -2.0f);
    // The angle row is disabled and at N, so the caller's value stays.
    EXPECT_EQ(angle, 0.25f);
}

TEST_F(AskFitParametersTest, CancelWritesNothing)
{
    services.ui.ExpectDialog(dlg::FitObjectTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Circle");
        // Leaves a pending choice in the dialog, so that Cancel has something to discard.
        Click(m, dlg::FitObjectRadiusF);
        return false;
    });
    EXPECT_EQ(fit.AskFitParameters(position, direction1, direction2, radius, angle, kinds, probe, fitType), -1);
    // Index 3 is the radius row, where F was just chosen. A 2 here would mean that the choice
    // leaked out despite Cancel.
    EXPECT_EQ(kinds[3], 9);
    EXPECT_EQ(radius, 4.0f);
    EXPECT_EQ(probe, 3.0f);
    EXPECT_EQ(fitType, 5);
}

}   // namespace
