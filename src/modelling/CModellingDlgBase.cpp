/*
 * Forwards control access to the tool window, looked up anew on each call, and ties redraws to a
 * counter. RedrawAll advances the counter and SteadyKey starts from it, so a full redraw changes
 * the key while RedrawStep leaves it alone.
 */
#include "modelling/CModellingDlgBase.h"

#include "document/ToolSupport.h"
#include "objects/document/CToolWindow.h"

void CModellingDlgBase::Enable(std::initializer_list<int> ids, bool enable)
{
    if (CToolWindow* window = GetWindow())
        for (int id : ids)
            window->EnableControl(id, enable);
}

bool CModellingDlgBase::IsEnabled(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CModellingDlgBase::SetText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CModellingDlgBase::GetText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CModellingDlgBase::SetSlider(int id, int position)
{
    if (CToolWindow* window = GetWindow())
        window->SetSliderPos(id, position);
}

int CModellingDlgBase::GetSlider(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetSliderPos(id) : 0;
}

void CModellingDlgBase::RedrawAll(bool keep)
{
    ++m_nFullRedraws;
    orvena::document::tools::RedrawViews(m_pDoc);
    if (keep)
        orvena::document::tools::RedrawOverlays(m_pDoc);
}

void CModellingDlgBase::RedrawStep() { orvena::document::tools::RedrawOverlays(m_pDoc); }

// XOR and multiplication by an odd constant are both reversible modulo 2^64, so with the same
// values two different redraw counts cannot give the same key. The order of the values matters
// too.
uint64_t CModellingDlgBase::SteadyKey(std::initializer_list<uint64_t> values) const
{
    uint64_t key = 0xcbf29ce484222325ull;
    key = (key ^ m_nFullRedraws) * 0x100000001b3ull;
    for (uint64_t value : values)
        key = (key ^ value) * 0x100000001b3ull;
    return key;
}
