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
// Deterministic: the same setup and positions give the same files. Header
// only, so that the scanner tests and the application tests share it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVASettings.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXMain.h"
#include "support/IntraoralScanFiles.h"
#include "support/RangeScanner.h"

namespace orvena::test {

class ReScanFolder final : public orvena::document::FileHost {
public:
    explicit ReScanFolder(const RangeScannerSetup& setup = {})
        : m_scanner(setup), m_previousHost(orvena::document::InstallFileHost(this)), m_savedSettings(Settings())
    {
        CORVASettings::QRXSettings& qrx = Settings();
        qrx.m_nWidth = setup.width;
        qrx.m_nHeight = setup.height;
        qrx.m_nBorderFilter = 2;
        qrx.m_fCylBottom = 11.0f;
        qrx.m_fCylRad = 35.0f;
        qrx.m_nTiltMin = 10;
        qrx.m_nTiltMax = 65;
        qrx.m_nTiltDelta = 5;
        qrx.m_nRotDelta = 5;
        qrx.m_nHitAngle = 45;
        qrx.m_fHoleMinSize = 10.0f;
        qrx.m_fHoleMinHeight = 15.0f;
    }
    ~ReScanFolder() override
    {
        Settings() = m_savedSettings;
        orvena::document::InstallFileHost(m_previousHost);
    }
    ReScanFolder(const ReScanFolder&) = delete;
    ReScanFolder& operator=(const ReScanFolder&) = delete;

    const std::filesystem::path& Path() const { return m_files.Path(); }
    const RangeScanner& Scanner() const { return m_scanner; }
    std::string GetDataPath() const override { return m_dataPath; }
    void SetDataPath(const std::string& folder) override { m_dataPath = folder; }

    // "tilt_%02d_rot_%03d" of the position.
    static std::string FileName(int tilt, int rotation)
    {
        char name[64];
        std::snprintf(name, sizeof name, "tilt_%02d_rot_%03d", tilt, rotation);
        return name;
    }

    // The scan from (tilt, rotation) as "<name>.3dv" and "<name>.5d.RxT";
    // the ".3dv" path.
    std::filesystem::path Take(int tilt, int rotation) { return TakeFrom(tilt, rotation, tilt, rotation); }
    // The same as a ".3d" file (the pose in its header).
    std::filesystem::path Take3D(int tilt, int rotation)
    {
        return RangeScanner::Write3D(m_scanner.Scan(tilt, rotation, m_nScans++), Path(), FileName(tilt, rotation));
    }
    // A ".3dv" named for (tilt, rotation) that the scanner took from
    // (scanTilt, scanRotation): a scanner that did not reach its position.
    std::filesystem::path TakeFrom(int tilt, int rotation, int scanTilt, int scanRotation)
    {
        return RangeScanner::Write3DV(m_scanner.Scan(scanTilt, scanRotation, m_nScans++), Path(),
                                      FileName(tilt, rotation));
    }

    // The scan from (tilt, rotation) written and prepared as the pipeline
    // prepares it (CQRXMain::ReadAndPrepareScan), named by its file; null
    // when the preparation fails.
    std::unique_ptr<CObjPtCloud> Prepared(int tilt, int rotation)
    {
        const std::filesystem::path path = Take(tilt, rotation);
        auto cloud = std::make_unique<CObjPtCloud>();
        CQRXMain main;
        if (main.ReadAndPrepareScan(path.string(), FileName(tilt, rotation), *cloud, CQRXMain::TextScan) != 0)
            return nullptr;
        cloud->SetName(FileName(tilt, rotation));
        return cloud;
    }

private:
    // The application the module's classes read their settings from.
    static CORVASettings::QRXSettings& Settings()
    {
        CORVAApp* app = GetAfxObject()->m_pApp;
        return (app ? app : CORVAApp::GetCurrent())->m_Settings.m_QRX;
    }

    RangeScanner m_scanner;
    ScanFileFolder m_files;
    std::string m_dataPath = m_files.Path().string();
    orvena::document::FileHost* m_previousHost;
    CORVASettings::QRXSettings m_savedSettings;
    int m_nScans = 0;
};

}   // namespace orvena::test
