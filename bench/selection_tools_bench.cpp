// The wizard's insertion direction tool and block-out brush on the synthetic
// jaw of about 300 k triangles, seen from above in a 1000 x 800 view and
// driven headless as the tests drive them:
// - a replayed stroke (about 300 mouse events with flags and times: a press,
//   moves along an arc over the arch, a release) through each tool:
//   milliseconds per event, median, 95th percentile and maximum;
// - one drag step of the insertion direction tool (a mouse move that turns
//   the model) against a floor run: one parallel pass turning the same
//   vertex and normal arrays by a matrix;
// - one stroke step of the brush (a move that paints) against a floor run:
//   one parallel pass over the same vertex arrays of both meshes testing
//   each vertex against the brush cylinder;
// - the undercut analysis at the end of a drag (the release event).
//
// Goals close the output: every event <= 50 ms, the steps within 3x of
// their floors, the analysis < 1 s. The program always exits 0.
//
// Usage: selection_tools_bench [jaw triangles (default 300000)]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/ToolTestSupport.h"
#include "tray/wizard/CCastInsertionDirDlg.h"
#include "tray/wizard/CKerbixMeshSelectionDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::EventStats;
using orvena::bench::Seconds;
using orvena::bench::SummariseEvents;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr double kEventGoalMs = 50.0;
constexpr double kFloorFactor = 3.0;
constexpr double kAnalysisGoalS = 1.0;

enum class Kind { Move, Press, Release };

// One recorded mouse event: client pixels, key flags and its time (ms after
// the press), as the views deliver them.
struct Event {
    Kind kind;
    int x, y, flags;
    double ms;
};

// The stroke: a press, moves every 8 ms along an arc of the arch's outline
// (about 3 pixels apart), a release at the last point.
std::vector<Event> RecordStroke(int count, float cx, float cy, float radiusPx)
{
    std::vector<Event> events;
    const auto at = [&](int i) {
        const float a = std::numbers::pi_v<float> * (0.25f + 0.5f * static_cast<float>(i) / static_cast<float>(count));
        return std::pair<int, int>{static_cast<int>(std::lround(cx + radiusPx * std::cos(a))),
                                   static_cast<int>(std::lround(cy - radiusPx * std::sin(a)))};
    };
    auto [x0, y0] = at(0);
    events.push_back({Kind::Move, x0, y0, 0, -8.0});
    events.push_back({Kind::Press, x0, y0, MouseKeyLeft, 0.0});
    for (int i = 1; i <= count; ++i) {
        auto [x, y] = at(i);
        events.push_back({Kind::Move, x, y, MouseKeyLeft, 8.0 * i});
    }
    auto [x1, y1] = at(count);
    events.push_back({Kind::Release, x1, y1, 0, 8.0 * (count + 1)});
    return events;
}

void Print(const char* what, const EventStats& s)
{
    std::printf("  %-34s median %7.3f ms   95%% %7.3f ms   max %7.3f ms\n", what, s.median, s.p95, s.max);
}

template <typename F>
double MedianMs(int runs, F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        ms.push_back(1000.0 * Seconds(start));
    }
    return SummariseEvents(ms).median;
}

// The floor of a drag step: every vertex and normal turned by one matrix.
void TurnFloor(CObjTriMesh& mesh, const double R[9])
{
    const auto n = static_cast<int64_t>(mesh.m_vPoints.size());
    CORVAPt* p = mesh.m_vPoints.data();
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < n; ++i) {
        CORVAPt& q = p[i];
        const double x = q.x, y = q.y, z = q.z, nx = q.nx, ny = q.ny, nz = q.nz;
        q.x = static_cast<float>(R[0] * x + R[3] * y + R[6] * z);
        q.y = static_cast<float>(R[1] * x + R[4] * y + R[7] * z);
        q.z = static_cast<float>(R[2] * x + R[5] * y + R[8] * z);
        q.nx = static_cast<float>(R[0] * nx + R[3] * ny + R[6] * nz);
        q.ny = static_cast<float>(R[1] * nx + R[4] * ny + R[7] * nz);
        q.nz = static_cast<float>(R[2] * nx + R[5] * ny + R[8] * nz);
    }
}

// The floor of a stroke step: every vertex tested against a cylinder of
// radius r about the z axis through (cx, cy), cut to |z - cz| <= r.
int64_t CylinderFloor(const CObjTriMesh& mesh, float cx, float cy, float cz, float r)
{
    const auto n = static_cast<int64_t>(mesh.m_vPoints.size());
    const CORVAPt* p = mesh.m_vPoints.data();
    int64_t inside = 0;
#pragma omp parallel for schedule(static) reduction(+ : inside)
    for (int64_t i = 0; i < n; ++i) {
        const float dx = p[i].x - cx, dy = p[i].y - cy, dz = p[i].z - cz;
        inside += dx * dx + dy * dy < r * r && std::fabs(dz) <= r ? 1 : 0;
    }
    return inside;
}

CObjTriMesh* AddMesh(CORVADoc& doc, const CObjTriMesh& mesh, const char* name)
{
    auto owned = std::make_unique<CObjTriMesh>(mesh);
    CObjTriMesh* p = owned.get();
    doc.AddObject(nullptr, owned.release(), 0);
    p->SetName(name);
    return p;
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    jaw.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    const float half = 0.55f * std::max(x1 - x0, (y1 - y0) * kWidth / kHeight);
    std::printf("Jaw: %d triangles, %d vertices, %.1f x %.1f x %.1f mm\n", jaw.GetNumTriangles(), jaw.GetNumPoints(),
                static_cast<double>(x1 - x0), static_cast<double>(y1 - y0), static_cast<double>(z1 - z0));
    // The arc over the arch: a circle about the box centre through its middle.
    const float pxPerMm = static_cast<float>(kWidth) / (2.0f * half);
    const std::vector<Event> stroke = RecordStroke(300, 0.5f * kWidth, 0.5f * kHeight + 0.3f * (y1 - y0) * pxPerMm,
                                                   0.35f * (x1 - x0) * pxPerMm);
    bool allMet = true;

    // ---- insertion direction tool ----
    {
        orvena::test::ToolDocument td;
        td.app.m_Settings.m_fAlignFactor = 0.5f;
        td.views.Main().LookDownZ(cx, cy, half, kWidth, kHeight);
        td.views.Main().SetNavigationMode(2);
        AddMesh(td.doc, jaw, "OptDirModel");
        auto direction = std::make_unique<CObjPtCloud>();
        const float base[3] = {cx, cy, z1};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        direction->AddPoint(CORVAPt::At(base, 0, up));
        const float tip[3] = {cx, cy, z1 + 25.0f};
        direction->AddPoint(CORVAPt::At(tip, 0, up));
        direction->ComputeBoundingBox();
        CObjPtCloud* dir = direction.get();
        td.doc.AddObject(nullptr, direction.release(), 0);
        dir->SetName("OptDir");

        auto* tool = new CCastInsertionDirDlg;
        const auto opening = Clock::now();
        tool->Create(CInteractionDlg::EmptyTemplate);
        const double openS = Seconds(opening);
        tool->currentView = &td.views.Main();
        std::vector<double> moves;
        double releaseMs = 0.0;
        for (const Event& e : stroke) {
            const auto start = Clock::now();
            if (e.kind == Kind::Release)
                tool->OnLButtonUp(e.x, e.y, e.flags);
            else if (e.kind == Kind::Move)
                tool->OnMouseMove(e.x, e.y, e.flags);
            const double ms = 1000.0 * Seconds(start);
            if (e.kind == Kind::Release)
                releaseMs = ms;
            else
                moves.push_back(ms);
        }
        const EventStats s = SummariseEvents(moves);
        std::printf("\nInsertion direction tool (start-up with the first analysis %.3f s):\n", openS);
        Print("replayed stroke, per move", s);
        std::printf("  %-34s %7.3f ms\n", "undercut analysis at the drag's end", releaseMs);

        // A drag step against the floor on the oriented model's arrays.
        int step = 0;
        const double stepMs = MedianMs(15, [&] {
            tool->OnMouseMove(500 + (step % 2 ? 4 : -4), 400, MouseKeyLeft);
            ++step;
        });
        const double angle = 0.01;
        const double R[9] = {std::cos(angle), 0, -std::sin(angle), 0, 1, 0, std::sin(angle), 0, std::cos(angle)};
        const double floorMs = MedianMs(15, [&] { TurnFloor(*tool->GetOrientedModel(), R); });
        std::printf("  %-34s %7.3f ms   floor %7.3f ms   ratio %.2f\n", "drag step", stepMs, floorMs,
                    stepMs / std::max(floorMs, 1e-6));
        tool->OnKeyDown(CCastInsertionDirDlg::KeyEscape, 1, 0);
        const bool met = s.max <= kEventGoalMs && stepMs <= kFloorFactor * floorMs &&
                         releaseMs / 1000.0 < kAnalysisGoalS;
        std::printf("  goals: events <= %.0f ms, step within %.0fx of the floor, analysis < %.0f s: %s\n", kEventGoalMs,
                    kFloorFactor, kAnalysisGoalS, met ? "met" : "NOT met");
        allMet = allMet && met;
    }

    // ---- block-out brush ----
    {
        orvena::test::ToolDocument td;
        td.views.Main().LookDownZ(cx, cy, half, kWidth, kHeight);
        CObjTriMesh* material = AddMesh(td.doc, jaw, "MatModel");
        CObjTriMesh* wax = AddMesh(td.doc, jaw, "WaxModel");
        auto* tool = new CKerbixMeshSelectionDlg;
        tool->SetObjectList({material, wax});
        const auto opening = Clock::now();
        tool->Create(CInteractionDlg::EmptyTemplate);
        const double openS = Seconds(opening);
        std::vector<double> events;
        for (const Event& e : stroke) {
            const auto start = Clock::now();
            if (e.kind == Kind::Press)
                tool->OnLButtonDown(e.x, e.y, e.flags);
            else if (e.kind == Kind::Release)
                tool->OnLButtonUp(e.x, e.y, e.flags);
            else
                tool->OnMouseMove(e.x, e.y, e.flags);
            events.push_back(1000.0 * Seconds(start));
        }
        int marked = 0;
        for (const int32_t m : tool->GetWaxMarks())
            marked += m != 0;
        const EventStats s = SummariseEvents(events);
        std::printf("\nBlock-out brush (start-up %.3f s), %d wax vertices marked:\n", openS, marked);
        Print("replayed stroke, per event", s);

        // A stroke step: the brush applied at its place, both meshes.
        const double stepMs = MedianMs(15, [&] { tool->ApplyBrush(); });
        const CORVAPt& b = tool->GetWaxBrush();
        int64_t sink = 0;
        const double floorMs = MedianMs(15, [&] {
            sink += CylinderFloor(*wax, b.x, b.y, b.z, tool->GetSelectRadius());
            sink += CylinderFloor(tool->GetMaterialCopy(), b.x, b.y, b.z, tool->GetSelectRadius());
        });
        std::printf("  %-34s %7.3f ms   floor %7.3f ms   ratio %.2f (%lld inside)\n", "stroke step", stepMs, floorMs,
                    stepMs / std::max(floorMs, 1e-6), static_cast<long long>(sink / 30));
        tool->OnKeyDown(CKerbixMeshSelectionDlg::KeyEscape, 1, 0);
        const bool met = s.max <= kEventGoalMs && stepMs <= kFloorFactor * floorMs;
        std::printf("  goals: events <= %.0f ms, step within %.0fx of the floor: %s\n", kEventGoalMs, kFloorFactor,
                    met ? "met" : "NOT met");
        allMet = allMet && met;
    }
    std::printf("\nAll goals %s\n", allMet ? "met" : "NOT met");
    return 0;
}
