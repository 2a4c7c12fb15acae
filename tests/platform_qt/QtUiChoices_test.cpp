// The object selection dialogs and the colour dialog of the Qt user interface.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>

#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "core/CORVADocumentHooks.h"
#include "platform_qt/CObjectSelectionDlg.h"
#include "platform_qt/DocumentView.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::test::Settle;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// Outside an event loop Qt keeps deferred deletions until asked.
void DeleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }
QListWidget* List(QWidget* dialog) { return dialog->findChild<QListWidget*>(ControlName(1138)); }

QStringList Entries(QWidget* dialog)
{
    QStringList texts;
    for (int row = 0; row < List(dialog)->count(); ++row)
        texts << List(dialog)->item(row)->text();
    return texts;
}

void SelectRows(QWidget* dialog, std::initializer_list<int> rows)
{
    List(dialog)->clearSelection();
    for (int row : rows)
        List(dialog)->item(row)->setSelected(true);
}

// A view that shows a document; the document is never touched, only its
// address travels to the busy hook.
class FakeDocumentView final : public QWidget, public orvena::ui::DocumentView {
public:
    CORVADoc* GetViewDocument() const override { return reinterpret_cast<CORVADoc*>(const_cast<char*>(&m_token)); }

private:
    char m_token = 0;
};

// Candidates in list order: a locked one and a hidden one among them.
std::vector<ObjectChoice> Candidates()
{
    return {{3, 2, "Upper jaw (Scan)", true, false},
            {7, 2, "Tool mesh (Locked)", true, true},
            {9, 1, "Old scan (Hidden)", false, false},
            {12, 15, "Lower jaw (Scan)", true, false},
            {15, 5, "Margin (Curve)", true, false}};
}

struct QtUiChoicesTest : ::testing::Test {
    QtUiChoicesTest()
    {
        view.setGeometry(240, 160, 420, 320);
        view.show();
        orvena::ui::DialogBase::SetActiveViewLookup([this] { return &view; });
        m_previousHook = CORVADocumentHooks::Get().setBusy;
        CORVADocumentHooks::Get().setBusy = [this](CORVADoc* doc, int flag) {
            EXPECT_EQ(doc, view.GetViewDocument());
            busy.push_back(flag);
        };
    }
    ~QtUiChoicesTest() override
    {
        CORVADocumentHooks::Get().setBusy = m_previousHook;
        orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
        DeleteLaterNow();
    }

    // The open selection dialog, if any.
    static CObjectSelectionDlg* OpenDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CObjectSelectionDlg*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    // Opens the modeless dialog; the callback records the ids and the busy
    // flag it found.
    CObjectSelectionDlg* Show(int templateId, int selectionType)
    {
        ObjectSelectionRequest r;
        r.templateId = templateId;
        r.title = "Select Nominal Surfaces";
        r.selectionType = selectionType;
        r.candidates = Candidates();
        Ui().ShowObjectSelection(r, [this](const std::vector<int>& ids) {
            chosen.push_back(ids);
            busyAtCallback.push_back(busy.empty() ? -1 : busy.back());
        });
        return OpenDialog();
    }

    QtUi ui;
    ScopedServices services{Services{&ui}};
    FakeDocumentView view;
    std::vector<int> busy;
    std::vector<std::vector<int>> chosen;
    std::vector<int> busyAtCallback;

private:
    std::function<void(CORVADoc*, int)> m_previousHook;
};

TEST_F(QtUiChoicesTest, ModelessSelectionIsDockedKeepsTheDocumentBusyAndReportsIdsInListOrderAfterClosing)
{
    ASSERT_TRUE(orvena::test::WaitExposed(&view));
    QPointer<CObjectSelectionDlg> d = Show(324, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), "dlg_324");
    EXPECT_EQ(d->windowTitle(), "Select Nominal Surfaces");
    EXPECT_EQ(busy, std::vector<int>{1});
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(List(d)->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Locked objects are never offered; hidden ones only once the switch is off.
    EXPECT_EQ(Entries(d), QStringList({"Upper jaw (Scan)", "Lower jaw (Scan)", "Margin (Curve)"}));
    auto* ignoreHidden = d->findChild<QCheckBox*>(ControlName(1019));
    ASSERT_TRUE(ignoreHidden);
    EXPECT_TRUE(ignoreHidden->isChecked());
    ignoreHidden->click();
    EXPECT_EQ(Entries(d),
              QStringList({"Upper jaw (Scan)", "Old scan (Hidden)", "Lower jaw (Scan)", "Margin (Curve)"}));

    Settle(50);
    const QRect viewRect(view.mapToGlobal(QPoint(0, 0)), view.size());
    const QRect frame = d->frameGeometry();
    EXPECT_EQ(frame.x() + frame.width(), viewRect.x() + viewRect.width());
    EXPECT_EQ(frame.y(), viewRect.y() - 1);

    // Selected bottom-up; the ids still come in list order.
    List(d)->item(3)->setSelected(true);
    List(d)->item(1)->setSelected(true);
    Click(d, IDOK);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (std::vector<int>{9, 15}));
    // The flag dropped before the command ran, so the command may open a tool.
    EXPECT_EQ(busyAtCallback, std::vector<int>{0});
    EXPECT_EQ(busy, (std::vector<int>{1, 0}));
    DeleteLaterNow();
    EXPECT_FALSE(d) << "the dialog deletes itself";
}

TEST_F(QtUiChoicesTest, CancelOrOkWithoutChoiceRunsNothingButClearsTheBusyFlag)
{
    struct Case {
        const char* name;
        int button;
    };
    for (const Case c : {Case{"Cancel", IDCANCEL}, Case{"OK without choice", IDOK}}) {
        busy.clear();
        QPointer<CObjectSelectionDlg> d = Show(324, 0);
        ASSERT_TRUE(d) << c.name;
        List(d)->clearSelection();
        Click(d, c.button);
        DeleteLaterNow();
        EXPECT_FALSE(d) << c.name;
        EXPECT_EQ(busy, (std::vector<int>{1, 0})) << c.name;
    }
    // Escape and the window's close box are Cancel too.
    QPointer<CObjectSelectionDlg> d = Show(398, 1);
    ASSERT_TRUE(d);
    d->close();
    DeleteLaterNow();
    EXPECT_FALSE(d);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(QtUiChoicesTest, SingleObjectDialogsChooseExactlyOne)
{
    // Template 398: single selection; one listable candidate is preselected.
    ObjectSelectionRequest r;
    r.templateId = 398;
    r.selectionType = 1;
    r.candidates = {{7, 2, "Tool mesh (Locked)", true, true}, {12, 15, "Lower jaw (Scan)", true, false}};
    Ui().ShowObjectSelection(r, [this](const std::vector<int>& ids) { chosen.push_back(ids); });
    QPointer<CObjectSelectionDlg> single = OpenDialog();
    ASSERT_TRUE(single);
    EXPECT_EQ(single->objectName(), "dlg_398");
    EXPECT_EQ(List(single)->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(single->findChild<QAbstractButton*>(ControlName(1300)), nullptr) << "no Select All";
    Click(single, IDOK);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::vector<int>{12});

    // The several-object dialog told to take one: two picks are refused with
    // a message and the dialog stays open with nothing selected.
    QPointer<CObjectSelectionDlg> d = Show(324, 1);
    ASSERT_TRUE(d);
    SelectRows(d, {0, 2});
    ModalScript script;
    script.Then(Is<QMessageBox>(), [](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        EXPECT_EQ(box->text(), "Please select just one object!");
        box->button(QMessageBox::Ok)->click();
    });
    script.Start();
    Click(d, IDOK);
    EXPECT_TRUE(script.Finished());
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(List(d)->selectedItems().isEmpty());
    EXPECT_EQ(chosen.size(), 1u);
    SelectRows(d, {2});
    Click(d, IDOK);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1], std::vector<int>{15});
}

TEST_F(QtUiChoicesTest, ModalChooserOffersLockedVisibleObjectsAndSelectsAll)
{
    ObjectSelectionRequest r;
    r.templateId = 135;
    r.title = "Choose";
    r.candidates = Candidates();
    std::vector<int> ids{99};
    ModalScript script;
    script.Then(Is<CObjectSelectionDlg>(), [](QWidget* d) {
        EXPECT_EQ(d->objectName(), "dlg_135");
        EXPECT_EQ(d->windowTitle(), "Choose");
        EXPECT_EQ(Entries(d), QStringList({"Upper jaw (Scan)", "Tool mesh (Locked)", "Lower jaw (Scan)",
                                           "Margin (Curve)"}));
        ASSERT_EQ(List(d)->selectedItems().size(), 1);
        EXPECT_EQ(List(d)->selectedItems().front()->text(), "Upper jaw (Scan)") << "first entry preselected";
        Click(d, 1300);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(Ui().ChooseObjects(r, ids));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(ids, (std::vector<int>{3, 7, 12, 15}));

    ModalScript cancel;
    cancel.Then(Is<CObjectSelectionDlg>(), [](QWidget* d) { Click(d, IDCANCEL); });
    cancel.Start();
    EXPECT_FALSE(Ui().ChooseObjects(r, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(busy.empty()) << "the modal chooser leaves the busy flag alone";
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
    EXPECT_EQ(color, 0x0080FFu);   // orange: red in the lowest byte

    ModalScript cancel;
    cancel.Then(Is<QColorDialog>(), [](QWidget* w) {
        auto* dialog = static_cast<QColorDialog*>(w);
        dialog->setCurrentColor(Qt::blue);
        dialog->reject();
    });
    cancel.Start();
    EXPECT_FALSE(Ui().ChooseColor(color));
    EXPECT_EQ(color, 0x0080FFu);
}

}  // namespace
