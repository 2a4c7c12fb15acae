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

void CModellingDlgBase::RedrawAll() { orvena::document::tools::RedrawViews(m_pDoc); }
