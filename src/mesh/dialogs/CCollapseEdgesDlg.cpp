/*
 * Moves the edge-collapse parameters between the members and a dialog model, which DoModal builds,
 * runs and, once accepted, reads back.
 */
#include "mesh/dialogs/CCollapseEdgesDlg.h"

#include "platform/Services.h"

CCollapseEdgesDlg::CCollapseEdgesDlg() {}

CCollapseEdgesDlg::~CCollapseEdgesDlg() {}

void CCollapseEdgesDlg::Preset()
{
    // A factor, not a length: for an average edge of 2 mm GetMaxEdgeLength turns it into 1 mm.
    m_fMaxEdgeLength = 0.5f;
    m_nOnlyBoundaries = 0;
    m_nKeepOldData = 0;
}

orvena::platform::DialogModel CCollapseEdgesDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MAX_EDGE_LENGTH, "Max. Edge Length:", m_fMaxEdgeLength);
    model.AddBool(IDC_ONLY_BOUNDARIES, "Only boundaries", m_nOnlyBoundaries != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CCollapseEdgesDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fMaxEdgeLength = static_cast<float>(model.GetFloat(IDC_MAX_EDGE_LENGTH));
    // Stores exactly 1 or 0: OnlyBoundaries compares with 1, while MakeModel ticks the box for any
    // nonzero value.
    m_nOnlyBoundaries = model.GetBool(IDC_ONLY_BOUNDARIES) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CCollapseEdgesDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
