// Cutting meshes by a polygon drawn in the plane of the active view.

#include <algorithm>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "pointcloud/CORVAEditFunc.h"

int CORVAEditFunc::CutMeshByViewPolygon(CObjTriMesh& mesh, int mode, const CObjPtCloud& polygon)
{
    // Only "inside" (0) and "outside" (1) say which triangles stay.
    if ((mode != 0 && mode != 1) || !m_pView || polygon.m_vPoints.empty())
        return 0;
    const COpenGLFunc& camera = m_pView->GetOpenGL();
    float right[3], up[3];
    camera.GetRightVector(right);
    camera.GetUpVector(up);
    const auto screenX = [&](float x, float y, float z) { return right[0] * x + right[1] * y + right[2] * z; };
    const auto screenY = [&](float x, float y, float z) { return up[0] * x + up[1] * y + up[2] * z; };
    const size_t n = polygon.m_vPoints.size();
    std::vector<float> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = polygon.m_vPoints[i];
        xs[i] = screenX(p.x, p.y, p.z);
        ys[i] = screenY(p.x, p.y, p.z);
    }
    const auto [xMin, xMax] = std::minmax_element(xs.begin(), xs.end());
    const auto [yMin, yMax] = std::minmax_element(ys.begin(), ys.end());
    const CORVAMathCore math;
    std::vector<char> inside(mesh.m_vPoints.size());
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        inside[v] =
            static_cast<char>(math.IsPointInPolygon2D(screenX(p.x, p.y, p.z), screenY(p.x, p.y, p.z), xs.data(),
                                                      ys.data(), static_cast<int>(n), *xMin, *xMax, *yMin, *yMax) == 1);
    }
    const char keepWhen = mode == 0 ? 0 : 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const bool keep = inside[static_cast<size_t>(t.i0)] == keepWhen &&
                          inside[static_cast<size_t>(t.i1)] == keepWhen &&
                          inside[static_cast<size_t>(t.i2)] == keepWhen;
        t.tag = keep ? 0 : -1;
    }
    mesh.PurgeDeletedTriangles();
    mesh.ComputeBoundingBox();
    return 0;
}
