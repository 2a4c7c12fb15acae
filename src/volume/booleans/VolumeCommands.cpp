/*
 * Connects command ids to the meshing, offset and Boolean code. Commands that need one selection
 * are bound directly to a method, while those that need a second group get a record with the
 * request for it and a function that runs on the document. Nothing is computed at registration;
 * the bound functions read the document's two selections when they are called. They therefore must
 * not hold references to locals of the registering function.
 */
#include "volume/booleans/VolumeCommands.h"

#include <functional>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "document/cases/TwoStepCase.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "volume/booleans/CNRT_Main.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetPolyline.h"
#include "volume/grids/CORVADualContour.h"

namespace orvena::volume {
namespace {

using orvena::document::BindSelectionCall;
using orvena::document::LeaveOut;
using orvena::document::Request;
using orvena::document::RequestRecord;
using orvena::document::WithAlgorithm;
using orvena::document::cases::BindTwoStep;
using orvena::document::cases::FirstOf;

}   // namespace

void RegisterVolumeDispatch()
{
    namespace cmd = orvena::document::cmd;
    // The text beside each method pointer names the same method. The compiler does not compare the
    // two, so a renamed method needs both changed.
    BindSelectionCall<CORVAMeshPoints>(cmd::MeshCloudImplicit, "meshing", "CORVAMeshPoints::OnMeshCloudImplicit",
                                       &CORVAMeshPoints::OnMeshCloudImplicit);
    BindSelectionCall<CORVADualContour>(cmd::Remeshing, "meshing", "CORVADualContour::OnRemeshing",
                                        &CORVADualContour::OnRemeshing);
    BindSelectionCall<CORVAOffsetPolyline>(cmd::OffsetPolyline, "boolean", "CORVAOffsetPolyline::OffsetPolylineCommand",
                                           &CORVAOffsetPolyline::OffsetPolylineCommand);

    // Each command reads the first object of either group and chooses its
    // own Boolean mode.
    using BooleCommand = void (CORVABoole::*)(const std::vector<CORVAObject*>&, const std::vector<CORVAObject*>&);
    // The four mesh commands share one signature and one request, so a table row holds all that
    // differs: id, name and method. A further command of this shape needs only a new row.
    struct BooleCase {
        int id;
        const char* call;
        BooleCommand command;
    };
    const BooleCase meshCases[] = {
        {cmd::IntersectMeshes, "CORVABoole::IntersectCommand", &CORVABoole::IntersectCommand},
        {cmd::UniteMeshes, "CORVABoole::UniteCommand", &CORVABoole::UniteCommand},
        {cmd::SubtractMeshes, "CORVABoole::SubtractCommand", &CORVABoole::SubtractCommand},
        {cmd::IntersectionCurves, "CORVABoole::IntersectionCurvesCommand", &CORVABoole::IntersectionCurvesCommand},
    };
    for (const BooleCase& c : meshCases) {
        // Copied into a local so that the lambda can hold the method pointer by value. The table
        // and c are gone once registration returns, and a captured reference to them would dangle
        // when the command runs.
        const BooleCommand command = c.command;
        BindTwoStep(RequestRecord(c.id, "boolean", {Request(1, "Select Mesh2", {kindTriMesh}, 1, LeaveOut::Primary)},
                                  c.call),
                    [command](CORVADoc& doc) {
                        WithAlgorithm<CORVABoole>(doc, [&](CORVABoole& b) {
                            (b.*command)(doc.m_Selection1, doc.m_Selection2);
                        });
                    });
    }
    // Stays out of the table because it asks for point clouds instead of meshes and its request
    // has other values. Like the table's commands, it receives both groups whole.
    BindTwoStep(RequestRecord(cmd::PolygonsOfTriangle, "boolean",
                              {Request(1, "Select Curves", {kindPtCloud}, 0, LeaveOut::Primary)},
                              "CORVABoole::PolygonsOfTriangleCommand"),
                [](CORVADoc& doc) {
                    WithAlgorithm<CORVABoole>(doc, [&](CORVABoole& b) {
                        b.PolygonsOfTriangleCommand(doc.m_Selection1, doc.m_Selection2);
                    });
                });
    // The polyline goes first, the mesh second; a polyline of the first
    // group is offered too.
    BindTwoStep(RequestRecord(cmd::ClipMeshAlongCurve, "boolean",
                              {Request(1, "Select Polyline", {kindPtCloud}, 1, LeaveOut::None)},
                              "CNRT_Main::ClipMeshCommand"),
                [](CORVADoc& doc) {
                    WithAlgorithm<CNRT_Main>(doc, [&](CNRT_Main& n) {
                        // The arguments are swapped against the order of selection: with mesh M
                        // chosen first and polyline P second, the call is ClipMeshCommand(P, M).
                        // FirstOf passes on one object of each group.
                        n.ClipMeshCommand(FirstOf(doc.m_Selection2), FirstOf(doc.m_Selection1));
                    });
                });
    BindTwoStep(RequestRecord(cmd::OffsetMeshShell, "boolean",
                              {Request(1, "Select Outer Mesh", {kindTriMesh}, 1, LeaveOut::Primary)},
                              "CNRT_Main::OffsetMeshCommand"),
                [](CORVADoc& doc) {
                    WithAlgorithm<CNRT_Main>(doc, [&](CNRT_Main& n) {
                        // Here the order of selection is kept, unlike in the clipping above: the
                        // mesh of the first group comes first, the outer mesh asked for second.
                        n.OffsetMeshCommand(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
                    });
                });
}

}   // namespace orvena::volume
