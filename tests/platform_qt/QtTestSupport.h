#pragma once
// Shared pieces of the Qt adapter tests: the QApplication (created once in a
// gtest environment; run under xvfb-run with the xcb platform), waiting for a
// window, and a script that answers modal windows as they appear.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "support/EventWait.h"

#include <functional>
#include <vector>

namespace orvena::test {

// The user-scope settings folder of the test run: a temporary folder, so no
// test writes the real profile. Tests that move it put it back here.
QString ConfigFolder();

// Processes events until the widget's window is exposed (false when it never is: see kPatienceMs).
bool WaitExposed(QWidget* w);
// Processes events for at least a while (timers, deferred placement), then
// what became due (SettleEvents).
void Settle(int milliseconds = 20);

// Answers the modal windows of a test in order: each step waits until the
// active modal window matches, then acts on it from a fresh event-loop pass
// (so the action may open a nested modal window itself). A step that never
// comes within the time limit fails and the open modal windows are closed, so
// a broken test cannot hang.
class ModalScript final : public QObject {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;
    ModalScript& Then(Match match, Act act);
    void Start(int timeLimitMs = kPatienceMs);
    bool Finished() const { return m_next == m_steps.size(); }

private:
    void Poll();

    struct Step {
        Match match;
        Act act;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    int m_elapsed = 0;
    int m_limit = kPatienceMs;
    QPointer<QWidget> m_lastTarget;
};

template <class W>
ModalScript::Match Is()
{
    return [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; };
}

}   // namespace orvena::test
