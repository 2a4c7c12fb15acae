/*
 * Runs the controls shared by slice viewers on behalf of an owner dialog: slider, slice number,
 * layer boxes and "Show all". Open uses the slice count for the slider range, saves the visibility
 * of the document's objects and the view's rotation centre, and hides the objects; Close puts both
 * back. In between, HandleCommand passes control events to OnCommand, which updates the current
 * slice or the "Show all" state and redraws. Drawing itself stays with the owner, which reads that
 * state.
 */
#include "prepline/dialogs/CPLViewerFrame.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CToolWindow.h"

CPLViewerFrame::CPLViewerFrame(CInteractionDlg& owner) : m_Owner(owner) {}

int CPLViewerFrame::IsChecked(int id) const
{
    const CToolWindow* window = m_Owner.GetWindow();
    return window ? window->GetCheck(id) : 0;
}

void CPLViewerFrame::Open(const InitialStates& states)
{
    if (CToolWindow* window = m_Owner.GetWindow()) {
        window->SetSliderRange(IDC_SLIDER, 0, m_nSlices - 1);
        window->SetItemText(IDC_SLICE_EDIT, "0");
        window->SetSliderPos(IDC_SLIDER, 0);
        window->SetCheck(IDC_NONE, states.none);
        window->SetCheck(IDC_RAW, states.raw);
        window->SetCheck(IDC_SORTED, states.sorted);
        window->SetCheck(IDC_CLASS1, states.class1);
        window->SetCheck(IDC_CLASS2, states.class2);
        window->SetCheck(IDC_CLASS3, states.class3);
        window->SetCheck(IDC_CORRECT, states.correct);
        window->SetCheck(IDC_PL, states.pl);
        window->SetCheck(IDC_PL_FINAL, states.plFinal);
        window->SetCheck(IDC_UNDERCUT, states.undercut);
        window->SetCheck(IDC_OBJECT, states.object);
        window->SetCheck(IDC_AXIS, states.axis);
        window->SetCheck(IDC_SHOW_ALL, states.showAll);
    }
    m_nCurrentSlice = 0;
    m_nShowAll = states.showAll;

    // One entry per object in list order. Close matches entries by position alone, so the order of
    // the list has to stay the same while the viewer is open.
    m_SavedVisibility.clear();
    if (CORVADoc* doc = m_Owner.m_pDoc) {
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext()) {
            m_SavedVisibility.push_back(o->GetVisible());
            o->SetVisible(0);
        }
    }
    if (CORVAView* view = m_Owner.m_pView) {
        // Read before the projection switch and the refit, so that Close restores the centre from
        // before the viewer opened.
        view->GetOpenGL().GetRotationCenter(m_fSavedRotationCentre);
        m_bRotationCentreSaved = true;
        view->OnViewXYProjection();
    }
    Refit();
}

bool CPLViewerFrame::HandleCommand(int id, int notifyCode, const std::function<void()>& rebuildObject)
{
    switch (OnCommand(id, notifyCode)) {
    case Action::RebuildObject:
        // The owner refills its object cloud first; redrawing earlier would show the cloud of a
        // previous slice.
        rebuildObject();
        Redraw();
        return true;
    case Action::Done:
        return true;
    case Action::None:
        break;
    }
    return false;
}

bool CPLViewerFrame::ViewExtent(const CObjPtCloud& object, const CObjPtCloud* section, float& xMin, float& xMax,
                                float& yMin, float& yMax, float& zMin, float& zMax) const
{
    // "Show all" takes the extent of the whole object; otherwise one section sets it, and a null
    // section means there is no extent to report.
    if (m_nShowAll) {
        object.GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
        return true;
    }
    if (!section)
        return false;
    section->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

CPLViewerFrame::Action CPLViewerFrame::OnCommand(int id, int notifyCode)
{
    CToolWindow* window = m_Owner.GetWindow();
    switch (id) {
    case IDC_SLIDER:
        if (notifyCode == NotifyScroll && window)
            OnSlider(window->GetSliderPos(IDC_SLIDER));
        return Action::Done;
    case IDC_SLICE_EDIT:
        if (notifyCode == NotifyKillFocus && window)
            OnSliceEdited(window->GetItemText(IDC_SLICE_EDIT));
        return Action::Done;
    case IDC_CLASS1:
    case IDC_CLASS2:
    case IDC_CLASS3:
    case IDC_CORRECT:
    case IDC_PL:
    case IDC_PL_FINAL:
    case IDC_AXIS:
    case IDC_NONE:
    case IDC_RAW:
    case IDC_SORTED:
        Redraw();
        return Action::Done;
    case IDC_SHOW_ALL:
        OnShowAll(IsChecked(IDC_SHOW_ALL));
        return Action::Done;
    case IDC_OBJECT:
        // Only checking the box asks for a rebuild. Unchecking just hides the object, so a redraw
        // is enough.
        if (IsChecked(IDC_OBJECT))
            return Action::RebuildObject;
        Redraw();
        return Action::Done;
    // IDC_UNDERCUT has no case above, so it ends here and HandleCommand returns false, leaving
    // that box to the owner.
    default:
        return Action::None;
    }
}

void CPLViewerFrame::OnSlider(int position)
{
    if (position == m_nCurrentSlice)
        return;
    if (CToolWindow* window = m_Owner.GetWindow()) {
        // Sixteen characters hold every 32-bit int: the longest, -2147483648, needs 12 with its
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", position);
        window->SetItemText(IDC_SLICE_EDIT, text);
    }
    SelectSlice(position);
}

void CPLViewerFrame::OnSliceEdited(const std::string& text)
{
    // With 12 slices, "40" becomes 11, "-3" becomes 0 and "abc" keeps the current slice. The box
    // is rewritten before the test for a change, so rejected text is replaced even when the slice
    // stays the same.
    const int slice = ClampSlice(ParseInt(text, m_nCurrentSlice), m_nSlices);
    CToolWindow* window = m_Owner.GetWindow();
    if (window) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", slice);
        window->SetItemText(IDC_SLICE_EDIT, buffer);
    }
    if (slice == m_nCurrentSlice)
        return;
    if (window)
        window->SetSliderPos(IDC_SLIDER, slice);
    SelectSlice(slice);
}

void CPLViewerFrame::SelectSlice(int slice)
{
    m_nCurrentSlice = slice;
    // The object cloud belongs to the frame of the slice it was built for, so the box is cleared
    // on a change and checking it again rebuilds the cloud. "Show all" does not depend on one
    // slice's frame and keeps the box.
    if (!m_nShowAll)
        if (CToolWindow* window = m_Owner.GetWindow())
            window->SetCheck(IDC_OBJECT, 0);
    Redraw();
}

void CPLViewerFrame::OnShowAll(int state)
{
    m_nShowAll = state;
    if (CToolWindow* window = m_Owner.GetWindow()) {
        // The box states are replaced by a fixed set in both directions; the user's earlier choice
        // for these four is not remembered.
        if (state) {
            window->SetCheck(IDC_NONE, 1);
            window->SetCheck(IDC_RAW, 0);
            window->SetCheck(IDC_SORTED, 0);
            window->SetCheck(IDC_OBJECT, 1);
        } else {
            window->SetCheck(IDC_NONE, 0);
            window->SetCheck(IDC_RAW, 0);
            window->SetCheck(IDC_SORTED, 1);
            window->SetCheck(IDC_OBJECT, 0);
        }
    }
    if (CORVAView* view = m_Owner.m_pView)
        view->OnViewXYProjection();
    Refit();
}

void CPLViewerFrame::Close()
{
    // -1 stands for no current slice. Close asks for no redraw itself.
    m_nCurrentSlice = -1;
    if (CORVADoc* doc = m_Owner.m_pDoc) {
        size_t position = 0;
        // Stops at the shorter of the two lists, so objects beyond the saved entries keep their
        // visibility.
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o && position < m_SavedVisibility.size();
             o = o->GetNext(), ++position)
            o->SetVisible(m_SavedVisibility[position]);
    }
    if (CORVAView* view = m_Owner.m_pView; view && m_bRotationCentreSaved)
        view->SetRotationCenter(m_fSavedRotationCentre);
}

int CPLViewerFrame::ClampSlice(int value, int count)
{
    // The lower bound goes first: for 5 slices, -3 gives 0 and 9 gives 4. With a count of 0 the
    // second test turns 0 into -1.
    if (value < 0)
        value = 0;
    if (value >= count)
        value = count - 1;
    return value;
}

int CPLViewerFrame::ParseInt(const std::string& text, int fallback)
{
    size_t i = 0;
    // The cast matters because std::isspace and std::isdigit are undefined for negative char
    // values other than EOF.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // At least one digit must follow the optional sign, otherwise the fallback is returned. Text
    // after the digits is ignored, so "7x" gives 7.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return fallback;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at INT_MAX + 1 keeps long digit strings from overflowing, and its
        // negation is exactly INT_MIN.
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;   // saturates; clamped by the caller
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void CPLViewerFrame::Refit() const
{
    if (CORVADoc* doc = m_Owner.m_pDoc)
        doc->UpdateAllViews(0);
}

void CPLViewerFrame::Redraw() const
{
    if (CORVADoc* doc = m_Owner.m_pDoc)
        doc->UpdateAllViews(1);
}
