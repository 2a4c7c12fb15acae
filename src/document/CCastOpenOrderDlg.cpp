/*
 * Lists the saved orders, filters and sorts them, and hands back the file name of the one to open.
 * LoadIndex fills m_Index, ApplyFilter picks positions in it, and FillList turns these into m_Rows
 * and the parallel m_DisplayNames. Sorting moves only m_Rows, so each row carries its place in
 * m_DisplayNames. DoModal leaves the display to a runner that must have been set with SetRunner.
 */
#include "document/CCastOpenOrderDlg.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/CORVAApp.h"
#include "core/Hooks.h"
#include "document/OrderFiles.h"
#include "platform/Services.h"

namespace {

// The mutex guards the runner, which is shared by all dialogs of the program.
struct RunnerSlot {
    std::mutex mutex;
    CCastOpenOrderDlg::Runner runner;
};

RunnerSlot& Slot()
{
    // A local static is built on the first call, so the slot is ready however early a runner is
    // set.
    static RunnerSlot slot;
    return slot;
}

// Lower case for the comparisons: ASCII and the Latin-1 letters (UTF-8
// two-byte forms of U+00C0 to U+00DE), as the order texts have them.
std::string LowerText(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            // Letters are shifted by hand, so the result does not depend on the current locale.
            out[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto d = static_cast<unsigned char>(out[i + 1]);
            // The small letter lies 0x20 above the capital: C3 84 (Ä) becomes C3 A4 (ä). C3 97 is
            // the multiplication sign and has no small form.
            if (d >= 0x80 && d <= 0x9E && d != 0x97)
                out[i + 1] = static_cast<char>(d + 0x20);
            // Skips the second byte, which belongs to the character just handled.
            ++i;
        }
    }
    return out;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Filters and order texts both pass through here before they are compared, so case and outer
// blanks do not count. An empty result means that the field does not filter.
std::string Mask(const std::string& s) { return LowerText(Trim(s)); }

// Day, month and year of a date written "%d.%d.%d".
bool ReadDate(const std::string& text, int date[3])
{
    // All three numbers are needed, so a half-typed "7.3" is not a date. Leading zeros make no
    // difference, as 07 reads as 7. After false the array may be partly written and must not be
    // used.
    return std::sscanf(text.c_str(), "%d.%d.%d", &date[0], &date[1], &date[2]) == 3;
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares bytes after lowering, not by the rules of a language, so a text that starts with ä
// comes after one that starts with z.
int CompareText(const std::string& a, const std::string& b)
{
    const int c = LowerText(a).compare(LowerText(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}   // namespace

CCastOpenOrderDlg::CCastOpenOrderDlg()
{
    CORVAApp* app = CORVAApp::GetCurrent();
    // The first two texts are indexed by the state of an order, 0 or 1, so their order is fixed.
    m_StateTexts = {"Constructing", "Exported", "All states"};
    // The titles follow the column numbers that CompareItems and RowTexts use; a new or moved
    // column must change in all three.
    m_ColumnTitles = {app->GetString(231, "Job-ID"),        app->GetString(232, "Patient"),
                      app->GetString(233, "Creation Date"), app->GetString(234, "Dentist"),
                      app->GetString(235, "Technician"),    app->GetString(236, "Processing State"),
                      app->GetString(237, "Comment")};
    m_ColumnWidths.assign(ColumnCount, 0);
}

CCastOpenOrderDlg::~CCastOpenOrderDlg() = default;

void CCastOpenOrderDlg::SetRunner(Runner runner)
{
    std::lock_guard lock(Slot().mutex);
    Slot().runner = std::move(runner);
}

int CCastOpenOrderDlg::DoModal()
{
    // The runner is copied under the lock and called without it. Otherwise the mutex would be held
    // as long as the dialog is open, and a SetRunner call from within it would block.
    Runner runner;
    {
        std::lock_guard lock(Slot().mutex);
        runner = Slot().runner;
    }
    if (!runner) {
        orvena::hooks::ReportNotInstalled("Open Order dialog");
        return IDCANCEL;
    }
    m_nEndResult = 0;
    const int result = runner(*this);
    // IDOK needs a chosen file name as well, so a caller that gets it can rely on m_strResult not
    // being empty.
    return result == IDOK && !m_strResult.empty() ? IDOK : IDCANCEL;
}

void CCastOpenOrderDlg::OnInitDialog()
{
    std::fill(std::begin(m_SortFlags), std::end(m_SortFlags), 0);
    m_nLastSort = 0;
    m_bOkEnabled = false;
    LoadIndex();
    Refresh();
    // The message comes after Refresh, so the list is already filled when the user reads it.
    if (m_bIndexDamaged)
        orvena::platform::Ui().Message(CORVAApp::GetCurrent()->GetString(
            5002,
            "The order index is damaged. The orders are listed from their archives; the index is rebuilt "
            "at the next save."));
}

// Reads the index without a lock first and takes the folder lock only if that read reports damage.
// The second read decides whether the records are recovered from the folder.
void CCastOpenOrderDlg::LoadIndex()
{
    m_Index = CCastIO::OrderIndex();
    CCastIO io;
    m_bIndexDamaged = false;
    io.ReadOrderIndex(io.GetIndexPath().string(), m_Index, m_bIndexDamaged);
    if (m_bIndexDamaged) {
        // Another program's save may stand between its archive and its
        // record: what counts is the folder once no save is under way.
        orvena::document::FolderLock lock(io.GetArchiveFolder());
        // Starts again from an empty index, so nothing from the first read is mixed with the
        // second.
        m_Index = CCastIO::OrderIndex();
        io.ReadOrderIndex(io.GetIndexPath().string(), m_Index, m_bIndexDamaged);
        // What the index no longer lists is still in the folder.
        if (m_bIndexDamaged)
            io.RecoverIndexRecords(m_Index);
    }
    // Folds the stored state to the two values used in this dialog: 15 becomes 0 and 16 becomes 1.
    // Filter, sorting and RowTexts rely on this.
    for (int32_t& state : m_Index.states)
        state = state > 15 ? 1 : 0;
}

// An order must pass every filter that is set. The job id must match in full, so "42" does not
// find "00042"; patient, dentist and technician match from the start, and the comment matches
// anywhere. The result holds positions in m_Index and is void once the index is loaded again.
void CCastOpenOrderDlg::ApplyFilter()
{
    const std::string jobId = Mask(m_strJobIdFilter);
    const std::string patient = Mask(m_strPatientFilter);
    const std::string dentist = Mask(m_strDentistFilter);
    const std::string technician = Mask(m_strTechnicianFilter);
    const std::string comment = Mask(m_strCommentFilter);
    int date[3] = {};
    // A date that is empty or incomplete does not filter, so the list does not go blank while the
    // user is still typing it.
    const bool byDate = ReadDate(m_strDateFilter, date);
    m_Filtered.clear();
    m_DisplayNames.clear();
    const auto startsWith = [](const std::string& text, const std::string& prefix) {
        return text.compare(0, prefix.size(), prefix) == 0;
    };
    for (size_t i = 0; i < m_Index.Size(); ++i) {
        if (!jobId.empty() && Mask(m_Index.jobIds[i]) != jobId)
            continue;
        if (!patient.empty() && !startsWith(Mask(m_Index.patients[i]), patient))
            continue;
        if (!dentist.empty() && !startsWith(Mask(m_Index.dentists[i]), dentist))
            continue;
        if (!technician.empty() && !startsWith(Mask(m_Index.technicians[i]), technician))
            continue;
        if (byDate) {
            int d[3] = {};
            // With a date filter set, an order whose own date cannot be read is left out.
            if (!ReadDate(m_Index.dates[i], d) || d[0] != date[0] || d[1] != date[1] || d[2] != date[2])
                continue;
        }
        // Any other value, such as the -1 set by OnClearFields, lets all states through.
        if ((m_nStateFilter == 0 || m_nStateFilter == 1) && m_Index.states[i] != m_nStateFilter)
            continue;
        if (!comment.empty() && Mask(m_Index.comments[i]).find(comment) == std::string::npos)
            continue;
        m_Filtered.push_back(static_cast<int32_t>(i));
    }
}

void CCastOpenOrderDlg::FillList()
{
    m_Rows.clear();
    m_DisplayNames.clear();
    int32_t row = 0;
    for (int32_t position : m_Filtered) {
        const auto i = static_cast<size_t>(position);
        OrderListItem item;
        item.jobId = m_Index.jobIds[i];
        item.patient = m_Index.patients[i];
        item.date = m_Index.dates[i];
        item.dentist = m_Index.dentists[i];
        item.technician = m_Index.technicians[i];
        item.state = m_Index.states[i];
        item.comment = m_Index.comments[i];
        // This number is the order's place in m_DisplayNames and stays with the item when rows are
        // sorted. The third order keeps row 2 even at the top of the list.
        item.row = row++;
        m_Rows.push_back(std::move(item));
        m_DisplayNames.push_back(m_Index.fileNames[i]);
    }
    m_nSelectionMark = -1;
}

void CCastOpenOrderDlg::FitColumns(int clientWidth)
{
    const int k = ColumnCount;
    m_ColumnWidths.assign(static_cast<size_t>(k), clientWidth / k);
    // The last column takes what the division leaves over: for 7 columns and a width of 705, six
    // get 100 and the last gets 105.
    m_ColumnWidths.back() = clientWidth - (k - 1) * (clientWidth / k);
}

// Rebuilds the rows in index order and marks the first one. OK is enabled only while there is a
// row to open.
void CCastOpenOrderDlg::Refresh()
{
    ApplyFilter();
    FillList();
    if (!m_Rows.empty()) {
        m_nFocusControl = IDC_LIST;
        m_nSelectionMark = 0;
        m_bOkEnabled = true;
    } else {
        m_nSelectionMark = -1;
        m_bOkEnabled = false;
    }
}

void CCastOpenOrderDlg::OnFilterChanged(int controlId)
{
    Refresh();
    // Typing goes on in the field.
    m_nFocusControl = controlId;
}

void CCastOpenOrderDlg::OnClearFields()
{
    m_strJobIdFilter.clear();
    m_strPatientFilter.clear();
    m_strDentistFilter.clear();
    m_strTechnicianFilter.clear();
    m_strDateFilter.clear();
    m_strCommentFilter.clear();
    m_nStateFilter = -1;
    Refresh();
}

int CCastOpenOrderDlg::CompareItems(const OrderListItem& a, const OrderListItem& b, int column)
{
    switch (column) {
    case 0:
        return CompareText(a.jobId, b.jobId);
    case 1:
        return CompareText(a.patient, b.patient);
    case 2: {
        int da[3] = {}, db[3] = {};
        if (ReadDate(a.date, da) && ReadDate(b.date, db)) {
            // Year, month and day are compared in this order, as the text form would sort by day
            // first. The subtraction is done in long long because two int values far apart could
            // overflow.
            if (da[2] != db[2])
                return Sign(static_cast<long long>(da[2]) - db[2]);
            if (da[1] != db[1])
                return Sign(static_cast<long long>(da[1]) - db[1]);
            return Sign(static_cast<long long>(da[0]) - db[0]);
        }
        // If either date cannot be read, both are compared as text.
        return CompareText(a.date, b.date);
    }
    case 3:
        return CompareText(a.dentist, b.dentist);
    case 4:
        return CompareText(a.technician, b.technician);
    case 5:
        return Sign(static_cast<long long>(a.state) - b.state);
    case 6:
        return CompareText(a.comment, b.comment);
    default:
        return 0;
    }
}

int CCastOpenOrderDlg::CompareItemsDescending(const OrderListItem& a, const OrderListItem& b, int column)
{
    // Swaps the sign and leaves 0 as it is, so with the stable sort equal rows keep their order in
    // both directions.
    return -CompareItems(a, b, column);
}

void CCastOpenOrderDlg::SortRows(int column, bool ascending)
{
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [&](const OrderListItem& a, const OrderListItem& b) {
        return (ascending ? CompareItems(a, b, column) : CompareItemsDescending(a, b, column)) < 0;
    });
}

void CCastOpenOrderDlg::OnHeaderClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // The marked order stays marked after its row moved.
    const int markedRow = m_nSelectionMark >= 0 && m_nSelectionMark < static_cast<int>(m_Rows.size())
                              ? m_Rows[static_cast<size_t>(m_nSelectionMark)].row
                              : -1;
    // The flag of a column says which way its next click sorts: 0 means ascending. Each column has
    // its own flag, which a click on another column does not change.
    if (m_SortFlags[column] == 0) {
        SortRows(column, true);
        m_SortFlags[column] = 1;
        // The column is stored plus one, with the sign as direction, so that 0 can mean unsorted.
        // Column 2 is kept as 3 ascending or -3 descending.
        m_nLastSort = column + 1;
    } else {
        SortRows(column, false);
        m_SortFlags[column] = 0;
        m_nLastSort = -(column + 1);
    }
    // Looks for the marked order by its row number, since its place in the list may have changed.
    // Without a mark markedRow is -1, which no row has.
    for (size_t r = 0; r < m_Rows.size(); ++r)
        if (m_Rows[r].row == markedRow)
            m_nSelectionMark = static_cast<int>(r);
}

void CCastOpenOrderDlg::OnOpenSelected()
{
    if (m_nSelectionMark < 0 || m_nSelectionMark >= static_cast<int>(m_Rows.size()))
        return;
    // The mark is a place in the sorted list, so it must go through the item's row number to reach
    // the right file name.
    const auto row = static_cast<size_t>(m_Rows[static_cast<size_t>(m_nSelectionMark)].row);
    if (row >= m_DisplayNames.size())
        return;
    m_strResult = m_DisplayNames[row];
    m_nEndResult = IDOK;
}

bool CCastOpenOrderDlg::OnDeleteKey()
{
    // Delete pressed in a filter field must not remove an order; false tells the caller that the
    // key was not used here.
    if (m_nFocusControl != IDC_LIST)
        return false;
    DeleteSelectedOrder();
    return true;
}

void CCastOpenOrderDlg::DeleteSelectedOrder()
{
    if (m_nSelectionMark < 0 || m_nSelectionMark >= static_cast<int>(m_Rows.size()))
        return;
    CORVAApp* app = CORVAApp::GetCurrent();
    if (orvena::platform::Ui().Message(app->GetString(194, "Do you really want to delete this order?"),
                                       orvena::platform::MsgButtons::YesNo) != orvena::platform::MsgResult::Yes)
        return;
    // The name is fetched before the reload, which renumbers the rows.
    const auto row = static_cast<size_t>(m_Rows[static_cast<size_t>(m_nSelectionMark)].row);
    const std::string name = row < m_DisplayNames.size() ? m_DisplayNames[row] : std::string();
    CCastIO io;
    if (!io.DeleteOrder(name))
        orvena::platform::Ui().Message(app->GetString(5001, "The order could not be deleted!"));
    // The old positions belong to the index that is about to be replaced. The list is loaded again
    // even if the deletion failed, so it shows what is there now.
    m_Filtered.clear();
    LoadIndex();
    Refresh();
    // Refresh has put the rows back in index order, so the last sort is repeated: 3 means column 2
    // ascending, -3 the same column descending. The flags stay as they are, as this is not a new
    // click.
    if (m_nLastSort > 0)
        SortRows(m_nLastSort - 1, true);
    else if (m_nLastSort < 0)
        SortRows(-m_nLastSort - 1, false);
    // The mark is a list position, so after sorting it is set to the top row again.
    if (!m_Rows.empty())
        m_nSelectionMark = 0;
}

std::vector<std::string> CCastOpenOrderDlg::RowTexts(const OrderListItem& item) const
{
    // A state other than 0 or 1 gives an empty text. The third entry, "All states", is never shown
    // for an order.
    const std::string state = item.state >= 0 && item.state < 2 && m_StateTexts.size() >= 2
                                  ? m_StateTexts[static_cast<size_t>(item.state)]
                                  : std::string();
    return {item.jobId, item.patient, item.date, item.dentist, item.technician, state, item.comment};
}
