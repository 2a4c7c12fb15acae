#pragma once
// The modal object chooser (template 135): a list of candidate objects by
// display name from which the user picks several ("Select All" takes every
// entry). Each list entry carries the object's id; the chosen ids come back
// in list order, which is the order of the candidates. Locked objects are
// offered too; "Show just visible Objects" (on at the start) hides the
// hidden ones. The kind filter (SetSource) narrows the candidates further.

#include <optional>
#include <vector>

#include "platform/Services.h"
#include "platform_qt/DialogBase.h"

class QListWidget;

class CChooseObjDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 135;
    static constexpr int IDC_LIST = 1138;
    static constexpr int IDC_SELECT_ALL = 1300;
    static constexpr int IDC_VISIBLE_ONLY = 1019;

    explicit CChooseObjDlg(const orvena::platform::ObjectSelectionRequest& request, QWidget* parent = nullptr);

    // The kinds to offer: null or a list holding -1 accepts every kind, an
    // empty list none. Takes a copy; call before DoModal.
    void SetSource(const std::vector<int>* kinds);
    bool AcceptsKind(int kind) const;

    bool OnInitDialog() override;
    void OnOK() override;

    QListWidget* List() const;
    // The ids of the selected entries in list order.
    std::vector<int> SelectedIds() const;

    // Set by a successful OK.
    std::vector<int> chosenIds;

private:
    void FillList();

    orvena::platform::ObjectSelectionRequest m_Request;
    std::optional<std::vector<int>> m_Kinds;
};
