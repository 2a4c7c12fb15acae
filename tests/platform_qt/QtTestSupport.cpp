/*
 * Creates the one QApplication of the test run and drives modal dialogs from a polling timer while
 * the code under test blocks in their event loops. Then queues the steps, Start arms the timer,
 * and Poll hands a matching window to its action through a zero-delay shot. Start has to come
 * before the call that opens the window, since that call returns when the window closes.
 */
#include "QtTestSupport.h"

#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <clocale>

namespace orvena::test {
namespace {

class QtApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps referring to argc and argv after its constructor, so both must
        // outlive it.
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        // QApplication applies the environment's locale; the program keeps C.
        std::setlocale(LC_NUMERIC, "C");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ConfigFolder());
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}   // namespace

QString ConfigFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

bool WaitExposed(QWidget* w)
{
    // The handle is null until a native window exists, hence the test before isExposed().
    return ProcessEventsUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}

void Settle(int milliseconds) { SettleEvents(milliseconds); }

ModalScript::ModalScript()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
}

ModalScript::~ModalScript() { m_timer.stop(); }

ModalScript& ModalScript::Then(Match match, Act act)
{
    m_steps.push_back({std::move(match), std::move(act)});
    return *this;
}

void ModalScript::Start(int timeLimitMs)
{
    m_limit = timeLimitMs;
    m_elapsed = 0;
    m_timer.start();
}

void ModalScript::Poll()
{
    // Adds nominal intervals, not clock time: at 5 ms a tick, a limit of 1000 is passed on tick
    // 201.
    m_elapsed += m_timer.interval();
    if (m_next >= m_steps.size()) {
        // The last action should have closed its window; a window that stays
        // would block the test for ever.
        if (!m_lastTarget || !m_lastTarget->isVisible()) {
            m_timer.stop();
        } else if (m_elapsed > m_limit) {
            ADD_FAILURE() << "a modal window stayed open after the last script step";
            m_lastTarget->hide();
            m_timer.stop();
        }
        return;
    }
    if (m_elapsed > m_limit) {
        ADD_FAILURE() << "modal script step " << m_next << " never came";
        m_next = m_steps.size();
        m_timer.stop();
        // Hiding a nested dialog makes the one beneath it active, so up to ten levels are closed.
        for (int i = 0; i < 10; ++i)
            if (QWidget* w = QApplication::activeModalWidget())
                w->hide();   // ends a dialog's modal loop
        return;
    }
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !m_steps[m_next].match(w))
        return;
    Act act = m_steps[m_next].act;
    // Advanced before the action runs: a nested modal loop calls Poll again, which must already
    // look for the next step.
    ++m_next;
    m_elapsed = 0;
    m_lastTarget = w;
    QPointer<QWidget> target(w);
    QTimer::singleShot(0, this, [act, target] {
        if (target)
            act(target);
    });
}

}   // namespace orvena::test
