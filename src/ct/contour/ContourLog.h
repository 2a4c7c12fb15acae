#pragma once
// printf-style log lines of the contour optimiser through the monitor; a null
// monitor logs nothing.

#include <cstdio>
#include <string>
#include <utility>

#include "core/CORVAMonitor.h"

template <class... Args>
void ContourLog(CORVAMonitor* monitor, const char* format, Args&&... args)
{
    if (!monitor)
        return;
    if constexpr (sizeof...(Args) == 0) {
        monitor->Log(format);
    } else {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, format, std::forward<Args>(args)...);
        monitor->Log(buffer);
    }
}
