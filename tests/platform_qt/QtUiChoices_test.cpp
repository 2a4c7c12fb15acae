// The modal object chooser and the colour dialog of the Qt user interface.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QListWidget>

#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "platform_qt/CChooseObjDlg.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// Outside an event loop Qt keeps deferred deletions until asked.
void DeleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The button's handlers run inside click(), so a click on OK may not return until a message box
// opened by it has closed.
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }
QListWidget* List(QWidget* dialog) { return dialog->findChild<QListWidget*>(ControlName(1138)); }

QStringList Entries(QWidget* dialog)
{
    QStringList texts;
    for (int row = 0; row < List(dialog)->count(); ++row)
        texts << List(dialog)->item(row)->text();
    return texts;
}

// Candidates in list order: a locked one and a hidden one among them.
std::vector<ObjectChoice> Candidates()
{
    // An entry reads id, kind, text, visible, locked. Id 7 is the locked one and stays on offer;
    // id 9 is the hidden one and is left out of the list.
    return {{3, 2, "Upper jaw (Scan)", true, false},
            {7, 2, "Tool mesh (Locked)", true, true},
            {9, 1, "Old scan (Hidden)", false, false},
            {12, 15, "Lower jaw (Scan)", true, false},
            {15, 5, "Margin (Curve)", true, false}};
}

struct QtUiChoicesTest : ::testing::Test {
    // The destructor body runs before the members are destroyed, so widgets waiting for deletion
    // go while ui and services still exist.
    ~QtUiChoicesTest() override { DeleteLaterNow(); }

    QtUi ui;
    // Declared after ui, so it is destroyed first and the installed services do not outlast the
    // object they point to.
    ScopedServices services{Services{&ui}};
};

TEST_F(QtUiChoicesTest, ModalChooserOffersLockedVisibleObjectsAndSelectsAll)
{
    ObjectSelectionRequest r;
    r.templateId = 135;
    r.title = "Choose";
    r.candidates = Candidates();
    // The 99 matches no candidate; its absence from the result shows that the chooser replaces the
    // list instead of appending to it.
    std::vector<int> ids{99};
    ModalScript script;
    script.Then(Is<CChooseObjDlg>(), [](QWidget* d) {
        EXPECT_EQ(d->objectName(), "dlg_135");
        EXPECT_EQ(d->windowTitle(), "Choose");
        EXPECT_EQ(Entries(d),
                  QStringList({"Upper jaw (Scan)", "Tool mesh (Locked)", "Lower jaw (Scan)", "Margin (Curve)"}));
        // A failed ASSERT leaves just this lambda, without the clicks below. The script then hides
        // the dialog once its time limit has passed, so ChooseObjects can still return.
        ASSERT_EQ(List(d)->selectedItems().size(), 1);
        EXPECT_EQ(List(d)->selectedItems().front()->text(), "Upper jaw (Scan)") << "first entry preselected";
        // Control 1300 selects all: one row is selected before the click, and OK then returns four
        // ids.
        Click(d, 1300);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(Ui().ChooseObjects(r, ids));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(ids, (std::vector<int>{3, 7, 12, 15}));

    ModalScript cancel;
    cancel.Then(Is<CChooseObjDlg>(), [](QWidget* d) { Click(d, IDCANCEL); });
    cancel.Start();
    EXPECT_FALSE(Ui().ChooseObjects(r, ids));
    // Cancel does not keep the earlier answer: ids held 3, 7, 12 and 15 before the call and is
    // empty after it.
    EXPECT_TRUE(ids.empty());
}

// The kind filter: null or -1 accepts every kind, an empty list none; OK
// with nothing to choose ends as Cancel.
TEST_F(QtUiChoicesTest, ModalChooserOffersOnlyTheKindsOfItsSource)
{
    ObjectSelectionRequest r;
    r.title = "Choose";
    r.candidates = Candidates();
    struct Case {
        bool null;
        std::vector<int> kinds;
        QStringList entries;
    };
    const QStringList visible({"Upper jaw (Scan)", "Tool mesh (Locked)", "Lower jaw (Scan)", "Margin (Curve)"});
    // A -1 accepts all kinds wherever it stands, as in {5, -1}. In {15, 1, 5} the 1 fits just the
    // hidden scan and so adds nothing, and the rows follow the order of the candidates, not that
    // of the filter.
    const Case cases[] = {
        {true, {}, visible},
        {false, {-1}, visible},
        {false, {5, -1}, visible},
        {false, {2}, QStringList({"Upper jaw (Scan)", "Tool mesh (Locked)"})},
        {false, {15, 1, 5}, QStringList({"Lower jaw (Scan)", "Margin (Curve)"})},
        {false, {}, QStringList()},
    };
    for (const Case& c : cases) {
        CChooseObjDlg dlg(r);
        // Passes the address of the case's own vector, which lives in the array and so outlasts
        // the dialog. Null and an empty vector are different inputs: the first shows four entries,
        // the second none.
        dlg.SetSource(c.null ? nullptr : &c.kinds);
        QStringList shown;
        ModalScript script;
        script.Then(Is<CChooseObjDlg>(), [&](QWidget* d) {
            // Copied out here and compared after DoModal, when the dialog has already ended.
            shown = Entries(d);
            Click(d, IDOK);
        });
        script.Start();
        const int answer = dlg.DoModal();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(shown, c.entries);
        if (c.entries.isEmpty()) {
            EXPECT_EQ(answer, IDCANCEL) << "OK without a selection cancels";
            EXPECT_TRUE(dlg.chosenIds.empty());
        } else {
            EXPECT_EQ(answer, IDOK);
            // The script presses OK without selecting a row, so the single id comes from the
            // preselection.
            EXPECT_EQ(dlg.chosenIds.size(), 1u) << "the first entry is preselected";
        }
    }
}

TEST_F(QtUiChoicesTest, ColourDialogConvertsColourWordsBothWays)
{
    uint32_t color = 0x563412;   // red 0x12, green 0x34, blue 0x56
    ModalScript script;
    script.Then(Is<QColorDialog>(), [](QWidget* w) {
        auto* dialog = static_cast<QColorDialog*>(w);
        EXPECT_EQ(dialog->currentColor(), QColor(0x12, 0x34, 0x56));
        dialog->setCurrentColor(QColor(255, 128, 0));
        dialog->accept();
    });
    script.Start();
    ASSERT_TRUE(Ui().ChooseColor(color));
    EXPECT_TRUE(script.Finished());
    // Red 255 goes to bits 0 to 7, green 128 to bits 8 to 15 and blue 0 to bits 16 to 23: 0xFF +
    // 0x8000 + 0 = 0x0080FF.
    EXPECT_EQ(color, 0x0080FFu);   // orange: red in the lowest byte

    ModalScript cancel;
    cancel.Then(Is<QColorDialog>(), [](QWidget* w) {
        auto* dialog = static_cast<QColorDialog*>(w);
        // Blue would come back as 0xFF0000, so an unchanged word after reject() shows that
        // cancelling writes nothing.
        dialog->setCurrentColor(Qt::blue);
        dialog->reject();
    });
    cancel.Start();
    EXPECT_FALSE(Ui().ChooseColor(color));
    EXPECT_EQ(color, 0x0080FFu);
}

// The chooser opens with its right edge on the active view's right edge and
// its top on the view's top, and goes back there after a change of its size.
TEST_F(QtUiChoicesTest, ColourDialogSitsAtTheActiveViewsTopRight)
{
    QWidget main;
    main.setGeometry(60, 50, 1000, 760);
    QWidget view(&main);
    view.setGeometry(20, 30, 700, 600);
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    // The lookup refers to the local view, so it has to be withdrawn before the test returns.
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });
    // QRect::right() is the last column inside a rectangle, x + width - 1, so the point compared
    // with it is column 699 of the 700 wide view.
    const QPoint viewTopRight = view.mapToGlobal(QPoint(view.width() - 1, 0));
    uint32_t color = 0xFFFFFF;
    ModalScript script;
    script.Then(Is<QColorDialog>(), [&](QWidget* w) {
        EXPECT_EQ(w->frameGeometry().right(), viewTopRight.x());
        EXPECT_EQ(w->frameGeometry().top(), viewTopRight.y());
        w->resize(w->width() + 40, w->height() + 10);
        // The resize shifts the right edge by 40 pixels; the dialog moves back while events are
        // processed, so the frame is read again after that.
        QApplication::processEvents();
        EXPECT_EQ(w->frameGeometry().right(), viewTopRight.x());
        EXPECT_EQ(w->frameGeometry().top(), viewTopRight.y());
        static_cast<QColorDialog*>(w)->reject();
    });
    script.Start();
    EXPECT_FALSE(Ui().ChooseColor(color));
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(color, 0xFFFFFFu);
}

}   // namespace
