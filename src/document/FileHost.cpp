/*
 * Hands out the installed host, or a built-in one that logs each call and returns empty strings,
 * so callers need no null test. The installed host is kept as a plain pointer and is never deleted
 * here.
 */
#include "document/FileHost.h"

#include "core/Hooks.h"

namespace orvena::document {

namespace {

// Knows no folder and records nothing, and says so in the log.
class UninstalledHost final : public FileHost {
public:
    std::string GetDataPath() const override { return Report(); }
    void SetDataPath(const std::string&) override { Report(); }
    std::string GetExportPath() const override { return Report(); }
    std::string GetLastExportPath() const override { return Report(); }
    void SetLastExportPath(const std::string&) override { Report(); }
    std::string GetJobFolder() const override { return Report(); }
    void AddRecentFile(const std::string&) override { Report(); }

private:
    static std::string Report()
    {
        orvena::hooks::ReportNotInstalled("File host");
        return {};
    }
};

UninstalledHost g_defaultHost;
FileHost* g_host = nullptr;

}   // namespace

FileHost& GetFileHost() { return g_host ? *g_host : g_defaultHost; }

// The result is null when the default was in force; passing it back later restores exactly the
// earlier state.
FileHost* InstallFileHost(FileHost* host)
{
    FileHost* previous = g_host;
    g_host = host;
    return previous;
}

}   // namespace orvena::document
