/*
 * Offers the quadric reduction's parameters in a dialog model and stores the accepted answers; the
 * count label goes out for display and is not read back.
 */
#include "mesh/dialogs/CReduceMeshDlg.h"

#include "platform/Services.h"

CReduceMeshDlg::CReduceMeshDlg() {}

CReduceMeshDlg::~CReduceMeshDlg() {}

void CReduceMeshDlg::Preset(int triangleCount)
{
    m_strCountLabel = "of " + std::to_string(triangleCount);
    // Rounds down: 1001 triangles propose 250, and fewer than 4 propose 0.
    m_nTriangles = triangleCount / 4;
    // Placement, border edges and weighting are not preset, so they keep their values from
    // construction or an earlier run.
    m_nKeepOldData = 0;
}

orvena::platform::DialogModel CReduceMeshDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_TRIANGLES, "Number of Triangles:", m_nTriangles);
    model.AddText(IDC_COUNT_LABEL, "", m_strCountLabel);
    // The dialog opens on "Edge Midpoint" whatever the member holds.
    model.AddChoice(IDC_EDGE_MIDPOINT, "Vertex Placement:", {"Edge Midpoint", "Optimized QEM"}, EdgeMidpoint);
    model.AddBool(IDC_BORDER_EDGES, "Reduce Border Edges", m_nBorderEdges != 0);
    model.AddBool(IDC_WEIGHTED, "Triangle-Size-Weighted QEM", m_nWeighted != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CReduceMeshDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nTriangles = model.GetInt(IDC_TRIANGLES);
    // The choice is stored under the first button's id, and its options must stay in the order of
    // the Placement enum.
    m_nPlacement = model.GetChoice(IDC_EDGE_MIDPOINT);
    m_nBorderEdges = model.GetBool(IDC_BORDER_EDGES) ? 1 : 0;
    m_nWeighted = model.GetBool(IDC_WEIGHTED) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CReduceMeshDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
