// The contour pass on a 512³ 16-bit voxel model with a sphere mesh of 1.3 M
// vertices: file to mesh with a 500 MB buffer (the whole volume) and with
// 20 MB (the window moves 17 times), the vertex loop on 1 and on 16 threads,
// and the line sampling beside VTK's vtkProbeFilter on the same sample points
// (the same lines and counts). Goals: <= 2 s and <= 3 s, a vertex-loop
// speed-up of at least 10, sampling at most 1.0 x the probe filter.
//
//   ct_contour_bench [--quick]

#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CtBenchSupport.h"
#include "ct/contour/CORVACTContour.h"
#include "objects/CObjTriMesh.h"

#if ORVENA_HAVE_VTK
#include <vtkDoubleArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProbeFilter.h>
#include <vtkUnsignedShortArray.h>

#include "VtkThreads.h"
#endif

namespace fs = std::filesystem;
using namespace orvena::bench;

namespace {

// Voxels along each edge of the cube. At 100 µm a voxel the edge is 51.2 mm, so a sphere of radius
// 20 mm about the centre keeps 5.6 mm of clear space to each face.
constexpr int kSide = 512;
constexpr float kPixelUm = 100.0f;
constexpr double kRadius = 20.0;   // mm
constexpr double kBlur = 0.15;     // mm

// The voxel model: a blurred sphere, slice by slice, the values from a table
// over the distance to the surface (fast enough for 134 M voxels).
bool WriteVolume(const fs::path& path)
{
    const std::vector<uint8_t> header = RekHeader(kSide, kSide, kSide, kPixelUm);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    const double p = kPixelUm * 0.001;
    // Centre of the first voxel, with the cube centred on 0: 0.05 - 25.6 = -25.55 mm. The last
    // one, 511 steps of 0.1 mm on, lies at +25.55 mm.
    const double origin = p / 2 - kSide * p / 2;   // x, y and z alike for a cube of 512
    constexpr int kTable = 8192;
    constexpr double kReach = 1.0;   // mm either side of the surface
    // One entry more than kTable, because both ends of the range are stored and index kTable
    // itself is used.
    std::vector<uint16_t> table(kTable + 1);
    for (int k = 0; k <= kTable; ++k) {
        const double s = -kReach + 2.0 * kReach * k / kTable;
        // The error function gives the profile of a sharp edge after a Gaussian blur. Far inside,
        // erfc is 2 and the value 0.7 of full scale, about 45875; on the surface it is 0.4, or
        // 26214; far outside 0.1, about 6554. All fit into 16 bits.
        table[size_t(k)] = uint16_t(std::lround(65535.0 * (0.1 + 0.6 * 0.5 * std::erfc(s / (kBlur * std::sqrt(2.0))))));
    }
    std::vector<uint16_t> slice(size_t(kSide) * kSide);
    for (int z = 0; z < kSide && ok; ++z) {
        const double dz = origin + z * p;
#pragma omp parallel for schedule(static)
        // Each thread fills rows of its own, so the shared slice needs no lock. The loop ends
        // before the write below, which keeps the slices in order in the file.
        for (int y = 0; y < kSide; ++y) {
            const double dy = origin + y * p;
            for (int x = 0; x < kSide; ++x) {
                const double dx = origin + x * p;
                const double s = std::sqrt(dx * dx + dy * dy + dz * dz) - kRadius;
                // Distances beyond 1 mm are clamped to the table's ends, where the profile is
                // flat. In between the index is cut to a whole number: s = 0 gives 4096, the
                // middle entry.
                const int k = s <= -kReach ? 0 : s >= kReach ? kTable : int((s + kReach) / (2 * kReach) * kTable);
                slice[size_t(y) * kSide + size_t(x)] = table[size_t(k)];
            }
        }
        // A short write sets ok to false, and the loop over z then stops before the next slice.
        ok = std::fwrite(slice.data(), 2, slice.size(), file) == slice.size();
    }
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, since buffered data may fail only when it is flushed.
    return std::fclose(file) == 0 && ok;
}

// A UV sphere of about rings × segments vertices, 0.3 mm inside the surface.
CObjTriMesh MakeBall(int rings, int segments)
{
    CObjTriMesh mesh;
    // The radius of 19.7 mm puts the vertices just inside the blurred surface at 20 mm, so the
    // search has a real distance to cover.
    const float r = float(kRadius - 0.3);
    const float top[3] = {0.0f, 0.0f, r};
    // The top pole has to be vertex 0 and the rings must follow one after the other, since the
    // index formula below counts on that layout.
    mesh.AddVertex(CORVAPt::At(top));
    for (int i = 1; i < rings; ++i) {
        const double theta = M_PI * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2 * M_PI * j / segments;
            const float q[3] = {float(r * std::sin(theta) * std::cos(phi)), float(r * std::sin(theta) * std::sin(phi)),
                                float(r * std::cos(theta))};
            mesh.AddVertex(CORVAPt::At(q));
        }
    }
    const float bottom[3] = {0.0f, 0.0f, -r};
    mesh.AddVertex(CORVAPt::At(bottom));
    const int last = mesh.GetNumPoints() - 1;
    // Index of vertex j on a ring, rings counted from 1. The remainder closes the ring: with 1141
    // segments, at(1, 1141) is vertex 1 again, and at(2, 0) is 1142.
    auto at = [segments](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; ++j)
        mesh.m_vTriangles.emplace_back(0, at(1, j), at(1, j + 1));
    // The last ring is rings - 1, so the bands stop at i + 1 < rings. Each quad is split along the
    // diagonal from at(i, j) to at(i + 1, j + 1), and both halves wind so that they face outwards.
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    // The bottom fan takes j + 1 before j, the reverse of the top fan; otherwise its triangles
    // would face into the ball.
    for (int j = 0; j < segments; ++j)
        mesh.m_vTriangles.emplace_back(last, at(rings - 1, j + 1), at(rings - 1, j));
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    return mesh;
}

// Figures of one pass. The total comes from the outer clock, loopSeconds from the contour object's
// own counter, and the three stages are read out of the log text. The result stays -1 until a pass
// has run.
struct PassRun {
    double seconds = 0.0;
    double loopSeconds = 0.0;
    double smoothing = 0.0, sorting = 0.0, batches = 0.0;   // logged stages
    int result = -1;
    uint64_t fingerprint = 0;
};

// Runs one complete pass from file to mesh and gathers its times and a fingerprint of the output.
// The thread count it sets isn't restored, so whatever runs next must set its own.
PassRun RunPass(const CObjTriMesh& ball, const fs::path& volume, float bufferMB, int threads)
{
    UseThreads(threads);
    // The copy is made before the clock starts, and it gives every pass the same input whatever
    // the pass does to its mesh.
    CObjTriMesh input = ball;
    CObjTriMesh output;
    CORVACTContour contour;
    PassRun run;
    const LoggedCall call = TimeLogged([&] {
        return contour.CalculateContour(input, 0, 3.0f, 5.0f, 0.01f, 0.01f, 0.5f, 0.01f, 1.0f, bufferMB,
                                        volume.string(), output);
    });
    run.seconds = call.seconds;
    run.result = call.result;
    run.loopSeconds = contour.m_dVertexLoopSeconds;
    run.smoothing = LogSeconds(call.log, "Smoothing normals");
    // The label holds the vertex count, so it must agree with the logged text to the letter,
    // number included.
    run.sorting = LogSeconds(call.log, "Z-sorting " + std::to_string(ball.GetNumPoints()) + " vertices");
    run.batches = LogSeconds(call.log, "Processing all vertices");
    // Folds the bits of the coordinates into one number, point by point. It is sensitive to order
    // and to the last bit of a float, so equal figures mean the same points in the same order,
    // barring a rare collision. Normals and triangles aren't covered.
    uint64_t h = 1469598103934665603ull;
    for (const CORVAPt& q : output.m_vPoints) {
        float c[3];
        q.GetCoords(c[0], c[1], c[2]);
        uint32_t bits[3];
        std::memcpy(bits, c, sizeof bits);
        for (uint32_t b : bits)
            h = (h ^ b) * 1099511628211ull;
    }
    run.fingerprint = h;
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    // On a machine with fewer than 16 processors the parallel runs use what there is, so the
    // speed-up printed at the end then refers to that smaller count.
    const int many = std::min(16, cpus);
#if ORVENA_HAVE_VTK
    StartVtkThreads(cpus);
    std::printf("VTK SMP backend: %s\n", VtkSmpBackend());
#endif
    const fs::path volume = fs::temp_directory_path() /
                            ("orvena_ct_contour_bench_" + std::to_string(getpid()) + ".rek");
    const auto written = Clock::now();
    if (!WriteVolume(volume)) {
        std::printf("cannot write %s\n", volume.c_str());
        return 1;
    }
    std::printf("volume 512^3 16 bit written in %.2f s\n", Seconds(written));
    // The ball has 2 + (rings - 1) * segments vertices: 2 + 1140 * 1141 = 1,300,742 in the full
    // run and 2 + 399 * 400 = 159,602 in the quick one.
    const int rings = quick ? 400 : 1141;
    const CObjTriMesh ball = MakeBall(rings, rings);
    std::printf("mesh: %d vertices, %d triangles\n", ball.GetNumPoints(), ball.GetNumTriangles());

    // The first pass is the reference for both others: the second changes only the buffer, the
    // third only the threads. A differing fingerprint therefore points to one cause.
    const PassRun big = RunPass(ball, volume, 500.0f, many);
    const PassRun small = RunPass(ball, volume, 20.0f, many);
    const PassRun serial = RunPass(ball, volume, 500.0f, 1);
    std::printf("pass, 500 MB, %d threads: %.3f s (vertex loops %.3f s), result %d\n", many, big.seconds,
                big.loopSeconds, big.result);
    std::printf("pass, 20 MB, %d threads: %.3f s (vertex loop %.3f s), result %d\n", many, small.seconds,
                small.loopSeconds, small.result);
    std::printf("pass, 500 MB, 1 thread: %.3f s (vertex loop %.3f s)\n", serial.seconds, serial.loopSeconds);
    for (const PassRun* run : {&big, &small, &serial})
        std::printf("  stages: smoothing normals %.3f s, z-sorting %.3f s, batches with reads %.3f s\n", run->smoothing,
                    run->sorting, run->batches);
    std::printf("same mesh for 1 and %d threads: %s; for 500 and 20 MB: %s\n", many,
                big.fingerprint == serial.fingerprint ? "yes" : "NO",
                big.fingerprint == small.fingerprint ? "yes" : "NO");

    // Line sampling: the same search lines as the pass, through the whole volume.
    UseThreads(many);
    CORVACTContour sampler;
    double samplingSeconds = 0.0;
    // A negative time stands for no probe run; the prints that need VTK's figure test for it.
    double probeSeconds = -1.0;
    size_t sampleCount = 0;
    {
        std::string path = volume.string();
        // The calls build on one another and stop at the first that doesn't return 0: the header
        // comes before the window, and the window before its loading. It holds all 512 slices, so
        // no further move is needed.
        if (sampler.ReadHeader(path) != 0 || sampler.AllocateWindow(kSide, 5) != 0 || sampler.MoveWindow(0, 0) != 0) {
            std::printf("cannot load the volume\n");
            return 1;
        }
        // Set by hand because CalculateContour isn't run on this object. Five pixels of 0.1 mm
        // make 0.5 mm, so a line about a vertex at 19.7 mm runs from 19.2 to 20.2 mm and crosses
        // the surface.
        sampler.m_fLineHalfLength = 5.0f * 0.1f;
        const int lines = std::min(ball.GetNumPoints(), quick ? 100000 : 400000);
        std::vector<float> starts(3 * size_t(lines)), directions(3 * size_t(lines));
        for (int i = 0; i < lines; ++i) {
            float q[3];
            // The whole-number stride spreads the lines over the vertices: 1,300,742 / 400,000
            // gives every third one. As lines can't exceed the vertex count, the stride is at
            // least 1 and the index stays in range.
            ball.m_vPoints[size_t(i) * size_t(ball.GetNumPoints() / lines)].GetCoords(q[0], q[1], q[2]);
            // The ball is centred on 0, so a vertex divided by its length is the outward
            // direction. The length is about 19.7 and can't be zero.
            const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            for (int c = 0; c < 3; ++c) {
                directions[3 * size_t(i) + c] = q[c] / len;
                starts[3 * size_t(i) + c] = q[c] - sampler.m_fLineHalfLength * q[c] / len;
            }
        }
        // One list for each thread, so that samples can be appended without a lock; the size must
        // match num_threads below.
        std::vector<std::vector<float>> points(static_cast<size_t>(many));
        std::vector<float> allPoints;
        samplingSeconds = BestSeconds(3, [&] {
#pragma omp parallel num_threads(many)
            {
                std::vector<float> pts, vals;
                std::vector<float>& mine = points[size_t(omp_get_thread_num())];
                // The timed block runs several times. Without the clearing, the points of the
                // earlier runs would pile up and the probe filter would get more samples than one
                // run takes.
                mine.clear();
#pragma omp for schedule(static)
                // The static schedule deals out the lines in consecutive blocks by thread number,
                // so joining the lists by thread gives the points in line order.
                for (int i = 0; i < lines; ++i) {
                    pts.clear();
                    vals.clear();
                    sampler.SampleLine(&starts[3 * size_t(i)], &directions[3 * size_t(i)], pts, vals);
                    mine.insert(mine.end(), pts.begin(), pts.end());
                }
            }
        });
        for (const auto& mine : points)
            allPoints.insert(allPoints.end(), mine.begin(), mine.end());
        sampleCount = allPoints.size() / 3;
#if ORVENA_HAVE_VTK
        UseVtkThreads(many);
        vtkNew<vtkImageData> image;
        image->SetDimensions(kSide, kSide, kSide);
        // Spacing and origin come from the sampler, so the sample points mean the same places to
        // VTK as they do to SampleLine.
        image->SetSpacing(sampler.m_fPixelSize, sampler.m_fPixelSize, sampler.m_fSliceDistance);
        image->SetOrigin(sampler.m_fXMin, sampler.m_fYMin, sampler.m_fZMin);
        vtkNew<vtkUnsignedShortArray> scalars;
        scalars->SetNumberOfComponents(1);
        // The window's slices are the whole volume here; VTK reads them in place.
        scalars->SetArray(sampler.m_Volume.Data(), vtkIdType(kSide) * kSide * kSide, 1);
        image->GetPointData()->SetScalars(scalars);
        vtkNew<vtkPoints> probePoints;
        // The type has to be set before the size, since memcpy below fills the array with packed
        // floats, three to a point.
        probePoints->SetDataTypeToFloat();
        probePoints->SetNumberOfPoints(vtkIdType(sampleCount));
        std::memcpy(probePoints->GetVoidPointer(0), allPoints.data(), allPoints.size() * sizeof(float));
        vtkNew<vtkPolyData> probeInput;
        probeInput->SetPoints(probePoints);
        probeSeconds = BestSeconds(3, [&] {
            // The filter is made anew in each run, because Update on an unchanged one would find
            // its output current and do no work.
            vtkNew<vtkProbeFilter> probe;
            probe->SetInputData(probeInput);
            probe->SetSourceData(image);
            probe->Update();
        });
#endif
        std::printf("line sampling: %d lines, %zu samples, %.3f s (%d threads)\n", lines, sampleCount, samplingSeconds,
                    many);
        if (probeSeconds >= 0)
            std::printf("vtkProbeFilter on the same %zu points: %.3f s\n", sampleCount, probeSeconds);
    }
    std::error_code ignored;
    fs::remove(volume, ignored);

    std::printf("peak memory: %.0f MB\n", PeakMb());
    std::printf("pass 500 MB: %.3f s (goal <= 2 s); pass 20 MB: %.3f s (goal <= 3 s)\n", big.seconds, small.seconds);
    // Both passes use the 500 MB buffer, so only the thread count differs: 8 s on one thread
    // against 0.8 s gives 10x. A loop time of zero prints 0 rather than dividing by it.
    std::printf("vertex loop speed-up 1 -> %d threads: %.1fx (goal >= 10x)\n", many,
                big.loopSeconds > 0 ? serial.loopSeconds / big.loopSeconds : 0.0);
    if (probeSeconds > 0)
        std::printf("line sampling / vtkProbeFilter: %.2fx (goal <= 1.0x)\n", samplingSeconds / probeSeconds);
    return 0;
}
