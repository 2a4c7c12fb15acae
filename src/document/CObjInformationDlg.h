#pragma once
// The "Object Information" panel (command 32825, Ctrl+I; template 329): a
// text report of the order and of the document's objects by kind, and for
// the object chosen in the list or clicked in the view its own information
// text and bounding box. Its list and kind filter work like those of the
// object selection dialogs; "Show Single Objects" shows only the chosen
// object while the panel is open. Every piece of report text also goes to
// the log.
//
//   auto* dlg = new CObjInformationDlg;
//   dlg->SetObjects(allObjectsInListOrder);
//   dlg->Create(CObjInformationDlg::IDD);
//   dlg->ShowWindow();

#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjInformationDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 329;
    static constexpr int IDC_REPORT = 1124;
    static constexpr int IDC_LIST = 1138;
    static constexpr int IDC_FILTER = 1305;
    static constexpr int IDC_FILTER_GROUP = 1232;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW_LABEL = 1307;
    static constexpr int IDC_SHOW = 1306;
    static constexpr int IDC_SHOW_SINGLE = 1021;
    // The list's context commands (menu 364).
    static constexpr int ID_INFO_COLOR = 33182;
    static constexpr int ID_INFO_PIXELSIZE = 33183;
    static constexpr int ID_INFO_RENAME = 33184;

    CObjInformationDlg();

    // Replaces the objects the panel lists (not owned).
    void SetObjects(std::vector<CORVAObject*> list);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The list's right-button release; shows nothing.
    void OnListContextMenu(int keyFlags, int x, int y) override;
    void PostNcDestroy() override;

    // Appends to the report, shows it scrolled to its end and logs the text.
    void AppendReport(const std::string& text);

    // The list's context commands on contextObjects, enabled only when it
    // holds an object. Nothing fills it, so no user action reaches them.
    bool IsContextCommandEnabled(int id) const;
    void OnContextCommand(int id);

    // Helpers nothing calls in the program, as in the selection dialogs.
    void ExpandFilter();
    int MeasureListText(const std::string& text) const;

    // Every document object at opening time (the element's own `objects`
    // holds the listed visible ones, for picking).
    std::vector<CORVAObject*> documentObjects;
    // Each object's visibility when the panel opened, restored when it closes.
    std::vector<int32_t> savedVisibility;
    std::string reportText;
    std::vector<CORVAObject*> contextObjects;
    int fullHeight = 0;
    int collapsedHeight = 0;
    int filterExpanded = 0;
    int kindFilter = 0;

private:
    void CollapseFilter();
    void FillList();
    void OnSelectionChange();
    void ApplyShowSingle();
    void RestoreVisibility();
    // The document object of the current entry, or null.
    CORVAObject* CurrentObject() const;
};
