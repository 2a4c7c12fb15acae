// The difference of two closed meshes on the alternative voxel grid, and the
// test that runs it beside the current grid's on two named objects.

#include <cmath>
#include <memory>
#include <new>

#include "core/CORVAMonitor.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAExtMCGridAlt.h"

namespace {

constexpr float kTestCellSize = 0.1417f;

void Log(CORVAMonitor* monitor, const char* text)
{
    if (monitor)
        monitor->Log(text);
}

// A quarter of the sum of the two average edge lengths to the nearest
// 0.01 mm, halves away from zero.
float AltGridCellSize(CObjTriMesh& a, CObjTriMesh& b)
{
    if (a.GetAverageEdgeLength() < 0.0f)
        a.ComputeAverageEdgeLength();
    if (b.GetAverageEdgeLength() < 0.0f)
        b.ComputeAverageEdgeLength();
    const double quarter = 0.25 * (double(a.GetAverageEdgeLength()) + b.GetAverageEdgeLength());
    return static_cast<float>(std::round(quarter * 100.0) / 100.0);
}

// B's bounding box for the time of its scan conversion; recomputed from its
// vertices on every way out.
class SnappedBox {
public:
    SnappedBox(CObjTriMesh& mesh, const float* lo, const float* hi) : m_mesh(mesh)
    {
        m_mesh.SetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
    ~SnappedBox() { m_mesh.ComputeBoundingBox(); }
    SnappedBox(const SnappedBox&) = delete;
    SnappedBox& operator=(const SnappedBox&) = delete;

private:
    CObjTriMesh& m_mesh;
};

}   // namespace

int32_t CORVADualContour::BooleanOnAltGrid(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result, int32_t type,
                                           float cellSize)
{
    ScopedStopwatch closedness(m_pMonitor, "Checked closeness");
    if (!IsClosedMesh(a)) {
        closedness.Cancel();
        Log(m_pMonitor, "Open mesh 1!\n");
        return -1;
    }
    if (!IsClosedMesh(b)) {
        closedness.Cancel();
        Log(m_pMonitor, "Open mesh 2!\n");
        return -1;
    }
    closedness.Stop();
    // The alternative grid knows the difference only: refused before the
    // scan conversions, with the message a failed combination gives.
    if (type != BooleanDifference) {
        Log(m_pMonitor, "Boole failed!\n");
        return -1;
    }
    if (cellSize < 0.0f)
        cellSize = AltGridCellSize(a, b);
    if (!(std::isfinite(cellSize) && cellSize > 0.0f)) {
        Log(m_pMonitor, "Resolution must be positive!\n");
        return -1;
    }
    try {
        ScopedStopwatch boole(m_pMonitor, "Boole");
        CORVAExtMCGridAlt first;
        CORVAExtMCGridAlt second;
        first.m_pMonitor = m_pMonitor;
        second.m_pMonitor = m_pMonitor;
        first.ScanConvertObject(&a, cellSize);
        if (first.countX <= 0 || first.countY <= 0 || first.countZ <= 0) {
            boole.Cancel();
            Log(m_pMonitor, "Boole failed!\n");
            return -1;
        }
        const float c = first.cellSize;
        {
            float lo[3], hi[3];
            b.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
            // Outward onto A's lattice, the minimum so that the scan
            // conversion's margin of one and a half cells below it lands on
            // a node of A: B's nodes are then A's nodes, and the offset below
            // is a whole number of cells. (A minimum on a node of A itself
            // would put B's nodes half a cell off A's.)
            for (int k = 0; k < 3; ++k) {
                const double m = first.minPt[k];
                lo[k] = static_cast<float>((std::floor((lo[k] - m) / c - 1.5) + 1.5) * c + m);
                hi[k] = static_cast<float>(std::ceil((hi[k] - m) / c) * c + m);
            }
            const SnappedBox snapped(b, lo, hi);
            second.ScanConvertObject(&b, cellSize);
        }
        int32_t offset[3];
        for (int k = 0; k < 3; ++k)
            offset[k] = static_cast<int32_t>(
                std::floor((0.5 * c + double(second.minPt[k]) - double(first.minPt[k])) / first.cellSize));
        if (first.CombineGrid(offset[0], offset[1], offset[2], second) != 0) {
            boole.Cancel();
            Log(m_pMonitor, "Boole failed!\n");
            return -1;
        }
        boole.Stop();
        result.Clear();
        return first.MeshDualMarchingCubes(result) == 0 ? 0 : -1;
    } catch (const std::bad_alloc&) {
        Log(m_pMonitor, "Out of memory!\n");
        return -1;
    }
}

void CORVADualContour::TestGridDifference()
{
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("tmpMesh2"));
    auto* pattern = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("Pattern"));
    if (!mesh || !pattern)
        return;
    auto alt = std::make_unique<CObjTriMesh>();
    if (BooleanOnAltGrid(*mesh, *pattern, *alt, BooleanDifference, kTestCellSize) == 0) {
        CObjTriMesh* added = alt.release();
        doc->AddObject(nullptr, added, 0);
        added->SetName("DiffAlt");
    }
    const float up[3] = {0.0f, 0.0f, 1.0f};
    auto current = std::make_unique<CObjTriMesh>();
    if (BooleanOnGrid(*mesh, *pattern, up, *current, BooleanDifference, kTestCellSize) == 0) {
        CObjTriMesh* added = current.release();
        doc->AddObject(nullptr, added, 0);
        added->SetName("DiffNeu");
    }
}
