// Ear clipping of planar polygons (CORVAMeshPolygon::TriangulateIn2D) against
// the GLU polygon tessellator on the same polygons: star-shaped outlines of
// 10, 100, 1,000 and 5,000 points whose radii jitter, so that about half the
// corners are reflex. Both sides know the plane normal (0, 0, 1) and reuse
// one triangulator or tessellator for all polygons of a size. Best of the
// repeats; prints polygons per second, triangles, peak memory and the ratio
// our time / GLU's time last.
//
// Usage: polygon_ear_bench [repeats (default 5)] [only this size]

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVARandom.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Stepping the angle evenly while only the radius varies keeps the corners in counter-clockwise
// order around the origin, so while the radii stay positive the outline cannot cross itself.
std::vector<CObjPtCloud> MakeStars(int points, int count)
{
    const double pi = std::acos(-1.0);
    std::vector<CObjPtCloud> polygons(static_cast<size_t>(count));
    CORVARandom random(1 << 15, points);
    for (CObjPtCloud& polygon : polygons) {
        for (int i = 0; i < points; ++i) {
            // A draw of 0 gives radius 10 and a draw of 16384 gives 12.5, because the draw is
            // divided by 32768 before it is halved.
            const double r = 10.0 * (1.0 + 0.5 * random.Draw() / static_cast<double>(1 << 15));
            const double a = 2.0 * pi * i / points;
            CORVAPt p;
            p.x = static_cast<float>(r * std::cos(a));
            p.y = static_cast<float>(r * std::sin(a));
            p.z = 0.0f;
            p.tag = i;
            polygon.AddPoint(p);
        }
        polygon.ComputeBoundingBox();
    }
    return polygons;
}

// Collects what GLU emits for one polygon. It reaches the callbacks as the polygon data pointer
// given to gluTessBeginPolygon, and RunGlu empties it before each polygon.
struct GluSink {
    std::vector<int32_t> indices;
    std::vector<double> coords;
};

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    // The vertex pointer carries a point index cast to a pointer, not an address, so it must never
    // be dereferenced.
    static_cast<GluSink*>(data)->indices.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(vertex)));
}
void GLAPIENTRY OnCombine(GLdouble c[3], void* /*v*/[4], GLfloat /*w*/[4], void** out, void* data)
{
    auto* sink = static_cast<GluSink*>(data);
    // GLU calls this where it has to create or merge a vertex. The new vertex is numbered after
    // the existing ones: with 10 input points coords grows from 30 to 33 values, and 33 / 3 - 1
    // gives index 10.
    sink->coords.insert(sink->coords.end(), {c[0], c[1], c[2]});
    *out = reinterpret_cast<void*>(static_cast<intptr_t>(sink->coords.size() / 3) - 1);
}
void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEnd(void*) {}
void GLAPIENTRY OnError(GLenum, void*) {}
// Although empty, this callback must stay registered: with an edge flag callback set, GLU emits
// only separate triangles, not fans or strips. RunGlu relies on that when it divides the index
// count by 3.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}
using TessCallback = void(GLAPIENTRY*)();

// Returns the seconds for the whole batch. A polygon whose result is not 0 adds no triangles, but
// its time still counts.
double RunOurs(std::vector<CObjPtCloud>& polygons, long long& triangles)
{
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshPolygon triangulator;
    std::vector<CORVAMeshTri> out;
    long long count = 0;
    const Clock::time_point start = Clock::now();
    for (CObjPtCloud& polygon : polygons) {
        // clear() keeps the capacity, so later polygons seldom need a new allocation.
        out.clear();
        if (triangulator.TriangulateIn2D(polygon, normal, out) == 0)
            count += static_cast<long long>(out.size());
    }
    const double seconds = Seconds(start);
    triangles = count;
    return seconds;
}

double RunGlu(const std::vector<CObjPtCloud>& polygons, long long& triangles)
{
    GLUtesselator* tess = gluNewTess();
    // gluTessCallback takes one generic function type, hence the casts. The _DATA variants are the
    // ones that pass the sink along as the last argument.
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&OnError));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&OnEdgeFlag));
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    GluSink sink;
    long long count = 0;
    const Clock::time_point start = Clock::now();
    for (const CObjPtCloud& polygon : polygons) {
        sink.coords.clear();
        sink.indices.clear();
        // GLU reads coordinates as doubles, so widening the floats is part of its timed work.
        for (const CORVAPt& p : polygon.m_vPoints)
            sink.coords.insert(sink.coords.end(), {p.x, p.y, p.z});
        gluTessBeginPolygon(tess, &sink);
        gluTessBeginContour(tess);
        // Point i starts at coords[3 * i], and i itself travels as the vertex data that OnVertex
        // gets back.
        for (size_t i = 0; i < polygon.m_vPoints.size(); ++i)
            gluTessVertex(tess, &sink.coords[3 * i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        gluTessEndContour(tess);
        // GLU tessellates in this call and runs the callbacks from it, so the indices are complete
        // only afterwards.
        gluTessEndPolygon(tess);
        count += static_cast<long long>(sink.indices.size() / 3);
    }
    const double seconds = Seconds(start);
    gluDeleteTess(tess);
    triangles = count;
    return seconds;
}

}   // namespace

int main(int argc, char** argv)
{
    // Text that is not a number becomes 0 in atoi and is raised to 1 repeat.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int sizes[] = {10, 100, 1000, 5000};
    double ratios[4];
    std::printf("%8s %9s %14s %14s %12s %12s\n", "points", "polygons", "ours [poly/s]", "GLU [poly/s]", "ours tris",
                "GLU tris");
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    for (int s = 0; s < 4; ++s) {
        const int n = sizes[s];
        // A size that is skipped keeps this 0, so its ratio line at the end reads 0.000.
        ratios[s] = 0.0;
        if (only > 0 && n != only)
            continue;
        // Keeps the work per size at about 400,000 points: 40,000 polygons of 10 points, but 80 of
        // 5,000.
        const int count = std::max(4, 400000 / n);
        std::vector<CObjPtCloud> polygons = MakeStars(n, count);
        double ours = 1e30, glu = 1e30;
        long long ourTriangles = 0, gluTriangles = 0;
        for (int r = 0; r < repeats; ++r) {
            // Both sides get the same polygons in each repeat. The times keep the minimum, while
            // the triangle counts are those of the last repeat.
            ours = std::min(ours, RunOurs(polygons, ourTriangles));
            glu = std::min(glu, RunGlu(polygons, gluTriangles));
        }
        std::printf("%8d %9d %14.0f %14.0f %12lld %12lld\n", n, count, count / ours, count / glu, ourTriangles,
                    gluTriangles);
        // A value below 1 means our side was faster.
        ratios[s] = ours / glu;
    }
    std::printf("peak memory: %.1f MB\n", orvena::bench::PeakMb());
    for (int s = 0; s < 4; ++s)
        std::printf("ratio ours / GLU, %d points: %.3f\n", sizes[s], ratios[s]);
    return 0;
}
