#pragma once
// The list of the object information panel: a list box that tells its
// owner's tool when the right button is released over it (the element's
// OnListContextMenu, with the mouse-key flags and the point in the list's
// client coordinates), then handles the release as any list does.

#include <QListWidget>

namespace orvena::dialogs {

class CToolPanel;

class CMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListBox(CToolPanel* owner);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CToolPanel* m_pOwner;
};

}   // namespace orvena::dialogs
