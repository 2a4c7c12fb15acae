// The alignment of in-ear scans along their scan direction, in series and by
// a simultaneous best fit.

#include "scanners/intraoral/CORVAInEarAlign.h"

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/CORVAQTrafo.h"
#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "registration/matching/CORVAMultiMatching.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

// Mesh grid cell of the merged references, in average edge lengths.
constexpr float ReferenceCellFactor = 0.5f;
// Best fit: sampling of the meshes (mm) and the matcher's settings.
constexpr float MatchResolution = 0.1f;
constexpr float MatchSearchFactor = 3.0f;
constexpr float MatchWithOwnNormals = -1.0f;
constexpr int32_t MatchSampleCount = 100;
constexpr int32_t MatchPrecision = 1;
constexpr int32_t MatchMinPairs = 10;

// The kind is tested before the cast; null and objects of other kinds give null, so callers can
// filter a mixed selection with it.
CObjTriMesh* AsMesh(CORVAObject* object)
{
    return object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
}

}   // namespace

CORVAInEarAlign::CORVAInEarAlign() = default;
CORVAInEarAlign::~CORVAInEarAlign() = default;

// Both clouds grow together, one point each per accepted sample, so equal indices form a pair. The
// registration relies on this; a point added to only one of them would shift all later pairs.
void CORVAInEarAlign::CastSampleRays(const CObjPtCloud& samples, CObjTriMesh& reference, CObjPtCloud& scanPairs,
                                     CObjPtCloud& referencePairs, const float* direction)
{
    for (const CORVAPt& sample : samples.m_vPoints) {
        const float start[3] = {sample.x, sample.y, sample.z};
        float hit[3];
        int triangle = -1;
        reference.IntersectLineBothDirections(start, direction, triangle, hit);
        // The index is preset to -1, so a line that meets nothing is dropped here, before the
        // index is used on the triangle list.
        if (triangle < 0 || triangle >= reference.GetNumTriangles())
            continue;
        const CORVAMeshTri& tri = reference.m_vTriangles[static_cast<size_t>(triangle)];
        const float sampleNormal[3] = {sample.nx, sample.ny, sample.nz};
        const float hitNormal[3] = {tri.nx, tri.ny, tri.nz};
        // The limit is 45 degrees. A line can also meet a surface that faces the other way:
        // normals (0,0,1) and (0,0,-1) are 180 degrees apart, so that hit makes no pair.
        if (m_pMathCore->AngleBetweenVectors(sampleNormal, hitNormal) > MaxNormalAngle)
            continue;
        scanPairs.AddPoint(sample);
        referencePairs.AddPoint(CORVAPt::At(hit));
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d Rays along %.5f/%.5f/%.5f: %d hits\n", samples.GetNumPoints(),
                              static_cast<double>(direction[0]), static_cast<double>(direction[1]),
                              static_cast<double>(direction[2]), scanPairs.GetNumPoints());
}

int CORVAInEarAlign::CollectRayPairs(CObjTriMesh& scan, const std::vector<CObjTriMesh*>& references, int samples,
                                     const float* direction, CObjPtCloud& scanPairs, CObjPtCloud& referencePairs)
{
    CORVAMeshFunc meshFunc;
    // Hands the shared context (document, monitor, math core) to the helper by assigning only the
    // CORVABase part; the helpers below get it the same way.
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud sampleCloud;
    meshFunc.SampleSurfaceRandom(scan, sampleCloud, samples);
    CObjTriMesh merged;
    // A failed merge and one without triangles both report 0 pairs, which AlignToReferences turns
    // into its failure through MinPairs.
    if (meshFunc.MergeMeshes(references, merged) != 0 || merged.GetNumTriangles() == 0)
        return 0;
    // The grid must exist before the rays are cast. Its cells are half an average edge long: edges
    // of 0.2 mm give cells of 0.1 mm.
    merged.GetMeshGrid(ReferenceCellFactor * merged.GetAverageEdgeLength());
    CastSampleRays(sampleCloud, merged, scanPairs, referencePairs, direction);
    return scanPairs.GetNumPoints();
}

int CORVAInEarAlign::PreRegisterPairs(const CObjPtCloud& scanPairs, const CObjPtCloud& referencePairs,
                                      bool lockRotation, float* transform)
{
    orvena::platform::WaitCursor wait;
    CORVAFixPtMatching matcher;
    static_cast<CORVABase&>(matcher) = *this;
    const int32_t result = matcher.PreRegister(scanPairs, referencePairs, true, transform,
                                               lockRotation ? TranslationOnlyLock : 0, true);
    // Only negative results count as failure; positive ones become 0, so that callers can test for
    // != 0.
    return result < 0 ? result : 0;
}

int CORVAInEarAlign::AlignToReferences(CObjTriMesh& scan, const std::vector<CObjTriMesh*>& references, int samples,
                                       const float* direction, CObjTriMesh& result, bool frameOnly)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Aligning Scan");
    CObjPtCloud scanPairs, referencePairs;
    // With the commands' 500 samples, 10 accepted pairs are enough to go on. Both failure exits
    // come before the result is first written, so it stays as the caller passed it.
    if (CollectRayPairs(scan, references, samples, direction, scanPairs, referencePairs) < MinPairs) {
        stopwatch.Cancel();
        return -1;
    }
    float twelve[12];
    if (PreRegisterPairs(scanPairs, referencePairs, true, twelve) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    const CORVAScanTransform move = CORVAScanTransform::FromMatcher(twelve);
    // The frame-only result keeps the scan's coordinates and carries the motion beside them.
    // MetaAlignInEarScans needs this, because it joins the motions of the whole series before it
    // moves a point.
    if (frameOnly) {
        result = scan;
        result.SetFrameRotation(move.R);
        result.SetFrameTranslation(move.t);
    } else {
        CORVAMeshFunc meshFunc;
        static_cast<CORVABase&>(meshFunc) = *this;
        meshFunc.TransformCopyParallel(scan, result, move.R, move.t);
    }
    return 0;
}

void CORVAInEarAlign::AlignInEarScan(CORVAObject* scanObject, const std::vector<CORVAObject*>& references)
{
    CObjTriMesh* scan = AsMesh(scanObject);
    if (!m_pDoc || !scan)
        return;
    std::vector<CObjTriMesh*> referenceMeshes;
    // The scan itself is left out of the references; otherwise its samples would meet their own
    // surface and hold it in place.
    for (CORVAObject* object : references)
        if (CObjTriMesh* mesh = AsMesh(object); mesh && mesh != scan)
            referenceMeshes.push_back(mesh);
    // The viewing direction: from the view centre toward the eye.
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    float direction[3] = {0.0f, 0.0f, 0.0f};
    if (view)
        view->GetViewDirection(direction);
    CORVAApp& app = AppOf(*this);
    app.SetStatusText("Aligning...", 0);
    orvena::platform::WaitCursor wait;
    auto aligned = std::make_unique<CObjTriMesh>();
    // Without a view there is no direction; the test then stops before the alignment, and the user
    // gets the same message as for a failed one.
    if (!view || AlignToReferences(*scan, referenceMeshes, SampleCount, direction, *aligned, false) != 0) {
        // Nothing changed, so the undo keeps the step before.
        orvena::platform::Ui().Message(NumericLocale::Format("Error aligning %s", scan->GetName().c_str()));
        app.SetStatusText("Ready", 0);
        return;
    }
    // Begun only now that the aligned copy exists. The document takes over the released mesh,
    // which is then given its status and the scan's display mode.
    m_pDoc->BeginUndoStep("Align InEar-Scan");
    CObjTriMesh* raw = aligned.release();
    m_pDoc->AddObject(scan, raw, 0);
    raw->SetStatus("Aligned");
    raw->SetDisplayMode(scan->GetDisplayMode());
    app.SetStatusText("Ready", 0);
}

// Works in two passes: first each scan is registered to its predecessor with unmoved points, then
// the stored motions are chained and applied. The first scan is the fixed base and stays in the
// document as it is.
void CORVAInEarAlign::MetaAlignInEarScans(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    std::vector<CObjTriMesh*> scans;
    for (CORVAObject* object : selection)
        if (CObjTriMesh* mesh = AsMesh(object))
            scans.push_back(mesh);
    // One scan has nothing to be aligned onto; the undo keeps its last step.
    if (scans.size() < 2)
        return;
    CORVAApp& app = AppOf(*this);
    m_pDoc->BeginUndoStep("Meta-Align InEar-Scans");
    app.SetStatusText("Aligning...", 0);
    orvena::platform::WaitCursor wait;
    std::vector<std::unique_ptr<CObjTriMesh>> copies;
    std::vector<CObjTriMesh*> references{scans.front()};
    for (size_t k = 1; k < scans.size(); ++k) {
        CObjTriMesh* scan = scans[k];
        float direction[3];
        scan->GetViewDirection(direction);
        auto copy = std::make_unique<CObjTriMesh>();
        if (AlignToReferences(*scan, references, SampleCount, direction, *copy, true) != 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Error aligning %s\n", scan->GetName().c_str());
            // The references stay unchanged here, so the next scan is aligned onto the last copy
            // that succeeded: if the third scan fails, the fourth goes onto the copy of the
            // second.
            continue;
        }
        copy->SetName(scan->GetName());
        copy->SetColor(scan->GetColor());
        copy->SetMosaicIndex(scan->GetMosaicIndex());
        copy->SetDisplayMode(scan->GetDisplayMode());
        copy->SetStatus("Aligned");
        // The list borrows the copy, whose owner moves into the vector on the next line. The mesh
        // itself does not move, so the pointer stays valid when the vector grows.
        references.assign(1, copy.get());
        copies.push_back(std::move(copy));
    }

    // Each copy's frame takes it onto the copy before; composed in order they
    // place every copy on the first scan.
    CORVAQTrafo accumulated;
    // With shifts of 1 mm for the first copy and 2 mm for the second along the same axis, the
    // copies move by 1 mm and 3 mm. Going through them in another order would give wrong sums,
    // since each frame refers to the copy before it.
    for (const auto& copy : copies) {
        // The frame is read before the points are moved, as it holds the step to the predecessor
        // only and not the whole way to the first scan.
        float R[9], t[3];
        copy->GetFrameRotation(R);
        copy->GetFrameTranslation(t);
        const CORVAQTrafo frame = CORVAScanTransform(R, t).ToTrafo();
        accumulated = frame.Compose(accumulated);
        copy->Transform(accumulated);
        copy->ComputeBoundingBox();
    }
    for (size_t k = 1; k < scans.size(); ++k)
        orvena::document::TakeOutIntoUndo(*m_pDoc, scans[k]);
    for (auto& copy : copies) {
        // The index is read beforehand and set again after adding, so the copy ends with its
        // scan's index whatever adding does to it.
        const int mosaic = copy->GetMosaicIndex();
        CObjTriMesh* raw = copy.release();
        m_pDoc->AddObject(nullptr, raw, 0);
        raw->SetMosaicIndex(mosaic);
        // The copies are added without naming an object they replace, so their ids are entered in
        // the undo step separately.
        m_pDoc->m_Undo.AddCreatedObjectId(raw->GetId());
    }
    app.SetStatusText("Ready", 0);
}

// The results are filled only after the matcher has succeeded, so each early return leaves the
// list as it was.
int CORVAInEarAlign::MatchAllScans(const std::vector<CORVAObject*>& selection, std::vector<CObjTriMesh*>& results)
{
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : selection)
        if (CObjTriMesh* mesh = AsMesh(object))
            meshes.push_back(mesh);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    std::vector<std::unique_ptr<CObjPtCloud>> clouds;
    std::vector<CORVAObject*> matched;
    for (CObjTriMesh* mesh : meshes) {
        auto cloud = std::make_unique<CObjPtCloud>();
        if (meshFunc.SampleMeshToCloud(*mesh, MatchResolution, *cloud) != 0)
            return -1;
        cloud->m_nScanGridSize = 0;
        // The matcher gets bare pointers; the clouds behind them must live until it returns and
        // are freed only afterwards, before the moved copies need their memory.
        matched.push_back(cloud.get());
        clouds.push_back(std::move(cloud));
    }
    if (matched.size() < 2)
        return -1;
    // Twelve floats per mesh, in the order of the sampled clouds: the transform of the third mesh
    // starts at index 24.
    std::vector<float> transforms(12 * matched.size());
    float avgDistance = 0.0f;
    int32_t avgPairs = 0;
    CORVAMultiMatching matcher;
    static_cast<CORVABase&>(matcher) = *this;
    if (matcher.UniversalMatching(matched, MatchSearchFactor, MatchWithOwnNormals, MatchSampleCount, MatchPrecision,
                                  MatchMinPairs, false, true, transforms.data(), avgDistance, avgPairs) < 0)
        return -1;
    clouds.clear();
    for (size_t j = 0; j < meshes.size(); ++j) {
        const CORVAScanTransform move = CORVAScanTransform::FromMatcher(&transforms[12 * j]);
        auto moved = std::make_unique<CObjTriMesh>();
        meshFunc.TransformCopyParallel(*meshes[j], *moved, move.R, move.t);
        results.push_back(moved.release());
    }
    return 0;
}

void CORVAInEarAlign::BestFitMatching(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    CORVAApp& app = AppOf(*this);
    app.SetStatusText("Matching...", 0);
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "ICP-Matching");
    std::vector<CObjTriMesh*> results;
    const int status = MatchAllScans(selection, results);
    // Takes ownership of the raw copies at once, so those not handed to the document below are
    // freed when the command ends.
    std::vector<std::unique_ptr<CObjTriMesh>> owned(results.begin(), results.end());
    if (status == 0) {
        // The undo step begins only with a change, so a failed matching
        // leaves the one before.
        m_pDoc->BeginUndoStep("Matching");
        // Counts the meshes only and uses the same filter as MatchAllScans, which keeps copies and
        // sources in step. For a selection of mesh, cloud, mesh, copy 0 replaces the first entry
        // and copy 1 the third.
        size_t j = 0;
        for (CORVAObject* object : selection) {
            CObjTriMesh* source = AsMesh(object);
            if (!source || j >= owned.size())
                continue;
            CObjTriMesh* raw = owned[j++].release();
            m_pDoc->AddObject(source, raw, 0);
            raw->SetStatus("Matched");
            raw->SetDisplayMode(source->GetDisplayMode());
        }
    }
    stopwatch.Stop();
    app.SetStatusText("Ready", 0);
}
