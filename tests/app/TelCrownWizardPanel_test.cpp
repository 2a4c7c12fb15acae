// The telescopic crown wizard in the running program with its real panel
// (template 546), on the test stump with its margin line and the molar
// package: every page checked by control id as a person steps through them
// with Next, Back and the tabs, a screenshot of the anatomic outer surface
// with tooth 36 placed, then Cancel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CCastTelCrownWizardPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/CIconButton.h"
#include "platform_qt/DialogBase.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "restorations/telescopic/TelCrownWizardPages.h"
#include "support/TelescopicPackage.h"
#include "support/TelescopicStump.h"

namespace {

using orvena::ui::ControlName;
using Wizard = CCastTelCrownWizardDlg;

// Steps the telescopic crown wizard through its real panel and compares what the panel shows with
// the wizard's own state. The fixture starts the program in one of two languages, writes a tooth
// package, and adds a stump and a margin line under fixed names before a test creates the wizard.
// Tests then fetch the panel, operate its controls by id and read the outcome from both panel and
// wizard. A timer runs throughout to close message boxes and keep their texts, which each test
// finally expects to be none.
struct TelCrownWizardInTheProgram : orvena::test::RealDialogsProgram {
    void SetUp() override
    {
        // The German run starts the program itself, with another third argument, and so must fill
        // running, frame, doc and view, which the rest of SetUp and the tests use.
        if (german) {
            orvena::test::ResetSettings();
            running = orvena::test::StartApp({}, nullptr, false, true);
            ASSERT_TRUE(running->started);
            frame = running->app->GetMainFrame();
            doc = running->app->GetDocument();
            view = frame->GetMainView();
            // A failed ASSERT here only leaves SetUp; gtest then skips the test body but still
            // calls TearDown.
            ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        } else {
            RealDialogsProgram::SetUp();
        }
        CORVAApp* app = running->app.get();
        // Read before the folder is replaced, since TearDown puts this value back.
        savedFolder = app->GetProgramFolder();
        app->SetProgramFolder(orvena::test::HomeFolder() / "telcrown-package");
        // The package is written with the password from the running program's own settings, into
        // the folder set just above.
        orvena::test::WritePackage(app->GetProgramFolder() / "SurfData.bin",
                                   orvena::test::telescopic::MolarPackageEntries(),
                                   app->m_Settings.GetPasswords().m_strSurfData);
        auto stump = std::make_unique<CObjTriMesh>(orvena::test::MakeTelescopicStump());
        stump->UpdateNormals();
        stump->ComputeBoundingBox();
        // The plain pointer is taken before release() empties the unique_ptr; the fixture does not
        // delete the mesh.
        model = stump.get();
        doc->AddObject(nullptr, stump.release(), 1);
        model->SetName("FixedModel");
        model->SetStatus("Defined");
        auto margin = std::make_unique<CObjPtCloud>(orvena::test::MakeTelescopicMarginLine());
        CObjPtCloud* line = margin.get();
        doc->AddObject(nullptr, margin.release(), 1);
        line->SetName("TelCrownPL");
        line->SetStatus("Defined");
        const float centre[3] = {0.0f, 0.0f, 4.0f};
        view->ZoomToRegion(centre, centre, 30.0f);
        doc->UpdateAllViews(1);
        // A message box would wait for a person: it is noted and closed.
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            // With no modal widget open the cast gives null and the tick does nothing. Dialogs of
            // other kinds are left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text().toStdString());
                box->reject();
            }
        });
        // A modal box runs its own event loop, in which this timer still fires, so a box opened in
        // the middle of a click cannot block the test.
        boxes.start(20);
    }
    void TearDown() override
    {
        // Stopped first, so that no tick comes while the program is being taken down.
        boxes.stop();
        // Both pointers are checked because TearDown also runs after a start that failed. The
        // folder is restored before the base class ends the program.
        if (running && running->app)
            running->app->SetProgramFolder(savedFolder);
        RealDialogsProgram::TearDown();
    }

    template <class W>
    W* Control(int id)
    {
        // Null when the panel is gone, when no child has that name, or when the child is not a W.
        return panel ? panel->findChild<W*>(ControlName(id)) : nullptr;
    }

    // Every control of the template shown exactly when the page lists it;
    // Back and Next always.
    void ExpectPage(int step, bool anatomic, bool partial, const char* caption)
    {
        SCOPED_TRACE(caption);
        // The flags go into the picture's name: step 2 on the anatomic tab with partial reduction
        // gives "telcrown-page-2ap", on the offset tab "telcrown-page-2op".
        orvena::test::ShootScreen("telcrown-page-" + std::to_string(step) + (anatomic ? "a" : "o") +
                                      (partial ? "p" : "f"),
                                  panel, panel->frameGeometry());
        EXPECT_EQ(panel->windowTitle().toStdString(), caption);
        const std::vector<int>& shown = telcrown_template::PageControls(step, anatomic, partial);
        for (const TelCrownTemplateControl& control : telcrown_template::Controls()) {
            QWidget* widget = Control<QWidget>(control.id);
            // ASSERT leaves only ExpectPage; the calling test goes on to its next line.
            ASSERT_NE(widget, nullptr) << control.id;
            const bool expected = control.id == Wizard::IdBack || control.id == Wizard::IdNext ||
                                  std::find(shown.begin(), shown.end(), control.id) != shown.end();
            // isHidden() asks about the widget itself, so a parent that is not on screen does not
            // change the answer.
            EXPECT_EQ(!widget->isHidden(), expected) << control.id;
        }
        // No two shown controls overlap, group boxes and tab controls (which hold rows) aside.
        std::vector<std::pair<int, QRect>> placed;
        for (const TelCrownTemplateControl& control : telcrown_template::Controls()) {
            QWidget* widget = Control<QWidget>(control.id);
            if (widget && !widget->isHidden() && control.kind != TelCrownControlKind::GroupBox &&
                control.kind != TelCrownControlKind::Tab)
                placed.emplace_back(control.id, widget->geometry());
        }
        // Starting j at i + 1 takes each pair once: three controls give 0-1, 0-2 and 1-2. Controls
        // that merely touch pass, as a QRect from x = 0 with width 10 ends at pixel 9 and does not
        // intersect one starting at 10.
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                    << placed[i].first << " and " << placed[j].first;
    }

    void ClickNext()
    {
        // click() does nothing on a disabled button, so a Next that is wrongly greyed shows up as
        // an unchanged step in the caller's check.
        Control<QAbstractButton>(Wizard::IdNext)->click();
        orvena::test::Settle(20);
    }

    // A click on a tab of a tab control, where the panel draws it.
    void ClickTab(int id, int index)
    {
        // The tab control is a QComboBox whose items are the tabs. TabRect tells where the panel
        // paints each one, so the click goes through the mouse handling and not through
        // setCurrentIndex.
        auto* tabs = Control<QComboBox>(id);
        ASSERT_NE(tabs, nullptr);
        const QRect tab = orvena::dialogs::CCastTelCrownWizardPanel::TabRect(tabs, index);
        ASSERT_FALSE(tab.isEmpty());
        const QPoint at = tab.center();
        orvena::test::SendMouse(tabs, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // The last argument is the buttons still held after the event: left on the press, none on
        // the release.
        orvena::test::SendMouse(tabs, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        orvena::test::Settle(20);
    }

    bool german = false;
    std::filesystem::path savedFolder;
    CObjTriMesh* model = nullptr;
    // A QPointer turns null by itself when Qt deletes the panel, which Control() relies on.
    QPointer<QWidget> panel;
    QTimer boxes;
    std::vector<std::string> messages;
};

// One long test, as each page is reached from the state the previous one left. The offset path
// goes 0, 1, 2, 3 and would finish there; Back returns to 2, and the anatomic path goes on over 4
// and 5 to 6.
TEST_F(TelCrownWizardInTheProgram, APersonStepsThroughEveryPageByControlId)
{
    auto* wizard = new Wizard;
    wizard->Create(Wizard::TemplateId);
    wizard->ShowWindow();
    panel = orvena::test::OpenPanel("dlg_546");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(wizard->zonesValid);
    orvena::test::Settle(150);

    // Step 0: the spacing and the two zone sliders.
    ExpectPage(0, true, true, "Inner Surface");
    EXPECT_FALSE(Control<QAbstractButton>(Wizard::IdBack)->isEnabled());
    EXPECT_TRUE(Control<QAbstractButton>(Wizard::IdNext)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(Wizard::IdSpacingOcclusal)->text(), "0.040");
    auto* occlusal = Control<QSlider>(Wizard::IdOcclusalLimitSlider);
    EXPECT_EQ(occlusal->minimum(), 0);
    EXPECT_EQ(occlusal->maximum(), 30);
    EXPECT_EQ(occlusal->value(), 15);
    // The slider as a person drags it: the edit follows.
    occlusal->setValue(20);
    EXPECT_EQ(Control<QLineEdit>(Wizard::IdOcclusalLimit)->text(), "0.500");
    // Back to the starting value, so the later pages are checked with the default zone.
    occlusal->setValue(15);
    // The same button is kept for the whole test; its icon changes from 545 to 560 when Next
    // becomes Finish.
    auto* next = qobject_cast<CIconButton*>(Control<QWidget>(Wizard::IdNext));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_nIconId, 545);
    EXPECT_FALSE(next->m_icon.isNull());
    // Every icon the wizard sets has a picture of the panel's own, normal and greyed.
    for (int icon : {545, 547, 548, 552, 558, 559, 560, 561, 602, 603, 604, 605, 606, 608})
        EXPECT_FALSE(orvena::dialogs::CCastTelCrownWizardPanel::IconPicture(icon).isNull()) << icon;
    // An id without a picture must give a null one, which shows that the checks above are not met
    // by some general fallback.
    EXPECT_TRUE(orvena::dialogs::CCastTelCrownWizardPanel::IconPicture(546).isNull());

    ClickNext();
    ASSERT_EQ(wizard->step, 1);
    ExpectPage(1, true, true, "Minimum Wallthickness");
    EXPECT_TRUE(Control<QAbstractButton>(Wizard::IdBack)->isEnabled());

    // Page Down in a field goes on by one page, as Next does.
    QTest::keyClick(Control<QLineEdit>(Wizard::IdMinWallGeneral), Qt::Key_PageDown);
    orvena::test::Settle(20);
    ASSERT_EQ(wizard->step, 2);
    ExpectPage(2, true, true, "Outer Surface");
    auto* tabs = Control<QComboBox>(Wizard::IdOuterTab);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->itemText(1), "Offset Crown");
    // The anatomic tab needs a tooth before it can go on. The offset tab does not, so Next comes
    // alive with the tab change below.
    EXPECT_FALSE(Control<QAbstractButton>(Wizard::IdNext)->isEnabled());
    ClickTab(Wizard::IdOuterTab, 1);
    EXPECT_FALSE(wizard->anatomicOuter);
    ExpectPage(2, false, true, "Outer Surface");
    EXPECT_TRUE(Control<QAbstractButton>(Wizard::IdNext)->isEnabled());

    // The offset path's band page, then back.
    ClickNext();
    ASSERT_EQ(wizard->step, 3);
    ExpectPage(3, false, true, "Lingual Band");
    EXPECT_EQ(Control<QAbstractButton>(Wizard::IdNext)->text(), "Finish");
    EXPECT_EQ(next->m_nIconId, 560);
    auto* adjust = Control<QComboBox>(Wizard::IdAdjustCombo);
    ASSERT_EQ(adjust->count(), 3);
    EXPECT_EQ(adjust->currentText(), "Width");
    Control<QAbstractButton>(Wizard::IdSkip)->click();
    EXPECT_FALSE(Control<QWidget>(Wizard::IdBandWidth)->isEnabled());
    Control<QAbstractButton>(Wizard::IdBack)->click();
    ASSERT_EQ(wizard->step, 2);
    EXPECT_EQ(Control<QAbstractButton>(Wizard::IdNext)->text(), "Next");

    // The anatomic tab and tooth 36 from the package.
    ClickTab(Wizard::IdOuterTab, 0);
    EXPECT_TRUE(wizard->anatomicOuter);
    ExpectPage(2, true, true, "Outer Surface");
    auto* tooth = Control<QComboBox>(Wizard::IdToothCombo);
    ASSERT_EQ(tooth->count(), 28);
    const int index = tooth->findText("36");
    ASSERT_GE(index, 0);
    tooth->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand.
    emit tooth->activated(index);
    orvena::test::Settle(100);
    ASSERT_NE(wizard->libraryCrown, nullptr);
    EXPECT_TRUE(Control<QAbstractButton>(Wizard::IdNext)->isEnabled());
    // Redraws the view with the placed tooth before the picture is taken.
    doc->UpdateAllViews(1);
    orvena::test::Settle(200);
    orvena::test::ShootScreen("telcrown-step2-anatomic", frame);

    ClickNext();
    ASSERT_EQ(wizard->step, 4);
    ExpectPage(4, true, true, "Anatomic Freeforming");

    ClickNext();
    ASSERT_EQ(wizard->step, 5);
    // The page timer shows Define Area once more and focuses it.
    orvena::test::Settle(200);
    ExpectPage(5, true, true, "Anatomic Reduction");
    // hasFocus() is true only in the active window, which a test run may not have. The panel's
    // focusWidget() names the focused child either way.
    EXPECT_TRUE(Control<QWidget>(Wizard::IdDefineArea)->hasFocus() ||
                panel->focusWidget() == Control<QWidget>(Wizard::IdDefineArea));
    ClickTab(Wizard::IdReductionTab, 1);
    EXPECT_FALSE(wizard->partialReduction);
    ExpectPage(5, true, false, "Anatomic Reduction");

    ClickNext();
    ASSERT_EQ(wizard->step, 6);
    ExpectPage(6, true, false, "Evaluation");
    EXPECT_EQ(Control<QAbstractButton>(Wizard::IdNext)->text(), "Finish");

    // Cancel, the close question answered beforehand.
    wizard->closeConfirmed = true;
    // The wizard pointer is not used after this call; the checks below ask the view and the
    // document.
    wizard->OnCancel();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->GetInteractionElement() == nullptr; }));
    EXPECT_EQ(doc->GetObjects().FindByName("Outer Crown"), nullptr);
    // gtest evaluates the streamed part only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The German texts fit their places on the pages with the most text.
struct TelCrownWizardInGerman : TelCrownWizardInTheProgram {
    // Set in the constructor, because gtest calls SetUp after construction and the flag is read
    // there.
    TelCrownWizardInGerman() { german = true; }
};

TEST_F(TelCrownWizardInGerman, ThePagesShowTheGermanTexts)
{
    auto* wizard = new Wizard;
    wizard->Create(Wizard::TemplateId);
    wizard->ShowWindow();
    panel = orvena::test::OpenPanel("dlg_546");
    ASSERT_TRUE(panel);
    orvena::test::Settle(100);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the "c" of "che" would become part of \xA4.
    EXPECT_EQ(panel->windowTitle().toStdString(),
              "Innenfl\xC3\xA4"
              "che");
    EXPECT_EQ(Control<QAbstractButton>(Wizard::IdNext)->text().toStdString(), "Weiter");
    orvena::test::ShootScreen("telcrown-german-page-0", panel, panel->frameGeometry());
    // Every label as wide as its text needs.
    for (const TelCrownTemplateControl& control : telcrown_template::Controls()) {
        // Controls() covers the whole template, so labels hidden on this page are measured too.
        if (auto* label = qobject_cast<QLabel*>(Control<QWidget>(control.id))) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << control.id;
        }
    }
    // Jumps straight to the band page by setting the state and refreshing, without walking through
    // the pages before it. Both fields are needed, as step 3 belongs to the offset path.
    wizard->step = 3;
    wizard->anatomicOuter = false;
    wizard->UpdatePage();
    EXPECT_EQ(Control<QAbstractButton>(Wizard::IdNext)->text().toStdString(), "Fertigstellen");
    orvena::test::ShootScreen("telcrown-german-page-3", panel, panel->frameGeometry());
    wizard->closeConfirmed = true;
    wizard->OnCancel();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->GetInteractionElement() == nullptr; }));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}   // namespace
