// The rotation-axis calibration dialog in the running program, played by
// control id on the shared panel of template 333: the buttons' texts and
// states through the eight data sets of simulated rotary scans, the load
// dialog's title, the compare tool each load opens, OK calibrating and
// closing, Cancel closing with the document and the record as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VelkorCalibrationDialogTest.h"
#include "analysis/compare/CComparePointSTLDlg.h"
#include "scanners/velkor/CRivIRORotCalibrationDlg.h"

namespace {

using Dlg = CRivIRORotCalibrationDlg;
using orvena::test::CountObjects;
using orvena::test::HasObjectNamed;

class VelkorRotCalibrationDialog : public orvena::test::VelkorCalibrationDialogTest {
protected:
    void SetUp() override
    {
        VelkorCalibrationDialogTest::SetUp();
        files = sim.WriteRotaryCalibrationScans(folder, 8);
        ASSERT_EQ(files.size(), 8u);
    }
    CComparePointSTLDlg* CurrentCompareTool() const { return dynamic_cast<CComparePointSTLDlg*>(CurrentTool()); }

    std::vector<std::filesystem::path> files;
};

TEST_F(VelkorRotCalibrationDialog, ThePanelLeadsThroughTheEightScansAndOkCalibrates)
{
    const int before = CountObjects(*doc);
    Open<Dlg>();
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Kalibrierung...");
    ExpectButtonTexts();
    EXPECT_EQ(Description(), "Datensatz 1: Zylinder um 0 Grad gedreht");
    EXPECT_TRUE(Enabled(Dlg::IDC_LOAD));
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    EXPECT_FALSE(Enabled(Dlg::IDC_CALIBRATE));
    EXPECT_EQ(doc->m_nBusy, 1);

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        AnswerLoad(files[static_cast<size_t>(i)]);
        Click(Dlg::IDC_LOAD);
        ASSERT_EQ(requests.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(requests.back().title, "Import Kalibrations-Scan " + std::to_string(i + 1));
        // The fit shows in the compare tool over the view.
        EXPECT_NE(CurrentCompareTool(), nullptr);
        EXPECT_EQ(Enabled(Dlg::IDC_NEXT), i < 7);
        EXPECT_EQ(Enabled(Dlg::IDC_CALIBRATE), i == 7);
        EXPECT_TRUE(Enabled(Dlg::IDC_LOAD));
        if (i < 7) {
            Click(Dlg::IDC_NEXT);
            EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
            EXPECT_EQ(Description(), "Datensatz " + std::to_string(i + 2) + ": Zylinder um " +
                                         std::to_string(45 * (i + 1)) + " Grad gedreht");
        }
    }
    EXPECT_EQ(CountObjects(*doc), before);
    Click(Dlg::IDC_CALIBRATE);
    ExpectClosed();
    EXPECT_EQ(GetVelkorCalibration().rotValid, 1);
    // Eight cylinders, the crossing points and the axis line.
    EXPECT_EQ(CountObjects(*doc), before + 10);
    EXPECT_TRUE(HasObjectNamed(*doc, "Cylinder 0"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Cylinder 315"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Rotationsachse"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Schnittpunkte"));
    EXPECT_TRUE(running->ui.FileDialogsDone());
}

TEST_F(VelkorRotCalibrationDialog, CancelClosesWithTheDocumentAndTheRecordAsTheyWere)
{
    const int before = CountObjects(*doc);
    Open<Dlg>();
    ASSERT_FALSE(panel.isNull());
    AnswerLoad(files[0]);
    Click(Dlg::IDC_LOAD);
    ASSERT_TRUE(Enabled(Dlg::IDC_NEXT));
    Click(Dlg::IDC_NEXT);
    // A cancelled load dialog changes nothing.
    running->ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    Click(Dlg::IDC_LOAD);
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    EXPECT_EQ(Description(), "Datensatz 2: Zylinder um 45 Grad gedreht");
    EXPECT_NE(CurrentCompareTool(), nullptr);

    Click(Dlg::IDC_CANCEL);
    ExpectClosed();
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
    EXPECT_EQ(CountObjects(*doc), before);
    EXPECT_TRUE(running->ui.FileDialogsDone());
}

}   // namespace
