/*
 * Imports raw scans taken at raster positions and places them in one common frame. A scan is read
 * into a new cloud, transformed by the calibration plus its raster offset, and only then added to
 * the document. The raster position comes from a dialog for a single import and from the last two
 * digits of the file name for a bulk import. The free functions hold the general steps (dialog,
 * reading, document entry, path handling) and take the placing or importing step as a callback.
 */
#include "scanners/velkor/CRivIROScanning.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/FileHost.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/ModelDialog.h"
#include "platform/Services.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROImport.h"

namespace {

constexpr const char* ScannedStatus = "Gescannt";

}   // namespace

namespace orvena::scanners::velkor {

platform::FileDialogRequest RawDataFileRequest(const std::string& title, bool multiple)
{
    platform::FileDialogRequest request;
    request.title = title;
    request.filters = {{"Velkor-Rohdaten (*.dat)", "*.dat"}, {"Alle Dateien (*.*)", "*.*"}};
    request.defaultExtension = "dat";
    // The dialog opens in the stored data path, which ImportScan and RunBulkImport set to the
    // folder of the files last imported.
    request.folder = document::GetFileHost().GetDataPath();
    request.allowMultiple = multiple;
    request.pathMustExist = true;
    return request;
}

// A cancelled dialog changes nothing. The callback reports no result, so the folder is stored and
// the views are updated even when no file could be imported.
void RunBulkImport(const CORVABase& owner, const std::function<void(const std::vector<std::string>&)>& import)
{
    std::vector<std::filesystem::path> chosen;
    if (!platform::Ui().OpenFiles(RawDataFileRequest("Import Scans (bulk)", true), chosen) || chosen.empty())
        return;
    std::vector<std::string> paths;
    for (const std::filesystem::path& path : chosen)
        paths.push_back(path.string());
    import(paths);
    // paths.back() needs at least one entry, which the test for an empty choice above ensures.
    document::GetFileHost().SetDataPath(FolderOf(paths.back()));
    if (CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText("Ready", 0);
    if (owner.m_pDoc)
        owner.m_pDoc->UpdateAllViews(0);
}

// The document is tested before the file is read, so no reading is done without a place for the
// result. `place` may be empty, in which case the cloud stays in the coordinates it was read in.
int ImportRawScan(const CORVABase& owner, const std::string& path, const std::string& name, int32_t scanCode,
                  const std::function<void(CObjPtCloud&)>& place)
{
    platform::WaitCursor wait;
    if (!owner.m_pDoc)
        return -1;
    // The unique_ptr frees the cloud when reading fails; ownership is given up only just before
    // the document receives it.
    auto cloud = std::make_unique<CObjPtCloud>();
    CRivIROImport reader;
    if (reader.ReadRawData(path, *cloud) != CRivIROImport::ReadOk)
        return -1;
    // Placing comes before AddObject, so the document never holds the cloud at its unplaced
    // position.
    if (place)
        place(*cloud);
    CObjPtCloud* added = cloud.release();
    owner.m_pDoc->AddObject(nullptr, added, 0);
    added->SetName(name);
    added->SetStatus(ScannedStatus);
    added->m_nScanGridSize = scanCode;
    return 0;
}

// Both kinds of separator count, whichever comes last: "a\b/c.dat" gives "c.dat".
std::string FileNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Four characters are cut whatever they are, which fits a dot and a three-letter extension:
// "scan12.dat" gives "scan12", while ".dat" gives an empty name.
std::string BaseNameOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

// A bare file name gives an empty folder, and so does a file directly under the root, as in
// "/scan.dat".
std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}   // namespace orvena::scanners::velkor

CRivIROScanning::CRivIROScanning() : calibration(&GetVelkorCalibration()) {}

CRivIROScanning::~CRivIROScanning() {}

// Computes M·(p − O) + x·XTrans − y·YTrans; raster position (2, 1) adds 2·XTrans − YTrans. The y
// step is subtracted, and the inverse below depends on the same signs.
void CRivIROScanning::TransformPointAtRaster(float* point, int x, int y) const
{
    const float* M = calibration->Matrix;
    const float* O = calibration->Origin;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The difference is copied out first because `point` is overwritten row by row while all three
    // components are still needed.
    const float q[3] = {point[0] - O[0], point[1] - O[1], point[2] - O[2]};
    for (int r = 0; r < 3; ++r)
        point[r] = M[3 * r] * q[0] + M[3 * r + 1] * q[1] + M[3 * r + 2] * q[2] + fx * calibration->XTrans[r] -
                   fy * calibration->YTrans[r];
}

// Undoes the steps in reverse order: raster offset first, then the matrix, then the origin. M[c],
// M[3 + c] and M[6 + c] form column c, so this multiplies by the transpose, which is the inverse
// only as long as the calibration matrix is a pure rotation.
void CRivIROScanning::InverseTransformPointAtRaster(float* point, int x, int y) const
{
    const float* M = calibration->Matrix;
    const float* O = calibration->Origin;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = point[k] - fx * calibration->XTrans[k] + fy * calibration->YTrans[k];
    for (int c = 0; c < 3; ++c)
        point[c] = M[c] * d[0] + M[3 + c] * d[1] + M[6 + c] * d[2] + O[c];
}

// The search grids describe the old positions and are dropped before the points move; the bounding
// box is computed again afterwards. Only positions are changed, not normals.
void CRivIROScanning::TransformCloudAtRaster(CObjPtCloud& cloud, int x, int y) const
{
    cloud.DeleteSearchGrids();
    for (CORVAPt& point : cloud.m_vPoints) {
        float p[3] = {point.x, point.y, point.z};
        TransformPointAtRaster(p, x, y);
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
    }
    cloud.ComputeBoundingBox();
}

// Moving the two centres carries the axis along; the radius is left as it is.
void CRivIROScanning::TransformCylinderAtRaster(CObjCylinder& cylinder, int x, int y) const
{
    float base[3], top[3];
    cylinder.GetBaseCenter(base[0], base[1], base[2]);
    cylinder.GetTopCenter(top[0], top[1], top[2]);
    TransformPointAtRaster(base, x, y);
    TransformPointAtRaster(top, x, y);
    cylinder.SetBaseCenter(base[0], base[1], base[2]);
    cylinder.SetTopCenter(top[0], top[1], top[2]);
    cylinder.ComputeBoundingBox();
}

// The lambda captures x and y by reference, which holds because ImportRawScan calls it before
// returning. It does not run when the file cannot be read.
int CRivIROScanning::ImportScanAtRaster(const std::string& path, const std::string& title, int x, int y)
{
    return orvena::scanners::velkor::ImportRawScan(*this, path, title, ScanCode(x, y),
                                                   [&](CObjPtCloud& cloud) { TransformCloudAtRaster(cloud, x, y); });
}

void CRivIROScanning::ImportScan()
{
    CRivIROScanningDlg dialog;
    if (!dialog.DoModal())
        return;
    orvena::platform::FileDialogRequest request = orvena::scanners::velkor::RawDataFileRequest("Import Scan", false);
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    const std::filesystem::path& path = chosen.front();
    // After a failed import the stored folder and the views stay as they were.
    if (ImportScanAtRaster(path.string(), path.stem().string(), dialog.xRaster, dialog.yRaster) != 0)
        return;
    orvena::document::GetFileHost().SetDataPath(orvena::scanners::velkor::FolderOf(path.string()));
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

// Takes the two characters before the last dot, one digit each, so positions run from 0 to 9:
// "part_37.dat" gives x = 3 and y = 7. On false, x and y are left untouched.
bool CRivIROScanning::RasterFromFileName(const std::string& path, int& x, int& y)
{
    const std::string name = orvena::scanners::velkor::FileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 2)
        return false;
    // isdigit is undefined for negative values, which a plain char can have for letters such as
    // umlauts, hence the unsigned char.
    const unsigned char cx = static_cast<unsigned char>(name[dot - 2]);
    const unsigned char cy = static_cast<unsigned char>(name[dot - 1]);
    if (!std::isdigit(cx) || !std::isdigit(cy))
        return false;
    x = cx - '0';
    y = cy - '0';
    return true;
}

std::string CRivIROScanning::FileTitle(const std::string& path) { return orvena::scanners::velkor::BaseNameOf(path); }

int CRivIROScanning::ImportScanFiles(const std::vector<std::string>& paths)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    int imported = 0;
    for (const std::string& path : paths) {
        int x = 0, y = 0;
        // A name without its raster digits would land at a made-up position
        // on top of another tile; it is left out, and the log says so.
        if (!RasterFromFileName(path, x, y)) {
            if (m_pMonitor)
                m_pMonitor->Log("Keine Rasterposition im Dateinamen, übersprungen: " + path + "\n");
            continue;
        }
        const std::string title = FileTitle(path);
        if (app)
            app->SetStatusText("Verarbeite " + title, 0);
        // A file that cannot be read is not counted, but the loop goes on with the next one.
        if (ImportScanAtRaster(path, title, x, y) == 0)
            ++imported;
    }
    return imported;
}

void CRivIROScanning::ImportScansBulk()
{
    orvena::scanners::velkor::RunBulkImport(*this,
                                            [this](const std::vector<std::string>& paths) { ImportScanFiles(paths); });
}

orvena::platform::DialogModel CRivIROScanningDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_X_RASTER, "X-Raster:", xRaster);
    model.AddInt(IDC_Y_RASTER, "Y-Raster:", yRaster);
    return model;
}

// Reads back by the same control identifiers that MakeModel registers, so a field added to one
// needs its counterpart in the other.
void CRivIROScanningDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    xRaster = model.GetInt(IDC_X_RASTER);
    yRaster = model.GetInt(IDC_Y_RASTER);
}

bool CRivIROScanningDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
