/*
 * Runs the best-fit tool from its opening to the registration that follows its closing. Control
 * events refresh the object list, the view's selection and the suggested pair count, while the
 * number fields are read only when OK is pressed. OK stores the parsed values, sets m_bRun and
 * destroys the window; PostNcDestroy then starts the matching from those members. Cancel takes the
 * same way out with m_bRun still false. Whether the object list is enabled decides if picks and
 * selection changes have any effect.
 */
#include "registration/tools/CBestFitDlg.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/ObjectKindFilter.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "registration/matching/CORVARegiMatching.h"

namespace {

// A whole decimal integer (blanks around it allowed).
bool ParseInt(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    if (!*begin)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // ERANGE catches text too long for a long, and the INT limits catch values that fit a long but
    // not an int.
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Anything left after the trailing blanks rejects the text, so " 12 " gives 12 while "12.5"
    // fails. value is written only on success.
    if (*end)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The auto-fill's reading: the leading digits, 0 when the text does not
// start with one.
int LeadingNumber(const std::string& text)
{
    // "500x" gives 500, while "-5" and " 5" both give 0, because neither starts with a digit.
    long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        v = std::min<long>(v * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(v);
}

}   // namespace

using orvena::document::tools::FillCandidateList;
using orvena::document::tools::FillKindFilterCombo;
using orvena::document::tools::SelectedItemIds;
using orvena::document::tools::TakeKindFilter;
using orvena::document::tools::TogglePickedItem;

CBestFitDlg::CBestFitDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CBestFitDlg::~CBestFitDlg() = default;

// m_Others must be filled before the window is created, because OnInitDialog decides from it
// whether the list part is offered. Without a document it stays empty.
void CBestFitDlg::SetObjectLists(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured)
{
    m_Nominals = nominals;
    m_Measured = measured;
    m_Others.clear();
    if (!m_pDoc)
        return;
    for (CORVAObject* p = m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext())
        if (std::find(nominals.begin(), nominals.end(), p) == nominals.end() &&
            std::find(measured.begin(), measured.end(), p) == measured.end())
            m_Others.push_back(p);
}

bool CBestFitDlg::OnInitDialog()
{
    // Further objects can follow only a single measured object, and only if the document has
    // others to offer. Otherwise picking is switched off as well.
    m_bListPart = m_Measured.size() == 1 && !m_Others.empty();
    if (!m_bListPart)
        pickMode = PickModeNone;
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    if (!w)
        return true;
    w->SetCaption("Best-Fit Registration");
    // m_Rect[3] holds the expanded height. Without the list part it ends at the top of the
    // transform group, which cuts that group off.
    m_Rect[3] = w->GetWindowHeight();
    if (!m_bListPart) {
        m_Rect[3] = w->GetControlTop(IDC_TRANSFORM_GROUP);
        w->SetWindowHeight(m_Rect[3]);
    }
    // Must be known before ShowLess, which sets the window to this height.
    m_nCollapsedHeight = w->GetControlTop(IDC_ADVANCED);
    ShowLess();
    // The filter comes first: it sets m_nFilter and ticks the ignore-hidden box, and
    // FillObjectList reads both.
    FillFilterList();
    FillObjectList();
    w->SetItemText(IDC_FACTOR, "5");
    w->SetItemText(IDC_SAMPLES, "500");
    w->SetItemText(IDC_ITERATIONS, "200");
    w->SetCheck(IDC_FIXED_RADIUS, 0);
    m_nMode = 0;
    OnGridSamplesChanged();
    return true;
}

void CBestFitDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_MORE:
        if (notifyCode == NotifyClicked)
            OnMore();
        break;
    case IDC_FIXED_RADIUS:
        if (notifyCode == NotifyClicked)
            OnFixedRadius();
        break;
    case IDC_IGNORE_HIDDEN:
        if (notifyCode == NotifyClicked)
            OnIgnoreHidden();
        break;
    case IDC_SHOW:
        if (notifyCode == NotifySelChange)
            OnFilterChanged();
        break;
    case IDC_OBJECTS:
        if (notifyCode == NotifySelChange)
            OnObjectSelected();
        break;
    // An edit here replaces the pair count, so a count typed by hand lasts only until the sample
    // field changes again.
    case IDC_SAMPLES:
        if (notifyCode == NotifyEditChange)
            OnGridSamplesChanged();
        break;
    default:
        break;
    }
}

void CBestFitDlg::OnMore()
{
    if (m_bExpanded)
        ShowLess();
    else
        ShowMore();
}

// Disabling IDC_OBJECTS also makes OnObjectPicked and OnObjectSelected return early. The selected
// lines are left alone, and OnOK reads them whether the tool is expanded or not.
void CBestFitDlg::ShowLess()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = false;
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "More >>");
    w->SetWindowHeight(m_nCollapsedHeight);
    for (int id :
         {IDC_ADVANCED, IDC_SAMPLES_LABEL, IDC_SAMPLES_UNIT, IDC_OVERLAP_LABEL, IDC_OVERLAP_UNIT, IDC_ITERATIONS_LABEL,
          IDC_TRANSFORM_GROUP, IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_FIXED_RADIUS_LABEL, IDC_FIXED_RADIUS,
          IDC_ITERATIONS, IDC_OVERLAP, IDC_SAMPLES, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_OBJECTS})
        w->EnableControl(id, false);
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
}

void CBestFitDlg::ShowMore()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = true;
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "<< Less");
    for (int id :
         {IDC_ADVANCED, IDC_SAMPLES_LABEL, IDC_SAMPLES_UNIT, IDC_OVERLAP_LABEL, IDC_OVERLAP_UNIT, IDC_ITERATIONS_LABEL,
          IDC_FIXED_RADIUS_LABEL, IDC_FIXED_RADIUS, IDC_ITERATIONS, IDC_OVERLAP, IDC_SAMPLES})
        w->EnableControl(id, true);
    if (m_bListPart)
        for (int id : {IDC_TRANSFORM_GROUP, IDC_FILTER_GROUP, IDC_SHOW_LABEL, IDC_IGNORE_HIDDEN, IDC_SHOW, IDC_OBJECTS})
            w->EnableControl(id, true);
    // Has to follow the enabling above, as it returns at once while the list is disabled. It gives
    // the view back the selection that ShowLess cleared.
    OnObjectSelected();
    w->SetWindowHeight(m_Rect[3] - m_Rect[1]);
}

void CBestFitDlg::OnFixedRadius()
{
    // The mode is taken over at the click and not read again in OnOK.
    if (const CToolWindow* w = GetWindow())
        m_nMode = w->GetCheck(IDC_FIXED_RADIUS) == 1 ? 1 : 0;
}

void CBestFitDlg::OnIgnoreHidden() { FillObjectList(); }

void CBestFitDlg::OnFilterChanged()
{
    if (TakeKindFilter(GetWindow(), IDC_SHOW, m_nFilter))
        FillObjectList();
}

void CBestFitDlg::FillFilterList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetCheck(IDC_IGNORE_HIDDEN, 1);
    m_nFilter = FillKindFilterCombo(*w, IDC_SHOW, m_pApp, m_Others);
}

void CBestFitDlg::FillObjectList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    FillCandidateList(*w, IDC_OBJECTS, m_Others, m_nFilter, w->GetCheck(IDC_IGNORE_HIDDEN) == 1, objects);
    // The rebuilt list can have other lines selected, so the view is brought in line with it.
    OnObjectSelected();
}

void CBestFitDlg::OnObjectSelected()
{
    const CToolWindow* w = GetWindow();
    if (!w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    const std::vector<uint32_t> ids = SelectedItemIds(*w, IDC_OBJECTS);
    // The list selection is mirrored in the view only when m_nSelectFrame is 1. The list itself,
    // and so what OnOK collects, doesn't depend on that setting.
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetSelectedObjects(ids);
}

void CBestFitDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                 int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)hitPoint;
    CToolWindow* w = GetWindow();
    if (!object || !w || !w->IsControlEnabled(IDC_OBJECTS))
        return;
    // The pick changes the list first, and the view then follows from the list, so both show the
    // same choice.
    if (TogglePickedItem(*w, IDC_OBJECTS, object->GetId(), (flags & kCtrlFlag) != 0))
        OnObjectSelected();
}

void CBestFitDlg::OnGridSamplesChanged()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int samples = LeadingNumber(w->GetItemText(IDC_SAMPLES));
    // Three percent of the samples, cut to a whole number and never below 3: 500 gives 15, while
    // 50 gives 1.5, cut to 1 and raised to 3.
    const int pairs = std::max(3, static_cast<int>(static_cast<double>(samples) * 0.03));
    w->SetItemText(IDC_OVERLAP, NumericLocale::Format("%d", pairs));
}

// The fields are parsed into locals, so a refused entry leaves the members and the open window as
// they were.
void CBestFitDlg::OnOK()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float factor = 0.0f;
    int samples = 0, iterations = 0, pairs = 0;
    if (!NumericLocale::ParseFloat(w->GetItemText(IDC_FACTOR), factor) ||
        !ParseInt(w->GetItemText(IDC_SAMPLES), samples) || !ParseInt(w->GetItemText(IDC_ITERATIONS), iterations) ||
        !ParseInt(w->GetItemText(IDC_OVERLAP), pairs)) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    m_ToTransform.clear();
    if (m_pDoc)
        for (int i = 0; i < w->GetItemCount(IDC_OBJECTS); ++i)
            if (w->IsItemSelected(IDC_OBJECTS, i))
                if (CORVAObject* object = m_pDoc->m_Objects.FindById(w->GetItemData(IDC_OBJECTS, i)))
                    m_ToTransform.push_back(object);
    m_fFactor = factor;
    m_nSamples = samples;
    m_nMaxIterations = iterations;
    m_nMinimumPairs = pairs;
    // Must be set before DestroyWindow, since PostNcDestroy checks it to decide whether to
    // register.
    m_bRun = true;
    DestroyWindow();
}

void CBestFitDlg::OnCancel() { DestroyWindow(); }

void CBestFitDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// The view selection is cleared and the interaction ended before the matching starts. The redraw
// comes after it, so the views show the result, and it also happens after a cancel. The base call
// stays last, behind every use of the members.
void CBestFitDlg::PostNcDestroy()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    EndInteraction();
    if (m_bRun) {
        CORVARegiMatching matcher;
        matcher.Registration(m_Nominals, m_Measured, m_ToTransform, m_fFactor, m_nSamples, m_nMaxIterations,
                             m_nMinimumPairs, m_nMode);
    }
    RedrawAll();
    CInteractionDlg::PostNcDestroy();
}
