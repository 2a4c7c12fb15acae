// "Create Emergence Profile" (CORVAAlignImplant::CreateEmergenceProfile) on
// the synthetic jaw of 300 k triangles: an implant site on the ridge, the zp
// curve of 90 points on the jaw 3 mm around its highest vertex and the pl
// curve of 64 points 3 mm below it, the keep-old-data question answered
// with Keep. Prints the best of three runs in seconds, the profile's size
// and, last, the peak resident memory.
//
//   emergence_profile_bench

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "tray/core/CORVAAlignImplant.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kTriangles = 300000;
constexpr float kPi = 3.14159265358979f;

// The jaw vertex nearest to p.
const CORVAPt& Nearest(const CObjTriMesh& jaw, const float* p)
{
    size_t best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < jaw.m_vPoints.size(); ++i) {
        const CORVAPt& q = jaw.m_vPoints[i];
        const float d = (q.x - p[0]) * (q.x - p[0]) + (q.y - p[1]) * (q.y - p[1]) + (q.z - p[2]) * (q.z - p[2]);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return jaw.m_vPoints[best];
}

}   // namespace

int main()
{
    orvena::platform::testing::TestServices services;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(kTriangles);
    const CORVAPt* top = &jaw.m_vPoints[0];
    for (const CORVAPt& p : jaw.m_vPoints)
        if (p.z > top->z)
            top = &p;
    CObjPtCloud zp, pl;
    for (int i = 0; i < 90; ++i) {
        const float phi = 2.0f * kPi * static_cast<float>(i) / 90.0f;
        const float p[3] = {top->x + 3.0f * std::cos(phi), top->y + 3.0f * std::sin(phi), top->z};
        const CORVAPt& q = Nearest(jaw, p);
        const float at[3] = {q.x, q.y, q.z};
        zp.AddPoint(CORVAPt::At(at));
    }
    for (int i = 0; i < 64; ++i) {
        const float phi = 2.0f * kPi * static_cast<float>(i) / 64.0f;
        const float p[3] = {top->x + 2.0f * std::cos(phi), top->y + 2.0f * std::sin(phi), top->z - 3.0f};
        pl.AddPoint(CORVAPt::At(p));
    }

    double best = 1e30;
    int vertices = 0, triangles = 0;
    for (int round = 0; round < 3; ++round) {
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        auto* model = new CObjTriMesh(jaw);
        model->SetName("Jaw_01");
        doc.AddObject(nullptr, model, 1);
        auto* zpCurve = new CObjPtCloud(zp);
        zpCurve->SetName("Site_zp");
        doc.AddObject(nullptr, zpCurve, 1);
        auto* plCurve = new CObjPtCloud(pl);
        plCurve->SetName("Site_pl");
        doc.AddObject(nullptr, plCurve, 1);
        services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
            m.SetBool(orvena::platform::dlg::KeepOldDataCheck, true);
            return true;
        });
        const Clock::time_point start = Clock::now();
        CORVAAlignImplant().CreateEmergenceProfile({model});
        best = std::min(best, Seconds(start));
        auto* profile = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("Jaw_EP"));
        vertices = profile != nullptr ? profile->GetNumPoints() : 0;
        triangles = profile != nullptr ? profile->GetNumTriangles() : 0;
    }
    std::printf("jaw %d triangles, %d vertices\n", static_cast<int>(jaw.m_vTriangles.size()), jaw.GetNumPoints());
    std::printf("CreateEmergenceProfile  %8.3f s  (profile %d vertices, %d triangles)\n", best, vertices, triangles);
    std::printf("peak memory             %8.1f MB\n", orvena::bench::PeakMb());
    return vertices == 2000 ? 0 : 1;
}
