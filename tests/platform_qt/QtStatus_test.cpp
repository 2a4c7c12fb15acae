#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include "QtTestSupport.h"
#include "platform_qt/KeyState.h"
#include "platform_qt/QtEnv.h"
#include "platform_qt/QtStatus.h"

namespace {

using orvena::platform::QtEnv;
using orvena::platform::QtStatus;

class Recorder : public QWidget {
public:
    int presses = 0;
    int keysA = 0;
    int escapes = 0;
    int paints = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_A)
            ++keysA;
        if (e->key() == Qt::Key_Escape)
            ++escapes;
    }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

QKeyEvent* Key(int key, QEvent::Type type = QEvent::KeyPress)
{
    return new QKeyEvent(type, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
}

TEST(EscapePump, DropsInputLetsPaintsThroughAndKeepsWhatCameAfterEscape)
{
    Recorder w;
    w.resize(120, 80);
    w.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&w));
    orvena::test::Settle();
    QtStatus status(nullptr);
    EXPECT_FALSE(status.SetProgress(100));   // nothing pending

    const int paintsBefore = w.paints;
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&w, Key(Qt::Key_A));
    QCoreApplication::postEvent(&w, Key(Qt::Key_Escape));
    QCoreApplication::postEvent(&w, Key(Qt::Key_A));   // behind the Escape: stays queued
    w.update();
    EXPECT_TRUE(status.SetProgress(200));
    EXPECT_EQ(w.presses, 0);
    EXPECT_EQ(w.keysA, 0);
    EXPECT_EQ(w.escapes, 0);
    EXPECT_GT(w.paints, paintsBefore);

    QCoreApplication::processEvents();   // the operation has ended
    EXPECT_EQ(w.keysA, 1);
    EXPECT_EQ(w.presses, 0);
    EXPECT_EQ(w.escapes, 0);
    EXPECT_FALSE(status.SetProgress(300));
}

TEST(EscapePump, WindowCloseRequestsWaitUntilTheOperationEnds)
{
    Recorder userClosed;
    Recorder codeClosed;
    bool timerRan = false;
    for (Recorder* r : {&userClosed, &codeClosed}) {
        r->resize(80, 60);
        r->show();
        ASSERT_TRUE(orvena::test::WaitExposed(r));
    }
    QtStatus status(nullptr);
    QCoreApplication::postEvent(userClosed.windowHandle(), new QCloseEvent);   // the close box
    QTimer::singleShot(0, &codeClosed, [&] {                                   // timers still run
        timerRan = true;
        codeClosed.close();
    });
    EXPECT_FALSE(status.SetProgress(10));
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(userClosed.isVisible());
    EXPECT_TRUE(codeClosed.isVisible());
    EXPECT_FALSE(status.SetProgress(20));   // still held while the operation runs
    EXPECT_TRUE(userClosed.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(userClosed.isVisible());
    EXPECT_FALSE(codeClosed.isVisible());
}

TEST(EscapePump, KeysReleasedWhileThePumpRunsAreNotLeftDown)
{
    QtEnv env;
    Recorder w;
    w.resize(80, 60);
    w.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&w));
    // sendEvent, unlike postEvent, leaves the event with the caller.
    std::unique_ptr<QKeyEvent> press(Key(Qt::Key_V));
    QCoreApplication::sendEvent(&w, press.get());
    EXPECT_TRUE(env.IsKeyDown('V'));
    QtStatus status(nullptr);
    QCoreApplication::postEvent(&w, Key(Qt::Key_V, QEvent::KeyRelease));
    status.SetProgress(5);
    EXPECT_FALSE(env.IsKeyDown('V'));
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_Escape), 27);
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_Delete), 46);
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_F1), 112);
}

TEST(QtStatus, PanesShowTheirTextsAtOnceAndTheWaitCursorBalances)
{
    QMainWindow main;
    QtStatus status(main.statusBar());
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    status.SetText(0, "Ready");
    status.SetText(1, "12 objects");
    status.SetText(2, "Smoothing 50%");
    EXPECT_EQ(status.TextPane(0)->text(), "Ready");
    EXPECT_EQ(status.TextPane(1)->width(), 600);
    EXPECT_EQ(status.ProgressPane()->width(), 200);
    EXPECT_EQ(status.ProgressPane()->text().remove(QChar(0x200B)), "Smoothing 50%");
    EXPECT_EQ(status.GetText(2), "Smoothing 50%");
    status.SetProgress(1500);
    EXPECT_EQ(status.ProgressPane()->value(), 1000);

    status.PushWaitCursor();
    status.PushWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    status.PopWaitCursor();
    status.PopWaitCursor();
    status.PopWaitCursor();   // one too many does not pop someone else's cursor
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(status.WaitCursorDepth(), 0);
}

}   // namespace
