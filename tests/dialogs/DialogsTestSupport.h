#pragma once
// Shared pieces of the panel tests: the QApplication (one per test program,
// run under xvfb-run on xcb) with the tools' panels, deferred deletion and
// histogram window registered as at start-up, waiting for windows, a main
// view that is a widget as the program's views are, and the lookup of a
// tool's panel and of its controls by id.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "platform_qt/DialogBase.h"
#include "support/ToolTestSupport.h"

class CInteractionDlg;
namespace orvena::dialogs {
class CToolPanel;
}

namespace orvena::test {

// The panel's control of the given id and widget class (null when none).
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(orvena::ui::ControlName(id));
}
// The panel of a tool's window (null without a Qt window).
QPointer<orvena::dialogs::CToolPanel> PanelOf(CInteractionDlg* tool);
// A focus-out event sent to the widget, as leaving a field sends it.
void FocusOut(QWidget* w);

bool WaitExposed(QWidget* w);
// Processes events for at least a while (timers, deferred placement), then
// what became due (SettleEvents) and the deferred deletions.
void Settle(int milliseconds = 30);
// Processes events until the condition holds (false when it never does: see kPatienceMs).
bool WaitFor(const std::function<bool()>& condition);

// A main view that is also a widget, shown on the screen.
class WidgetView : public QWidget, public RecordingView {
public:
    WidgetView();
};

// A document with recording views whose main view, for the tools, is a
// shown widget.
struct PanelDocument : ToolDocument {
    PanelDocument();
    WidgetView view;
    CORVAAfxObject::ScopedOverride widgetRecord{&doc, &view, &app};
};

// Acts on the form of class Form once it is the active modal window; a form
// that never comes within two seconds leaves *seen false, which the test
// checks.
template <class Form>
void WhenFormOpens(std::function<void(Form*)> act, bool* seen)
{
    auto* timer = new QTimer;
    auto* elapsed = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        *elapsed += 10;
        if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
            timer->stop();
            *seen = true;
            act(form);
        } else if (*elapsed > 2000) {
            timer->stop();
        } else {
            return;
        }
        timer->deleteLater();
        delete elapsed;
    });
    timer->start(10);
}

}   // namespace orvena::test
