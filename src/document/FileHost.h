#pragma once
// What the import and export operations need of the application shell: the
// working folder ("DataPath"), the export folder ("ExportPath"), the job
// folder of a job file and the recent-file list. The application installs its
// host at start-up; without one the folders are empty (file dialogs start
// where the platform chooses), nothing is recorded, and every use is logged.
//
// User-interface thread only.

#include <string>

namespace orvena::document {

class FileHost {
public:
    virtual ~FileHost() = default;
    virtual std::string GetDataPath() const { return {}; }
    virtual void SetDataPath(const std::string& folder) { (void)folder; }
    virtual std::string GetExportPath() const { return {}; }
    // The folder of the last export ("LastExportPath").
    virtual std::string GetLastExportPath() const { return {}; }
    virtual void SetLastExportPath(const std::string& folder) { (void)folder; }
    // Folder of the first scan of the job file the program was started with.
    virtual std::string GetJobFolder() const { return {}; }
    virtual void AddRecentFile(const std::string& path) { (void)path; }
};

// The host in force; never null (a default that knows nothing).
FileHost& GetFileHost();
// Installs a host (null restores the default) and returns the previous one.
FileHost* InstallFileHost(FileHost* host);

}   // namespace orvena::document
