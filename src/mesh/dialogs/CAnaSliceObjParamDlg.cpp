/*
 * Carries the two slicing parameters into a dialog model and back; DoModal writes the members only
 * after RunDialog returns true.
 */
#include "mesh/dialogs/CAnaSliceObjParamDlg.h"

#include "platform/Services.h"

CAnaSliceObjParamDlg::CAnaSliceObjParamDlg() {}

CAnaSliceObjParamDlg::~CAnaSliceObjParamDlg() {}

orvena::platform::DialogModel CAnaSliceObjParamDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SLICE_DISTANCE, SliceDistanceLabel, m_fSliceDistance);
    // The factor's field is added even when disabled, so ReadModel can ask for its id whatever the
    // flag says.
    model.AddFloat(IDC_NEIGHBORHOOD, NeighborhoodLabel, m_fNeighborhood).enabled = !m_bOnlyMeshes;
    return model;
}

void CAnaSliceObjParamDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSliceDistance = static_cast<float>(model.GetFloat(IDC_SLICE_DISTANCE));
    m_fNeighborhood = static_cast<float>(model.GetFloat(IDC_NEIGHBORHOOD));
}

bool CAnaSliceObjParamDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
