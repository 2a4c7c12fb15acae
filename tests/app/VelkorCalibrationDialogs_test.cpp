// The Velkor calibration dialogs in the running program, by control id: the
// XY dialog's walk through its six data sets with the compare tool over the
// view, the states of "&Weiter" and "&Kalibrierung", the calibration on OK,
// and Cancel, which leaves record and document as they were. Both end the
// dialog, its compare tool and the document's busy flag.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <unistd.h>
#include <filesystem>
#include <fstream>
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
#include "scanners/velkor/CRivIROCalibrationDlg.h"
#include "support/VelkorSimulator.h"

namespace {

namespace fs = std::filesystem;
using Dlg = CRivIROCalibrationDlg;
using orvena::platform::FileDialogRequest;

// Accepts a null panel, so the helpers below can still be called once the dialog has deleted it.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

// Counts by walking the chain from GetFirst to the null after the last object; an empty document
// gives 0.
int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++n;
    return n;
}

class VelkorCalibrationDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The calibration record is shared by the whole process and handed out by reference. The
        // copy is taken before the reset, so TearDown can put back what was there.
        saved = GetVelkorCalibration();
        GetVelkorCalibration() = VelkorCalibrationData{};
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        view = running->app->GetMainFrame()->GetMainView();
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        // The settings belong to the running program, so the simulated scanner can enter its own
        // only after the start.
        sim.ApplySettings(running->app->m_Settings.m_RivIRO);
        // Process id and test name keep runs that go on at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("velkor_dialogs_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left over from an earlier run under the same name is cleared, so the test sees
        // just the scans written here.
        fs::remove_all(folder);
        fs::create_directories(folder);
        scans = sim.WriteXYCalibrationScans(folder, 4.0f);
    }
    // gtest calls this even after a fatal failure in SetUp, so running may still be empty. The
    // program is stopped before its files are removed and the record is given back.
    void TearDown() override
    {
        if (running)
            running->Stop();
        // The error_code overload does not throw if the folder cannot be removed, so the line
        // restoring the record is reached.
        std::error_code ec;
        fs::remove_all(folder, ec);
        GetVelkorCalibration() = saved;
    }

    // Sets panel as a side effect. It stays null if the dialog has no Qt window, so the tests
    // assert on it after opening.
    Dlg* Open()
    {
        auto* dlg = new Dlg(nullptr);
        dlg->Create(Dlg::IDD);
        dlg->ShowWindow();
        orvena::test::Settle(30);
        if (auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(dlg->GetWindow()))
            panel = window->Panel();
        return dlg;
    }
    // A missing button also reads as disabled, so a false result alone does not prove that the
    // button exists.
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
    // click() does nothing on a disabled button. Checking first reports the fault here and not at
    // some later expectation.
    void Click(int id)
    {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        orvena::test::Settle(20);
    }
    // The next load dialog answers with `path`; its request is kept.
    void AnswerLoad(const fs::path& path)
    {
        // The handler runs later, inside the click that opens the file dialog, so it keeps its own
        // copy of the path. Returning true means the dialog was accepted.
        running->ui.ExpectOpenFiles([this, path](const FileDialogRequest& request, std::vector<fs::path>& paths) {
            requests.push_back(request);
            paths = {path};
            return true;
        });
    }
    CORVAInteractionElement* CurrentTool() const { return static_cast<CORVAView*>(view)->GetInteractionElement(); }

    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    orvena::test::VelkorSimulatorSetup setup;
    // Built from setup, which therefore has to stay declared above it: members are initialised in
    // the order of their declaration.
    orvena::test::VelkorSimulator sim{orvena::test::VelkorSimulator::MakeTruth(setup), setup};
    fs::path folder;
    std::vector<fs::path> scans;
    // Becomes null by itself when Qt deletes the panel, where a plain pointer would dangle after
    // the dialog has closed.
    QPointer<QWidget> panel;
    std::vector<FileDialogRequest> requests;
    VelkorCalibrationData saved;
};

TEST_F(VelkorCalibrationDialogs, TheXYDialogWalksTheSixDataSetsAndCalibratesOnOk)
{
    Dlg* dlg = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Kalibrierung...");
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{{Dlg::IDC_LOAD, "&Laden"},
                                                                           {Dlg::IDC_NEXT, "&Weiter"},
                                                                           {Dlg::IDC_CALIBRATE, "&Kalibrierung"},
                                                                           {Dlg::IDC_CANCEL, "&Abbrechen"}}) {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_EQ(button->text().toStdString(), text);
    }
    EXPECT_EQ(doc->m_nBusy, 1);

    // Each pass starts with nothing but Load enabled. Loading data sets 0 to 4 unlocks Next, and
    // loading the last one, 5, unlocks Calibrate instead.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Description(), CRivIROCalibration::DataSetDescriptions[i]);
        EXPECT_TRUE(Enabled(Dlg::IDC_LOAD));
        EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
        EXPECT_FALSE(Enabled(Dlg::IDC_CALIBRATE));
        AnswerLoad(scans[static_cast<size_t>(i)]);
        Click(Dlg::IDC_LOAD);
        // One more request per pass shows that the click opened exactly one file dialog, so back()
        // is the request of this data set.
        ASSERT_EQ(requests.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(requests.back().title, "Import Kalibrations-Scan " + std::to_string(i));
        ASSERT_EQ(requests.back().filters.size(), 2u);
        EXPECT_EQ(requests.back().filters[0].first, "Velkor-Rohdaten (*.dat)");
        EXPECT_EQ(requests.back().filters[1].first, "Alle Dateien (*.*)");
        EXPECT_EQ(requests.back().defaultExtension, "dat");
        // The fitted scan is shown in the compare tool over the view.
        EXPECT_NE(dynamic_cast<CComparePointSTLDlg*>(CurrentTool()), nullptr);
        EXPECT_EQ(Enabled(Dlg::IDC_NEXT), i < 5);
        EXPECT_EQ(Enabled(Dlg::IDC_CALIBRATE), i == 5);
        // Next is skipped at the last data set, where its button stays disabled and Click would
        // fail.
        if (i < 5)
            Click(Dlg::IDC_NEXT);
    }
    EXPECT_EQ(dlg->GetCurrentIndex(), 5);
    // Six loads have put nothing into the document; the seven objects counted below appear with
    // the calibration.
    EXPECT_EQ(CountObjects(*doc), 0);
    orvena::test::ShootScreen("velkor-xy-calibration-dialog", nullptr);

    Click(Dlg::IDC_CALIBRATE);
    orvena::test::Settle(50);
    // The panel may be deleted or merely hidden at this point, so null is tested before it is
    // asked for its visibility.
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(doc->m_nBusy, 0);
    EXPECT_EQ(GetVelkorCalibration().xyValid, 1);
    EXPECT_EQ(CountObjects(*doc), 7);
    // Confirms that no queued answer is left over, so all six loads really asked for a file.
    EXPECT_TRUE(running->ui.FileDialogsDone());
}

TEST_F(VelkorCalibrationDialogs, AFailedLoadChangesNothingAndCancelLeavesRecordAndDocument)
{
    const fs::path bad = folder / "short.dat";
    // The stream is a temporary and closes at the end of the statement, so the single line is on
    // disk before the dialog reads the file.
    std::ofstream(bad) << "1 2 3\n";
    Open();
    ASSERT_NE(panel, nullptr);

    // The message comes up during the click, so it has to be expected beforehand.
    running->ui.ExpectMessageStartingWith("Fehler beim Einlesen von ");
    AnswerLoad(bad);
    Click(Dlg::IDC_LOAD);
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    EXPECT_FALSE(Enabled(Dlg::IDC_CALIBRATE));
    EXPECT_EQ(dynamic_cast<CComparePointSTLDlg*>(CurrentTool()), nullptr);

    // The failed load did not advance the dialog: the same step now takes a good scan and unlocks
    // Next.
    AnswerLoad(scans[0]);
    Click(Dlg::IDC_LOAD);
    EXPECT_TRUE(Enabled(Dlg::IDC_NEXT));
    Click(Dlg::IDC_NEXT);
    EXPECT_EQ(Description(), CRivIROCalibration::DataSetDescriptions[1]);
    // Cancelling the file dialog changes nothing either.
    running->ui.ExpectOpenFiles(std::vector<fs::path>{});
    // The empty list registered above stands for a file dialog closed without a choice.
    Click(Dlg::IDC_LOAD);
    EXPECT_FALSE(Enabled(Dlg::IDC_NEXT));
    // The compare tool opened for the first scan is still there, as Next and the cancelled load
    // did not close it.
    EXPECT_NE(dynamic_cast<CComparePointSTLDlg*>(CurrentTool()), nullptr);

    Click(Dlg::IDC_CANCEL);
    orvena::test::Settle(50);
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(doc->m_nBusy, 0);
    // SetUp put in an empty record, so 0 means that the scan loaded before Cancel has not marked
    // it valid.
    EXPECT_EQ(GetVelkorCalibration().xyValid, 0);
    EXPECT_EQ(CountObjects(*doc), 0);
    // Done covers the expected dialogs and messages, FileDialogsDone the load dialogs; both have
    // to be used up.
    EXPECT_TRUE(running->ui.Done());
    EXPECT_TRUE(running->ui.FileDialogsDone());
}

}   // namespace
