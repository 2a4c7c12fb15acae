#include "analysis/compare/CCompareSRadDlg.h"

#include "platform/DialogModel.h"
#include "platform/Services.h"

int CCompareSRadDlg::DoModal()
{
    double radius = m_fSearchRadius;
    for (;;) {
        orvena::platform::DialogModel model(IDD, m_strCaption);
        model.AddFloat(IDC_RADIUS, "Max. Checking Distance:", radius);
        if (!orvena::platform::Ui().RunDialog(model))
            return IDCANCEL;
        radius = model.GetFloat(IDC_RADIUS);
        // NaN fails the test as well.
        if (radius >= 0.0) {
            m_fSearchRadius = static_cast<float>(radius);
            return IDOK;
        }
        orvena::platform::Ui().Message(kNegativeRadiusMessage);
        // Asked again with the previous radius, as the fields keep theirs.
        radius = m_fSearchRadius >= 0.0f ? m_fSearchRadius : 0.0f;
    }
}
