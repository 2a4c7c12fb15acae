#include "app/FirstFrame.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/CORVAMonitor.h"

namespace orvena::app {

namespace {

// Seconds since the kernel started the process (field 22 of
// /proc/self/stat, in clock ticks since boot), or -1 when it cannot be read.
double SecondsSinceProcessStart()
{
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return -1.0;
    char buffer[1024] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // The command name in parentheses may hold spaces: count fields after it.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1.0;
    unsigned long long start = 0;
    int field = 2;
    for (const char* q = p + 1; *q && field < 22; ++q) {
        if (*q == ' ') {
            ++field;
            if (field == 22)
                start = std::strtoull(q + 1, nullptr, 10);
        }
    }
    timespec now{};
    if (field != 22 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1.0;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec) -
           static_cast<double>(start) / ticks;
}

bool g_logged = false;

}   // namespace

void LogFirstFrame(CORVAMonitor* monitor, int objects)
{
    if (g_logged || objects <= 0)
        return;
    g_logged = true;
    glFinish();
    const double seconds = SecondsSinceProcessStart();
    if (monitor && seconds >= 0.0) {
        monitor->LogFormat("First frame: %.3f sec.\n", seconds);
        monitor->FlushLog();
    }
}

}   // namespace orvena::app
