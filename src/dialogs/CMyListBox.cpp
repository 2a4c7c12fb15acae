#include "dialogs/CMyListBox.h"

#include <QMouseEvent>

#include "dialogs/CToolPanel.h"
#include "objects/document/CInteractionDlg.h"

namespace orvena::dialogs {

CMyListBox::CMyListBox(CToolPanel* owner) : QListWidget(owner), m_pOwner(owner) {}

void CMyListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_pOwner)
        if (CInteractionDlg* tool = m_pOwner->Tool()) {
            int flags = 0;
            if (event->modifiers() & Qt::ShiftModifier)
                flags |= MouseKeyShift;
            if (event->modifiers() & Qt::ControlModifier)
                flags |= MouseKeyControl;
            const QPoint p = event->position().toPoint();
            tool->OnListContextMenu(flags, p.x(), p.y());
        }
    QListWidget::mouseReleaseEvent(event);
}

}   // namespace orvena::dialogs
