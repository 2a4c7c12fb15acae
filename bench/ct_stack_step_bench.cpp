// Stepping through a CT image stack of 512 x 512 x 400 16-bit voxels (a
// ".rek" file written here): each step is "Show next image of stack" and
// the draw of the new slice, which builds its working image (and, with a
// subvoxel neighbourhood n, its processed image) and uploads its texture in
// an offscreen EGL context. Subvoxel neighbourhoods n = 0, 1 and 2. Goal:
// p95 <= 50 ms per step. Peak memory is printed; the last line is the worst
// p95 against the goal.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "CtBenchSupport.h"
#include "ct/images/CTFile.h"
#include "ct/stack/CObjCTImageStack.h"
#include "support/GLContext.h"

#include <unistd.h>

namespace {

using namespace orvena::bench;

constexpr int kSize = 512;
constexpr int kSlices = 400;
constexpr int kSteps = 120;
constexpr double kGoalMs = 50.0;

// A ball of radius 180 voxels with a soft rim and some texture, so that the
// threshold surface crosses many cells of every slice near the middle.
bool WriteVolume(const std::filesystem::path& path)
{
    CTFilePtr file = OpenCTFile(path, CTFileMode::write);
    if (!file)
        return false;
    const std::vector<uint8_t> header = RekHeader(kSize, kSize, kSlices, 80.0f);
    if (!WriteExactly(file.get(), header.data(), header.size()))
        return false;
    std::vector<uint16_t> slice(size_t(kSize) * kSize);
    for (int z = 0; z < kSlices; ++z) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double d =
                    std::sqrt(double((x - 256) * (x - 256) + (y - 256) * (y - 256) + (z - 200) * (z - 200)));
                const double v = 0.5 + 0.35 * std::tanh((180.0 - d) / 2.0) +
                                 0.03 * std::sin(0.3 * x + 0.2 * y + 0.1 * z);
                slice[size_t(y) * kSize + x] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
            }
        if (!WriteExactly(file.get(), slice.data(), slice.size() * 2))
            return false;
    }
    return true;
}

}   // namespace

int main()
{
    // An offscreen 256 x 256 pbuffer with a compatibility-profile context.
    orvena::test::GLContext gl(256, 256);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no GL context: %s\n", gl.Error().c_str());
        return 1;
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("orvena_ct_step_bench_" + std::to_string(::getpid()) + ".rek");
    auto start = Clock::now();
    if (!WriteVolume(path)) {
        std::printf("cannot write %s\n", path.string().c_str());
        return 1;
    }
    std::printf("volume %d x %d x %d, 16 bit, written in %.2f s\n", kSize, kSize, kSlices, Seconds(start));

    CObjCTImageStack stack;
    start = Clock::now();
    if (stack.LoadVolumeFile(path.string()) != 0) {
        std::printf("cannot load the volume\n");
        std::filesystem::remove(path);
        return 1;
    }
    std::printf("loaded with its threshold %.4f in %.2f s\n", double(stack.m_fThreshold), Seconds(start));
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(stack.m_fX0, stack.m_fX1, stack.m_fY0, stack.m_fY1, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    double worst = 0.0;
    for (int n : {0, 1, 2}) {
        stack.SetSubvoxelParams(n, 1.0f);
        // Start where the ball's surface runs through every slice.
        stack.m_nCurrentImage = 130;
        stack.Draw(1, 0);
        glFinish();
        std::vector<double> ms;
        for (int i = 0; i < kSteps; ++i) {
            const auto t = Clock::now();
            stack.ShowNextImage();
            stack.Draw(1, 0);
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
        const EventStats s = SummariseEvents(ms);
        std::printf("n = %d: %d steps, median %.1f ms, p95 %.1f ms, max %.1f ms\n", n, kSteps, s.median, s.p95, s.max);
        worst = std::max(worst, s.p95);
    }
    std::printf("peak memory %.0f MB\n", PeakMb());
    std::filesystem::remove(path);
    std::printf("worst p95 %.1f ms against the goal of %.0f ms: %.2fx the goal\n", worst, kGoalMs, worst / kGoalMs);
    return 0;
}
