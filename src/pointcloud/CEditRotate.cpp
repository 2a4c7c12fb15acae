/*
 * Rotates or shifts the points of clouds, meshes and indexed clouds. Each rotation first asks
 * RotationMatrix for the matrix and returns its error code before touching any object, then sends
 * every point through Turn. The two commands run their dialog and hand RunObjectCommand a callback
 * that creates an empty object of the source's kind and fills it with the matching copy method.
 */
#include "pointcloud/CEditRotate.h"

#include <cmath>
#include <memory>

#include "core/CORVAMathCore.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "pointcloud/CEditTransformDlgs.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// P2 + R (p - P2).
void Turn(const float R[3][3], const float P2[3], float x, float y, float z, float out[3])
{
    // Taking the difference to P2 puts the pivot at the origin for the product, and the loop adds
    // P2 back. With P2 = (1, 0, 0) and 90 degrees about +z, the point (2, 0, 0) gives d = (1, 0,
    // 0), which turns to (0, 1, 0) and ends at (1, 1, 0).
    const float d[3] = {x - P2[0], y - P2[1], z - P2[2]};
    for (int r = 0; r < 3; ++r)
        out[r] = P2[r] + (R[r][0] * d[0] + R[r][1] * d[1] + R[r][2] * d[2]);
}

// Sets the position alone and leaves the other fields at their defaults. A rotated copy therefore
// does not carry over the source normal, which would still point in the unturned direction.
CORVAPt PlainPoint(const float p[3])
{
    CORVAPt point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    return point;
}

}   // namespace

int CEditRotate::RotationMatrix(const float P1[3], const float P2[3], float angle, float R[3][3])
{
    // Normalize works in place: after it x, y and z are the unit axis that the formula below
    // relies on. On a nonzero code the method leaves before R is written.
    float x = P1[0] - P2[0], y = P1[1] - P2[1], z = P1[2] - P2[2];
    const int code = CORVAMathCore().Normalize(x, y, z);
    if (code != 0)
        return code;
    // Degrees become radians in single precision, so 90 gives about 1.5708 and its cosine is a
    // tiny residue, not exactly 0. Compare rotated coordinates with a tolerance.
    const float theta = angle * 3.1415927f / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
    // Axis-angle formula, written row by row and valid only for a unit axis. For the axis (0, 0,
    // 1) and 90 degrees, c is about 0 and s and t about 1, so the rows are (0, -1, 0), (1, 0, 0)
    // and (0, 0, 1). The signs of the s terms set the sense of the turn; flipping them all gives
    // the inverse rotation.
    R[0][0] = c + x * x * t;
    R[0][1] = x * y * t - z * s;
    R[0][2] = x * z * t + y * s;
    R[1][0] = y * x * t + z * s;
    R[1][1] = c + y * y * t;
    R[1][2] = y * z * t - x * s;
    R[2][0] = z * x * t - y * s;
    R[2][1] = z * y * t + x * s;
    R[2][2] = c + z * z * t;
    return 0;
}

int CEditRotate::RotateCloudCopy(const CObjPtCloud& source, CObjPtCloud& target, const float P1[3], const float P2[3],
                                 float angle)
{
    float R[3][3];
    if (const int code = RotationMatrix(P1, P2, angle, R); code != 0)
        return code;
    // The reservation counts the points already in the target, because this copy appends to them.
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        float q[3];
        Turn(R, P2, p.x, p.y, p.z, q);
        target.AddPoint(PlainPoint(q));
    }
    target.ComputeBoundingBox();
    return 0;
}

int CEditRotate::RotateMeshCopy(CObjTriMesh& source, CObjTriMesh& target, const float P1[3], const float P2[3],
                                float angle)
{
    float R[3][3];
    if (const int code = RotationMatrix(P1, P2, angle, R); code != 0)
        return code;
    // A rotation keeps lengths, so the source's value also holds for the copy and is assigned
    // below instead of being measured again. Asking for it may compute it on the source, which is
    // why the source is not const.
    const float averageEdge = source.GetAverageEdgeLength();
    target.Clear();
    target.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
    // The triangles can be taken over unchanged because the loop below pushes the vertices in
    // source order, one for one. Skipping or reordering a vertex there would break that
    // correspondence.
    target.m_vTriangles = source.m_vTriangles;
    for (const CORVAPt& p : source.m_vPoints) {
        float q[3];
        Turn(R, P2, p.x, p.y, p.z, q);
        target.m_vPoints.push_back(PlainPoint(q));
    }
    target.ComputeBoundingBox();
    target.m_fAverageEdgeLength = averageEdge;
    // These steps need the triangles and rotated vertices in place. The vertices came in with zero
    // normals, so the normals are computed from the turned geometry.
    target.EnsureMeshEdges();
    target.UpdateNormals(false);
    return 0;
}

int CEditRotate::RotatePointCloudCopy(const CObjPointCloud& source, CObjPointCloud& target, const float P1[3],
                                      const float P2[3], float angle)
{
    float R[3][3];
    if (const int code = RotationMatrix(P1, P2, angle, R); code != 0)
        return code;
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        float x, y, z, q[3];
        source.GetPoint(i)->GetCoords(x, y, z);
        Turn(R, P2, x, y, z, q);
        target.AddNewPoint(q[0], q[1], q[2]);
    }
    target.ComputeBoundingBox();
    return 0;
}

int CEditRotate::RotateCloudInPlace(CObjPointCloud& cloud, const float P1[3], const float P2[3], float angle)
{
    float R[3][3];
    if (const int code = RotationMatrix(P1, P2, angle, R); code != 0)
        return code;
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        // The point objects themselves are moved, so pointers to them stay valid and see the new
        // coordinates.
        CORVAPoint* point = cloud.GetPoint(i);
        float x, y, z, q[3];
        point->GetCoords(x, y, z);
        Turn(R, P2, x, y, z, q);
        point->SetCoords(q[0], q[1], q[2]);
    }
    cloud.ComputeBoundingBox();
    // The grids were built for the old positions; keeping them would let searches work with places
    // the points have left.
    cloud.DeleteGrids();
    return 0;
}

void CEditRotate::TranslateCloudCopy(const CObjPtCloud& source, CObjPtCloud& target, const float t[3])
{
    target.ReservePoints(target.GetNumPoints() + source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        const float q[3] = {p.x + t[0], p.y + t[1], p.z + t[2]};
        // A shift leaves directions alone, so the normals are carried over as they are, unlike in
        // the rotated copies.
        const float n[3] = {p.nx, p.ny, p.nz};
        target.AddPoint(CORVAPt::At(q, 0, n));
    }
    target.ComputeBoundingBox();
}

void CEditRotate::TranslateMeshCopy(const CObjTriMesh& source, CObjTriMesh& target, const float t[3])
{
    target.Clear();
    target.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        const float q[3] = {p.x + t[0], p.y + t[1], p.z + t[2]};
        const float n[3] = {p.nx, p.ny, p.nz};
        target.m_vPoints.push_back(CORVAPt::At(q, 0, n));
    }
    // Vertex order is kept, so the triangles still fit. The normals came with the vertices, which
    // leaves only the bounding box to recompute.
    target.m_vTriangles = source.m_vTriangles;
    target.ComputeBoundingBox();
}

void CEditRotate::TranslatePointCloudCopy(const CObjPointCloud& source, CObjPointCloud& target, const float t[3])
{
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        float x, y, z;
        source.GetPoint(i)->GetCoords(x, y, z);
        target.AddNewPoint(x + t[0], y + t[1], z + t[2]);
    }
    target.ComputeBoundingBox();
}

namespace {

// The filter accepts exactly the kinds that the callbacks below handle. Their last branch casts by
// reference and throws std::bad_cast for anything but a CObjPointCloud, so a kind added here needs
// its own branch in both callbacks.
bool IsTransformed(const CORVAObject& object)
{
    const int kind = object.GetKind();
    return kind == kindPtCloud || kind == kindTriMesh || kind == kindPointCloud;
}

}   // namespace

void CEditRotate::OnRotate(const std::vector<CORVAObject*>& objects)
{
    CEditRotateDlg dialog;
    dialog.m_pObjects = &objects;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    const float angle = dialog.m_fAngle;
    // P1 and P2 point into the dialog object, and the callback captures them by reference, so the
    // dialog has to live until the command has finished.
    const float* P1 = dialog.m_fPoint1;
    const float* P2 = dialog.m_fPoint2;
    const orvena::document::ObjectCommand command{.undoLabel = "Rotate",
                                                  .resultStatus = "Rotated",
                                                  .keepOldData = dialog.m_nKeepOldData != 0};
    orvena::document::RunObjectCommand(*this, command, objects, IsTransformed,
                                       [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           // Creating the result from the source's kind is what
                                           // lets the reference casts below succeed; a mismatch
                                           // would throw instead of filling the wrong type.
                                           std::unique_ptr<CORVAObject> result =
                                               CORVAEditFunc::CreateEmptyResult(source.GetKind());
                                           int code = 0;
                                           if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
                                               code = RotateCloudCopy(*cloud, dynamic_cast<CObjPtCloud&>(*result), P1,
                                                                      P2, angle);
                                           else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
                                               code = RotateMeshCopy(*mesh, dynamic_cast<CObjTriMesh&>(*result), P1, P2,
                                                                     angle);
                                           else
                                               code = RotatePointCloudCopy(dynamic_cast<CObjPointCloud&>(source),
                                                                           dynamic_cast<CObjPointCloud&>(*result), P1,
                                                                           P2, angle);
                                           // Two equal axis points give code -1: the callback
                                           // returns null, and the still empty result is destroyed
                                           // with its unique_ptr.
                                           return code == 0 ? std::move(result) : nullptr;
                                       });
}

void CEditRotate::OnTranslate(const std::vector<CORVAObject*>& objects)
{
    CEditTranslateDlg dialog;
    dialog.m_pObjects = &objects;
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    // Like the axis points in OnRotate, this points into the dialog, which must outlive the
    // command.
    const float* t = dialog.m_fValue;
    const orvena::document::ObjectCommand command{.undoLabel = "Translate",
                                                  .resultStatus = "Translated",
                                                  .keepOldData = dialog.m_nKeepOldData != 0};
    orvena::document::RunObjectCommand(*this, command, objects, IsTransformed,
                                       [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           std::unique_ptr<CORVAObject> result =
                                               CORVAEditFunc::CreateEmptyResult(source.GetKind());
                                           if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
                                               TranslateCloudCopy(*cloud, dynamic_cast<CObjPtCloud&>(*result), t);
                                           else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
                                               TranslateMeshCopy(*mesh, dynamic_cast<CObjTriMesh&>(*result), t);
                                           else
                                               TranslatePointCloudCopy(dynamic_cast<CObjPointCloud&>(source),
                                                                       dynamic_cast<CObjPointCloud&>(*result), t);
                                           // A translation has no failing input to report, so the
                                           // callback hands over its result without a check.
                                           return result;
                                       });
}
