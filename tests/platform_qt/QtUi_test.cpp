/*
 * Runs the message boxes, model-driven dialogs, parameter requests and file dialog of the Qt user
 * interface with real widgets. A test arms a ModalScript and then makes a call that blocks until
 * the script has closed the window. Expectations inside the actions check what the user sees,
 * those after the call check what the caller gets back. The actions capture locals by reference,
 * which holds because the blocking call returns while those locals are still in scope. The fixture
 * installs the QtUi that Ui() and the Ask functions work through.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/StandardDialogs.h"
#include "platform_qt/CDoubleParamDlg.h"
#include "platform_qt/CKODDlg.h"
#include "platform_qt/CPreProcessPixelArrayDlg.h"
#include "platform_qt/CRemoveSkinnyTrisDlg.h"
#include "platform_qt/CSingleParamInputDlg.h"
#include "platform_qt/ModelDialog.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::test::Settle;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// findChild matches both the class and the object name made from the id, so a control of another
// class under the same id gives null.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
// The button's handlers finish before click() returns, including any message box they open. A
// disabled button ignores the call.
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

// Installs the Qt user interface for one test.
struct QtUiFixture : ::testing::Test {
    QtUi ui;
    // Must follow ui: members are destroyed in reverse order, so the services are withdrawn while
    // the object they point to still exists.
    ScopedServices services{Services{&ui}};
};

using QtUiTest = QtUiFixture;

TEST_F(QtUiTest, MessageBoxesCarryTheProgramTitleAndTheIconOfTheirButtons)
{
    struct Case {
        MsgButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        MsgResult expected;
    };
    // The button set alone decides the icon: YesNo shows the question mark, Ok and OkCancel the
    // warning sign.
    const Case cases[] = {
        {MsgButtons::YesNo, QMessageBox::No, QMessageBox::Question, MsgResult::No},
        {MsgButtons::YesNo, QMessageBox::Yes, QMessageBox::Question, MsgResult::Yes},
        {MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Warning, MsgResult::Ok},
        {MsgButtons::OkCancel, QMessageBox::Cancel, QMessageBox::Warning, MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        ModalScript script;
        script.Then(Is<QMessageBox>(), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), "Lumidra base");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text(), "Delete <all> objects?");   // plain text, not markup
            // The click ends the box's loop, and its result travels back as the return value of
            // Message below.
            box->button(c.press)->click();
        });
        script.Start();
        EXPECT_EQ(Ui().Message("Delete <all> objects?", c.buttons), c.expected);
        EXPECT_TRUE(script.Finished());
    }
}

// Keys go to the widget that has the focus when the program takes them from
// the window system, as a key typed during a long computation does.
class KeyToFocus final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::event(event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Without a focus widget the key goes to the active modal window, so a message box that
        // has just opened can still be hit by it. With neither, the key is dropped.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeModalWidget();
        if (target) {
            // A fresh event is sent at once. The one received belongs to Qt's event queue, which
            // deletes it after delivery.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(target, &copy);
        }
        return true;
    }
};

// An Escape (or Return) pressed before a message appeared, still waiting to
// be taken, does not answer it: the box stays until a button is clicked.
TEST_F(QtUiTest, AKeyPressedBeforeAMessageAppearedDoesNotAnswerIt)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        KeyToFocus window;
        // Posted before Message is called, so both events are still in the queue when the box is
        // about to open. postEvent takes ownership, hence the heap objects.
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        bool stayed = false;
        ModalScript script;
        script.Then(Is<QMessageBox>(), [&](QWidget* w) {
            // Whatever was pending has been delivered by now.
            Settle(50);
            // Read before the click, which closes the box itself and would make isVisible() false.
            stayed = w->isVisible();
            // If the key has already closed the box, the click is skipped and the expectation on
            // stayed reports it.
            if (stayed)
                static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
        });
        script.Start();
        // The Cancel button matters here: Qt takes it as the escape button, so a box closed by the
        // waiting Escape would not answer No.
        EXPECT_EQ(Ui().Message("The step's flaw", MsgButtons::YesNoCancel), MsgResult::No);
        EXPECT_TRUE(stayed) << "the key pressed before the box closed it";
        EXPECT_TRUE(script.Finished());
    }
}

// A box asked for from a tool panel (the wizard's panel at the view's side)
// opens over the window that owns the panel, centred there, not over the
// panel at the screen's edge.
TEST_F(QtUiTest, ABoxFromAToolPanelGoesOverTheWindowThatOwnsIt)
{
    QWidget owner;
    owner.setGeometry(200, 100, 800, 600);
    owner.show();
    // With Qt::Tool the panel is a window of its own although it has a parent; that parent is the
    // owner DialogParent has to find.
    QWidget panel(&owner, Qt::Tool);
    // The panel covers columns 0 to 149 and the owner starts at 200, so the two do not overlap and
    // the box's centre tells which of them it was placed over.
    panel.setGeometry(0, 300, 150, 300);
    panel.show();
    // Without a window manager the activation of a window not yet mapped
    // is lost: ask again until it holds.
    const auto activate = [](QWidget& w) {
        return orvena::test::ProcessEventsUntil([&w] {
            // The condition is evaluated again and again while events are processed, so the
            // request is repeated until it takes effect or the wait gives up.
            if (QApplication::activeWindow() != &w)
                w.activateWindow();
            return QApplication::activeWindow() == &w;
        });
    };
    ASSERT_TRUE(activate(panel));
    EXPECT_EQ(ui.DialogParent(), &owner);
    QPoint centre;
    ModalScript script;
    script.Then(Is<QMessageBox>(), [&](QWidget* w) {
        // Taken while the box is open; after Message returns there may be no widget left to ask.
        centre = w->geometry().center();
        static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    script.Start();
    Ui().Message("Do you want to save your changes before exiting the wizard?", MsgButtons::Ok);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(owner.geometry().contains(centre)) << centre.x() << ", " << centre.y();
    // A box centred on the owner has its centre near column 600, one centred on the panel near
    // column 75, which is not beyond the panel's right edge at 149.
    EXPECT_GT(centre.x(), panel.geometry().right());
    // A plain window stays the parent of what it asks for.
    QWidget other;
    other.show();
    ASSERT_TRUE(activate(other));
    // This window has neither an owner nor the tool flag, so the search stops at the window
    // itself.
    EXPECT_EQ(ui.DialogParent(), &other);
}

// A key that went down before the box came comes up where it went down: its
// release, still waiting when the box opens, is not dropped.
TEST_F(QtUiTest, AKeyReleaseWaitingWhenAMessageOpensStillArrives)
{
    struct Receiver final : QObject {
        int releases = 0;
        bool event(QEvent* event) override
        {
            // Counts releases and then lets QObject handle the event as usual; other types add 0.
            releases += event->type() == QEvent::KeyRelease ? 1 : 0;
            return QObject::event(event);
        }
    } receiver;
    // Waits in the queue until events are next processed, which happens during the Message call.
    // The receiver is a plain QObject, so the count does not depend on focus.
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    ModalScript script;
    script.Then(Is<QMessageBox>(), [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
    script.Start();
    EXPECT_EQ(Ui().Message("The step's flaw"), MsgResult::Ok);
    EXPECT_TRUE(script.Finished());
    // One exactly: the release is neither swallowed with the keys held back from the box nor
    // delivered a second time.
    EXPECT_EQ(receiver.releases, 1);
}

TEST_F(QtUiTest, AQuestionClosedWithoutAButtonHasNoAnswerWhileMessageStillSaysNo)
{
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> act;
        // std::nullopt stands for a box that ended without an answer. Message has no such value in
        // its result and reports No instead, so the two columns differ in the last two cases.
        std::optional<MsgResult> asked;
        MsgResult message;
    };
    const Case cases[] = {
        {"No pressed", [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, MsgResult::No, MsgResult::No},
        {"Yes pressed", [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, MsgResult::Yes, MsgResult::Yes},
        {"Escape",
         [](QMessageBox* b) {
             // Sent directly and handled before sendEvent returns, so an event on the stack is
             // enough. Escape counts as a real No for Ask too, unlike close() and hide().
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(b, &escape);
         },
         MsgResult::No, MsgResult::No},
        {"its window closed", [](QMessageBox* b) { b->close(); }, std::nullopt, MsgResult::No},
        {"its loop left, as when the program ends", [](QMessageBox* b) { b->hide(); }, std::nullopt, MsgResult::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same way of closing is tried through both entry points, with a new script each time
        // because a finished script does not start over.
        for (bool ask : {true, false}) {
            ModalScript script;
            script.Then(Is<QMessageBox>(), [&](QWidget* w) { c.act(static_cast<QMessageBox*>(w)); });
            script.Start();
            if (ask)
                EXPECT_EQ(Ui().Ask("Load it?", MsgButtons::YesNo), c.asked);
            else
                EXPECT_EQ(Ui().Message("Load it?", MsgButtons::YesNo), c.message);
            EXPECT_TRUE(script.Finished());
        }
    }
}

TEST_F(QtUiTest, GenericDialogValidatesItsFieldsByControlIdAndStaysOpen)
{
    // The model outlives both dialog runs below, so the second run starts from the values the
    // first one stored.
    DialogModel m(4711, "Merge Scans");
    m.AddFloat(1001, "Radius:", 0.5, 0.01, 10.0);
    m.AddInt(1002, "Passes:", 3, 1, 9);
    m.AddBool(1003, "Keep old data", false);
    m.AddChoice(1004, "Mode:", {"fast", "exact"}, 0);
    // AddFloat gives back the field it added, which allows the flag to be changed in place. This
    // field has no range.
    m.AddFloat(1005, "Locked:", 7.0).enabled = false;

    std::vector<std::string> messages;
    // Shared by the three message steps; collecting the texts lets their order be checked at the
    // end.
    auto answer = [&](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        messages.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    };
    ModalScript script;
    // The steps alternate because a rejected OK opens a message box inside the click. The dialog
    // becomes the active modal window again when that box closes, and the next dialog step then
    // matches the same window, still holding the texts typed so far.
    script
        .Then(Is<orvena::ui::ModelDialog>(),
              [&](QWidget* d) {
                  EXPECT_EQ(d->windowTitle(), "Merge Scans");
                  EXPECT_EQ(Edit(d, 1001)->text(), "0.5");
                  EXPECT_EQ(Edit(d, 1002)->text(), "3");
                  EXPECT_FALSE(Edit(d, 1005)->isEnabled());
                  // Not a number at all, which leads to the first message rather than the range
                  // message.
                  Edit(d, 1001)->setText("abc");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), answer)
        .Then(Is<orvena::ui::ModelDialog>(),
              [&](QWidget* d) {
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(d->focusWidget(), Edit(d, 1001));   // the failing field
                  // Numeric but above the upper bound of 10, so the second message names the range
                  // 0.010 to 10.000.
                  Edit(d, 1001)->setText("20");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), answer)
        .Then(Is<orvena::ui::ModelDialog>(),
              [&](QWidget* d) {
                  EXPECT_DOUBLE_EQ(m.GetFloat(1001), 0.5);   // the model waits for OK
                  Edit(d, 1001)->setText("2.5mm");           // sscanf reads the number in front
                  // The radius now passes as 2.5, and 12 exceeds the bound of 9. An integer
                  // field's range is also reported with three decimals.
                  Edit(d, 1002)->setText("12");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), answer)
        .Then(Is<orvena::ui::ModelDialog>(), [&](QWidget* d) {
            // Just the failing field is corrected. The radius text is still "2.5mm" and is read
            // again by this OK, which gives the 2.5 expected below.
            Edit(d, 1002)->setText("4");
            d->findChild<QCheckBox*>(ControlName(1003))->setChecked(true);
            d->findChild<QComboBox*>(ControlName(1004))->setCurrentIndex(1);
            Click(d, IDOK);
        });
    script.Start();
    ASSERT_TRUE(Ui().RunDialog(m));
    EXPECT_TRUE(script.Finished());
    // Three entries for three rejected clicks: validation stops at the first failing field, so a
    // click brings up one message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter only numeric values!",
                                                  "Please enter a number between 0.010 and 10.000",
                                                  "Please enter a number between 1.000 and 9.000"}));
    EXPECT_DOUBLE_EQ(m.GetFloat(1001), 2.5);
    EXPECT_EQ(m.GetInt(1002), 4);
    EXPECT_TRUE(m.GetBool(1003));
    EXPECT_EQ(m.GetChoice(1004), 1);
    // A disabled field goes through OK with its value unchanged.
    EXPECT_DOUBLE_EQ(m.GetFloat(1005), 7.0);

    // Escape cancels and leaves the model as it was.
    ModalScript cancel;
    cancel.Then(Is<orvena::ui::ModelDialog>(), [](QWidget* d) {
        // The 3 lies within the range and OK would store it, so the 2.5 found afterwards shows
        // that Escape discards the edit.
        Edit(d, 1001)->setText("3");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(d, &escape);
    });
    cancel.Start();
    EXPECT_FALSE(Ui().RunDialog(m));
    EXPECT_DOUBLE_EQ(m.GetFloat(1001), 2.5);
}

TEST_F(QtUiTest, SingleParamDialogDocksAtTheViewAndWidensForLongTexts)
{
    QWidget view;
    view.setGeometry(200, 150, 400, 300);
    view.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&view));
    // The lookup refers to the local view and is therefore withdrawn on the last line of the test.
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });
    // In screen coordinates, since the dialog's frame geometry is given in those too.
    const QRect viewRect(view.mapToGlobal(QPoint(0, 0)), view.size());
    // The German setting governs both directions: 1.5 is shown as "1,5", and "2,25" is read as
    // 2.25. The scope lasts until the end of the test.
    NumericLocale::Scope german(NumericLocale::German);

    SingleParamRequest r{"Offset", "Distance: ", " mm", 1.5f, 1};
    QRect shortFrame;
    ModalScript script;
    script.Then(Is<CSingleParamInputDlg>(), [&](QWidget* d) {
        // The dialog may be placed by deferred events, so these have to run before its frame is
        // measured.
        Settle();
        EXPECT_EQ(d->windowTitle(), "Offset");
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1136))->text(), "Distance: ");
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1248))->text(), " mm");
        EXPECT_EQ(Edit(d, 1137)->text(), "1,5");
        EXPECT_TRUE(d->findChild<QCheckBox*>(ControlName(1087))->isChecked());
        // Stored for the checks after the call and for comparison with the wider dialog of the
        // second run.
        shortFrame = d->frameGeometry();
        Edit(d, 1137)->setText("2,25");
        d->findChild<QCheckBox*>(ControlName(1087))->setChecked(false);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskSingleParam(r));
    EXPECT_FLOAT_EQ(r.value, 2.25f);
    EXPECT_EQ(r.keepOldData, 0);
    // Both sides are x + width, the first column past the edge. With the view at 200 and 400 wide,
    // that is column 600.
    EXPECT_EQ(shortFrame.x() + shortFrame.width(), viewRect.x() + viewRect.width());
    // The frame starts one pixel above the view: for a view top of 150 it is 149.
    EXPECT_EQ(shortFrame.y(), viewRect.y() - 1);

    // The request is used again with the value 2.25 from the first run, so a cancelled "9" must
    // leave that number in place.
    r.labelText = "Distance of the offset surface from the selected mesh: ";
    QRect longFrame;
    ModalScript second;
    second.Then(Is<CSingleParamInputDlg>(), [&](QWidget* d) {
        Settle();
        longFrame = d->frameGeometry();
        Edit(d, 1137)->setText("9");
        Click(d, IDCANCEL);
    });
    second.Start();
    EXPECT_FALSE(AskSingleParam(r));
    EXPECT_FLOAT_EQ(r.value, 2.25f);
    EXPECT_GT(longFrame.width(), shortFrame.width());
    // The extra width goes to the left: the right edge stays on the view's edge although the frame
    // is wider than before.
    EXPECT_EQ(longFrame.x() + longFrame.width(), viewRect.x() + viewRect.width());
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
}

TEST_F(QtUiTest, KeepOldDataDialogKeepsItsCaptionWithoutTitle)
{
    for (const std::string title : {"", "Merge Clouds"}) {
        // A new request for each title, with the keep flag at 1 so that the box has to open
        // checked.
        KeepOldDataRequest r{title, 1};
        QString caption;
        ModalScript script;
        script.Then(Is<CKODDlg>(), [&](QWidget* d) {
            // Copied because the dialog has ended by the time the caption is compared.
            caption = d->windowTitle();
            EXPECT_TRUE(d->findChild<QCheckBox*>(ControlName(1015))->isChecked());
            Click(d, IDOK);
        });
        script.Start();
        EXPECT_TRUE(AskKeepOldData(r));
        // A request without a title gets the dialog's own caption, "Merge Objects"; a given title
        // replaces it.
        EXPECT_EQ(caption.toStdString(), title.empty() ? "Merge Objects" : title);
        EXPECT_EQ(r.keepOldData, 1);
    }
}

TEST_F(QtUiTest, TwoValueDialogShowsTheCallersTextsAndReturnsBothValues)
{
    // Fixes the full stop as decimal sign for the texts compared and typed below, whatever setting
    // was active before.
    NumericLocale::Scope english(NumericLocale::English);
    // After the title come label and unit of the first value, label and unit of the second, then
    // the two numbers and the keep flag.
    DoubleParamRequest r{"Remove Degenerate Tris", "Max ratio:", "", "Max angle:", "\u00B0", 0.1f, 150.0f, 1};
    ModalScript script;
    script.Then(Is<CDoubleParamDlg>(), [&](QWidget* d) {
        Settle();
        EXPECT_EQ(d->windowTitle(), "Remove Degenerate Tris");
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1003))->text(), "Max ratio:");
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1004))->text(), "");
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1523))->text(), "Max angle:");
        // The request carries UTF-8 bytes, so the expected text is decoded the same way before the
        // comparison.
        EXPECT_EQ(d->findChild<QLabel*>(ControlName(1524))->text(), QString::fromUtf8("\u00B0"));
        // The nearest float to 0.1 is about 0.100000001; the field must show the short form, not
        // those digits.
        EXPECT_EQ(Edit(d, 1182)->text(), "0.1");
        EXPECT_EQ(Edit(d, 1183)->text(), "150");
        auto* keep = d->findChild<QCheckBox*>(ControlName(1087));
        EXPECT_EQ(keep->text(), "Keep Old Data");
        EXPECT_TRUE(keep->isChecked());
        // Both values change, and to different numbers, so a mix-up of the two fields would be
        // noticed after OK.
        Edit(d, 1182)->setText("0.2");
        Edit(d, 1183)->setText("120");
        keep->setChecked(false);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskDoubleParam(r));
    EXPECT_FLOAT_EQ(r.first, 0.2f);
    EXPECT_FLOAT_EQ(r.second, 120.0f);
    EXPECT_EQ(r.keepOldData, 0);
}

TEST_F(QtUiTest, TwoValueDialogWithoutLabelTextsShowsEmptyLabels)
{
    NumericLocale::Scope english(NumericLocale::English);
    // Labels, units, the second value and the flag keep their defaults; just the title and the
    // first value are set.
    DoubleParamRequest r;
    r.title = "Two Values";
    r.first = 1.5f;
    ModalScript script;
    script.Then(Is<CDoubleParamDlg>(), [&](QWidget* d) {
        Settle();
        for (int id : {1003, 1004, 1523, 1524}) {
            auto* label = d->findChild<QLabel*>(ControlName(id));
            // A label that is absent ends this action before the pointer is used; the dialog is
            // then closed by the script's time limit.
            ASSERT_NE(label, nullptr) << id;
            EXPECT_EQ(label->text(), "") << id;
        }
        EXPECT_EQ(Edit(d, 1182)->text(), "1.5");
        EXPECT_EQ(Edit(d, 1183)->text(), "0");
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskDoubleParam(r));
    // OK without any edit sends the shown texts back through the parser: "1.5" gives 1.5 and "0"
    // gives 0.
    EXPECT_FLOAT_EQ(r.first, 1.5f);
    EXPECT_FLOAT_EQ(r.second, 0.0f);
}

TEST_F(QtUiTest, SkinnyTriangleDialogReturnsBothLimits)
{
    NumericLocale::Scope english(NumericLocale::English);
    // The order is minimum edge length, minimum altitude, keep flag. The flag starts at 0 here, so
    // the test covers the change from unchecked to checked.
    RemoveSkinnyTrisRequest r{0.7f, 0.8f, 0};
    ModalScript script;
    script.Then(Is<CRemoveSkinnyTrisDlg>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Remove Skinny Triangles");
        EXPECT_EQ(Edit(d, 1349)->text(), "0.7");
        EXPECT_EQ(Edit(d, 1350)->text(), "0.8");
        EXPECT_FALSE(d->findChild<QCheckBox*>(ControlName(1015))->isChecked());
        Edit(d, 1349)->setText("0.5");
        Edit(d, 1350)->setText("0.6");
        d->findChild<QCheckBox*>(ControlName(1015))->setChecked(true);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskRemoveSkinnyTris(r));
    // Field 1349 feeds the edge length and 1350 the altitude; the distinct values 0.5 and 0.6
    // would reveal a swap.
    EXPECT_FLOAT_EQ(r.minEdgeLength, 0.5f);
    EXPECT_FLOAT_EQ(r.minAltitude, 0.6f);
    EXPECT_EQ(r.keepOldData, 1);

    ModalScript cancel;
    cancel.Then(Is<CRemoveSkinnyTrisDlg>(), [&](QWidget* d) {
        Edit(d, 1349)->setText("9");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(AskRemoveSkinnyTris(r));
    // The request holds 0.5 from the accepted run; the 9 typed before Cancel does not reach it.
    EXPECT_FLOAT_EQ(r.minEdgeLength, 0.5f);
}

TEST_F(QtUiTest, PreprocessDialogReturnsWindowStepAndKeepFlag)
{
    // The numbers fill smoothingMask, skipPixels and keepOldData in this order. Both values are
    // whole numbers, so no numeric locale has to be set.
    PreProcessPixelArrayRequest r{3, 2, 1};
    ModalScript script;
    script.Then(Is<CPreProcessPixelArrayDlg>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Preprocess Pixelarray");
        EXPECT_EQ(Edit(d, 1345)->text(), "3");
        EXPECT_EQ(Edit(d, 1094)->text(), "2");
        EXPECT_TRUE(d->findChild<QCheckBox*>(ControlName(1015))->isChecked());
        Edit(d, 1345)->setText("1");
        Edit(d, 1094)->setText("4");
        d->findChild<QCheckBox*>(ControlName(1015))->setChecked(false);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(AskPreProcessPixelArray(r));
    // Field 1345 returns as the mask and 1094 as the step; the unchecked box turns the flag from 1
    // to 0.
    EXPECT_EQ(r.smoothingMask, 1);
    EXPECT_EQ(r.skipPixels, 4);
    EXPECT_EQ(r.keepOldData, 0);

    ModalScript cancel;
    cancel.Then(Is<CPreProcessPixelArrayDlg>(), [&](QWidget* d) {
        Edit(d, 1094)->setText("9");
        Click(d, IDCANCEL);
    });
    cancel.Start();
    EXPECT_FALSE(AskPreProcessPixelArray(r));
    // Still the 4 from the accepted run, not the 9 typed before Cancel.
    EXPECT_EQ(r.skipPixels, 4);
}

TEST_F(QtUiTest, FileDialogsMatchPatternsOfEitherCaseAndAddTheDefaultExtension)
{
    FileDialogRequest request;
    request.title = "Export";
    request.filters = {{"STL-Files (*.stl)", "*.stl"}, {"IGES-Files", "*.iges; *.igs"}, {"All", "*.*"}};
    // A pattern with letters is listed in lower and upper case, since file names may be
    // case-sensitive; "*.*" has none and stays single. "*.iges; *.igs" is split at the semicolon
    // into four patterns, and the bracket already in the STL name is replaced, not doubled.
    EXPECT_EQ(QtUi::NameFilters(request),
              (QStringList{"STL-Files (*.stl *.STL)", "IGES-Files (*.iges *.IGES *.igs *.IGS)", "All (*.*)"}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    request.folder = dir.path().toStdString();
    request.defaultExtension = "stl";
    ModalScript script;
    script.Then(Is<QFileDialog>(), [](QWidget* w) {
        auto* d = static_cast<QFileDialog*>(w);
        EXPECT_EQ(d->windowTitle(), "Export");
        // The next lines need Qt's own dialog: a native one would not offer its name field as a
        // child widget.
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        // "fileNameEdit" is the object name Qt gives that field. The text has no extension, which
        // leaves it to the request's default to supply one.
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("tray"));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    script.Start();
    std::filesystem::path chosen;
    ASSERT_TRUE(Ui().SaveFile(request, chosen));
    // "tray" joined to the request's folder and completed with the default extension "stl" gives
    // tray.stl.
    EXPECT_EQ(chosen, std::filesystem::path(dir.path().toStdString()) / "tray.stl");
}

}   // namespace
