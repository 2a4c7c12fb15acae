/*
 * Provides the one QApplication of the test program and the waiting helpers on which the panel
 * tests rest. A global environment creates the application before the first test and deletes it
 * after the last. Ended tools and panels go by deferred deletion, so Settle and WaitFor deliver
 * those events explicitly, as no outer event loop runs. PanelDocument shows its view and waits
 * until it is exposed, so tools open against a real window.
 */
#include "DialogsTestSupport.h"

#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QWindow>

#include <clocale>

#include "dialogs/CToolPanel.h"
#include "objects/document/CInteractionDlg.h"

namespace orvena::test {
namespace {

class DialogsEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they have to live as long as it does.
        static int argc = 1;
        static char name[] = "dialogs_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        // On Unix the QApplication constructor adopts the user's locale; this restores the decimal
        // point for C number conversions and so must follow it.
        std::setlocale(LC_NUMERIC, "C");
        orvena::dialogs::RegisterToolPanels();
    }
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

// GoogleTest takes ownership of the environment, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DialogsEnvironment);

}   // namespace

QPointer<orvena::dialogs::CToolPanel> PanelOf(CInteractionDlg* tool)
{
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
    return window ? window->Panel() : nullptr;
}

void FocusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

bool WaitExposed(QWidget* w)
{
    return WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}

void Settle(int milliseconds)
{
    SettleEvents(milliseconds);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool WaitFor(const std::function<bool()>& condition)
{
    return ProcessEventsUntil(condition, [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
}

WidgetView::WidgetView()
{
    setGeometry(260, 180, 400, 300);
    LookDownZ(0.0f, 0.0f, 50.0f, 400, 300);
}

PanelDocument::PanelDocument()
{
    view.show();
    WaitExposed(&view);
}

}   // namespace orvena::test
