#include "modelling/WaxToolCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::modelling {

namespace {

// The tool on the first selected object; nothing opens unless it is a mesh.
void OpenCastTool(CORVADoc& doc, bool contactPoints)
{
    auto* modelled = doc.m_Selection1.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(doc.m_Selection1[0]);
    if (!modelled)
        return;
    auto* tool = new CORVAMeshModellingDlg;
    tool->m_bContactMode = contactPoints ? 1 : 0;
    tool->m_pModelledObject = modelled;
    CORVAObject* fixed = doc.FindFixedModel(true);
    tool->m_pFixedModel = fixed != modelled ? dynamic_cast<CObjTriMesh*>(fixed) : nullptr;
    tool->Create(CORVAMeshModellingDlg::TemplateId);
    tool->ShowWindow();
}

}   // namespace

void RegisterWaxToolDispatch()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(
        cmd::FinalizeCastObject, [](CORVADoc& doc) { OpenCastTool(doc, false); }, false);
    CORVADispatcher::Register(
        cmd::EditContactPoints, [](CORVADoc& doc) { OpenCastTool(doc, true); }, false);
    CORVADualContour::SetModellingToolOpener([](CObjTriMesh& mesh) { CORVAMeshModellingDlg::OpenOnMesh(mesh); });
}

}   // namespace orvena::modelling
