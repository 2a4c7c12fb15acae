/*
 * Writes scans of the synthetic scanner as files into a temporary data folder and, through
 * Prepared, reads one back as a prepared cloud. While the object lives it is the installed file
 * host, and the application's range-scan settings hold the scanner's raster and a fixed planner
 * grid; the destructor puts both back. The Take methods share one scan counter that is handed to
 * the scanner and goes up with each scan, so the order of calls is part of the scanner's input.
 */
#include "scanners/range/ReScanFolder.h"

#include <cstdio>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXMain.h"

namespace orvena::test {

namespace {

// The application the module's classes read their settings from.
CORVASettings::QRXSettings& Settings()
{
    CORVAApp* app = GetAfxObject()->m_pApp;
    return (app ? app : CORVAApp::GetCurrent())->m_Settings.m_QRX;
}

}   // namespace

// Members initialise in the order of their declaration, so the folder and the data path exist
// before InstallFileHost publishes this object. The settings are copied here because the body
// overwrites them.
ReScanFolder::ReScanFolder(const RangeScannerSetup& setup)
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

ReScanFolder::~ReScanFolder()
{
    Settings() = m_savedSettings;
    orvena::document::InstallFileHost(m_previousHost);
}

std::string ReScanFolder::FileName(int tilt, int rotation)
{
    char name[64];
    std::snprintf(name, sizeof name, "tilt_%02d_rot_%03d", tilt, rotation);
    return name;
}

std::filesystem::path ReScanFolder::Take(int tilt, int rotation) { return TakeFrom(tilt, rotation, tilt, rotation); }

std::filesystem::path ReScanFolder::Take3D(int tilt, int rotation)
{
    return RangeScanner::Write3D(m_scanner.Scan(tilt, rotation, m_nScans++), Path(), FileName(tilt, rotation));
}

std::filesystem::path ReScanFolder::TakeFrom(int tilt, int rotation, int scanTilt, int scanRotation)
{
    return RangeScanner::Write3DV(m_scanner.Scan(scanTilt, scanRotation, m_nScans++), Path(), FileName(tilt, rotation));
}

std::unique_ptr<CObjPtCloud> ReScanFolder::Prepared(int tilt, int rotation)
{
    const std::filesystem::path path = Take(tilt, rotation);
    auto cloud = std::make_unique<CObjPtCloud>();
    CQRXMain main;
    if (main.ReadAndPrepareScan(path.string(), FileName(tilt, rotation), *cloud, CQRXMain::TextScan) != 0)
        return nullptr;
    cloud->SetName(FileName(tilt, rotation));
    return cloud;
}

}   // namespace orvena::test
