// The retention area tool on a tray-sized closed shell of about 300 k
// triangles (the dome wall of the tray tests, 50 mm across, 2 mm thick),
// driven headless as the tests drive it, the boundary a 30 x 20 mm rectangle
// on the outer surface near the top:
// - one wheel step over the region (the diameter, then back), each rebuilding
//   the preview: milliseconds, median and maximum;
// - the cone area (mode 17) and the hole area (mode 18) with about 150
//   elements (diameter 1.5, the distance chosen for the count): the builder's
//   own stage seconds ("Calculating cones" or "Calculating cyls",
//   "Difference", "DoSmoothIntersections", from the monitor's log) and the
//   whole build, against a plain Boolean of the same bodies: the cones (same
//   radius, height and feet) or the channel bodies (BuildBodyOnMesh),
//   appended into one mesh and united with or subtracted from the tray by one
//   mesh Boolean.
//
// The goal closes the output: the preview rebuilt on one wheel step in under
// 30 ms. The program always exits 0.
//
// Usage: retention_area_bench [wheel steps (default 20)]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CCastRetentionAreaDlg.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Tool = CCastRetentionAreaDlg;

constexpr int kPixels = 800;
constexpr double kGoalMs = 30.0;
constexpr int kWantedElements = 150;
constexpr float kConeHeight = 2.5f;

orvena::test::DomeShellSize ShellSize()
{
    orvena::test::DomeShellSize size;
    size.radius = 25.0f;
    size.height = 12.0f;
    size.dipX = 8.0f;
    size.dipRadius = 5.0f;
    size.rings = 200;
    size.segments = 380;
    return size;
}

// The 30 x 20 mm rectangle about the top, on the outer surface, every 0.25 mm.
CObjPtCloud MakeRectangle(const orvena::test::DomeShellSize& size)
{
    CObjPtCloud curve;
    const float corners[5][2] = {{-15, -10}, {15, -10}, {15, 10}, {-15, 10}, {-15, -10}};
    for (int side = 0; side < 4; ++side) {
        const float* a = corners[side];
        const float* b = corners[side + 1];
        const int steps = static_cast<int>(std::hypot(b[0] - a[0], b[1] - a[1]) / 0.25f);
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            CORVAPt p;
            p.x = a[0] + t * (b[0] - a[0]);
            p.y = a[1] + t * (b[1] - a[1]);
            p.z = orvena::test::DomeShellInnerHeight(size, p.x, p.y) + size.thickness;
            p.nz = 1.0f;
            p.tag = k % 20 == 0 ? k : -1;
            curve.AddPoint(p);
        }
    }
    curve.ComputeBoundingBox();
    return curve;
}

struct Session {
    orvena::test::ToolDocument td;
    CObjTriMesh* tray = nullptr;
    Tool* tool = nullptr;
};

Tool* OpenTool(Session& s, int mode, const CObjTriMesh& shell, const CObjPtCloud& boundary)
{
    s.td.views.Main().LookDownZ(0.0f, 0.0f, 26.0f, kPixels, kPixels);
    s.td.app.m_nUserDefinedMaterialCode = 300;
    s.td.doc.m_Order.m_strMaterialCode = "300";
    s.td.app.m_Settings.m_nStoreDimensions = 0;
    s.tray = new CObjTriMesh(shell);
    s.td.doc.AddObject(nullptr, s.tray, 0);
    s.tray->SetName("MergedTray");
    auto* curve = new CObjPtCloud(boundary);
    s.td.doc.AddObject(nullptr, curve, 0);
    curve->SetName("TrayAreaBoundaryCurve");
    s.tool = new Tool;
    s.tool->SetObjectList({s.tray});
    s.tool->m_nMode = mode;
    s.tool->Create(Tool::TemplateFor(mode));
    return s.tool->m_bRegionValid ? s.tool : nullptr;
}

int Elements(const Tool& tool) { return tool.m_Preview.GetNumPoints() / (CCastRetentionArea::CircleSegments + 1); }

// Diameter 1.5 and the typed distance (0.5 to 3, 0.05 apart) that gives the
// element count nearest to the wanted one.
void ChooseDistanceForCount(Tool& tool)
{
    tool.OnPanelCommand(Tool::PanelDiameterText, "1.5");
    float best = 0.5f;
    int bestGap = 1 << 30;
    for (int k = 0; k <= 50; ++k) {
        const float distance = 0.5f + 0.05f * static_cast<float>(k);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(distance));
        tool.OnPanelCommand(Tool::PanelDistanceText, text);
        const int gap = std::abs(Elements(tool) - kWantedElements);
        if (gap < bestGap) {
            bestGap = gap;
            best = distance;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(best));
    tool.OnPanelCommand(Tool::PanelDistanceText, text);
}

// The stage lines the builder wrote to the monitor's log since `from`.
void PrintStages(std::uintmax_t from)
{
    std::istringstream log(orvena::bench::MonitorLogSince(from));
    std::string line;
    bool any = false;
    while (std::getline(log, line))
        for (const char* stage : {"Calculating cones", "Calculating cyls", "Difference", "DoSmoothIntersections"})
            if (line.find(stage) != std::string::npos) {
                std::printf("    %s\n", line.c_str());
                any = true;
                break;
            }
    if (!any)
        std::printf("    (no stage lines in the monitor's log)\n");
}

// The elements' centres and their directions into the wall (vertex 0 of each
// disc and minus its first fan triangle's normal).
void ElementAxes(const CObjTriMesh& preview, std::vector<std::array<float, 3>>& centres,
                 std::vector<std::array<float, 3>>& directions)
{
    const int n = CCastRetentionArea::CircleSegments;
    for (int e = 0; e < preview.GetNumPoints() / (n + 1); ++e) {
        const CORVAPt& c = preview.m_vPoints[static_cast<size_t>((n + 1) * e)];
        const CORVAMeshTri& t = preview.m_vTriangles[static_cast<size_t>(n * e)];
        centres.push_back({c.x, c.y, c.z});
        directions.push_back({-t.nx, -t.ny, -t.nz});
    }
}

double MedianMs(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const orvena::test::DomeShellSize size = ShellSize();
    const CObjTriMesh shell = orvena::test::MakeDomeShellWithDip(size);
    const CObjPtCloud boundary = MakeRectangle(size);
    std::printf("tray %d triangles, boundary 30 x 20 mm (%d points)\n", shell.GetNumTriangles(),
                boundary.GetNumPoints());

    // ---- the wheel ----
    double wheelMedian = 0.0;
    {
        Session s;
        Tool* tool = OpenTool(s, Tool::ModeRetentionArea, shell, boundary);
        if (!tool) {
            std::printf("the boundary could not be clipped\n");
            return 0;
        }
        int x = 0, y = 0;
        s.td.views.Main().GetOpenGL().WorldToClient(0.0f, 0.0f, size.height + size.thickness, x, y);
        tool->OnMouseMove(x, y, 0);
        std::vector<double> ms;
        for (int i = 0; i < steps; ++i) {
            const auto t0 = Clock::now();
            tool->OnMouseWheel(0, i % 2 == 0 ? 120 : -120, x, y);
            ms.push_back(1000.0 * Seconds(t0));
        }
        wheelMedian = MedianMs(ms);
        std::printf("preview on one wheel step (%d elements, region %d triangles): median %.2f ms, max %.2f ms\n",
                    Elements(*tool), tool->m_Region.GetNumTriangles(), wheelMedian,
                    *std::max_element(ms.begin(), ms.end()));
        tool->OnPanelCommand(Tool::PanelCancel, "");
    }

    CORVAMonitor* monitor = GetMonitor();
    // ---- the cone area ----
    {
        Session s;
        Tool* tool = OpenTool(s, Tool::ModeRetentionArea, shell, boundary);
        if (tool) {
            ChooseDistanceForCount(*tool);
            CObjTriMesh preview = tool->m_Preview;
            std::printf("cone area: %d elements, diameter %.3f, distance %.3f\n", Elements(*tool),
                        static_cast<double>(tool->m_fDiameter), static_cast<double>(tool->m_fDistance));
            CObjTriMesh tray = shell;
            CObjTriMesh result;
            const std::uintmax_t from = orvena::bench::MonitorLogSize();
            const auto t0 = Clock::now();
            const int status = tool->m_Builder.BuildConeArea(tray, preview, kConeHeight, result);
            std::printf("  BuildConeArea: %.3f s, status %d, %d triangles\n", Seconds(t0), status,
                        result.GetNumTriangles());
            PrintStages(from);

            // The same cones, appended, and one union with the tray.
            std::vector<std::array<float, 3>> centres, directions;
            ElementAxes(preview, centres, directions);
            CObjTriMesh cones;
            const CORVAMeshGrid* grid = tray.GetMeshGrid(tray.GetAverageEdgeLength());
            CORVAMathCore math;
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            const float up[3] = {0.0f, 0.0f, 1.0f};
            const float radius = 0.5f * tool->m_fDiameter;
            for (size_t e = 0; e < centres.size(); ++e) {
                int triangle = -1;
                float hit[3];
                grid->IntersectRay(centres[e].data(), directions[e].data(), triangle, hit, nullptr);
                if (triangle < 0)
                    continue;
                CObjTriMesh cone;
                tool->m_Builder.ScaleCone(tool->m_Builder.GetConeTemplate(), cone, radius, kConeHeight);
                const float* d = directions[e].data();
                const float foot[3] = {hit[0] - kConeHeight * d[0], hit[1] - kConeHeight * d[1],
                                       hit[2] - kConeHeight * d[2]};
                float R[9], t[3];
                math.ComputeAlignmentTransform(origin, foot, up, d, R, t, false);
                for (CORVAPt& p : cone.m_vPoints)
                    math.TransformPoint(&p.x, &p.x, R, t);
                cones.AppendMesh(cone);
            }
            cones.ComputeBoundingBox();
            cones.UpdateNormals();
            if (monitor)
                monitor->m_bLogging = false;
            CObjTriMesh plain;
            const auto t1 = Clock::now();
            const int plainStatus = CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, tray, cones, plain, -1,
                                                                 100);
            std::printf("  plain union of the same %d cones: %.3f s, status %d, %d triangles\n",
                        static_cast<int>(centres.size()), Seconds(t1), plainStatus, plain.GetNumTriangles());
            tool->OnPanelCommand(Tool::PanelCancel, "");
        }
    }

    // ---- the hole area ----
    {
        Session s;
        Tool* tool = OpenTool(s, Tool::ModeHoleArea, shell, boundary);
        if (tool) {
            ChooseDistanceForCount(*tool);
            tool->OnPanelCommand(Tool::PanelOuterDiameterText, "1.5");
            CObjTriMesh preview = tool->m_Preview;
            std::printf("hole area: %d elements, inner %.3f, outer %.3f, distance %.3f\n", Elements(*tool),
                        static_cast<double>(tool->m_fDiameter), static_cast<double>(tool->GetOuterDiameter()),
                        static_cast<double>(tool->m_fDistance));
            CObjTriMesh tray = shell;
            CObjTriMesh result;
            const std::uintmax_t from = orvena::bench::MonitorLogSize();
            const auto t0 = Clock::now();
            const int status = tool->m_Builder.BuildHoleArea(tray, preview, tool->m_fRatio, result);
            std::printf("  BuildHoleArea: %.3f s, status %d, %d triangles\n", Seconds(t0), status,
                        result.GetNumTriangles());
            PrintStages(from);

            // The same channel bodies, appended, and one difference.
            std::vector<std::array<float, 3>> centres, directions;
            ElementAxes(preview, centres, directions);
            CObjTriMesh bodies;
            const float radius = 0.5f * tool->m_fDiameter;
            for (size_t e = 0; e < centres.size(); ++e) {
                CObjTriMesh body;
                tool->m_Builder.BuildBodyOnMesh(tray, centres[e].data(), directions[e].data(), radius,
                                                radius * tool->m_fRatio, 0.0f, body);
                bodies.AppendMesh(body);
            }
            bodies.ComputeBoundingBox();
            bodies.UpdateNormals();
            if (monitor)
                monitor->m_bLogging = false;
            CObjTriMesh plain;
            const auto t1 = Clock::now();
            const int plainStatus = CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, tray, bodies, plain,
                                                                 -1, 100);
            std::printf("  plain difference of the same %d bodies: %.3f s, status %d, %d triangles\n",
                        static_cast<int>(centres.size()), Seconds(t1), plainStatus, plain.GetNumTriangles());
            tool->OnPanelCommand(Tool::PanelCancel, "");
        }
    }

    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    std::printf("goal: preview rebuilt on one wheel step in under %.0f ms: median %.2f ms (%s)\n", kGoalMs, wheelMedian,
                wheelMedian < kGoalMs ? "met" : "missed");
    return 0;
}
