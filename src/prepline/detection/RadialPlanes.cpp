#include "prepline/detection/RadialPlanes.h"

#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"

namespace orvena::prepline {

int RunRadialPlanes(const CORVABase& owner, int planes, const PlaneSection& section, const HalfStore& store)
{
    CORVAApp* app = owner.m_pApp;
    const auto finish = [app] {
        if (app) {
            app->SetProgress(0);
            app->SetStatusText("Ready", 0);
        }
    };
    if (app)
        app->SetStatusText("Slicing cloud...", 0);
    ScopedStopwatch stopwatch(owner.m_pMonitor, "Slicing cloud");
    for (int i = 0; i < planes; ++i) {
        if (app)
            app->SetProgress(i * 1000 / planes);
        const float a = (RadialPi / static_cast<float>(planes)) * static_cast<float>(i);
        const float normal[3] = {-std::sin(a), std::cos(a), 0.0f};
        auto minus = std::make_unique<CObjPtCloud>();
        auto plus = std::make_unique<CObjPtCloud>();
        section(normal, *minus, *plus);
        if (minus->GetNumPoints() < 3 || plus->GetNumPoints() < 3) {
            stopwatch.Cancel();
            finish();
            return -1;
        }
        store(i, planes, normal, std::move(minus), std::move(plus));
    }
    stopwatch.Stop();
    finish();
    return 0;
}

CObjPtCloud SmoothTrackRing(const CORVABase& owner, const CObjPtCloud& ring, unsigned medianHalf, unsigned meanHalf,
                            int iterations, float maxStep)
{
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = owner;
    CObjPtCloud input = ring;
    CObjPtCloud median = ring;
    smoother.SmoothPolyline(input, 0, medianHalf, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, meanHalf, 1, mean, iterations, maxStep);
    return mean;
}

}   // namespace orvena::prepline
