/*
 * Turns a point cloud, line or circle object into a polyline and projects it onto a triangle mesh.
 * ConvertCurveObject delivers the points, a flag for closed curves and one direction shared by the
 * points. Both projection entries go through it and then hand over to ProjectPolylineOntoMesh, or
 * return -1 when the object cannot be converted. For point clouds IsClosedPolyline derives the
 * flag from the gap between the ends.
 */
#include <cmath>

#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr int CircleSamples = 1000;

CORVAPt LinePoint(float x, float y, float z)
{
    CORVAPt point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.colour = CORVAPt::DefaultColour;
    point.tag = 0;
    return point;
}

}   // namespace

bool CORVAClipMesh::ConvertCurveObject(const CORVAObject& curveObject, CObjPtCloud& polyline, bool& closed) const
{
    // Cleared first, so that an unsupported kind or a failed cast leaves the caller an empty
    // polyline.
    polyline.Clear();
    closed = false;
    switch (curveObject.GetKind()) {
    case kindPtCloud: {
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(&curveObject);
        if (cloud == nullptr)
            return false;
        polyline.m_vPoints = cloud->m_vPoints;
        closed = IsClosedPolyline(polyline);
        break;
    }
    case kindLine: {
        const auto* line = dynamic_cast<const CObjLine*>(&curveObject);
        if (line == nullptr)
            return false;
        float x, y, z;
        line->GetStartPoint(x, y, z);
        polyline.AddPoint(LinePoint(x, y, z));
        line->GetEndPoint(x, y, z);
        polyline.AddPoint(LinePoint(x, y, z));
        break;
    }
    case kindCircle: {
        const auto* circle = dynamic_cast<const CObjCircle*>(&curveObject);
        if (circle == nullptr)
            return false;
        circle->SampleToCloud(CircleSamples, polyline);
        closed = true;
        break;
    }
    default:
        return false;
    }

    // The projection direction is the line of sight: from the eye into the
    // scene. Without a view the curve is looked at from above.
    float towardEye[3] = {0.0f, 0.0f, 1.0f};
    if (const CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(towardEye);
    // The projection with a negative search radius shoots its rays along these normals. Normals a
    // cloud brought along are overwritten.
    for (CORVAPt& point : polyline.m_vPoints) {
        point.nx = -towardEye[0];
        point.ny = -towardEye[1];
        point.nz = -towardEye[2];
    }
    polyline.ComputeBoundingBox();
    return true;
}

int CORVAClipMesh::ProjectCurveObjectOntoMesh(const CORVAObject& curveObject, CObjTriMesh& mesh, float searchRadius,
                                              CObjPtCloud& out)
{
    CObjPtCloud polyline;
    bool closed = false;
    if (!ConvertCurveObject(curveObject, polyline, closed))
        return -1;
    return ProjectPolylineOntoMesh(polyline, closed, mesh, out, searchRadius);
}

int CORVAClipMesh::ProjectCircleOntoMesh(const CORVAObject& curveObject, CObjTriMesh& mesh, float maxDistance,
                                         CObjPtCloud& out)
{
    // A negative distance would switch the projection to rays along the
    // point normals, which a closed curve lying beside the mesh does not want.
    if (!(maxDistance >= 0.0f))
        return -1;
    CObjPtCloud polyline;
    bool closed = false;
    if (!ConvertCurveObject(curveObject, polyline, closed))
        return -1;
    // Closed is passed as true whatever the conversion found, so the last foot point is joined to
    // the first.
    return ProjectPolylineOntoMesh(polyline, true, mesh, out, maxDistance);
}

// The curve is closed when the gap between its ends is at most three mean segment lengths: 11
// points with a length of 10 have a mean of 1, so a gap of 2.5 is closed and one of 3.5 is open.
// Fewer than two points count as open.
bool CORVAClipMesh::IsClosedPolyline(const CObjPtCloud& cloud)
{
    const int n = cloud.GetNumPoints();
    if (n < 2)
        return false;
    CORVAPtCloudFunc func;
    const float length = func.GetPolylineLength(cloud, false);
    const CORVAPt& first = cloud.m_vPoints.front();
    const CORVAPt& last = cloud.m_vPoints.back();
    const float dx = last.x - first.x, dy = last.y - first.y, dz = last.z - first.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= 3.0f * length / static_cast<float>(n - 1);
}
