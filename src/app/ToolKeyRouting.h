#pragma once
// Escape for the running tool from anywhere in the main window. The views
// hand their keys to the current interaction element, and the tool windows
// (the wizard's panel, the tools' own panels) handle Escape themselves; a key
// that lands elsewhere in the main window (its tool bar, splitters, status
// bar, or the window itself when nothing there has the focus) would be lost.
// The filter gives such an Escape to the active view as if it had the focus,
// so that it reaches the running tool, or the wizard when no tool runs.
//
// It stays out of the way of modal dialogs, open menus and pop-ups, and of
// the progress pump of a running step, whose own filter sees every key first.
//
// User-interface thread only.

#include <QObject>
#include <QPointer>

class CMainFrame;

namespace orvena::app {

class EscapeToTool final : public QObject {
public:
    // Installs itself on the application; removed again when destroyed.
    explicit EscapeToTool(CMainFrame* frame);
    ~EscapeToTool() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CMainFrame> m_pFrame;
};

}   // namespace orvena::app
