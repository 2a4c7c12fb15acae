#pragma once
// What the import and export operations need of the application shell and of
// the order record: the working folder ("DataPath"), the export folder
// ("ExportPath"), the job folder of a job file, the recent-file list and the
// order texts that name an export. The application installs its host at
// start-up; until then the folders and texts are empty (file dialogs start
// where the platform chooses) and nothing is recorded.
//
// User-interface thread only.

#include <string>

namespace orvena::document {

struct OrderTexts {
    std::string patient;
    std::string dentist;
    std::string technician;
    std::string date;
};

class FileHost {
public:
    virtual ~FileHost() = default;
    virtual std::string GetDataPath() const { return {}; }
    virtual void SetDataPath(const std::string& folder) { (void)folder; }
    virtual std::string GetExportPath() const { return {}; }
    // Folder of the first scan of the job file the program was started with.
    virtual std::string GetJobFolder() const { return {}; }
    virtual void AddRecentFile(const std::string& path) { (void)path; }
    virtual OrderTexts GetOrderTexts() const { return {}; }
};

// The host in force; never null (a default that knows nothing).
FileHost& GetFileHost();
// Installs a host (null restores the default) and returns the previous one.
FileHost* InstallFileHost(FileHost* host);

}   // namespace orvena::document
