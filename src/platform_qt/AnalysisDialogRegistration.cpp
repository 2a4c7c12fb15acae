// The Qt forms behind the analysis tools' parameter dialogs of
// platform/AnalysisDialogs.h: each factory copies the model into the form,
// runs it and copies the form back after OK.

#include "platform/AnalysisDialogs.h"
#include "platform_qt/CSpiderCurvatureForm.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::ui {

using platform::DialogModel;
namespace dlg = platform::dlg;

void RegisterAnalysisDialogs()
{
    RegisterDialog(dlg::SpiderCurvatureTemplate, [](DialogModel& m, QWidget* parent) {
        CSpiderCurvatureForm d(parent);
        if (!m.Title().empty())
            d.setWindowTitle(ToQString(m.Title()));
        d.sections = m.GetInt(dlg::SpiderCurvatureSections);
        d.length = static_cast<float>(m.GetFloat(dlg::SpiderCurvatureLength));
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(dlg::SpiderCurvatureSections, d.sections);
        m.SetFloat(dlg::SpiderCurvatureLength, d.length);
        return true;
    });
}

}   // namespace orvena::ui
