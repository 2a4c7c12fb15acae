// The stump detection's command and its three modes: the split of every
// selected stump into "Jaw", "Cap" and "Prepline" (mode 0), the debug view
// of a run (mode 1) and the undercut display (mode 2). The modes that open
// a view live here, beside the views, above the detection.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLSegmentation.h"
#include "prepline/detection/CORVAPLUndercuts.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "prepline/dialogs/PLDetectionCommand.h"

namespace {

void Message(const std::string& text) { orvena::platform::Ui().Message(text); }

// Moves a cloud from the axis frame back to the input's frame, in place. Only the points are
// replaced, so the cloud keeps its other settings, and the bounding box is computed again because
// it belonged to the old positions.
void CloudToWorld(CORVAPtCloudFunc& cloudFunc, CObjPtCloud& cloud, const float* R, const float* t)
{
    CObjPtCloud world;
    cloudFunc.TransformCloudInverse(cloud, world, R, t);
    cloud.m_vPoints = std::move(world.m_vPoints);
    cloud.ComputeBoundingBox();
}

// The mesh counterpart of CloudToWorld: the geometry is replaced as a whole, and the box follows.
void MeshToWorld(CORVAMeshFunc& meshFunc, CObjTriMesh& mesh, const float* R, const float* t)
{
    CObjTriMesh world;
    meshFunc.TransformInverse(mesh, world, R, t);
    mesh.SwapGeometry(world);
    mesh.ComputeBoundingBox();
}

}   // namespace

// Only mode 0 can return 0 and so add parts. Modes 1 and 2 end with -1 even after their view has
// opened, which is why the message here depends on the mode and not on the result.
void CORVAPLDetection::DetectPrepLine(const std::vector<CORVAObject*>& objects, int mode)
{
    CORVADoc* doc = m_pDoc;
    ForEachSelected(doc, "Detect Prepline", objects, [&](CORVAObject& object) {
        PLDetectionParts parts;
        const int result = DetectParts(
            object, parts, -1,
            [&](CObjPtCloud& cloud, CObjPtCloud& line, CObjPtCloud& cap, CObjPtCloud& jaw) {
                // A negative distance triggers the computation; a value of zero or more is used as
                // it stands. The band width follows from it: a distance of 0.1 and a width factor
                // of 3, for instance, give 0.3.
                if (cloud.m_fAvgPointDistance < 0.0f)
                    cloud.ComputeAveragePointDistance();
                return DetectInCloud(cloud, m_nSliceCount, cloud.m_fAvgPointDistance * m_fWidthFactor, line, cap, jaw,
                                     mode);
            },
            [&](CObjTriMesh& mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw) {
                return DetectInMesh(mesh, m_nSliceCount, line, cap, jaw, mode);
            });
        if (result != 0) {
            // The object's name is an argument of the text, never its format.
            if (mode == 0)
                Message(StrPrintf("Could not find prepline in object %s", object.GetName().c_str()));
            return;
        }
        if (doc)
            AddDetectionParts(*doc, object, parts);
    });
    if (m_pApp)
        m_pApp->SetProgress(0);
}

// Moves the cloud into its axis frame, slices it there and tracks the line; the mode decides what
// becomes of it. Mode 0 splits the cloud and returns 0, while the two viewing modes return -1 so
// that the command adds nothing.
int CORVAPLDetection::DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line,
                                    CObjPtCloud& cap, CObjPtCloud& jaw, int mode)
{
    FindPartialPoint(cloud);
    float R[9], t[3];
    if (ComputeCloudAxisFrame(cloud, bandWidth, R, t) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud work;
    // Either way the working copy ends up in the frame of R and t, so the slicing and the move
    // back need not know which transform was used.
    if (m_bPartialFound)
        TransformCloudNearAxis(cloud, work, R, t);
    else
        cloudFunc.TransformCloud(cloud, work, R, t);
    std::vector<CORVAPLSlice> slices;
    if (SliceCloudRadially(work, sliceCount, bandWidth, slices) != 0)
        return -1;
    float top = 0.0f, bottom = 0.0f;
    GetHeightWindow(slices, top, bottom);
    // A failed tracking is only noted here, because mode 1 still opens its view without a line.
    const bool tracked = AnalyzeAndTrackCloud(work, slices, top, bottom, line) == 0;
    if (mode == 0) {
        CORVAPLSegmentation segmentation;
        static_cast<CORVABase&>(segmentation) = *this;
        // The order matters: the split is tried only when there is a line to split along.
        if (!tracked || segmentation.SplitCloud(work, line, cap, jaw) != 0)
            return -1;
        // The split took place in the axis frame, so line, cap and jaw all go back through the
        // same inverse.
        for (CObjPtCloud* part : {&line, &cap, &jaw})
            CloudToWorld(cloudFunc, *part, R, t);
        return 0;
    }
    if (!tracked) {
        Message("Could not find prepline");
        // The undercut display classifies the points against the line, so mode 2 cannot go on
        // without one; mode 1 can.
        if (mode == 2)
            return -1;
    }
    CORVAPLUndercuts undercuts;
    static_cast<CORVABase&>(undercuts) = *this;
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    // This failure is reported but does not end the run; the view goes on with whatever runs were
    // collected.
    if (undercuts.FindUndercuts(slices, runs) != 0)
        Message("Error finding undercuts");
    if (mode == 1) {
        auto* viewer = new CPLDebugDlg;
        // Work cloud, slices, line and runs are locals that end with this function. SetDebugData
        // copies their contents, so the viewer can outlive them.
        viewer->SetDebugData(work, slices, line, &runs);
        viewer->Create(CPLDebugDlg::IDD);
        viewer->ShowWindow();
        return -1;
    }
    // Sized by the input cloud and not by the working copy, since the display is given the input
    // cloud together with these arrays.
    std::vector<uint8_t> flags(cloud.m_vPoints.size(), 0);
    std::vector<float> values(cloud.m_vPoints.size(), 0.0f);
    CORVAPLSegmentation segmentation;
    static_cast<CORVABase&>(segmentation) = *this;
    if (segmentation.ClassifyCloudForUndercuts(work, line, runs, flags, values) == 0) {
        runs.clear();
        auto* display = new CPLUndercutDlg;
        // Both arrays are moved into the call and must not be read afterwards. If SetData refuses,
        // no window is created for the dialog, so it is deleted here.
        if (display->SetData(&cloud, work, line, std::move(flags), std::move(values))) {
            display->Create(CPLUndercutDlg::IDD);
            display->ShowWindow();
        } else {
            delete display;
        }
    }
    return -1;
}

// Follows the same course as DetectInCloud, with two differences: the slices are cut from the mesh
// itself, so no band width is needed, and mode 0 clips the triangles at the line instead of
// sorting points.
int CORVAPLDetection::DetectInMesh(CObjTriMesh& mesh, int sliceCount, CObjPtCloud& line, CObjTriMesh& cap,
                                   CObjTriMesh& jaw, int mode)
{
    FindPartialPoint(mesh);
    float R[9], t[3];
    if (ComputeMeshAxisFrame(mesh, R, t) != 0)
        return -1;
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjTriMesh work;
    if (m_bPartialFound)
        TransformMeshNearAxis(mesh, work, R, t);
    else
        meshFunc.TransformCopyParallel(mesh, work, R, t);
    std::vector<CORVAPLSlice> slices;
    if (SliceMeshRadially(work, sliceCount, slices) != 0)
        return -1;
    float top = 0.0f, bottom = 0.0f;
    GetHeightWindow(slices, top, bottom);
    const bool tracked = AnalyzeAndTrackMesh(work, slices, top, bottom, line) == 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    if (mode == 0) {
        CObjPtCloud projected;
        // The clipping needs mesh and line in one frame, so it runs before the line is moved back.
        // The projected line is dropped.
        if (!tracked || ClipMeshAtPrepLine(&work, line, cap, jaw, projected) != 0)
            return -1;
        CloudToWorld(cloudFunc, line, R, t);
        MeshToWorld(meshFunc, cap, R, t);
        MeshToWorld(meshFunc, jaw, R, t);
        return 0;
    }
    if (!tracked) {
        Message("Could not find prepline");
        if (mode == 2)
            return -1;
    }
    CORVAPLUndercuts undercuts;
    static_cast<CORVABase&>(undercuts) = *this;
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    if (undercuts.FindUndercuts(slices, runs) != 0)
        Message("Error finding undercuts");
    if (mode == 1) {
        CObjPtCloud vertices;
        CORVAEditFunc editFunc;
        static_cast<CORVABase&>(editFunc) = *this;
        // The viewer takes a cloud, so it gets the vertices of the working mesh, which lie in the
        // same frame as the slices and the line.
        editFunc.CopyMeshPointsToCloud(work, vertices);
        auto* viewer = new CPLDebugDlg;
        viewer->SetDebugData(vertices, slices, line, &runs);
        viewer->Create(CPLDebugDlg::IDD);
        viewer->ShowWindow();
        return -1;
    }
    // One entry per vertex of the input mesh, which is the object the display receives with them.
    std::vector<uint8_t> flags(mesh.m_vPoints.size(), 0);
    std::vector<float> values(mesh.m_vPoints.size(), 0.0f);
    CORVAPLSegmentation segmentation;
    static_cast<CORVABase&>(segmentation) = *this;
    if (segmentation.ClassifyMeshForUndercuts(work, line, runs, flags, values) == 0) {
        runs.clear();
        auto* display = new CPLUndercutDlg;
        if (display->SetData(&mesh, work, line, std::move(flags), std::move(values))) {
            display->Create(CPLUndercutDlg::IDD);
            display->ShowWindow();
        } else {
            delete display;
        }
    }
    return -1;
}
