#include "dialogs/CMyListBox.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include "dialogs/CToolPanel.h"
#include "document/CObjInformationDlg.h"
#include "objects/document/CInteractionDlg.h"
#include "resources/MenuResource.h"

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
            if (auto* info = dynamic_cast<CObjInformationDlg*>(tool))
                ShowContextMenu(info, event->globalPosition().toPoint());
        }
    QListWidget::mouseReleaseEvent(event);
}

QMenu* CMyListBox::ContextMenu() const
{
    auto* menu = findChild<QMenu*>(QStringLiteral("menu_364"), Qt::FindDirectChildrenOnly);
    return menu && menu->isVisible() ? menu : nullptr;
}

void CMyListBox::ShowContextMenu(CObjInformationDlg* info, QPoint at)
{
    delete findChild<QMenu*>(QStringLiteral("menu_364"), Qt::FindDirectChildrenOnly);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menu_364"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& e : resources::ObjectInfoMenu()) {
        QAction* a = menu->addAction(resources::MenuText(e.text));
        a->setData(e.id);
        a->setEnabled(info->IsContextCommandEnabled(e.id));
        const int id = e.id;
        // The panel may be gone by the time an item is chosen.
        connect(a, &QAction::triggered, this, [this, id] {
            if (m_pOwner)
                if (auto* panelTool = dynamic_cast<CObjInformationDlg*>(m_pOwner->Tool()))
                    if (panelTool->IsContextCommandEnabled(id))
                        panelTool->OnCommand(id, 0);
        });
    }
    menu->popup(at);
}

}   // namespace orvena::dialogs
