// The rotation-axis calibration dialog in the running program, played by
// control id on the shared panel of template 333: the buttons' texts and
// states through the eight data sets of simulated rotary scans, the load
// dialog's title, the compare tool each load opens, OK calibrating and
// closing, Cancel closing with the document and the record as they were.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/compare/CComparePointSTLDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIRORotCalibrationDlg.h"
#include "support/VelkorSimulator.h"

namespace {

namespace fs = std::filesystem;
using Dlg = CRivIRORotCalibrationDlg;
using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;

template <class W>
W* Find(const QPointer<QWidget>& panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++n;
    return n;
}

bool HasObjectNamed(CORVADoc& doc, const std::string& name)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == name)
            return true;
    return false;
}

class VelkorRotCalibrationDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = GetVelkorCalibration();
        GetVelkorCalibration() = VelkorCalibrationData{};
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        view = running->app->GetMainFrame()->GetMainView();
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        simulator.ApplySettings(running->app->m_Settings.m_RivIRO);
        folder = fs::temp_directory_path() / ("orvena_rotcal_app_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        files = simulator.WriteRotaryCalibrationScans(folder, 8);
        ASSERT_EQ(files.size(), 8u);
    }
    void TearDown() override
    {
        if (running)
            running->Stop();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        GetVelkorCalibration() = saved;
    }

    // The dialog made and shown as its caller does, and its panel.
    void Open()
    {
        auto* dlg = new Dlg(nullptr);
        ASSERT_TRUE(dlg->Create(Dlg::IDD));
        dlg->ShowWindow();
        orvena::test::Settle(30);
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(dlg->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = window->Panel();
        ASSERT_FALSE(panel.isNull());
    }
    bool Enabled(int id) const
    {
        auto* button = Find<QAbstractButton>(panel, id);
        return button && button->isEnabled();
    }
    std::string Description() const
    {
        auto* label = Find<QLabel>(panel, Dlg::IDC_DESCRIPTION);
        return label ? label->text().toStdString() : std::string();
    }
    void Click(int id)
    {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        orvena::test::Settle(10);
    }
    // "&Laden" answered with the scan of data set i.
    void Load(int i)
    {
        running->ui.ExpectOpenFiles(std::vector<fs::path>{files[static_cast<size_t>(i)]});
        Click(Dlg::IDC_LOAD);
        EXPECT_TRUE(running->ui.FileDialogsDone());
    }
    CComparePointSTLDlg* CurrentCompareTool() const
    {
        return dynamic_cast<CComparePointSTLDlg*>(static_cast<CORVAView*>(view)->GetInteractionElement());
    }

    VelkorCalibrationData saved;
    VelkorSimulator simulator{VelkorSimulator::MakeTruth(VelkorSimulatorSetup{}), VelkorSimulatorSetup{}};
    fs::path folder;
    std::vector<fs::path> files;
    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    // Gone with the dialog once it closed.
    QPointer<QWidget> panel;
};

TEST_F(VelkorRotCalibrationDialog, ThePanelLeadsThroughTheEightScansAndOkCalibrates)
{
    const int before = CountObjects(*doc);
    Open();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Kalibrierung...");
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{{Dlg::IDC_LOAD, "&Laden"},
                                                                           {Dlg::IDC_NEXT, "&Weiter"},
                                                                           {orvena::ui::IDOK, "&Kalibrierung"},
                                                                           {orvena::ui::IDCANCEL, "&Abbrechen"}}) {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_EQ(button->text().toStdString(), text);
    }
    EXPECT_EQ(Description(), "Datensatz 1: Zylinder um 0 Grad gedreht");
    EXPECT_TRUE(Enabled(Dlg::IDC_LOAD));
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    EXPECT_FALSE(Enabled(orvena::ui::IDOK));
    EXPECT_EQ(doc->m_nBusy, 1);

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Load(i);
        ASSERT_FALSE(running->ui.FileDialogs().empty());
        EXPECT_EQ(running->ui.FileDialogs().back().title, "Import Kalibrations-Scan " + std::to_string(i + 1));
        // The fit shows in the compare tool over the view.
        EXPECT_NE(CurrentCompareTool(), nullptr);
        EXPECT_EQ(Enabled(Dlg::IDC_NEXT), i < 7);
        EXPECT_EQ(Enabled(orvena::ui::IDOK), i == 7);
        EXPECT_TRUE(Enabled(Dlg::IDC_LOAD));
        if (i < 7) {
            Click(Dlg::IDC_NEXT);
            EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
            EXPECT_EQ(Description(), "Datensatz " + std::to_string(i + 2) + ": Zylinder um " +
                                         std::to_string(45 * (i + 1)) + " Grad gedreht");
        }
    }
    Click(orvena::ui::IDOK);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return panel.isNull() || !panel->isVisible(); }));
    EXPECT_EQ(doc->m_nBusy, 0);
    EXPECT_EQ(CurrentCompareTool(), nullptr);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 1);
    // Eight cylinders, the crossing points and the axis line.
    EXPECT_EQ(CountObjects(*doc), before + 10);
    EXPECT_TRUE(HasObjectNamed(*doc, "Cylinder 0"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Cylinder 315"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Rotationsachse"));
    EXPECT_TRUE(HasObjectNamed(*doc, "Schnittpunkte"));
}

TEST_F(VelkorRotCalibrationDialog, CancelClosesWithTheDocumentAndTheRecordAsTheyWere)
{
    const int before = CountObjects(*doc);
    Open();
    Load(0);
    ASSERT_TRUE(Enabled(Dlg::IDC_NEXT));
    Click(Dlg::IDC_NEXT);
    // A cancelled load dialog changes nothing.
    running->ui.ExpectOpenFiles(std::vector<fs::path>{});
    Click(Dlg::IDC_LOAD);
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    EXPECT_EQ(Description(), "Datensatz 2: Zylinder um 45 Grad gedreht");

    Click(orvena::ui::IDCANCEL);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return panel.isNull() || !panel->isVisible(); }));
    EXPECT_EQ(doc->m_nBusy, 0);
    EXPECT_EQ(CurrentCompareTool(), nullptr);
    EXPECT_EQ(GetVelkorCalibration().rotValid, 0);
    EXPECT_EQ(CountObjects(*doc), before);
}

}   // namespace
