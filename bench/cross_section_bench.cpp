// The Cross Section command on a 2,000,000-point scan-like cloud (a wavy
// sheet with noise, 2000 x 1000 points 0.05 mm apart in raster order) with
// 100 planes across it, the neighbourhood factor 1 and "Keep old data" on:
// the whole command through a document (average point distance, slabs,
// partner search, the results added). The peer is the same pairing written
// the plain way (slab filter, a std::unordered_map of cells, nearest point of
// the other side) on the same points and planes in the same run.
//
// Rates are point-plane pairs per second, best of three runs. The goal is at
// least 20 million points per second and plane; the last line gives our rate,
// the goal's ratio and the ratio to the peer (above 1 means ours is faster).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

constexpr int kColumns = 2000;
constexpr int kRows = 1000;
constexpr float kSpacing = 0.05f;
constexpr int kPlanes = 100;
constexpr double kGoal = 20e6;   // points per second and plane

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::unique_ptr<CObjPtCloud> ScanSheet()
{
    std::mt19937 engine(4321);
    auto noise = [&engine]() { return static_cast<float>(engine() / 4294967296.0 - 0.5) * 0.01f; };
    auto cloud = std::make_unique<CObjPtCloud>();
    cloud->ReservePoints(kColumns * kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            CORVAPt p;
            p.x = kSpacing * static_cast<float>(c) + noise();
            p.y = kSpacing * static_cast<float>(r) + noise();
            p.z = 2.0f * std::sin(p.x / 5.0f) * std::cos(p.y / 7.0f) + noise();
            cloud->AddPoint(p);
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

struct PlaneSetup {
    float P[3];
    float N[3];
};

// Planes across the sheet along x, each a little tilted.
std::vector<PlaneSetup> Planes()
{
    std::vector<PlaneSetup> planes;
    const float length = kSpacing * static_cast<float>(kColumns);
    for (int i = 0; i < kPlanes; ++i) {
        const float x = length * (static_cast<float>(i) + 0.5f) / static_cast<float>(kPlanes);
        const float tilt = 0.2f * std::sin(static_cast<float>(i));
        planes.push_back({{x, 20.0f, 0.0f}, {std::cos(tilt), std::sin(tilt), 0.0f}});
    }
    return planes;
}

// The plain pairing: points of the slab |s| < d by side, hashed into cells
// of 2d; each point of a side not yet taken pairs with the nearest point of
// the other side within 2d, and the crossing is kept.
size_t PeerSection(const std::vector<CORVAPt>& points, const PlaneSetup& plane, float d, std::vector<CORVAPt>& out)
{
    struct Slab {
        float x, y, z;
        int side;
    };
    std::vector<Slab> slab;
    for (const CORVAPt& p : points) {
        const float s = (plane.P[0] - p.x) * plane.N[0] + (plane.P[1] - p.y) * plane.N[1] +
                        (plane.P[2] - p.z) * plane.N[2];
        if (std::fabs(s) < d)
            slab.push_back({p.x, p.y, p.z, s > 0.0f ? 1 : -1});
    }
    const float cell = 2.0f * d;
    auto key = [cell](float x, float y, float z, int dx, int dy, int dz) {
        const int64_t i = static_cast<int64_t>(std::floor(x / cell)) + dx;
        const int64_t j = static_cast<int64_t>(std::floor(y / cell)) + dy;
        const int64_t k = static_cast<int64_t>(std::floor(z / cell)) + dz;
        return (i * 73856093) ^ (j * 19349663) ^ (k * 83492791);
    };
    std::unordered_map<int64_t, std::vector<int>> cells;
    for (int i = 0; i < static_cast<int>(slab.size()); ++i)
        cells[key(slab[i].x, slab[i].y, slab[i].z, 0, 0, 0)].push_back(i);
    const float r2 = cell * cell;
    for (Slab& p : slab) {
        if (p.side != 1 && p.side != -1)
            continue;
        Slab* best = nullptr;
        float bestD2 = r2;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find(key(p.x, p.y, p.z, dx, dy, dz));
                    if (it == cells.end())
                        continue;
                    for (int j : it->second) {
                        Slab& q = slab[static_cast<size_t>(j)];
                        if ((p.side > 0) == (q.side > 0))
                            continue;
                        const float ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
                        const float d2 = ex * ex + ey * ey + ez * ez;
                        if (d2 < bestD2) {
                            bestD2 = d2;
                            best = &q;
                        }
                    }
                }
        if (!best)
            continue;
        best->side = best->side > 0 ? 2 : -2;
        const float num = (plane.P[0] - p.x) * plane.N[0] + (plane.P[1] - p.y) * plane.N[1] +
                          (plane.P[2] - p.z) * plane.N[2];
        const float den = (best->x - p.x) * plane.N[0] + (best->y - p.y) * plane.N[1] + (best->z - p.z) * plane.N[2];
        const float t = num / den;
        CORVAPt c;
        c.x = p.x + t * (best->x - p.x);
        c.y = p.y + t * (best->y - p.y);
        c.z = p.z + t * (best->z - p.z);
        out.push_back(c);
    }
    return out.size();
}

}   // namespace

int main()
{
    orvena::platform::testing::TestServices services;
    const std::vector<PlaneSetup> setups = Planes();
    const double pairs = static_cast<double>(kColumns) * kRows * kPlanes;

    double ours = 1e30;
    size_t results = 0, sectionPoints = 0;
    float halfWidth = 0.0f;
    for (int round = 0; round < 3; ++round) {
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        CObjPtCloud* cloud = ScanSheet().release();
        doc.AddObject(nullptr, cloud, 0);
        std::vector<CORVAObject*> planes;
        for (const PlaneSetup& s : setups) {
            auto* plane = new CObjPlane(0);
            plane->SetCenter(s.P[0], s.P[1], s.P[2]);
            plane->SetNormal(s.N[0], s.N[1], s.N[2]);
            doc.AddObject(nullptr, plane, 0);
            planes.push_back(plane);
        }
        services.ui.ExpectDialog(CEditIsectDlg::IDD, [](orvena::platform::DialogModel& m) {
            m.SetBool(CEditIsectDlg::IDC_KEEP_OLD_DATA, true);
            return true;
        });
        const Clock::time_point start = Clock::now();
        CORVAEditFunc().OnCrossSection({cloud}, planes);
        ours = std::min(ours, Since(start));
        halfWidth = cloud->m_fAvgPointDistance;
        results = static_cast<size_t>(doc.m_Objects.GetCount()) - 1 - planes.size();
        sectionPoints = 0;
        for (CORVAObject* o = doc.m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == "Intersection")
                sectionPoints += static_cast<size_t>(static_cast<CObjPtCloud*>(o)->GetNumPoints());
    }

    const std::unique_ptr<CObjPtCloud> sheet = ScanSheet();
    double peer = 1e30;
    size_t peerPoints = 0;
    for (int round = 0; round < 3; ++round) {
        const Clock::time_point start = Clock::now();
        std::vector<CORVAPt> out;
        for (const PlaneSetup& s : setups)
            PeerSection(sheet->m_vPoints, s, halfWidth, out);
        peer = std::min(peer, Since(start));
        peerPoints = out.size();
    }

    const double rate = pairs / ours;
    std::printf("points %d, planes %d, half-width %.4f mm\n", kColumns * kRows, kPlanes, halfWidth);
    std::printf("OnCrossSection        %8.3f s  %6.1f Mpoints/s per plane  (%zu results, %zu points)\n", ours,
                rate / 1e6, results, sectionPoints);
    std::printf("peer (plain hashing)  %8.3f s  %6.1f Mpoints/s per plane  (%zu points)\n", peer, pairs / peer / 1e6,
                peerPoints);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("OnCrossSection %.1f Mpoints/s per plane, goal >= 20: %.2f x goal, %.2f x peer\n", rate / 1e6,
                rate / kGoal, peer / ours);
    return 0;
}
