// The plane sized to the scene (CORVAConstruct::ConstructPlane) in a
// document of 1,000 visible objects (small clouds spread over a jaw-sized
// box): milliseconds per construction, the plane taken out again after each
// call. Goal: at most 50 ms; the ratio to it is printed last.
//
// Usage: construct_plane_bench [repeats].

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"

using orvena::bench::Clock;
using orvena::bench::Seconds;

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    constexpr int objects = 1000;
    constexpr double goalMs = 50.0;
    GetMonitor()->m_bLogging = false;

    CORVAApp app;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride record{&doc, nullptr, &app};
    for (int i = 0; i < objects; ++i) {
        auto* cloud = new CObjPtCloud;
        for (int k = 0; k < 4; ++k) {
            const float p[3] = {static_cast<float>((i * 37 + k * 11) % 60) - 30.0f,
                                static_cast<float>((i * 53 + k * 7) % 50) - 25.0f,
                                static_cast<float>((i * 17 + k * 5) % 30) - 15.0f};
            cloud->AddPoint(CORVAPt::At(p));
        }
        cloud->ComputeBoundingBox();
        doc.AddObject(nullptr, cloud, 0);
    }

    const float point[3] = {0.0f, 0.0f, -5.0f};
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        CORVAConstruct construct;
        const auto start = Clock::now();
        const CObjPlane* plane = construct.ConstructPlane(point, normal);
        times.push_back(Seconds(start));
        if (!plane) {
            std::printf("ConstructPlane created nothing\n");
            return 1;
        }
        doc.m_Undo.Undo();
    }
    std::sort(times.begin(), times.end());
    const double median = 1e3 * times[times.size() / 2];
    std::printf("ConstructPlane with %d visible objects: median %.3f ms, best %.3f ms over %d calls\n", objects, median,
                1e3 * times.front(), repeats);
    std::printf("median / goal (%.0f ms): %.4f\n", goalMs, median / goalMs);
    return 0;
}
