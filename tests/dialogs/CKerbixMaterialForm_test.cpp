// The windows of "Material Definitions" (694) and "Customizing" (656) on
// their Qt-free logic, driven by control id; messages, the name dialog (695)
// and the file dialog are scripted.

#include "dialogs/CKerbixMaterialForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

#include <fstream>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "dialogs/CKerbixCustomizingForm.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "platform_qt/QtUi.h"
#include "support/MonitorCapture.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::MsgResult;
using orvena::ui::ControlName;

// Drives the two forms and the name dialog as a user would, finding widgets by control id, then
// compares what they show with the files on disk. The form tests share a fixture whose scripted
// user interface answers each question or dialog, so a reply has to be queued before the click or
// key that needs it. The last test installs the real Qt user interface instead, where a timer acts
// while the modal call blocks.
template <class W>
W* Find(QWidget* dialog, int id)
{
    // The result is null both when the id is absent and when the control has another widget type.
    // Most callers dereference it directly, so a changed id or type ends the test in a crash
    // rather than a failed check.
    return dialog->findChild<W*>(ControlName(id));
}

// Member order matters: ui refers into capture, and afx takes the addresses of doc, view and app.
// Being declared last, afx is also destroyed first, while those objects still exist.
class KerbixFormsTest : public ::testing::Test {
protected:
    KerbixFormsTest()
    {
        // Makes the application use the same folder that Documents() returns, so the files the
        // dialogs write are found where the tests look.
        app.m_strCommonDocumentsFolder = capture.services.env.commonDocumentsFolder.string();
        CORVAApp::SetCurrent(&app);
    }
    // The body runs before the members are destroyed, so the current application is cleared while
    // app is still alive.
    ~KerbixFormsTest() override { CORVAApp::SetCurrent(nullptr); }

    fs::path Documents() const { return capture.services.env.commonDocumentsFolder; }

    orvena::test::MonitorCapture capture;
    orvena::platform::testing::ScriptedUi& ui = capture.services.ui;
    CORVAApp app;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, &app};
};

TEST_F(KerbixFormsTest, MaterialFormStoresSelectsAndDeletesByControlId)
{
    CKerbixMaterialDlg logic;
    orvena::dialogs::CKerbixMaterialForm form(logic);
    ASSERT_TRUE(form.OnInitDialog());
    auto* list = Find<QComboBox>(&form, 1373);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "*** Default ***");
    EXPECT_EQ(Find<QLineEdit>(&form, 1832)->text(), "2.000");
    EXPECT_EQ(Find<QLineEdit>(&form, 1802)->text(), "1.500");
    EXPECT_TRUE(Find<QRadioButton>(&form, 1035)->isChecked());
    // The id is streamed into the failure text, since the loop would otherwise not tell which
    // control is absent.
    for (int id : {1833, 1834, 1835, 1636, 1836, 1837, 1838, 1635, 1088, 1839, 1840, 1841, 1801, 1033, 1034, 1627})
        EXPECT_NE(form.FindControl(id), nullptr) << id;
    EXPECT_EQ(form.FindControl(1), nullptr);   // no OK button

    // The entry keeps its comma through storing and reloading: it reads back as "3,5", not
    // reformatted to three decimals like the default's "2.000".
    Find<QLineEdit>(&form, 1832)->setText("3,5");
    Find<QRadioButton>(&form, 1033)->click();
    // The handler plays the user inside the name dialog, and returning true accepts it. The typed
    // "Hard" then serves as both the file name Hard.ocm and the list entry.
    ui.ExpectDialog(CKerbixMatNameDlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.GetText(CKerbixMatNameDlg::IDC_NAME), "Material");
        m.SetText(CKerbixMatNameDlg::IDC_NAME, "Hard");
        return true;
    });
    Find<QAbstractButton>(&form, 1626)->click();
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(fs::exists(Documents() / "OccluraMaterials" / "Hard.ocm"));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "Hard");
    EXPECT_EQ(Find<QLineEdit>(&form, 1832)->text(), "3,5");
    EXPECT_TRUE(Find<QRadioButton>(&form, 1033)->isChecked());

    // As the user picks: the list's activation, not a programmatic change.
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(Find<QLineEdit>(&form, 1832)->text(), "2.000");
    EXPECT_TRUE(Find<QRadioButton>(&form, 1035)->isChecked());
    // The field shows "2.000" from the default at this point, so reading "3,5" afterwards shows
    // that the stored values were loaded again.
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(Find<QLineEdit>(&form, 1832)->text(), "3,5");

    // The selected entry is the one deleted, after which the form falls back to the default and
    // its "2.000".
    Find<QAbstractButton>(&form, 1627)->click();
    EXPECT_FALSE(fs::exists(Documents() / "OccluraMaterials" / "Hard.ocm"));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(Find<QLineEdit>(&form, 1832)->text(), "2.000");
}

TEST_F(KerbixFormsTest, CustomizingFormImportsAndDeletesWithTheDeleteKey)
{
    const fs::path source = capture.services.env.userDataFolder / "Lab.kxl";
    // The temporary stream closes at the end of this statement, so both bytes are on disk before
    // the import reads the file.
    std::ofstream(source, std::ios::binary) << "BM";
    int changes = 0;
    CKerbixCustomizingDlg logic;
    logic.onFilesChanged = [&] { ++changes; };
    orvena::dialogs::CKerbixCustomizingForm form(logic);
    ASSERT_TRUE(form.OnInitDialog());
    auto* list = Find<QListWidget>(&form, 1002);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->count(), 0);
    EXPECT_NE(form.FindControl(1771), nullptr);
    EXPECT_EQ(Find<QAbstractButton>(&form, 2)->text(), "Close");

    ui.ExpectOpenFiles(std::vector<fs::path>{source});
    Find<QAbstractButton>(&form, 1626)->click();
    EXPECT_TRUE(ui.FileDialogsDone());
    ASSERT_EQ(list->count(), 1);
    // The imported Lab.kxl does not keep its own name: it is listed as "Logo" and stored as
    // logo.kxl.
    EXPECT_EQ(list->item(0)->text(), "Logo");
    EXPECT_TRUE(fs::exists(Documents() / "OccluraCustomData" / "logo.kxl"));

    QKeyEvent nothingSelected(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&form, &nothingSelected);   // asks nothing
    EXPECT_TRUE(ui.Done());

    list->item(0)->setSelected(true);
    ui.ExpectMessage("Do you really want to delete these elements?", MsgResult::Yes);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);   // from the list, as the user presses it there
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(fs::exists(Documents() / "OccluraCustomData" / "logo.kxl"));
    EXPECT_EQ(list->count(), 0);
    // The count spans the import, the Delete key with nothing selected and the confirmed deletion.
    // Two fits one notification each for the import and the deletion.
    EXPECT_EQ(changes, 2);
}

// The name dialog through the program's own user interface: edit 1003
// preset, OK takes the edited text, Cancel leaves the name.
TEST(KerbixMatNameDlg, NameEditByControlId)
{
    // Declared before services, which holds its address, and therefore destroyed after it.
    orvena::platform::QtUi qtUi;
    orvena::platform::ScopedServices services{orvena::platform::Services{&qtUi}};
    for (const bool ok : {true, false}) {
        bool seen = false;
        // The timer and its counter live on the heap because the callback captures their pointers
        // by value and releases them itself once it is finished.
        auto* timer = new QTimer;
        auto* tries = new int(0);
        QObject::connect(timer, &QTimer::timeout, [=, &seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal) {
                seen = true;
                EXPECT_EQ(modal->windowTitle(), "Material");
                auto* edit = Find<QLineEdit>(modal, CKerbixMatNameDlg::IDC_NAME);
                // A plain expectation with a guarded use, so the callback still reaches the click
                // below. Leaving early would keep the dialog open and DoModal waiting.
                EXPECT_NE(edit, nullptr);
                if (edit) {
                    EXPECT_EQ(edit->text(), "Soft");
                    edit->setText("Soft 2");
                }
                Find<QAbstractButton>(modal, ok ? orvena::ui::IDOK : orvena::ui::IDCANCEL)->click();
            }
            // Ticks without a dialog are counted, and the 201st gives up, after roughly two
            // seconds at 10 ms each. The timer is stopped before the counter is deleted, so no
            // later tick can read it, and deleteLater spares the timer while its own signal is
            // still running.
            if (modal || ++*tries > 200) {
                timer->stop();
                timer->deleteLater();
                delete tries;
            }
        });
        timer->start(10);
        CKerbixMatNameDlg dlg;
        dlg.m_strName = "Soft";
        EXPECT_EQ(dlg.DoModal(), ok ? 1 : 2);
        EXPECT_TRUE(seen);
        EXPECT_EQ(dlg.m_strName, ok ? "Soft 2" : "Soft");
    }
}

}   // namespace
