// The Open Order dialog's actions as its window calls them, answered by the
// scripted UI: the search mask, sorting by a column, opening and deleting.

#include <gtest/gtest.h>

#include "OrderTestSupport.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/OrderBytes.h"

namespace {

using namespace orvena::test;
using orvena::platform::MsgResult;

// One order as the tests state it. The fields follow the table's column order, not the argument
// order of BuildIndexRecord, so SetUp picks them by name.
struct Row {
    const char* jobId;
    const char* patient;
    const char* date;
    const char* dentist;
    const char* technician;
    int32_t state;
    const char* comment;
    const char* fileName;
};

// The rows are near misses of one another: "00123" and "123" tell equal ids from contained ones,
// "3.4.2026" and "03.04.2026" are one day written twice, "adler" and "Adler" differ only in case,
// and "unknown" is no date. Changing a row changes the expected lists of several tests.
const Row Orders[] = {
    {"00123", "Abel", "3.4.2026", "Zorn", "Tom", 2, "upper jaw", "1.kxo"},
    {"123", "ABT", "03.04.2026", "adler", "tina", 21, "Lower Jaw", "2.kxo"},
    {"00124", "Kabat", "28.02.2025", "Mayer", "Udo", 17, "implants", "3.kxo"},
    {"00125", "Ölmann", "1.1.2027", "Böhm", "Tom", 4, "", "4.kxo"},
    {"00126", "Nina", "unknown", "Adler", "tom", 5, "jaw", "5.kxo"},
};

// Writes an index of five orders with an archive file for each, then initialises a dialog on it.
// The tests set the dialog's public fields and call its handlers directly, as the window would.
class CCastOpenOrderDialog : public OrderFixture {
protected:
    // The index and the archives have to be on disk before OnInitDialog, because that call fills
    // the rows from them.
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        // The marker goes in once, ahead of the records; the records then follow in table order,
        // which is the order the unsorted list must show.
        orvena::document::PutInt32(bytes, CCastIO::IndexMarker);
        for (const Row& r : Orders) {
            // A new buffer for each row keeps the bytes of one record out of the next.
            std::vector<uint8_t> record;
            CCastIO::BuildIndexRecord(record, r.jobId, r.patient, r.date, r.technician, "", "", r.fileName, r.dentist,
                                      r.comment, r.state);
            bytes.insert(bytes.end(), record.begin(), record.end());
            // The content is a mere placeholder. The file only has to exist, so that the delete
            // tests can see whether it went away.
            WriteBytes((Folder() / r.fileName).string(), "archive");
        }
        WriteBytes(Index().string(), std::string(bytes.begin(), bytes.end()));
        dlg.OnInitDialog();
    }

    // Reads one column from m_Rows in its present order, so a single comparison covers both which
    // rows passed the filter and how they are sorted. Column 1 is the patient, 2 the date, 3 the
    // dentist and 5 the state. The index isn't checked, so c must be a valid column.
    std::vector<std::string> Column(int c) const
    {
        std::vector<std::string> texts;
        for (const auto& item : dlg.m_Rows)
            texts.push_back(dlg.RowTexts(item)[static_cast<size_t>(c)]);
        return texts;
    }

    CCastOpenOrderDlg dlg;
};

TEST_F(CCastOpenOrderDialog, TheListShowsEveryOrderInIndexOrderWithItsState)
{
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Abel", "ABT", "Kabat", "Ölmann", "Nina"}));
    // States 2, 4 and 5 read "Constructing", 21 and 17 read "Exported".
    EXPECT_EQ(Column(5),
              (std::vector<std::string>{"Constructing", "Exported", "Exported", "Constructing", "Constructing"}));
    EXPECT_TRUE(dlg.m_bOkEnabled);
    EXPECT_EQ(dlg.m_nSelectionMark, 0);
    EXPECT_EQ(dlg.m_nFocusControl, CCastOpenOrderDlg::IDC_LIST);
    // Seven columns share the width: 703 / 7 is 100 with 3 left over, and the last column takes
    // the rest, giving 103.
    dlg.FitColumns(703);
    EXPECT_EQ(dlg.m_ColumnWidths, (std::vector<int>{100, 100, 100, 100, 100, 100, 103}));
}

TEST_F(CCastOpenOrderDialog, TheSearchMaskNarrowsTheList)
{
    // One filter entry. The member pointer names the field to fill, so one loop can drive all the
    // text filters, and control is the id passed to OnFilterChanged for that field.
    struct Case {
        const char* what;
        std::string CCastOpenOrderDlg::*field;
        int control;
        const char* text;
        std::vector<std::string> patients;
    };
    // Each text also has a row it must not match. " ab " is trimmed and finds "Abel" and "ABT" but
    // not "Kabat", which only contains it; "123" must leave out "00123"; "03.4.2026" finds both
    // spellings of that day.
    const Case cases[] = {
        {"patient begins with, any case",
         &CCastOpenOrderDlg::m_strPatientFilter,
         CCastOpenOrderDlg::IDC_PATIENT,
         " ab ",
         {"Abel", "ABT"}},
        {"umlauts in any case",
         &CCastOpenOrderDlg::m_strPatientFilter,
         CCastOpenOrderDlg::IDC_PATIENT,
         "öl",
         {"Ölmann"}},
        {"job id equal, not contained",
         &CCastOpenOrderDlg::m_strJobIdFilter,
         CCastOpenOrderDlg::IDC_JOB_ID,
         "123",
         {"ABT"}},
        {"dentist begins with",
         &CCastOpenOrderDlg::m_strDentistFilter,
         CCastOpenOrderDlg::IDC_DENTIST,
         "ADL",
         {"ABT", "Nina"}},
        {"technician begins with",
         &CCastOpenOrderDlg::m_strTechnicianFilter,
         CCastOpenOrderDlg::IDC_TECHNICIAN,
         "to",
         {"Abel", "Ölmann", "Nina"}},
        {"date as numbers",
         &CCastOpenOrderDlg::m_strDateFilter,
         CCastOpenOrderDlg::IDC_DATE,
         "03.4.2026",
         {"Abel", "ABT"}},
        {"a date without a year filters nothing",
         &CCastOpenOrderDlg::m_strDateFilter,
         CCastOpenOrderDlg::IDC_DATE,
         "3.4",
         {"Abel", "ABT", "Kabat", "Ölmann", "Nina"}},
        {"comment anywhere",
         &CCastOpenOrderDlg::m_strCommentFilter,
         CCastOpenOrderDlg::IDC_COMMENT,
         "JAW",
         {"Abel", "ABT", "Nina"}},
        {"nothing matches", &CCastOpenOrderDlg::m_strPatientFilter, CCastOpenOrderDlg::IDC_PATIENT, "zz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case typed; otherwise the filters would add up and later cases
        // would find too little.
        dlg.OnClearFields();
        dlg.*(c.field) = c.text;
        dlg.OnFilterChanged(c.control);
        EXPECT_EQ(Column(1), c.patients);
        EXPECT_EQ(dlg.m_nFocusControl, c.control);   // typing goes on in the field
        // OK follows the filtered list, not the index: with "zz" no row is left and OK goes off.
        EXPECT_EQ(dlg.m_bOkEnabled, !c.patients.empty());
    }
    struct StateCase {
        int selection;
        std::vector<std::string> patients;
    };
    // Selection 0 keeps the constructing orders, 1 the exported ones, and 2 lists both kinds.
    for (const StateCase& c : {StateCase{0, {"Abel", "Ölmann", "Nina"}}, StateCase{1, {"ABT", "Kabat"}},
                               StateCase{2, {"Abel", "ABT", "Kabat", "Ölmann", "Nina"}}}) {
        dlg.OnClearFields();
        dlg.m_nStateFilter = c.selection;
        dlg.OnFilterChanged(CCastOpenOrderDlg::IDC_STATE);
        EXPECT_EQ(Column(1), c.patients) << c.selection;
    }
    // Clear Fields: every order again, no state chosen.
    dlg.OnClearFields();
    EXPECT_EQ(dlg.m_Rows.size(), 5u);
    // No choice is -1, which lists the same five orders as selection 2 but leaves the field empty.
    EXPECT_EQ(dlg.m_nStateFilter, -1);
}

// Follows one dialog through several clicks, so each expected order also depends on the order left
// by the click before it.
TEST_F(CCastOpenOrderDialog, AHeaderClickSortsAscendingThenDescending)
{
    dlg.OnHeaderClick(2);
    // Dates by year, month and day; texts that are no dates among themselves.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Kabat", "Abel", "ABT", "Ölmann", "Nina"}));
    // The last sort is kept as the column number plus one, with a minus sign for descending.
    // Column 2 gives 3 and then -3; without the added one, column 0 could not carry a sign.
    EXPECT_EQ(dlg.m_nLastSort, 3);
    dlg.OnHeaderClick(2);
    // Descending isn't the ascending list turned round: "Abel" and "ABT" have the same date and
    // stay in that order both times.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Nina", "Ölmann", "Abel", "ABT", "Kabat"}));
    EXPECT_EQ(dlg.m_nLastSort, -3);
    // Each column has its own flag: the first click on another is ascending.
    dlg.OnHeaderClick(3);
    // Equal in any case: the rows keep their order (Nina's "Adler" came first).
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Adler", "adler", "Böhm", "Mayer", "Zorn"}));
    dlg.OnHeaderClick(5);
    EXPECT_EQ(Column(5).front(), "Constructing");
    // A refresh lists in index order again.
    dlg.Refresh();
    EXPECT_EQ(Column(1).front(), "Abel");
}

TEST_F(CCastOpenOrderDialog, OpeningTakesTheMarkedRowsArchive)
{
    dlg.OnHeaderClick(1);
    dlg.OnHeaderClick(1);   // patients descending: Ölmann first
    // The mark counts rows as displayed. Row 0 is now the fourth record of the index, so "4.kxo"
    // shows that the sorted list was consulted.
    dlg.m_nSelectionMark = 0;
    dlg.OnListDblClk();
    EXPECT_EQ(dlg.m_nEndResult, CCastOpenOrderDlg::IDOK);
    EXPECT_EQ(dlg.m_strResult, "4.kxo");

    // This dialog is not initialised and has nothing marked. Opening must neither end it nor set a
    // result, so m_nEndResult stays 0.
    CCastOpenOrderDlg none;
    none.m_nSelectionMark = -1;
    none.OnOpenSelected();
    EXPECT_EQ(none.m_nEndResult, 0);
    EXPECT_TRUE(none.m_strResult.empty());
}

TEST_F(CCastOpenOrderDialog, TheDeleteKeyActsOnlyWhileTheListHasTheFocus)
{
    dlg.m_strCommentFilter = "ja";
    dlg.OnFilterChanged(CCastOpenOrderDlg::IDC_COMMENT);
    // OnFilterChanged left the focus on the comment field, so the key is reported as not handled
    // and no question is scripted. The three rows are those whose comment contains "ja".
    EXPECT_FALSE(dlg.OnDeleteKey());   // typing in the comment field
    EXPECT_EQ(dlg.m_Rows.size(), 3u);

    dlg.OnClearFields();
    dlg.OnHeaderClick(3);
    dlg.OnHeaderClick(3);       // dentists descending: Zorn, Mayer, Böhm, adler, Adler
    dlg.m_nSelectionMark = 1;   // Mayer, "3.kxo"
    dlg.m_nFocusControl = CCastOpenOrderDlg::IDC_LIST;
    ui.ExpectMessage("Do you really want to delete this order?", MsgResult::No);
    // The key counts as handled even when the user answers No; the return value tells whether the
    // list took the key, not whether an order was deleted.
    EXPECT_TRUE(dlg.OnDeleteKey());
    EXPECT_EQ(dlg.m_Rows.size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "3.kxo"));

    ui.ExpectMessage("Do you really want to delete this order?", MsgResult::Yes);
    EXPECT_TRUE(dlg.OnDeleteKey());
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "3.kxo"));
    // Reloaded and sorted again as last sorted.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Zorn", "Böhm", "adler", "Adler"}));
    // Reads the index file afresh, so the check covers what was written to disk and not just the
    // dialog's rows.
    CCastIO::OrderIndex index;
    CCastIO().ReadOrderIndex(Index().string(), index);
    EXPECT_EQ(index.Size(), 4u);
}

TEST_F(CCastOpenOrderDialog, AFailedDeleteIsReportedAndTheRecordStays)
{
    // Puts a folder with another folder inside it where the archive was. A non-empty folder can't
    // be removed like a file, which makes the deletion fail on purpose.
    std::filesystem::remove(Folder() / "1.kxo");
    std::filesystem::create_directories(Folder() / "1.kxo" / "in the way");
    dlg.m_nSelectionMark = 0;
    dlg.m_nFocusControl = CCastOpenOrderDlg::IDC_LIST;
    ui.ExpectMessage("Do you really want to delete this order?", MsgResult::Yes);
    ui.ExpectMessage("The order could not be deleted!");
    dlg.OnDeleteKey();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(Column(1).front(), "Abel");
    EXPECT_EQ(dlg.m_Rows.size(), 5u);
}

TEST_F(CCastOpenOrderDialog, WithoutOrdersOkStaysDisabled)
{
    std::filesystem::remove(Index());
    // The fixture's dialog already read the index in SetUp, so a new one is needed to see it
    // missing.
    CCastOpenOrderDlg empty;
    empty.OnInitDialog();
    EXPECT_TRUE(empty.m_Rows.empty());
    EXPECT_FALSE(empty.m_bOkEnabled);
    empty.OnOpenSelected();   // Enter
    EXPECT_EQ(empty.m_nEndResult, 0);
}

// Takes the whole way round: save an order, clear the document, choose the order in the dialog and
// load it back.
TEST_F(CCastOpenOrderDialog, OpenOrderLoadsTheChosenOrder)
{
    // A real order to open.
    doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
    doc.m_Order.m_strPatient = "Opened";
    doc.m_Order.m_nState = 5;
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    // SaveOrder has set the file name by now. It is copied here because the reset that follows
    // starts a new order.
    const std::string name = doc.m_Order.m_strFileName;
    doc.ResetForNewOrder();
    // The runner takes the place of the modal loop: OpenOrder hands it the dialog, and the
    // returned value is how the dialog ended. The filter leaves only the saved order, so the
    // marked row is the right one.
    CCastOpenOrderDlg::SetRunner([](CCastOpenOrderDlg& d) {
        d.OnInitDialog();
        d.m_strPatientFilter = "opened";
        d.OnFilterChanged(CCastOpenOrderDlg::IDC_PATIENT);
        d.OnOpenSelected();
        return d.m_nEndResult;
    });
    io.OpenOrder();
    // The runner is static and would outlive this test, so it is emptied again.
    CCastOpenOrderDlg::SetRunner({});
    EXPECT_EQ(doc.m_Order.m_strPatient, "Opened");
    EXPECT_EQ(doc.m_Order.m_strFileName, name);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

}   // namespace
