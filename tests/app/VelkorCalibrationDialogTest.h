#pragma once
// The running program for the tests of the Velkor calibration dialogs: the
// program started with the simulated scanner's settings, the calibration
// record kept aside and given back, a folder of its own for the simulated
// scans, and the steps of playing a dialog by control id on the shared panel
// of template 333 (open, read a button's state or the description, click,
// answer the load dialog).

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
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibrationDlg.h"
#include "support/VelkorSimulator.h"

namespace orvena::test {

template <class W>
W* FindControl(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

inline int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ++n;
    return n;
}

inline bool HasObjectNamed(CORVADoc& doc, const std::string& name)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == name)
            return true;
    return false;
}

class VelkorCalibrationDialogTest : public ::testing::Test {
protected:
    using Template = RivIROCalibrationTemplate;

    void SetUp() override
    {
        saved = GetVelkorCalibration();
        GetVelkorCalibration() = VelkorCalibrationData{};
        ResetSettings();
        running = StartApp();
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        view = running->app->GetMainFrame()->GetMainView();
        ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        sim.ApplySettings(running->app->m_Settings.m_RivIRO);
        folder = std::filesystem::temp_directory_path() /
                 ("velkor_dialogs_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        if (running)
            running->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GetVelkorCalibration() = saved;
    }

    // The dialog made and shown as its caller does; its panel in `panel`.
    template <class Dlg>
    Dlg* Open()
    {
        auto* dlg = new Dlg(nullptr);
        dlg->Create(Dlg::IDD);
        dlg->ShowWindow();
        Settle(30);
        if (auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(dlg->GetWindow()))
            panel = window->Panel();
        return dlg;
    }
    bool Enabled(int id) const
    {
        auto* button = FindControl<QAbstractButton>(panel, id);
        return button && button->isEnabled();
    }
    std::string Description() const
    {
        auto* label = FindControl<QLabel>(panel, Template::IDC_DESCRIPTION);
        return label ? label->text().toStdString() : std::string();
    }
    void Click(int id)
    {
        auto* button = FindControl<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        Settle(20);
    }
    // The next load dialog answers with `path`; its request is kept.
    void AnswerLoad(const std::filesystem::path& path)
    {
        running->ui.ExpectOpenFiles([this, path](const orvena::platform::FileDialogRequest& request,
                                                 std::vector<std::filesystem::path>& paths) {
            requests.push_back(request);
            paths = {path};
            return true;
        });
    }
    // The texts of the four buttons, as the panel shows them.
    void ExpectButtonTexts() const
    {
        for (const auto& [id, text] :
             std::vector<std::pair<int, const char*>>{{Template::IDC_LOAD, "&Laden"},
                                                      {Template::IDC_NEXT, "&Weiter"},
                                                      {Template::IDC_CALIBRATE, "&Kalibrierung"},
                                                      {Template::IDC_CANCEL, "&Abbrechen"}}) {
            auto* button = FindControl<QAbstractButton>(panel, id);
            ASSERT_NE(button, nullptr) << text;
            EXPECT_EQ(button->text().toStdString(), text);
        }
    }
    // After OK or Cancel: the panel gone, no tool current, the document no
    // longer busy.
    void ExpectClosed()
    {
        Settle(50);
        EXPECT_TRUE(WaitFor([&] { return panel.isNull() || !panel->isVisible(); }));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(doc->m_nBusy, 0);
    }
    CORVAInteractionElement* CurrentTool() const { return static_cast<CORVAView*>(view)->GetInteractionElement(); }

    std::unique_ptr<RunningApp> running;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    VelkorSimulatorSetup setup;
    VelkorSimulator sim{VelkorSimulator::MakeTruth(setup), setup};
    std::filesystem::path folder;
    // Gone with the dialog once it closed.
    QPointer<QWidget> panel;
    std::vector<orvena::platform::FileDialogRequest> requests;
    VelkorCalibrationData saved;
};

}   // namespace orvena::test
