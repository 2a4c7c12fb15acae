#pragma once
// Plays the user in an object selection dialog through its headless window:
// the list's entries as shown, and a choice by position confirmed or
// cancelled.

#include <string>
#include <vector>

#include "document/CObjectSelectionDlg.h"

namespace orvena::test {

inline std::vector<std::string> ListEntries(const CObjectSelectionDlg& dialog)
{
    std::vector<std::string> names;
    const CToolWindow* w = dialog.GetWindow();
    for (int i = 0; i < w->GetItemCount(CObjectSelectionDlg::IDC_LIST); ++i)
        names.push_back(w->GetItemString(CObjectSelectionDlg::IDC_LIST, i));
    return names;
}

// Selects the entries at these positions (the single dialog: makes the first
// current), then OK or Cancel.
inline void ChooseEntries(CObjectSelectionDlg& dialog, const std::vector<int>& positions, bool ok)
{
    constexpr int list = CObjectSelectionDlg::IDC_LIST;
    CToolWindow* w = dialog.GetWindow();
    for (int i = 0; i < w->GetItemCount(list); ++i)
        w->SetItemSelected(list, i, false);
    for (int i : positions)
        w->SetItemSelected(list, i, true);
    w->SetCurrentItem(list, positions.empty() ? -1 : positions.front());
    dialog.OnCommand(list, NotifySelChange);
    if (ok)
        dialog.OnOK();
    else
        dialog.OnCancel();
}

}   // namespace orvena::test
