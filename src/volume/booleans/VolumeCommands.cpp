#include "volume/booleans/VolumeCommands.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "volume/booleans/CNRT_Main.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetPolyline.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::volume {
namespace {

// A command on two sets: at stage 1 it gathers the second set into
// selection 2 (leaving out the first set) and runs again at stage 2, which
// runs the operation; every stage but the first redraws.
void RegisterWithSecondSelection(int commandId, const std::string& prompt, int kind, int mode,
                                 std::function<void(CORVADoc&)> run)
{
    CORVADispatcher::Register(
        commandId,
        [commandId, prompt, kind, mode, run](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun(prompt, {kind}, commandId, 2, mode, &doc.m_Selection1);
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
    using BooleCommand = void (CORVABoole::*)(const std::vector<CORVAObject*>&, const std::vector<CORVAObject*>&);
    const std::pair<int, BooleCommand> twoMeshCommands[] = {
        {cmd::IntersectMeshes, &CORVABoole::IntersectCommand},
        {cmd::UniteMeshes, &CORVABoole::UniteCommand},
        {cmd::SubtractMeshes, &CORVABoole::SubtractCommand},
        {cmd::IntersectionCurves, &CORVABoole::IntersectionCurvesCommand},
    };
    for (const auto& [id, command] : twoMeshCommands) {
        const BooleCommand run = command;
        RegisterWithSecondSelection(id, "Select Mesh2", kindTriMesh, 1, [run](CORVADoc& doc) {
            CORVABoole boole;
            (boole.*run)(doc.m_Selection1, doc.m_Selection2);
        });
    }
    RegisterWithSecondSelection(cmd::PolygonsOfTriangle, "Select Curves", kindPtCloud, 0, [](CORVADoc& doc) {
        CORVABoole().PolygonsOfTriangleCommand(doc.m_Selection1, doc.m_Selection2);
    });
    CORVADispatcher::Register(cmd::OffsetPolyline,
                              [](CORVADoc& doc) { CORVAOffsetPolyline().OffsetPolylineCommand(doc.m_Selection1); });
    RegisterWithSecondSelection(cmd::ClipMeshAlongCurve, "Select Polyline", kindPtCloud, 1, [](CORVADoc& doc) {
        CNRT_Main().ClipMeshCommand(FirstOf(doc.m_Selection2), FirstOf(doc.m_Selection1));
    });
    RegisterWithSecondSelection(cmd::OffsetMeshShell, "Select Outer Mesh", kindTriMesh, 1, [](CORVADoc& doc) {
        CNRT_Main().OffsetMeshCommand(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
    });
}

}   // namespace orvena::volume
