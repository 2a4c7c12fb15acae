#include "document/CORVADispatcher.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "document/CCutFenceDlg.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "fitting/CCalcFitCircle.h"
#include "fitting/CCalcFitCone.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/CCalcFitSphere.h"
#include "fitting/CCalcMinMaxCircle.h"
#include "fitting/CCalcMinMaxCone.h"
#include "fitting/CCalcMinMaxCylinder.h"
#include "fitting/CCalcMinMaxLine.h"
#include "fitting/CCalcMinMaxLine3D.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/CCalcMinMaxSphere.h"
#include "fitting/CDetectCylinder.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "fitting/CORVADetectLine.h"
#include "fitting/CORVAFitElements.h"
#include "fitting/CORVASplineFunc.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAConnectPolylines.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/meshing/CORVAMeshingDelaunay.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/meshing/CORVAProjectCurve.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "mesh/repair/CFillHolesManualDlg.h"
#include "mesh/repair/CORVACloudRay.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "pointcloud/CORVASortPoints.h"

namespace {

namespace cmd = orvena::document::cmd;

using orvena::document::CaseEnd;
using orvena::document::CaseNeeds;
using orvena::document::CasePattern;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;

// A case of the built-in table that has no record of its own yet.
struct Binding {
    CORVADispatcher::Handler handler;
    bool redrawAfter = true;
};

CORVAObject* FirstOf(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

// A command on two sets of objects. At stage 1 (the first set stored in
// selection 1) it gathers the second set into selection 2 under its prompt;
// the gathering runs the dispatcher again at stage 2, at once for a single
// candidate, else when the selection dialog is confirmed. At stage 2 it runs
// and redraws; at any other stage it only redraws.
struct SecondSet {
    std::string prompt;
    int kind;
    int mode;   // 1: exactly one object
    bool leavesOutFirstSet;
};

Binding TwoStage(int commandId, SecondSet second, std::function<void(CORVADoc&)> run)
{
    return {[commandId, second, run](CORVADoc& doc) {
                if (doc.m_nSelectionSlot == 1) {
                    doc.SelectObjectsAndRun(second.prompt, {second.kind}, commandId, 2, second.mode,
                                            second.leavesOutFirstSet ? &doc.m_Selection1 : nullptr);
                    return;
                }
                if (doc.m_nSelectionSlot == 2)
                    run(doc);
                doc.UpdateAllViews(1);
            },
            false};
}

std::map<int, Binding> BuiltInBindings()
{
    std::map<int, Binding> table;
    table[cmd::MeshingDelaunay] = {[](CORVADoc& doc) { CORVAMeshingDelaunay().OnMeshCloudDelaunay(doc.m_Selection1); },
                                   true};
    table[cmd::MeshPolygon] = {[](CORVADoc& doc) { CORVAMeshPolygon().OnMeshPolygons(doc.m_Selection1); }, true};
    table[cmd::MeshPixelArray] = {[](CORVADoc& doc) { CORVAMeshPoints().OnMeshPixelArray(doc.m_Selection1); }, true};
    table[cmd::PreprocessPixelArray] = {[](CORVADoc& doc) {
                                            CORVAMeshPoints().OnPreprocessPixelArray(doc.m_Selection1);
                                        },
                                        true};
    table[cmd::MeshPolylinesBestWeight] =
        TwoStage(cmd::MeshPolylinesBestWeight, {"Select 2nd Curve", kindPtCloud, 1, true}, [](CORVADoc& doc) {
            CORVAMWTriangulation().OnMeshPolylines(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
        });
    // With fewer than two objects there is nothing to join and no redraw.
    table[cmd::MeshPolylines] = {[](CORVADoc& doc) {
                                     if (doc.m_Selection1.size() < 2)
                                         return;
                                     CORVAMeshingStructured().OnMeshPolylines(doc.m_Selection1);
                                     doc.UpdateAllViews(1);
                                 },
                                 false};
    // The triangulator lives on the heap: on success the point-moving tool
    // takes it over, on every other path it is deleted here.
    table[cmd::MeshSlices] = {[](CORVADoc& doc) {
                                  auto triangulator = std::make_unique<CStructuredTriangulation>();
                                  triangulator->m_pDoc = &doc;
                                  if (triangulator->OnMeshSlices(doc.m_Selection1))
                                      static_cast<void>(triangulator.release());
                              },
                              true};
    // The mesh is the first object of the first set; the polyline, one
    // object chosen from the others, the second set.
    table[cmd::ConnectPolyline] =
        TwoStage(cmd::ConnectPolyline, {"Select Polyline", kindPtCloud, 1, true}, [](CORVADoc& doc) {
            CORVAConnectPolylines().OnConnectPolyline(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
        });
    // Cloud meshing on the selected clouds.
    for (const int id : {cmd::MeshCloud, cmd::MeshCloudMeshing})
        table[id] = {[](CORVADoc& doc) { CORVAMeshing().OnMeshCloud(doc.m_Selection1); }, true};
    table[cmd::InterpolateCloud] = {[](CORVADoc& doc) { CORVAMeshing().OnInterpolateCloud(doc.m_Selection1); }, true};
    table[cmd::MeshCloudMeta] = {[](CORVADoc& doc) { CORVAMeshing().OnMeshCloudMeta(doc.m_Selection1); }, true};
    // Patch Mesh: with one selected mesh it asks for the cloud of samples.
    const Binding patchMesh = TwoStage(cmd::PatchMesh, {"Select Cloud", kindPtCloud, 1, true}, [](CORVADoc& doc) {
        CORVAMeshing().OnPatchMesh(FirstOf(doc.m_Selection1), FirstOf(doc.m_Selection2));
    });
    table[cmd::PatchMesh] = {[patchMesh](CORVADoc& doc) {
                                 const bool oneMesh = doc.m_Selection1.size() == 1 && doc.m_Selection1[0] &&
                                                      doc.m_Selection1[0]->GetKind() == kindTriMesh;
                                 if (doc.m_nSelectionSlot == 1 && !oneMesh)
                                     return;
                                 patchMesh.handler(doc);
                             },
                             false};
    // The mesh is the first object of the first set; the curves, any number
    // of clouds, the second set.
    table[cmd::ClipMeshWithCurve] =
        TwoStage(cmd::ClipMeshWithCurve, {"Select Curve", kindPtCloud, 0, true}, [](CORVADoc& doc) {
            CORVAClipMesh().OnClipMeshWithCurve(FirstOf(doc.m_Selection1), doc.m_Selection2);
        });
    // The curves or clouds are the first set; the mesh, one object chosen
    // from the others, the second.
    table[cmd::ProjectCurveOntoMesh] =
        TwoStage(cmd::ProjectCurveOntoMesh, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAClipMesh().OnProjectCurveOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    table[cmd::ProjectPointsOntoMesh] =
        TwoStage(cmd::ProjectPointsOntoMesh, {"Select Mesh", kindTriMesh, 1, true}, [](CORVADoc& doc) {
            CORVAProjectCurve().OnProjectPointsOntoMesh(doc.m_Selection1, FirstOf(doc.m_Selection2));
        });
    table[cmd::TriangulationNoOp] = {[](CORVADoc&) { CORVAMWTriangulation().OnTriangulationCommand(); }, true};
    return table;
}

// One bound case: its record, its handler and how often its id was bound.
struct Entry {
    CommandCase record;
    CORVADispatcher::CaseHandler handler;
};

struct Bindings {
    std::map<int, std::shared_ptr<const Entry>> cases;
    std::map<int, int> counts;
    std::map<int, int> builtIn;   // how often the built-in table binds each id
};

CORVADispatcher::CaseHandler FromLegacy(CORVADispatcher::Handler handler, bool redrawAfter)
{
    return [handler = std::move(handler), redrawAfter](CORVADoc& doc) {
        handler(doc);
        return redrawAfter ? CaseEnd::Leave : CaseEnd::Return;
    };
}

CommandCase LegacyRecord(int commandId, bool redrawAfter)
{
    CommandCase record;
    record.id = commandId;
    record.ending = redrawAfter ? "leaves" : "returns";
    return record;
}

void Put(Bindings& bindings, CommandCase record, CORVADispatcher::CaseHandler handler)
{
    const int id = record.id;
    bindings.cases[id] = std::make_shared<const Entry>(Entry{std::move(record), std::move(handler)});
    ++bindings.counts[id];
}

Bindings& Table()
{
    static Bindings bindings = [] {
        Bindings b;
        for (auto& [id, binding] : BuiltInBindings())
            Put(b, LegacyRecord(id, binding.redrawAfter), FromLegacy(std::move(binding.handler), binding.redrawAfter));
        orvena::document::cases::CaseList list;
        orvena::document::cases::AddBuiltInCases(list);
        for (auto& c : list)
            Put(b, std::move(c.record), std::move(c.handler));
        b.builtIn = b.counts;
        return b;
    }();
    return bindings;
}

// The selections a case needs at the document's stage: the primary one, and
// for a request case every selection up to the stage it has reached.
bool HasNeededSelections(CORVADoc& doc, const CommandCase& record)
{
    if (record.needs == CaseNeeds::Nothing)
        return true;
    int needed = 1;
    if (record.pattern == CasePattern::Request) {
        const int last = static_cast<int>(record.requests.size()) + 1;
        needed = std::clamp(doc.m_nSelectionSlot, 1, std::max(1, last));
    }
    for (int slot = 1; slot <= needed; ++slot) {
        const std::vector<CORVAObject*>* selection = doc.GetSelection(slot);
        if (!selection || selection->empty())
            return false;
    }
    return true;
}

}   // namespace

void CORVADispatcher::Bind(CommandCase record, CaseHandler handler)
{
    if (!handler) {
        Unregister(record.id);
        return;
    }
    Put(Table(), std::move(record), std::move(handler));
}

void CORVADispatcher::Register(int commandId, Handler handler, bool redrawAfter)
{
    if (!handler) {
        Unregister(commandId);
        return;
    }
    Put(Table(), LegacyRecord(commandId, redrawAfter), FromLegacy(std::move(handler), redrawAfter));
}

void CORVADispatcher::Unregister(int commandId) { Table().cases.erase(commandId); }

bool CORVADispatcher::IsRegistered(int commandId) { return Table().cases.count(commandId) != 0; }

const CommandCase* CORVADispatcher::Record(int commandId)
{
    const auto it = Table().cases.find(commandId);
    return it == Table().cases.end() ? nullptr : &it->second->record;
}

std::vector<int> CORVADispatcher::BoundIds()
{
    std::vector<int> ids;
    ids.reserve(Table().cases.size());
    for (const auto& [id, entry] : Table().cases)
        ids.push_back(id);
    return ids;
}

int CORVADispatcher::BindCount(int commandId)
{
    const auto it = Table().counts.find(commandId);
    return it == Table().counts.end() ? 0 : it->second;
}

void CORVADispatcher::BeginStartUp() { Table().counts = Table().builtIn; }

std::vector<std::string> CORVADispatcher::CheckBindings(const std::vector<int>& ids)
{
    std::vector<std::string> problems;
    for (const int id : ids) {
        const bool bound = IsRegistered(id);
        const int count = BindCount(id);
        if (!bound)
            problems.push_back("Command " + std::to_string(id) + " is not bound");
        else if (count != 1)
            problems.push_back("Command " + std::to_string(id) + " is bound " + std::to_string(count) + " times");
    }
    return problems;
}

bool CORVADispatcher::Dispatch(CORVADoc& doc)
{
    const int id = doc.m_nCommandId;
    const auto& cases = Table().cases;
    const auto it = id >= FirstCommandId && id <= LastCommandId ? cases.find(id) : cases.end();
    if (it == cases.end()) {
        doc.UpdateAllViews(1);
        return false;
    }
    // Held: the case may rebind commands or gather a further selection
    // whose dispatch reaches this table again.
    const std::shared_ptr<const Entry> entry = it->second;
    doc.DropStaleSelections();
    if (!HasNeededSelections(doc, entry->record)) {
        GetMonitor()->Log("Command " + std::to_string(id) + ": nothing selected at stage " +
                          std::to_string(doc.m_nSelectionSlot) + "\n");
        doc.UpdateAllViews(1);
        return false;
    }
    if (entry->handler(doc) == CaseEnd::Leave)
        doc.UpdateAllViews(1);
    return true;
}

const orvena::document::CaseRequest* CORVADispatcher::RequestAt(const CommandCase& record, int stage)
{
    for (const auto& request : record.requests)
        if (request.atStage == stage)
            return &request;
    return nullptr;
}

CaseEnd CORVADispatcher::Ask(CORVADoc& doc, const CommandCase& record)
{
    const orvena::document::CaseRequest* request = RequestAt(record, doc.m_nSelectionSlot);
    if (!request)
        return CaseEnd::Return;
    // The objects to leave out, copied: the nested dispatch may store a
    // new selection while the gathering still reads them.
    std::vector<CORVAObject*> leaveOut;
    switch (request->leaveOut) {
    case LeaveOut::None:
        break;
    case LeaveOut::Primary:
        leaveOut = doc.m_Selection1;
        break;
    case LeaveOut::Secondary:
        leaveOut = doc.m_Selection2;
        break;
    case LeaveOut::PrimaryAndSecondary:
        leaveOut = doc.m_Selection1;
        leaveOut.insert(leaveOut.end(), doc.m_Selection2.begin(), doc.m_Selection2.end());
        break;
    }
    doc.SelectObjectsAndRun(request->prompt, request->kinds, record.id, request->atStage + 1, request->mode,
                            request->leaveOut == LeaveOut::None ? nullptr : &leaveOut);
    return CaseEnd::Return;
}

CORVADispatcher::CaseHandler CORVADispatcher::Staged(const CommandCase& record, CaseHandler finalStage)
{
    const int last = static_cast<int>(record.requests.size()) + 1;
    return [record, last, finalStage = std::move(finalStage)](CORVADoc& doc) {
        if (RequestAt(record, doc.m_nSelectionSlot))
            return Ask(doc, record);
        if (doc.m_nSelectionSlot == last)
            return finalStage(doc);
        return CaseEnd::Leave;
    };
}

void DispatchCommand(CORVADoc* doc)
{
    if (doc)
        CORVADispatcher::Dispatch(*doc);
}
