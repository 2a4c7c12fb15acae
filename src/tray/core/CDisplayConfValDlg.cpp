#include "tray/core/CDisplayConfValDlg.h"

#include "analysis/curves/CurvatureDisplays.h"
#include "core/Hooks.h"

bool CDisplayConfValDlg::Create(int templateId)
{
    if (templateId != TemplateId)
        return false;
    orvena::analysis::ICurvatureDisplays* displays = orvena::analysis::GetCurvatureDisplays();
    if (!displays) {
        orvena::hooks::ReportNotInstalled("Curvature displays");
        return false;
    }
    // The other objects of the document stay visible beside the values.
    displays->ShowValues(m_vObjects, m_strTitle, false, m_vValues);
    return true;
}
