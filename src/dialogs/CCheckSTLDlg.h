#pragma once
// "Check Mesh" (template 200): a modeless dialog that runs the checks of
// CORVASTLStuff on a triangle cloud of the document chosen in its combo box
// and lists one line per check. The combo box is filled anew whenever the
// dialog becomes active, so objects added or removed meanwhile show; "Copy"
// puts the selected result lines on the clipboard, each ended by "\r\n".
// Created with Create() on the heap; Cancel (Escape, the close box) destroys
// the window and the dialog deletes itself.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

class CORVADoc;

namespace orvena::dialogs {

class CCheckSTLDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 200;
    static constexpr int IDC_CLOUD = 1049;
    static constexpr int IDC_NORMALS = 1109;
    static constexpr int IDC_OPEN_EDGES = 1110;
    static constexpr int IDC_OVERLAPS = 1111;
    static constexpr int IDC_REDUNDANT = 1112;
    static constexpr int IDC_DEGENERATED = 1113;
    static constexpr int IDC_SEPARATE = 1114;
    // The "Show:" radio buttons beside 1109 to 1113 (check id + 6) and "nothing".
    static constexpr int IDC_SHOW_FIRST = 1115;
    static constexpr int IDC_SHOW_NOTHING = 1121;
    static constexpr int IDC_QUALITY = 1122;
    static constexpr int IDC_ANGLE = 1123;
    static constexpr int IDC_RUN = 1;
    static constexpr int IDC_RESULT = 1027;
    static constexpr int IDC_COPY = 106;

    explicit CCheckSTLDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // "Run Check".
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    // The dialog became active: the combo box lists the document's triangle
    // clouds again, "Run Check" only with an entry.
    void OnActivate();
    void OnCopy();
    void OnResultSelChange();
    // A check box 1109 to 1113 changed: its radio button (and edit field)
    // follow it.
    void OnCheckChanged(int checkId);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The document the dialog opened on.
    CORVADoc* m_pDoc = nullptr;
};

}   // namespace orvena::dialogs
