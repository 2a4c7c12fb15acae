#pragma once
// The fixture of the range-scan pipeline tests: the scanner command test's
// document and scripted user interface, the module's settings for the
// synthetic scanner (scan cylinder of radius 35 above z = 11, border filter
// 2), restored afterwards, and a working folder ("DataPath") for scan files.

#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/FileHost.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/range/CQRXMain.h"
#include "support/IntraoralScanFiles.h"
#include "support/RangeScanner.h"

namespace orvena::test {

inline CORVAApp& QRXApp() { return *CORVAApp::GetCurrent(); }

// The stump, eight small rasters, poses off by up to half a degree and 0.1 mm.
inline RangeScannerSetup StumpWithPoseErrors(uint32_t seed)
{
    RangeScannerSetup setup;
    setup.model = RangeModel::Stump;
    setup.rotationErrorDeg = 0.5f;
    setup.translationErrorMm = 0.1f;
    setup.seed = seed;
    return setup;
}

class RangeScanCommandTest : public ScannerCommandTest {
protected:
    // The working folder the import sets and the Trafoparams reader reads.
    class DataPathHost final : public orvena::document::FileHost {
    public:
        std::string GetDataPath() const override { return dataPath; }
        void SetDataPath(const std::string& folder) override { dataPath = folder; }
        std::string dataPath;
    };

    RangeScanCommandTest() : saved(QRXApp().m_Settings.m_QRX)
    {
        previousHost = orvena::document::InstallFileHost(&host);
        host.dataPath = folder.Path().string();
        CORVASettings::QRXSettings& qrx = QRXApp().m_Settings.m_QRX;
        qrx.m_nBorderFilter = 2;
        qrx.m_fCylBottom = 11.0f;
        qrx.m_fCylRad = 35.0f;
    }
    ~RangeScanCommandTest() override
    {
        orvena::document::InstallFileHost(previousHost);
        QRXApp().m_Settings.m_QRX = saved;
    }

    static CORVASettings::QRXSettings& QRX() { return QRXApp().m_Settings.m_QRX; }

    CQRXMain Main()
    {
        CQRXMain main;
        main.m_pDoc = &doc;
        return main;
    }

    std::vector<std::string> StatusTexts() const { return log.services.status.Texts(0); }

    CORVASettings::QRXSettings saved;
    DataPathHost host;
    orvena::document::FileHost* previousHost = nullptr;
    ScanFileFolder folder;
};

}   // namespace orvena::test
