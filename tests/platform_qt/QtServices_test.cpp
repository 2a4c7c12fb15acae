/*
 * Installs the Qt services around a main window and reaches them through the global accessors,
 * then runs three small input dialogs against their request structs. The first test ties the
 * installation to the life of one object: inside the block the accessors return its members, and
 * after it the earlier user interface is back. The dialog tests start a script and then make the
 * blocking call, which the script ends by clicking OK.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include "QtTestSupport.h"
#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtServices.h"

namespace {

using namespace orvena::platform;
using orvena::test::ModalScript;
using orvena::ui::ControlName;

TEST(QtServices, InstallReachesTheMainWindowAndRestoresOnExit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    // Kept to compare addresses after the block, when the earlier object must be the current one
    // again.
    IUi* before = &Ui();
    QMainWindow main;
    {
        // The returned object owns the installation, so it has to stay alive for as long as the
        // accessors are used.
        auto services = InstallQtServices(&main);
        EXPECT_EQ(&Ui(), &services->ui);
        EXPECT_EQ(&Profile(), &services->profile);
        EXPECT_EQ(orvena::ui::DialogBase::MainWindow(), &main);
        Status().SetText(0, "Ready");
        EXPECT_EQ(main.statusBar()->findChild<QLabel*>()->text(), "Ready");

        int ticks = 0;
        int id = 0;
        // id is captured by reference and assigned when StartTimer returns; ticks arrive from the
        // event loop, so the first one already sees the real id.
        id = Timers().StartTimer(1, [&] {
            if (++ticks == 3)
                Timers().StopTimer(id);   // from its own tick
        });
        ASSERT_NE(id, 0);
        // Waits until no timer is running and not for a tick count, so ticks being exactly 3 shows
        // that the stop took effect within the third tick.
        orvena::test::ProcessEventsUntil([&] { return services->timers.Running() == 0; });
        EXPECT_EQ(ticks, 3);
        EXPECT_FALSE(Env().ProgramFolder().empty());
    }
    EXPECT_EQ(&Ui(), before);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, orvena::test::ConfigFolder());
}

// Rename (365), prefix (428) and sort (207): each control under its id shows
// the request and gives back what the user typed.
TEST(StandardInputDialogs, ExchangeTheirMembersByControlId)
{
    QtUi ui;
    ScopedServices scope(Services{&ui});
    auto edit = [](QWidget* d, int id) { return d->findChild<QLineEdit*>(ControlName(id)); };
    auto ok = [](QWidget* d) { d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click(); };

    RenameObjRequest rename{"Scan 1", "Imported"};
    ModalScript r;
    // The dialog is recognised by its window title, so a changed title would leave this step
    // without a match.
    r.Then([](QWidget* w) { return w->windowTitle() == "Rename Object"; },
           [&](QWidget* d) {
               EXPECT_EQ(edit(d, dlg::RenameObjName)->text(), "Scan 1");
               EXPECT_EQ(edit(d, dlg::RenameObjAttribute)->text(), "Imported");
               edit(d, dlg::RenameObjName)->setText("Upper jaw");
               ok(d);
           });
    r.Start();
    ASSERT_TRUE(AskRenameObj(rename));
    EXPECT_EQ(rename.name, "Upper jaw");
    // The attribute was shown but not edited, and must come back unchanged beside the new name.
    EXPECT_EQ(rename.attribute, "Imported");

    StringInputRequest prefix{"UK"};
    ModalScript p;
    p.Then([](QWidget* w) { return w->windowTitle() == "Enter Object Prefix"; },
           [&](QWidget* d) {
               EXPECT_EQ(edit(d, dlg::StringInputText)->text(), "UK");
               edit(d, dlg::StringInputText)->setText("BU");
               ok(d);
           });
    p.Start();
    ASSERT_TRUE(AskStringInput(prefix));
    EXPECT_EQ(prefix.text, "BU");

    // The values are the distance, the all-points flag and the grid size, in that order; 2.0f is
    // shown as "2", without trailing decimals.
    SortObjRequest sort{2.0f, 0, 0.5f};
    ModalScript s;
    s.Then([](QWidget* w) { return w->windowTitle() == "Sort By Nearest"; },
           [&](QWidget* d) {
               EXPECT_EQ(edit(d, dlg::SortObjMaxDistance)->text(), "2");
               EXPECT_EQ(edit(d, dlg::SortObjGridSize)->text(), "0.5");
               edit(d, dlg::SortObjGridSize)->setText("1.5");
               d->findChild<QCheckBox*>(ControlName(dlg::SortObjUseAllPoints))->setChecked(true);
               ok(d);
           });
    s.Start();
    ASSERT_TRUE(AskSortObj(sort));
    // This field was never typed into, so it checks that the shown "2" is read back as 2.0.
    EXPECT_FLOAT_EQ(sort.maxDistance, 2.0f);
    EXPECT_EQ(sort.useAllPoints, 1);
    EXPECT_FLOAT_EQ(sort.gridSize, 1.5f);
}

}   // namespace
