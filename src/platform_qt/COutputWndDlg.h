#pragma once
// The output window: a modeless, resizable window (template 198, caption
// "Orvena Output Window") that mirrors the monitor's log in a read-only text
// control (control 1124, stretched with the window). The monitor opens it
// through the user-interface service and closes it; the window's own Cancel
// (Escape or the close box) asks the monitor to close it. After its window is
// gone the object deletes itself.

#include <QPointer>

#include <string>

#include "platform/Services.h"
#include "platform_qt/CResizingDialog.h"

class QPlainTextEdit;

class COutputWndDlg : public CResizingDialog, public orvena::platform::IOutputWindow {
    Q_OBJECT
public:
    static constexpr int IDD = 198;
    static constexpr int IDC_RICHEDIT = 1124;

    explicit COutputWndDlg(QWidget* parent = nullptr);
    ~COutputWndDlg() override;

    // Appends to the buffer, shows it, keeps its end in view and paints at
    // once. Calls from other threads are queued to the user-interface thread.
    void AppendText(const std::string& text) override;
    // Empties the buffer; the control keeps its text until the next append.
    void ClearText() override;
    void Destroy() override;

    const std::string& GetText() const { return m_strText; }
    QPlainTextEdit* TextControl() const { return m_pEdit; }

    orvena::platform::IOutputWindowOwner* m_pMonitor = nullptr;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void showEvent(QShowEvent* event) override;

private:
    void Place();

    QPlainTextEdit* m_pEdit = nullptr;
    std::string m_strText;
    bool m_bControlStale = false;   // the control still shows text cleared from the buffer
    bool m_bPlaced = false;
};
