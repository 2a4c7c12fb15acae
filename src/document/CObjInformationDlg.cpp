/*
 * Reports on a document's order and objects, and on one object at a time once it is chosen.
 * SetObjects must run before the window is created, because OnInitDialog counts the objects by
 * category, saves their visibility and fills the list from them. A choice in the list or a pick in
 * the view ends in OnSelectionChange, which rebuilds the report, applies the single-object display
 * and updates the highlight. List entries carry object ids, and CurrentObject turns the current
 * one back into an object through the document. The display may change the objects' visibility
 * while the panel is open; PostNcDestroy puts the saved values back.
 */
#include "document/CObjInformationDlg.h"

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ObjectKindFilter.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAViewSet.h"

using namespace orvena::document::tools;

namespace {

constexpr int kNotAvailableString = 178;
constexpr int kObjectCountString = 180;

}   // namespace

CObjInformationDlg::CObjInformationDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

void CObjInformationDlg::SetObjects(std::vector<CORVAObject*> list) { documentObjects = std::move(list); }

bool CObjInformationDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    // Both heights are read before CollapseFilter shrinks the window; afterwards fullHeight would
    // hold the collapsed height and ExpandFilter could not open the panel.
    fullHeight = w->GetWindowHeight();
    collapsedHeight = w->GetControlTop(IDC_FILTER_GROUP);
    CollapseFilter();

    w->SetCheck(IDC_IGNORE_HIDDEN, 1);
    if (m_pDoc) {
        const OrderRecord& order = m_pDoc->m_Order;
        const std::string notAvailable = LoadString(m_pApp, kNotAvailableString, "n/a");
        auto line = [&](int id, const char* label, const std::string& value) {
            AppendReport(LoadString(m_pApp, id, label) + (value.empty() ? notAvailable : value) + "\n");
        };
        line(172, "Job-ID: ", order.m_strJobId);
        line(173, "Patient: ", order.m_strPatient);
        line(229, "Dentist: ", order.m_strDentist);
        line(174, "Technician: ", order.m_strTechnician);
        line(175, "Creation Date:", order.m_strDate);
        line(176, "Date: ", order.m_strSaveDate);
        line(177, "Time: ", order.m_strSaveTime);
        if (!order.m_strComment.empty())
            line(230, "Comment: ", order.m_strComment);
    }
    // The count goes through the C formatter, never the catalogue's text as a format.
    std::string countText = LoadString(m_pApp, kObjectCountString, "Number of Objects: %d\n");
    // With 12 objects "Number of Objects: %d" becomes "Number of Objects: 12". A text without %d
    // is shown unchanged.
    if (const size_t at = countText.find("%d"); at != std::string::npos)
        countText.replace(at, 2, std::to_string(documentObjects.size()));
    AppendReport(countText);

    w->ResetContent(IDC_SHOW);
    w->AddItem(IDC_SHOW, KindCategoryName(m_pApp, 0), 0);
    for (int category = 1; category < KindCategoryCount; ++category) {
        int count = 0;
        for (const CORVAObject* o : documentObjects)
            if (o && KindInCategory(category, o->GetKind()))
                ++count;
        if (count == 0)
            continue;
        // The category number travels as item data because empty categories are skipped. If only 2
        // and 5 occur, the entries at positions 0, 1 and 2 carry 0, 2 and 5.
        w->AddItem(IDC_SHOW, KindCategoryName(m_pApp, category), category);
        AppendReport(KindCategoryName(m_pApp, category) + StrPrintf(": %d\n", count));
    }
    AppendReport("\n");
    w->SetCurrentItem(IDC_SHOW, 0);
    kindFilter = 0;

    // One value is stored for each position in documentObjects, with 0 holding the place of a
    // null, so RestoreVisibility can pair the two by index. This has to happen before FillList,
    // which can reach ApplyShowSingle and change the visibility.
    savedVisibility.clear();
    for (const CORVAObject* o : documentObjects)
        savedVisibility.push_back(o ? o->GetVisible() : 0);
    w->SetCheck(IDC_SHOW_SINGLE, 0);
    FillList();
    return true;
}

void CObjInformationDlg::CollapseFilter()
{
    // Disabling the filter controls does not cancel their settings: FillList still reads the
    // ignore-hidden box and kindFilter while the filter is collapsed.
    CToolWindow* w = GetWindow();
    w->SetItemText(IDC_FILTER, FilterButtonText(m_pApp, false));
    filterExpanded = 0;
    w->SetWindowHeight(collapsedHeight);
    for (int id : {IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_SHOW_SINGLE})
        w->EnableControl(id, false);
}

void CObjInformationDlg::ExpandFilter()
{
    CToolWindow* w = GetWindow();
    w->SetItemText(IDC_FILTER, FilterButtonText(m_pApp, true));
    filterExpanded = 1;
    for (int id : {IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_SHOW_SINGLE})
        w->EnableControl(id, true);
    w->SetWindowHeight(fullHeight);
}

// Estimates 6 pixels a byte plus a fixed 6, so a text of 10 bytes gives 66 and an empty one 6.
int CObjInformationDlg::MeasureListText(const std::string& text) const { return static_cast<int>(text.size()) * 6 + 6; }

void CObjInformationDlg::FillList()
{
    CToolWindow* w = GetWindow();
    w->ResetContent(IDC_LIST);
    objects.clear();
    const bool ignoreHidden = w->GetCheck(IDC_IGNORE_HIDDEN) != 0;
    for (CORVAObject* o : documentObjects) {
        // A locked object is left out of the list whatever the filter says, though the counts made
        // at opening include it.
        if (!o || o->m_nLockFlag != 0)
            continue;
        if (ignoreHidden && o->GetVisible() != 1)
            continue;
        if (kindFilter != 0 && !KindInCategory(kindFilter, o->GetKind()))
            continue;
        w->AddItem(IDC_LIST, o->GetDisplayName(), o->GetId());
        // With the ignore-hidden box off, hidden objects are listed too, but they are kept out of
        // the pick list.
        if (o->GetVisible() == 1)
            objects.push_back(o);
    }
    OnSelectionChange();
}

CORVAObject* CObjInformationDlg::CurrentObject() const
{
    const CToolWindow* w = GetWindow();
    const int current = w->GetCurrentItem(IDC_LIST);
    if (current < 0 || !m_pDoc)
        return nullptr;
    return m_pDoc->GetObjects().FindById(w->GetItemData(IDC_LIST, current));
}

void CObjInformationDlg::OnSelectionChange()
{
    CToolWindow* w = GetWindow();
    CORVAObject* object = CurrentObject();
    if (object) {
        // The chosen object's text replaces the whole report, including the order summary from the
        // opening. With no object the report stays as it is.
        reportText.clear();
        AppendReport(StrPrintf("*** %s:\n", object->GetName().c_str()));
        std::string info;
        object->GetInfo(info);
        AppendReport(info);
        AppendReport("Bounding Box:\n");
        // The six values are taken as minimum and maximum for x, then y, then z, the order in
        // which the format prints them.
        float b[6];
        object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        AppendReport(StrPrintf("xmin = %.3f\nxmax = %.3f\nymin = %.3f\nymax = %.3f\nzmin = %.3f\nzmax = %.3f\n",
                               static_cast<double>(b[0]), static_cast<double>(b[1]), static_cast<double>(b[2]),
                               static_cast<double>(b[3]), static_cast<double>(b[4]), static_cast<double>(b[5])));
    }
    if (w->GetCheck(IDC_SHOW_SINGLE) == 1)
        ApplyShowSingle();
    // With no object the id list stays empty and is still passed on, so the former highlight does
    // not remain.
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet()) {
        std::vector<uint32_t> ids;
        if (object)
            ids.push_back(static_cast<uint32_t>(object->GetId()));
        m_pDoc->GetViewSet()->SetSelectedObjects(ids);
    }
}

void CObjInformationDlg::ApplyShowSingle()
{
    const CToolWindow* w = GetWindow();
    const int current = w->GetCurrentItem(IDC_LIST);
    const int id = current >= 0 ? w->GetItemData(IDC_LIST, current) : -1;
    // The test on current is needed besides the id: without a current entry id is -1, and every
    // object is then hidden. With an entry of id 7 current, object 7 gets 1 and the others 0.
    for (CORVAObject* o : documentObjects)
        if (o)
            o->SetVisible(current >= 0 && o->GetId() == id ? 1 : 0);
    RedrawViews(m_pDoc);
}

void CObjInformationDlg::RestoreVisibility()
{
    // Values are matched by position, so the object list must not be replaced after opening. The
    // second bound covers a panel whose visibility was never saved, where nothing is changed.
    for (size_t i = 0; i < documentObjects.size() && i < savedVisibility.size(); ++i)
        if (documentObjects[i])
            documentObjects[i]->SetVisible(savedVisibility[i]);
}

void CObjInformationDlg::AppendReport(const std::string& text)
{
    // The control receives the whole accumulated text, the log just the new piece. Without a
    // window the text is still collected and logged.
    reportText += text;
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_REPORT, reportText);
        w->ScrollToEnd(IDC_REPORT);
    }
    if (m_pMonitor)
        m_pMonitor->Log(text);
}

void CObjInformationDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    switch (id) {
    case IDC_FILTER:
        if (filterExpanded)
            CollapseFilter();
        else
            ExpandFilter();
        break;
    case IDC_IGNORE_HIDDEN:
        FillList();
        break;
    case IDC_SHOW:
        if (notifyCode == NotifySelChange) {
            kindFilter = w->GetItemData(IDC_SHOW, w->GetCurrentItem(IDC_SHOW));
            // A negative item data falls back to 0, the entry for all objects.
            if (kindFilter < 0)
                kindFilter = 0;
            FillList();
        }
        break;
    case IDC_LIST:
        if (notifyCode == NotifySelChange)
            OnSelectionChange();
        break;
    case IDC_SHOW_SINGLE:
        if (w->GetCheck(IDC_SHOW_SINGLE) == 1) {
            ApplyShowSingle();
        } else {
            // RestoreVisibility does not redraw, unlike ApplyShowSingle, so the views are
            // refreshed here.
            RestoreVisibility();
            RedrawViews(m_pDoc);
        }
        break;
    case ID_INFO_COLOR:
    case ID_INFO_PIXELSIZE:
    case ID_INFO_RENAME:
        OnContextCommand(id);
        break;
    default:
        break;
    }
}

void CObjInformationDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    if (!object)
        return;
    CToolWindow* w = GetWindow();
    // The clicked object is matched by id. One that the filter keeps out of the list is ignored,
    // and the current entry stays.
    for (int i = 0; i < w->GetItemCount(IDC_LIST); ++i)
        if (w->GetItemData(IDC_LIST, i) == object->GetId()) {
            w->SetCurrentItem(IDC_LIST, i);
            OnSelectionChange();
            return;
        }
}

void CObjInformationDlg::OnListContextMenu(int, int, int) {}

bool CObjInformationDlg::IsContextCommandEnabled(int) const { return !contextObjects.empty(); }

void CObjInformationDlg::OnContextCommand(int id)
{
    if (contextObjects.empty() || !m_pDoc)
        return;
    switch (id) {
    case ID_INFO_COLOR:
        m_pDoc->ChooseObjectsColor(contextObjects);
        break;
    case ID_INFO_PIXELSIZE:
        m_pDoc->ChooseObjectsPixelSize(contextObjects);
        break;
    case ID_INFO_RENAME: {
        CToolWindow* w = GetWindow();
        // The position is read before FillList empties the list, and set again once the entries
        // show the new names.
        const int current = w->GetCurrentItem(IDC_LIST);
        m_pDoc->RenameObjects(contextObjects);
        FillList();
        w->SetCurrentItem(IDC_LIST, current);
        break;
    }
    default:
        return;
    }
    RedrawViews(m_pDoc);
}

void CObjInformationDlg::PostNcDestroy()
{
    // The highlight and the visibility are put back while the panel is still attached to the
    // document; the base class's own teardown comes last.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    RestoreVisibility();
    CInteractionDlg::PostNcDestroy();
}
