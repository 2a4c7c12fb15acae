#include "app/ToolKeyRouting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/KeyState.h"

namespace orvena::app {

EscapeToTool::EscapeToTool(CMainFrame* frame) : QObject(frame), m_pFrame(frame)
{
    if (qApp)
        qApp->installEventFilter(this);
}

EscapeToTool::~EscapeToTool()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EscapeToTool::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_pFrame)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only a key for the main window itself or one of its children; the views
    // take theirs as they are, and so do open menus and the menu bar.
    if (!widget || widget->window() != m_pFrame || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || qobject_cast<CORVAViewWidget*>(widget) || qobject_cast<QMenuBar*>(widget))
        return false;
    CORVAView* view = m_pFrame->GetActiveView();
    if (!view)
        return false;
    if (auto* tracker = orvena::platform::KeyStateTracker::Current())
        tracker->Observe(event);
    event->accept();
    view->OnKeyDown(static_cast<unsigned>(orvena::platform::VirtualKeyFromQtKey(Qt::Key_Escape)),
                    static_cast<unsigned>(std::max(1, key->count())), 0);
    return true;
}

}   // namespace orvena::app
