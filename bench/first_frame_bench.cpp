// The first frame of a large scan in the main window, run under Xvfb on
// Mesa's llvmpipe (xvfb-run -a -s "-screen 0 1280x1024x24"
// ./build/bench/first_frame_bench [--rounds R]):
// - the 1.3 M-triangle synthetic jaw written as a binary STL, then R times:
//   the document emptied, the file opened as "Open" opens it, and the time
//   from the end of the import (the mesh in the document) to the end of the
//   view's first paint;
// - the reader alone on the same file, so that the import's own share shows;
// - after the first paint: the time until the view's idle work (crease
//   normals, display lists) is done, and the frame time of full renders
//   before and after it;
// - fingerprints of the imported mesh (with its crease tables) and of the
//   pixels of the first and of the settled frame, to compare runs before and
//   after a change and at 1 and at 16 threads (taskset).
// The last line is the median import-to-first-frame time against its goal.

#include <GL/gl.h>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MainWindowBench.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PaintOnce;
using orvena::bench::Seconds;

constexpr double kGoalSeconds = 0.6;

// FNV-1a over the view's colour buffer as it was last painted.
uint64_t PixelHash(CORVAViewWidget* view)
{
    view->MakeCurrent();
    const int w = static_cast<int>(view->width() * view->devicePixelRatioF());
    const int h = static_cast<int>(view->height() * view->devicePixelRatioF());
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char b : rgba) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

uint64_t CreaseFingerprint(const CObjTriMesh& mesh)
{
    uint64_t hash = orvena::bench::MeshFingerprint::Of(mesh);
    auto mix = [&hash](const auto& v) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(v.data());
        for (size_t i = 0; i < v.size() * sizeof(v[0]); ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    mix(mesh.m_vCreaseTriangles);
    mix(mesh.m_vCreaseCorners);
    mix(mesh.m_vCreaseNormals);
    return hash;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seconds per full render of the unchanged scene.
double FrameSeconds(CORVAViewWidget* view, int frames)
{
    return orvena::bench::PaintSeconds(view, frames, 0, [](int) {});
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(options.rounds, 3);
    orvena::bench::MainWindowSession session;
    if (!session.Start(argc, argv))
        return 1;
    CORVAQtApp& app = session.App();
    CORVAViewWidget* view = session.View();
    std::printf("renderer: %s, view %d x %d, %d threads\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                view->width(), view->height(), omp_get_num_procs());
    CORVADoc* doc = app.GetDocument();

    const std::string stl = session.Home() + "/jaw_large.stl";
    {
        CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
        CORVAExportData exporter;
        if (exporter.WriteBinarySTL(stl, jaw) != 0) {
            std::printf("could not write %s\n", stl.c_str());
            return 1;
        }
    }

    // The reader alone, as the import runs it.
    std::vector<double> readerTimes;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh mesh;
        CORVAImportData reader;
        const auto start = Clock::now();
        reader.ReadSTL(stl, mesh);
        readerTimes.push_back(Seconds(start));
    }

    std::vector<double> importTimes, firstFrameTimes, settleTimes;
    uint64_t meshHash = 0, firstPixels = 0, settledPixels = 0;
    bool sameEveryRound = true;
    int triangles = 0;
    double before = 0.0, after = 0.0;
    for (int r = 0; r < rounds; ++r) {
        doc->OnClearAll();
        PaintOnce(view, 20.0);
        const auto open = Clock::now();
        if (!app.LoadFileByName(stl)) {
            std::printf("could not open %s\n", stl.c_str());
            return 1;
        }
        const double imported = Seconds(open);
        const auto importEnd = Clock::now();
        if (!PaintOnce(view, 20.0))
            std::printf("the view did not paint; the figures below are not paints\n");
        orvena::bench::FinishView(view);
        const double firstFrame = Seconds(importEnd);
        const uint64_t pixels = PixelHash(view);
        auto* mesh = static_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
        triangles = mesh->GetNumTriangles();
        // What the user sees while the view finishes its idle work.
        const bool last = r + 1 == rounds;
        if (last)
            before = FrameSeconds(view, 3);
        const auto settleStart = Clock::now();
        while (view->HasPendingDrawWork() && Seconds(settleStart) < 30.0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        PaintOnce(view, 20.0);
        orvena::bench::FinishView(view);
        const double settle = Seconds(settleStart);
        if (last)
            after = FrameSeconds(view, 3);
        const uint64_t settledNow = PixelHash(view);
        const uint64_t meshNow = CreaseFingerprint(*mesh);
        if (r > 0 && (meshNow != meshHash || settledNow != settledPixels || pixels != firstPixels))
            sameEveryRound = false;
        meshHash = meshNow;
        firstPixels = pixels;
        settledPixels = settledNow;
        importTimes.push_back(imported);
        firstFrameTimes.push_back(firstFrame);
        settleTimes.push_back(settle);
        std::printf(
            "round %d: import %.3f s, import to first frame %.3f s, idle work after it %.3f s; pixels %016llx "
            "then %016llx\n",
            r + 1, imported, firstFrame, settle, static_cast<unsigned long long>(pixels),
            static_cast<unsigned long long>(settledNow));
    }
    std::printf("%d triangles; reader alone %.3f s (median of %d)\n", triangles, Median(readerTimes), rounds);
    std::printf("median: import %.3f s, open to first frame %.3f s, idle work %.3f s\n", Median(importTimes),
                Median(importTimes) + Median(firstFrameTimes), Median(settleTimes));
    std::printf("full render while the idle work runs %.1f ms/frame, after it %.1f ms/frame\n", 1e3 * before,
                1e3 * after);
    std::printf("fingerprints: mesh with creases %016llx, first frame %016llx, settled frame %016llx%s\n",
                static_cast<unsigned long long>(meshHash), static_cast<unsigned long long>(firstPixels),
                static_cast<unsigned long long>(settledPixels), sameEveryRound ? "" : " (rounds differ!)");
    const double median = Median(firstFrameTimes);
    std::printf("import to first frame, %d triangles: %.3f s median of %d (goal %.1f s: %s)\n", triangles, median,
                rounds, kGoalSeconds, median <= kGoalSeconds ? "met" : "not met");
    app.ExitInstance();
    return 0;
}
