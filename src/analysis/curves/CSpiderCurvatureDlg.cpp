/*
 * Fills a dialog model with the two current parameters, runs it and copies the entered values back
 * after OK, so calling Preset before DoModal decides what the fields show when the dialog opens.
 */
#include "analysis/curves/CSpiderCurvatureDlg.h"

#include "platform/DialogModel.h"
#include "platform/Services.h"

CSpiderCurvatureDlg::CSpiderCurvatureDlg() {}

CSpiderCurvatureDlg::~CSpiderCurvatureDlg() {}

void CSpiderCurvatureDlg::Preset()
{
    m_fLength = 0.8f;
    m_nSections = 4;
}

bool CSpiderCurvatureDlg::DoModal()
{
    orvena::platform::DialogModel model(IDD, m_strTitle);
    model.AddInt(IDC_SECTIONS, "Number of Sections:", m_nSections);
    model.AddFloat(IDC_LENGTH, "Length of Section:", m_fLength);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    m_nSections = model.GetInt(IDC_SECTIONS);
    m_fLength = static_cast<float>(model.GetFloat(IDC_LENGTH));
    return true;
}
