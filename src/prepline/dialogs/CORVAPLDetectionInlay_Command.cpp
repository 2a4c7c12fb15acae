// The guide-curve inlay detection's commands: "Detect Prepline" splits every
// selected cloud or mesh into "Jaw", "Cap" and "Prepline" (mode 1 opens the
// debug view of each run instead), "Calculate Estimation" adds the estimated
// line. They live here, beside the views, above the detection.

#include <memory>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLSegmentation.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/PLDetectionCommand.h"

namespace {

constexpr int GuideCurveVariant = 0;

void Message(const std::string& text) { orvena::platform::Ui().Message(text); }

// This detection has no level slices, so the last argument is null where the curve-aligned one
// passes its levels.
void OpenDebugView(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices, const CObjPtCloud& line)
{
    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(work, slices, line, GuideCurveVariant, nullptr);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
}

}   // namespace

// Hands one function for clouds and one for meshes to DetectParts, which fills the parts for the
// object at hand. A return inside the outer lambda ends only the current object's turn, and the
// parts are new for each object, so nothing carries over from one to the next.
void CORVAPLDetectionInlay::DetectPrepLine(const std::vector<CORVAObject*>& selection, int mode)
{
    CORVADoc* doc = m_pDoc;
    ForEachSelected(doc, "Detect Prepline", selection, [&](CORVAObject& object) {
        PLDetectionParts parts;
        const int result = DetectParts(
            object, parts, 1,
            [&](CObjPtCloud& cloud, CObjPtCloud& line, CObjPtCloud& cap, CObjPtCloud& jaw) {
                const float d = cloud.GetAveragePointDistance();
                return DetectInCloud(cloud, CommandSliceCount, BandFactor * d, line, cap, jaw, mode);
            },
            [&](CObjTriMesh& mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw) {
                return DetectInMesh(mesh, CommandSliceCount, line, cap, jaw, mode);
            });
        // The debug mode's -2 also lands here: the status goes back to "Ready", but only -1 brings
        // up the message.
        if (result != 0) {
            // The object's name is an argument of the text, never its format.
            if (result == -1)
                Message(StrPrintf("Could not find prepline in object %s", object.GetName().c_str()));
            SetStatus("Ready");
            return;
        }
        if (doc)
            AddDetectionParts(*doc, object, parts);
    });
    SetProgress(0);
}

// Cuts the cloud into slices, tracks the line across them and splits the cloud along it.
// Everything stays in the cloud's own frame, so nothing has to be moved back. The line is written
// directly by the tracking and may already hold points when the split fails, so it counts only
// with a result of 0.
int CORVAPLDetectionInlay::DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line,
                                         CObjPtCloud& cap, CObjPtCloud& jaw, int mode)
{
    CObjPtCloud guide;
    // This must come before the tracking, which reads the Slices prepared here. The guide curve is
    // not needed again in this function.
    if (PrepareSlices(cloud, sliceCount, bandWidth, guide) != 0)
        return -1;
    if (mode == 1) {
        // The result is ignored so that the view also opens for a run whose tracking failed.
        TrackPrepLine(cloud, Slices, line);
        OpenDebugView(cloud, Slices, line);
        return -2;
    }
    if (TrackPrepLine(cloud, Slices, line) != 0)
        return -1;
    CORVAPLSegmentation segmentation;
    static_cast<CORVABase&>(segmentation) = *this;
    // Any failure code of the segmentation becomes -1, the one value for which the command shows
    // its message.
    return segmentation.SegmentObject(cloud, line, cap, jaw) == 0 ? 0 : -1;
}

int CORVAPLDetectionInlay::DetectInMesh(CObjTriMesh& mesh, int sliceCount, CObjPtCloud& line, CObjTriMesh& cap,
                                        CObjTriMesh& jaw, int mode)
{
    // The detection runs on the mesh's vertices as a cloud.
    CObjPtCloud vertices;
    VerticesAsCloud(*this, mesh, vertices);
    const float d = vertices.GetAveragePointDistance();
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones; none of them gives a usable band width.
    if (!(d > 0.0f))
        return -1;
    CObjPtCloud guide;
    if (PrepareSlices(vertices, sliceCount, BandFactor * d, guide) != 0)
        return -1;
    if (mode == 1) {
        TrackPrepLine(vertices, Slices, line);
        OpenDebugView(vertices, Slices, line);
        return -2;
    }
    CObjPtCloud found;
    // The line goes into a local cloud first, so the caller's line stays untouched if the tracking
    // or the clipping fails.
    if (TrackPrepLine(vertices, Slices, found) != 0)
        return -1;
    // The split happens in the base frame, where the cavity opens towards +z.
    float R[9], t[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    // The points and directions go in as pairs: BasePoint with the origin and BaseDirection with
    // +z. The same R and t serve the mesh, the line and the way back, so they must not change in
    // between.
    m_MathCore.ComputeAlignmentTransform(BasePoint, origin, BaseDirection, up, R, t, false);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjTriMesh work;
    meshFunc.TransformCopyParallel(mesh, work, R, t);
    work.ComputeBoundingBox();
    CObjPtCloud frameLine, projected;
    // The line was found among the untransformed vertices, so it needs the same transform as the
    // mesh before the two can be clipped.
    cloudFunc.TransformCloud(found, frameLine, R, t);
    CObjTriMesh frameCap, frameJaw;
    CORVAPLDetection clipper;
    static_cast<CORVABase&>(clipper) = *this;
    if (clipper.ClipMeshAtPrepLine(&work, frameLine, frameCap, frameJaw, projected) != 0)
        return -1;
    // Only the two parts need the way back, as they were cut in the base frame. The pairs hold
    // pointers, so the loop writes to the caller's meshes.
    for (auto [from, to] : {std::pair{&frameCap, &cap}, std::pair{&frameJaw, &jaw}}) {
        CObjTriMesh back;
        meshFunc.TransformInverse(*from, back, R, t);
        to->SwapGeometry(back);
        to->ComputeBoundingBox();
    }
    // The line as found is already in the mesh's frame, so it is taken directly instead of
    // inverting frameLine. It is appended without a Clear, so the caller has to pass an empty
    // line.
    line.AppendCloud(found);
    line.ComputeBoundingBox();
    return 0;
}

// Works on point clouds only; a mesh is passed over with the status reset and no message. The
// source cloud stays in the document, and the estimated line is added beside it.
void CORVAPLDetectionInlay::CalculateEstimation(const std::vector<CORVAObject*>& selection, int mode)
{
    CORVADoc* doc = m_pDoc;
    ForEachSelected(doc, "Calculate Estimation", selection, [&](CORVAObject& object) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(&object);
        if (cloud == nullptr || object.GetKind() != kindPtCloud) {
            SetStatus("Ready");
            return;
        }
        auto out = std::make_unique<CObjPtCloud>();
        const float d = cloud->GetAveragePointDistance();
        // A distance that is not positive counts as a failed estimation without a run. Results
        // other than 0 and -1 end the turn silently, so a mode that adds nothing needs no message.
        const int result = d > 0.0f ? EstimatePrepLine(*cloud, BandFactor * d, *out, mode) : -1;
        if (result != 0) {
            if (result == -1)
                Message(StrPrintf("Could not find estimation in object %s", object.GetName().c_str()));
            SetStatus("Ready");
            return;
        }
        if (doc == nullptr)
            return;
        // Ownership leaves the unique_ptr only after the document check, so without a document the
        // estimation is freed on return.
        CObjPtCloud* estimation = out.release();
        doc->AddObject(&object, estimation, 1);
        estimation->SetStatus("Estimation");
        ShowAsClosedLine(*estimation);
    });
    SetProgress(0);
}
