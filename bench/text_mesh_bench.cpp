// Flat lettering of a 20-character line (CORVAConstruct::CreateTextMesh at
// the engrave tool's height of 1 mm): milliseconds per call, the first call
// (which looks the font up) apart, and the sizes of the result.
//
// Usage: text_mesh_bench [repeats].

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjTriMesh.h"

using orvena::bench::Clock;
using orvena::bench::Seconds;

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    GetMonitor()->m_bLogging = false;
    const std::string text = "Orvena Lab 2026-0815";   // 20 characters

    auto start = Clock::now();
    CObjTriMesh mesh;
    CORVAConstruct construct;
    if (construct.CreateTextMesh(text, 1.0f, mesh) != 0) {
        std::printf("CreateTextMesh failed\n");
        return 1;
    }
    const double first = Seconds(start);
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        CORVAConstruct c;
        start = Clock::now();
        c.CreateTextMesh(text, 1.0f, out);
        times.push_back(Seconds(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("\"%s\": %d triangles, %d points\n", text.c_str(), mesh.GetNumTriangles(), mesh.GetNumPoints());
    std::printf("first call (font lookup): %.2f ms\n", 1e3 * first);
    std::printf("CreateTextMesh of 20 characters: median %.2f ms, best %.2f ms over %d calls\n",
                1e3 * times[times.size() / 2], 1e3 * times.front(), repeats);
    return 0;
}
