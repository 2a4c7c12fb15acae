// Scaling about the centroid, unpolygonizing, random noise and match data:
// the operations on each object kind and the four commands on the
// selection.

#include <array>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/ObjectCommand.h"
#include "platform/EditTransformDialogs.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditRotate.h"
#include "pointcloud/CEditTransformDlgs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"

using orvena::document::ObjectCommand;
using Vec3 = std::array<float, 3>;

namespace {

// Noise offsets: e (r - 16383.5) / 16383.5 lies in [-e, e].
constexpr float kNoiseHalfRange = 16383.5f;
// Match data: u(r) = (r - 16383) / 16383.
constexpr float kMatchHalfRange = 16383.0f;

// Maps a raw draw r to about -1 to 1: r = 0 gives -1, r = 16383 gives 0 and r = 32766 gives 1.
// Each call takes one number from the shared generator.
float MatchDraw() { return (static_cast<float>(CORVARandom::NextRaw()) - kMatchHalfRange) / kMatchHalfRange; }

// Adds the noise of the axes switched on (flag 1), in the order x, y, z.
void AddNoise(float& x, float& y, float& z, float distance, const int32_t flags[3])
{
    // Pointers to the caller's own variables let one loop change the three coordinates in place.
    float* coords[3] = {&x, &y, &z};
    // A number is drawn only for an axis that is switched on, so the flags decide which draw lands
    // on which axis: with flags 1, 0, 1 the first goes to x and the second to z. With distance 2 a
    // raw 0 moves a coordinate by -2 and a raw 32767 by +2.
    for (int k = 0; k < 3; ++k)
        if (flags[k] == 1)
            *coords[k] += distance * (static_cast<float>(CORVARandom::NextRaw()) - kNoiseHalfRange) / kNoiseHalfRange;
}

// The seed is the clock value cut to an unsigned int, so two calls that read the same value pass
// the same seed.
void SeedWithClock() { CORVARandom::SeedGenerator(static_cast<unsigned int>(orvena::platform::Clock().Now())); }

// Averages count points fetched by index through get, so one loop serves object kinds that store
// their points differently.
template <class GetPoint>
Vec3 Centroid(int count, GetPoint&& get)
{
    // The sums run in double: in float, a large cloud's running sum would swallow the small
    // contributions of later points.
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        const Vec3 p = get(i);
        for (int k = 0; k < 3; ++k)
            sum[k] += p[k];
    }
    // A count of 0 skips the division and returns the origin.
    Vec3 c{0.0f, 0.0f, 0.0f};
    if (count > 0)
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<float>(sum[k] / count);
    return c;
}

Vec3 CentroidOf(const std::vector<CORVAPt>& points)
{
    return Centroid(static_cast<int>(points.size()), [&](int i) {
        const CORVAPt& p = points[static_cast<size_t>(i)];
        return Vec3{p.x, p.y, p.z};
    });
}

// The indexed cloud hands out its coordinates through GetCoords, so they are gathered into a Vec3
// before averaging.
Vec3 CentroidOf(const CObjPointCloud& cloud)
{
    return Centroid(cloud.GetNumPoints(), [&](int i) {
        Vec3 p;
        cloud.GetPoint(i)->GetCoords(p[0], p[1], p[2]);
        return p;
    });
}

// Stretches the offset from the centre c per axis. With c = 10, x = 12 and factor 3 the result is
// 10 + 3 * 2 = 16; a factor of 0 puts the coordinate on the centre and a negative one mirrors it.
Vec3 Scaled(const Vec3& c, float x, float y, float z, float sx, float sy, float sz)
{
    return {c[0] + sx * (x - c[0]), c[1] + sy * (y - c[1]), c[2] + sz * (z - c[2])};
}

// The random translation, angle and axis point of one match-data object.
struct MatchMove {
    Vec3 translation;
    float angle;
    // A second point near the centroid; the rotation gets it together with the centroid itself.
    Vec3 axisPoint;
};

// Takes seven draws in a fixed order: three for the translation, one for the angle, three for the
// axis point. Changing the order would give another move for the same seed. T is a length in mesh
// units, not a factor.
MatchMove DrawMatchMove(float T, float A, const Vec3& c)
{
    MatchMove move{};
    for (int k = 0; k < 3; ++k)
        move.translation[k] = T * MatchDraw();
    // The angle runs from -0.5 A to A and is centred on 0.25 A: with A = 20 a draw of -1 gives
    // -10, 0 gives 5 and 1 gives 20.
    move.angle = MatchDraw() * 0.75f * A + 0.25f * A;
    // The offset from the centroid is up to about one unit per axis, whatever T is.
    for (int k = 0; k < 3; ++k)
        move.axisPoint[k] = c[k] + MatchDraw();
    return move;
}

}   // namespace

// ---- scaling --------------------------------------------------------------------------

void CORVAEditFunc::ScaleCloud(const CObjPtCloud& source, CObjPtCloud& result, float sx, float sy, float sz)
{
    // An empty source leaves the result as it was, bounding box included.
    if (source.m_vPoints.empty())
        return;
    // The centre comes from the source alone, so points the result already holds do not shift it.
    const Vec3 c = CentroidOf(source.m_vPoints);
    // The scaled points are appended, hence the room for both counts.
    result.ReservePoints(result.GetNumPoints() + source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        const Vec3 q = Scaled(c, p.x, p.y, p.z, sx, sy, sz);
        // The normal goes over with its source values; only the position is scaled.
        const float n[3] = {p.nx, p.ny, p.nz};
        result.AddPoint(CORVAPt::At(q.data(), 0, n));
    }
    result.ComputeBoundingBox();
}

void CORVAEditFunc::ScaleMesh(const CObjTriMesh& source, CObjTriMesh& result, float sx, float sy, float sz)
{
    if (source.m_vPoints.empty())
        return;
    // The result must come in without points: the triangles copied below keep their source
    // indices, which fit only if source vertex i becomes result vertex i.
    const Vec3 c = CentroidOf(source.m_vPoints);
    result.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        const Vec3 q = Scaled(c, p.x, p.y, p.z, sx, sy, sz);
        const float n[3] = {p.nx, p.ny, p.nz};
        result.m_vPoints.push_back(CORVAPt::At(q.data(), 0, n));
    }
    // Taken over whole, since scaling moves vertices but leaves the connections alone.
    result.m_vTriangles = source.m_vTriangles;
    result.ComputeBoundingBox();
}

void CORVAEditFunc::ScaleIndexedCloud(const CObjPointCloud& source, CObjPointCloud& result, float sx, float sy,
                                      float sz)
{
    if (source.GetNumPoints() == 0)
        return;
    // The centre is fixed before the first point is added, and each point is then scaled from its
    // source coordinates.
    const Vec3 c = CentroidOf(source);
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        float x, y, z;
        source.GetPoint(i)->GetCoords(x, y, z);
        const Vec3 q = Scaled(c, x, y, z, sx, sy, sz);
        result.AddNewPoint(q[0], q[1], q[2]);
    }
    result.ComputeBoundingBox();
}

void CORVAEditFunc::ScaleTriangCloud(CObjTriangCloud& source, CObjTriangCloud& result, float sx, float sy, float sz)
{
    // Without points there is no centre to scale about, so nothing is copied either.
    if (source.GetNumPoints() == 0)
        return;
    const Vec3 c = Centroid(source.GetNumPoints(), [&](int i) {
        const CSTLDuplexPoint* p = source.GetPoint(i);
        return Vec3{p->x, p->y, p->z};
    });
    // Remembers where the copied points will start. If the result held 100 points before, scaling
    // begins at index 100 and the earlier ones stay put.
    const int first = result.GetNumPoints();
    // The copy comes first and its points are then moved in place, so whatever CopyTo brings along
    // besides the positions needs no handling here.
    source.CopyTo(result);
    for (int i = first; i < result.GetNumPoints(); ++i) {
        CSTLDuplexPoint* p = result.GetPoint(i);
        const Vec3 q = Scaled(c, p->x, p->y, p->z, sx, sy, sz);
        p->SetPosition(q[0], q[1], q[2]);
    }
    result.ComputeBoundingBox();
}

// ---- unpolygonizing -------------------------------------------------------------------

void CORVAEditFunc::CopyTriangCloudPointsToCloud(const CObjTriangCloud& source, CObjPtCloud& cloud)
{
    // Points already in the cloud stay and the new ones follow them, one for each source point,
    // without joining points at equal positions.
    cloud.ReservePoints(cloud.GetNumPoints() + source.GetNumPoints());
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        const CSTLDuplexPoint* p = source.GetPoint(i);
        const float position[3] = {p->x, p->y, p->z};
        cloud.AddPoint(CORVAPt::At(position));
    }
    cloud.ComputeBoundingBox();
}

// ---- noise ----------------------------------------------------------------------------

void CORVAEditFunc::AddNoiseToCloud(const CObjPtCloud& source, CObjPtCloud& result, float distance, int32_t x,
                                    int32_t y, int32_t z)
{
    // Seeds on each call, so a repeated run does not simply continue the previous sequence.
    SeedWithClock();
    const int32_t flags[3] = {x, y, z};
    // The result is replaced here, not extended. It must be another object than the source, whose
    // points would otherwise be gone before the loop reads them.
    result.Clear();
    result.ReservePoints(source.GetNumPoints());
    // The loop variable is a copy: the source stays unchanged and the normal, colour and tag
    // travel along with the moved position. The bounding box is left to the caller.
    for (CORVAPt p : source.m_vPoints) {
        AddNoise(p.x, p.y, p.z, distance, flags);
        result.AddPoint(p);
    }
}

void CORVAEditFunc::AddNoiseToMesh(const CObjTriMesh& source, CObjTriMesh& result, float distance, int32_t x, int32_t y,
                                   int32_t z)
{
    SeedWithClock();
    const int32_t flags[3] = {x, y, z};
    // The whole mesh is copied first, so the triangle indices stay valid while the vertices move.
    result = source;
    for (CORVAPt& p : result.m_vPoints) {
        AddNoise(p.x, p.y, p.z, distance, flags);
        // The old normals describe the surface before the noise; they are cleared here and made
        // again after the loop. Colour and tag return to their defaults as well.
        p.nx = p.ny = p.nz = 0.0f;
        p.colour = CORVAPt::DefaultColour;
        p.tag = 0;
    }
    // A negative length means not yet known, so code that needs the average edge length measures
    // it again on the moved vertices.
    result.m_fAverageEdgeLength = -1.0f;
    // Edges and normals are renewed after all vertices have moved, as the normals depend on the
    // final positions.
    result.RebuildMeshEdges();
    result.UpdateNormals(false);
}

// ---- match data -----------------------------------------------------------------------

void CORVAEditFunc::MakeMatchDataCloud(const CObjPtCloud& source, CObjPtCloud& result, float T, float A)
{
    if (source.m_vPoints.empty())
        return;
    // The translation is applied to a scratch copy, so the source keeps its coordinates and the
    // rotation has separate input and output.
    CObjPtCloud scratch;
    scratch.m_vPoints = source.m_vPoints;
    // This is the centroid before the translation. The shifted points are turned about an axis
    // placed by the original centre, so the rotation adds a displacement of its own.
    const Vec3 c = CentroidOf(source.m_vPoints);
    const MatchMove move = DrawMatchMove(T, A, c);
    for (CORVAPt& p : scratch.m_vPoints) {
        p.x += move.translation[0];
        p.y += move.translation[1];
        p.z += move.translation[2];
    }
    // Translating first and rotating second is part of the result: the reverse order would leave
    // the object in another pose.
    CEditRotate().RotateCloudCopy(scratch, result, move.axisPoint.data(), c.data(), move.angle);
    result.ComputeBoundingBox();
}

void CORVAEditFunc::MakeMatchDataMesh(const CObjTriMesh& source, CObjTriMesh& result, float T, float A)
{
    // The test is on triangles, so a mesh that has vertices but no triangles gives an empty
    // result.
    if (source.m_vTriangles.empty())
        return;
    CObjTriMesh scratch;
    // The full assignment brings the triangles along, which the rotation needs to write a complete
    // mesh.
    scratch = source;
    const Vec3 c = CentroidOf(source.m_vPoints);
    const MatchMove move = DrawMatchMove(T, A, c);
    for (CORVAPt& p : scratch.m_vPoints) {
        p.x += move.translation[0];
        p.y += move.translation[1];
        p.z += move.translation[2];
    }
    CEditRotate().RotateMeshCopy(scratch, result, move.axisPoint.data(), c.data(), move.angle);
}

void CORVAEditFunc::MakeMatchDataIndexedCloud(const CObjPointCloud& source, CObjPointCloud& result, float T, float A)
{
    if (source.GetNumPoints() == 0)
        return;
    // The source points are appended from this index on, and the translation below moves just
    // those.
    const int first = result.GetNumPoints();
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        float x, y, z;
        source.GetPoint(i)->GetCoords(x, y, z);
        result.AddNewPoint(x, y, z);
    }
    // Read from the source, whose points have not moved, and not from the result.
    const Vec3 c = CentroidOf(source);
    const MatchMove move = DrawMatchMove(T, A, c);
    for (int i = first; i < result.GetNumPoints(); ++i) {
        float x, y, z;
        result.GetPoint(i)->GetCoords(x, y, z);
        result.GetPoint(i)->SetCoords(x + move.translation[0], y + move.translation[1], z + move.translation[2]);
    }
    // The rotation gets the whole result, not just the points from first on, so the result should
    // be empty on entry if nothing else is to turn.
    CEditRotate().RotateCloudInPlace(result, move.axisPoint.data(), c.data(), move.angle);
    result.ComputeBoundingBox();
}

// ---- the commands ---------------------------------------------------------------------

namespace {

bool IsOneOf(const CORVAObject& object, std::initializer_list<int> kinds)
{
    for (int kind : kinds)
        if (object.GetKind() == kind)
            return true;
    return false;
}

}   // namespace

void CORVAEditFunc::OnScale(const std::vector<CORVAObject*>& objects)
{
    CEditShrinkStretchDlg dialog;
    dialog.m_pObjects = &objects;
    // The dialog opens with the preset and the command below uses whatever the user leaves in it.
    dialog.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dialog.DoModal())
        return;
    // The three factors are read once, so each selected object is scaled by the same values, each
    // about its own centroid.
    const float sx = dialog.m_fValue[0], sy = dialog.m_fValue[1], sz = dialog.m_fValue[2];
    const ObjectCommand command{.undoLabel = "Scale",
                                .resultStatus = "Scaled",
                                .keepOldData = dialog.m_nKeepOldData != 0,
                                .reportsUnhandledKinds = true,
                                .copiesDisplayMode = true};
    orvena::document::RunObjectCommand(
        *this, command, objects,
        [](const CORVAObject& o) {
            return IsOneOf(o, {kindPtCloud, kindTriMesh, kindTriangCloud, kindPointCloud});
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            // The result is created with the source's kind, which the casts below rely on: a
            // reference cast to another type throws std::bad_cast.
            std::unique_ptr<CORVAObject> result = CreateEmptyResult(source.GetKind());
            switch (source.GetKind()) {
            case kindPtCloud:
                ScaleCloud(dynamic_cast<CObjPtCloud&>(source), dynamic_cast<CObjPtCloud&>(*result), sx, sy, sz);
                break;
            case kindTriMesh:
                ScaleMesh(dynamic_cast<CObjTriMesh&>(source), dynamic_cast<CObjTriMesh&>(*result), sx, sy, sz);
                break;
            case kindTriangCloud:
                ScaleTriangCloud(dynamic_cast<CObjTriangCloud&>(source), dynamic_cast<CObjTriangCloud&>(*result), sx,
                                 sy, sz);
                break;
            // Of the kinds the filter lets through, just kindPointCloud is left here. A kind added
            // to the filter needs a case of its own, or this cast throws.
            default:
                ScaleIndexedCloud(dynamic_cast<CObjPointCloud&>(source), dynamic_cast<CObjPointCloud&>(*result), sx, sy,
                                  sz);
                break;
            }
            return result;
        });
}

void CORVAEditFunc::OnUnpolygonize(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Unpolygonize"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Unpolygonize",
                                .resultStatus = "Unpolygonized",
                                .keepOldData = request.keepOldData != 0,
                                .reportsUnhandledKinds = true};
    orvena::document::RunObjectCommand(
        *this, command, objects,
        [](const CORVAObject& o) {
            return IsOneOf(o, {kindTriMesh, kindTriangCloud});
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            // Both source kinds end as a plain point cloud, so the result's type does not follow
            // the source's.
            auto cloud = std::make_unique<CObjPtCloud>();
            // The pointer cast picks the mesh; whatever else passed the filter must be a triangle
            // cloud, and the reference cast below insists on it.
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
                CopyMeshPointsToCloud(*mesh, *cloud);
            else
                CopyTriangCloudPointsToCloud(dynamic_cast<CObjTriangCloud&>(source), *cloud);
            return cloud;
        });
}

void CORVAEditFunc::OnAddNoise(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::AddNoiseRequest request;
    request.keepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!orvena::platform::AskAddNoise(request))
        return;
    const ObjectCommand command{.undoLabel = "Add Noise",
                                .resultStatus = "Noisy",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    const float e = request.distance;
    // An axis gets noise only when its value is exactly 1, as AddNoise compares with 1.
    const int32_t x = request.axis[0], y = request.axis[1], z = request.axis[2];
    orvena::document::RunObjectCommand(
        *this, command, objects,
        [](const CORVAObject& o) {
            return IsOneOf(o, {kindPtCloud, kindTriMesh});
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source)) {
                auto result = std::make_unique<CObjPtCloud>();
                AddNoiseToCloud(*cloud, *result, e, x, y, z);
                // AddNoiseToCloud adds the points but leaves the box out of date, so it is made
                // here.
                result->ComputeBoundingBox();
                return result;
            }
            auto result = std::make_unique<CObjTriMesh>();
            AddNoiseToMesh(dynamic_cast<CObjTriMesh&>(source), *result, e, x, y, z);
            // The mesh was copied before its vertices moved, so the box is measured again.
            result->ComputeBoundingBox();
            return result;
        });
}

void CORVAEditFunc::OnGenerateMatchData(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::DoubleParamRequest request{.title = "Generate Match Data",
                                                 .firstLabel = "Translation:",
                                                 .firstUnit = "* avgptdist",
                                                 .secondLabel = "Rotation angle:",
                                                 .secondUnit = "degrees"};
    request.keepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!orvena::platform::AskDoubleParam(request))
        return;
    // One seed serves the whole selection. The objects then draw on from the same sequence and get
    // different moves; seeding per object could repeat one.
    SeedWithClock();
    // The translation is a multiple of each object's own point spacing: with t = 5 and an average
    // of 0.2 the functions get T = 1, a shift of up to about 1 per axis.
    const float t = request.first, A = request.second;
    const ObjectCommand command{.undoLabel = "Create Match Data",
                                .resultStatus = "Match Data",
                                .keepOldData = request.keepOldData != 0,
                                .reportsUnhandledKinds = true,
                                .copiesDisplayMode = true};
    orvena::document::RunObjectCommand(
        *this, command, objects,
        [](const CORVAObject& o) {
            return IsOneOf(o, {kindPtCloud, kindTriMesh, kindPointCloud});
        },
        [&](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            std::unique_ptr<CORVAObject> result = CreateEmptyResult(source.GetKind());
            // For clouds the spacing is the average point distance, for meshes the average edge
            // length.
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(&source))
                MakeMatchDataCloud(*cloud, dynamic_cast<CObjPtCloud&>(*result), t * cloud->GetAveragePointDistance(),
                                   A);
            else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&source))
                MakeMatchDataMesh(*mesh, dynamic_cast<CObjTriMesh&>(*result), t * mesh->GetAverageEdgeLength(), A);
            else {
                auto& indexed = dynamic_cast<CObjPointCloud&>(source);
                MakeMatchDataIndexedCloud(indexed, dynamic_cast<CObjPointCloud&>(*result),
                                          t * indexed.GetAveragePointDistance(), A);
            }
            return result;
        });
}
