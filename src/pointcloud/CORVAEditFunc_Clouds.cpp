// The edit function helpers on clouds and meshes: vertex copies, merging,
// random samples, thinning and planar sections of clouds, the conversion of an
// indexed cloud into a record cloud; the empty result objects of the edit
// commands.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"

namespace {

// Appending makes a cloud's grids and average point distance stale.
void DropCaches(CObjPtCloud& cloud)
{
    // Search grids hand out pointers into m_vPoints (FindCrossingPartner relies on that), so a
    // grid left over from before an append could point at memory the vector has since given up.
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
}

void DropCaches(CObjPointCloud& cloud)
{
    // The indexed cloud keeps a second cached figure, the spacing estimate, which has to be reset
    // together with the average distance.
    cloud.DeleteGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.m_fSpacingEstimate = -1.0f;
}

// Takes the coordinates alone; tag and the remaining fields stay as a default CORVAPt has them, so
// section results do not inherit the side marks of the working points.
CORVAPt PositionOnly(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

}   // namespace

// Appends the mesh vertices as whole records, so whatever a CORVAPt carries besides its position
// comes along. Points already in the cloud stay in front.
void CORVAEditFunc::CopyMeshPointsToCloud(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    mesh.EnsureMeshEdges();
    cloud.m_vPoints.reserve(cloud.m_vPoints.size() + mesh.m_vPoints.size());
    cloud.m_vPoints.insert(cloud.m_vPoints.end(), mesh.m_vPoints.begin(), mesh.m_vPoints.end());
    if (!mesh.m_vPoints.empty())
        DropCaches(cloud);
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
}

// Appends the listed clouds in list order behind what the output already holds. Null entries are
// skipped, and a cloud listed twice is appended twice.
void CORVAEditFunc::MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output)
{
    size_t total = output.m_vPoints.size();
    uint8_t hasNormals = 1;
    for (const CObjPtCloud* cloud : clouds) {
        if (!cloud)
            continue;
        total += cloud->m_vPoints.size();
        // One listed cloud without normals clears the flag for the whole result; with no usable
        // entry it stays 1.
        if (!cloud->m_bHasNormals)
            hasNormals = 0;
    }
    output.m_vPoints.reserve(total);
    // The output may itself be in the list: its points are in place already, and inserting a
    // vector's own range into itself is not allowed.
    for (const CObjPtCloud* cloud : clouds)
        if (cloud && cloud != &output)
            output.m_vPoints.insert(output.m_vPoints.end(), cloud->m_vPoints.begin(), cloud->m_vPoints.end());
    DropCaches(output);
    output.m_bHasNormals = hasNormals;
    output.ComputeBoundingBox();
}

// Partial Fisher-Yates shuffle: draw r from the indices not yet taken, then
// move the last free index into its slot.
template <class Append>
void CORVAEditFunc::DrawRandomSample(int count, int sampleSize, Append&& append)
{
    // Sizes from CopyAllSampleSize up mean "everything": the indices go out in their original
    // order and no random number is drawn.
    if (sampleSize >= CopyAllSampleSize) {
        for (int i = 0; i < count; ++i)
            append(i);
        return;
    }
    // m_vIndices is a member used as scratch space. It is refilled on each sampling call, so
    // nothing may be kept in it between calls.
    m_vIndices.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_vIndices[static_cast<size_t>(i)] = i;
    // Capping at count means no index has to be drawn twice. A sample size of zero or below, or an
    // empty source, gives k <= 0 and appends nothing.
    const int k = std::min(sampleSize, count);
    if (k <= 0)
        return;
    CORVARandom random(count, count);
    for (int i = 0; i < k; ++i) {
        // After i draws the free indices fill slots 0 to count - i - 1, so the range has to shrink
        // before each draw or a stale slot could be picked.
        random.Reset(count - i);
        const size_t r = static_cast<size_t>(random.Draw());
        append(m_vIndices[r]);
        // With count 5 and r = 1 in the first round, index 1 is appended and slot 1 receives index
        // 4. The free slots then hold 0, 4, 2, 3 and the next draw covers those four. If r is the
        // last free slot, it is copied onto itself, which does no harm.
        m_vIndices[r] = m_vIndices[static_cast<size_t>(count - 1 - i)];
    }
}

// Appends up to sampleSize distinct points as full records. The output takes over the source's
// normals flag even if it held points before.
void CORVAEditFunc::SampleCloudRandomly(const CObjPtCloud& source, CObjPtCloud& output, int sampleSize)
{
    output.m_bHasNormals = source.m_bHasNormals;
    const size_t before = output.m_vPoints.size();
    const int count = source.GetNumPoints();
    // The clamp keeps a negative size from turning into a huge size_t and a size above count from
    // reserving too much: for 100 points, -5 reserves no extra room and 5000 reserves 100.
    output.m_vPoints.reserve(before + static_cast<size_t>(std::clamp(sampleSize, 0, count)));
    DrawRandomSample(count, sampleSize,
                     [&](int i) { output.m_vPoints.push_back(source.m_vPoints[static_cast<size_t>(i)]); });
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
}

// Draws in the same way as SampleCloudRandomly but from mesh vertices, and leaves the output's
// normals flag as it finds it.
void CORVAEditFunc::SampleMeshPointsRandomly(const CObjTriMesh& mesh, CObjPtCloud& output, int sampleSize)
{
    const size_t before = output.m_vPoints.size();
    const int count = mesh.GetNumPoints();
    output.m_vPoints.reserve(before + static_cast<size_t>(std::clamp(sampleSize, 0, count)));
    DrawRandomSample(count, sampleSize,
                     [&](int i) { output.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(i)]); });
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
}

// Copies the positions in slots 0, step, 2 * step and so on. A step below 1 adds nothing, yet the
// box is still recomputed.
void CORVAEditFunc::ThinPointCloud(const CObjPointCloud& source, CObjPointCloud& output, int step)
{
    if (step >= 1) {
        const int count = source.GetNumPoints();
        bool added = false;
        for (int i = 0; i < count; i += step) {
            // An empty slot is passed over without taking a neighbour instead, so the result can
            // be smaller than count / step suggests.
            if (const CORVAPoint* p = source.GetPoint(i)) {
                output.AddNewPoint(p->x, p->y, p->z);
                added = true;
            }
            // With count 10 and step 4 the slots 0, 4 and 8 are visited; at 8 just 2 slots remain,
            // so the loop stops here.
            if (count - i <= step)
                break;   // i + step would pass the end (and may overflow)
        }
        if (added)
            DropCaches(output);
    }
    output.ComputeBoundingBox();
}

// Appends the positions, carries over the display settings and returns the source's average point
// distance. The box and distance stored in the target are those of the source, so they fit the
// target when it started out empty.
float CORVAEditFunc::ConvertPointCloudToPtCloud(CObjPointCloud& source, CObjPtCloud& target)
{
    const int count = source.GetNumPoints();
    target.m_vPoints.reserve(target.m_vPoints.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const CORVAPoint* p = source.GetPoint(i))
            target.m_vPoints.push_back(PositionOnly(p->x, p->y, p->z));
    // Has to come before the distance is stored below, since it resets m_fAvgPointDistance to -1.
    DropCaches(target);
    target.SetColor(source.GetColor());
    target.SetMosaicIndex(source.GetMosaicIndex());
    target.SetPointSize(source.GetPointSize());
    target.SetDisplayMode(source.GetDisplayMode());
    target.SetVisible(source.GetVisible());
    float box[6];
    source.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The stored box was widened where thin already; copied as it stands.
    std::copy(box, box + 6, target.m_fBBox);
    const float distance = source.GetAveragePointDistance();
    target.m_fAvgPointDistance = distance;
    return distance;
}

// Each record becomes a new point of the target with its position alone; tag and normal data are
// not carried over.
void CORVAEditFunc::ConvertPtCloudToPointCloud(const CObjPtCloud& source, CObjPointCloud& target)
{
    target.m_vPoints.reserve(target.m_vPoints.size() + source.m_vPoints.size());
    for (const CORVAPt& p : source.m_vPoints)
        target.AddNewPoint(p.x, p.y, p.z);
    target.SetColor(source.GetColor());
    target.SetMosaicIndex(source.GetMosaicIndex());
    target.SetPointSize(source.GetPointSize());
    target.SetDisplayMode(source.GetDisplayMode());
    target.ComputeBoundingBox();
}

// Returns the index of the nearest point on the other side of the plane within radius, or -1. A
// tag of 1 or -1 gives the side of a point nobody has chosen yet, and 2 or -2 one already chosen
// as partner. A chosen point no longer searches, which keeps a pair from giving its crossing
// twice: if point 0 picks point 1, point 1 is turned away here on its own turn.
int CORVAEditFunc::FindCrossingPartner(CObjPtCloud& scratch, int index, float radius)
{
    CORVAPt& p = scratch.m_vPoints[static_cast<size_t>(index)];
    if (p.tag != 1 && p.tag != -1)
        return -1;
    // Just looks up the grid that SectionCloudByPlane built beforehand; without one there is no
    // partner.
    const CORVACloudGrid* grid = scratch.GetCachedCloudGrid();
    if (!grid)
        return -1;
    std::vector<CORVAPt*> near;
    grid->GetPointsInRadius(p.x, p.y, p.z, near, radius);
    const bool positive = p.tag > 0;
    CORVAPt* best = nullptr;
    float bestDistance2 = std::numeric_limits<float>::infinity();
    for (CORVAPt* q : near) {
        // Sorts out points of the same side, p itself among them. The test is on the sign, so a
        // point already chosen (2 or -2) can be chosen again by another one.
        if (positive ? q->tag >= 0 : q->tag <= 0)
            continue;
        const float dx = q->x - p.x, dy = q->y - p.y, dz = q->z - p.z;
        const float distance2 = dx * dx + dy * dy + dz * dz;
        if (distance2 < bestDistance2) {
            bestDistance2 = distance2;
            best = q;
        }
    }
    if (!best)
        return -1;
    // The grid's pointers lead into scratch itself, so this mark is seen by the caller's later
    // searches.
    best->tag = best->tag > 0 ? 2 : -2;
    // The subtraction is valid because q points into m_vPoints; scratch must therefore not grow
    // between building its grid and the last search.
    return static_cast<int>(best - scratch.m_vPoints.data());
}

// Approximates the cut of a plane through P with normal N by pairing points close to it on either
// side and interpolating between them. Returns 1 if the output holds any point at the end, earlier
// ones included, else 0. The distances scale with the length of N, so halfWidth is a true distance
// for a unit normal.
int CORVAEditFunc::SectionCloudByPlane(const CObjPtCloud& cloud, CObjPtCloud& output, const float P[3],
                                       const float N[3], float halfWidth)
{
    const size_t before = output.m_vPoints.size();
    // Side tags are written to these copies, so the input cloud stays unchanged.
    CObjPtCloud scratch;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float s = (P[0] - p.x) * N[0] + (P[1] - p.y) * N[1] + (P[2] - p.z) * N[2];
        // Written so that a NaN distance (a NaN point or plane) passes over too.
        if (!(std::fabs(s) < halfWidth))
            continue;
        // A point exactly on the plane is a result as it stands and needs no partner.
        if (s == 0.0f) {
            output.AddPoint(PositionOnly(p.x, p.y, p.z));
            continue;
        }
        CORVAPt side = PositionOnly(p.x, p.y, p.z);
        side.tag = s > 0.0f ? 1 : -1;
        scratch.AddPoint(side);
    }
    if (scratch.m_vPoints.empty() && output.m_vPoints.empty())
        return 0;

    if (scratch.GetNumPoints() >= 2) {
        scratch.ComputeBoundingBox();
        scratch.ComputeAveragePointDistance();
        // The cell size is derived from the average distance, so that must be computed first.
        scratch.GetCloudGrid(3.0f * scratch.m_fAvgPointDistance);
        const int count = scratch.GetNumPoints();
        for (int i = 0; i < count; ++i) {
            // Both points lie less than halfWidth from the plane, so with a unit normal two points
            // facing each other across it are less than 2 * halfWidth apart.
            const int partner = FindCrossingPartner(scratch, i, 2.0f * halfWidth);
            if (partner < 0)
                continue;
            const CORVAPt& p = scratch.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& q = scratch.m_vPoints[static_cast<size_t>(partner)];
            const float num = (P[0] - p.x) * N[0] + (P[1] - p.y) * N[1] + (P[2] - p.z) * N[2];
            // This equals the signed distance of p minus that of q. With 0.3 for p and -0.1 for q,
            // num is 0.3, den is 0.4 and t is 0.75, so the crossing lies three quarters of the way
            // to q.
            const float den = (q.x - p.x) * N[0] + (q.y - p.y) * N[1] + (q.z - p.z) * N[2];
            // The sides differ, so num and den have one sign and den is not 0.
            const float t = num / den;
            output.AddPoint(PositionOnly(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)));
        }
    }
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
    return output.m_vPoints.empty() ? 0 : 1;
}

// The caller owns the new object; a kind outside the four cases gives a null pointer, which has to
// be checked for.
std::unique_ptr<CORVAObject> CORVAEditFunc::CreateEmptyResult(int kind)
{
    switch (kind) {
    case kindPtCloud:
        return std::make_unique<CObjPtCloud>();
    case kindTriMesh:
        return std::make_unique<CObjTriMesh>();
    case kindTriangCloud:
        return std::make_unique<CObjTriangCloud>(0, true);
    case kindPointCloud:
        // The second argument 1 makes the cloud the owner of its points.
        return std::make_unique<CObjPointCloud>(0, 1);
    default:
        return nullptr;
    }
}
