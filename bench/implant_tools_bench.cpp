// The locate implant tool on the synthetic jaw of about 300 k triangles with
// two implant posts of diameter 4 (the tray tests' fixture at the lab size),
// driven headless as the tests drive it, with a fixed camera over each post:
// - the implant axis detection from a pick on each post's top, repeated:
//   milliseconds, median and maximum (goal: at most 20 ms);
// - a replayed stroke of a few hundred events (the pick, hover moves over the
//   body and the handles, wheel notches on the body and the top, a drag of
//   the base point over the post and a tilt of the axis, with their flags):
//   milliseconds per event, median, 95th percentile and maximum (goal: at
//   most 50 ms per event).
//
// The program always exits 0.
//
// Usage: implant_tools_bench [detection repeats (default 20)]

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/wizard/CKerbixLocateImplantDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::EventStats;
using orvena::bench::Seconds;
using orvena::bench::SummariseEvents;
using Tool = CKerbixLocateImplantDlg;

constexpr int kPixels = 800;
constexpr float kHalfView = 12.0f;
constexpr double kDetectionGoalMs = 20.0;
constexpr double kEventGoalMs = 50.0;

class Panel : public CLocateImplantHost {
public:
    ImplantValues ReadImplantPanel() override { return values; }
    void WriteImplantPanel(const ImplantValues& v) override { values = v; }
    int StepPostDiameter(float step) override { return Step(values.postDiameter, step, 2.0f, 10.0f); }
    int StepImplantHeight(float step) override { return Step(values.length, step, 0.5f, 20.0f); }
    bool IsCapHeightInvalid() const override { return false; }
    void EnableImplantControl(int, bool) override {}
    static int Step(float& v, float step, float low, float high)
    {
        if ((v <= low && step < 0.0f) || (v >= high && step > 0.0f))
            return -1;
        v = std::clamp(v + step, low, high);
        return 0;
    }
    ImplantValues values;
};

// One recorded event: kind, client point, flags or wheel delta.
enum class Kind { Pick, Move, Down, Up, Wheel, Timer };
struct Event {
    Kind kind;
    int x, y, value;
};

// The stroke over one post, from the pixels of its top centre (picked), the
// top handle and a point on the body, as the user's hand would give it.
std::vector<Event> RecordStroke(const std::array<int, 2>& top, const std::array<int, 2>& handle,
                                const std::array<int, 2>& body)
{
    std::vector<Event> events;
    events.push_back({Kind::Pick, top[0] + 8, top[1], MouseKeyLeft});
    events.push_back({Kind::Up, top[0] + 8, top[1], 0});
    // Hover from outside over the body, 60 moves.
    for (int i = 0; i < 60; ++i)
        events.push_back({Kind::Move, body[0] + 120 - 2 * i, body[1], 0});
    for (int i = 0; i < 40; ++i)
        events.push_back({Kind::Wheel, body[0], body[1], i < 20 ? 120 : -120});
    events.push_back({Kind::Timer, 0, 0, 0});
    // Onto the top handle and tilt it there and back.
    for (int i = 0; i <= 20; ++i)
        events.push_back(
            {Kind::Move, body[0] + (handle[0] - body[0]) * i / 20, body[1] + (handle[1] - body[1]) * i / 20, 0});
    for (int i = 0; i < 20; ++i)
        events.push_back({Kind::Wheel, handle[0], handle[1], i < 10 ? -120 : 120});
    events.push_back({Kind::Timer, 0, 0, 0});
    events.push_back({Kind::Move, handle[0], handle[1], 0});
    events.push_back({Kind::Down, handle[0], handle[1], MouseKeyLeft});
    for (int i = 1; i <= 60; ++i)
        events.push_back({Kind::Move, handle[0] + (i <= 30 ? i : 60 - i), handle[1], MouseKeyLeft});
    events.push_back({Kind::Up, handle[0], handle[1], 0});
    // The base point dragged a little over the post's top and back.
    events.push_back({Kind::Move, top[0], top[1], 0});
    events.push_back({Kind::Down, top[0], top[1], MouseKeyLeft});
    for (int i = 1; i <= 80; ++i)
        events.push_back(
            {Kind::Move, top[0] + (i <= 40 ? i : 80 - i) / 2, top[1] + (i <= 40 ? i : 80 - i) / 4, MouseKeyLeft});
    events.push_back({Kind::Up, top[0], top[1], 0});
    for (int i = 0; i < 40; ++i)
        events.push_back({Kind::Move, top[0] + 3 * i, top[1] + i, 0});
    return events;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf("Building the jaw with two implant posts (%d triangles asked)...\n", orvena::bench::kJawTriangles);
    const Clock::time_point buildStart = Clock::now();
    orvena::test::JawWithImplantPosts jaw = orvena::test::MakeJawWithImplantPosts(orvena::bench::kJawTriangles);
    std::printf("  %d triangles in %.2f s\n", jaw.model.GetNumTriangles(), Seconds(buildStart));

    orvena::test::ToolDocument td;
    td.app.m_Settings.m_fAlignFactor = 0.5f;
    auto* model = new CObjTriMesh(jaw.model);
    td.doc.AddObject(nullptr, model, 0);
    model->SetName("MatModel");
    auto* direction = new CObjPtCloud;
    const std::array<float, 3> axis = orvena::test::TiltedJawAxis();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, axis.data()));
    direction->AddPoint(CORVAPt::At(origin, 0, axis.data()));
    direction->SetName("OptDir");
    td.doc.AddObject(nullptr, direction, 0);
    Panel panel;

    const auto topOf = [&](int post) {
        const orvena::test::ImplantPlacement& p = jaw.posts[post];
        return std::array<float, 3>{p.position[0] + jaw.height * p.axis[0], p.position[1] + jaw.height * p.axis[1],
                                    p.position[2] + jaw.height * p.axis[2]};
    };
    const auto toClient = [&](const float* w) {
        std::array<int, 2> p = {0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(w[0], w[1], w[2], p[0], p[1]);
        return p;
    };

    // The first opening prepares the model's grid and adjacency.
    const Clock::time_point openStart = Clock::now();
    Tool* tool = Tool::Open(nullptr, &panel, model, nullptr);
    std::printf("Opening the tool (grid and adjacency of the model): %.1f ms\n", 1000.0 * Seconds(openStart));

    std::printf("\nAxis detection from a pick on each post's top, %d times each:\n", repeats);
    std::vector<double> detection;
    for (int post = 0; post < 2; ++post) {
        const int seed = jaw.topTriangles[post];
        float hit[3];
        model->GetTriangleCenter(seed, hit);
        for (int r = 0; r < repeats; ++r) {
            float B[3], A[3];
            const Clock::time_point start = Clock::now();
            tool->FindImplantAxis(*model, seed, hit, B, A);
            detection.push_back(1000.0 * Seconds(start));
        }
    }
    const EventStats d = SummariseEvents(detection);
    std::printf("  median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n", d.median, d.p95, d.max);

    std::printf("\nReplayed stroke through the tool, per event:\n");
    std::vector<double> perEvent;
    for (int post = 0; post < 2; ++post) {
        const std::array<float, 3> top = topOf(post);
        td.views.Main().LookDownZ(top[0], top[1], kHalfView, kPixels, kPixels);
        const float* A = jaw.posts[post].axis.data();
        const float handle[3] = {top[0] + 8.0f * A[0], top[1] + 8.0f * A[1], top[2] + 8.0f * A[2]};
        const float body[3] = {handle[0] + 1.4f, handle[1] + 0.6f, handle[2]};
        const std::vector<Event> events = RecordStroke(toClient(top.data()), toClient(handle), toClient(body));
        for (const Event& e : events) {
            const Clock::time_point start = Clock::now();
            switch (e.kind) {
            case Kind::Pick:
                tool->PickAndNotify(e.x, e.y, e.value);
                break;
            case Kind::Move:
                tool->OnMouseMove(e.x, e.y, e.value);
                break;
            case Kind::Down:
                tool->OnLButtonDown(e.x, e.y, e.value);
                break;
            case Kind::Up:
                tool->OnLButtonUp(e.x, e.y, e.value);
                break;
            case Kind::Wheel:
                tool->OnMouseWheel(0, e.value, e.x, e.y);
                break;
            case Kind::Timer:
                td.services.timers.FireAll();
                break;
            }
            perEvent.push_back(1000.0 * Seconds(start));
        }
        std::printf("  post %d: %zu events, located %s\n", post, events.size(), tool->m_bLocated ? "yes" : "no");
        tool->HandleToolCommand(Tool::CommandDelete);
    }
    const EventStats s = SummariseEvents(perEvent);
    std::printf("  %zu events: median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n", perEvent.size(), s.median,
                s.p95, s.max);
    tool->HandleToolCommand(Tool::CommandCancel);

    std::printf("\nGoals: detection at most %.0f ms (max %.2f ms: %s); every event at most %.0f ms (max %.2f ms: %s)\n",
                kDetectionGoalMs, d.max, d.max <= kDetectionGoalMs ? "met" : "missed", kEventGoalMs, s.max,
                s.max <= kEventGoalMs ? "met" : "missed");
    return 0;
}
