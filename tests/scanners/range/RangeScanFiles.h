#pragma once
// The data folder of the range-scan file tests: a fresh folder for scan
// files, installed as the DataPath (where the Trafoparams lookup and the file
// dialogs start) while it lives.

#include <filesystem>
#include <string>

#include "document/FileHost.h"
#include "support/IntraoralScanFiles.h"

namespace orvena::test {

class RangeScanDataFolder final : public orvena::document::FileHost {
public:
    RangeScanDataFolder() : m_previous(orvena::document::InstallFileHost(this)) {}
    ~RangeScanDataFolder() override { orvena::document::InstallFileHost(m_previous); }
    RangeScanDataFolder(const RangeScanDataFolder&) = delete;
    RangeScanDataFolder& operator=(const RangeScanDataFolder&) = delete;

    const std::filesystem::path& Path() const { return m_files.Path(); }
    std::string GetDataPath() const override { return m_dataPath; }
    void SetDataPath(const std::string& folder) override { m_dataPath = folder; }

private:
    ScanFileFolder m_files;
    std::string m_dataPath = m_files.Path().string();
    orvena::document::FileHost* m_previous;
};

}   // namespace orvena::test
