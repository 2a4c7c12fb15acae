#include "core/Hooks.h"

#include <mutex>
#include <set>

#include "core/CORVAMonitor.h"

namespace orvena::hooks {

void ReportNotInstalled(const std::string& name) { GetMonitor()->Log(name + ": not installed\n"); }

void ReportNotInstalledOnce(const std::string& name)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        if (!reported.insert(name).second)
            return;
    }
    ReportNotInstalled(name);
}

}   // namespace orvena::hooks
