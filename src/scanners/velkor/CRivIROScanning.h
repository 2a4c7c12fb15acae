#pragma once
// Velkor scans at raster positions: the map of a tile scanned at raster
// position (x, y) from camera coordinates into scanner coordinates,
//   p' = M·(p − O) + x·XTrans − y·YTrans,
// its inverse p = Mᵀ·(p' − x·XTrans + y·YTrans) + O (M the record's
// `Matrix`, row by row, O its `Origin`), and the imports that read a raw
// ".dat" scan and place it: one file at a typed raster position ("Import
// Scan") and many files whose raster position is the two digits before the
// extension ("Import Scans (bulk)"). The record's valid flags are not read:
// before a calibration every point maps to x·XTrans − y·YTrans = 0.
//
// An imported scan is named after its file title, has the status text
// "Gescannt" and the scan code x + 256·y.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

class CObjCylinder;
class CObjPtCloud;
struct VelkorCalibrationData;

class CRivIROScanning : public CORVABase {
public:
    CRivIROScanning();
    ~CRivIROScanning() override;

    // Positions only, in place; the search grids are dropped and the bounding
    // box renewed. Normals, colours and tags stay.
    void TransformCloudAtRaster(CObjPtCloud& cloud, int x, int y) const;
    // One point (three floats), in place.
    void TransformPointAtRaster(float* point, int x, int y) const;
    void InverseTransformPointAtRaster(float* point, int x, int y) const;
    // Base and top centre mapped; the radius stays; the bounding box renewed.
    void TransformCylinderAtRaster(CObjCylinder& cylinder, int x, int y) const;

    // Reads the raw file, maps it to raster (x, y) and adds it to the
    // document (name `title`, status "Gescannt", scan code x + 256·y). 0, or
    // -1 when the file cannot be read (nothing is added).
    int ImportScanAtRaster(const std::string& path, const std::string& title, int x, int y);
    // The raster dialog, then one file; Cancel in either ends the command.
    void ImportScan();
    // Several files; each one's raster position from its name.
    void ImportScansBulk();
    // The bulk import's work on chosen paths, in their order; the number of
    // scans added. Names without two digits before the extension are
    // skipped with a log line, unreadable files silently.
    int ImportScanFiles(const std::vector<std::string>& paths);

    // x + 256·y.
    static int32_t ScanCode(int x, int y) { return x + 256 * y; }
    // The raster position of a bulk file: the digit just before the last "."
    // is y, the one before it x. False when either is not a decimal digit.
    static bool RasterFromFileName(const std::string& path, int& x, int& y);
    // The file name after the last separator ('/' or '\\') without its last
    // four characters (the extension with its dot); empty for a shorter name.
    static std::string FileTitle(const std::string& path);

    VelkorCalibrationData* calibration;
};

// "Messung..." (template 334): the raster position of a single import.
class CRivIROScanningDlg {
public:
    static constexpr int IDD = 334;
    static constexpr int IDC_X_RASTER = 1182;
    static constexpr int IDC_Y_RASTER = 1183;
    static constexpr const char* Title = "Messung...";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK; Cancel leaves the members.
    bool DoModal();

    int32_t xRaster = 0;
    int32_t yRaster = 0;
};

namespace orvena::scanners::velkor {

// The open dialog of the Velkor scan imports: the title, "Velkor-Rohdaten
// (*.dat)" and "Alle Dateien (*.*)", default extension "dat", from the data
// folder, file and folder required to exist.
platform::FileDialogRequest RawDataFileRequest(const std::string& title, bool multiple);
// A bulk import: the multiple-selection dialog "Import Scans (bulk)", the
// chosen paths handed to `import`, then the data folder becomes their folder,
// the status bar shows "Ready" and the views are rebuilt. Cancel ends it.
void RunBulkImport(const CORVABase& owner, const std::function<void(const std::vector<std::string>&)>& import);
// Reads a raw scan into a new cloud, lets `place` move it, and adds it to
// the owner's document (name, status "Gescannt", the scan code). 0, or -1
// when there is no document or the file cannot be read (nothing is added).
int ImportRawScan(const CORVABase& owner, const std::string& path, const std::string& name, int32_t scanCode,
                  const std::function<void(CObjPtCloud&)>& place);
// The name after the last '/' or '\\'.
std::string FileNameOf(const std::string& path);
// That name without its last four characters (the extension with its dot);
// empty for a name of four characters or fewer.
std::string BaseNameOf(const std::string& path);
// The path up to (not including) its last '/' or '\\'; empty without one.
std::string FolderOf(const std::string& path);

}   // namespace orvena::scanners::velkor
