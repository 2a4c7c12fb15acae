#pragma once
// Simulated rotary scans of one bumpy surface for the rotary z-alignment and
// matching tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "support/MonitorCapture.h"
#include "support/VelkorSimulator.h"

namespace orvena::test {

// Eight simulated rotary scans of a bumpy surface around a rotation axis
// 20° off the camera's z axis, all with one camera move along v; the
// program's calibration record holds the simulator's truth meanwhile.
class RotaryScansTest : public ::testing::Test {
protected:
    static VelkorTruthOptions Options()
    {
        VelkorTruthOptions options;
        options.rotDir[0] = 0.3f;
        options.rotDir[1] = -0.2f;
        options.rotDir[2] = 1.0f;
        return options;
    }

    RotaryScansTest() : saved(GetVelkorCalibration()), sim(VelkorSimulator::MakeTruth(setup, Options()), setup)
    {
        GetVelkorCalibration() = sim.Truth();
        // The surface's dome on the axis, 10 mm up it.
        const VelkorCalibrationData& truth = sim.Truth();
        for (int k = 0; k < 3; ++k)
            surface.t[k] = truth.RotOrigin[k] + 10.0f * truth.RotMatrix[3 * k + 2];
    }
    ~RotaryScansTest() override { GetVelkorCalibration() = saved; }

    // Scans at the angles with one camera move; `errors` gives single scans
    // a placement error of the table.
    std::vector<CObjPtCloud*> MakeScans(const std::vector<int>& angles, float cameraMove, bool exactHeights,
                                        const std::map<int, VelkorTableError>& errors = {})
    {
        std::vector<CObjPtCloud*> clouds;
        for (int angle : angles) {
            // Rendering is the slow part and gives the same scan for the
            // same arguments: each scan without an error is rendered once
            // for all tests.
            static std::map<std::tuple<int, int, bool, int>, CObjPtCloud> rendered;
            const auto key = std::make_tuple(angle, static_cast<int>(std::lround(cameraMove * 1000.0f)), exactHeights,
                                             static_cast<int>(std::lround(setup.noise * 1e5f)));
            const auto error = errors.find(angle);
            CObjPtCloud* cloud = nullptr;
            if (error != errors.end()) {
                cloud = new CObjPtCloud;
                sim.ToCloud(sim.RotaryOfSurface(surface, angle, cameraMove, error->second), *cloud, exactHeights);
            } else {
                auto found = rendered.find(key);
                if (found == rendered.end()) {
                    found = rendered.emplace(key, CObjPtCloud()).first;
                    sim.ToCloud(sim.RotaryOfSurface(surface, angle, cameraMove), found->second, exactHeights);
                }
                cloud = new CObjPtCloud(found->second);
            }
            cloud->m_nScanGridSize = angle;
            doc.AddObject(nullptr, cloud, 0);
            cloud->SetName("Scan " + std::to_string(angle));
            clouds.push_back(cloud);
        }
        return clouds;
    }

    // Height of a camera point above the model at 0° (negative below it).
    float AboveSurface(const CORVAPt& p) const
    {
        return p.z - surface.t[2] - surface.HeightAt(p.x - surface.t[0], p.y - surface.t[1]);
    }
    // The largest |AboveSurface| of every 97th point of the cloud.
    float MaxOffSurface(const CObjPtCloud& cloud) const
    {
        float worst = 0.0f;
        for (size_t i = 0; i < cloud.m_vPoints.size(); i += 97)
            worst = std::max(worst, std::fabs(AboveSurface(cloud.m_vPoints[i])));
        return worst;
    }

    void Direction(float* v) const
    {
        CRivIRORotScanning rotary;
        rotary.CameraMoveDirection(v);
    }

    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    VelkorSimulatorSetup setup;
    VelkorCalibrationData saved;
    VelkorSimulator sim;
    VelkorSurface surface;
    const std::vector<int> eight = {0, 45, 90, 135, 180, 225, 270, 315};
};

}   // namespace orvena::test
