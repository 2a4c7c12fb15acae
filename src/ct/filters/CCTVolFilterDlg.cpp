/*
 * Carries the filter parameters from the members into a dialog model and back. DoModal builds the
 * model from the current members, runs it and reads the answers only when the dialog is accepted,
 * so callers preset the members to choose the start values.
 */
#include "ct/filters/CCTVolFilterDlg.h"

#include "platform/Services.h"

orvena::platform::DialogModel CCTVolFilterDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_X_FROM, "X-Extension:", m_nXFrom);
    model.AddInt(IDC_X_TO, "to", m_nXTo);
    model.AddInt(IDC_Y_FROM, "Y-Extension:", m_nYFrom);
    model.AddInt(IDC_Y_TO, "to", m_nYTo);
    model.AddInt(IDC_Z_FROM, "Z-Extension:", m_nZFrom);
    model.AddInt(IDC_Z_TO, "to", m_nZTo);
    model.AddFloat(IDC_THRESHOLD, "Threshold:", m_fThreshold);
    model.AddInt(IDC_NEIGHBORS, "Neighbors:", m_nNeighbors);
    model.AddFloat(IDC_MIN_VOLUME, "Min. Volume:", m_fMinVolume);
    return model;
}

// Looks values up by control id, so each id read here must be one that MakeModel added.
void CCTVolFilterDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nXFrom = model.GetInt(IDC_X_FROM);
    m_nXTo = model.GetInt(IDC_X_TO);
    m_nYFrom = model.GetInt(IDC_Y_FROM);
    m_nYTo = model.GetInt(IDC_Y_TO);
    m_nZFrom = model.GetInt(IDC_Z_FROM);
    m_nZTo = model.GetInt(IDC_Z_TO);
    m_fThreshold = static_cast<float>(model.GetFloat(IDC_THRESHOLD));
    m_nNeighbors = model.GetInt(IDC_NEIGHBORS);
    m_fMinVolume = static_cast<float>(model.GetFloat(IDC_MIN_VOLUME));
}

bool CCTVolFilterDlg::DoModal()
{
    // Edits stay in this local model until ReadModel; a dismissed dialog leaves the members as
    // they were.
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
