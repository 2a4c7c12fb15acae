#pragma once
// The object selection dialogs: a list of candidate objects by display name
// from which the user picks. One class serves the three templates:
//   324  several objects, modeless (the document's selection step)
//   398  exactly one object, modeless
//   135  the modal chooser (several objects)
// Each list entry carries the object's id; the chosen ids come back in list
// order, which is the order of the candidates.

#include <functional>
#include <vector>

#include "platform/Services.h"
#include "platform_qt/DialogBase.h"

class QListWidget;

class CObjectSelectionDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD_SEVERAL = 324;
    static constexpr int IDD_SINGLE = 398;
    static constexpr int IDD_CHOOSER = 135;
    static constexpr int IDC_LIST = 1138;
    static constexpr int IDC_SELECT_ALL = 1300;
    // "Ignore Hidden Objects" (324, 398) or "Show just visible Objects" (135).
    static constexpr int IDC_VISIBLE_ONLY = 1019;

    static constexpr const char* JustOneMessage = "Please select just one object!";

    // A template other than 398 and 135 makes the several-object dialog.
    explicit CObjectSelectionDlg(const orvena::platform::ObjectSelectionRequest& request, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    // Modeless: reports the outcome, then the dialog deletes itself.
    void PostNcDestroy() override;

    bool IsSingle() const { return m_nVariant == IDD_SINGLE; }
    bool IsChooser() const { return m_nVariant == IDD_CHOOSER; }
    QListWidget* List() const;
    // The ids of the selected entries in list order.
    std::vector<int> SelectedIds() const;

    // Set by a successful OK.
    std::vector<int> chosenIds;
    bool runCommand = false;
    // Modeless only: called once after the window is gone, with the chosen
    // ids (empty after Cancel or OK without a choice).
    std::function<void(const std::vector<int>& ids)> onClosed;
    // Modeless dialogs made with new: deleted after PostNcDestroy.
    bool ownsItself = false;

private:
    void FillList();
    void SelectAll();

    orvena::platform::ObjectSelectionRequest m_Request;
    int m_nVariant;
};
