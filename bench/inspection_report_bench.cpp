// The compare-with-nominal tool's "Report" on the synthetic jaw (300 k
// triangles, nominal) and a displaced, noisy copy (measured): the text
// report and the HTML report with its snapshot, logo and page, in a
// headless 1024 x 768 EGL view. The peer, in the same process and view, is
// the bare snapshot of the plain shaded jaw written with the same bitmap
// writer (what any report's picture costs). Goal: the HTML report with
// snapshot within 1 s.

#include <GL/gl.h>
#include <omp.h>

#include <cstdio>
#include <filesystem>

#include "BenchSupport.h"
#include "analysis/compare/CCompareNewDlg.h"
#include "core/BitmapFile.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int W = 1024;
constexpr int H = 768;

CObjTriMesh* DisplacedCopy(int triangles)
{
    auto* copy = new CObjTriMesh(orvena::test::MakeSyntheticJaw(triangles, 7u));
    uint32_t state = 99u;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.04f;
    };
    for (CORVAPt& p : copy->m_vPoints) {
        p.x += 0.05f + noise();
        p.y += -0.03f + noise();
        p.z += 0.08f + noise();
    }
    copy->UpdateNormals(false);
    copy->ComputeBoundingBox();
    copy->SetName("Displaced jaw");
    return copy;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(options.rounds, 3);
    GetMonitor()->m_bLogging = false;

    orvena::test::GLContext gl(W, H);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 1;
    }
    orvena::test::ToolDocument td;
    auto* nominal = new CObjTriMesh(orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles));
    nominal->SetName("Jaw");
    td.doc.AddObject(nullptr, nominal, 1);
    CObjTriMesh* measured = DisplacedCopy(orvena::bench::kJawTriangles);
    td.doc.AddObject(nullptr, measured, 1);
    float box[6];
    measured->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    orvena::test::RecordingView& view = td.views.Main();
    view.SetDocument(&td.doc);
    view.LookDownZ(0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]),
                   0.6f * std::max(box[1] - box[0], box[3] - box[2]), W, H);

    // The peer: the plain shaded jaw rendered for a picture, read back and written.
    nominal->SetVisible(0);
    const std::filesystem::path peerFile = td.services.env.userDataFolder / "plain.bmp";
    auto plainSnapshot = [&] {
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(view.GetProjectionMatrix());
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.RenderForReport();
        std::vector<uint8_t> pixels;
        view.ReadFramePixels(W, H, pixels);
        orvena::core::WriteBitmapFile(peerFile, W, H, orvena::core::BitmapRowLength(W), pixels.data());
    };
    plainSnapshot();
    const double peer = orvena::bench::BestSeconds(rounds, plainSnapshot);
    nominal->SetVisible(1);

    const auto openStart = Clock::now();
    auto* tool = new CCompareNewDlg;
    tool->SetSearchRadius(1.0f);
    tool->SetNominalList({nominal});
    tool->SetObjectList({measured});
    tool->Create(CCompareNewDlg::IDD);
    const double open = Seconds(openStart);

    const double text = orvena::bench::BestSeconds(rounds, [&] { tool->LogInspectionReport(); });
    std::filesystem::path folder;
    const double html = orvena::bench::BestSeconds(rounds, [&] { folder = tool->WriteHtmlReport(); });
    const bool complete = !folder.empty() && td.services.ui.Messages().empty();
    const double image = orvena::bench::BestSeconds(rounds, [&] { tool->RenderReportImage(peerFile); });
    tool->OnCancel();

    std::printf("tool opened on %d measured vertices against %d nominal triangles: %.3f s\n", measured->GetNumPoints(),
                nominal->GetNumTriangles(), open);
    std::printf("text report: %.2f ms\n", 1000.0 * text);
    std::printf("snapshot of the coloured jaw alone: %.1f ms\n", 1000.0 * image);
    std::printf("plain shaded snapshot (peer): %.1f ms\n", 1000.0 * peer);
    std::printf("HTML report with snapshot, logo and page at %d x %d: %.1f ms%s\n", W, H, 1000.0 * html,
                complete ? "" : " (INCOMPLETE)");
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratio HTML report / plain snapshot: %.2f\n", html / peer);
    std::printf("ratio HTML report / 1 s goal: %.3f (goal <= 1.0)\n", html / 1.0);
    return complete ? 0 : 1;
}
