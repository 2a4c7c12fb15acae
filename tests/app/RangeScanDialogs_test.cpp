// The four parameter dialogs of the range-scan module in the running
// program, their controls reached by control id: the options of the module
// through the application's command 33170, and "Smooth Cloud", "Mesh
// Points" and "Quadric Filter" through their models. Ranges refused on OK
// with the range message (the window stays open), presets shown, the
// defaults, Cancel, and the place of the two docked dialogs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CQRXMeshingForm.h"
#include "dialogs/CQRXOptionsForm.h"
#include "dialogs/CQRXQuadFilterForm.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform_qt/CQRXSmoothingForm.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "scanners/range/CQRXMeshingDlg.h"
#include "scanners/range/CQRXOptionsDlg.h"
#include "scanners/range/CQRXQuadFilterDlg.h"

namespace {

using orvena::dialogs::CQRXMeshingForm;
using orvena::dialogs::CQRXOptionsForm;
using orvena::dialogs::CQRXQuadFilterForm;
using orvena::platform::DialogModel;
using orvena::ui::DialogBase;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;
using orvena::ui::RangeText;
using Settings = CORVASettings::QRXSettings;
using O = CQRXOptionsDlg;

using orvena::test::Click;
using orvena::test::Type;
using orvena::test::WhenOpen;

// What a user does to pick an entry of a drop-down list.
void Choose(DialogBase* form, int id, int index)
{
    // The assertion leaves only this helper, so a missing list is reported by its id and the
    // caller goes on.
    auto* list = form->Control<QComboBox>(id);
    ASSERT_NE(list, nullptr) << id;
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user.
    // Without this line code listening to that signal would miss the selection.
    emit list->activated(index);
}

// The search goes through nested children too, so the tests check that a text is present, not
// where it stands.
QStringList Labels(const QWidget* form)
{
    QStringList labels;
    for (const QLabel* label : form->findChildren<QLabel*>())
        labels << label->text();
    return labels;
}

// Every setting different from 0, from every other one and from its default.
Settings Filled()
{
    Settings s;
    s.m_nHeight = 480;
    s.m_nWidth = 640;
    s.m_nBorderFilter = 3;
    s.m_fCylRad = 30.5f;
    s.m_fCylBottom = 9.5f;
    // The fast-match flag is 1 and the interpolation flag below is 0, each the reverse of what
    // "Defaults" sets, so pressing that button has to flip both.
    s.m_nFastMatch = 1;
    s.m_fMergeRad = 0.3f;
    s.m_nSmoothVal = 4;
    s.m_nInterpol = 0;
    // Index 1 of the resolution list, shown as "Medium".
    s.m_nMeshRes = 1;
    s.m_fEnlargeHoles = 0.5f;
    s.m_fHoleSize = 12.5f;
    s.m_fCldExpRes = 0.2f;
    s.m_nTiltMin = 15;
    s.m_nTiltMax = 60;
    s.m_nTiltDelta = 3;
    s.m_nRotDelta = 7;
    s.m_nHitAngle = 40;
    s.m_fHoleMinSize = 8.5f;
    s.m_fHoleMinHeight = 14.5f;
    s.m_fZSegmentation = 12.25f;
    s.m_fTolerance = 0.05f;
    s.m_fSearchDist = 1.5f;
    s.m_strRefFileName = "/data/reference.stl";
    return s;
}

// The numeric fields, with what Filled() shows.
using IntRow = orvena::test::FieldRow<Settings, int>;
using FloatRow = orvena::test::FieldRow<Settings, float>;
// Each row holds the control id, the member, the text shown for Filled(), the text then typed and
// the value expected back. For the height, 480 is shown, "601" is typed and 601 is read. The third
// column has to change together with Filled(), and typed texts must stay inside the ranges checked
// on OK, such as 9 for a smoothing of 0 to 10.
const IntRow kInts[] = {
    {O::IDC_HEIGHT, &Settings::m_nHeight, "480", "601", 601},
    {O::IDC_WIDTH, &Settings::m_nWidth, "640", "801", 801},
    {O::IDC_BORDER_FILTER, &Settings::m_nBorderFilter, "3", "6", 6},
    {O::IDC_SMOOTH_VAL, &Settings::m_nSmoothVal, "4", "9", 9},
    {O::IDC_TILT_MIN, &Settings::m_nTiltMin, "15", "11", 11},
    {O::IDC_TILT_MAX, &Settings::m_nTiltMax, "60", "66", 66},
    {O::IDC_TILT_DELTA, &Settings::m_nTiltDelta, "3", "4", 4},
    {O::IDC_ROT_DELTA, &Settings::m_nRotDelta, "7", "8", 8},
    {O::IDC_HIT_ANGLE, &Settings::m_nHitAngle, "40", "44", 44},
};
// Same columns for the float members. The -2 shows that the cylinder bottom takes negative values,
// while 99.5 for the hole size stays just below its limit of 100.
const FloatRow kFloats[] = {
    {O::IDC_CYL_RAD, &Settings::m_fCylRad, "30.5", "36.5", 36.5f},
    {O::IDC_CYL_BOTTOM, &Settings::m_fCylBottom, "9.5", "-2", -2.0f},
    {O::IDC_MERGE_RAD, &Settings::m_fMergeRad, "0.3", "0.125", 0.125f},
    {O::IDC_ENLARGE_HOLES, &Settings::m_fEnlargeHoles, "0.5", "1.75", 1.75f},
    {O::IDC_HOLE_SIZE, &Settings::m_fHoleSize, "12.5", "99.5", 99.5f},
    {O::IDC_CLD_EXP_RES, &Settings::m_fCldExpRes, "0.2", "0.4", 0.4f},
    {O::IDC_HOLE_MIN_SIZE, &Settings::m_fHoleMinSize, "8.5", "9.25", 9.25f},
    {O::IDC_HOLE_MIN_HEIGHT, &Settings::m_fHoleMinHeight, "14.5", "16", 16.0f},
    {O::IDC_Z_SEGMENTATION, &Settings::m_fZSegmentation, "12.25", "13.5", 13.5f},
    {O::IDC_TOLERANCE, &Settings::m_fTolerance, "0.05", "0.2", 0.2f},
    {O::IDC_SEARCH_DIST, &Settings::m_fSearchDist, "1.5", "2.5", 2.5f},
};

// Compares floats exactly, which is right after Cancel: the values must not have gone through text
// and back. The two tables cover the numeric members.
void ExpectSameSettings(const Settings& a, const Settings& b)
{
    for (const IntRow& r : kInts)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.id;
    for (const FloatRow& r : kFloats)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.id;
    // Members without a row in the tables are compared by name, so a new setting needs either a
    // row or a line here.
    EXPECT_EQ(a.m_nFastMatch, b.m_nFastMatch);
    EXPECT_EQ(a.m_nInterpol, b.m_nInterpol);
    EXPECT_EQ(a.m_nMeshRes, b.m_nMeshRes);
    EXPECT_EQ(a.m_strRefFileName, b.m_strRefFileName);
}

// Starts a program with reset settings for each test, so no test sees the values left by another.
struct RangeScanDialogs : ::testing::Test {
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
    }
    CORVAQtApp& App() { return *running->app; }
    orvena::platform::testing::ScriptedUi& Ui() { return running->ui; }
    // A reference into the running program's settings, not a copy: tests write through it before
    // the command and read the result through it afterwards.
    Settings& QRX() { return App().m_Settings.m_QRX; }

    // The scripted service hands the next model of the template to the
    // program's own window.
    void ThroughWindow(int templateId)
    {
        // Runs later, when the model is opened, and asks for the main window at that moment.
        Ui().ExpectDialog(templateId,
                          [this](DialogModel& m) { return orvena::ui::RunModelDialog(m, App().GetMainFrame()); });
    }
    // Command 33170 with the options form scripted by `act`.
    void RunOptions(std::function<void(CQRXOptionsForm*)> act)
    {
        // A local is enough although the callback writes to it, since the command returns only
        // after the modal form has closed.
        bool seen = false;
        // Both the callback and the scripted dialog have to be in place before the command, which
        // blocks while the form is open.
        WhenOpen<CQRXOptionsForm>(std::move(act), &seen);
        ThroughWindow(O::IDD);
        // Expected to succeed after Cancel as well as after OK, since the test of Cancel also runs
        // through here.
        ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(orvena::cmd::ID_QRX_OPTIONS));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(Ui().Done());
    }
    // A value refused on OK: the range message, the window still open, the
    // focus on the field.
    void ExpectRefused(DialogBase* form, int id, const std::string& text, double minimum, double maximum)
    {
        // The refused text is left in the field. Callers have to type a valid value before an OK
        // that is meant to succeed.
        Type(form, id, text);
        // Scripted ahead of the click, as the message appears while OK is being handled.
        Ui().ExpectMessage(RangeText(minimum, maximum));
        Click(form, IDOK);
        EXPECT_TRUE(Ui().Done()) << id << " " << text;
        EXPECT_TRUE(form->isVisible()) << id << " " << text;
        EXPECT_EQ(form->focusWidget(), form->FindControl(id)) << id << " " << text;
    }
    // Right edge 3 pixels left of the main window's, top 1 pixel above the
    // active view's.
    void ExpectAtViewTopRight(const QWidget* form)
    {
        const QWidget* main = DialogBase::MainWindow();
        const QWidget* view = DialogBase::ActiveView();
        // Stops before the pointers are used, should either window be missing.
        ASSERT_TRUE(main && view);
        // Both sides use right() of the frame, so the way QRect counts its last pixel cancels out.
        // A main window ending at 1279 puts the form's edge at 1276.
        EXPECT_EQ(form->frameGeometry().right(), main->frameGeometry().right() - 3);
        // The view is a child widget whose own geometry is relative to its parent, hence the
        // mapping to the screen. A view starting at 100 puts the form's frame at 99.
        EXPECT_EQ(form->frameGeometry().top(), view->mapToGlobal(QPoint(0, 0)).y() - 1);
    }

    std::unique_ptr<orvena::test::RunningApp> running;
};

// The command's prompt; the settings go in (the mesh resolution as the list
// entry), every field typed comes back on OK, and nothing reaches the
// settings file, not even at exit.
TEST_F(RangeScanDialogs, OptionsCommandCopiesEverySettingInAndBackOnOk)
{
    EXPECT_EQ(orvena::resources::CommandStatusTip(orvena::cmd::ID_QRX_OPTIONS), "Changes options");
    EXPECT_EQ(orvena::resources::CommandToolTip(orvena::cmd::ID_QRX_OPTIONS), "Options");
    // Written directly into the live settings, which the command has to copy into the form.
    QRX() = Filled();
    RunOptions([&](CQRXOptionsForm* form) {
        EXPECT_EQ(form->windowTitle(), "Options");
        for (const IntRow& r : kInts)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        for (const FloatRow& r : kFloats)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        EXPECT_EQ(form->GetCheck(O::IDC_FAST_MATCH), 1);
        EXPECT_EQ(form->GetCheck(O::IDC_INTERPOL), 0);
        EXPECT_EQ(form->Control<QComboBox>(O::IDC_MESH_RES)->currentText(), "Medium");
        EXPECT_EQ(form->GetItemText(O::IDC_REF_FILE), "/data/reference.stl");
        // Collected once for all texts. The degree sign is not ASCII, which is why the comparison
        // converts from UTF-8.
        const QStringList labels = Labels(form);
        for (const char* text : {"Height:",
                                 "Width:",
                                 "Borderfilter:",
                                 "Radius Scancylinder:",
                                 "Bottom Scancylinder:",
                                 "Merge Radius:",
                                 "Smoothing:",
                                 "0: none ... 10: max",
                                 "Mesh Resolution:",
                                 "Enlarge Holes:",
                                 "Fill Hole Limit:",
                                 "mm^2",
                                 "Cloud Export Resolution:",
                                 "Min. Tilt:",
                                 "Max. Tilt:",
                                 "Delta Tilt:",
                                 "Delta Rot:",
                                 "Hit Angle:",
                                 "\u00b0",
                                 "Hole Size:",
                                 "Hole Height:",
                                 "Z-Segmentation:",
                                 "Tolerance:",
                                 "Search Distance:",
                                 "Reference File:",
                                 "Pixel",
                                 "mm"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        // Taken before anything is typed, so the picture shows the values of Filled().
        orvena::test::ShootScreen("RangeScanOptions", nullptr);

        // From here on every field gets a value other than the one shown, so a field that is not
        // read back keeps its old number and fails below.
        for (const IntRow& r : kInts)
            Type(form, r.id, r.typed);
        for (const FloatRow& r : kFloats)
            Type(form, r.id, r.typed);
        // A click toggles the box: fast match goes from 1 to 0 and interpolation from 0 to 1.
        Click(form, O::IDC_FAST_MATCH);
        Click(form, O::IDC_INTERPOL);
        // Moves the list from index 1 to 2, and 2 is what the settings have to hold after OK.
        Choose(form, O::IDC_MESH_RES, 2);
        Type(form, O::IDC_REF_FILE, "/data/other.ois");
        Click(form, IDOK);
    });
    const Settings& s = QRX();
    for (const IntRow& r : kInts)
        EXPECT_EQ(s.*r.member, r.read) << r.id;
    // Compared with a small tolerance, since these numbers were parsed from typed text.
    for (const FloatRow& r : kFloats)
        EXPECT_FLOAT_EQ(s.*r.member, r.read) << r.id;
    EXPECT_EQ(s.m_nFastMatch, 0);
    EXPECT_EQ(s.m_nInterpol, 1);
    EXPECT_EQ(s.m_nMeshRes, 2);
    EXPECT_EQ(s.m_strRefFileName, "/data/other.ois");

    // Stopped before the file is read, so that whatever is written at exit is included. The
    // reference s points into the running program, so its last use has to come before this.
    running->Stop();
    // Opens the settings file independently of the program and looks for the three sections as
    // groups.
    QSettings ini(orvena::test::SettingsFile(), QSettings::IniFormat);
    for (const char* section : {"QRX", "QRX_RS", "QRX_EV"})
        EXPECT_FALSE(ini.childGroups().contains(section)) << section;
}

// The four ranged fields refuse a value outside with the range message and
// keep the window open; their bounds themselves are taken.
TEST_F(RangeScanDialogs, OptionsRefuseValuesOutsideTheirRangesOnOk)
{
    // Pairs a text outside the range with the bound on the same side: 12 with 10, and -0.01 with
    // 0. Merge radius and smoothing are tried at both ends, the two hole fields at the upper end
    // only.
    struct Row {
        int id;
        const char* refused;
        const char* accepted;
        double minimum, maximum;
    } rows[] = {
        {O::IDC_MERGE_RAD, "12", "10", 0, 10},       {O::IDC_MERGE_RAD, "-0.01", "0", 0, 10},
        {O::IDC_SMOOTH_VAL, "11", "10", 0, 10},      {O::IDC_SMOOTH_VAL, "-1", "0", 0, 10},
        {O::IDC_ENLARGE_HOLES, "20.5", "20", 0, 20}, {O::IDC_HOLE_SIZE, "100.5", "100", 0, 100},
    };
    RunOptions([&](CQRXOptionsForm* form) {
        // Fields without a range take what a user types.
        Type(form, O::IDC_HEIGHT, "-600");
        // The exponent notation is accepted as a number and comes back as 1000000.
        Type(form, O::IDC_CYL_RAD, "1e6");
        for (const Row& r : rows) {
            ExpectRefused(form, r.id, r.refused, r.minimum, r.maximum);
            // Replaces the refused text by the bound, so that the next OK is stopped by the next
            // row's field and not by this one.
            Type(form, r.id, r.accepted);
        }
        // The table leaves merge radius and smoothing at their lower bound 0. Raising them to 10
        // lets the final OK return the upper bound of all four ranged fields.
        Type(form, O::IDC_MERGE_RAD, "10");
        Type(form, O::IDC_SMOOTH_VAL, "10");
        Click(form, IDOK);
    });
    EXPECT_FLOAT_EQ(QRX().m_fMergeRad, 10.0f);
    EXPECT_EQ(QRX().m_nSmoothVal, 10);
    EXPECT_FLOAT_EQ(QRX().m_fEnlargeHoles, 20.0f);
    EXPECT_FLOAT_EQ(QRX().m_fHoleSize, 100.0f);
    EXPECT_EQ(QRX().m_nHeight, -600);
    EXPECT_FLOAT_EQ(QRX().m_fCylRad, 1e6f);
}

// "Defaults" writes the default texts, selects "High" and stores index 0, so
// that OK after choosing "Low" returns 0; the check boxes go to their
// defaults and the reference file keeps its text.
TEST_F(RangeScanDialogs, DefaultsAfterLowReturnMeshResolutionZeroOnOk)
{
    // The exact texts the button has to write. The numbers they stand for are checked again in the
    // settings after OK.
    struct Default {
        int id;
        const char* text;
    } defaults[] = {
        {O::IDC_HOLE_SIZE, "10"},  {O::IDC_MERGE_RAD, "0.24"},     {O::IDC_BORDER_FILTER, "5"},
        {O::IDC_CYL_BOTTOM, "11"}, {O::IDC_CYL_RAD, "35"},         {O::IDC_HEIGHT, "600"},
        {O::IDC_WIDTH, "800"},     {O::IDC_ENLARGE_HOLES, "0.3"},  {O::IDC_CLD_EXP_RES, "0.24"},
        {O::IDC_SMOOTH_VAL, "2"},  {O::IDC_ROT_DELTA, "5"},        {O::IDC_TILT_DELTA, "5"},
        {O::IDC_HIT_ANGLE, "45"},  {O::IDC_HOLE_MIN_SIZE, "10"},   {O::IDC_TILT_MAX, "65"},
        {O::IDC_TILT_MIN, "10"},   {O::IDC_HOLE_MIN_HEIGHT, "15"}, {O::IDC_SEARCH_DIST, "1"},
        {O::IDC_TOLERANCE, "0.1"}, {O::IDC_Z_SEGMENTATION, "13"},
    };
    // Filled() differs from all of these defaults, so a field the button leaves out is noticed:
    // the height would stay at 480 instead of 600.
    QRX() = Filled();
    RunOptions([&](CQRXOptionsForm* form) {
        // Index 2 is chosen first so that the 0 expected at the end can come neither from this
        // choice nor from the 1 of Filled().
        Choose(form, O::IDC_MESH_RES, 2);
        Click(form, O::IDC_DEFAULTS);
        for (const Default& d : defaults)
            EXPECT_EQ(form->GetItemText(d.id), d.text) << d.id;
        EXPECT_EQ(form->Control<QComboBox>(O::IDC_MESH_RES)->currentText(), "High");
        EXPECT_EQ(form->GetCheck(O::IDC_FAST_MATCH), 0);
        EXPECT_EQ(form->GetCheck(O::IDC_INTERPOL), 1);
        // Still the name from Filled(), since the button does not touch this field.
        EXPECT_EQ(form->GetItemText(O::IDC_REF_FILE), "/data/reference.stl");
        Click(form, IDOK);
    });
    const Settings& s = QRX();
    // Neither the stored 1 nor the chosen 2, but the index set by the button.
    EXPECT_EQ(s.m_nMeshRes, 0);
    EXPECT_FLOAT_EQ(s.m_fMergeRad, 0.24f);
    EXPECT_FLOAT_EQ(s.m_fHoleSize, 10.0f);
    EXPECT_FLOAT_EQ(s.m_fCylBottom, 11.0f);
    EXPECT_FLOAT_EQ(s.m_fCylRad, 35.0f);
    EXPECT_FLOAT_EQ(s.m_fEnlargeHoles, 0.3f);
    EXPECT_FLOAT_EQ(s.m_fCldExpRes, 0.24f);
    EXPECT_EQ(s.m_nSmoothVal, 2);
    EXPECT_EQ(s.m_nBorderFilter, 5);
    EXPECT_EQ(s.m_nHeight, 600);
    EXPECT_EQ(s.m_nWidth, 800);
    EXPECT_EQ(s.m_nTiltMin, 10);
    EXPECT_EQ(s.m_nTiltMax, 65);
    EXPECT_EQ(s.m_nTiltDelta, 5);
    EXPECT_EQ(s.m_nRotDelta, 5);
    EXPECT_EQ(s.m_nHitAngle, 45);
    EXPECT_FLOAT_EQ(s.m_fHoleMinSize, 10.0f);
    EXPECT_FLOAT_EQ(s.m_fHoleMinHeight, 15.0f);
    EXPECT_FLOAT_EQ(s.m_fZSegmentation, 13.0f);
    EXPECT_FLOAT_EQ(s.m_fTolerance, 0.1f);
    EXPECT_FLOAT_EQ(s.m_fSearchDist, 1.0f);
    EXPECT_EQ(s.m_nFastMatch, 0);
    EXPECT_EQ(s.m_nInterpol, 1);
    EXPECT_EQ(s.m_strRefFileName, "/data/reference.stl");
}

// The first opening shows the zeros the settings hold; Cancel after
// "Defaults" and edits leaves every setting as it was, both then and with
// settings of its own.
TEST_F(RangeScanDialogs, CancelAfterDefaultsLeavesEverySettingUnchanged)
{
    // Two passes, one with value-initialized settings and one with filled ones. The callback
    // refers to before while the form is open, which is fine because RunOptions returns within the
    // same pass.
    for (const Settings& before : {Settings{}, Filled()}) {
        QRX() = before;
        RunOptions([&](CQRXOptionsForm* form) {
            // The height tells the passes apart: it is 0 in the first and 480 in the second, where
            // the zeros are not checked.
            if (before.m_nHeight == 0) {
                for (const IntRow& r : kInts)
                    EXPECT_EQ(form->GetItemText(r.id), "0") << r.id;
                for (const FloatRow& r : kFloats)
                    EXPECT_EQ(form->GetItemText(r.id), "0") << r.id;
                EXPECT_EQ(form->Control<QComboBox>(O::IDC_MESH_RES)->currentIndex(), 0);
            }
            // Goes through the list, the button and a text field before Cancel. Any of them
            // writing to the settings at once, instead of on OK, would show in the comparison.
            Choose(form, O::IDC_MESH_RES, 2);
            Click(form, O::IDC_DEFAULTS);
            Type(form, O::IDC_REF_FILE, "/elsewhere.stl");
            Click(form, IDCANCEL);
        });
        ExpectSameSettings(QRX(), before);
    }
}

// "Smooth Cloud": caption, labels and units, the presets in their order of
// members; 0 iterations preset by the caller is refused on OK like one
// typed, so is a count above 1000000; the window sits 3 pixels inside the
// main window's right edge, one pixel above the active view; Cancel leaves
// the members.
TEST_F(RangeScanDialogs, SmoothCloudRefusesZeroIterationsEvenWhenPreset)
{
    using S = CQRXSmoothingDlg;
    CQRXSmoothingDlg dlg;
    dlg.m_nKeepOldData = 1;
    // Below the allowed minimum of 1 on purpose. The form has to show it unchanged and object only
    // on OK.
    dlg.m_nIterations = 0;
    dlg.m_fSearchRadius = 3.5f;
    dlg.m_fLimit = 0.1f;
    bool seen = false;
    WhenOpen<CQRXSmoothingForm>(
        [&](CQRXSmoothingForm* form) {
            EXPECT_EQ(form->windowTitle(), "Smooth Cloud");
            EXPECT_EQ(form->GetItemText(S::IDC_SEARCH_RADIUS), "3.5");
            EXPECT_EQ(form->GetItemText(S::IDC_ITERATIONS), "0");
            EXPECT_EQ(form->GetItemText(S::IDC_LIMIT), "0.1");
            EXPECT_EQ(form->GetCheck(S::IDC_KEEP_OLD_DATA), 1);
            EXPECT_EQ(form->Control<QCheckBox>(S::IDC_KEEP_OLD_DATA)->text(), "Keep old data");
            const QStringList labels = Labels(form);
            for (const char* text : {"Search Radius:", "* avg. ptdistance", "# Iterations:", "Limit:", "mm"})
                EXPECT_TRUE(labels.contains(text)) << text;
            // Has to be checked while the window is open, as its position is read from the live
            // widget.
            ExpectAtViewTopRight(form);
            orvena::test::ShootScreen("RangeScanSmoothCloud", nullptr);

            // Written out instead of using ExpectRefused, which would type a text first. Here the
            // value set by the caller has to be refused without any edit.
            Ui().ExpectMessage(RangeText(1, 1000000));
            Click(form, IDOK);
            EXPECT_TRUE(Ui().Done());
            EXPECT_TRUE(form->isVisible());
            ExpectRefused(form, S::IDC_ITERATIONS, "1000001", 1, 1000000);
            // The iteration count still holds 1000001 at this point. That the radius message with
            // 0 to 1000 appears shows that the radius is checked before the count.
            ExpectRefused(form, S::IDC_SEARCH_RADIUS, "1000.5", 0, 1000);
            // Both ends of the ranges are accepted: 1000 is the largest radius and 1 the smallest
            // count.
            Type(form, S::IDC_SEARCH_RADIUS, "1000");
            Type(form, S::IDC_ITERATIONS, "1");
            // The limit has no range of its own, so a negative value is returned as typed.
            Type(form, S::IDC_LIMIT, "-0.5");
            // Toggles the preset 1 to 0.
            Click(form, S::IDC_KEEP_OLD_DATA);
            Click(form, IDOK);
        },
        &seen);
    ThroughWindow(S::IDD);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
    EXPECT_EQ(dlg.m_nIterations, 1);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 1000.0f);
    EXPECT_FLOAT_EQ(dlg.m_fLimit, -0.5f);

    // The same model is opened again, so it starts from the values of the OK above: 1 iteration
    // and an unchecked box.
    WhenOpen<CQRXSmoothingForm>(
        [&](CQRXSmoothingForm* form) {
            Type(form, S::IDC_ITERATIONS, "77");
            // Would turn the flag back to 1; Cancel has to drop this along with the 77.
            Click(form, S::IDC_KEEP_OLD_DATA);
            Click(form, IDCANCEL);
        },
        &seen);
    ThroughWindow(S::IDD);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nIterations, 1);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);
}

// "Mesh Points": both factors 0 to 1000, refused outside on OK; the same
// place as "Smooth Cloud"; Cancel leaves the members.
TEST_F(RangeScanDialogs, MeshPointsHoldsItsRangesAndDocksAtTheTopRight)
{
    using M = CQRXMeshingDlg;
    // The keep-old-data flag is not set here, so the unchecked box expected in the form comes from
    // the model's own initial value.
    CQRXMeshingDlg dlg;
    dlg.m_fProjectionRadius = 2.5f;
    dlg.m_fCubeSize = 1.5f;
    bool seen = false;
    WhenOpen<CQRXMeshingForm>(
        [&](CQRXMeshingForm* form) {
            EXPECT_EQ(form->windowTitle(), "Mesh Points");
            EXPECT_EQ(form->GetItemText(M::IDC_PROJECTION_RADIUS), "2.5");
            EXPECT_EQ(form->GetItemText(M::IDC_CUBE_SIZE), "1.5");
            EXPECT_EQ(form->GetCheck(M::IDC_KEEP_OLD_DATA), 0);
            EXPECT_EQ(form->Control<QCheckBox>(M::IDC_KEEP_OLD_DATA)->text(), "Keep old data");
            const QStringList labels = Labels(form);
            for (const char* text : {"Projection Radius:", "Cubesize:", "* avg. ptdistance"})
                EXPECT_TRUE(labels.contains(text)) << text;
            // The same helper as for "Smooth Cloud", so both windows are held to one rule for
            // their place.
            ExpectAtViewTopRight(form);
            orvena::test::ShootScreen("RangeScanMeshPoints", nullptr);

            ExpectRefused(form, M::IDC_CUBE_SIZE, "1000.5", 0, 1000);
            // Made valid again before the other factor is tried, so that only one field is wrong
            // at a time. This is also the upper bound, and it is returned on OK.
            Type(form, M::IDC_CUBE_SIZE, "1000");
            ExpectRefused(form, M::IDC_PROJECTION_RADIUS, "-1", 0, 1000);
            // Zero is the lower bound and is accepted, unlike the iteration count of "Smooth
            // Cloud", which starts at 1.
            Type(form, M::IDC_PROJECTION_RADIUS, "0");
            // Toggles the box from 0 to 1.
            Click(form, M::IDC_KEEP_OLD_DATA);
            Click(form, IDOK);
        },
        &seen);
    ThroughWindow(M::IDD);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fProjectionRadius, 0.0f);
    EXPECT_FLOAT_EQ(dlg.m_fCubeSize, 1000.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);

    // Reopens the model with the accepted values; the typed 4 must not replace the 1000.
    WhenOpen<CQRXMeshingForm>(
        [&](CQRXMeshingForm* form) {
            Type(form, M::IDC_CUBE_SIZE, "4");
            Click(form, IDCANCEL);
        },
        &seen);
    ThroughWindow(M::IDD);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fCubeSize, 1000.0f);
}

// "Quadric Filter": no range on either factor; a text that is no number is
// still refused; Cancel leaves the members.
TEST_F(RangeScanDialogs, QuadricFilterTakesAnyNumber)
{
    using Q = CQRXQuadFilterDlg;
    // All three members are set to values other than the ones typed later, so each has to change
    // on OK.
    CQRXQuadFilterDlg dlg;
    dlg.m_fSearchRadius = 6.0f;
    dlg.m_fMaxDistance = 0.75f;
    dlg.m_nKeepOldData = 1;
    bool seen = false;
    WhenOpen<CQRXQuadFilterForm>(
        [&](CQRXQuadFilterForm* form) {
            EXPECT_EQ(form->windowTitle(), "Quadric Filter");
            EXPECT_EQ(form->GetItemText(Q::IDC_SEARCH_RADIUS), "6");
            EXPECT_EQ(form->GetItemText(Q::IDC_MAX_DISTANCE), "0.75");
            EXPECT_EQ(form->GetCheck(Q::IDC_KEEP_OLD_DATA), 1);
            EXPECT_EQ(form->Control<QCheckBox>(Q::IDC_KEEP_OLD_DATA)->text(), "Keep Old Data");
            const QStringList labels = Labels(form);
            for (const char* text : {"Searchradius:", "Max.distance:", "* avgptdist"})
                EXPECT_TRUE(labels.contains(text)) << text;
            orvena::test::ShootScreen("RangeScanQuadricFilter", nullptr);

            // No range applies here, so the refusal comes from the conversion to a number, and its
            // message differs from the range text that ExpectRefused would wait for.
            Type(form, Q::IDC_MAX_DISTANCE, "near");
            Ui().ExpectMessage(orvena::ui::NotNumericText());
            Click(form, IDOK);
            EXPECT_TRUE(Ui().Done());
            EXPECT_TRUE(form->isVisible());
            // Far above the 1000 allowed for the search radius of "Smooth Cloud", and accepted
            // here. The -3 on the next line shows that there is no lower limit at zero either, and
            // it replaces the text that blocked OK.
            Type(form, Q::IDC_SEARCH_RADIUS, "5000");
            Type(form, Q::IDC_MAX_DISTANCE, "-3");
            // Toggles the preset 1 to 0.
            Click(form, Q::IDC_KEEP_OLD_DATA);
            Click(form, IDOK);
        },
        &seen);
    ThroughWindow(Q::IDD);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 5000.0f);
    EXPECT_FLOAT_EQ(dlg.m_fMaxDistance, -3.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 0);

    // Opens the model a second time; the 1 typed here is dropped and the radius has to stay at
    // 5000.
    WhenOpen<CQRXQuadFilterForm>(
        [&](CQRXQuadFilterForm* form) {
            Type(form, Q::IDC_SEARCH_RADIUS, "1");
            Click(form, IDCANCEL);
        },
        &seen);
    ThroughWindow(Q::IDD);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 5000.0f);
}

}   // namespace
