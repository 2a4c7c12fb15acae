// The preparation check of a stump: the taper angle of every vertex along
// +z, the surface shares of the angle classes, the display that shows them,
// and the surface sampling of the analysis.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/dialogs/CPrepCheckDlg.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

constexpr float Up[3] = {0.0f, 0.0f, 1.0f};
// The float nearest pi/2: a normal exactly perpendicular to +z is tested by
// the ray, not counted as facing away.
constexpr float RightAngle = 1.5707964f;
constexpr float RayLift = 0.05f;
constexpr float DegreesPerRadian = 57.295776f;
constexpr int ClassCount = 6;
// Below this many vertices the loops run on one thread.
constexpr int SerialBelow = 2000;

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void RethrowLoopFailure(CORVAMonitor* monitor, int status)
{
    if (status == 0)
        return;
    if (monitor)
        monitor->Log(status == 2 ? "Cancel exception exception!!\n" : "Unknown exception!!\n");
    throw CCancelException();
}

bool CornerValid(int32_t v, size_t count) { return v >= 0 && static_cast<size_t>(v) < count; }

}   // namespace

void CORVAUndercuts::ComputePreparationAngles(CObjTriMesh& mesh, const CObjPtCloud& vertices,
                                              std::vector<float>& angles)
{
    const int n = vertices.GetNumPoints();
    angles.assign(static_cast<size_t>(n), 0.0f);
    const CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    if (!grid && n > 0) {
        mesh.ComputeBoundingBox();
        grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    }
    const std::vector<CORVAPt>& pts = vertices.m_vPoints;
    const CORVAMathCore* math = m_pMathCore;
    std::atomic<int> status{0};
    const int threads = n < SerialBelow ? 1 : orvena::mesh::ProcessorThreads();
    // Shadowed rays cost far more than escaping ones and gather where the
    // stump overhangs: the vertices go out in chunks, not in equal shares.
#pragma omp parallel for schedule(dynamic, 512) num_threads(threads)
    for (int i = 0; i < n; ++i) {
        if (status.load(std::memory_order_acquire) != 0)
            continue;
        try {
            const CORVAPt& p = pts[static_cast<size_t>(i)];
            const float w = math->AngleBetweenVectors(&p.nx, Up);
            float angle = -1.0f;
            if (w <= RightAngle) {
                const float origin[3] = {p.x, p.y, p.z + RayLift};
                if (!grid->IntersectRayAny(origin, Up))
                    angle = 90.0f - w * DegreesPerRadian;
            }
            angles[static_cast<size_t>(i)] = angle;
        } catch (const CCancelException&) {
            status.store(2, std::memory_order_release);
        } catch (...) {
            status.store(3, std::memory_order_release);
        }
    }
    RethrowLoopFailure(m_pMonitor, status.load());
}

void CORVAUndercuts::ComputePreparationClasses(const CObjTriMesh& mesh, const std::vector<float>& angles,
                                               const CObjPtCloud& border, float lineDistance,
                                               std::vector<float>& classes)
{
    // Every entry starts at 0: values a caller left in the vector would
    // otherwise be counted as area.
    classes.assign(ClassCount, 0.0f);
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    const size_t count = std::min(pts.size(), angles.size());

    // Which steep vertices lie near the border loop: each vertex its own
    // entry, so the result does not depend on the thread count.
    std::vector<uint8_t> nearLine(count, 0);
    const int n = static_cast<int>(count);
    std::atomic<int> status{0};
    const int threads = n < SerialBelow ? 1 : orvena::mesh::ProcessorThreads();
#pragma omp parallel num_threads(threads)
    {
        CORVAPtCloudFunc func;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            if (status.load(std::memory_order_acquire) != 0 || angles[static_cast<size_t>(i)] < 45.0f)
                continue;
            try {
                const CORVAPt& p = pts[static_cast<size_t>(i)];
                const float d = func.GetDistanceToPolyline(&p.x, border, true);
                nearLine[static_cast<size_t>(i)] = d >= 0.0f && d < lineDistance ? 1 : 0;
            } catch (const CCancelException&) {
                status.store(2, std::memory_order_release);
            } catch (...) {
                status.store(3, std::memory_order_release);
            }
        }
    }
    RethrowLoopFailure(m_pMonitor, status.load());

    float total = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        if (!CornerValid(t.i0, count) || !CornerValid(t.i1, count) || !CornerValid(t.i2, count))
            continue;
        const CORVAPt& a = pts[static_cast<size_t>(t.i0)];
        const CORVAPt& b = pts[static_cast<size_t>(t.i1)];
        const CORVAPt& c = pts[static_cast<size_t>(t.i2)];
        const float e = m_pMathCore->ComputeTriangleArea(&a.x, &b.x, &c.x);
        total += e;
        const float third = e / 3.0f;
        for (int32_t v : {t.i0, t.i1, t.i2}) {
            const float f = angles[static_cast<size_t>(v)];
            if (f < 0.0f) {
                classes[0] += third;
            } else if (f < 8.0f) {
                classes[1] += third;
            } else if (f < 16.0f) {
                classes[2] += third;
            } else if (f < 45.0f) {
                classes[3] += third;
            } else {
                classes[4] += third;
                if (nearLine[static_cast<size_t>(v)])
                    classes[5] += third;
            }
        }
    }
    // A mesh without area has no shares (not 0 / 0).
    for (float& value : classes)
        value = total > 0.0f ? value / total * 100.0f : 0.0f;
}

int CORVAUndercuts::CheckPreparation(CObjTriMesh& mesh, float lineDistance, std::vector<float>& angles,
                                     std::vector<float>& classes)
{
    ScopedStopwatch overall(m_pMonitor, "Prep Check");
    SetStatus(m_pApp, "Check preparation...");
    orvena::platform::WaitCursor wait;

    // Without triangles there is neither a border nor a grid to build.
    if (mesh.GetNumTriangles() == 0) {
        overall.Cancel();
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    CObjPtCloud vertices;
    {
        ScopedStopwatch step(m_pMonitor, "Preparation");
        // The copy builds the adjacency when missing, which lets go of the
        // grid: the grid comes second. The grid's ray test reads the triangle
        // normals, which follow from the geometry alone (the vertex normals,
        // which the angles come from, stay as they are).
        CORVAEditFunc edit;
        edit.CopyMeshPointsToCloud(mesh, vertices);
        mesh.ComputeTriangleNormals();
        mesh.ComputeBoundingBox();
        mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    }

    CObjPtCloud border;
    if (GetLongestBorder(mesh, border) < 0 || border.GetNumPoints() == 0) {
        overall.Cancel();
        SetStatus(m_pApp, "Ready");
        return -1;
    }

    std::vector<float> newAngles, newClasses;
    try {
        {
            ScopedStopwatch step(m_pMonitor, "Undercuts");
            ComputePreparationAngles(mesh, vertices, newAngles);
        }
        ScopedStopwatch step(m_pMonitor, "Statistics");
        ComputePreparationClasses(mesh, newAngles, border, lineDistance, newClasses);
    } catch (const CCancelException&) {
        overall.Cancel();
        SetStatus(m_pApp, "Ready");
        throw;
    }
    angles = std::move(newAngles);
    classes = std::move(newClasses);
    overall.Stop();
    SetStatus(m_pApp, "Ready");
    return 0;
}

void CORVAUndercuts::OnPrepCheck(const std::vector<CORVAObject*>& selection)
{
    if (selection.empty())
        return;
    auto* mesh = dynamic_cast<CObjTriMesh*>(selection.front());
    if (!mesh)
        return;
    std::vector<float> angles, classes;
    try {
        if (CheckPreparation(*mesh, PrepLineDistance, angles, classes) < 0)
            return;
    } catch (const CCancelException&) {
        return;
    }
    auto* dlg = new CPrepCheckDlg(nullptr);
    dlg->SetObjectList(selection);
    dlg->SetAngles(angles);
    dlg->SetClassPercentages(classes);
    dlg->Create(CPrepCheckDlg::IDD);
}

void CORVAUndercuts::SampleMeshForAnalysis(CObjTriMesh& mesh, CObjPtCloud& samples, float resolution)
{
    {
        ScopedStopwatch step(m_pMonitor, "Preparation");
        mesh.ComputeBoundingBox();
        mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
        samples.Clear();
        CORVAMeshFunc func;
        func.SampleMeshToCloud(mesh, resolution, samples);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Sample: %d out of %d points\n", samples.GetNumPoints(), mesh.GetNumPoints());
}
