// The older patch stitching: its run, its steps and the command "Stich Meshes".

#include "mesh/repair/CORVAStitchPatches.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/StitchDialogs.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

constexpr float MeshingMaxAngle = 2.0943952f;   // 120 degrees
// Weights travel as integers in the point tags, from 0 for none to 1000 for full.
constexpr int FullWeight = 1000;
constexpr float ClusterNormalCosine = 0.5f;

// Must equal the value MarkPointsOverMesh writes for a hit. The transition mark is given only in
// SegmentPatch.
constexpr int8_t OverMesh = 2;
constexpr int8_t TransitionMark = 3;

// What the dialog opens with.
constexpr float DefaultOverlapRadius = 0.3f;
constexpr float DefaultFilterRadius = 0.2f;
constexpr float DefaultMeshingFactor = 3.0f;

constexpr const char* FailureMessage = "Stitching failed!";

// Null for an empty cloud, which has no spacing to size the cells by. The steps read a null grid
// as "no point nearby".
CORVACloudGrid* CloudGrid(CObjPtCloud& cloud)
{
    if (cloud.GetNumPoints() == 0)
        return nullptr;
    return cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The finite test also turns away NaN and infinity, which can come from a dialog field or a
// computed spacing.
bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }

// Logs each step's time under its label and starts the next step's timer;
// a second timer runs over the whole.
class StepTimer {
public:
    // A null monitor is allowed and turns the timing off.
    explicit StepTimer(CORVAMonitor* monitor) : m_pMonitor(monitor)
    {
        if (m_pMonitor) {
            m_nWhole = m_pMonitor->StartTimer();
            m_nStep = m_pMonitor->StartTimer();
        }
    }
    void End(const char* label)
    {
        if (m_pMonitor) {
            m_pMonitor->StopTimer(m_nStep, label);
            m_nStep = m_pMonitor->StartTimer();
        }
    }
    void Whole(const char* label)
    {
        if (m_pMonitor)
            m_pMonitor->StopTimer(m_nWhole, label);
    }

private:
    CORVAMonitor* m_pMonitor;
    int m_nWhole = 0, m_nStep = 0;
};

}   // namespace

CORVAStitchPatches::CORVAStitchPatches() {}

CORVAStitchPatches::~CORVAStitchPatches() {}

// Splits the inputs into the interior points, the patch's transition points and the samples of the
// cut strip, joins these into one cloud and lets the mesher grow the cut mesh over it. The order
// is fixed, as every step consumes what the one before it made. newPoints is assigned only when
// the meshing has succeeded.
int CORVAStitchPatches::StitchPatch(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjTriMesh& out, CObjPtCloud& newPoints)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const auto fail = [app] {
        if (app)
            app->SetProgress(0);
        return -1;
    };
    // Weights divide by the overlap radius; the rays need the normals.
    if (!Positive(m_fOverlapRadius) || !Positive(m_fSampleRadius) || !Positive(m_fMeshingFactor) ||
        !(std::isfinite(m_fFilterRadius) && m_fFilterRadius >= 0.0f) || cloud.GetNumPoints() < 2 ||
        !cloud.m_bHasNormals || mesh.GetNumTriangles() == 0)
        return fail();
    StepTimer timer(m_pMonitor);

    // 1. Adjacency and the two grids.
    mesh.EnsureMeshEdges();
    mesh.ComputeBoundingBox();
    // Tested before any cutting, so that a mesh or cloud without a grid fails early. The later
    // steps ask for these grids again with the same cell sizes.
    if (!mesh.GetMeshGrid(mesh.GetAverageEdgeLength()) || !CloudGrid(cloud))
        return fail();
    timer.End("Grids + edges");

    // 2. The mesh's border where the patch covers it.
    CObjPtCloud transition;
    if (FindTransitionCurve(mesh, cloud, transition) != 0)
        return fail();
    timer.End("Transition curve");

    // 3. The patch over the opening and its part on the mesh near the border.
    CObjPtCloud interior, patchTransition;
    if (SegmentPatch(mesh, cloud, transition, interior, patchTransition) != 0)
        return fail();
    timer.End("Segmenting patch (ray shooting)");

    // 4. The mesh cut back around the border.
    CObjTriMesh kept;
    CObjPtCloud stripSamples;
    if (CutMeshNearCurve(mesh, transition, kept, stripSamples) != 0)
        return fail();
    timer.End("Segmenting mesh");

    // 5. - 6. One cloud, and the border that stays open.
    CObjPtCloud merged;
    MergeTransitions(interior, patchTransition, stripSamples, transition, merged);
    timer.End("Merging transitions");
    CObjPtCloud excluded;
    CollectBordersToExclude(kept, merged, excluded);
    timer.End("Borders to be excluded");

    // 7. The cut mesh grown over the cloud.
    CORVAMeshing mesher;
    mesher.m_pApp = m_pApp;
    mesher.m_bUseNormals = 1;
    // A spacing of 0.2 mm and a factor of 3 give a radius of 0.6 mm. CollectBordersToExclude forms
    // the same product, so the border it excludes is the part with no cloud point within this
    // radius.
    const float radius = merged.GetNumPoints() > 0 ? merged.GetAveragePointDistance() * m_fMeshingFactor : 0.0f;
    if (mesher.PatchMeshWithCloud(kept, merged, 0, excluded, radius, MeshingMaxAngle, out) != 0)
        return fail();
    timer.Whole("Total stitching");
    newPoints = merged;
    return 0;
}

// Finding no covered border point is not an error: the transition stays empty and CutMeshNearCurve
// then keeps the whole mesh.
int CORVAStitchPatches::FindTransitionCurve(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjPtCloud& transition)
{
    std::vector<CObjPtCloud*> loops;
    const int n = CORVAMeshBoundaries().GetBoundaryClouds(mesh, loops, 0);
    // The loops arrive as raw pointers. They are taken over before the status is tested, so they
    // are freed on the error path as well.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    if (n < 0)
        return -1;
    const CORVACloudGrid* grid = CloudGrid(cloud);
    for (const auto& loop : owned)
        for (const CORVAPt& p : loop->m_vPoints)
            if (grid && grid->FindNearestPoint(p.x, p.y, p.z, m_fOverlapRadius))
                transition.AddPoint(p);
    transition.ComputeBoundingBox();
    return 0;
}

int CORVAStitchPatches::MarkPatchPointsOnMesh(CObjTriMesh& mesh, CObjPtCloud& cloud, std::vector<int8_t>& marks)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    if (!grid)
        return -1;
    return CORVAStitchPatches2::MarkPointsOverMesh(*grid, cloud, marks);
}

// Sorts the patch three ways: points clear of the mesh go to interior, points over it near the
// transition curve go to patchTransition, and points over it further away go to neither, since the
// mesh already covers that area.
int CORVAStitchPatches::SegmentPatch(CObjTriMesh& mesh, CObjPtCloud& cloud, CObjPtCloud& transition,
                                     CObjPtCloud& interior, CObjPtCloud& patchTransition)
{
    std::vector<int8_t> marks;
    if (MarkPatchPointsOnMesh(mesh, cloud, marks) != 0)
        return -1;
    const CORVACloudGrid* grid = CloudGrid(transition);
    for (size_t i = 0; i < marks.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        // Must come before the sorting below. A point marked 2 with a curve point in reach becomes
        // 3 and is kept; one that stays 2 is dropped.
        if (marks[i] == OverMesh && grid && grid->FindNearestPoint(p.x, p.y, p.z, m_fOverlapRadius))
            marks[i] = TransitionMark;
        if (marks[i] == 1)
            interior.AddPoint(p);
        else if (marks[i] == TransitionMark)
            patchTransition.AddPoint(p);
    }
    // Points were added one by one, so the flag has to be set by hand. It holds because
    // StitchPatch accepts only clouds with normals.
    interior.m_bHasNormals = patchTransition.m_bHasNormals = 1;
    interior.ComputeBoundingBox();
    patchTransition.ComputeBoundingBox();
    return 0;
}

// Borrows the cut of CORVAStitchPatches2. The weights that cut writes into the tags of
// stripSamples are replaced in MergeTransitions.
int CORVAStitchPatches::CutMeshNearCurve(CObjTriMesh& mesh, CObjPtCloud& transition, CObjTriMesh& kept,
                                         CObjPtCloud& stripSamples)
{
    CORVAStitchPatches2 cutter;
    cutter.m_pApp = m_pApp;
    cutter.m_pMonitor = m_pMonitor;
    cutter.m_fOverlapRadius = m_fOverlapRadius;
    cutter.m_fSampleDistance = m_fSampleRadius;
    CObjTriMesh strip;
    if (transition.GetNumPoints() == 0) {
        // Nothing covered: nothing to cut.
        kept = mesh;
        kept.ComputeBoundingBox();
        return 0;
    }
    return cutter.CutMeshAtCurve(mesh, transition, stripSamples, kept, strip);
}

// Both weights are linear in the distance to the transition curve and run against each other. With
// a radius of 0.3, a patch point 0.1 from the curve gets 666 and a strip sample at the same
// distance gets 333. Interior points go into merged first and are not clustered.
void CORVAStitchPatches::MergeTransitions(CObjPtCloud& interior, CObjPtCloud& patchTransition,
                                          CObjPtCloud& stripSamples, CObjPtCloud& transition, CObjPtCloud& merged)
{
    merged = interior;
    const float r = m_fOverlapRadius;
    const CORVACloudGrid* grid = CloudGrid(transition);
    const auto nearest = [&](const CORVAPt& p) -> const CORVAPt* {
        return grid ? grid->FindNearestPoint(p.x, p.y, p.z, r) : nullptr;
    };
    CObjPtCloud both;
    // Taken by value, so the tags of the caller's clouds stay as they were.
    for (CORVAPt p : patchTransition.m_vPoints) {
        const CORVAPt* t = nearest(p);
        p.tag = t ? static_cast<int32_t>((r - Distance(p, *t)) * FullWeight / r) : 0;
        both.AddPoint(p);
    }
    for (CORVAPt p : stripSamples.m_vPoints) {
        const CORVAPt* t = nearest(p);
        // A sample with no curve point in reach lies on the mesh's side of the transition and gets
        // full weight, where a patch point in that position gets 0.
        p.tag = t ? static_cast<int32_t>(Distance(p, *t) / r * FullWeight) : FullWeight;
        both.AddPoint(p);
    }
    // With neither transition points nor strip samples, merged remains a plain copy of the
    // interior.
    if (both.GetNumPoints() > 0) {
        both.m_bHasNormals = 1;
        both.ComputeBoundingBox();
        CORVASmoother smoother;
        smoother.m_pApp = m_pApp;
        smoother.m_pMonitor = m_pMonitor;
        smoother.ClusterCloudPoints(both, m_fSampleRadius, m_fFilterRadius, ClusterNormalCosine, merged);
    }
    merged.m_bHasNormals = 1;
    // Whatever merged cached as a copy of the interior no longer fits the added points. Without
    // this reset, the meshing radius and the search for excluded borders would rest on an outdated
    // spacing.
    merged.DeleteSearchGrids();
    merged.m_fAvgPointDistance = -1.0f;
    merged.m_bCenterValid = 0;
    merged.ComputeBoundingBox();
}

// Overwrites the point tags of kept, so it has to run on the finished cut mesh, before the
// meshing.
void CORVAStitchPatches::CollectBordersToExclude(CObjTriMesh& kept, CObjPtCloud& merged, CObjPtCloud& excluded)
{
    CORVAStitchPatches2 helper;
    helper.m_fOverlapRadius = m_fOverlapRadius;
    helper.CollectBorderFarFromCloud(kept, merged, m_fMeshingFactor, excluded);
}

void CORVAStitchPatches::OnStitchMeshes(CORVAObject* meshObject, CORVAObject* cloudObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    auto* cloud = dynamic_cast<CObjPtCloud*>(cloudObject);
    if (!mesh || !cloud) {
        orvena::platform::Ui().Message(FailureMessage);
        return;
    }
    CStitchPatchDlg dlg;
    dlg.m_fOverlapRadius = DefaultOverlapRadius;
    // Proposes the mesh's mean edge length, rounded to three decimals: 0.23456 becomes 0.235.
    dlg.m_fSampleRadius = std::round(mesh->GetAverageEdgeLength() * 1000.0f) / 1000.0f;
    dlg.m_fFilterRadius = DefaultFilterRadius;
    dlg.m_fMeshingRadius = DefaultMeshingFactor;
    dlg.m_nKeep = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    // Copied unchecked, as StitchPatch tests all four values itself and returns -1 for one out of
    // range.
    m_fOverlapRadius = dlg.m_fOverlapRadius;
    m_fSampleRadius = dlg.m_fSampleRadius;
    m_fFilterRadius = dlg.m_fFilterRadius;
    m_fMeshingFactor = dlg.m_fMeshingRadius;
    const bool keep = dlg.m_nKeep != 0;

    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Stich Meshes");
    app->SetStatusText("Stiching meshes...", 0);
    orvena::platform::WaitCursor wait;
    {
        orvena::document::ScopedViewWaitCursor viewCursor(orvena::document::ActiveViewOf(*this));
        auto stitched = std::make_unique<CObjTriMesh>();
        auto newPoints = std::make_unique<CObjPtCloud>();
        // Stays -1 when the run throws, so the catch block only has to silence the message.
        int status = -1;
        bool quiet = false;
        try {
            status = StitchPatch(*mesh, *cloud, *stitched, *newPoints);
        } catch (...) {
            // Escape, or anything the run could not finish: no result, no message.
            quiet = true;
        }
        if (status != 0 || !doc) {
            stitched.reset();
            newPoints.reset();
            if (!quiet)
                orvena::platform::Ui().Message(FailureMessage);
        } else {
            // From here on the raw pointer is used, as the unique_ptr no longer owns the mesh. The
            // cloud is handed over the same way.
            CObjTriMesh* addedMesh = stitched.release();
            doc->AddObject(mesh, addedMesh, 1);
            addedMesh->SetStatus("Stitched");
            CObjPtCloud* addedCloud = newPoints.release();
            doc->AddObject(cloud, addedCloud, 1);
            addedCloud->SetStatus("New points");
            addedCloud->SetVisible(0);
            // The inputs leave only after both results are in the document, within the same undo
            // step.
            if (!keep) {
                orvena::document::TakeOutIntoUndo(*doc, mesh);
                orvena::document::TakeOutIntoUndo(*doc, cloud);
            }
        }
        // Also needed after an exception, which skips StitchPatch's own reset of the progress.
        app->SetProgress(0);
    }
    app->SetStatusText("Ready", 0);
}
