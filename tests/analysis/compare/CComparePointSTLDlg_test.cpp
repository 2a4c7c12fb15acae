// The scanner-data compare tool headless through the tool protocol: its
// defaults, the control table with the sliders, both hide-nominal modes and
// the draw-nominal flag, the shading switch without meshes, the banner, and
// the short report.

#include "analysis/compare/CComparePointSTLDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "CompareToolCases.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

using namespace orvena::test::compare;
using Tool = CComparePointSTLDlg;

namespace {

// Fixture that opens the tool on chosen objects and drives it as a user would: a control is set
// first, then the matching notification goes to OnCommand. Tests then read the result back from
// the tool, its controls, the objects' visibility or the log, and finish with OnCancel, which is
// also the step that changes the visibility again.
class ComparePointSTLDlgTest : public ::testing::Test {
protected:
    Tool* Open(std::vector<CORVAObject*> nominals, std::vector<CORVAObject*> measured, int hideNominal = 1,
               float radius = 5.0f, int pointSize = 4, uint8_t drawNominal = 0)
    {
        auto* tool = new Tool;
        // Parameters and both lists go in before Create and ShowWindow, because tests read
        // controls and visibility straight after opening and expect these values to have taken
        // effect.
        tool->SetParameters(hideNominal, radius, pointSize, drawNominal);
        tool->SetNominalList(nominals);
        tool->SetObjectList(measured);
        tool->Create(Tool::IDD);
        tool->ShowWindow();
        return tool;
    }
    Tool* OpenOnPlane(int hideNominal = 1)
    {
        // Objects are added on the first call only, so tests that open a tool several times in a
        // loop reuse one plane and one scan. The guard looks at plane alone; a test that sets scan
        // by itself and then calls this gets a new scan.
        if (!plane) {
            plane = AddPlane(td.doc);
            scan = AddScan(td.doc);
        }
        return Open({plane}, {scan}, hideNominal);
    }
    void Type(Tool* tool, int id, const std::string& text)
    {
        // Setting the text alone does not tell the tool anything; the kill-focus notification
        // makes it read, check and accept or refuse the entry. A refusal message therefore comes
        // up inside this call.
        tool->GetWindow()->SetItemText(id, text);
        tool->OnCommand(id, NotifyKillFocus);
    }
    void Slide(Tool* tool, int id, int position)
    {
        tool->GetWindow()->SetSliderPos(id, position);
        tool->OnCommand(id, NotifyScroll);
    }

    // GoogleTest builds a new fixture for each test, so the document starts afresh and both
    // pointers start null; nothing carries over from one test to the next.
    orvena::test::ToolDocument td;
    CObjPlane* plane = nullptr;
    CObjPtCloud* scan = nullptr;
};

TEST_F(ComparePointSTLDlgTest, OpensWithThePlotRangeOfTheExtremesAndTheRampMode)
{
    Tool* tool = OpenOnPlane();
    CToolWindow* w = tool->GetWindow();
    EXPECT_FLOAT_EQ(tool->GetMaxPlotRange(), 0.5f);
    EXPECT_FLOAT_EQ(tool->GetPlotRange(), 0.5f);
    EXPECT_EQ(w->GetItemText(Tool::IDC_MAX_PLOT_RANGE), "0.5000");
    EXPECT_EQ(w->GetItemText(Tool::IDC_PLOT_RANGE), "0.5000");
    // The slider holds the plot range as a percentage of the maximum: 0.5 of 0.5 is 100. The
    // resolution slider holds the point size itself, here 4.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_PLOT_RANGE_SLIDER), 100);
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_RESOLUTION_SLIDER), 4);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "4");
    EXPECT_EQ(w->GetItemText(Tool::IDC_TOLERANCE), "0.0000");
    EXPECT_EQ(w->GetCheck(Tool::IDC_HIDDEN_LINE), 1);
    EXPECT_EQ(w->GetCheck(Tool::IDC_HIDE_NOMINAL), 1);
    EXPECT_EQ(plane->GetVisible(), 0);
    EXPECT_EQ(scan->GetVisible(), 0);
    EXPECT_TRUE(tool->IsActive());
    // No measured mesh: "Shading" unchecked and disabled, also expanded.
    EXPECT_EQ(w->GetCheck(Tool::IDC_SHADING), 0);
    // The tolerance stays disabled while the dialog is collapsed. Expanding enables it, but must
    // not enable "Shading" along with the rest, since that also needs a mesh.
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_TOLERANCE));
    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_EQ(w->GetItemText(Tool::IDC_MORE), "<< Less");
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_TOLERANCE));
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDC_HIDE_NOMINAL));
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDC_SHADING));
    tool->OnCancel();
}

// Each entry on a fresh tool (Pmax = P = 0.5, R = 5, point size 4, T = 0).
TEST_F(ComparePointSTLDlgTest, ControlTableRefusesWhatItsRangesExclude)
{
    // An empty message marks an entry that must be accepted. The other columns are the whole state
    // afterwards, so a refused entry must leave the neighbouring values alone too.
    struct Case {
        int id;
        const char* typed;
        const char* message;
        const char* shown;
        float maxRange, range, tolerance;
        int pointSize;
    };
    const char* sizeMsg = "Please enter a number between 1 and 10";
    // An accepted entry keeps the text as typed ("0.25", not "0.2500"), while a refused one is
    // replaced by the old value in the control's own format ("0.5000"). The upper limit for the
    // maximum, 5.0000, equals the search radius given to Open. Tolerance has no such limit here: 9
    // passes although it exceeds both the radius and the plot range.
    for (const Case& c : {
             Case{Tool::IDC_POINT_SIZE, "0", sizeMsg, "4", 0.5f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_POINT_SIZE, "11", sizeMsg, "4", 0.5f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_POINT_SIZE, "px", sizeMsg, "4", 0.5f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_POINT_SIZE, "10", "", "10", 0.5f, 0.5f, 0.0f, 10},
             Case{Tool::IDC_PLOT_RANGE, "0.6", "Please enter a number between 0 and 0.5000", "0.5000", 0.5f, 0.5f, 0.0f,
                  4},
             Case{Tool::IDC_PLOT_RANGE, "0.25", "", "0.25", 0.5f, 0.25f, 0.0f, 4},
             Case{Tool::IDC_MAX_PLOT_RANGE, "5.1", "Please enter a number between 0 and 5.0000", "0.5000", 0.5f, 0.5f,
                  0.0f, 4},
             Case{Tool::IDC_MAX_PLOT_RANGE, "2", "", "2", 2.0f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_TOLERANCE, "-0.1", "Please enter a number >= 0", "0.0000", 0.5f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_TOLERANCE, "none", "Please enter a number >= 0", "0.0000", 0.5f, 0.5f, 0.0f, 4},
             Case{Tool::IDC_TOLERANCE, "9", "", "9", 0.5f, 0.5f, 9.0f, 4},
         }) {
        Tool* tool = OpenOnPlane();
        // The expected message has to be registered before Type, because the tool raises it while
        // handling the notification.
        if (*c.message)
            td.services.ui.ExpectMessage(c.message);
        Type(tool, c.id, c.typed);
        EXPECT_TRUE(td.services.ui.Done()) << c.typed;
        EXPECT_EQ(tool->GetWindow()->GetItemText(c.id), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(tool->GetMaxPlotRange(), c.maxRange) << c.typed;
        EXPECT_FLOAT_EQ(tool->GetPlotRange(), c.range) << c.typed;
        EXPECT_FLOAT_EQ(tool->GetTolerance(), c.tolerance) << c.typed;
        EXPECT_EQ(tool->GetPointSize(), c.pointSize) << c.typed;
        // The slider must follow a point size typed into the edit field: "10" moves it to 10,
        // while the refused "11" leaves it at 4.
        EXPECT_EQ(tool->GetWindow()->GetSliderPos(Tool::IDC_RESOLUTION_SLIDER), c.pointSize) << c.typed;
        tool->OnCancel();
    }
}

TEST_F(ComparePointSTLDlgTest, SlidersAndTheMaximumMoveThePlotRange)
{
    Tool* tool = OpenOnPlane();
    CToolWindow* w = tool->GetWindow();
    // Position 50 means half of the maximum, 0.5 * 50 / 100 = 0.25. Unlike a typed entry, a slider
    // move writes the text with four decimals.
    Slide(tool, Tool::IDC_PLOT_RANGE_SLIDER, 50);
    EXPECT_FLOAT_EQ(tool->GetPlotRange(), 0.25f);
    EXPECT_EQ(w->GetItemText(Tool::IDC_PLOT_RANGE), "0.2500");
    // Below the plot range the maximum drags it down; the slider is at 100.
    Type(tool, Tool::IDC_MAX_PLOT_RANGE, "0.1");
    EXPECT_FLOAT_EQ(tool->GetMaxPlotRange(), 0.1f);
    EXPECT_FLOAT_EQ(tool->GetPlotRange(), 0.1f);
    EXPECT_EQ(w->GetItemText(Tool::IDC_PLOT_RANGE), "0.1000");
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_PLOT_RANGE_SLIDER), 100);
    // Above it, the plot range stays and the slider shows its share.
    Type(tool, Tool::IDC_MAX_PLOT_RANGE, "0.4");
    EXPECT_FLOAT_EQ(tool->GetPlotRange(), 0.1f);
    // The share is 0.1 / 0.4 = 25 percent. Raising the maximum rescales the slider but leaves the
    // plot range itself alone.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_PLOT_RANGE_SLIDER), 25);
    Slide(tool, Tool::IDC_RESOLUTION_SLIDER, 7);
    EXPECT_EQ(tool->GetPointSize(), 7);
    EXPECT_EQ(w->GetItemText(Tool::IDC_POINT_SIZE), "7");
    // A maximum of 0 puts the slider at 0.
    Type(tool, Tool::IDC_MAX_PLOT_RANGE, "0");
    // With the maximum at 0 the share would be 0 / 0, so this position needs a case of its own.
    EXPECT_EQ(w->GetSliderPos(Tool::IDC_PLOT_RANGE_SLIDER), 0);
    tool->OnCancel();
}

// Mode 0 leaves the nominal objects as they are and closing changes none of
// them; mode 1 hides them and closing shows them all. The measured objects
// are all visible afterwards either way.
TEST_F(ComparePointSTLDlgTest, HideModesAndClosingSetTheVisibility)
{
    plane = AddPlane(td.doc);
    scan = AddScan(td.doc);
    // A measured object that was hidden before opening checks that closing shows all measured
    // objects and does not restore their earlier state.
    CObjPtCloud* hiddenScan = AddScan(td.doc, "Hidden scan");
    hiddenScan->SetVisible(0);
    auto* sphere = new CObjSphere(0);
    sphere->SetRadius(2.0f);
    sphere->SetVisible(0);
    td.doc.AddObject(nullptr, sphere, 1);
    struct Case {
        int mode;
        int planeWhileOpen, sphereWhileOpen, planeAfter, sphereAfter;
    };
    // Mode 0 keeps plane 1 and sphere 0 throughout. Mode 1 turns both to 0 and closing turns both
    // to 1, so the sphere ends up visible although it was hidden before the tool opened.
    for (const Case& c : {Case{0, 1, 0, 1, 0}, Case{1, 0, 0, 1, 1}}) {
        // Closing the previous tool changed these flags, so each round must set its starting state
        // again.
        plane->SetVisible(1);
        sphere->SetVisible(0);
        hiddenScan->SetVisible(0);
        Tool* tool = Open({plane, sphere}, {scan, hiddenScan}, c.mode);
        EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IDC_HIDE_NOMINAL), c.mode) << c.mode;
        EXPECT_EQ(plane->GetVisible(), c.planeWhileOpen) << c.mode;
        EXPECT_EQ(sphere->GetVisible(), c.sphereWhileOpen) << c.mode;
        EXPECT_EQ(scan->GetVisible(), 0) << c.mode;
        tool->OnOK();
        // OnOK must leave the tool open and current. This is an ASSERT because the next lines go
        // on using the tool and expect the close to happen in OnCancel.
        ASSERT_EQ(td.views.Current(), tool);
        tool->OnCancel();
        EXPECT_EQ(plane->GetVisible(), c.planeAfter) << c.mode;
        EXPECT_EQ(sphere->GetVisible(), c.sphereAfter) << c.mode;
        EXPECT_EQ(scan->GetVisible(), 1) << c.mode;
        EXPECT_EQ(hiddenScan->GetVisible(), 1) << c.mode;
    }
    // Checking "Hide Nominal" in mode 0 hides them and makes closing show them.
    Tool* tool = Open({plane, sphere}, {scan}, 0);
    // Ticking the box has no effect until the click notification arrives. The mode that counts at
    // closing is the current one, not the one given to Open.
    tool->GetWindow()->SetCheck(Tool::IDC_HIDE_NOMINAL, 1);
    tool->OnCommand(Tool::IDC_HIDE_NOMINAL, NotifyClicked);
    EXPECT_EQ(plane->GetVisible(), 0);
    EXPECT_EQ(tool->GetHideNominal(), 1);
    tool->OnCancel();
    EXPECT_EQ(sphere->GetVisible(), 1);
}

// With draw-nominal 1 the tool draws a visible nominal object itself, also
// one that is not in the document (the calibration cylinder).
TEST_F(ComparePointSTLDlgTest, DrawNominalDrawsANominalThatIsNotInTheDocument)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    scan = AddScan(td.doc);
    // The sphere lives on the stack and is never added to the document, so if it shows up in the
    // picture, the tool itself must have drawn it.
    CObjSphere outside(0);
    outside.SetCenter(0.0f, 0.0f, -30.0f);
    outside.SetRadius(6.0f);
    outside.SetColor(0x0000FF00u);
    outside.ComputeBoundingBox();
    for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
        // Hide mode 0 keeps the sphere visible, which drawing it requires. Point size 1 keeps the
        // scan's points from spreading over the pixel that is read.
        Tool* tool = Open({&outside}, {scan}, 0, 5.0f, 1, flag);
        gl.SetupOrtho(-20.0, 20.0, -20.0, 20.0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The sphere spans z from -36 to -24, so the depth range is set to -100 to 100 to keep it
        // from being clipped.
        glOrtho(-20.0, 20.0, -20.0, 20.0, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        tool->Draw();
        glFinish();
        // Left of the scan's points, right of the sphere's centre.
        const auto px = gl.ReadPixel(30, 40);
        // The 64 pixels cover 40 units, so the pixel lies near x = -0.9 and about 5.3 from the
        // centre in y. That is 5.4 away, just inside the radius of 6. Green is merely tested
        // against 0, which leaves room for shading.
        if (flag)
            EXPECT_GT(px[1], 0) << "sphere drawn";
        else
            EXPECT_EQ(px[1], 0) << "nothing drawn";
        tool->OnCancel();
    }
}

TEST_F(ComparePointSTLDlgTest, PickReadsTheDeviationIntoTheBanner)
{
    Tool* tool = OpenOnPlane();
    const float hit[3] = {5.0f, 0.0f, -0.25f};
    // Both picks pass the same hit point but give different texts, so the distance comes from the
    // entry stored for the point index and not from the hit. An undefined entry still counts as a
    // picked point.
    tool->OnObjectPicked(scan, 1, -1, hit, 0);
    EXPECT_EQ(tool->GetStatusText(), "Object Scan, Point (idx: 1) distance to nominal: -0.250000");
    tool->OnObjectPicked(scan, 3, -1, hit, 0);
    EXPECT_EQ(tool->GetStatusText(), "Object Scan, Point (idx: 3) distance to nominal: undefined");
    EXPECT_TRUE(tool->IsPointPicked());
    tool->OnCancel();
}

// The share within the tolerance counts entries below T in magnitude over
// all entries; an entry without value never counts, even when T exceeds the
// value it is stored as (R + 2).
TEST_F(ComparePointSTLDlgTest, ReportCountsTheEntriesWithinTheTolerance)
{
    struct Case {
        const char* tolerance;
        const char* line;
    };
    // The comparison is strict: at 0.5 the entry of exactly 0.5 stays out and the share remains 50
    // percent, at 0.6 it joins and gives 75. The missing quarter is the entry without value, which
    // even T = 9, above its stored 5 + 2 = 7, must not bring in.
    for (const Case& c : {Case{"0.3", "50.00 percent of points within 0.30000 mm\n"},
                          Case{"0.5", "50.00 percent of points within 0.50000 mm\n"},
                          Case{"0.6", "75.00 percent of points within 0.60000 mm\n"},
                          Case{"9", "75.00 percent of points within 9.00000 mm\n"}}) {
        Tool* tool = OpenOnPlane();
        Type(tool, Tool::IDC_TOLERANCE, c.tolerance);
        // Capturing starts after the tolerance is set and before the report is requested, because
        // the report is written to the log during OnCommand.
        td.CaptureLog();
        tool->OnCommand(Tool::IDC_REPORT, NotifyClicked);
        const std::string log = td.LogText();
        EXPECT_NE(log.find("Maximum positive distance: 0.50000\n"), std::string::npos) << c.tolerance;
        EXPECT_NE(log.find(c.line), std::string::npos) << c.tolerance << "\n" << log;
        EXPECT_NE(log.find("********** END REPORT ***********\n"), std::string::npos);
        EXPECT_EQ(log.find("without correspondence"), std::string::npos);
        tool->OnCancel();
    }
    // The short report goes to the log alone; no file may have been opened in any of the rounds.
    EXPECT_TRUE(td.services.ui.OpenedFileUrls().empty());
}

}   // namespace
