/*
 * Connects two document commands and the voxel subsystem's slot to one tool window. The commands
 * run through a shared opener that differs only in the contact mode flag, while the slot passes
 * its mesh straight to the tool and touches no selection.
 */
#include "modelling/WaxToolCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::modelling {

namespace {

// The tool on the first selected object, which must be a mesh; no object
// list is handed over. The fixed model is "GingivaModel" before
// "FixedModel", never the modelled mesh itself.
orvena::document::CaseEnd OpenCastTool(CORVADoc& doc, bool contactPoints)
{
    // Only element 0 counts: an empty selection and a first object of another type both give null,
    // and the command then ends without a tool, even if a mesh follows later in the selection.
    auto* modelled = doc.m_Selection1.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(doc.m_Selection1[0]);
    if (!modelled)
        return orvena::document::CaseEnd::Return;
    auto* tool = new CORVAMeshModellingDlg;
    tool->m_bContactMode = contactPoints ? 1 : 0;
    tool->m_pModelledObject = modelled;
    CORVAObject* fixed = doc.FindFixedModel(true);
    // If the search returns the modelled mesh itself, the tool gets no fixed model; no second
    // candidate is tried.
    tool->m_pFixedModel = fixed != modelled ? dynamic_cast<CObjTriMesh*>(fixed) : nullptr;
    tool->Create(CORVAMeshModellingDlg::TemplateId);
    tool->ShowWindow();
    return orvena::document::CaseEnd::Return;
}

orvena::document::CommandCase CastToolRecord(int id)
{
    return orvena::document::ToolRecord(id, "modelling", "CORVAMeshModellingDlg", CORVAMeshModellingDlg::TemplateId);
}

}   // namespace

void RegisterWaxToolDispatch()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Bind(CastToolRecord(cmd::FinalizeCastObject),
                          [](CORVADoc& doc) { return OpenCastTool(doc, false); });
    CORVADispatcher::Bind(CastToolRecord(cmd::EditContactPoints),
                          [](CORVADoc& doc) { return OpenCastTool(doc, true); });
    CORVADualContour::SetModellingToolOpener([](CObjTriMesh& mesh) { CORVAMeshModellingDlg::OpenOnMesh(mesh); });
}

}   // namespace orvena::modelling
