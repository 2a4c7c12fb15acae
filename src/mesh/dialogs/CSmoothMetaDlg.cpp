/*
 * Moves the smoothing parameters from the members into a dialog model and back. Preset fills the
 * members, and DoModal builds the model with MakeModel, lets the platform user interface edit it
 * and calls ReadModel only after OK. The mesh flag that Preset derives from the selection decides
 * which fields MakeModel enables, and the enabled state in turn decides which answers ReadModel
 * takes.
 */
#include "mesh/dialogs/CSmoothMetaDlg.h"

#include "objects/CORVAObject.h"
#include "platform/Services.h"

CSmoothMetaDlg::CSmoothMetaDlg() {}

CSmoothMetaDlg::~CSmoothMetaDlg() {}

void CSmoothMetaDlg::Preset(const std::vector<CORVAObject*>& selection, int keepOldData)
{
    // Cleared first, so that presetting the same object again for a selection without a mesh drops
    // the earlier flag. Null entries are skipped, and an empty selection leaves 0.
    m_bMeshesSelected = 0;
    for (const CORVAObject* object : selection)
        if (object && object->GetKind() == kindTriMesh)
            m_bMeshesSelected = 1;
    m_fSearchRadius = 3.0f;
    m_fLimit = 0.05f;
    m_nIterations = 10;
    m_nAlongNormals = 1;
    m_nNonShrinking = 1;
    m_nTopologyCheck = 0;
    m_bMedian = 0;
    m_bEdgeNeighbours = 1;
    m_nKeepOldData = keepOldData;
}

orvena::platform::DialogModel CSmoothMetaDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius);
    model.AddInt(IDC_ITERATIONS, "# Iterations:", m_nIterations);
    model.AddFloat(IDC_LIMIT, "Limit:", m_fLimit);
    model.AddChoice(IDC_AVERAGE, "", {"Average", "Median"}, m_bMedian ? Median : Average);
    model.AddBool(IDC_ALONG_NORMALS, "Along Normals", m_nAlongNormals != 0);
    model.AddBool(IDC_NON_SHRINKING, "Non-Shrinking", m_nNonShrinking != 0);
    const bool meshes = m_bMeshesSelected != 0;
    model.AddBool(IDC_TOPOLOGY_CHECK, "Topology Check", m_nTopologyCheck != 0).enabled = meshes;
    model.AddChoice(IDC_RADIUS, "Neighbors", {"Radius", "Edge"}, m_bEdgeNeighbours ? EdgeNeighbours : RadiusNeighbours)
        .enabled = meshes;
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CSmoothMetaDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    m_fLimit = static_cast<float>(model.GetFloat(IDC_LIMIT));
    m_bMedian = model.GetChoice(IDC_AVERAGE) == Median ? 1 : 0;
    m_nAlongNormals = model.GetBool(IDC_ALONG_NORMALS) ? 1 : 0;
    m_nNonShrinking = model.GetBool(IDC_NON_SHRINKING) ? 1 : 0;
    // A disabled option cannot change: it keeps the command's preset.
    if (model.Field(IDC_TOPOLOGY_CHECK).enabled)
        m_nTopologyCheck = model.GetBool(IDC_TOPOLOGY_CHECK) ? 1 : 0;
    // The index is compared, not copied: any choice other than EdgeNeighbours (1) reads as 0, the
    // radius.
    if (model.Field(IDC_RADIUS).enabled)
        m_bEdgeNeighbours = model.GetChoice(IDC_RADIUS) == EdgeNeighbours ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CSmoothMetaDlg::DoModal()
{
    // The edits go into this local model, so returning on Cancel discards them with no member to
    // restore.
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
