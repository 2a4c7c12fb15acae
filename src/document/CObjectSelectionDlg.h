#pragma once
// The object selection dialogs of the document's selection step: when a
// command finds several candidate objects, CObjectSelectionDlg (template 324)
// lets the user choose several of them and CObjectSelectionSinDlg (template
// 398) exactly one, in a list with a collapsible kind filter or by clicking
// them in the view. OK stores the choice as the document's selection and,
// once the window is gone, runs the command pending in the document through
// the dispatcher; Cancel drops the command.
//
//   auto* dlg = new CObjectSelectionDlg;   // or CObjectSelectionSinDlg
//   dlg->title = "Hide Objects";
//   dlg->selectionType = 0;
//   dlg->SetCandidates(candidates);
//   dlg->Create(CObjectSelectionDlg::IDD);
//   dlg->ShowWindow();
//
// While the dialog is open the chosen entries are highlighted in the views
// (setting "SelectFrame" 1), and the element's object list holds the listed
// visible objects, so that clicks in the view pick exactly those.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjectSelectionDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 324;
    static constexpr int IDC_LIST = 1138;
    static constexpr int IDC_SELECT_ALL = 1300;
    static constexpr int IDC_FILTER = 1305;
    static constexpr int IDC_FILTER_GROUP = 1232;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW_LABEL = 1307;
    static constexpr int IDC_SHOW = 1306;
    // String 279.
    static constexpr const char* JustOneMessage = "Please select just one object!";

    CObjectSelectionDlg();

    // Replaces the candidates (not owned), in the order they are listed.
    // Their ids are kept beside them: a candidate that leaves the document
    // while the dialog is open is passed over without being read.
    void SetCandidates(std::vector<CORVAObject*> list);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    // A candidate that left the document since the list was filled is
    // passed over by the view's pick.
    void OnBeforePick(int x, int y, int flags) override;
    void PostNcDestroy() override;

    // Helpers nothing calls in the program: the filter opened, and the width
    // of a text in the list's font (an estimate without a window system).
    void ExpandFilter();
    int MeasureListText(const std::string& text) const;

    // Set by the creator before Create.
    std::string title;
    // 0 several objects, 1 exactly one, 2 several with hidden objects offered.
    int selectionType = 0;
    std::vector<CORVAObject*> candidates;

    int fullHeight = 0;
    int collapsedHeight = 0;
    int filterExpanded = 0;
    // Item data of the chosen "Show:" entry (0 all objects).
    int kindFilter = 0;
    // Set by a successful OK.
    uint8_t runCommand = 0;

protected:
    explicit CObjectSelectionDlg(int templateId);
    virtual bool IsSingle() const { return false; }
    void CollapseFilter();
    void FillList();
    // The chosen ids to the views' highlight.
    void OnSelectionChange();
    std::vector<int> SelectedIds() const;
    int FindEntry(int objectId) const;
    // Drops the candidates no longer in the document's list (looked up by
    // address and id, never read).
    void DropGoneCandidates();
    // The candidates with these ids that are still in the document, in the
    // order of the ids.
    std::vector<CORVAObject*> ChosenObjects(const std::vector<int>& ids);

    std::vector<int32_t> candidateIds;
};

// The single-object variant (template 398): single-selection list, no
// "Select All", "Ignore Hidden Objects" always on.
class CObjectSelectionSinDlg : public CObjectSelectionDlg {
public:
    static constexpr int IDD = 398;

    CObjectSelectionSinDlg();

    void OnOK() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;

protected:
    bool IsSingle() const override { return true; }
};
