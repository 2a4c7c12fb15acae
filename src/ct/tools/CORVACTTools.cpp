/*
 * Turns the CT image stacks among the selected objects into point clouds and meshes, changes their
 * images and settings in place, and loads new stacks from image series or volume files. The build
 * commands filter the selection, preset a dialog from each stack, do the work at the chosen
 * threshold and hand the result to the document through one shared undo helper. The work itself is
 * done by a marching squares pass for a single image, by CORVAMeshCT for slice ranges and by
 * CORVACTMeshing for volume files. Threshold changes made for a build are bracketed by a guard
 * that saves and restores the stack's working state, so that guard has to exist before the
 * threshold is set. Results stay in a unique_ptr until they succeed, and a cancelled or failed
 * build is simply dropped.
 */
#include "ct/tools/CORVACTTools.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "ct/images/CORVACTImage.h"
#include "ct/meshing/CORVACTMeshing.h"
#include "ct/meshing/CORVAMeshCT.h"
#include "ct/stack/CObjCTImageStack.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/CCTOptionsDlg.h"
#include "platform/ImageStackDialogs.h"
#include "platform/Services.h"

namespace {

// Converts between the stack's thresholds of 0 to 1 and the dialogs' percent: a stack threshold of
// 0.35 is shown as 35 and divided by 100 again when it is read back.
constexpr float PercentScale = 100.0f;
constexpr int MeshDisplayModeVoxelModel = 6;
constexpr int MeshDisplayModeSlices = 12;
constexpr float DefaultImageParameter = 0.085f;   // mm
constexpr int DefaultBlockSize = 1000000;         // triangles
constexpr int DefaultBufferSize = 3000000;        // triangles
constexpr float DefaultTriangleQuality = 0.05f;
constexpr float DefaultTolerance = 0.05f;   // mm
constexpr float DefaultMaxSideLength = -1.0f;

// Keeps the order of the selection. A null entry or an object of another type fails the
// dynamic_cast and is skipped, while a stack that is listed twice is returned and processed twice.
std::vector<CObjCTImageStack*> StacksOf(const std::vector<CORVAObject*>& selection)
{
    std::vector<CObjCTImageStack*> stacks;
    for (CORVAObject* object : selection)
        if (auto* stack = dynamic_cast<CObjCTImageStack*>(object))
            stacks.push_back(stack);
    return stacks;
}

// The stack's working state is put back on every way out of a command's work.
class WorkingStateGuard {
public:
    // Saves on construction, so it must be created before SetThreshold or any other change that is
    // to be undone. It holds a reference, so the stack has to outlive it.
    explicit WorkingStateGuard(CObjCTImageStack& stack) : m_stack(stack) { m_stack.SaveWorkingState(); }
    ~WorkingStateGuard() { m_stack.RestoreWorkingState(); }
    // A copy would restore the same stack a second time when it is destroyed, so copying is ruled
    // out.
    WorkingStateGuard(const WorkingStateGuard&) = delete;
    WorkingStateGuard& operator=(const WorkingStateGuard&) = delete;

private:
    CObjCTImageStack& m_stack;
};

// The first voxel's position and the voxel edges of a stack's working volume.
struct VolumeGeometry {
    float x = 0.0f, y = 0.0f, z = 0.0f, dx = 0.0f, dy = 0.0f, dz = 0.0f;
};

// Runs run(last image, geometry) with the stack at the threshold and the
// working state put back afterwards; the geometry at the given reductions.
template <class Run>
void RunOnAllImages(CObjCTImageStack& stack, float threshold, int reductionXY, int reductionZ, Run run)
{
    WorkingStateGuard state(stack);
    stack.SetThreshold(threshold);
    VolumeGeometry g;
    stack.GetVolumeGeometry(reductionXY, reductionZ, g.x, g.y, g.z, g.dx, g.dy, g.dz);
    int columns = 0, rows = 0, slices = 0;
    stack.GetWorkingSize(columns, rows, slices);
    // Image indices start at 0, so a working size of 200 slices gives 199 as the last image.
    run(slices - 1, g);
}

// Begins the command's undo step with the first result, so that a command
// that adds nothing leaves the undo history as it was.
class LazyUndoStep {
public:
    // An empty label switches the undo step off: Add then only adds the object.
    LazyUndoStep(CORVADoc* doc, std::string label) : m_pDoc(doc), m_label(std::move(label)) {}
    void Add(CORVAObject* source, CORVAObject* object, int keepSource)
    {
        // The step is opened ahead of the first AddObject and m_bBegun keeps later calls from
        // opening another, so the results of all stacks in one command share a single step.
        if (!m_bBegun && !m_label.empty()) {
            m_pDoc->BeginUndoStep(m_label);
            m_bBegun = true;
        }
        m_pDoc->AddObject(source, object, keepSource);
    }

private:
    CORVADoc* m_pDoc;
    std::string m_label;
    bool m_bBegun = false;
};

// Prefers the owner's own application and falls back to the current one. The result can still be
// null, which is why both data path helpers test it.
CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

std::string DataPathOf(const CORVABase& owner)
{
    const CORVAApp* app = AppOf(owner);
    return app ? app->m_Settings.m_strDataPath : std::string();
}

void SetDataPath(const CORVABase& owner, const std::string& folder)
{
    if (CORVAApp* app = AppOf(owner))
        app->m_Settings.m_strDataPath = folder;
}

// Keeps corner values out of the band between -0.003 and 0.003, so no corner is exactly zero. Zero
// itself goes to the negative side: a grey value equal to the threshold becomes -0.003 and counts
// as below it.
float ClampAwayFromZero(float v)
{
    return v > 0.0f ? std::max(v, CORVACTTools::MinCornerValue) : std::min(v, -CORVACTTools::MinCornerValue);
}

// Linear interpolation of the zero crossing, measured from the first corner. The two values must
// have opposite signs; after ClampAwayFromZero they then differ by at least 0.006, which rules out
// a division by zero. From 0.3 to -0.1 the result is 0.3 / 0.4 = 0.75.
float CrossingFraction(float from, float to) { return std::fabs(from) / std::fabs(from - to); }

void ShowInXYProjection(const CORVABase& owner)
{
    if (CORVAView* view = orvena::document::ActiveViewOf(owner))
        view->OnViewXYProjection();
}

// The build dialog's fields both 3D builds preset from the stack.
void PresetBuildDialog(CBuild3DMeshNewDlg& dialog, CObjCTImageStack& stack, const CORVABase& owner)
{
    int columns = 0, rows = 0, slices = 0;
    stack.GetWorkingSize(columns, rows, slices);
    dialog.m_fThreshold = stack.GetThreshold() * PercentScale;
    dialog.m_nNumImages = slices;
    dialog.m_nClosedXY = 0;
    dialog.m_nClosedZ = 0;
    dialog.m_nSkipXY = 1;
    dialog.m_nSkipZ = 1;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(owner);
    dialog.m_strInitialFolder = DataPathOf(owner);
}

// Hands a built point cloud to the document as a generated result of the stack.
void AddGeneratedCloud(LazyUndoStep& undo, CObjCTImageStack* stack, std::unique_ptr<CObjPtCloud> cloud, int keep)
{
    // Ownership leaves the unique_ptr here, so the raw pointer is kept to set status, colour and
    // bounding box after the object has been added.
    CObjPtCloud* added = cloud.release();
    undo.Add(stack, added, keep);
    added->SetStatus(CORVACTTools::GeneratedStatus);
    added->SetColor(CORVACTTools::CloudColor);
    added->ComputeBoundingBox();
}

// Hands a built mesh to the document as a generated result of the stack.
void AddGeneratedMesh(LazyUndoStep& undo, CObjCTImageStack* stack, std::unique_ptr<CObjTriMesh> mesh, int keep,
                      int displayMode)
{
    CObjTriMesh* added = mesh.release();
    // Must come first: this call opens the undo step if needed and places the mesh in the document
    // before its display mode and status are set.
    undo.Add(stack, added, keep);
    added->SetDisplayMode(displayMode);
    added->SetStatus(CORVACTTools::GeneratedStatus);
}

// Adds a loaded stack to the document under its name and shows it from above.
void AddLoadedStack(CORVADoc* doc, const CORVABase& owner, std::unique_ptr<CObjCTImageStack> stack,
                    const std::string& name)
{
    // No undo step is begun for a loaded stack. It has no source object either, hence the null
    // source and the 0 for keeping it.
    CObjCTImageStack* added = stack.release();
    doc->AddObject(nullptr, added, 0);
    added->SetName(name);
    added->SetStatus(CORVACTTools::StackStatus);
    ShowInXYProjection(owner);
}

}   // namespace

CORVACTTools::CORVACTTools() = default;
CORVACTTools::~CORVACTTools() = default;

// ---- marching squares -------------------------------------------------------------

void CORVACTTools::AddContourPoint(CObjPtCloud* cloud, float fx, float fy, float dx, float dy, float x, float y,
                                   float z)
{
    // fx and fy are fractions of a cell and x, y is the cell's corner: with x = 10, fx = 0.25 and
    // dx = 0.4 the point lies at 10.1. The colour set here belongs to the single point and is
    // separate from the cloud's own colour.
    CORVAPt point;
    point.x = x + fx * dx;
    point.y = y + fy * dy;
    point.z = z;
    point.colour = PointColor;
    cloud->m_vPoints.push_back(point);
}

void CORVACTTools::ContourImage(CObjPtCloud* cloud, const CORVACTImage& image, float threshold, float xOrigin,
                                float yOrigin, float xSpacing, float ySpacing, float z)
{
    const int rows = image.m_nRows;
    const int columns = image.m_nColumns;
    // At least two rows and two columns are needed to form one cell. The product is computed in
    // size_t so that large images do not overflow int, and a value array that is too short ends
    // the call before any corner is read.
    if (!cloud || rows < 2 || columns < 2 ||
        image.m_Values.size() < static_cast<size_t>(rows) * static_cast<size_t>(columns))
        return;
    // Corner values are relative to the threshold, so a positive sign means brighter than it.
    // Neighbouring cells compute the same value for a shared corner and therefore agree on whether
    // their common edge is crossed.
    const auto value = [&](int c, int r) { return ClampAwayFromZero(image.GetValue(c, r) - threshold); };
    const float dx = xSpacing, dy = ySpacing;
    for (int i = 0; i + 1 < rows; ++i) {
        for (int j = 0; j + 1 < columns; ++j) {
            const float x = xOrigin + static_cast<float>(j) * dx;
            const float y = yOrigin + static_cast<float>(i) * dy;
            // Corners run around the cell: a at (j, i), b next to it in the same row, c diagonally
            // opposite and d above a in the next row.
            const float a = value(j, i), b = value(j + 1, i), c = value(j + 1, i + 1), d = value(j, i + 1);
            // One bit per corner above the threshold. With threshold 0.5 and grey values a = 0.8
            // and b = c = d = 0.2, only a is positive, so the code is 1 and the bottom and left
            // edges are crossed, both at fraction 0.3 / 0.6 = 0.5.
            const int code = (a > 0 ? 1 : 0) + (b > 0 ? 2 : 0) + (c > 0 ? 4 : 0) + (d > 0 ? 8 : 0);
            // All four corners lie on the same side, so no edge of this cell is crossed.
            if (code == 0 || code == 15)
                continue;
            // Only the first row writes its bottom edge. For later rows that edge is the top edge
            // of the cell in the row before, which has already written the point; dropping the
            // test would duplicate it.
            const auto bottom = [&] {
                if (i == 0)
                    AddContourPoint(cloud, CrossingFraction(a, b), 0.0f, dx, dy, x, y, z);
            };
            const auto right = [&] { AddContourPoint(cloud, 1.0f, CrossingFraction(b, c), dx, dy, x, y, z); };
            // Interpolates from d to c, not c to d, because fx is measured from the left side of
            // the cell.
            const auto top = [&] { AddContourPoint(cloud, CrossingFraction(d, c), 1.0f, dx, dy, x, y, z); };
            // Same rule as for the bottom edge: beyond the first column, the left edge was already
            // written as the right edge of the previous cell.
            const auto left = [&] {
                if (j == 0)
                    AddContourPoint(cloud, 0.0f, CrossingFraction(a, d), dx, dy, x, y, z);
            };
            // A code and its complement, such as 1 and 14, cross the same edges because only the
            // signs are swapped, so they share a branch.
            switch (code) {
            case 1:
            case 14:
                bottom();
                left();
                break;
            case 2:
            case 13:
                bottom();
                right();
                break;
            case 3:
            case 12:
                left();
                right();
                break;
            case 4:
            case 11:
                right();
                top();
                break;
            // Codes 5 and 10 have two diagonal corners above the threshold, so all four edges are
            // crossed. Only points are produced, so it need not be decided which crossings belong
            // together; the two cases differ just in the order of the points.
            case 5:
                right();
                top();
                bottom();
                left();
                break;
            case 6:
            case 9:
                bottom();
                top();
                break;
            case 7:
            case 8:
                left();
                top();
                break;
            case 10:
                left();
                top();
                bottom();
                right();
                break;
            default:
                break;
            }
        }
    }
}

// ---- the commands ------------------------------------------------------------------

void CORVACTTools::Build2DPointcloud(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    LazyUndoStep undo(m_pDoc, "Build 2D Pointcloud");
    CBuild2DPointCloudDlg dialog;
    for (CObjCTImageStack* stack : StacksOf(selection)) {
        auto cloud = std::make_unique<CObjPtCloud>();
        float threshold = 0.0f, x = 0.0f, y = 0.0f, px = 0.0f, py = 0.0f, z = 0.0f;
        // Read before the threshold is changed, so the dialog opens with the stack's own value.
        stack->GetSliceGeometry(threshold, x, y, px, py, z);
        dialog.m_fThreshold = threshold * PercentScale;
        // Cancelling skips this stack only; the loop goes on and asks for the next one.
        if (!dialog.DoModal())
            continue;
        const float chosen = dialog.m_fThreshold / PercentScale;
        {
            // The inner block ends the guard's life before the cloud is added, so the stack is
            // back in its saved state when the document receives the result.
            WorkingStateGuard state(*stack);
            stack->SetThreshold(chosen);
            if (const CORVACTImage* image = stack->GetCurrentImage(m_pDoc->m_bCTStackFlag))
                ContourImage(cloud.get(), *image, chosen, x, y, px, py, z);
        }
        AddGeneratedCloud(undo, stack, std::move(cloud), 1);
    }
}

void CORVACTTools::BuildPointCloudRange(CObjPtCloud* cloud, CObjCTImageStack* stack, int firstImage, int lastImage,
                                        float threshold, int reductionXY, int reductionZ, int closedXY, int closedZ)
{
    if (!cloud || !stack)
        return;
    CORVAMeshCT mesher;
    WorkingStateGuard state(*stack);
    stack->SetThreshold(threshold);
    float x = 0.0f, y = 0.0f, z = 0.0f, dx = 0.0f, dy = 0.0f, dz = 0.0f;
    stack->GetVolumeGeometry(reductionXY, reductionZ, x, y, z, dx, dy, dz);
    // The mesher is given indices in reduced slices, while the caller counts unreduced images.
    // With a reduction of 2, images 0 to 99 become 0 to 49 by integer division. The lower limit of
    // 1 prevents a division by zero.
    const int factor = std::max(stack->m_nReductionZ, 1);
    mesher.SetupPointCloud(stack, cloud, firstImage / factor, lastImage / factor, threshold, x, y, z, dx, dy, dz,
                           closedXY, closedZ);
    ScopedStopwatch stopwatch(m_pMonitor, "Total Building");
    mesher.BuildPointCloud();
}

void CORVACTTools::Build3DPointcloud(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    LazyUndoStep undo(m_pDoc, "Build 3D Pointcloud");
    CBuild3DMeshNewDlg dialog;
    for (CObjCTImageStack* stack : StacksOf(selection)) {
        auto cloud = std::make_unique<CObjPtCloud>();
        PresetBuildDialog(dialog, *stack, *this);
        if (!dialog.DoModal())
            continue;
        BuildPointCloudRange(cloud.get(), stack, dialog.m_nFirstImage, dialog.m_nLastImage,
                             dialog.m_fThreshold / PercentScale, dialog.m_nSkipXY, dialog.m_nSkipZ, dialog.m_nClosedXY,
                             dialog.m_nClosedZ);
        // Only the value 1 counts as keeping the source; any other dialog value is passed on as 0.
        AddGeneratedCloud(undo, stack, std::move(cloud), dialog.m_nKeepOldData == 1 ? 1 : 0);
    }
}

int CORVACTTools::MeshVoxelModel(CObjTriMesh* mesh, CObjCTImageStack* stack, float threshold, float reductionEdgeLength,
                                 float reductionQuality, float reductionTolerance)
{
    if (!mesh || !stack)
        return Failed;
    CORVACTMeshing meshing;
    WorkingStateGuard state(*stack);
    stack->SetThreshold(threshold);
    float x = 0.0f, y = 0.0f, z = 0.0f, dx = 0.0f, dy = 0.0f, dz = 0.0f;
    stack->GetVolumeGeometry(m_nReductionXY, m_nReductionZ, x, y, z, dx, dy, dz);
    ScopedStopwatch stopwatch(m_pMonitor, "Total Meshing");
    int depth = 0;
    float calibration = 1.0f;
    stack->GetSubvoxelParams(depth, calibration);
    meshing.m_nSubvoxelDepth = depth;
    meshing.m_fCalibrationFactor = calibration;
    meshing.m_nDarkCount = 1;
    meshing.m_nBrightCount = 1;
    // With a tolerance of zero or less, the three reduction fields keep the values CORVACTMeshing
    // starts with, and the given length and quality are ignored.
    if (reductionTolerance > 0.0f) {
        meshing.m_fReductionEdgeLength = reductionEdgeLength;
        meshing.m_fReductionQuality = reductionQuality;
        meshing.m_fReductionTolerance = reductionTolerance;
        if (m_pMonitor)
            m_pMonitor->LogFormat("reduction: len = %f, qual = %f, tol = %f\n", reductionEdgeLength, reductionQuality,
                                  reductionTolerance);
    }
    int result = Failed;
    // Cancellation, runtime errors and exhausted memory all end as Failed, so the caller cannot
    // tell them apart. Other exception types pass through, and the guard still restores the stack
    // while the stack unwinds.
    try {
        result = meshing.MeshVolumeFile(stack->m_strFilePath, threshold, x, y, z, *mesh) == 0 ? Success : Failed;
    } catch (const CORVACTMeshing::CCancelCalculationException&) {
        result = Failed;
    } catch (const std::runtime_error&) {
        result = Failed;
    } catch (const std::bad_alloc&) {
        result = Failed;
    }
    // Stopped by hand so that the reported time leaves out the edge and normal computation that
    // follows.
    stopwatch.Stop();
    if (result == Success) {
        // Edges and normals are built only for a successful result; after a failure the caller
        // discards the mesh.
        mesh->EnsureMeshEdges();
        mesh->UpdateNormals(false);
    }
    return result;
}

void CORVACTTools::Build3DMesh(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    LazyUndoStep undo(m_pDoc, "Build 3D Mesh");
    CBuild3DMeshNewDlg dialog;
    for (CObjCTImageStack* stack : StacksOf(selection)) {
        auto mesh = std::make_unique<CObjTriMesh>();
        PresetBuildDialog(dialog, *stack, *this);
        dialog.m_nBlockSize = DefaultBlockSize;
        dialog.m_nBufferSize = DefaultBufferSize;
        dialog.m_nReduction = 0;
        dialog.m_nSequential = 0;
        dialog.m_fMaxSideLength = DefaultMaxSideLength;
        dialog.m_fTriangleQuality = DefaultTriangleQuality;
        dialog.m_fTolerance = DefaultTolerance;
        // Proposes a file in the last used data folder; if no folder is known, the name is just
        // "out.stl".
        dialog.m_strFileName = (std::filesystem::path(dialog.m_strInitialFolder) / "out.stl").string();
        if (!dialog.DoModal())
            continue;
        const float threshold = dialog.m_fThreshold / PercentScale;
        const int keep = dialog.m_nKeepOldData == 1 ? 1 : 0;
        // Stacks from a volume file are meshed from that file by MeshVoxelModel, which is not
        // given the dialog's image range, skip or closing values. Other stacks go through
        // MeshStackSlices below.
        if (stack->m_nSourceType == CObjCTImageStack::SourceRek) {
            const bool reduce = dialog.m_nReduction != 0;
            // Without reduction the tolerance is sent as -1, which fails the test for a positive
            // tolerance in MeshVoxelModel and so turns the reduction off.
            const int result = MeshVoxelModel(mesh.get(), stack, threshold, reduce ? dialog.m_fMaxSideLength : 0.0f,
                                              reduce ? dialog.m_fTriangleQuality : 0.0f,
                                              reduce ? dialog.m_fTolerance : -1.0f);
            if (result != Success) {
                orvena::platform::Ui().Message(MeshingFailedMessage);
                continue;
            }
            AddGeneratedMesh(undo, stack, std::move(mesh), keep, MeshDisplayModeVoxelModel);
            continue;
        }
        // The reduction wins when both boxes came back set; the dialog lets
        // only one be on.
        const int sequential = dialog.m_nReduction != 0 ? 0 : (dialog.m_nSequential != 0 ? 1 : 0);
        // The triangle quality is passed at a quarter of the dialog's value here, so the default
        // 0.05 arrives as 0.0125, while the volume file branch above passes it unscaled.
        const int result = MeshStackSlices(mesh.get(), stack, dialog.m_nFirstImage, dialog.m_nLastImage, threshold,
                                           dialog.m_nSkipXY, dialog.m_nSkipZ, dialog.m_nClosedXY, dialog.m_nClosedZ,
                                           dialog.m_nReduction != 0 ? 1 : 0, dialog.m_nBlockSize,
                                           dialog.m_fMaxSideLength, dialog.m_fTriangleQuality * 0.25f,
                                           dialog.m_fTolerance, sequential, dialog.m_nBufferSize, dialog.m_strFileName);
        // Anything else means the mesh does not hold the result, either because it went to the
        // file or because the run failed. The mesh is then freed by its unique_ptr, and no undo
        // step is opened for it.
        if (result != MeshInMesh)
            continue;
        AddGeneratedMesh(undo, stack, std::move(mesh), keep, MeshDisplayModeSlices);
    }
}

int CORVACTTools::MeshStackSlices(CObjTriMesh* mesh, CObjCTImageStack* stack, int firstImage, int lastImage,
                                  float threshold, int skipXY, int skipZ, int closedXY, int closedZ, int reduction,
                                  int blockSize, float maxSideLength, float triangleQuality, float tolerance,
                                  int sequential, int bufferSize, const std::string& fileName)
{
    if (!mesh || !stack)
        return Failed;
    CORVAMeshCT mesher;
    WorkingStateGuard state(*stack);
    stack->SetThreshold(threshold);
    float x = 0.0f, y = 0.0f, z = 0.0f, dx = 0.0f, dy = 0.0f, dz = 0.0f;
    stack->GetVolumeGeometry(skipXY, skipZ, x, y, z, dx, dy, dz);
    const int factor = std::max(stack->m_nReductionZ, 1);
    // Setup must precede every Mesh call below, since it gives the mesher its stack, target mesh,
    // range and geometry.
    mesher.SetupMesh(stack, mesh, firstImage / factor, lastImage / factor, threshold, x, y, z, dx, dy, dz, closedXY,
                     closedZ);
    ScopedStopwatch stopwatch(m_pMonitor, "Total Meshing");
    // MeshStack gives no result that is used here, so the plain in-memory run reports this initial
    // value.
    int result = MeshInMesh;
    if (reduction == 1) {
        if (sequential == 0)
            result = mesher.MeshStackReduced(blockSize, maxSideLength, triangleQuality, tolerance);
    } else if (reduction == 0) {
        // Success of the file run is translated to MeshInFile, because a plain 0 would read as
        // MeshInMesh and make Build3DMesh add a mesh that was never filled.
        if (sequential == 1)
            result = mesher.MeshStackToSTLFile(bufferSize, fileName) == CORVAMeshCT::Success ? MeshInFile : Failed;
        else if (sequential == 0)
            mesher.MeshStack();
    }
    return result;
}

void CORVACTTools::InvertImage(CORVACTImage& image)
{
    // A grey value of 0.2 becomes 0.8. Inverting twice brings the values back apart from rounding,
    // but not the earlier counts, which are overwritten below.
    for (float& v : image.m_Values)
        v = 1.0f - v;
    image.m_Counts.assign(image.m_Values.size(), 1);
    // Has to follow the direct writes to the arrays, as it is what tells the image that they
    // changed.
    image.ValuesChanged();
}

void CORVACTTools::InvertCurrentImages(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::WaitCursor wait;
    // Works on the stack's image in place and opens no undo step. A stack that returns no current
    // image is skipped.
    for (CObjCTImageStack* stack : StacksOf(selection))
        if (CORVACTImage* image = stack->GetCurrentImage(0))
            InvertImage(*image);
}

void CORVACTTools::ResampleVoxelModel(const std::vector<CORVAObject*>& selection)
{
    CResizeVoxelModelDlg dialog;
    for (CObjCTImageStack* stack : StacksOf(selection)) {
        int columns = 0, rows = 0, slices = 0;
        stack->GetWorkingSize(columns, rows, slices);
        dialog.m_nXResolution = columns;
        dialog.m_nYResolution = rows;
        dialog.m_nZResolution = slices;
        if (!dialog.DoModal())
            continue;
        // The new size is meant to last, so no WorkingStateGuard is used here.
        stack->SetWorkingSize(dialog.m_nXResolution, dialog.m_nYResolution, dialog.m_nZResolution);
    }
}

void CORVACTTools::Subvoxeling(const std::vector<CORVAObject*>& selection)
{
    CCTOptionsDlg dialog;
    for (CObjCTImageStack* stack : StacksOf(selection)) {
        int neighbourhood = 0;
        float factor = 1.0f;
        stack->GetSubvoxelParams(neighbourhood, factor);
        dialog.m_nNeighborhood = neighbourhood;
        dialog.m_fCalibrationFactor = factor;
        dialog.m_fThreshold = stack->GetThreshold() * PercentScale;
        if (!dialog.DoModal())
            continue;
        stack->SetSubvoxelParams(dialog.m_nNeighborhood, dialog.m_fCalibrationFactor);
        // Unlike in the build commands, the threshold stays changed: it becomes the stack's own
        // value, and later dialogs start from it.
        stack->SetThreshold(dialog.m_fThreshold / PercentScale);
    }
}

void CORVACTTools::MeshAllImages(CObjTriMesh* mesh, CObjCTImageStack* stack, float threshold)
{
    if (!mesh || !stack)
        return;
    // Declared outside the callback, so the mesher outlives the guard and is destroyed only after
    // the stack has been restored.
    CORVAMeshCT mesher;
    RunOnAllImages(*stack, threshold, m_nReductionXY, m_nReductionZ, [&](int last, const VolumeGeometry& g) {
        // The last index comes from the working size, so it is not divided by the reduction as in
        // MeshStackSlices.
        mesher.SetupMesh(stack, mesh, 0, last, threshold, g.x, g.y, g.z, g.dx, g.dy, g.dz, m_nClosedXY, m_nClosedZ);
        ScopedStopwatch stopwatch(m_pMonitor, "Total Meshing");
        mesher.MeshStack();
    });
}

void CORVACTTools::BuildPointCloudAllImages(CObjPtCloud* cloud, CObjCTImageStack* stack, float threshold)
{
    if (!cloud || !stack)
        return;
    CORVAMeshCT mesher;
    // Same path as MeshAllImages, with a cloud as the target; reductions and closing come from
    // this object's members instead of a dialog.
    RunOnAllImages(*stack, threshold, m_nReductionXY, m_nReductionZ, [&](int last, const VolumeGeometry& g) {
        mesher.SetupPointCloud(stack, cloud, 0, last, threshold, g.x, g.y, g.z, g.dx, g.dy, g.dz, m_nClosedXY,
                               m_nClosedZ);
        ScopedStopwatch stopwatch(m_pMonitor, "Total Building");
        mesher.BuildPointCloud();
    });
}

// ---- the loaders ----------------------------------------------------------------------

void CORVACTTools::OrderImageNames(std::vector<std::string>& names, std::string& prefix, std::string& extension)
{
    // The order is by characters, not by number: img1, img2 and img10 end up as img2, img10, img1.
    // Numbers padded with zeros, such as img01, img02 and img10, come out in true descending
    // order.
    std::sort(names.begin(), names.end());
    std::reverse(names.begin(), names.end());
    prefix = "noname";
    extension.clear();
    if (names.empty())
        return;
    const std::string& first = names.front();
    // The last dot decides, so "scan.v2.tif" has the extension "tif" and the stem "scan.v2", whose
    // prefix is "scan.v". The extension is stored without its dot.
    const size_t dot = first.rfind('.');
    if (dot != std::string::npos)
        extension = first.substr(dot + 1);
    const std::string stem = dot == std::string::npos ? first : first.substr(0, dot);
    // An empty stem, as in ".tif", keeps "noname" too; the test also protects the access to
    // stem[0].
    if (stem.empty() || (stem[0] >= '0' && stem[0] <= '9'))
        return;
    const size_t digit = stem.find_first_of("0123456789");
    prefix = digit == std::string::npos ? stem : stem.substr(0, digit);
}

int CORVACTTools::AskImageFiles(std::vector<std::string>& names, std::string& folder, std::string& prefix,
                                std::string& extension)
{
    orvena::platform::FileDialogRequest request;
    request.title = "Select Image-File(s)...";
    request.filters = {{"Image-Files (*.tif; *.bmp)", "*.tif;*.bmp"}};
    request.allowMultiple = true;
    request.pathMustExist = true;
    request.folder = std::filesystem::path(DataPathOf(*this));
    std::vector<std::filesystem::path> paths;
    // Leaves all four output parameters untouched when the user cancels or nothing was picked.
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return Failed;
    folder = paths.front().parent_path().string();
    // The folder is remembered as soon as files are chosen, even if the parameter dialog or the
    // loading that follows is cancelled or fails.
    SetDataPath(*this, folder);
    names.clear();
    for (const std::filesystem::path& path : paths)
        names.push_back(path.filename().string());
    OrderImageNames(names, prefix, extension);
    return Success;
}

int CORVACTTools::AskImageParameters(float& pixelSize, float& sliceDistance)
{
    CImageParamsDlg dialog;
    dialog.m_fPixelSize = DefaultImageParameter;
    dialog.m_fSliceDistance = DefaultImageParameter;
    // On cancel the caller's two values stay as they were.
    if (!dialog.DoModal())
        return Failed;
    pixelSize = dialog.m_fPixelSize;
    sliceDistance = dialog.m_fSliceDistance;
    return Success;
}

void CORVACTTools::LoadImageStack()
{
    if (!m_pDoc)
        return;
    std::vector<std::string> names;
    std::string folder, prefix, extension;
    if (AskImageFiles(names, folder, prefix, extension) != Success)
        return;
    float pixelSize = 0.0f, sliceDistance = 0.0f;
    if (AskImageParameters(pixelSize, sliceDistance) != Success)
        return;
    auto stack = std::make_unique<CObjCTImageStack>();
    // On a load error the unique_ptr frees the stack, so the document never sees a partly loaded
    // one.
    if (stack->LoadImageSeries(names, pixelSize, sliceDistance, extension) != 0)
        return;
    AddLoadedStack(m_pDoc, *this, std::move(stack), prefix);
}

void CORVACTTools::LoadVoxelModel()
{
    if (!m_pDoc)
        return;
    orvena::platform::FileDialogRequest request;
    request.title = "Load Voxelmodel";
    request.filters = {{"Voxelmodel (*.rek;*.raw)", "*.rek;*.raw"}};
    request.pathMustExist = true;
    request.folder = std::filesystem::path(DataPathOf(*this));
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    // Only the first chosen path is loaded.
    const std::filesystem::path& path = paths.front();
    SetDataPath(*this, path.parent_path().string());
    auto stack = std::make_unique<CObjCTImageStack>();
    if (stack->LoadVolumeFile(path.string()) != 0)
        return;
    // The file name without folder and extension becomes the object's name, so "part.rek" is
    // listed as "part".
    AddLoadedStack(m_pDoc, *this, std::move(stack), path.stem().string());
}
