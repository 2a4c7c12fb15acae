// What the tray wizard tells a technician in the German program, and where
// Escape reaches: the step tools' guidance in the status bar's second pane,
// Escape from widgets other than the view, and the panel's texts at their
// full width. With ORVENA_SHOT_DIR set, the screen is saved there as
// "tray-guidance-<name>.png" while a tool runs; the paths are printed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::test::Settle;
using orvena::test::WaitFor;

class TrayGuidance : public orvena::test::TrayWizardApp {
protected:
    TrayGuidance() : TrayWizardApp("tray-guidance-") {}
    // Leaving the order at shutdown: not saved.
    void TearDown() override { LeaveUnsaved(); }
};

// The width a control's text needs: a label's, check box's or radio
// button's size hint; a push button's text with a little margin (its size
// hint holds a style's minimum width, wider than many of the panel's buttons).
int Needed(const QWidget* w)
{
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        return button->fontMetrics().horizontalAdvance(text) + 6;
    }
    return w->sizeHint().width();
}

// Every text of the panel shows whole in German: each label, check box,
// radio button and button is at least as wide as its text needs.
TEST_F(TrayGuidance, EveryTextOfTheWizardPanelFitsItsControlInGerman)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("tray-guidance-labels", "G-1", false));
    int checked = 0;
    std::vector<std::string> cut;
    for (QWidget* w : Panel()->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->wordWrap() ? QString() : label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (text.isEmpty() || w->objectName().isEmpty())
            continue;
        ++checked;
        const int needed = Needed(w);
        if (needed > w->width())
            cut.push_back(w->objectName().toStdString() + " \"" + text.toStdString() + "\" " + std::to_string(needed) +
                          " > " + std::to_string(w->width()));
    }
    EXPECT_GT(checked, 100);
    std::string list;
    for (const std::string& c : cut)
        list += c + "\n";
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut off:\n" << list;
    // The two the walk found.
    for (const int id : {1936, 1946}) {
        QWidget* w = Control(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_LE(Needed(w), w->width()) << id;
    }
}

// Each step tool says what to do in the status bar's second pane, and Escape
// from a widget that is not the view reaches it as from the view: from the
// main window's tool bar and from its status bar, and from whatever of the
// wizard's panel has the focus.
TEST_F(TrayGuidance, StepToolsShowTheirGuidanceAndEscapeFromAnyWidgetEndsThem)
{
    ASSERT_NO_FATAL_FAILURE(StartWithView("tray-guidance-escape", "G-1", false));
    QLabel* pane = GuidancePane();
    ASSERT_NE(pane, nullptr);
    Press(W::IdNext);
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 2);

    {
        SCOPED_TRACE("Manual Axis, Escape on the panel's button just clicked");
        Press(1820);
        ASSERT_FALSE(WizardRuns());
        EXPECT_EQ(pane->text().toStdString(), German(195, "LMB to rotate model, ENTER to finish, ESC to abort"));
        EXPECT_TRUE(pane->isVisible());
        Control(1820)->setFocus();
        SendEscape(Control(1820));
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); }));
        EXPECT_EQ(pane->text(), "");
        EXPECT_FALSE(Control(1695)->isVisible());
    }
    {
        SCOPED_TRACE("Manual Axis, Escape on the tool's Cancel in the panel");
        Press(1820);
        ASSERT_FALSE(WizardRuns());
        SendEscape(Control(1844));
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); }));
    }
    {
        SCOPED_TRACE("Manual Axis, Escape in the tool bar");
        Press(1820);
        ASSERT_FALSE(WizardRuns());
        SendEscape(frame->ToolBar());
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); }));
    }

    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 3);
    // Escape ends the implant placing from each kind of the panel's
    // controls (a list, a field, its Cancel), as the panel's "Cancel" does.
    for (QWidget* target : std::vector<QWidget*>{Control(1968), Control(1972), Control(1974)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        Press(1966);
        ASSERT_FALSE(WizardRuns()) << "Locate Implant runs";
        EXPECT_EQ(pane->text().toStdString(), German(440, "LMB to pick"));
        Shoot("locate-implant");
        target->setFocus();
        SendEscape(target);
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); })) << "Escape did not end the implant tool";
        EXPECT_FALSE(Control(1975)->isVisible());
        EXPECT_TRUE(Control(1966)->isEnabled());
        EXPECT_EQ(doc->GetObjects().FindByName("ImpCyl"), nullptr);
    }
    {
        // Through the view the tool takes Delete only: Escape there ends no
        // implant placing.
        Press(1966);
        ASSERT_FALSE(WizardRuns()) << "Locate Implant runs";
        view->setFocus();
        SendEscape(view);
        EXPECT_FALSE(WizardRuns()) << "Escape through the view ended the implant tool";
        RunningElement()->Cancel();
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); }));
    }

    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 4);
    {
        SCOPED_TRACE("occlusal plane, Escape in the status bar");
        Press(1825);
        EXPECT_EQ(pane->text().toStdString(), German(426, "LMB to pick 3 points of occlusal plane, ESC to abort"));
        EXPECT_TRUE(Control(1868)->isVisible());
        Shoot("occlusal-plane");
        SendEscape(frame->statusBar());
        EXPECT_FALSE(Control(1868)->isVisible()) << "the pick mode ended";
        EXPECT_TRUE(Control(1825)->isEnabled());
        EXPECT_EQ(pane->text(), "");
    }
    {
        SCOPED_TRACE("Define Contour");
        Press(1817);
        ASSERT_FALSE(WizardRuns());
        // Where to pick, and how the contour closes, shown whole.
        EXPECT_EQ(pane->text().toStdString(),
                  German(61342,
                         "LMB to pick along the pencil line, a click on the start dot closes the contour, "
                         "ESC to abort"));
        Settle(30);
        EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(pane->text()));
        SendEscape(frame->ToolBar());
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); })) << "Escape ends the curve tool";
        EXPECT_EQ(pane->text(), "");
    }
}

}   // namespace
