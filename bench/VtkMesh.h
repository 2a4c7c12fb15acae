#pragma once
// A triangle mesh as VTK poly data (float points, one polygon a triangle)
// and the timing of vtkCurvatures on it, for the benchmarks that run VTK as
// their peer; only with ORVENA_HAVE_VTK.

#include <vtkCellArray.h>
#include <vtkCurvatures.h>
#include <vtkDataArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"

namespace orvena::bench {

inline vtkSmartPointer<vtkPolyData> ToPolyData(const CObjTriMesh& mesh)
{
    vtkNew<vtkPoints> points;
    points->SetDataTypeToFloat();
    points->SetNumberOfPoints(mesh.GetNumPoints());
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
        points->SetPoint(i, p.x, p.y, p.z);
    }
    vtkNew<vtkCellArray> polys;
    polys->AllocateExact(mesh.GetNumTriangles(), 3 * mesh.GetNumTriangles());
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const vtkIdType ids[3] = {t.i0, t.i1, t.i2};
        polys->InsertNextCell(3, ids);
    }
    auto poly = vtkSmartPointer<vtkPolyData>::New();
    poly->SetPoints(points);
    poly->SetPolys(polys);
    return poly;
}

// The least seconds of `repeats` runs of vtkCurvatures' mean curvature, each
// on a fresh copy; with values, the first run's per-point values.
inline double TimeVtkMeanCurvature(vtkPolyData* poly, int repeats, std::vector<double>* values = nullptr)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < repeats; ++r) {
        // A fresh copy: the filter must not find the links of an earlier run.
        auto input = vtkSmartPointer<vtkPolyData>::New();
        input->DeepCopy(poly);
        vtkNew<vtkCurvatures> curvatures;
        curvatures->SetInputData(input);
        curvatures->SetCurvatureTypeToMean();
        const auto start = Clock::now();
        curvatures->Update();
        best = std::min(best, Seconds(start));
        if (r == 0 && values) {
            vtkDataArray* mean = curvatures->GetOutput()->GetPointData()->GetScalars();
            values->resize(static_cast<size_t>(mean ? mean->GetNumberOfTuples() : 0));
            for (size_t i = 0; i < values->size(); ++i)
                (*values)[i] = mean->GetTuple1(static_cast<vtkIdType>(i));
        }
    }
    return best;
}

}   // namespace orvena::bench
