// The glue tool's commands on single bridge elements. Those with a dialog
// ("Keep old data", or an area) run one glue routine on the chosen elements
// as one undo step and add the result in place of the first input; the
// checks for self-intersections, crossings between elements and
// intersection curves ask nothing and keep their inputs. UniteElements is
// the union that the crown and extrusion commands share.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "volume/booleans/CORVAGlueing.h"

namespace {

using orvena::document::TakeOutIntoUndo;
using orvena::platform::KeepOldDataRequest;
using orvena::platform::SingleParamRequest;

// The frame title once a union left nothing of the document's bridge.
constexpr const char* kEmptyDocumentTitle = "untitled - Orvena";
// Cross-section of the cylinder connector and the refill dialog's start value (mm²).
constexpr float kConnectorAreaMm2 = 7.0f;

// The constants below fill these fields by position. Five of the six are strings, so two swapped
// entries would still compile and show up just as wrong texts on screen.
struct CommandTexts {
    const char* caption;
    bool keepPresetFromSetting;   // false: the box starts unticked
    const char* undoLabel;
    const char* runningStatus;
    // Set on the object that is added, whereas runningStatus goes to the application's status
    // text.
    const char* resultStatus;
    const char* failureMessage;   // null: failures pass silently
};

// Falls back to the current application when the object has none of its own. The result can still
// be null, which is why SetStatus tests it.
CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void SetStatus(const CORVABase& base, const std::string& text)
{
    if (CORVAApp* app = AppOf(base))
        app->SetStatusText(text, 0);
}

// Looks at the front entry alone: the result is null for an empty selection, and also when the
// first object is no triangle mesh although a later one is. Most callers leave the null test to
// DistinctInputs.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(selection.front());
}

// Crossing points are drawn pure blue, three pixels wide.
constexpr uint32_t kCrossingColor = 255;
constexpr float kCrossingPointSize = 3.0f;

// Keeps the selection's order and its duplicates and skips everything that is not a triangle mesh.
// Callers for which a repeated mesh matters have to test for it themselves.
std::vector<CObjTriMesh*> Meshes(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            meshes.push_back(mesh);
    return meshes;
}

// The format must take the name first and the count second. A format without %d is fine, since
// printf ignores surplus arguments; such callers pass 0. Text beyond 511 characters is cut off, so
// a very long name can cost the end of the message.
std::string Formatted(const char* format, const std::string& name, int count)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name.c_str(), count);
    return text;
}

// The crossing points of a check, beside the mesh they were found on.
void AddCrossings(CORVADoc& doc, CObjTriMesh& source, std::unique_ptr<CObjPtCloud> cloud)
{
    CObjPtCloud* added = cloud.release();
    // The 1 is the value AddResult passes for keeping the source, so the checked mesh stays in the
    // document.
    doc.AddObject(&source, added, 1);
    added->SetStatus("SI points");
    added->SetColor(kCrossingColor);
    added->SetPointSize(kCrossingPointSize);
}

// The inputs of one command: none missing and none twice, so that no routine
// reads a mesh it is writing and no input leaves the document twice.
bool DistinctInputs(const std::vector<CObjTriMesh*>& inputs)
{
    // Each pointer is compared with those before it, so {c, a, c} fails at its third entry. An
    // empty list passes, yet RunOnElements reads inputs[0], so a command has to name at least one
    // mesh.
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i])
            return false;
        for (size_t j = 0; j < i; ++j)
            if (inputs[j] == inputs[i])
                return false;
    }
    return true;
}

// The keep-old-data question with the command's caption and preset; false on Cancel.
bool AskKeep(const CORVABase& owner, const CommandTexts& texts, int& keepOldData)
{
    KeepOldDataRequest request{texts.caption, 0};
    const bool ok = texts.keepPresetFromSetting ? orvena::document::AskEditParameters(owner, request)
                                                : orvena::platform::AskKeepOldData(request);
    // Copied on Cancel too, so callers must look at the return value before they use the answer.
    keepOldData = request.keepOldData;
    return ok;
}

// The undo step, the running status and the wait cursor of one command, with
// "Ready" on every way out.
class CommandRun {
public:
    // Construct this after the dialog was confirmed and before the document changes: a cancelled
    // command then opens no undo step, and the changes fall into the step opened here.
    CommandRun(CORVABase& owner, CORVADoc& doc, const CommandTexts& texts) : m_owner(owner)
    {
        doc.BeginUndoStep(texts.undoLabel);
        SetStatus(owner, texts.runningStatus);
    }
    // Being a destructor, this also covers early returns and exceptions. The wait cursor is a
    // member and so is destroyed after this body has run.
    ~CommandRun() { SetStatus(m_owner, "Ready"); }
    // A copy would report "Ready" at its own end while the original is still at work.
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

private:
    CORVABase& m_owner;
    orvena::platform::WaitCursor m_wait;
};

// Adds the result in place of the source (which leaves unless kept) with the
// result status and the source's display mode.
void AddResult(CORVADoc& doc, CObjTriMesh& source, std::unique_ptr<CObjTriMesh> result, const char* status,
               int keepOldData)
{
    // The raw pointer is kept because status and display mode are set after the document has taken
    // the mesh over. The source is also read after AddObject may have taken it out of the
    // document, so it has to outlive that call.
    CObjTriMesh* added = result.release();
    doc.AddObject(&source, added, keepOldData != 0 ? 1 : 0);
    added->SetStatus(status);
    added->SetDisplayMode(source.GetDisplayMode());
}

// Steps 2 to 6 of a dialog command once its dialog was answered: the
// routine fills an empty result; on success the result replaces inputs[0]
// and, unless kept, the first `leaving` inputs leave the document too.
// True when the result was added.
bool RunOnElements(CTovak_GlueTool& tool, const CommandTexts& texts, const std::vector<CObjTriMesh*>& inputs,
                   size_t leaving, int keepOldData, const std::function<int(CObjTriMesh& result)>& routine)
{
    // Neither the document nor inputs[0] is tested here. RunKeepCommand and RefillConnector check
    // them before they call.
    CORVADoc& doc = *tool.m_pDoc;
    CommandRun run(tool, doc, texts);
    auto result = std::make_unique<CObjTriMesh>();
    // Zero alone means success. After any other status the partly filled result is discarded, even
    // before the message appears, and the inputs stay in the document.
    if (routine(*result) != 0) {
        result.reset();
        if (texts.failureMessage)
            orvena::platform::Ui().Message(texts.failureMessage);
        return false;
    }
    AddResult(doc, *inputs[0], std::move(result), texts.resultStatus, keepOldData);
    // The count in `leaving` includes inputs[0], which AddResult has dealt with, so the loop
    // starts at 1. With {e, c} and 2 it removes c; with {c, a, b} and 1 it removes nothing more.
    if (keepOldData == 0)
        for (size_t k = 1; k < leaving && k < inputs.size(); ++k)
            TakeOutIntoUndo(doc, inputs[k]);
    return true;
}

// A whole dialog command with the keep-old-data question; true when the
// result was added.
bool RunKeepCommand(CTovak_GlueTool& tool, const CommandTexts& texts, const std::vector<CObjTriMesh*>& inputs,
                    size_t leaving, const std::function<int(CObjTriMesh& result)>& routine)
{
    // Tested before the dialog, so an unsuitable selection ends without a question. The return
    // value does not tell this case from Cancel or from a failed routine.
    if (!tool.m_pDoc || !DistinctInputs(inputs))
        return false;
    int keepOldData = 0;
    if (!AskKeep(tool, texts, keepOldData))
        return false;
    return RunOnElements(tool, texts, inputs, leaving, keepOldData, routine);
}

const CommandTexts kGlueCrown{"Glue Crown", true, "Glue Crown", "Glueing...", "Glued", nullptr};
const CommandTexts kConnectElements{"Connect Elements", true,        "Connect Elements",
                                    "Connecting...",    "Connected", "Connecting elements failed!"};
const CommandTexts kAddClawRing{"Add Claw Ring",       false,    "Add Claw Ring",
                                "Adding claw ring...", "Clawed", "Adding claw ring failed!"};
const CommandTexts kRemoveSelfIntersections{"Remove Self Intersections",
                                            true,
                                            "Remove Self Intersections",
                                            "Removing self intersections...",
                                            "Cleaned",
                                            "Removing self-intersection failed!"};
const CommandTexts kCloseConnector{"Close Connector",      true,     "Closing connector",
                                   "Closing connector...", "Closed", nullptr};
const CommandTexts kRecalcConnector{"Re-Calc Connector",          true,      "Re-Calc Connector",
                                    "Recalculating connector...", "Cleaned", "Recalculating connector failed!"};
const CommandTexts kAddCrown{"Add Crown", false, "Add Crown", "Adding crown...", "Added", nullptr};
const CommandTexts kBuildCylinder{"Build CylinderConnector",        true,       "Build CylinderConnector",
                                  "Building Cylinder Connector...", "Cylinder", "Building Cylinder failed!"};
const CommandTexts kConnectEntryCurves{"Connect Entry Curves",       true,        "Connect Entry Curves",
                                       "Connecting Entry Curves...", "Connected", "Connecting Entry Curves failed!"};
const CommandTexts kRefillConnector{"Re-Fill Connector",          false,     "Re-Calc Connector",
                                    "Recalculating connector...", "Cleaned", "Recalculating connector failed!"};
// Shared by LocalExtrusion and LocalExtrusionConnected, so both show the same dialog caption, undo
// label and messages.
const CommandTexts kLocalExtrusion{"Local Extrusion",  true,
                                   "Local Extrusion",  "Building Local Extrusion...",
                                   "Locally Extruded", "Building Local Extrusion failed!"};

}   // namespace

void CTovak_GlueTool::GlueCrown(const std::vector<CORVAObject*>& cement, const std::vector<CORVAObject*>& coping)
{
    CObjTriMesh* a = FirstMesh(cement);
    CObjTriMesh* b = FirstMesh(coping);
    // The mesh to be replaced comes first in the list. The lambda may dereference a and b because
    // it runs after DistinctInputs has rejected null and repeated meshes; the same holds for the
    // other commands that go through RunKeepCommand.
    RunKeepCommand(*this, kGlueCrown, {a, b}, 2, [&](CObjTriMesh& result) {
        // The -1 is just a filler for a tool without a monitor, where StopTimer is not called
        // either. Keeping the status in a variable lets the timer stop after a failure as well.
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
        const int status = GlueCementToCoping(*a, *b, result);
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Glueing");
        return status;
    });
}

void CTovak_GlueTool::ConnectElements(const std::vector<CORVAObject*>& element,
                                      const std::vector<CORVAObject*>& connector)
{
    CObjTriMesh* e = FirstMesh(element);
    CObjTriMesh* c = FirstMesh(connector);
    // The element is listed first, so the result takes its place, and the connector leaves with it
    // unless old data is kept.
    RunKeepCommand(*this, kConnectElements, {e, c}, 2,
                   [&](CObjTriMesh& result) { return GlueConnector(*e, nullptr, nullptr, *c, result); });
}

void CTovak_GlueTool::AddClawRing(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& element)
{
    CObjTriMesh* c = FirstMesh(connector);
    CObjTriMesh* e = FirstMesh(element);
    // The element serves as the surface to sink into and stays in the document, hence a `leaving`
    // of 1. A true result implies that m_pDoc passed its test, so the view update needs none.
    if (RunKeepCommand(*this, kAddClawRing, {c, e}, 1,
                       [&](CObjTriMesh& result) { return BuildClawRing(*c, *e, result); }))
        m_pDoc->UpdateAllViews(1);
}

void CTovak_GlueTool::RemoveSelfIntersections(const std::vector<CORVAObject*>& connector)
{
    CObjTriMesh* c = FirstMesh(connector);
    RunKeepCommand(*this, kRemoveSelfIntersections, {c}, 1,
                   [&](CObjTriMesh& result) { return InterpolateCorruptMeridians(*c, 0, result); });
}

// Closes all chosen meshes under one question and one undo step. A connector whose ends cannot be
// closed is passed over and stays in the document, while the loop goes on with the rest.
void CTovak_GlueTool::CloseConnector(const std::vector<CORVAObject*>& connectors)
{
    const std::vector<CObjTriMesh*> meshes = Meshes(connectors);
    if (!m_pDoc || meshes.empty())
        return;
    int keepOldData = 0;
    if (!AskKeep(*this, kCloseConnector, keepOldData))
        return;
    CORVADoc& doc = *m_pDoc;
    CommandRun run(*this, doc, kCloseConnector);
    for (CObjTriMesh* connector : meshes) {
        // A connector chosen twice has left with its first result.
        if (!doc.GetObjects().FindById(connector->GetId()))
            continue;
        auto result = std::make_unique<CObjTriMesh>();
        if (CloseConnectorEnds(*connector, *result) == 0)
            AddResult(doc, *connector, std::move(result), kCloseConnector.resultStatus, keepOldData);
    }
}

void CTovak_GlueTool::RecalcConnector(const std::vector<CORVAObject*>& connector)
{
    CObjTriMesh* c = FirstMesh(connector);
    RunKeepCommand(*this, kRecalcConnector, {c}, 1,
                   [&](CObjTriMesh& result) { return RemeshConnectorEnds(*c, result); });
}

// Uses a dialog of its own because it asks for an area, and that request also carries the
// keep-old-data answer. It therefore bypasses RunKeepCommand and makes the document and null tests
// itself; one input cannot be a duplicate.
void CTovak_GlueTool::RefillConnector(const std::vector<CORVAObject*>& connector)
{
    CObjTriMesh* c = FirstMesh(connector);
    if (!m_pDoc || !c)
        return;
    SingleParamRequest request{kRefillConnector.caption, "Area Size:", "mm²          ", kConnectorAreaMm2, 0};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const float area = request.value;
    RunOnElements(*this, kRefillConnector, {c}, 1, request.keepOldData,
                  [&](CObjTriMesh& result) { return RefillConnectorMesh(*c, area, result); });
}

// Goes its own way instead of through RunKeepCommand, because a union with no points left is an
// accepted outcome here and not a failure that leaves the inputs in place.
void CTovak_GlueTool::AddCrown(const std::vector<CORVAObject*>& bridge, const std::vector<CORVAObject*>& crown)
{
    CObjTriMesh* b = FirstMesh(bridge);
    CObjTriMesh* c = FirstMesh(crown);
    if (!m_pDoc || !DistinctInputs({b, c}))
        return;
    int keepOldData = 0;
    if (!AskKeep(*this, kAddCrown, keepOldData))
        return;
    CORVADoc& doc = *m_pDoc;
    CommandRun run(*this, doc, kAddCrown);
    // The union is written into a copy, so the bridge in the document keeps its shape, be it for
    // keeping or for undo.
    auto united = std::make_unique<CObjTriMesh>(*b);
    std::vector<CObjPtCloud> curves;
    UniteElements(*united, *c, curves);
    CORVAPtCloudFunc cloudFunc;
    float area = 0.0f;
    // Sums the areas of all intersection curves for the log: two curves of 3 and 4 mm² are
    // reported as 7. The value has no effect on the result.
    for (const CObjPtCloud& curve : curves)
        area += cloudFunc.EstimateEnclosedArea(curve);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Area = %f mm²\n", static_cast<double>(area));
    // With no points there is nothing to add in the bridge's place, so the bridge has to be taken
    // out explicitly; in the other branch AddResult sees to that.
    if (united->GetNumPoints() == 0) {
        united.reset();
        if (CORVAViewSet* views = doc.GetViewSet())
            views->SetFrameTitle(kEmptyDocumentTitle);
        if (keepOldData == 0)
            TakeOutIntoUndo(doc, b);
    } else {
        AddResult(doc, *b, std::move(united), kAddCrown.resultStatus, keepOldData);
    }
    // Common to both branches, since neither of them touches the crown.
    if (keepOldData == 0)
        TakeOutIntoUndo(doc, c);
}

void CTovak_GlueTool::BuildCylinderConnector(const std::vector<CORVAObject*>& connector,
                                             const std::vector<CORVAObject*>& pre,
                                             const std::vector<CORVAObject*>& post)
{
    CObjTriMesh* c = FirstMesh(connector);
    CObjTriMesh* a = FirstMesh(pre);
    CObjTriMesh* b = FirstMesh(post);
    // The connector is replaced, while pre and post are inputs to the routine and stay in the
    // document. The cross-section is fixed at 7 mm², where RefillConnector lets the user change
    // it.
    RunKeepCommand(*this, kBuildCylinder, {c, a, b}, 1, [&](CObjTriMesh& result) {
        return BuildCylinderConnectorMesh(*c, *a, *b, kConnectorAreaMm2, result);
    });
}

void CTovak_GlueTool::ConnectEntryCurves(const std::vector<CORVAObject*>& connector,
                                         const std::vector<CORVAObject*>& pre, const std::vector<CORVAObject*>& post)
{
    CObjTriMesh* c = FirstMesh(connector);
    CObjTriMesh* a = FirstMesh(pre);
    CObjTriMesh* b = FirstMesh(post);
    // Here too a `leaving` of 1 keeps pre and post in the document, whatever the answer about old
    // data.
    RunKeepCommand(*this, kConnectEntryCurves, {c, a, b}, 1,
                   [&](CObjTriMesh& result) { return BuildConnectorFromEntryCurves(*c, *a, *b, result); });
}

void CTovak_GlueTool::LocalExtrusion(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& pre,
                                     const std::vector<CORVAObject*>& post)
{
    CObjTriMesh* c = FirstMesh(connector);
    CObjTriMesh* a = FirstMesh(pre);
    CObjTriMesh* b = FirstMesh(post);
    // With a `leaving` of 3, pre and post go together with the connector unless old data is kept;
    // the result takes the connector's place.
    RunKeepCommand(*this, kLocalExtrusion, {c, a, b}, 3,
                   [&](CObjTriMesh& result) { return LocalRemeshing(*c, *a, *b, result); });
}

void CTovak_GlueTool::LocalExtrusionConnected(const std::vector<CORVAObject*>& connector,
                                              const std::vector<CORVAObject*>& pre,
                                              const std::vector<CORVAObject*>& post)
{
    CObjTriMesh* c = FirstMesh(connector);
    CObjTriMesh* a = FirstMesh(pre);
    CObjTriMesh* b = FirstMesh(post);
    // The union is made inside the routine, so its work starts after the dialog was confirmed and
    // runs under the wait cursor. It goes into a local copy of pre, which is freed when the
    // routine returns, and the original meshes are passed along beside it.
    RunKeepCommand(*this, kLocalExtrusion, {c, a, b}, 3, [&](CObjTriMesh& result) {
        CObjTriMesh united(*a);
        std::vector<CObjPtCloud> curves;
        UniteElements(united, *b, curves);
        return LocalRemeshingUnited(united, *c, *a, *b, result);
    });
}

void CTovak_GlueTool::CheckSelfIntersections(const std::vector<CORVAObject*>& objects)
{
    const std::vector<CObjTriMesh*> meshes = Meshes(objects);
    if (!m_pDoc || meshes.empty())
        return;
    CORVADoc& doc = *m_pDoc;
    doc.BeginUndoStep("Self Intersection");
    orvena::platform::WaitCursor wait;
    SetStatus(*this, "Checking for self intersections...");
    CORVAMeshFunc meshFunc;
    for (CObjTriMesh* mesh : meshes) {
        auto cloud = std::make_unique<CObjPtCloud>();
        // The sign of the result picks the branch, but the number shown is the cloud's point
        // count. That count has to be read before AddCrossings, which takes the cloud away.
        const int found = meshFunc.FindSelfIntersections(*mesh, cloud.get());
        if (found > 0) {
            orvena::platform::Ui().Message(
                Formatted("%s: %d self intersections", mesh->GetName(), static_cast<int>(cloud->GetNumPoints())));
            AddCrossings(doc, *mesh, std::move(cloud));
        } else if (found == 0) {
            orvena::platform::Ui().Message(Formatted("%s: 0 self intersections", mesh->GetName(), 0));
        } else {
            // A search that could not run has found nothing: saying 0 would
            // pass the mesh as clean.
            orvena::platform::Ui().Message(Formatted("%s: checking for self intersections failed", mesh->GetName(), 0));
        }
    }
    // Set by hand, as the checking commands do not use CommandRun. An early return added after the
    // running status was set would have to restore it too.
    SetStatus(*this, "Ready");
}

// Tests each unordered pair once, so four distinct meshes give six searches. The points found are
// added beside the first mesh of the pair, and there is no message box.
void CTovak_GlueTool::CheckMutualIntersections(const std::vector<CORVAObject*>& objects)
{
    const std::vector<CObjTriMesh*> meshes = Meshes(objects);
    if (!m_pDoc || meshes.size() < 2)
        return;
    CORVADoc& doc = *m_pDoc;
    doc.BeginUndoStep("Self intersection");
    orvena::platform::WaitCursor wait;
    SetStatus(*this, "Checking for self intersections...");
    for (size_t i = 0; i < meshes.size(); ++i)
        for (size_t j = i + 1; j < meshes.size(); ++j) {
            // A mesh chosen twice would otherwise be searched against itself, which is the task of
            // CheckSelfIntersections.
            if (meshes[i] == meshes[j])
                continue;
            auto cloud = std::make_unique<CObjPtCloud>();
            if (FindMutualIntersections(*meshes[i], *meshes[j], cloud.get()) > 0)
                AddCrossings(doc, *meshes[i], std::move(cloud));
        }
    SetStatus(*this, "Ready");
}

void CTovak_GlueTool::IntersectionCurves(const std::vector<CORVAObject*>& mesh1, const std::vector<CORVAObject*>& mesh2)
{
    CObjTriMesh* a = FirstMesh(mesh1);
    CObjTriMesh* b = FirstMesh(mesh2);
    // One mesh given in both places is turned away before an undo step is opened.
    if (!m_pDoc || !a || !b || a == b)
        return;
    CORVADoc& doc = *m_pDoc;
    doc.BeginUndoStep("Intersection Curves");
    orvena::platform::WaitCursor wait;
    SetStatus(*this, "Intersecting...");
    CORVAGlueing glueing;
    std::vector<CObjPtCloud> curves;
    if (glueing.FindIntersectionCurves(*a, *b, curves) != 0) {
        orvena::platform::Ui().Message("Intersection failed!");
        SetStatus(*this, "Ready");
        return;
    }
    for (size_t i = 0; i < curves.size(); ++i) {
        // The curves live in a local vector, so each one is copied to an object of its own that
        // the document can hold on to after this function returns.
        auto* added = new CObjPtCloud(curves[i]);
        doc.AddObject(a, added, 1);
        char name[32];
        // Numbered from 0 within one run, so a second run produces the same names again.
        std::snprintf(name, sizeof name, "Cloud %d", static_cast<int>(i));
        added->SetName(name);
        added->SetStatus("Intersected");
        added->SetDisplayMode(dispPolyline);
        // Or-ed in, so that the other draw flags of the cloud stay as they are.
        added->m_cDrawFlags |= CObjPtCloud::drawClosed;
    }
    SetStatus(*this, "Ready");
}

// Merges other into mesh, which is input and output at once, so a caller that still needs the
// original must pass a copy, as AddCrown and LocalExtrusionConnected do. An empty curves list
// afterwards tells the caller that no intersection curve was found.
int CTovak_GlueTool::UniteElements(CObjTriMesh& mesh, CObjTriMesh& other, std::vector<CObjPtCloud>& curves)
{
    CORVAGlueing glueing;
    glueing.MergeAlongIntersection(mesh, mesh, other);
    // Emptied first, so that curves left over from the caller cannot satisfy the test below. The
    // new ones come from the same glueing object that did the merge, so this has to follow it.
    curves.clear();
    glueing.GetIntersectionCurves(curves);
    // Parts are removed just when the merge yielded a curve. Without one the two surfaces were not
    // joined, and the mesh stays as the merge left it.
    if (!curves.empty()) {
        CORVAMeshFunc meshFunc;
        meshFunc.RemoveOutlierParts(mesh, mesh, -1);
    }
    return 0;
}
