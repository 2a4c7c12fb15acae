// STL import: reading a 2,000,000-triangle binary STL into a triangle soup
// (CORVAImportData::ReadBinarySTLToTriangCloud) and welding it into shared
// points (CORVASTLStuff::MergeCoincidentPoints), in MB/s of file and
// triangles per second. The surface is a wavy 50 x 50 mm height field with a
// 0.05 mm grid, about the density of a scanned dental model.
//
// Peers: an exact-match weld of the same facets by sorting the 6,000,000
// corner positions, on a plain float array read in one go; and, on that
// float array (read once, outside the time), CGAL's
// merge_duplicate_points_in_polygon_soup and meshoptimizer's
// meshopt_generateVertexRemap against our weld alone. Peak memory is the
// process's high-water mark after each contender. The last lines give the
// ratios (the read + weld line: above 1 = ours is faster; the weld lines:
// ours over the peer's time, below 1 = ours is faster).

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "document/CORVAImportData.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjTriangCloud.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

// Writes a binary STL to the temp folder and times the same file through our reader and weld and
// through a sorting weld, in alternating rounds that keep the best time of each. ReadCorners runs
// inside the sorting peer's time; one more call feeds the CGAL and meshoptimizer rounds, which
// touch no file. Corners are computed from grid indices alone, so a corner shared by several
// facets has the same bits in each of them and the contenders' point counts can be compared. The
// file has to exist until that last ReadCorners call.
constexpr int Quads = 1000;   // per side: 2 · 1000² triangles
constexpr float Spacing = 0.05f;
constexpr int Runs = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Depends on the two indices only, so each facet around a grid point gets the same z bits. At i =
// 0 the sine is 0 and the result is 0.0 or -0.0 by the sign of the cosine, but still the same one
// for a given j, so a byte-wise weld matches it as well as a numeric one.
float Height(int i, int j) { return 2.0f * std::sin(0.2f * i * Spacing) * std::cos(0.14f * j * Spacing); }

void Put(std::vector<uint8_t>& out, const float* v, int n)
{
    // The old size is where the new floats go. The pointer is taken after the resize, because
    // growing may move the buffer. The bytes are copied in host order, which matches STL on a
    // little-endian machine.
    const size_t at = out.size();
    out.resize(at + 4 * static_cast<size_t>(n));
    std::memcpy(out.data() + at, v, 4 * static_cast<size_t>(n));
}

void WriteFacet(std::vector<uint8_t>& out, const float a[3], const float b[3], const float c[3])
{
    // The normal is the cross product of the two edges leaving a. For p00, p10, p11 its z part is
    // 0.05 · 0.05 - 0 = 0.0025, so facets wound this way face up.
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    // The length can't be zero on this grid, since the z part of the cross product stays near
    // 0.0025. A facet without area would divide by zero here.
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& x : n)
        x /= len;
    Put(out, n, 3);
    Put(out, a, 3);
    Put(out, b, 3);
    Put(out, c, 3);
    // The two attribute bytes complete the 50-byte record: 12 for the normal, 36 for the corners,
    // 2 here. Readers step by 50, so leaving them out would shift each later facet.
    out.push_back(0);
    out.push_back(0);
}

std::filesystem::path WriteBenchFile()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "orvena_stl_weld_bench.stl";
    const uint32_t n = 2u * Quads * Quads;
    // The 80-byte header is all blanks, so it doesn't begin with "solid", the word that opens an
    // ASCII STL.
    std::vector<uint8_t> bytes(80, ' ');
    // 84 + 50 · 2,000,000 = 100,000,084 bytes, reserved at once so that the facets are appended
    // without moving the buffer.
    bytes.reserve(84 + 50ull * n);
    const uint8_t* count = reinterpret_cast<const uint8_t*>(&n);
    bytes.insert(bytes.end(), count, count + 4);
    for (int i = 0; i < Quads; ++i)
        for (int j = 0; j < Quads; ++j) {
            // (i + 1) * Spacing in one cell and i * Spacing in the next convert the same integer,
            // so neighbouring cells agree exactly on their common corners. Adding Spacing step by
            // step would round differently and break the exact welds.
            const float p00[3] = {i * Spacing, j * Spacing, Height(i, j)};
            const float p10[3] = {(i + 1) * Spacing, j * Spacing, Height(i + 1, j)};
            const float p11[3] = {(i + 1) * Spacing, (j + 1) * Spacing, Height(i + 1, j + 1)};
            const float p01[3] = {i * Spacing, (j + 1) * Spacing, Height(i, j + 1)};
            WriteFacet(bytes, p00, p10, p11);
            WriteFacet(bytes, p00, p11, p01);
        }
    // The stream is a temporary that closes at the end of this statement, so the data is flushed
    // before the path is handed out and the size is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The facets' corners as one float array (9 per facet).
std::vector<float> ReadCorners(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t n;
    // The facet count sits right behind the 80-byte header.
    std::memcpy(&n, bytes.data() + 80, 4);
    std::vector<float> corners(9ull * n);
    // Skips the 12-byte normal of each record: facet 1 starts at 134 and its corners at 146. That
    // offset is not a multiple of 4, hence memcpy instead of reading through a float pointer.
    for (uint32_t f = 0; f < n; ++f)
        std::memcpy(&corners[9ull * f], bytes.data() + 84 + 50ull * f + 12, 36);
    return corners;
}

// Reads the facets as one float array and welds equal corner positions by
// sorting: the number of distinct positions.
size_t PeerReadAndWeld(const std::filesystem::path& path)
{
    const std::vector<float> corners = ReadCorners(path);
    // Only corner numbers are sorted; the coordinates stay in place, so a number still tells which
    // facet the corner belongs to (k / 3).
    std::vector<uint32_t> order(corners.size() / 3);
    std::iota(order.begin(), order.end(), 0u);
    auto key = [&](uint32_t k) {
        const float* p = &corners[3ull * k];
        return std::make_tuple(p[0], p[1], p[2]);
    };
    // Orders by x, then y, then z, which puts equal positions next to each other. The order must
    // be a strict one, so the coordinates may not contain NaN.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    std::vector<uint32_t> remap(order.size());
    size_t distinct = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // A new point begins where the position differs from its predecessor; k == 0 has none and
        // is tested first. Sorted positions A, A, B give counts 1, 1, 2 and therefore point
        // numbers 0, 0, 1.
        if (k == 0 || key(order[k]) != key(order[k - 1]))
            ++distinct;
        remap[order[k]] = static_cast<uint32_t>(distinct - 1);
    }
    return distinct;
}

}   // namespace

int main()
{
    const std::filesystem::path path = WriteBenchFile();
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    const double triangles = 2.0 * Quads * Quads;
    std::printf("file: %s, %.1f MB, %.0f triangles\n", path.c_str(), megabytes, triangles);

    // Start values above any real time, so the first round replaces them.
    double bestRead = 1e30, bestWeld = 1e30, bestTotal = 1e30, bestPeer = 1e30;
    int weldedPoints = 0;
    size_t peerPoints = 0;
    for (int run = 0; run < Runs; ++run) {
        // Both clouds are new in each round and made before the clock starts, so no round works on
        // the points of the one before.
        auto soup = std::make_unique<CObjTriangCloud>(0, true);
        auto welded = std::make_unique<CObjTriangCloud>(0, true);
        const Clock::time_point t0 = Clock::now();
        if (CORVAImportData::ReadBinarySTLToTriangCloud(path, *soup) != 0) {
            std::printf("reading failed\n");
            return 1;
        }
        const Clock::time_point t1 = Clock::now();
        if (CORVASTLStuff().MergeCoincidentPoints(*soup, *welded) != 0) {
            std::printf("welding failed\n");
            return 1;
        }
        const Clock::time_point t2 = Clock::now();
        // The count is read before the clouds are released. Releasing them comes after t2, so it
        // isn't timed, and the peer runs without them in memory.
        weldedPoints = welded->GetNumPoints();
        soup.reset();
        welded.reset();
        bestRead = std::min(bestRead, Seconds(t0, t1));
        bestWeld = std::min(bestWeld, Seconds(t1, t2));
        // The minimum is taken over whole rounds, so it can be larger than bestRead + bestWeld,
        // whose minima may stem from different rounds.
        bestTotal = std::min(bestTotal, Seconds(t0, t2));

        const Clock::time_point p0 = Clock::now();
        peerPoints = PeerReadAndWeld(path);
        bestPeer = std::min(bestPeer, Seconds(p0, Clock::now()));
    }
    const double peakOurs = orvena::bench::PeakMb();

    // Shared by the library contenders below and never changed by them. The file is not needed
    // after this read.
    const std::vector<float> corners = ReadCorners(path);
    const size_t cornerCount = corners.size() / 3;
    std::filesystem::remove(path);
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    double bestCgal = 1e30;
    size_t cgalPoints = 0;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point c0 = Clock::now();
        // Rebuilt in each round because the merge shrinks the points and rewrites the polygons in
        // place. The building is part of the measured time. Float to double is exact, so equal
        // corners stay equal.
        std::vector<Kernel::Point_3> points;
        points.reserve(cornerCount);
        for (size_t k = 0; k < cornerCount; ++k)
            points.emplace_back(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
        std::vector<std::array<std::size_t, 3>> polygons(cornerCount / 3);
        // Each triangle starts with three corners of its own: triangle 2 gets 6, 7, 8.
        for (size_t t = 0; t < polygons.size(); ++t)
            polygons[t] = {3 * t, 3 * t + 1, 3 * t + 2};
        CGAL::Polygon_mesh_processing::merge_duplicate_points_in_polygon_soup(points, polygons);
        bestCgal = std::min(bestCgal, Seconds(c0, Clock::now()));
        cgalPoints = points.size();
    }
    const double peakCgal = orvena::bench::PeakMb();
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    double bestMeshopt = 1e30;
    size_t meshoptPoints = 0;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point m0 = Clock::now();
        std::vector<unsigned int> remap(cornerCount);
        // No index array is passed, so the corners are taken as an unindexed list. 12 is the size
        // of a corner in bytes, three floats, and the call returns the number of distinct ones.
        meshoptPoints = meshopt_generateVertexRemap(remap.data(), nullptr, cornerCount, corners.data(), cornerCount,
                                                    12);
        // Sized by the distinct count, so the remap must come first. Writing the compacted points
        // is timed too, as the weld delivers points and not just numbers.
        std::vector<float> vertices(3 * meshoptPoints);
        meshopt_remapVertexBuffer(vertices.data(), corners.data(), cornerCount, 12, remap.data());
        bestMeshopt = std::min(bestMeshopt, Seconds(m0, Clock::now()));
    }
    const double peakMeshopt = orvena::bench::PeakMb();
#endif

    // 1001 · 1001 = 1,002,001 grid points are expected, since a grid of 1000 cells has 1001 lines
    // per direction.
    std::printf("welded points: %d (expected %d), peer: %zu\n", weldedPoints, (Quads + 1) * (Quads + 1), peerPoints);
    std::printf("read:        %8.3f s  %8.1f MB/s  %12.0f triangles/s\n", bestRead, megabytes / bestRead,
                triangles / bestRead);
    std::printf("weld:        %8.3f s  %8.1f MB/s  %12.0f triangles/s\n", bestWeld, megabytes / bestWeld,
                triangles / bestWeld);
    std::printf("peer (sort): %8.3f s  %8.1f MB/s  %12.0f triangles/s\n", bestPeer, megabytes / bestPeer,
                triangles / bestPeer);
    std::printf("peak memory after ours: %.1f MB\n", peakOurs);
#ifdef ORVENA_HAVE_CGAL
    std::printf("CGAL merge_duplicate_points: %8.1f ms, peak %.1f MB, %zu points\n", 1000.0 * bestCgal, peakCgal,
                cgalPoints);
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    std::printf("meshopt generateVertexRemap: %8.1f ms, peak %.1f MB, %zu points\n", 1000.0 * bestMeshopt, peakMeshopt,
                meshoptPoints);
#endif
    std::printf("ours MergeCoincidentPoints:  %8.1f ms\n", 1000.0 * bestWeld);
#ifdef ORVENA_HAVE_CGAL
    std::printf("ratio weld ours / CGAL: %.2f\n", bestWeld / bestCgal);
#endif
#ifdef ORVENA_HAVE_MESHOPTIMIZER
    std::printf("ratio weld ours / meshoptimizer: %.2f\n", bestWeld / bestMeshopt);
#endif
    std::printf("read + weld: %8.3f s  %8.1f MB/s  %12.0f triangles/s  ratio to peer %.2f\n", bestTotal,
                megabytes / bestTotal, triangles / bestTotal, bestPeer / bestTotal);
    return 0;
}
