#pragma once
// Small helpers the clip and the offset chain of CNRT_Main share.

#include <cstddef>
#include <string>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"

namespace orvena::volume::nrt {

inline void LogLine(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

// Sum of the triangle areas.
inline float MeshArea(const CORVAMathCore& math, const CObjTriMesh& mesh)
{
    float area = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        area += math.ComputeTriangleArea(&mesh.m_vPoints[static_cast<size_t>(t.i0)].x,
                                         &mesh.m_vPoints[static_cast<size_t>(t.i1)].x,
                                         &mesh.m_vPoints[static_cast<size_t>(t.i2)].x);
    return area;
}

}   // namespace orvena::volume::nrt
