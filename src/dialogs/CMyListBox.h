#pragma once
// The list of the object information panel: a list box that tells its
// owner's tool when the right button is released over it (the element's
// OnListContextMenu, with the mouse-key flags and the point in the list's
// client coordinates), then handles the release as any list does. It then
// shows menu 364 ("Color", "Pixelsize", "Rename") over the release point,
// each item enabled as the information panel's context commands say; they
// work on the panel's context objects.

#include <QListWidget>

class CObjInformationDlg;
class QMenu;

namespace orvena::dialogs {

class CToolPanel;

class CMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListBox(CToolPanel* owner);
    // Menu 364 while it is shown (object name "menu_364"), else null.
    QMenu* ContextMenu() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowContextMenu(CObjInformationDlg* info, QPoint at);

    CToolPanel* m_pOwner;
};

}   // namespace orvena::dialogs
