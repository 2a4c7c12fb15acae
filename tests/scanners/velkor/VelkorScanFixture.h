#pragma once
// The setting of the Velkor scan tests: the simulated scanner with its
// ground-truth record installed as the program's calibration and its grid
// as the scanner settings (both restored afterwards), the captured monitor
// with the scripted user interface, a data folder and the document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CORVAObject.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/range/RangeScanFiles.h"
#include "scanners/velkor/CRivIROFitCylinder.h"
#include "scanners/velkor/CRivIROImport.h"
#include "support/MonitorCapture.h"
#include "support/VelkorSimulator.h"

namespace orvena::test {

class VelkorScanFixture : public ::testing::Test {
protected:
    VelkorScanFixture() : savedSettings(Scanner()), savedRecord(GetVelkorCalibration())
    {
        sim.ApplySettings(Scanner());
        GetVelkorCalibration() = truth;
    }
    ~VelkorScanFixture() override
    {
        Scanner() = savedSettings;
        GetVelkorCalibration() = savedRecord;
    }
    static CORVASettings::RivIROSettings& Scanner() { return CORVAApp::GetCurrent()->m_Settings.m_RivIRO; }

    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    int Count() const { return static_cast<int>(Objects().size()); }

    // Distance of p from the line through a along the unit direction d.
    static float DistanceFromAxis(const float* p, const float* a, const float* d)
    {
        const float w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        const float s = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
        const float q[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
        return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    }
    // A raw scan file read and fitted with the fixed radius; the number of
    // points read, or -1 when the file cannot be read or fitted.
    static int ReadAndFit(const std::string& path, float radius, CObjCylinder& fitted)
    {
        CObjPtCloud cloud;
        CRivIROImport reader;
        CRivIROFitCylinder fit;
        if (reader.ReadRawData(path, cloud) != 0 || fit.FitCylinderToCloud(cloud, radius, fitted) != 0)
            return -1;
        return cloud.GetNumPoints();
    }
    static void UnitAxis(const VelkorCylinder& cylinder, float* d)
    {
        for (int c = 0; c < 3; ++c)
            d[c] = cylinder.top[c] - cylinder.base[c];
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; ++c)
            d[c] /= length;
    }
    // The larger distance of the two points from the cylinder's axis line.
    static float LargestAxisOffset(const float* p, const float* q, const VelkorCylinder& cylinder)
    {
        float d[3];
        UnitAxis(cylinder, d);
        return std::max(DistanceFromAxis(p, cylinder.base, d), DistanceFromAxis(q, cylinder.base, d));
    }
    // The largest |distance from the cylinder's axis − radius| of the points.
    static float LargestRadialError(const CObjPtCloud& cloud, const VelkorCylinder& cylinder)
    {
        float d[3];
        UnitAxis(cylinder, d);
        float worst = 0.0f;
        for (const CORVAPt& point : cloud.m_vPoints) {
            const float p[3] = {point.x, point.y, point.z};
            worst = std::max(worst, std::abs(DistanceFromAxis(p, cylinder.base, d) - cylinder.radius));
        }
        return worst;
    }

    MonitorCapture log;
    RangeScanDataFolder files;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    VelkorSimulatorSetup setup;
    VelkorCalibrationData truth = VelkorSimulator::MakeTruth(setup);
    VelkorSimulator sim{truth, setup};
    CORVASettings::RivIROSettings savedSettings;
    VelkorCalibrationData savedRecord;
};

}   // namespace orvena::test
