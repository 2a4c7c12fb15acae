// The telescopic crown wizard's answers to the mouse, and its antagonist
// distance display, at lab-scan density in a headless document.
//
// Mouse moves (goal: p95 at most 16 ms each), on the stump of the tests with
// edges of about 0.1 mm (the preparation about 25 k triangles):
//   zone line drag: a control point of "ZoneLine1" dragged on step 0, each
//   move one drag step of its curve editor through the wizard's OnMouseMove;
//   band drag: a control point of the lingual band's curve dragged on step 3,
//   each move a drag step and the band reshaped from the new curve.
//   band hover: the mouse without a button over the band page while the
//   distance display is on (the distance under the mouse, then the pick).
// Peer of each: the same drag steps (or picks) on a second editor over a
// copy of the curve (and the same band reshaping) without the wizard, so the
// ratio is what the wizard adds around them.
//
// Distance recolouring (goals: at most 16 ms, and at most 0.5 x the peer):
// the per-point values of the tests' molar at lab-scan density (about 60 k
// vertices), turned occlusal side down and held 0.2 mm over the highest cusp
// of the 300 k-triangle jaw of the benchmarks, through the wizard's
// ComputeAntagonistDistance, against CGAL 5.5's
// AABB first_intersection answering the same rays in the same OpenMP loop
// (static schedule, the tilted rays only after a hit). Search structures are
// built before the timing.
//
// Ours and the peer alternate, A B A B A B. Last: the ratios and the load
// average. "--rounds R" (at least 7) rounds of the distance, 10 x R mouse
// moves. The program always exits 0.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "RayPeers.h"
#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAInteractionElement.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "support/MeshShapes.h"
#include "support/TelescopicMolar.h"
#include "support/TelescopicStump.h"
#include "support/ToolTestSupport.h"
#include "tray/core/AntagonistClearance.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::tray::kClearanceDirections;
using Wizard = CCastTelCrownWizardDlg;

constexpr double kMoveGoalMs = 16.0;
constexpr double kDistanceGoalMs = 16.0;
constexpr double kPeerGoal = 0.5;
constexpr int kWidth = 800, kHeight = 800;
constexpr float kHalf = 10.0f;
// The crown's lowest point over the jaw's highest one.
constexpr float kCrownGap = 0.2f;

void ClientOf(const CORVAPt& p, int& x, int& y)
{
    x = static_cast<int>(std::lround((p.x / kHalf + 1.0) * 0.5 * kWidth));
    y = static_cast<int>(std::lround((1.0 - p.y / kHalf) * 0.5 * kHeight));
}

// The first control point of the curve in view: its client point.
bool ControlPointClient(const CObjPtCloud& curve, int& x, int& y)
{
    for (const CORVAPt& p : curve.m_vPoints)
        if (p.tag >= 0) {
            ClientOf(p, x, y);
            return true;
        }
    return false;
}

void PrintStats(const char* what, const orvena::bench::EventStats& s, double goal)
{
    if (goal > 0.0)
        std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms (goal p95 <= %.0f ms: %s)\n", what, s.median, s.p95,
                    s.max, goal, s.p95 <= goal ? "met" : "missed");
    else
        std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms\n", what, s.median, s.p95, s.max);
}

struct DragFigures {
    orvena::bench::EventStats ours, peer;
    double ratio = 0.0;
    bool ran = false;
};

// A drag of the editor's picked point back and forth over 30 pixels: the
// wizard's mouse moves and the peer's steps alternating.
template <class Ours, class Peer>
DragFigures AlternateDrag(int x, int y, int moves, Ours ours, Peer peer)
{
    DragFigures f;
    std::vector<double> a, b, ratios;
    for (int i = 0; i < moves; ++i) {
        const int phase = i % 60;
        const int dx = phase < 30 ? phase : 60 - phase;
        Clock::time_point start = Clock::now();
        ours(x + dx, y + dx / 3);
        a.push_back(1000.0 * Seconds(start));
        start = Clock::now();
        peer(x + dx, y + dx / 3);
        b.push_back(1000.0 * Seconds(start));
        ratios.push_back(b.back() > 0.0 ? a.back() / b.back() : 0.0);
    }
    f.ours = orvena::bench::SummariseEvents(a);
    f.peer = orvena::bench::SummariseEvents(b);
    f.ratio = orvena::bench::Median(ratios);
    f.ran = true;
    return f;
}

// A second editor over a copy of the curve, its point under (x, y) picked
// and its drag begun, as the wizard's editor is.
struct PeerEditor {
    CObjPtCloud curve;
    CORVAControlPointCorrection editor;
    bool Begin(const CObjPtCloud& original, CObjTriMesh* mesh, int x, int y)
    {
        curve = original;
        editor.Attach(&curve, mesh, 1);
        editor.SetCurve(&curve, 1);
        if (editor.PickPoint(x, y, 0) < 0 || editor.AddSelectedControlPoint() < 0)
            return false;
        editor.BeginDrag();
        return true;
    }
};

DragFigures ZoneLineDrag(Wizard& wizard, int moves)
{
    int x = 0, y = 0;
    if (!ControlPointClient(*wizard.zoneLine1, x, y))
        return {};
    wizard.OnMouseMove(x, y, 0);
    if (wizard.pickedPoint1 < 0) {
        std::printf("zone line drag: no control point under the mouse\n");
        return {};
    }
    PeerEditor peer;
    if (!peer.Begin(*wizard.zoneLine1, &wizard.preparationPart, x, y)) {
        std::printf("zone line drag: the peer editor picked nothing\n");
        return {};
    }
    wizard.OnLButtonDown(x, y, MouseKeyLeft);
    if (!wizard.zoneLine1Editor.m_cDragging)
        std::printf("zone line drag: the wizard's editor did not begin a drag\n");
    const DragFigures f = AlternateDrag(
        x, y, moves, [&](int px, int py) { wizard.OnMouseMove(px, py, MouseKeyLeft); },
        [&](int px, int py) { peer.editor.DragControlPoint(px, py, MouseKeyLeft); });
    std::printf("zone line drag: the curve %s\n",
                wizard.zoneLine1Editor.m_cModified ? "was reshaped" : "did not change");
    wizard.OnLButtonUp(x, y, 0);
    peer.editor.EndDrag();
    return f;
}

DragFigures BandDrag(Wizard& wizard, int moves)
{
    int x = 0, y = 0;
    if (!wizard.bandCurve || !wizard.lingualBand || !ControlPointClient(*wizard.bandCurve, x, y))
        return {};
    wizard.OnMouseMove(x, y, 0);
    if (wizard.pickedPoint1 < 0) {
        std::printf("band drag: no control point under the mouse\n");
        return {};
    }
    PeerEditor peer;
    if (!peer.Begin(*wizard.bandCurve, &wizard.offsetSurface, x, y)) {
        std::printf("band drag: the peer editor picked nothing\n");
        return {};
    }
    CObjTriMesh peerBand;
    wizard.OnLButtonDown(x, y, MouseKeyLeft);
    if (!wizard.bandEditor.m_cDragging)
        std::printf("band drag: the wizard's editor did not begin a drag\n");
    const float angle = wizard.bandAngle * Wizard::DegreesToRadians;
    const DragFigures f = AlternateDrag(
        x, y, moves, [&](int px, int py) { wizard.OnMouseMove(px, py, MouseKeyLeft); },
        [&](int px, int py) {
            if (peer.editor.DragControlPoint(px, py, MouseKeyLeft) == 0)
                wizard.crown.ReshapeLingualBand(peer.curve, wizard.bandWidth, angle, peerBand, true);
        });
    std::printf("band drag: the curve %s\n", wizard.bandEditor.m_cModified ? "was reshaped" : "did not change");
    wizard.OnLButtonUp(x, y, 0);
    peer.editor.EndDrag();
    return f;
}

// The mouse without a button over the band page with the distance display on:
// each move reads the distance under the mouse from the listed outer crown
// and band and picks the band curve's point; the peer only picks.
DragFigures BandHover(Wizard& wizard, int moves)
{
    int x = 0, y = 0;
    if (!wizard.bandCurve || !ControlPointClient(*wizard.bandCurve, x, y))
        return {};
    wizard.ToggleAntagonist();
    if (!wizard.distanceDisplay) {
        std::printf("band hover: the distance display did not go on\n");
        return {};
    }
    PeerEditor peer;
    peer.curve = *wizard.bandCurve;
    peer.editor.Attach(&peer.curve, &wizard.offsetSurface, 1);
    peer.editor.SetCurve(&peer.curve, 1);
    const DragFigures f = AlternateDrag(
        x, y, moves, [&](int px, int py) { wizard.OnMouseMove(px, py, 0); },
        [&](int px, int py) { peer.editor.PickPoint(px, py, 1); });
    std::printf("band hover: the label reads '%s' at the end\n", wizard.distanceText.c_str());
    wizard.ToggleAntagonist();
    return f;
}

struct DistanceFigures {
    double oursMs = 0.0, oursMaxMs = 0.0, peerMs = 0.0, ratio = 0.0;
    int vertices = 0, covered = 0, apart = 0;
};

#ifdef ORVENA_HAVE_CGAL
// The peer's loop: the same rays in turn, the same values.
void PeerDistances(const orvena::bench::CgalRays& peer, float lowestZ, const std::vector<CORVAPt>& points,
                   std::vector<float>& values, int threads)
{
    const int n = static_cast<int>(points.size());
    const CORVAPt* p = points.data();
    float* out = values.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < n; ++v) {
        const float o[3] = {p[v].x, p[v].y, p[v].z};
        float value = 0.0f, hit[3];
        int triangle = -1;
        if (o[2] >= lowestZ && peer.First(o, kClearanceDirections[0].data(), hit, triangle)) {
            const float d = std::sqrt((hit[0] - o[0]) * (hit[0] - o[0]) + (hit[1] - o[1]) * (hit[1] - o[1]) +
                                      (hit[2] - o[2]) * (hit[2] - o[2]));
            if (peer.First(o, kClearanceDirections[1].data(), hit, triangle) &&
                peer.First(o, kClearanceDirections[2].data(), hit, triangle))
                value = d;
        }
        out[v] = value;
    }
}
#endif

// The molar turned upside down (z and the triangles' orientation flipped),
// centred over the jaw's highest vertex with its lowest point kCrownGap above it.
CObjTriMesh MolarOverJaw(const CObjTriMesh& jaw)
{
    CObjTriMesh crown = orvena::test::telescopic::MolarCrown(orvena::test::telescopic::Density::Realistic);
    const CORVAPt* top = &jaw.m_vPoints.front();
    for (const CORVAPt& p : jaw.m_vPoints)
        if (p.z > top->z)
            top = &p;
    crown.ComputeBoundingBox();
    const float* b = crown.m_fBBox;
    const float cx = 0.5f * (b[0] + b[1]), cy = 0.5f * (b[2] + b[3]), zTop = b[5];
    for (CORVAPt& p : crown.m_vPoints) {
        p.x += top->x - cx;
        p.y += top->y - cy;
        p.z = top->z + kCrownGap + (zTop - p.z);
    }
    for (CORVAMeshTri& t : crown.m_vTriangles)
        std::swap(t.i1, t.i2);
    crown.ComputeBoundingBox();
    crown.UpdateNormals(false);
    return crown;
}

DistanceFigures Distance(int rounds)
{
    DistanceFigures f;
    orvena::test::ToolDocument td;
    auto* jaw = new CObjTriMesh(orvena::bench::MakeJaw(orvena::bench::kJawTriangles));
    jaw->ComputeBoundingBox();
    td.doc.AddObject(nullptr, jaw, 0);
    jaw->SetName("Antagonist");
    auto* crown = new CObjTriMesh(MolarOverJaw(*jaw));
    td.doc.AddObject(nullptr, crown, 0);
    crown->SetName("Outer Crown");
    // No margin line: the wizard starts without zones, which the display does not need.
    td.services.ui.AllowMessageStartingWith("Error generating areas");
    auto* wizard = new Wizard;
    wizard->Create(Wizard::TemplateId);
    Clock::time_point start = Clock::now();
    wizard->ToggleAntagonist();
    std::printf("distance: %d vertices below the %d-triangle jaw; switching the display on %.3f s\n",
                crown->GetNumPoints(), jaw->GetNumTriangles(), Seconds(start));
    f.vertices = crown->GetNumPoints();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    jaw->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
#ifdef ORVENA_HAVE_CGAL
    start = Clock::now();
    const orvena::bench::CgalRays cgal(*jaw);
    std::printf("  CGAL AABB tree build %.3f s (outside the timing)\n", Seconds(start));
    std::vector<float> peerValues(crown->m_vPoints.size(), 0.0f);
#endif
    std::vector<double> ours, peer, ratios;
    for (int r = 0; r < rounds; ++r) {
        start = Clock::now();
        wizard->ComputeAntagonistDistance(crown);
        ours.push_back(1000.0 * Seconds(start));
#ifdef ORVENA_HAVE_CGAL
        start = Clock::now();
        PeerDistances(cgal, zmin, crown->m_vPoints, peerValues, omp_get_max_threads());
        peer.push_back(1000.0 * Seconds(start));
        ratios.push_back(ours.back() / peer.back());
#endif
    }
#ifdef ORVENA_HAVE_CGAL
    {
        // One thread each, A B, for the loops' cost without the machine's load.
        orvena::objects::SetMeshLoopThreadOverride(1);
        start = Clock::now();
        wizard->ComputeAntagonistDistance(crown);
        const double one = 1000.0 * Seconds(start);
        orvena::objects::SetMeshLoopThreadOverride(0);
        start = Clock::now();
        PeerDistances(cgal, zmin, crown->m_vPoints, peerValues, 1);
        const double peerOne = 1000.0 * Seconds(start);
        std::printf("  on 1 thread: ours %.3f ms, CGAL %.3f ms, ratio %.3f (for information)\n", one, peerOne,
                    one / peerOne);
    }
#endif
    f.oursMs = orvena::bench::Median(ours);
    f.oursMaxMs = *std::max_element(ours.begin(), ours.end());
    for (float v : crown->m_vVertexValues)
        f.covered += v > 0.0f;
    std::printf("  ours on %d threads: median %.3f ms, max %.3f ms per recolouring; %d of %d vertices covered\n",
                omp_get_max_threads(), f.oursMs, f.oursMaxMs, f.covered, f.vertices);
#ifdef ORVENA_HAVE_CGAL
    for (size_t v = 0; v < peerValues.size(); ++v)
        f.apart += std::fabs(peerValues[v] - crown->m_vVertexValues[v]) > 1e-3f + 1e-3f * peerValues[v];
    f.peerMs = orvena::bench::Median(peer);
    f.ratio = orvena::bench::Median(ratios);
    std::printf("  CGAL first_intersection: median %.3f ms; values apart by more than 1 um + 0.1 %%: %d\n", f.peerMs,
                f.apart);
#else
    std::printf("  CGAL not found: no peer\n");
#endif
    wizard->DestroyWindow();
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(options.rounds, 7);
    const int moves = 10 * rounds;
    orvena::bench::PrintLoad("at start");

    DragFigures zone, band, hover;
    {
        orvena::test::ToolDocument td;
        td.app.m_Settings.m_nStoreDimensions = 0;
        auto* model =
            new CObjTriMesh(orvena::test::MakeTelescopicStump(orvena::test::TelescopicStump::RealisticSpacing));
        td.doc.AddObject(nullptr, model, 0);
        model->SetName("FixedModel");
        // The opposing jaw of the distance display: a block under the model.
        auto* opposing = new CObjTriMesh(orvena::test::MakeBox(-15.0f, -15.0f, -12.0f, 15.0f, 15.0f, -8.0f));
        opposing->ComputeBoundingBox();
        td.doc.AddObject(nullptr, opposing, 0);
        opposing->SetName("Antagonist");
        auto* margin = new CObjPtCloud(orvena::test::MakeTelescopicMarginLine());
        td.doc.AddObject(nullptr, margin, 0);
        margin->SetName("TelCrownPL");
        auto* wizard = new Wizard;
        const std::weak_ptr<char> alive = wizard->LifeToken();
        wizard->Create(Wizard::TemplateId);
        if (alive.expired() || !wizard->zonesValid) {
            std::printf("the wizard did not open on the stump: no mouse moves timed\n");
        } else {
            td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kWidth, kHeight);
            std::printf("stump: %zu triangles, preparation %zu triangles\n", model->m_vTriangles.size(),
                        wizard->preparationPart.m_vTriangles.size());
            zone = ZoneLineDrag(*wizard, moves);
            wizard->anatomicOuter = false;
            for (int k = 0; k < 3 && wizard->step < 3; ++k)
                wizard->OnNext();
            if (wizard->step == 3) {
                band = BandDrag(*wizard, moves);
                hover = BandHover(*wizard, moves);
            } else
                std::printf("the offset path stopped on step %d: no band drag timed\n", wizard->step);
            wizard->DestroyWindow();
        }
    }
    if (zone.ran) {
        std::printf("zone line drag: %d moves\n", moves);
        PrintStats("  wizard OnMouseMove", zone.ours, kMoveGoalMs);
        PrintStats("  peer editor drag step", zone.peer, 0.0);
    }
    if (band.ran) {
        std::printf("band drag: %d moves\n", moves);
        PrintStats("  wizard OnMouseMove", band.ours, kMoveGoalMs);
        PrintStats("  peer drag step and reshape", band.peer, 0.0);
    }
    if (hover.ran) {
        std::printf("band hover with the distance display on: %d moves\n", moves);
        PrintStats("  wizard OnMouseMove", hover.ours, kMoveGoalMs);
        PrintStats("  peer pick", hover.peer, 0.0);
    }

    const DistanceFigures d = Distance(rounds);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratios (goal <= 1 unless said):\n");
    if (zone.ran)
        std::printf("  zone line drag p95 / 16 ms: %.3f; median of ours / peer per move: %.2f\n",
                    zone.ours.p95 / kMoveGoalMs, zone.ratio);
    if (band.ran)
        std::printf("  band drag p95 / 16 ms: %.3f; median of ours / peer per move: %.2f\n",
                    band.ours.p95 / kMoveGoalMs, band.ratio);
    if (hover.ran)
        std::printf("  band hover p95 / 16 ms: %.3f; median of ours / peer per move: %.2f\n",
                    hover.ours.p95 / kMoveGoalMs, hover.ratio);
    std::printf("  distance recolouring max / 16 ms: %.3f\n", d.oursMaxMs / kDistanceGoalMs);
    if (d.ratio > 0.0)
        std::printf("  distance ours / CGAL (median of %d pairs): %.3f (goal <= %.1f)\n", rounds, d.ratio, kPeerGoal);
    orvena::bench::PrintLoad("at end");
    return 0;
}
