/*
 * The six numbers and the check box make a round trip between the members and a dialog model.
 * DoModal builds the model from the members, lets the platform service run it, and copies the
 * numbers back after OK. Control ids are the only link between MakeModel and ReadModel, so a field
 * added to one needs the same id in the other.
 */
#include "registration/features/CDetectPreplineDlg.h"

#include "platform/Services.h"

CDetectPreplineDlg::CDetectPreplineDlg() {}

CDetectPreplineDlg::~CDetectPreplineDlg() {}

orvena::platform::DialogModel CDetectPreplineDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddFloat(IDC_NEIGHBOURHOOD, "Neighborhood Size (all cuts):", m_fNeighbourhood);
    model.AddFloat(IDC_Z_CUT_HEIGHT, "Height of Z-Cut:", m_fZCutHeight);
    model.AddFloat(IDC_BOX_SIZE_AVERAGE, "Gridsample Boxsize (for Average):", m_fBoxSizeAverage);
    model.AddInt(IDC_SECTIONS, "Number of Sections:", m_nSections);
    model.AddFloat(IDC_SEPARATION, "Min. Separation Distance:", m_fSeparation);
    model.AddFloat(IDC_BOX_SIZE_APPROX, "Gridsample Boxsize (for Approx):", m_fBoxSizeApprox);
    model.AddBool(IDC_USE_ALL_POINTS, "Use all original points", m_bUseAllPoints != 0).enabled = false;
    return model;
}

void CDetectPreplineDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fNeighbourhood = static_cast<float>(model.GetFloat(IDC_NEIGHBOURHOOD));
    m_fZCutHeight = static_cast<float>(model.GetFloat(IDC_Z_CUT_HEIGHT));
    m_fBoxSizeAverage = static_cast<float>(model.GetFloat(IDC_BOX_SIZE_AVERAGE));
    m_nSections = model.GetInt(IDC_SECTIONS);
    m_fSeparation = static_cast<float>(model.GetFloat(IDC_SEPARATION));
    m_fBoxSizeApprox = static_cast<float>(model.GetFloat(IDC_BOX_SIZE_APPROX));
}

bool CDetectPreplineDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // Leaving here on Cancel skips ReadModel, so edits made in the model never reach the members.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
