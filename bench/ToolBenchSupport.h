#pragma once
// What the benchmarks of the interactive tools share besides BenchSupport.h:
// the owner that opens the tool and hears its end, and the line that reports
// a replayed stroke's per-event times.

#include <cstddef>
#include <cstdio>

#include "BenchSupport.h"
#include "tray/StepToolDoubles.h"

namespace orvena::bench {

// The tool's owner (its parentTool); it records the (code, result) pairs it hears.
using ToolOwner = orvena::test::RecordingOwner;

// "  <label> <n> events: median ..., 95th percentile ..., max ... ms".
inline void PrintEventStats(const char* label, const EventStats& s, size_t events)
{
    std::printf("  %-28s %4zu events: median %7.2f ms, 95th percentile %7.2f ms, max %7.2f ms\n", label, events,
                s.median, s.p95, s.max);
}

}   // namespace orvena::bench
