// The interactive offset command of both offset classes: per-vertex offsets
// limited by boundary meshes, the offset surface, the stitch to the source
// along its border and the result in the document as one undo step.

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// Tilt of the cut for "Crown Reinforced": 10 degrees.
constexpr float CrownTiltAngle = 0.1745329f;
// Vertices below which the boundary rays are cast on one thread.
constexpr int ParallelRayMinimum = 4096;

constexpr const char* OffsetFailedMessage = "Offsetting failed";
constexpr const char* StitchFailedMessage = "Stitching failed";

// The result can still be null if there is no current application, which SetStatus tolerates.
CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Shortens each vertex's offset where a ray along its normal meets a boundary sooner. With an
// offset of 0.35 and a hit at 0.2 the vertex gets 0.2; with -0.35 the ray runs against the normal
// and the same hit gives -0.2. An offset never grows in magnitude, and on an early return all
// offsets stay as they came in.
void LimitByBoundaries(CObjTriMesh& source, const std::vector<CObjTriMesh*>& boundaries, std::vector<float>& offsets)
{
    SetStatus(AppOf(nullptr), "Calculating boundaries...");
    std::vector<CObjTriMesh*> meshes;
    for (CObjTriMesh* mesh : boundaries)
        if (mesh && mesh->GetNumTriangles() > 0)
            meshes.push_back(mesh);
    if (meshes.empty())
        return;
    // Declared at function scope because boundary may point to it, and the grid is taken from it,
    // until the loop ends.
    CObjTriMesh merged;
    CObjTriMesh* boundary = meshes.front();
    if (meshes.size() > 1) {
        if (CORVAMeshFunc().MergeMeshes(meshes, merged) != 0)
            return;
        boundary = &merged;
    } else {
        boundary->ComputeBoundingBox();
    }
    const CORVAMeshGrid* grid = boundary->GetMeshGrid(3.0f * boundary->GetAverageEdgeLength());
    if (!grid)
        return;
    // The smaller count keeps the loop inside both arrays. Each pass writes only its own
    // offsets[i], so the threads share no output.
    const int n = std::min(source.GetNumPoints(), static_cast<int>(offsets.size()));
#pragma omp parallel for schedule(static) if (n >= ParallelRayMinimum)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = source.m_vPoints[static_cast<size_t>(i)];
        float& offset = offsets[static_cast<size_t>(i)];
        const float length = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        // The negated test also skips a NaN length, not just zero; such a vertex keeps its full
        // offset.
        if (!(length > 0.0f))
            continue;
        const float sign = offset < 0.0f ? -1.0f : 1.0f;
        const float start[3] = {p.x, p.y, p.z};
        // The unit direction makes e a distance comparable with the offset, however long the
        // stored normal is.
        const float dir[3] = {sign * p.nx / length, sign * p.ny / length, sign * p.nz / length};
        int triangle = -1;
        float hit[3];
        const float e = grid->IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle < 0 || e < 0.0f)
            continue;
        if (offset > 0.0f) {
            if (e <= offset)
                offset = e;
        } else if (-e >= offset) {
            offset = -e;
        }
    }
}

// The sign of the offset of largest magnitude (the first on a tie) decides
// whether the stitched shell is turned inside out.
int FlipOf(const std::vector<float>& offsets)
{
    float largest = 0.0f;
    // An empty or all-zero list leaves this at 0. For 0.2, -0.35, 0.35 the result is 1: -0.35
    // comes first and the strict comparison keeps 0.35 from replacing it.
    int flip = 0;
    for (float o : offsets)
        if (std::fabs(o) > largest) {
            largest = std::fabs(o);
            flip = o < 0.0f ? 1 : 0;
        }
    return flip;
}

// What differs between the two classes' commands.
struct OffsetCommandForm {
    // True adds the view's wait cursor, the progress reset, further status texts and the display
    // mode derived from the source, and limits failure messages to code -1.
    bool parallel;
};

// Runs the command; `offsetMesh` computes the surface (0, -1, -2).
template <class OffsetMeshFn>
void RunOffsetObject(const CORVABase& owner, const OffsetCommandForm& form, CObjTriMesh* source, float offset,
                     float cellSize, float reinforcement, int type, int keepSource,
                     const std::vector<CObjTriMesh*>& boundaries, OffsetMeshFn&& offsetMesh)
{
    // Returns before the undo step begins, so a call without a source or document changes nothing.
    CORVADoc* doc = owner.m_pDoc;
    if (!source || !doc)
        return;
    CORVAApp* app = AppOf(owner.m_pApp);
    CORVAMonitor* monitor = owner.m_pMonitor;
    doc->m_Undo.BeginStep("Offset");
    CORVAView* view = form.parallel ? orvena::document::ActiveViewOf(owner) : nullptr;
    if (form.parallel)
        SetStatus(app, "Calculating offset...");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewCursor(view);

    auto result = std::make_unique<CObjTriMesh>();
    std::vector<float> offsets(static_cast<size_t>(source->GetNumPoints()), offset);
    if (!boundaries.empty()) {
        LimitByBoundaries(*source, boundaries, offsets);
        if (monitor)
            monitor->LogFormat("Variable Offset\n");
    } else if (monitor) {
        monitor->LogFormat("Constant Offset: %f mm\n", static_cast<double>(offset));
    }
    const float tilt = type == CORVAStitchMeshes::TypeCrownReinforced ? CrownTiltAngle : -1.0f;

    // A cell that is not a positive length, or an offset that is no number,
    // gives no grid to grow on.
    const bool usable = std::isfinite(cellSize) && cellSize > 0.0f && std::isfinite(offset);
    // Starting at -1 sends unusable input down the failure path below, message included, without
    // calling offsetMesh.
    int r = -1;
    try {
        if (usable)
            r = offsetMesh(*source, *result, offsets, tilt);
    } catch (const CCancelException&) {
        // A cancel thrown as an exception gets the same code as one returned by offsetMesh. This
        // handler has to stay ahead of the std::exception one, which would otherwise catch any
        // cancel type derived from it and report a failure.
        r = -2;
    } catch (const std::exception&) {
        r = -1;
    }
    if (r != 0) {
        result.reset();
        // Code -2 is silent in both forms. Any other nonzero code, say -3, shows the message in
        // the non-parallel form but not in the parallel one.
        if (r == -1 || (!form.parallel && r != -2))
            orvena::platform::Ui().Message(OffsetFailedMessage);
        if (app && form.parallel)
            app->SetProgress(0);
        SetStatus(app, "Ready");
        return;
    }

    CORVAStitchMeshes stitcher;
    int s = -1;
    try {
        // The result mesh is both the offset surface going in and the stitched mesh coming out, so
        // it is dropped when this fails. The flip is taken from the offsets after limiting, the
        // ones the surface was built with.
        s = stitcher.Stitch(*source, *result, *result, FlipOf(offsets), reinforcement, type);
    } catch (const std::exception&) {
        s = -1;
    }
    if (s != 0) {
        result.reset();
        if (s == -1 || !form.parallel)
            orvena::platform::Ui().Message(StitchFailedMessage);
        SetStatus(app, "Ready");
        return;
    }

    // Read before AddObject, which receives the source together with keepSource; the source is not
    // touched after that call.
    const int sourceMode = source->GetDisplayMode();
    // The document takes over the mesh here. Up to this point the unique_ptr frees it on every
    // exit.
    CObjTriMesh* added = result.release();
    added->ComputeBoundingBox();
    doc->AddObject(source, added, keepSource);
    added->SetStatus("Offset");
    // Only a source in the default mesh mode with a connection type other than 0 switches to
    // shaded; otherwise the source's mode carries over.
    if (form.parallel)
        added->SetDisplayMode(sourceMode == dispMeshDefault && type != 0 ? dispShaded : sourceMode);
    added->SetMosaicIndex(added->GetId());
    doc->UpdateAllViews(0);
    if (form.parallel)
        SetStatus(app, "Ready");
}

}   // namespace

void CORVAOffset::LimitOffsetsByBoundaries(CObjTriMesh& source, const std::vector<CObjTriMesh*>& boundaries,
                                           std::vector<float>& offsets)
{
    LimitByBoundaries(source, boundaries, offsets);
}

void CORVAOffsetParallel::LimitOffsetsByBoundaries(CObjTriMesh& source, const std::vector<CObjTriMesh*>& boundaries,
                                                   std::vector<float>& offsets)
{
    LimitByBoundaries(source, boundaries, offsets);
}

void CORVAOffsetParallel::OffsetObject(CObjTriMesh* source, float offset, float cellSize, float reinforcement, int type,
                                       int keepSource, const std::vector<CObjTriMesh*>& boundaries)
{
    // The lambda captures by reference, which holds because RunOffsetObject calls it before
    // returning. It runs only after cellSize has been checked to be finite and positive.
    RunOffsetObject(*this, {true}, source, offset, cellSize, reinforcement, type, keepSource, boundaries,
                    [&](CObjTriMesh& src, CObjTriMesh& out, const std::vector<float>& offsets, float tilt) {
                        return OffsetMesh(src, out, cellSize, offsets, tilt, 0.75f, 1, 1);
                    });
}

void CORVAOffset::OffsetObject(CObjTriMesh* source, float offset, float cellSize, float reinforcement, int type,
                               int keepSource, const std::vector<CObjTriMesh*>& boundaries)
{
    RunOffsetObject(*this, {false}, source, offset, cellSize, reinforcement, type, keepSource, boundaries,
                    [&](CObjTriMesh& src, CObjTriMesh& out, const std::vector<float>& offsets, float tilt) {
                        return OffsetMesh(src, out, cellSize, offsets, tilt, 1.0f, 1);
                    });
}
