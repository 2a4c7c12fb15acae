#pragma once
// The Open Order dialog (template 493) without widgets: the orders of the
// order index in seven columns, narrowed by a search mask while the user
// types, sorted by any column, deleted with the Delete key while the list has
// the focus, and on OK the chosen order's archive name in m_strResult.
//
// The window (installed with SetRunner) shows the control state kept here
// and calls the handlers below as the user acts; tests call them directly.
// Without a window the dialog ends with Cancel at once.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/CCastIO.h"

class CCastOpenOrderDlg {
public:
    static constexpr int IDD = 493;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;
    // Controls.
    static constexpr int IDC_LIST = 1002;
    static constexpr int IDC_JOB_ID = 1637;
    static constexpr int IDC_PATIENT = 1274;
    static constexpr int IDC_DENTIST = 1023;
    static constexpr int IDC_TECHNICIAN = 1022;
    static constexpr int IDC_DATE = 1021;
    static constexpr int IDC_STATE = 1373;
    static constexpr int IDC_COMMENT = 1024;
    static constexpr int IDC_CLEAR_FIELDS = 1639;
    static constexpr int ColumnCount = 7;

    // One list row's data (the item data of the row).
    struct OrderListItem {
        std::string jobId, patient, date, dentist, technician;
        int32_t state = 0;   // 0 constructing, 1 exported
        std::string comment;
        int32_t row = 0;   // the row it was inserted at: its index into the display names
    };

    CCastOpenOrderDlg();
    virtual ~CCastOpenOrderDlg();

    // Runs the dialog through the installed window; IDOK or IDCANCEL.
    int DoModal();
    // The window: shows the dialog modally and returns IDOK or IDCANCEL.
    using Runner = std::function<int(CCastOpenOrderDlg& dlg)>;
    static void SetRunner(Runner runner);

    // ---- handlers, as the window calls them ---------------------------------------

    // Columns, sort flags, OK disabled, the index loaded, the list refreshed;
    // then a message when the index is damaged.
    void OnInitDialog();
    // The index's records; when the file cannot be read whole, those made
    // sound from the folder's archives (CCastIO::RecoverIndexRecords) and
    // m_bIndexDamaged set.
    void LoadIndex();
    void ApplyFilter();
    void FillList();
    // Widths of the columns for a list client width.
    void FitColumns(int clientWidth);
    // Filter and fill; the first row selected and OK enabled when there is one.
    void Refresh();
    // A mask field changed (its new text already in the members below).
    void OnFilterChanged(int controlId);
    void OnClearFields();
    // A click on column `column`'s header.
    void OnHeaderClick(int column);
    void SortRows(int column, bool ascending);
    static int CompareItems(const OrderListItem& a, const OrderListItem& b, int column);
    static int CompareItemsDescending(const OrderListItem& a, const OrderListItem& b, int column);
    // OK and a double click: the marked row's archive name becomes the
    // result and the dialog ends with OK; nothing happens without a marked row.
    void OnOpenSelected();
    void OnListDblClk() { OnOpenSelected(); }
    // The Delete key: acts only while the order list has the focus. True when
    // it took the key.
    bool OnDeleteKey();
    // Asks, then deletes the marked order (archive and index record), reloads
    // the index, refreshes and sorts again as last sorted. A delete that fails
    // is reported and the record stays.
    void DeleteSelectedOrder();

    // ---- state the window shows and sets ------------------------------------------

    // The search mask.
    std::string m_strJobIdFilter, m_strPatientFilter, m_strDentistFilter, m_strTechnicianFilter, m_strDateFilter,
        m_strCommentFilter;
    // Combo 1373: -1 no selection, 0 "Constructing", 1 "Exported", 2 "All states".
    int m_nStateFilter = -1;
    std::vector<std::string> m_StateTexts;
    std::vector<std::string> m_ColumnTitles;
    std::vector<int> m_ColumnWidths;
    // The rows as listed, top to bottom.
    std::vector<OrderListItem> m_Rows;
    // The marked row, -1 for none.
    int m_nSelectionMark = -1;
    bool m_bOkEnabled = false;
    // The control that has the focus (0: none known).
    int m_nFocusControl = 0;
    // Set when the dialog ends; the window closes then.
    int m_nEndResult = 0;
    // On OK: the chosen order's archive name.
    std::string m_strResult;

    // ---- data ---------------------------------------------------------------------
    CCastIO::OrderIndex m_Index;
    bool m_bIndexDamaged = false;
    std::vector<int32_t> m_Filtered;
    std::vector<std::string> m_DisplayNames;
    uint8_t m_SortFlags[ColumnCount] = {};
    int32_t m_nLastSort = 0;

    // The texts of a row's seven columns.
    std::vector<std::string> RowTexts(const OrderListItem& item) const;
};
