#include "volume/booleans/VolumeCommands.h"

#include <functional>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "volume/booleans/CNRT_Main.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::volume {
namespace {

// A command on the primary selection and one more object: at stage 1 it
// gathers the second object (of `kind`, never one of the first set) under
// its prompt into selection 2, at stage 2 it runs; every stage but the
// first redraws.
void RegisterWithSecondObject(int commandId, const char* prompt, int kind, std::function<void(CORVADoc&)> run)
{
    const std::string title = prompt;
    CORVADispatcher::Register(
        commandId,
        [commandId, title, kind, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(title, {kind}, commandId, 2, 1, &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot == 2)
                run(doc);
            doc.UpdateAllViews(1);
        },
        false);
}

CORVAObject* FirstOf(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

}   // namespace

void RegisterVolumeDispatch()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(cmd::Remeshing, [](CORVADoc& doc) { CORVADualContour().OnRemeshing(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::MeshCloudImplicit,
                              [](CORVADoc& doc) { CORVAMeshPoints().OnMeshCloudImplicit(doc.m_Selection1); });
    RegisterWithSecondObject(cmd::ClipMeshAlongCurve, "Select Polyline", kindPtCloud, [](CORVADoc& doc) {
        CNRT_Main().ClipMeshCommand(FirstOf(doc.m_Selection2), FirstOf(doc.m_Selection1));
    });
    RegisterWithSecondObject(cmd::OffsetMeshShell, "Select Outer Mesh", kindTriMesh, [](CORVADoc& doc) {
        CNRT_Main().OffsetMeshCommand(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
    });
}

}   // namespace orvena::volume
