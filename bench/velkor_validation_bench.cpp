// One validation run of the Velkor XY calibration: 11 error levels of 1000
// recalibrations from disturbed nominal cylinders, by cylinder errors and by
// height errors, alternated A B A B A B in one process. Goal: a run under
// 1 s. No peer computes these tables; the figure that matters is the ratio of
// the median run to that second, printed last with the load average.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibration.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}   // namespace

int main()
{
    using orvena::bench::Clock;
    using orvena::bench::Seconds;
    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride record{&doc, nullptr, &app};
    app.m_Settings.m_RivIRO.m_fDeltaX = 15.0f;
    app.m_Settings.m_RivIRO.m_fDeltaY = 12.0f;

    constexpr int kRounds = 3;
    constexpr double kGoalSeconds = 1.0;
    std::vector<double> cylinderRuns, heightRuns;
    for (int round = 0; round < kRounds; ++round) {
        {
            CRivIROCalibration calibration;
            const auto start = Clock::now();
            calibration.ValidateByCylinderErrors();
            cylinderRuns.push_back(Seconds(start));
        }
        {
            CRivIROCalibration calibration;
            const auto start = Clock::now();
            calibration.ValidateByHeightErrors();
            heightRuns.push_back(Seconds(start));
        }
    }
    const double cylinder = Median(cylinderRuns);
    const double height = Median(heightRuns);
    std::printf("ValidateByCylinderErrors (11000 recalibrations): median %.4f s of %d runs\n", cylinder, kRounds);
    std::printf("ValidateByHeightErrors (11000 recalibrations): median %.4f s of %d runs\n", height, kRounds);
    std::printf("validation run / 1 s goal: cylinder errors %.4f, height errors %.4f (goal < 1)\n",
                cylinder / kGoalSeconds, height / kGoalSeconds);
    orvena::bench::PrintLoad("at the end");
    return 0;
}
