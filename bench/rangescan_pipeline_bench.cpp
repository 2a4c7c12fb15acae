// The stages of the range-scan matching (CQRXMain::ExecuteMatching) on eight
// range scans of the synthetic jaw taken at the scanner's standard positions
// with small pose errors, each read and prepared as the import prepares it:
// the matching itself, the merge, the artefact filter, the sampling and the
// smoothing (level 2), and the whole call.
//
// The stage times come from the call itself: every stage begins with its
// status text ("Merging scans...", "Filtering cloud...", ...), which a
// recording status bar stamps, so nothing is timed from outside and the
// code measured is the code the command runs.
//
// Prints the scan sizes, per round the seconds of each stage and of the
// whole, the median of each over the rounds, the final point count (the
// same every round), and last the load average. No peer: the
// module's own matching benchmark compares the matcher with Open3D.
//
// Usage: rangescan_pipeline_bench [--rounds R (default 3)] [--width W]
// [--height H] (raster of each scan, default 1200 x 900, about 150 k points per scan)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "scanners/range/CQRXMain.h"
#include "support/RangeScanner.h"

namespace {

using orvena::bench::Clock;

// The status bar of the bench: every main text with the time it was shown.
class StampingStatus final : public orvena::platform::IStatus {
public:
    void SetText(int pane, const std::string& text) override
    {
        if (pane == 0)
            stamps.emplace_back(text, Clock::now());
    }
    std::string GetText(int pane) const override
    {
        (void)pane;
        return stamps.empty() ? std::string() : stamps.back().first;
    }
    bool SetProgress(int permille) override
    {
        (void)permille;
        return false;
    }
    void BeginOperation() override {}
    void PushWaitCursor() override {}
    void PopWaitCursor() override {}

    std::vector<std::pair<std::string, Clock::time_point>> stamps;
};

constexpr const char* kStageTexts[] = {"Matching scans...", "Merging scans...", "Filtering cloud...",
                                       "Sampling cloud...", "Smoothing cloud..."};
constexpr const char* kStageNames[] = {"match", "merge", "filter", "sample", "smooth"};
constexpr int kStages = 5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    int width = 1200, height = 900;
    for (size_t i = 0; i + 1 < options.others.size(); ++i) {
        if (options.others[i] == "--width")
            width = std::max(16, std::atoi(options.others[i + 1].c_str()));
        else if (options.others[i] == "--height")
            height = std::max(16, std::atoi(options.others[i + 1].c_str()));
    }
    orvena::bench::PrintLoad("at start");

    CORVASettings::QRXSettings& qrx = CORVAApp::GetCurrent()->m_Settings.m_QRX;
    qrx.m_nBorderFilter = 5;
    qrx.m_fCylBottom = 11.0f;
    qrx.m_fCylRad = 35.0f;
    GetMonitor()->m_bLogging = false;

    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = width;
    setup.height = height;
    setup.rotationErrorDeg = 0.5f;
    setup.translationErrorMm = 0.1f;
    setup.seed = 3;
    const orvena::test::RangeScanner scanner(setup);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("rangescan_pipeline_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::unique_ptr<CObjPtCloud>> prepared;
    int index = 0;
    for (const orvena::test::RangeScan& scan : scanner.ScanAll()) {
        const std::string name = "jaw" + std::to_string(index++);
        const auto path = orvena::test::RangeScanner::Write3D(scan, folder, name);
        auto cloud = std::make_unique<CObjPtCloud>();
        CQRXMain main;
        if (main.ReadAndPrepareScan(path.string(), name, *cloud, CQRXMain::BinaryScan) != 0) {
            std::printf("scan %s could not be prepared\n", name.c_str());
            return 1;
        }
        std::printf("scan %s: tilt %d, rotation %d, %d points prepared\n", name.c_str(), scan.tilt, scan.rotation,
                    cloud->GetNumPoints());
        prepared.push_back(std::move(cloud));
    }
    std::filesystem::remove_all(folder);

    // The merge radius of the options' defaults (0.24 mm / 1.1) and smoothing level 2.
    const float mergeRadius = 0.24f / 1.1f;
    std::vector<std::vector<double>> stageSeconds(kStages);
    std::vector<double> wholeSeconds;
    int finalPoints = -1;
    for (int round = 0; round < options.rounds; ++round) {
        std::vector<std::unique_ptr<CObjPtCloud>> scans;
        std::vector<CObjPtCloud*> pointers;
        for (const auto& cloud : prepared) {
            scans.push_back(std::make_unique<CObjPtCloud>(*cloud));
            pointers.push_back(scans.back().get());
        }
        StampingStatus status;
        orvena::platform::Services services;
        services.status = &status;
        orvena::platform::ScopedServices installed(services);
        CObjPtCloud output;
        unsigned int quality = 0;
        CQRXMain main;
        const auto start = Clock::now();
        const int result = main.ExecuteMatching(pointers, output, 0, mergeRadius, 2, quality);
        const auto end = Clock::now();
        if (result != 0) {
            std::printf("round %d: the matching failed\n", round);
            return 1;
        }
        std::vector<Clock::time_point> begins(kStages + 1, end);
        for (int s = 0; s < kStages; ++s)
            for (const auto& [text, at] : status.stamps)
                if (text == kStageTexts[s]) {
                    begins[s] = at;
                    break;
                }
        std::printf("round %d:", round);
        for (int s = 0; s < kStages; ++s) {
            const double seconds = std::chrono::duration<double>(begins[s + 1] - begins[s]).count();
            stageSeconds[s].push_back(seconds);
            std::printf(" %s %.3f s,", kStageNames[s], seconds);
        }
        const double whole = std::chrono::duration<double>(end - start).count();
        wholeSeconds.push_back(whole);
        std::printf(" whole %.3f s (quality %u)\n", whole, quality);
        finalPoints = output.GetNumPoints();
    }
    std::printf("final cloud: %d points\n", finalPoints);
    std::printf("median over %d rounds:", options.rounds);
    for (int s = 0; s < kStages; ++s)
        std::printf(" %s %.3f s,", kStageNames[s], Median(stageSeconds[s]));
    std::printf(" whole %.3f s\n", Median(wholeSeconds));
    orvena::bench::PrintLoad("at end");
    return 0;
}
