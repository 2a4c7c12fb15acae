/*
 * Keeps a tool dialog's state in memory: setters write through At into a map of controls keyed by
 * id, and getters read it back through Find. At creates a control with default values on first
 * use, so no id has to be registered beforehand. Find never inserts, so a getter for an unknown id
 * answers with a fallback and leaves the map unchanged. No setter notifies the owner, and docking
 * and scrolling do nothing here.
 */
#include "objects/document/CToolWindow.h"

#include <algorithm>

CToolWindow::CToolWindow(int templateId) : m_nTemplateId(templateId) {}

CToolWindow::~CToolWindow() = default;

const CToolWindow::Control* CToolWindow::Find(int id) const
{
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : &it->second;
}

// Once DestroyWindow has run, a request to show leaves the window hidden, because the destroyed
// flag is never cleared here.
void CToolWindow::ShowWindow(bool show) { m_bVisible = show && !m_bDestroyed; }

bool CToolWindow::IsVisible() const { return m_bVisible; }

void CToolWindow::DestroyWindow()
{
    // Only the flags and the owner change; captions and control states stay readable until the
    // object is deleted.
    m_bDestroyed = true;
    m_bVisible = false;
    m_pOwner = nullptr;
}

void CToolWindow::SetCaption(const std::string& caption) { m_strCaption = caption; }

std::string CToolWindow::GetCaption() const { return m_strCaption; }

void CToolWindow::DockTopRight(CORVAView*) {}

void CToolWindow::DockBottomLeft(CORVAView*, int) {}
void CToolWindow::DockTopLeft(CORVAView*) {}

int CToolWindow::GetWindowHeight() const { return m_nHeight; }

void CToolWindow::SetWindowHeight(int height) { m_nHeight = height; }

int CToolWindow::GetControlTop(int) const { return 0; }

void CToolWindow::SetItemText(int id, const std::string& text) { At(id).text = text; }

std::string CToolWindow::GetItemText(int id) const
{
    const Control* c = Find(id);
    return c ? c->text : std::string();
}

void CToolWindow::SetCheck(int id, int state) { At(id).check = state; }

int CToolWindow::GetCheck(int id) const
{
    const Control* c = Find(id);
    return c ? c->check : 0;
}

void CToolWindow::EnableControl(int id, bool enable) { At(id).enabled = enable; }

bool CToolWindow::IsControlEnabled(int id) const
{
    const Control* c = Find(id);
    // True matches the default in Control, so a control reads the same before and after its first
    // setter call creates it.
    return c ? c->enabled : true;
}

void CToolWindow::ShowControl(int id, bool show) { At(id).shown = show; }

bool CToolWindow::IsControlShown(int id) const
{
    const Control* c = Find(id);
    return c ? c->shown : true;
}

void CToolWindow::SetItemToolTip(int id, const std::string& text) { At(id).toolTip = text; }

std::string CToolWindow::GetItemToolTip(int id) const
{
    const Control* c = Find(id);
    return c ? c->toolTip : std::string();
}

void CToolWindow::ScrollToEnd(int) {}

void CToolWindow::SetSliderRange(int id, int minimum, int maximum)
{
    Control& c = At(id);
    // Reversed bounds are put in order first, since std::clamp requires its lower bound not to
    // exceed the upper one. A range given as 10, 1 becomes 1 to 10, and a position still at its
    // initial 0 then moves to 1.
    c.sliderMin = std::min(minimum, maximum);
    c.sliderMax = std::max(minimum, maximum);
    c.sliderPos = std::clamp(c.sliderPos, c.sliderMin, c.sliderMax);
}

void CToolWindow::SetSliderPos(int id, int position)
{
    Control& c = At(id);
    // Clamps to the range in force now, which is 0 to 100 until SetSliderRange is called. Set the
    // range first: position 150 on a new slider is stored as 100, and widening the range later
    // does not bring 150 back.
    c.sliderPos = std::clamp(position, c.sliderMin, c.sliderMax);
}

int CToolWindow::GetSliderPos(int id) const
{
    const Control* c = Find(id);
    return c ? c->sliderPos : 0;
}

void CToolWindow::ResetContent(int id)
{
    Control& c = At(id);
    c.items.clear();
    // The old index would point into a list that is now empty. Text, check state and slider values
    // are kept.
    c.current = -1;
}

int CToolWindow::AddItem(int id, const std::string& text, int data)
{
    Control& c = At(id);
    c.items.push_back({text, data, false});
    // Entries are only appended or cleared together, so this index stays valid until ResetContent.
    return static_cast<int>(c.items.size()) - 1;
}

int CToolWindow::GetItemCount(int id) const
{
    const Control* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

int CToolWindow::GetItemData(int id, int index) const
{
    const Control* c = Find(id);
    // The null test must come first because the size is read through c. The result -1 can also be
    // the data of a real entry, so callers that store -1 need GetItemCount to tell the two apart.
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return -1;
    return c->items[static_cast<size_t>(index)].data;
}

std::string CToolWindow::GetItemString(int id, int index) const
{
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return {};
    return c->items[static_cast<size_t>(index)].text;
}

bool CToolWindow::IsItemSelected(int id, int index) const
{
    const Control* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return false;
    return c->items[static_cast<size_t>(index)].selected;
}

void CToolWindow::SetItemSelected(int id, int index, bool selected)
{
    Control& c = At(id);
    if (index < 0 || index >= static_cast<int>(c.items.size()))
        return;
    c.items[static_cast<size_t>(index)].selected = selected;
}

int CToolWindow::GetCurrentItem(int id) const
{
    const Control* c = Find(id);
    return c ? c->current : -1;
}

void CToolWindow::SetCurrentItem(int id, int index)
{
    Control& c = At(id);
    // An index outside the list means no current entry: with three entries, 2 is accepted while 3
    // and -5 both store -1. Fill the list before choosing its entry.
    c.current = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}
