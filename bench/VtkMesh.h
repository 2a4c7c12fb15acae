#pragma once
// A triangle mesh as VTK poly data (float points, one polygon a triangle)
// for the benchmarks that run VTK as their peer; only with ORVENA_HAVE_VTK.

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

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

}   // namespace orvena::bench
