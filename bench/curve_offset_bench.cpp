// The offset of a curve on a jaw as the tray core asks for it: the zero
// lines of the distance field at 2 mm (OffsetCurveOnMeshByDistance) about a
// closed curve on the synthetic jaw of about 300 k and 1.3 M triangles. The
// curve is the longest piece of the jaw's horizontal section a third of the
// way up (its length is printed), closed by the offset across its ends.
//
// Ours: the whole call on 16 threads and on one, the mesh's adjacency built
// before (the tray core's meshes have it); best of three runs, with the
// number of lines, the points of the longer one and the peak resident memory.
//
// VTK in the same run, one thread: the same field through a static cell
// locator over the curve (a search radius of the offset plus three average
// edge lengths), contoured at zero (vtkContourFilter) and joined into
// polylines (vtkStripper). The mesh and the curve are handed to VTK before
// timing.
//
// The ratio comes last: our time on one thread / VTK's time.
//
// Usage: curve_offset_bench [repeats]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkCellArray.h>
#include <vtkContourFilter.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkStaticCellLocator.h>
#include <vtkStripper.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kOffsetMm = 2.0f;

float OpenLength(const CObjPtCloud& line)
{
    double length = 0.0;
    for (size_t i = 1; i < line.m_vPoints.size(); ++i) {
        const CORVAPt& a = line.m_vPoints[i - 1];
        const CORVAPt& b = line.m_vPoints[i];
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                            double(b.z - a.z) * (b.z - a.z));
    }
    return static_cast<float>(length);
}

float ClosedLength(const CObjPtCloud& curve)
{
    CObjPtCloud closed = curve;
    if (!curve.m_vPoints.empty())
        closed.AddPoint(curve.m_vPoints.front());
    return OpenLength(closed);
}

// The longest piece of the horizontal section at 35 % of the jaw's height.
CObjPtCloud MidWallSection(CObjTriMesh& jaw)
{
    float lo[3], hi[3];
    jaw.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float point[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, lo[2] + 0.35f * (hi[2] - lo[2])};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    std::vector<CObjPtCloud*> pieces;
    CORVAMeshFunc().IntersectWithPlane(jaw, point, normal, pieces, true);
    CObjPtCloud longest;
    float best = -1.0f;
    for (CObjPtCloud* piece : pieces) {
        const float length = OpenLength(*piece);
        if (length > best) {
            best = length;
            longest = *piece;
        }
        delete piece;
    }
    longest.ComputeBoundingBox();
    return longest;
}

struct Run {
    double seconds = 0.0;
    int lines = 0;
    int points = 0;
    float length = 0.0f;
};

Run RunOurs(CObjTriMesh& jaw, const CObjPtCloud& curve, int threads, int repeats)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Run best;
    best.seconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
        CObjPtCloud first, second;
        CORVAMeshFunc func;
        func.m_pMonitor = nullptr;
        const auto start = Clock::now();
        const int result = func.OffsetCurveOnMeshByDistance(curve, 1, jaw, kOffsetMm, first, second, nullptr);
        const double seconds = Seconds(start);
        if (result != 0) {
            std::printf("  ours failed\n");
            break;
        }
        if (seconds < best.seconds) {
            best.seconds = seconds;
            best.lines = 1 + (second.GetNumPoints() > 0 ? 1 : 0);
            best.points = first.GetNumPoints();
            best.length = OpenLength(first);
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

#ifdef ORVENA_HAVE_VTK
Run RunVtk(const CObjTriMesh& jaw, const CObjPtCloud& curve, float reach, int repeats)
{
    vtkNew<vtkPoints> meshPoints;
    meshPoints->SetNumberOfPoints(jaw.GetNumPoints());
    for (int i = 0; i < jaw.GetNumPoints(); ++i) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(i)];
        meshPoints->SetPoint(i, p.x, p.y, p.z);
    }
    vtkNew<vtkCellArray> triangles;
    for (const CORVAMeshTri& t : jaw.m_vTriangles) {
        const vtkIdType ids[3] = {t.i0, t.i1, t.i2};
        triangles->InsertNextCell(3, ids);
    }
    vtkNew<vtkPolyData> mesh;
    mesh->SetPoints(meshPoints);
    mesh->SetPolys(triangles);

    vtkNew<vtkPoints> curvePoints;
    vtkNew<vtkCellArray> segments;
    const int n = curve.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(i)];
        curvePoints->InsertNextPoint(p.x, p.y, p.z);
    }
    for (int i = 0; i < n; ++i) {
        const vtkIdType ids[2] = {i, (i + 1) % n};
        segments->InsertNextCell(2, ids);
    }
    vtkNew<vtkPolyData> line;
    line->SetPoints(curvePoints);
    line->SetLines(segments);

    Run best;
    best.seconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        vtkNew<vtkStaticCellLocator> locator;
        locator->SetDataSet(line);
        locator->BuildLocator();
        vtkNew<vtkFloatArray> values;
        values->SetNumberOfTuples(jaw.GetNumPoints());
        for (vtkIdType i = 0; i < jaw.GetNumPoints(); ++i) {
            double x[3];
            meshPoints->GetPoint(i, x);
            double closest[3], distance2 = 0.0;
            vtkIdType cell = -1;
            int sub = 0;
            const vtkIdType found = locator->FindClosestPointWithinRadius(x, reach, closest, cell, sub, distance2);
            values->SetValue(i, found ? static_cast<float>(std::sqrt(distance2)) - kOffsetMm : reach - kOffsetMm);
        }
        mesh->GetPointData()->SetScalars(values);
        vtkNew<vtkContourFilter> contour;
        contour->SetInputData(mesh);
        contour->SetValue(0, 0.0);
        vtkNew<vtkStripper> stripper;
        stripper->SetInputConnection(contour->GetOutputPort());
        stripper->JoinContiguousSegmentsOn();
        stripper->Update();
        const double seconds = Seconds(start);
        if (seconds < best.seconds) {
            best.seconds = seconds;
            vtkPolyData* out = stripper->GetOutput();
            best.lines = static_cast<int>(out->GetNumberOfLines());
            best.points = static_cast<int>(out->GetNumberOfPoints());
        }
    }
    return best;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    struct Ratio {
        int triangles;
        double value;
    };
    std::vector<Ratio> ratios;
    for (const int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        CObjTriMesh jaw = orvena::bench::MakeJaw(size);
        const CObjPtCloud curve = MidWallSection(jaw);
        jaw.EnsureMeshEdges();
        std::printf("jaw %d triangles, %d vertices; curve %d points, %.1f mm (%.1f mm closed), offset %.1f mm\n",
                    jaw.GetNumTriangles(), jaw.GetNumPoints(), curve.GetNumPoints(), OpenLength(curve),
                    ClosedLength(curve), kOffsetMm);
        for (const int threads : {16, 1}) {
            const Run ours = RunOurs(jaw, curve, threads, repeats);
            std::printf(
                "  ours %2d threads: %8.4f s  %.2f Mvertices/s  lines %d, longer %d points %.1f mm  peak %.0f MB\n",
                threads, ours.seconds, jaw.GetNumPoints() / ours.seconds / 1e6, ours.lines, ours.points, ours.length,
                orvena::bench::PeakMb());
            if (threads == 1)
                ratios.push_back({jaw.GetNumTriangles(), ours.seconds});
        }
#ifdef ORVENA_HAVE_VTK
        const float reach = kOffsetMm + 3.0f * jaw.GetAverageEdgeLength();
        const Run vtk = RunVtk(jaw, curve, reach, repeats);
        std::printf("  VTK   1 thread : %8.4f s  %.2f Mvertices/s  polylines %d, %d points  peak %.0f MB\n",
                    vtk.seconds, jaw.GetNumPoints() / vtk.seconds / 1e6, vtk.lines, vtk.points,
                    orvena::bench::PeakMb());
        ratios.back().value /= vtk.seconds;
#else
        ratios.back().value = -1.0;
#endif
    }
    std::printf("\nratio our time on one thread / VTK's time (locator, contour, stripper):\n");
    for (const Ratio& r : ratios) {
        if (r.value < 0.0)
            std::printf("  %8d triangles: no VTK peer in this build\n", r.triangles);
        else
            std::printf("  %8d triangles: %.3f\n", r.triangles, r.value);
    }
    return 0;
}
