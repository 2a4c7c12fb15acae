#pragma once
// The pair report of the jaw alignment ("Align Parts Evaluation"): a modeless
// window with one read-only text control (template 198, control 1124) that
// lists the tried pairs of parts and the best pair. While it is open the
// active view draws every visible object's label; closing it (Escape or the
// close box) runs the document's "Toggle Show/Hide", so that the objects
// hidden for the pair display reappear and the pair displays disappear,
// switches the labels off and deletes the report.
//
// This is the window's state and logic; its Qt window comes through the
// window factory (dialogs/CORVAAlignPartsEvalPanel.h installs it). Without a
// factory the report has no window and lives until Close.
//
// Created with new by the command; it deletes itself when it closes.
// User-interface thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"

// What the report needs of its window.
class CAlignPartsEvalWindow {
public:
    virtual ~CAlignPartsEvalWindow() = default;
    // Shows the whole text, its end in view, painted at once.
    virtual void SetText(const std::string& text) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Show() = 0;
    // Ends the window without calling back into the report.
    virtual void Destroy() = 0;
};

class CORVAAlignPartsEvalDlg : public CORVABase {
public:
    static constexpr int IDD = 198;
    static constexpr int IDC_RICHEDIT = 1124;

    // parent: the window to place the report in, may be null.
    explicit CORVAAlignPartsEvalDlg(void* parent = nullptr);
    CORVAAlignPartsEvalDlg(const CORVAAlignPartsEvalDlg&) = delete;
    CORVAAlignPartsEvalDlg& operator=(const CORVAAlignPartsEvalDlg&) = delete;
    ~CORVAAlignPartsEvalDlg() override;

    // Makes the window (through the factory) and initialises it; then Show.
    bool Create(int templateId = IDD);
    void Show();
    // Appends to the report and shows the whole report.
    void AppendText(const std::string& text);
    const std::string& GetText() const { return m_strReport; }
    // The report's lines, each without its line feed.
    std::vector<std::string> GetLines() const;

    // Escape or the close box: the window ends, then PostNcDestroy. The
    // object is gone afterwards.
    void OnCancel();

    // The reports open now, oldest first.
    static const std::vector<CORVAAlignPartsEvalDlg*>& OpenReports();

    using WindowFactory =
        std::function<std::unique_ptr<CAlignPartsEvalWindow>(CORVAAlignPartsEvalDlg& report, void* parent)>;
    // Returns the factory it replaces.
    static WindowFactory SetWindowFactory(WindowFactory factory);

    CAlignPartsEvalWindow* Window() const { return m_pWindow.get(); }

protected:
    // Labels on, title "Align Parts Evaluation".
    void OnInitDialog();
    // After the window is gone: "Toggle Show/Hide", labels off, delete this.
    void PostNcDestroy();

private:
    void* m_pParent = nullptr;
    std::unique_ptr<CAlignPartsEvalWindow> m_pWindow;
    std::string m_strReport;
    bool m_bClosing = false;
};
