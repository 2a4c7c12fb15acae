// "Mesh Points Using Normals": the normal file of an indexed cloud and the
// triangulation of the cloud with it.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/Hooks.h"
#include "document/CORVAImportData.h"
#include "document/MeshPointNormals.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"

namespace orvena::document {
namespace {

// The function-local static is constructed on first use, so SetPointNormalTriangulator works even
// when called during another translation unit's static initialisation.
PointNormalTriangulator& Triangulator()
{
    static PointNormalTriangulator triangulator;
    return triangulator;
}

}   // namespace

// Replaces the single process-wide triangulator. References handed out earlier by
// GetPointNormalTriangulator refer to the same object and therefore see the new one.
void SetPointNormalTriangulator(PointNormalTriangulator triangulator) { Triangulator() = std::move(triangulator); }

const PointNormalTriangulator& GetPointNormalTriangulator() { return Triangulator(); }

}   // namespace orvena::document

namespace {

constexpr const char* kCaption = "Mesh Points Using Normals";

// A cloud name that would lead the joined path out of the data folder or
// into a subfolder.
bool SteersPath(const std::string& name)
{
    return name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
}

// The error_code overload makes a failed file query count as "not a regular file" instead of
// throwing. Opening the stream then proves read access, which the type check alone does not.
bool CanOpen(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    return std::ifstream(path, std::ios::binary).is_open();
}

}   // namespace

// Fills normals from a file and returns true only if it holds as many entries as the cloud has
// points. The two clouds are matched purely by index, so equal counts are the precondition for
// everything the caller does next.
bool CORVASTLStuff::ReadNormalFile(CObjPointCloud& cloud, CObjPointCloud& normals)
{
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const std::filesystem::path dataPath = app ? std::filesystem::path(app->m_Settings.m_strDataPath) : "";
    const std::string name = cloud.GetName();
    std::filesystem::path path;
    // A cloud named "scan" is looked up as "scan.nrv" in the data folder. A refused name leaves
    // path empty, which leads to the file dialog below.
    if (!SteersPath(name))
        path = dataPath / (name + ".nrv");
    if (path.empty() || !CanOpen(path)) {
        orvena::platform::FileDialogRequest request;
        request.title = "Select normal information file for " + name;
        request.folder = dataPath;
        request.filters = {{"nrv-Files (*.nrv)", "*.nrv"}};
        request.pathMustExist = true;
        std::vector<std::filesystem::path> chosen;
        if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
            return false;
        path = chosen.front();
        // The extension is forced after the choice, so picking "scan.txt" reads "scan.nrv" beside
        // it. That is a different file from the one the dialog checked, hence the second CanOpen.
        path.replace_extension(".nrv");
        if (!CanOpen(path))
            return false;
    }
    CORVAImportData reader;
    // The normals are read as ordinary XYZ points: the coordinates of entry i are the normal
    // vector of cloud point i.
    reader.ReadXYZCloud(path.string(), normals);
    if (normals.GetNumPoints() != cloud.GetNumPoints()) {
        orvena::platform::Ui().Message(std::string("Error: The loaded normal information file ") + path.string() +
                                           " has a different number of normal information than there are points " +
                                           "inside the point cloud you want to triangulate. Check the normal " +
                                           "information file and try once more.",
                                       orvena::platform::MsgButtons::OkCancel);
        return false;
    }
    return true;
}

// Gathers normals and settings first, and opens the undo step only once nothing but the
// triangulation itself can fail. The earlier returns therefore have no step to cancel.
void CORVASTLStuff::OnMeshPointNormals(CObjPointCloud& cloud)
{
    CObjPointCloud normals(0, 1);
    if (!ReadNormalFile(cloud, normals))
        return;
    // The radii and cube size scale with the point spacing, so the presets suit clouds of any
    // unit. A spacing of 0.5 gives a fit radius of 2.0, a cube size of 0.6 and a distance radius
    // of 1.5.
    const float a = cloud.GetAveragePointDistance();
    CSurfRecDlg dialog;
    dialog.m_strCaption = kCaption;
    dialog.m_fFitPlaneRadius = 4.0f * a;
    dialog.m_fCubeSize = 1.2f * a;
    dialog.m_fCalcDistRadius = 3.0f * a;
    dialog.m_nKeep = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    const orvena::document::PointNormalTriangulator& triangulate = orvena::document::GetPointNormalTriangulator();
    if (!triangulate) {
        orvena::hooks::ReportNotInstalled("Point-normal triangulation");
        return;
    }
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Meshing");
    orvena::document::ScopedViewWaitCursor wait(orvena::document::ActiveViewOf(*this));

    orvena::document::PointNormalTriangulation input;
    // Points and normals become flat x, y, z arrays in the same order, so point i and its normal
    // both start at index 3 * i; 1000 points give 3000 values in each.
    input.points.reserve(3 * static_cast<size_t>(cloud.GetNumPoints()));
    for (const CORVAPoint* p : cloud.m_vPoints)
        input.points.insert(input.points.end(), {p->x, p->y, p->z});
    cloud.GetBoundingBox(input.box[0], input.box[1], input.box[2], input.box[3], input.box[4], input.box[5]);
    input.normals.reserve(3 * static_cast<size_t>(normals.GetNumPoints()));
    for (const CORVAPoint* n : normals.m_vPoints)
        input.normals.insert(input.normals.end(), {n->x, n->y, n->z});
    input.fitPlaneRadius = dialog.m_fFitPlaneRadius;
    input.calcDistRadius = dialog.m_fCalcDistRadius;
    input.cubeSize = dialog.m_fCubeSize;

    auto meshed = std::make_unique<CObjTriangCloud>(0, true);
    bool ok = false;
    // An exception is treated like a false result, so that control still reaches CancelStep and
    // the begun undo step does not stay open.
    try {
        ok = triangulate(input, *meshed);
    } catch (...) {
        ok = false;
    }
    if (!ok || meshed->GetNumTriangles() == 0) {
        // Nothing usable came back: no object, and the begun step stays empty.
        if (CORVAMonitor* monitor = m_pMonitor ? m_pMonitor : GetMonitor())
            monitor->LogString("Mesh Points Using Normals: no triangles\n");
        if (doc)
            doc->m_Undo.CancelStep();
        return;
    }
    meshed->ComputeBoundingBox();
    // Ownership leaves the unique_ptr here. With a document the mesh is handed to AddObject;
    // without one it must be deleted by hand.
    CObjTriangCloud* added = meshed.release();
    if (doc) {
        doc->AddObject(&cloud, added, dialog.m_nKeep != 0 ? 1 : 0);
    } else {
        delete added;
        return;
    }
    added->SetStatus("Meshed");
}
