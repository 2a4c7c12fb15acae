#pragma once
// The data folder of the re-scan tests: scans of the synthetic range scanner
// written as "tilt_%02d_rot_%03d.3dv" with their Trafoparams
// ("<name>.5d.RxT") beside them, or as ".3d", the way a scanner leaves them
// for the re-scan tool. While it lives the folder is the "DataPath" and the
// range-scan settings are those of the scanner and of the planner's grid
// (raster size for ".3dv" files, scan cylinder, border filter, tilts 10 to
// 65 in steps of 5, rotations in steps of 5, hit angle 45) of the application
// the program-wide record names (make the folder after it); the previous
// settings and data folder come back afterwards.
//
//   ReScanFolder folder;                       // the stump, small rasters
//   auto scan = folder.Prepared(60, 0);        // a prepared scan cloud
//   folder.Take(tool.GetProposalTilt(), ...);  // the scan at a proposal
//
// Deterministic: the same setup and positions give the same files.

#include <filesystem>
#include <memory>
#include <string>

#include "core/CORVASettings.h"
#include "document/FileHost.h"
#include "support/IntraoralScanFiles.h"
#include "support/RangeScanner.h"

class CObjPtCloud;

namespace orvena::test {

class ReScanFolder final : public orvena::document::FileHost {
public:
    explicit ReScanFolder(const RangeScannerSetup& setup = {});
    ~ReScanFolder() override;
    ReScanFolder(const ReScanFolder&) = delete;
    ReScanFolder& operator=(const ReScanFolder&) = delete;

    const std::filesystem::path& Path() const { return m_files.Path(); }
    const RangeScanner& Scanner() const { return m_scanner; }
    std::string GetDataPath() const override { return m_dataPath; }
    void SetDataPath(const std::string& folder) override { m_dataPath = folder; }

    // "tilt_%02d_rot_%03d" of the position.
    static std::string FileName(int tilt, int rotation);

    // The scan from (tilt, rotation) as "<name>.3dv" and "<name>.5d.RxT";
    // the ".3dv" path.
    std::filesystem::path Take(int tilt, int rotation);
    // The same as a ".3d" file (the pose in its header).
    std::filesystem::path Take3D(int tilt, int rotation);
    // A ".3dv" named for (tilt, rotation) that the scanner took from
    // (scanTilt, scanRotation): a scanner that did not reach its position.
    std::filesystem::path TakeFrom(int tilt, int rotation, int scanTilt, int scanRotation);

    // The scan from (tilt, rotation) written and prepared as the pipeline
    // prepares it (CQRXMain::ReadAndPrepareScan), named by its file; null
    // when the preparation fails.
    std::unique_ptr<CObjPtCloud> Prepared(int tilt, int rotation);

private:
    RangeScanner m_scanner;
    ScanFileFolder m_files;
    std::string m_dataPath = m_files.Path().string();
    orvena::document::FileHost* m_previousHost;
    CORVASettings::QRXSettings m_savedSettings;
    int m_nScans = 0;
};

}   // namespace orvena::test
