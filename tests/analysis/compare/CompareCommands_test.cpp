// "Compare With Nominal" (32919) through the dispatcher, headless: the
// nominal objects asked for among meshes, cylinders, spheres, clouds,
// quadrics and planes without the measured ones, the search radius asked
// (5 proposed, a negative one refused, Cancel ends it), then the tool on
// both lists.

#include "analysis/compare/CompareCommands.h"

#include <gtest/gtest.h>

#include "CompareToolCases.h"
#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CCompareSRadDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandIds.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "support/ToolTestSupport.h"

using namespace orvena::test::compare;
namespace cmd = orvena::document::cmd;

namespace {

// Registers the command before each test and removes it afterwards, because the dispatcher's table
// is static and would outlive the fixture. Tests queue the expected dialogs first and then call
// Run, since the dialogs open during the dispatch.
class CompareCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { orvena::analysis::RegisterCompareCommands(); }
    void TearDown() override { CORVADispatcher::Unregister(cmd::CompareWithNominal); }
    // Puts the document into the state the command reads, then dispatches. The selection, command
    // id and slot must be set beforehand, as Dispatch receives nothing but the document.
    void Run(const std::vector<CORVAObject*>& measured)
    {
        td.doc.m_Selection1 = measured;
        td.doc.m_nCommandId = cmd::CompareWithNominal;
        td.doc.m_nSelectionSlot = 1;
        CORVADispatcher::Dispatch(td.doc);
    }
    // Queues the answer to one opening of the radius dialog; returning false from the script
    // stands for Cancel. The script runs later, so it captures by value, and the target of
    // proposed must still exist then. The proposed radius is read before the typed one overwrites
    // the field.
    void ExpectRadius(double typed, bool ok = true, double* proposed = nullptr)
    {
        td.services.ui.ExpectDialog(CCompareSRadDlg::IDD, [=](orvena::platform::DialogModel& m) {
            if (proposed)
                *proposed = m.GetFloat(CCompareSRadDlg::IDC_RADIUS);
            EXPECT_EQ(m.Title(), "Compare With Nominal");
            EXPECT_EQ(m.Field(CCompareSRadDlg::IDC_RADIUS).label, "Max. Checking Distance:");
            m.SetFloat(CCompareSRadDlg::IDC_RADIUS, typed);
            return ok;
        });
    }

    orvena::test::ToolDocument td;
};

TEST_F(CompareCommandsTest, SingleNominalCandidateGoesStraightToTheRadiusAndTheTool)
{
    CObjPlane* plane = AddPlane(td.doc);
    CObjPtCloud* scan = AddScan(td.doc);
    double proposed = 0.0;
    ExpectRadius(2.5, true, &proposed);
    // The scan is measured and thus no candidate, which leaves the plane as the single nominal, so
    // no chooser opens.
    Run({scan});
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_DOUBLE_EQ(proposed, 5.0);
    auto* tool = dynamic_cast<CCompareNewDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_FLOAT_EQ(tool->GetSearchRadius(), 2.5f);
    EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{plane});
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{scan});
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    // The distances have already been computed when the dispatch returns; nothing has to be
    // started in the tool.
    EXPECT_EQ(tool->GetCompare().GetStatistics().count, 3);
    tool->OnCancel();
}

// The selection offers the six kinds, never an indexed cloud or a measured
// object; with several candidates the chooser opens with the title.
TEST_F(CompareCommandsTest, SeveralCandidatesAreOfferedWithoutTheMeasuredObjects)
{
    CObjPlane* plane = AddPlane(td.doc);
    CObjTriMesh* mesh = AddOpenTriangle(td.doc);
    CObjPtCloud* other = AddScan(td.doc, "Reference");
    auto* cylinder = new CObjCylinder(0);
    td.doc.AddObject(nullptr, cylinder, 1);
    auto* indexed = new CObjPointCloud(0, 1);
    td.doc.AddObject(nullptr, indexed, 1);
    CObjPtCloud* scan = AddScan(td.doc);
    // No radius dialog is queued, because the chooser comes first and cancelling it ends the
    // command before a radius is asked for.
    Run({scan});
    auto* chooser = dynamic_cast<CObjectSelectionDlg*>(td.views.Current());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title, "Select Nominal Surfaces");
    // The candidates appear in the order in which they were added to the document. The indexed
    // cloud and the measured scan are left out.
    EXPECT_EQ(chooser->candidates, (std::vector<CORVAObject*>{plane, mesh, other, cylinder}));
    chooser->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(CompareCommandsTest, RadiusDialogRefusesANegativeRadiusAndCancelEndsTheCommand)
{
    AddPlane(td.doc);
    CObjPtCloud* scan = AddScan(td.doc);
    // The refusal takes three queued steps: -1 confirmed, the message, then the dialog opening
    // again, where Cancel ends the command.
    ExpectRadius(-1.0);
    td.services.ui.ExpectMessage("Please enter a number >= 0");
    ExpectRadius(0.0, false);
    // Taken before the run, so the checks below compare with the state just before the command.
    const int updates = td.views.updates;
    const int busy = td.doc.m_nBusy;
    Run({scan});
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(scan->GetVisible(), 1);
    // Cancelled: no tool, the busy flag as it was and no view update.
    EXPECT_EQ(td.doc.m_nBusy, busy);
    EXPECT_EQ(td.views.updates, updates);

    struct Case {
        std::vector<double> typed;   // in order; the last one confirmed
        float radius;
    };
    // Calls the dialog directly, without the command. Zero is accepted, as the limit includes it,
    // and -0.5 followed by 7 shows that the value confirmed last is the one kept.
    for (const Case& c : {Case{{3.0}, 3.0f}, Case{{0.0}, 0.0f}, Case{{-0.5, 7.0}, 7.0f}}) {
        for (size_t i = 0; i < c.typed.size(); ++i) {
            ExpectRadius(c.typed[i]);
            if (c.typed[i] < 0.0)
                td.services.ui.ExpectMessage("Please enter a number >= 0");
        }
        CCompareSRadDlg dlg;
        ASSERT_EQ(dlg.DoModal(), CCompareSRadDlg::IDOK);
        EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, c.radius);
        EXPECT_TRUE(td.services.ui.Done());
    }
    // Another caller's caption and default.
    CCompareSRadDlg dlg;
    // Caption and radius set before DoModal replace the defaults. After Cancel the member still
    // holds the 1.0 given by the caller.
    dlg.m_strCaption = "Evaluation";
    dlg.m_fSearchRadius = 1.0f;
    td.services.ui.ExpectDialog(CCompareSRadDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Evaluation");
        EXPECT_DOUBLE_EQ(m.GetFloat(CCompareSRadDlg::IDC_RADIUS), 1.0);
        return false;
    });
    EXPECT_EQ(dlg.DoModal(), CCompareSRadDlg::IDCANCEL);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 1.0f);
}

}   // namespace
