// The import of intraoral scans: ASCII pixel grids, STL files and RivIRO
// scanner files, each ordered scan meshed along its raster.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/NumericLocale.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPixelArray.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

// Raster indices pack into 16 bits each; 65535 would overflow the size word.
constexpr int MaxRasterIndex = 65534;
constexpr int ReservedGridPoints = 100000;
constexpr int ProgressLineStride = 200;

bool IsIORExtension(const std::string& ext) { return ext == "ior" || ext == "oke" || ext == "err"; }

// Puts the progress bar and status text back to idle; used on failing paths as well as at the
// normal end.
void EndOperation(CORVAApp& app)
{
    app.SetProgress(0);
    app.SetStatusText("Ready", 0);
}

}   // namespace

CORVAObject* CORVAIntraOralFunc::ImportScansForMerge() { return ImportIntraOralScans(true); }

// Picks a reader for each file by its extension and passes over files with an unknown one. The
// names sort as text, so "scan10.stl" is read before "scan2.stl", which matters because the last
// file handled decides the return value.
CORVAObject* CORVAIntraOralFunc::ImportIntraOralScans(bool keepOutOfDocument)
{
    // Given the same flag, so that the STL branch treats the document as the other branches do.
    CORVAImportData importer(keepOutOfDocument);
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Intraoral Scan";
    request.filters = {{"Scan Files (*.asc;*.stl;*.ior;*oke;*err)", "*.asc;*.stl;*.ior;*oke;*err"},
                       {"Sir Velkor (*.dat)", "*.dat"},
                       {"All Files (*.*)", "*.*"}};
    request.folder = host.GetDataPath();
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return nullptr;
    // Uses the first file as the dialog returned it, before the list is sorted.
    host.SetDataPath(chosen.front().parent_path().string());
    // Byte order of the names: upper case before lower case.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    CORVAObject* result = nullptr;
    // With the flag set the objects made here are ours until one is returned.
    std::unique_ptr<CORVAObject> owned;
    // Each handled file replaces the result, even with null when its import failed. With the flag
    // set, reset also deletes the previous file's object, so at most one object is held at a time.
    const auto settle = [&](CORVAObject* object) {
        result = object;
        if (keepOutOfDocument)
            owned.reset(object);
    };
    for (const std::filesystem::path& path : chosen) {
        const std::string name = path.filename().string();
        const auto dot = name.rfind('.');
        // Cut at the last dot only: "scan.v2.asc" gives the object name "scan.v2".
        const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string ext = GetLowerExtension(name);
        const std::string full = path.string();
        CORVAObject* made = nullptr;
        // The three other extensions take this branch too. ReadPixelGridFile passes them to
        // ReadIORFile, which always fails, so they end as null and are not logged.
        if (ext == "asc" || IsIORExtension(ext)) {
            orvena::platform::WaitCursor wait;
            made = ImportPixelGridFile(full, base, keepOutOfDocument);
            settle(made);
        } else if (ext == "stl" || ext == "xyz") {
            made = importer.ImportSTLObject(full, base);
            settle(made);
        } else if (ext == "dat") {
            orvena::platform::WaitCursor wait;
            made = ImportRivIROFile(full, base, keepOutOfDocument);
            settle(made);
        }
        if (made && m_pMonitor)
            m_pMonitor->LogFormat("IMPORTED %s\n", base.c_str());
    }
    // With the flag set, release hands the last object to the caller instead of letting it be
    // deleted here. Otherwise result is a plain pointer to an object that was added to the
    // document.
    return keepOutOfDocument ? owned.release() : result;
}

namespace {

// A new mesh filled by `build`; added to the document unless kept out,
// named and marked "Imported". Null, with the mesh deleted, on failure.
template <class Build>
CObjTriMesh* ImportMesh(CORVADoc* doc, const std::string& name, bool keepOutOfDocument, Build&& build)
{
    // Tested first, so no file is read when the mesh would have no document to go to.
    if (!keepOutOfDocument && !doc)
        return nullptr;
    auto mesh = std::make_unique<CObjTriMesh>();
    // The unique_ptr still owns the mesh here, so a failed build frees it and the document has
    // seen nothing of it.
    if (build(*mesh) != 0)
        return nullptr;
    CObjTriMesh* raw = mesh.release();
    if (!keepOutOfDocument)
        doc->AddObject(nullptr, raw, 0);
    raw->SetName(name);
    raw->SetStatus("Imported");
    return raw;
}

}   // namespace

CObjTriMesh* CORVAIntraOralFunc::ImportPixelGridFile(const std::string& path, const std::string& name,
                                                     bool keepOutOfDocument)
{
    return ImportMesh(m_pDoc, name, keepOutOfDocument,
                      [&](CObjTriMesh& mesh) { return ImportPixelGridMesh(path, mesh); });
}

CObjTriMesh* CORVAIntraOralFunc::ImportRivIROFile(const std::string& path, const std::string& name,
                                                  bool keepOutOfDocument)
{
    return ImportMesh(m_pDoc, name, keepOutOfDocument,
                      [&](CObjTriMesh& mesh) { return ImportRivIROScanMesh(path, name, mesh); });
}

int CORVAIntraOralFunc::ReadIORFile(const std::string& path)
{
    (void)path;
    return -1;
}

int CORVAIntraOralFunc::ReadPixelGridFile(const std::string& path, CObjPtCloud& cloud)
{
    // Tested before the file is opened, so files of these kinds never reach the grid parser.
    if (IsIORExtension(GetLowerExtension(path)))
        return ReadIORFile(path);
    orvena::document::InputFile file;
    if (!file.Open(path))
        return -1;
    CORVAApp& app = AppOf(*this);
    cloud.ReservePoints(ReservedGridPoints);
    const uint64_t length = file.Length();
    // The format takes an int, so longer files are capped in the display: 5000000000 bytes show as
    // 2147483647. The length used for the progress is not capped.
    app.SetStatusText(NumericLocale::Format("Loading %s (%i Bytes)",
                                            std::filesystem::path(path).stem().string().c_str(),
                                            static_cast<int>(std::min<uint64_t>(length, INT32_MAX))),
                      0);

    orvena::document::LineReader reader(file);
    std::string_view line;
    int maxColumn = 0, maxRow = 0;
    bool ok = true;
    for (int64_t lines = 0; reader.Next(line);) {
        int column = 0, row = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // All five values must be read, the indices must be in range and the coordinates finite.
        // The first line that fails ends the reading and makes the whole import fail.
        if (orvena::document::ScanF(line, "%d %d %f %f %f", &column, &row, &x, &y, &z) != 5 || column < 0 ||
            column > MaxRasterIndex || row < 0 || row > MaxRasterIndex || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(z)) {
            ok = false;
            break;
        }
        CORVAPt point;
        point.x = x;
        point.y = y;
        point.z = z;
        // Row 2 and column 3 give 2 * 65536 + 3 = 131075. The raster size below is packed in the
        // same way.
        point.tag = row * 65536 + column;
        cloud.AddPoint(point);
        maxColumn = std::max(maxColumn, column);
        maxRow = std::max(maxRow, row);
        // Progress runs in thousandths, so half of the file gives 500. The length is tested
        // because it is the divisor.
        if (++lines % ProgressLineStride == 0 && length > 0)
            app.SetProgress(static_cast<int>(reader.Position() * 1000 / length));
    }
    // Placed ahead of the test of ok, so a rejected file resets the progress too.
    EndOperation(app);
    if (!ok)
        return -1;
    // Indices count from 0, so the size is the largest index plus one: a last column of 3 and a
    // last row of 2 give width 4, height 3 and the size word 196612.
    const int width = maxColumn + 1, height = maxRow + 1;
    cloud.m_nScanGridSize = height * 65536 + width;
    if (m_pMonitor)
        m_pMonitor->LogFormat("SX: %d, SY:%d\n", width, height);
    cloud.ComputeBoundingBox();
    return 0;
}

namespace {

// Triangulates the raster with plain edge lengths; false (progress 0,
// "Ready") when it gives no triangle.
bool TriangulateRaster(CORVAApp& app, const CORVAPixelArray& array, CObjTriMesh& mesh, float maxSideLength)
{
    app.SetStatusText("Calculating mesh...", 0);
    CORVAMeshPoints mesher;
    mesher.LimitBySlope = 0;
    // A run that succeeds without giving a triangle counts as a failure. Clearing the mesh then
    // keeps the promise to callers that a failed import leaves it empty.
    if (mesher.TriangulatePixelArray(array, mesh, maxSideLength) != 0 || mesh.GetNumTriangles() == 0) {
        mesh.Clear();
        EndOperation(app);
        return false;
    }
    return true;
}

// The common end of both scan meshings: the orientation flip, unused
// vertices, edges, normals and the box.
void FinishScanMesh(CORVAApp& app, CObjTriMesh& mesh)
{
    // Swapping two corners reverses the winding of a triangle and with it the side its normal
    // points to. It has to happen before the normals are calculated below.
    if (app.m_Settings.m_IntraOral.m_nInvNrv == 1)
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            std::swap(t.i1, t.i2);
    // Vertices go first, so that the edges, normals and box are built from the final geometry.
    mesh.RemoveUnusedVertices();
    app.SetStatusText("Calculating normals...", 0);
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    EndOperation(app);
}

}   // namespace

int CORVAIntraOralFunc::ImportPixelGridMesh(const std::string& path, CObjTriMesh& mesh)
{
    CObjPtCloud cloud;
    if (ReadPixelGridFile(path, cloud) != 0)
        return -1;
    CORVAApp& app = AppOf(*this);
    CORVAPixelArray array;
    if (!array.BuildFromCloud(cloud, true)) {
        // BuildFromCloud has failed without TriangulateRaster being reached, so the idle state is
        // set here.
        EndOperation(app);
        return -1;
    }
    if (!TriangulateRaster(app, array, mesh, app.m_Settings.m_IntraOral.m_fMeshMaxSideLen))
        return -1;
    // The cloud ends with this call, so the raster size is handed on to the mesh.
    mesh.m_nScanGridSize = cloud.m_nScanGridSize;
    FinishScanMesh(app, mesh);
    return 0;
}

int CORVAIntraOralFunc::ImportRivIROScanMesh(const std::string& path, const std::string& name, CObjTriMesh& mesh)
{
    // The flag keeps the scan cloud out of the document; it is only a step towards the mesh and is
    // owned here.
    CORVAImportData importer(true);
    std::unique_ptr<CObjPtCloud> cloud(importer.ImportScanWithPoseObject(path, name));
    if (!cloud)
        return -1;
    CORVAApp& app = AppOf(*this);
    CORVAPixelArray array;
    if (!array.BuildFromCloud(*cloud, true))
        return -1;
    if (!TriangulateRaster(app, array, mesh, app.m_Settings.m_IntraOral.m_fMeshMaxSideLen))
        return -1;
    // Must be read before the cloud is released below.
    mesh.m_nScanGridSize = cloud->m_nScanGridSize;
    array.Clear();
    cloud.reset();
    // Runs before FinishScanMesh, so that the edges and normals are calculated for the kept part
    // alone.
    KeepHighestPart(mesh);
    FinishScanMesh(app, mesh);
    return 0;
}

void CORVAIntraOralFunc::KeepHighestPart(CObjTriMesh& mesh)
{
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc meshFunc;
    const int result = meshFunc.SplitIntoParts(mesh, parts, 0);
    // Takes ownership before the result is tested, so the parts are freed on every way out,
    // including a failed split.
    std::vector<std::unique_ptr<CObjTriMesh>> owned(parts.begin(), parts.end());
    if (result != 0 || owned.size() < 2)
        return;
    CObjTriMesh* highest = nullptr;
    float highestZ = 0.0f;
    for (const auto& part : owned) {
        float centre[3];
        part->GetCenter(centre);
        // The first part is taken whatever its height, so centres below zero work. The strict
        // comparison keeps the earlier of equal ones: heights -4, -1, -1 choose the second part.
        if (!highest || centre[2] > highestZ) {
            highest = part.get();
            highestZ = centre[2];
        }
    }
    // Saved across the swap and written back, so the mesh keeps the raster size of the whole scan
    // rather than that of the part.
    const int32_t raster = mesh.m_nScanGridSize;
    mesh.SwapGeometry(*highest);
    mesh.m_nScanGridSize = raster;
    // The geometry has changed, so a centre worked out for the whole mesh no longer holds.
    mesh.m_bCenterValid = 0;
    mesh.ComputeBoundingBox();
}

std::filesystem::path CORVAIntraOralFunc::NumberedScanPath() const
{
    const std::string& folder = AppOf(*this).m_Settings.m_IntraOral.m_strDataPath;
    // An empty path tells ImportNextNumberedScan that no folder is set, and it then returns null
    // without reading.
    if (folder.empty())
        return {};
    // Two digits at least: counter 1 gives "V_01.stl", 12 gives "V_12.stl" and 100 gives
    // "V_100.stl".
    return std::filesystem::path(folder) / NumericLocale::Format("V_%02d.stl", m_nScanCounter);
}

CORVAObject* CORVAIntraOralFunc::ImportNextNumberedScan()
{
    const std::filesystem::path path = NumberedScanPath();
    if (path.empty())
        return nullptr;
    CORVAImportData importer(true);
    CObjTriMesh* mesh = importer.ImportSTLObject(path.string(), NumericLocale::Format("V_%02d", m_nScanCounter));
    // Counts on only after success, so a scan that is not there yet is tried again under the same
    // number by the next call.
    if (mesh)
        ++m_nScanCounter;
    return mesh;
}
