#include "registration/matchlib/PointNormalTriangulation.h"

#include <cstddef>

#include "document/MeshPointNormals.h"
#include "objects/CObjTriangCloud.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_Triangulation.h"

namespace orvena::registration {
namespace {

// Two library clouds from the command's arrays (points with the cloud's box,
// normal vectors with their own), the triangulation into an owning triangle
// cloud, and its copy into the program's triangle cloud.
bool TriangulatePointNormals(const document::PointNormalTriangulation& input, CObjTriangCloud& result)
{
    const size_t n = input.points.size() / 3;
    if (input.normals.size() / 3 != n)
        return false;
    CKP_PointCloud* points = new CKP_PointCloud(true);
    CKP_PointCloud* normals = new CKP_PointCloud(true);
    for (size_t i = 0; i < n; ++i) {
        points->AddPoint(input.points[3 * i], input.points[3 * i + 1], input.points[3 * i + 2]);
        normals->AddPoint(input.normals[3 * i], input.normals[3 * i + 1], input.normals[3 * i + 2]);
    }
    points->SetBoundingBox(input.box[0], input.box[1], input.box[2], input.box[3], input.box[4], input.box[5]);
    if (n > 0)
        normals->ComputeBoundingBox();
    CKP_TriangCloud triangles(1);
    CKP_Triangulation triangulation;
    triangulation.Triangulate(points, &triangles, input.fitPlaneRadius, input.calcDistRadius, input.cubeSize, normals);
    if (triangles.GetNumTriangles() == 0)
        return false;
    result.BuildFromKPTriangCloud(triangles);
    return true;
}

}   // namespace

void InstallPointNormalTriangulation() { document::SetPointNormalTriangulator(TriangulatePointNormals); }

}   // namespace orvena::registration
