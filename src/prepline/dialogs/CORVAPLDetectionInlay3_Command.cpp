// The curve-aligned inlay detection's command "Detect Prepline" and its two
// whole pipelines: in mode 0 every selected cloud or mesh gives "Jaw", "Cap"
// and "Prepline" beside it and leaves into the undo step; mode 1 opens the
// debug view of each run (the curve slices, and the level slices as its
// plane sections) and adds nothing. They live here, beside the views, above
// the detection.

#include <memory>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLSegmentation.h"
#include "prepline/detection/CurveAlignedRun.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"

namespace {

constexpr uint32_t CapColour = 255;       // red: object colours hold red in the low byte
constexpr uint32_t LineColour = 0xFFFF;   // yellow
constexpr int PolylineDisplayMode = 5;
constexpr int CurveAlignedVariant = 2;

// The viewer lives on the heap and is not deleted here, since its window stays open after this
// function returns. Work cloud, slices and levels must come from the same run, because they are
// shown together in that run's frame.
void OpenDebugView(const CObjPtCloud& work, const orvena::prepline::CurveAlignedRun& run, const CObjPtCloud& line)
{
    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(work, run.slices, line, CurveAlignedVariant, &run.levels);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
}

}   // namespace

// Runs the detection object by object, and a failure ends only that object's turn. The result code
// steers what follows: 0 files the three parts, -1 shows the message, and -2, which the debug mode
// returns, resets status and progress without a message.
void CORVAPLDetectionInlay3::DetectPrepLine(const std::vector<CORVAObject*>& selection, int mode)
{
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Detect Prepline");
    if (selection.empty())
        return;
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (object == nullptr)
            continue;
        // The parts stay in unique_ptrs until the document takes them, so a continue further down
        // frees whatever the run had filled in.
        auto line = std::make_unique<CObjPtCloud>();
        std::unique_ptr<CORVAObject> cap, jaw;
        int result = 1;
        // Class and kind must both match. A cloud that reports another kind ends in the last
        // branch, which only resets the status.
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object); cloud && object->GetKind() == kindPtCloud) {
            auto capCloud = std::make_unique<CObjPtCloud>();
            auto jawCloud = std::make_unique<CObjPtCloud>();
            const float d = cloud->GetAveragePointDistance();
            // The band width is a multiple of the average point distance, so a cloud without a
            // positive distance fails here before any detection runs. With a distance of 0.1 and a
            // factor of 2, for example, the band would be 0.2.
            result = d > 0.0f ? DetectInCloud(*cloud, SliceCount, d * BandFactor, *line, *capCloud, *jawCloud, mode)
                              : -1;
            cap = std::move(capCloud);
            jaw = std::move(jawCloud);
        } else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object); mesh && object->GetKind() == kindTriMesh) {
            auto capMesh = std::make_unique<CObjTriMesh>();
            auto jawMesh = std::make_unique<CObjTriMesh>();
            result = DetectInMesh(*mesh, SliceCount, *line, *capMesh, *jawMesh, mode);
            cap = std::move(capMesh);
            jaw = std::move(jawMesh);
        } else {
            if (m_pApp)
                m_pApp->SetStatusText("Ready", 0);
            continue;
        }
        if (result != 0) {
            // The object's name is an argument of the text, never its format.
            if (result == -1)
                orvena::platform::Ui().Message(
                    StrPrintf("Could not find prepline in object %s", object->GetName().c_str()));
            if (m_pApp)
                m_pApp->SetStatusText("Ready", 0);
            if (m_pApp)
                m_pApp->SetProgress(0);
            continue;
        }
        // Without a document there is nowhere to file the parts, and the unique_ptrs drop them at
        // the end of this turn.
        if (doc == nullptr)
            continue;
        // From release on, the raw pointer is the only handle on the part, so AddObject follows at
        // once. Status, colour and drawing settings are applied afterwards through the same
        // pointer.
        CORVAObject* jawObject = jaw.release();
        doc->AddObject(object, jawObject, 1);
        jawObject->SetStatus("Jaw");
        CORVAObject* capObject = cap.release();
        doc->AddObject(object, capObject, 1);
        capObject->SetStatus("Cap");
        capObject->SetColor(CapColour);
        CObjPtCloud* lineObject = line.release();
        doc->AddObject(object, lineObject, 1);
        lineObject->SetStatus("Prepline");
        lineObject->SetColor(LineColour);
        lineObject->SetDisplayMode(PolylineDisplayMode);
        lineObject->SetPointSize(2.0f);
        // The flags are added with |= so that the drawing flags already set on the line survive.
        // The line is a ring around the preparation, hence the closing segment.
        lineObject->m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
        // The source leaves last, because the three AddObject calls above still name it as the
        // object the parts belong beside.
        orvena::document::TakeOutIntoUndo(*doc, object);
    }
    if (m_pApp)
        m_pApp->SetProgress(0);
}

// Tracks the line in the run's own frame, moves it back to the cloud's frame and splits the
// original cloud there. The three outputs are written only after the last step that can fail, so a
// result of -1 or -2 leaves them as they came in.
int CORVAPLDetectionInlay3::DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line,
                                          CObjPtCloud& cap, CObjPtCloud& jaw, int mode)
{
    orvena::prepline::CurveAlignedRun run;
    if (orvena::prepline::PrepareCloudRun(*this, cloud, sliceCount, bandWidth, run) != 0)
        return -1;
    CObjPtCloud found;
    if (mode == 1) {
        // The tracking result is ignored on purpose of the view: it opens with whatever was found,
        // even when no line came out. The -2 then keeps the caller from adding parts and from
        // reporting a failure.
        TrackPrepLineInCloud(run.cloud, run.slices, run.levels, run.runs, found, 1);
        OpenDebugView(run.cloud, run, found);
        return -2;
    }
    if (TrackPrepLineInCloud(run.cloud, run.slices, run.levels, run.runs, found, 0) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    // Only the CORVABase part is assigned, which hands the helper this object's base state and
    // leaves the helper's own members as constructed.
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud back;
    // The line was found in the frame of run.cloud, while the segmentation below gets the
    // untouched input cloud, so the line has to be moved back first.
    cloudFunc.TransformCloudInverse(found, back, run.rotation, run.translation);
    back.ComputeBoundingBox();
    // "Cap" and "Jaw" are the cloud split along the line; a failed split
    // fails the run, so that no empty parts replace the cloud.
    CORVAPLSegmentation segmentation;
    static_cast<CORVABase&>(segmentation) = *this;
    CObjPtCloud capPart, jawPart;
    if (segmentation.SegmentObject(cloud, back, capPart, jawPart) != 0)
        return -1;
    // Clearing before appending makes the result replace earlier contents of the output instead of
    // adding to them.
    cap.Clear();
    cap.AppendCloud(capPart);
    cap.ComputeBoundingBox();
    jaw.Clear();
    jaw.AppendCloud(jawPart);
    jaw.ComputeBoundingBox();
    line.Clear();
    line.AppendCloud(back);
    line.ComputeBoundingBox();
    return 0;
}

// Unlike the cloud pipeline, this one splits in the run's frame and moves the finished parts back
// afterwards. Here too the outputs are filled only once the clipping has succeeded.
int CORVAPLDetectionInlay3::DetectInMesh(CObjTriMesh& mesh, int sliceCount, CObjPtCloud& line, CObjTriMesh& cap,
                                         CObjTriMesh& jaw, int mode)
{
    orvena::prepline::CurveAlignedRun run;
    if (orvena::prepline::PrepareMeshRun(*this, mesh, sliceCount, run) != 0)
        return -1;
    CObjPtCloud found;
    if (mode == 1) {
        TrackPrepLineOnMesh(run.mesh, run.slices, run.levels, run.runs, found, 1);
        // The viewer takes a point cloud, so the vertices are copied from run.mesh, not from the
        // input mesh: only the former lies in the frame of the slices.
        CObjPtCloud vertices;
        CORVAEditFunc editFunc;
        static_cast<CORVABase&>(editFunc) = *this;
        editFunc.CopyMeshPointsToCloud(run.mesh, vertices);
        vertices.ComputeBoundingBox();
        OpenDebugView(vertices, run, found);
        return -2;
    }
    if (TrackPrepLineOnMesh(run.mesh, run.slices, run.levels, run.runs, found, mode) != 0)
        return -1;
    CObjTriMesh frameCap, frameJaw;
    CObjPtCloud projected;
    CORVAPLDetection clipper;
    static_cast<CORVABase&>(clipper) = *this;
    // Mesh and line are both still in the run's frame here, so they can be clipped against each
    // other directly. The projected line is not used any further; the tracked one becomes the
    // output.
    if (clipper.ClipMeshAtPrepLine(&run.mesh, found, frameCap, frameJaw, projected) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud back;
    cloudFunc.TransformCloudInverse(found, back, run.rotation, run.translation);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    // The pairs hold pointers, so copying them in the loop still reaches the real meshes. Cap and
    // jaw go through the same inverse as the line, which keeps the cut edges and the line
    // together.
    for (auto [from, to] : {std::pair{&frameCap, &cap}, std::pair{&frameJaw, &jaw}}) {
        CObjTriMesh moved;
        meshFunc.TransformInverse(*from, moved, run.rotation, run.translation);
        to->SwapGeometry(moved);
        to->ComputeBoundingBox();
    }
    line.Clear();
    line.AppendCloud(back);
    line.ComputeBoundingBox();
    return 0;
}
