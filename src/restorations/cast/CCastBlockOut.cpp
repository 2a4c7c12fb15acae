// Block-out of the work model: the entry operations and their steps.
#include "restorations/cast/CCastBlockOut.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/ModelDialog.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"
#include "restorations/cast/CCastExposeUCDlg.h"
#include "restorations/cast/CCastImproveModel.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// Ids into the program's string table; the English text given beside each id at its use is the
// fallback.
constexpr int kBlockingOutFailedString = 196;
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kFinalizingString = 215;
constexpr int kBlockOutString = 283;
constexpr int kFewTrianglesString = 285;
constexpr int kBorderedString = 286;
constexpr int kGingivaFailedString = 343;
constexpr int kUncoveredString = 5394;
constexpr const char* kUncoveredEnglish =
    "The blocked model leaves %d vertices of the work model outside, up to %.2f mm.\n"
    "They are marked in \"%s\": block them out by hand.";

constexpr const char* kWorkModel = "WorkModel";
constexpr const char* kBlockedModel = "BlockedModel";
constexpr const char* kFixedModel = "FixedModel";
constexpr const char* kSegInfo = "SegInfoCld";
constexpr const char* kGingivaMask = "GingivaMask";
constexpr const char* kInsertionDir = "InsertionDir";

// Decimation of a model the expose-undercuts tool edited.
constexpr float kDecimationTolerance = 0.005f;
constexpr int kDecimationPasses = 3;
constexpr uint8_t kDecimationLimit = 20;

// The marks of uncovered work vertices: red points, drawn large.
constexpr uint32_t kFlawsColour = 0x0000FF;
constexpr float kFlawsPointSize = 6.0f;

constexpr int kBlockedDrawStyle = 1;
constexpr int kFixedDrawStyle = 2;
// The integer attribute the expose-undercuts tool leaves on its result.
constexpr int32_t kExposedAttribute = 1;

// Copies the tags by vertex index, so they can only be put back on a mesh whose vertices keep
// their order.
std::vector<int32_t> SaveVertexTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags(mesh.m_vPoints.size());
    for (size_t i = 0; i < tags.size(); ++i)
        tags[i] = mesh.m_vPoints[i].tag;
    return tags;
}

void RestoreVertexTags(CObjTriMesh& mesh, const std::vector<int32_t>& tags)
{
    // Bounded by both sizes: vertices added since the save keep their present tags, and saved tags
    // without a vertex are dropped.
    for (size_t i = 0; i < tags.size() && i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].tag = tags[i];
}

CObjTriMesh* FindMesh(CORVADoc* doc, const char* name)
{
    // An object of that name which is not a triangle mesh gives null, just as a missing one does,
    // so callers need a single test.
    return doc ? dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(name)) : nullptr;
}

void DeleteByName(CORVADoc& doc, const char* name)
{
    if (CORVAObject* object = doc.GetObjects().FindByName(name))
        doc.GetObjects().DeleteById(object->GetId());
}

}   // namespace

// ---- the draft-angle dialog ----------------------------------------------------------------

orvena::platform::DialogModel CCastBlockOutDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_DRAFT_ANGLE, "Draft Angle:", m_fDraftAngle);
    return model;
}

void CCastBlockOutDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Read under the same control id that MakeModel adds the field with; the two must change
    // together.
    m_fDraftAngle = static_cast<float>(model.GetFloat(IDC_DRAFT_ANGLE));
}

bool CCastBlockOutDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

// ---- block-out ------------------------------------------------------------------------------

CCastBlockOut::CCastBlockOut() = default;

CCastBlockOut::~CCastBlockOut() = default;

void CCastBlockOut::ShowMessage(int stringId, const char* fallback) { ShowTableMessage(stringId, fallback); }

// Sets status text and cursor for a long step. Switching off also resets the progress bar, and the
// view and the application are each skipped when absent.
void CCastBlockOut::SetWorking(bool on, int statusString, const char* fallback)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(statusString, fallback), 0);
    if (m_pView)
        m_pView->SetCursorMode(on ? 2 : 0);
    if (!on && m_pApp)
        m_pApp->SetProgress(0);
}

void CCastBlockOut::BlockOut()
{
    // Without a work model there is nothing to ask for.
    CObjTriMesh* work = FindMesh(m_pDoc, kWorkModel);
    if (!m_pDoc || !work) {
        ShowMessage(kBlockingOutFailedString, "Blocking out failed!");
        return;
    }
    CCastBlockOutDlg dialog;
    dialog.m_fDraftAngle = DefaultDraftAngle;
    if (!dialog.DoModal())
        return;
    // The step begins only after OK, so a cancelled dialog leaves no empty step in the undo list.
    m_pDoc->m_Undo.BeginStep(TableText(kBlockOutString, "Block Out"));

    // Both results stay in local ownership until every step has succeeded; a failure frees them
    // and the document keeps its models.
    auto blocked = std::make_unique<CObjTriMesh>();
    auto closed = std::make_unique<CObjTriMesh>();
    int result = -1;
    {
        orvena::platform::WaitCursor wait;
        SetWorking(true, kProcessingString, "Processing...");
        float level = 0.0f;
        // The order is fixed: this call finds the base level, CloseAtLevel closes the copy at the
        // same level, and the depth measurement then needs both meshes, with the input tags
        // already carried onto the copy.
        result = ComputeBlockedModel(*work, level, dialog.m_fDraftAngle, *blocked);
        if (result == 0)
            result = CloseAtLevel(*work, level, *closed);
        if (result == 0)
            MeasureBlockOutDepth(*blocked, *closed);
        SetWorking(false, kReadyString, "Ready");
    }
    // Tested outside the block above, so the wait cursor has ended before the message box opens.
    if (result != 0) {
        ShowMessage(kBlockingOutFailedString, "Blocking out failed!");
        return;
    }
    // The blocked model of an earlier run goes into this step with the work
    // model it was made from: Undo brings both back, with the manual work
    // done on it.
    if (CORVAObject* old = m_pDoc->GetObjects().FindByName(kBlockedModel))
        m_pDoc->m_Undo.AddRemovedObject(m_pDoc->GetObjects().RemoveById(old->GetId()));

    // Visibility and colour mode are read from the input model so that the new models take over
    // its look.
    const int visible = work->GetVisible();
    const uint8_t vertexColours = work->m_bVertexColors;
    CObjTriMesh* b = blocked.release();
    m_pDoc->AddObject(work, b, 1);
    b->SetName(kBlockedModel);
    b->SetStatus("Calculated");
    b->m_cDrawFlags = kBlockedDrawStyle;
    // FinalizeBlockOut reads this attribute to tell whether the expose-undercuts tool edited the
    // model; 0 marks it as not edited.
    b->m_nScanGridSize = 0;
    b->m_bVertexColors = vertexColours;
    b->SetVisible(visible);

    CObjTriMesh* c = closed.release();
    m_pDoc->AddObject(work, c, 0);
    c->SetName(kWorkModel);
    c->SetStatus("Closed");
    c->SetVisible(0);
    c->m_bVertexColors = vertexColours;

    // Checked against the input model and not the closed copy, whose added base and walls are not
    // part of the scanned surface to be covered.
    MarkUncoveredVertices(*work, *b);

    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
    m_pDoc->UpdateAllViews(0);
}

void CCastBlockOut::MarkUncoveredVertices(const CObjTriMesh& work, CObjTriMesh& blocked)
{
    // The marks of an earlier run went with its blocked model.
    if (CORVAObject* old = m_pDoc->GetObjects().FindByName(FlawsName))
        m_pDoc->m_Undo.AddRemovedObject(m_pDoc->GetObjects().RemoveById(old->GetId()));
    const Uncovered uncovered = FindUncoveredVertices(work, blocked);
    if (uncovered.vertices.empty())
        return;
    // The blocked model stays, to be mended with the manual block-out; the
    // technician is told how much of the work model it leaves out, and where.
    auto* marks = new CObjPtCloud;
    for (const int32_t v : uncovered.vertices)
        marks->m_vPoints.push_back(work.m_vPoints[static_cast<size_t>(v)]);
    marks->ComputeBoundingBox();
    m_pDoc->AddObject(nullptr, marks, 0);
    // Recorded in the open undo step, so that Undo takes the marks away together with the models
    // of this run.
    m_pDoc->m_Undo.AddCreatedObjectId(marks->GetId());
    marks->SetName(FlawsName);
    marks->SetStatus("Uncovered");
    marks->SetColor(kFlawsColour);
    marks->SetDisplayMode(dispPoints);
    marks->SetPointSize(kFlawsPointSize);
    // The arguments follow the order of the placeholders: count, millimetres, cloud name. A
    // translated text must keep the same three in the same order.
    const std::string text = StrPrintf(TableText(kUncoveredString, kUncoveredEnglish).c_str(),
                                       static_cast<int>(uncovered.vertices.size()),
                                       static_cast<double>(uncovered.worst), FlawsName);
    orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok);
}

void CCastBlockOut::StartManualBlockOut()
{
    CObjTriMesh* blocked = FindMesh(m_pDoc, kBlockedModel);
    // The null test must come first. Two triangles are refused, three are enough.
    if (!blocked || blocked->GetNumTriangles() <= 2) {
        ShowMessage(kFewTrianglesString, "Less than 3 triangles: aborted!");
        return;
    }
    auto* tool = new CCastBlockOutManualDlg;
    tool->m_pBlockedModel = blocked;
    tool->Create(CCastBlockOutManualDlg::TemplateId);
    tool->ShowWindow();
}

void CCastBlockOut::StartExposeUndercuts()
{
    CObjTriMesh* blocked = FindMesh(m_pDoc, kBlockedModel);
    CObjTriMesh* work = FindMesh(m_pDoc, kWorkModel);
    if (!blocked || !work || blocked->GetNumTriangles() <= 2) {
        ShowMessage(kFewTrianglesString, "Less than 3 triangles: aborted!");
        return;
    }
    // Counted before the tool is created. The limit itself still passes: 20 border vertices open
    // the tool, 21 end with the message.
    const int border = CountBorderVertices(*blocked);
    if (m_pMonitor)
        m_pMonitor->Log(StrPrintf("Border Points: %d\n", border));
    if (border > MaxBorderVertices) {
        ShowMessage(kBorderedString, "Bordered mesh: aborted!");
        return;
    }
    auto* tool = new CCastExposeUCDlg;
    tool->SetModels(blocked, work);
    tool->Create(CCastExposeUCDlg::TemplateId);
    tool->ShowWindow();
}

void CCastBlockOut::FinalizeBlockOut()
{
    // Checked before anything changes: the undo step is not cleared for a
    // finalisation that cannot run.
    CObjTriMesh* blocked = FindMesh(m_pDoc, kBlockedModel);
    if (!blocked) {
        ShowMessage(kFewTrianglesString, "Less than 3 triangles: aborted!");
        return;
    }
    m_pDoc->m_Undo.Clear();
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        if (m_pApp)
            m_pApp->SetStatusText(m_pApp->GetString(kFinalizingString, "Finalizing..."), 0);
        CObjTriMesh before;
        // A full copy taken before decimation and healing, which can add, drop or move vertices.
        // The tags are found again by position from this copy, since vertex indices no longer
        // match.
        before = *blocked;
        // Kept in a local because it steers two steps: whether to decimate at all, and the first
        // option of the healing.
        const bool exposed = blocked->m_nScanGridSize == kExposedAttribute;
        {
            ScopedLoggingOff quiet(m_pMonitor);
            // Both results are ignored: a failed step leaves the model usable.
            if (exposed)
                CORVAMeshDecimation().Decimate(*blocked, kDecimationTolerance, 0, kDecimationPasses, -1.0f,
                                               kDecimationLimit, *blocked);
            CCastMeshHealing().HealMesh(*blocked, exposed ? 1 : 0, 1, -1);
        }
        // The negative distance asks for a reach of three average point distances, because a
        // healed vertex need not lie exactly on an old one. Vertices with nothing in reach get -1.
        TransferTags(before, *blocked, -1.0f);
        blocked->m_cDrawFlags = kFixedDrawStyle;
        blocked->SetName(kFixedModel);
        // Must run before the deletions below, since it reads the crown positions from the
        // "SegInfoCld" cloud. The new segments and the gingiva model are attached to this mesh.
        SegmentCrownPositions(*blocked);
        if (m_pDoc->GetObjects().FindByName(kGingivaMask))
            AddGingivaModel(*blocked);
        DeleteByName(*m_pDoc, kWorkModel);
        DeleteByName(*m_pDoc, kInsertionDir);
        DeleteByName(*m_pDoc, kSegInfo);
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
        m_pDoc->m_Order.m_nState = 2;
        SetWorking(false, kReadyString, "Ready");
    }
    m_pDoc->UpdateAllViews(0);
}

// ---- steps ----------------------------------------------------------------------------------

int CCastBlockOut::ComputeBlockedModel(CObjTriMesh& workModel, float& level, float /*draftAngle*/, CObjTriMesh& blocked)
{
    // The caller's tags are put back after the undercut removal, before its result is tested, so
    // they survive a failure too. BlockOut needs them for the depth measurement.
    const std::vector<int32_t> tags = SaveVertexTags(workModel);
    int result = -1;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        const float up[3] = {0.0f, 0.0f, 1.0f};
        // Half the mean edge length, so the sampling is finer than the mesh: edges of 0.2 mm give
        // a spacing of 0.1 mm.
        const float spacing = 0.5f * workModel.GetAverageEdgeLength();
        float largest = 0.0f;
        result = CORVAUndercuts().RemoveUndercuts(workModel, up, spacing, blocked, largest);
    }
    RestoreVertexTags(workModel, tags);
    if (result != 0 || blocked.GetNumTriangles() == 0)
        return -1;
    blocked.ComputeBoundingBox();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    blocked.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // Taken from the surface before its walls are straightened. With a lowest point at -2.0 the
    // base lies at -2.3.
    level = zmin - BaseOffset;
    if (StraightenWalls(workModel, blocked) != 0)
        return -1;
    // A surface with one border is closed by straight walls of its own, with
    // a collar where the work model reaches beyond it; any other by the
    // general closing.
    CObjTriMesh collared = blocked;
    // The collar is tried on a copy, and its geometry is taken over only when the walls close too.
    // Otherwise the surface is still without a collar for the second attempt, and since
    // CloseWithWalls leaves a mesh unchanged on failure, the general closing starts from that same
    // surface.
    if (AddCollar(workModel, collared) && CloseWithWalls(collared, level) == 0)
        blocked.SwapGeometry(collared);
    else if (CloseWithWalls(blocked, level) != 0 && CloseInPlace(blocked, level) != 0)
        return -1;
    // Done after closing, because the walls and base bring in new vertices that need a tag as
    // well.
    MarkCoincidentVertices(workModel, blocked);
    return CountBorderVertices(blocked) > MaxBorderVertices ? -1 : 0;
}

int CCastBlockOut::CloseInPlace(CObjTriMesh& mesh, float level)
{
    // UnifyZLevel takes the level from an object, so a mesh of a single vertex at that height
    // stands in for the number.
    CObjTriMesh levelObject;
    CORVAPt base;
    base.z = level;
    levelObject.AddVertex(base);
    levelObject.ComputeBoundingBox();
    ScopedLoggingOff quiet(m_pMonitor);
    return CORVACreateModelNew().UnifyZLevel(mesh, CORVACreateModelNew::ModeClosedBase, 0.0f, 0, levelObject) == 0 ? 0
                                                                                                                   : -1;
}

int CCastBlockOut::CloseAtLevel(CObjTriMesh& model, float level, CObjTriMesh& closed)
{
    closed = model;
    if (CloseInPlace(closed, level) != 0)
        return -1;
    // Closing adds vertices that the model never had. Those farther than 0.001 from any input
    // vertex get -1, which later keeps them out of the depth measurement.
    TransferTags(model, closed, CoincidenceDistance);
    return 0;
}

int CCastBlockOut::CountBorderVertices(CObjTriMesh& mesh)
{
    CObjPtCloud border;
    return std::max(0, CORVAMeshBoundaries().GetBoundaryVertices(mesh, border, nullptr));
}

// Shared lookup behind TransferTags and MarkCoincidentVertices. The result has one entry for each
// vertex of mesh, in mesh order, and starts as -1 throughout, so each early return means that
// nothing matched.
std::vector<int> CCastBlockOut::NearestReferenceVertices(CObjTriMesh& reference, CObjTriMesh& mesh, float distance)
{
    std::vector<int> nearest(mesh.m_vPoints.size(), -1);
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(reference, cloud);
    const float spacing = cloud.GetAveragePointDistance();
    // Written as a negated comparison so that a spacing that is not a number is refused along with
    // zero; the grid cell size is derived from it.
    if (cloud.m_vPoints.empty() || !(spacing > 0.0f))
        return nearest;
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * spacing);
    if (!grid)
        return nearest;
    // With an average spacing of 0.1 a negative distance becomes a reach of 0.3, while
    // CoincidenceDistance is used as it is.
    const float reach = distance < 0.0f ? 3.0f * spacing : distance;
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        // The hit points into the cloud's own array, so subtracting the array start gives its
        // index. That index is used on the reference mesh as well, which relies on the cloud
        // holding the mesh's vertices in the same order; the cloud must not change during the
        // loop.
        if (const CORVAPt* hit = grid->FindNearestPoint(p.x, p.y, p.z, reach))
            nearest[i] = static_cast<int>(hit - cloud.m_vPoints.data());
    }
    return nearest;
}

void CCastBlockOut::TransferTags(CObjTriMesh& reference, CObjTriMesh& mesh, float distance)
{
    const std::vector<int> nearest = NearestReferenceVertices(reference, mesh, distance);
    // Works on nearest.size(), which equals the vertex count of mesh, so no vertex keeps an old
    // tag.
    for (size_t i = 0; i < nearest.size(); ++i)
        mesh.m_vPoints[i].tag = nearest[i] < 0 ? -1 : reference.m_vPoints[static_cast<size_t>(nearest[i])].tag;
}

void CCastBlockOut::MarkCoincidentVertices(CObjTriMesh& reference, CObjTriMesh& mesh)
{
    const std::vector<int> nearest = NearestReferenceVertices(reference, mesh, CoincidenceDistance);
    for (size_t i = 0; i < nearest.size(); ++i)
        mesh.m_vPoints[i].tag = nearest[i] < 0 ? -1 : 0;
}

void CCastBlockOut::MeasureBlockOutDepth(CObjTriMesh& blocked, CObjTriMesh& closedWork)
{
    blocked.ComputeBoundingBox();
    const CORVAMeshGrid* grid = blocked.GetMeshGrid(3.0f * blocked.GetAverageEdgeLength());
    blocked.EnsureMeshEdges();
    // Depths are gathered apart from the tags, because the tags still select the vertices to
    // measure and are reset before the depths go in.
    std::vector<std::pair<size_t, float>> depths;
    for (size_t i = 0; i < closedWork.m_vPoints.size(); ++i) {
        const CORVAPt& v = closedWork.m_vPoints[i];
        // Only vertices with a positive input tag are measured. This leaves out the vertices added
        // by closing, which carry -1.
        if (v.tag <= 0)
            continue;
        const float p[3] = {v.x, v.y, v.z};
        const float n[3] = {v.nx, v.ny, v.nz};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* hit =
            grid ? grid->FindNearestTriangleFacing(p, n, MaxDepth, s, t, distance, location, false) : nullptr;
        // The distance can carry a sign, so its size is taken. No facing triangle in range, or no
        // grid at all, counts as the full MaxDepth.
        const float d = hit ? std::fabs(distance) : MaxDepth;
        if (d > 0.0f)
            depths.emplace_back(i, d);
    }
    // Clears the input tags but keeps -1, then the measured depths overwrite their zeros. Input
    // tags 5, 0 and -1 with a depth of 0.2537 for the first end as 253, 0 and -1; without a hit
    // the first would be 10000.
    for (CORVAPt& v : closedWork.m_vPoints)
        if (v.tag != -1)
            v.tag = 0;
    for (const auto& [index, d] : depths)
        closedWork.m_vPoints[index].tag = static_cast<int32_t>(d * 1000.0f);
}

void CCastBlockOut::SegmentCrownPositions(CObjTriMesh& fixedModel)
{
    // A missing cloud is no error: the model is finalised without crown segments.
    auto* positions = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kSegInfo)) : nullptr;
    if (!positions)
        return;
    const std::vector<int32_t> tags = SaveVertexTags(fixedModel);
    for (size_t i = 0; i < positions->m_vPoints.size(); ++i) {
        // Each position starts from the model's own tags, whatever the one
        // before left in them.
        RestoreVertexTags(fixedModel, tags);
        auto segment = std::make_unique<CObjTriMesh>();
        // A failed position is skipped and its mesh freed. Names follow the cloud position, not
        // the number of successes: if the second of three fails, "CrownPos1" and "CrownPos3"
        // remain.
        if (CCastImproveModel().SegmentCrownAtPosition(fixedModel, positions->m_vPoints[i], *segment) < 0)
            continue;
        CObjTriMesh* mesh = segment.release();
        m_pDoc->AddObject(&fixedModel, mesh, 1);
        mesh->SetName(StrPrintf("CrownPos%d", static_cast<int>(i) + 1));
        mesh->SetStatus("ConeSegmented");
        mesh->SetVisible(0);
    }
    // The loop restores only at the start of a round, so the last round's tags are undone here.
    RestoreVertexTags(fixedModel, tags);
}

void CCastBlockOut::AddGingivaModel(CObjTriMesh& model)
{
    CObjTriMesh* mask = FindMesh(m_pDoc, kGingivaMask);
    // The caller looks for any object of this name; here it must also be a mesh, and otherwise
    // nothing is added.
    if (!mask)
        return;
    auto gingiva = std::make_unique<CObjTriMesh>();
    // On failure only the gingiva model is missing: the merged mesh is freed, the user is told,
    // and FinalizeBlockOut carries on with its remaining steps.
    if (CCastImproveModel().MergeGingivaMask(model, *mask, *gingiva) < 0) {
        ShowMessage(kGingivaFailedString, "Unable to merge gingiva to model!");
        return;
    }
    CObjTriMesh* mesh = gingiva.release();
    m_pDoc->AddObject(&model, mesh, 1);
    mesh->SetName("GingivaModel");
    mesh->SetStatus("Merged");
    mesh->SetVisible(0);
}
