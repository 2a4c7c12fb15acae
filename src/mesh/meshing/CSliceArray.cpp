/*
 * Sorts the points of a cloud or the triangles of a mesh under evenly spaced parallel planes and
 * hands back single slices as new objects. Both builds empty the index, gather the plane numbers
 * of one item after another and leave it to Place to regroup them by plane. The index holds item
 * numbers and a pointer to the source, so the two GetSlice methods read the source again and need
 * its items unchanged since the build. PositionOfPlane turns a plane number into the slice
 * position they take.
 */
#include "mesh/meshing/CSliceArray.h"

#include <algorithm>
#include <cmath>

#include "core/Vec3.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::core::Dot3;
using orvena::core::Sub3;

// Plane numbers are held this far inside int32, so that the runs up and down
// from a start plane (a handful of steps) never overflow.
constexpr int32_t kPlaneLimit = std::numeric_limits<int32_t>::max() / 4;

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The builds divide by s, so zero and negative spacings are refused along with NaN and infinity.
// The length of N is not checked: the caller has to pass a unit vector, or the distances come out
// scaled.
bool ValidFrame(const float* P, const float* N, float s)
{
    return Finite3(P) && Finite3(N) && std::isfinite(s) && s > 0.0f;
}

// Signed distance of position q from the plane (P, N), rounded as
// CORVAMathCore::ProjectPointOnPlane rounds it.
float SignedDistance(const float* q, const float* P, const float* N)
{
    float v[3];
    Sub3(q, P, v);
    return Dot3(v, N);
}

bool InRange(int32_t g, const CSliceArray::PlaneRange& range) { return g >= range.lowest && g <= range.highest; }

}   // namespace

CSliceArray::CSliceArray() {}

CSliceArray::~CSliceArray() {}

void CSliceArray::Clear()
{
    slices.clear();
    members.clear();
    object = nullptr;
}

int32_t CSliceArray::NearestPlane(float e)
{
    // ceil(e - 1/2) is round-to-nearest with halves going down; in double so
    // that the half is exact for every float.
    const double r = std::ceil(static_cast<double>(e) - 0.5);
    // The negated comparison also catches NaN, which would fail a plain `r <= -kPlaneLimit` and
    // then reach the cast, where it has no int32 value.
    if (!(r > -kPlaneLimit))
        return -kPlaneLimit;
    if (r > kPlaneLimit)
        return kPlaneLimit;
    return static_cast<int32_t>(r);
}

int CSliceArray::BuildForCloud(const CObjPtCloud& cloud, const float P[3], const float N[3], float s, float h,
                               PlaneRange range)
{
    // Emptied before the checks, so that a refused call leaves no slices of an earlier build
    // behind.
    Clear();
    object = const_cast<CObjPtCloud*>(&cloud);
    if (!ValidFrame(P, N, s) || !std::isfinite(h))
        return -1;
    const size_t n = cloud.m_vPoints.size();
    // Item i owns the entries planes[itemStart[i]] up to, not including, planes[itemStart[i + 1]];
    // the extra last element closes the range of the last item.
    std::vector<int32_t> itemStart(n + 1, 0);
    std::vector<int32_t> planes;
    planes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const float q[3] = {p.x, p.y, p.z};
        const float d = SignedDistance(q, P, N);
        const int32_t r = NearestPlane(d / s);
        const auto holds = [&](int32_t g) { return std::fabs(d - static_cast<float>(g) * s) < h; };
        // The planes whose slab holds the point are consecutive and include the nearest one if
        // there are any, so each walk may stop at the first miss. With s = 1, h = 1.2 and d = 2.3
        // the start is 2; planes 2 and 3 hold (0.3 and 0.7 away), 4 and 1 do not (1.7 and 1.3).
        // The range is tested inside the loop, not in its condition, so that a walk starting
        // outside the range can still reach planes within it.
        for (int32_t g = r; g < kPlaneLimit && holds(g); ++g)
            if (InRange(g, range))
                planes.push_back(g);
        // Starts one below r, since the upward walk has already dealt with r and would otherwise
        // list the point twice there.
        for (int32_t g = r - 1; g > -kPlaneLimit && holds(g); --g)
            if (InRange(g, range))
                planes.push_back(g);
        itemStart[i + 1] = static_cast<int32_t>(planes.size());
    }
    Place(itemStart, planes);
    return 0;
}

int CSliceArray::BuildForMesh(CObjTriMesh& mesh, const float P[3], const float N[3], float s, PlaneRange range)
{
    Clear();
    object = &mesh;
    if (!ValidFrame(P, N, s))
        return -1;
    // A negative length stands for "not computed yet"; this is why the mesh is taken as non-const.
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    const float t = 0.001f * mesh.m_fAverageEdgeLength;
    // The corners' distances once per vertex: the same floats as per corner.
    const size_t nv = mesh.m_vPoints.size();
    std::vector<float> dist(nv);
    for (size_t v = 0; v < nv; ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        const float q[3] = {p.x, p.y, p.z};
        dist[v] = SignedDistance(q, P, N);
    }
    const size_t n = mesh.m_vTriangles.size();
    std::vector<int32_t> itemStart(n + 1, 0);
    std::vector<int32_t> planes;
    planes.reserve(n + n / 4);
    for (size_t k = 0; k < n; ++k) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[k];
        const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
        bool valid = true;
        for (int32_t c : corners)
            valid = valid && c >= 0 && static_cast<size_t>(c) < nv;
        if (!valid) {
            // A corner outside the points belongs to no plane.
            itemStart[k + 1] = static_cast<int32_t>(planes.size());
            continue;
        }
        const float da = dist[tri.i0], db = dist[tri.i1], dc = dist[tri.i2];
        const CORVAPt& a = mesh.m_vPoints[tri.i0];
        const CORVAPt& b = mesh.m_vPoints[tri.i1];
        const CORVAPt& c = mesh.m_vPoints[tri.i2];
        const float centroid[3] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        // The centroid lies between the corners, so the planes that cut the triangle lie around it
        // and the search can begin at the nearest one.
        const int32_t r = NearestPlane(SignedDistance(centroid, P, N) / s);
        const auto holds = [&](int32_t g) {
            const float offset = static_cast<float>(g) * s;
            const float oa = da - offset, ob = db - offset, oc = dc - offset;
            return std::fabs(oa) < t || std::fabs(ob) < t || std::fabs(oc) < t || oa * ob < 0.0f || ob * oc < 0.0f ||
                   oa * oc < 0.0f;
        };
        const auto record = [&](int32_t g) {
            if (InRange(g, range))
                planes.push_back(g);
        };
        // A small triangle can miss the plane nearest its centroid and still cut the next one.
        // With s = 1 and corner distances 2.2, 2.2 and 3.05 the centroid is at about 2.48, so r =
        // 2 misses, but plane 3 separates the corners and the walk starts there. If r + 1 misses
        // too, kPlaneLimit makes the upward loop end at once; the downward loop tests r - 1 in
        // either case.
        int32_t up = r;
        if (!holds(r))
            up = holds(r + 1) ? r + 1 : kPlaneLimit;
        for (int32_t g = up; g < kPlaneLimit && holds(g); ++g)
            record(g);
        for (int32_t g = r - 1; g > -kPlaneLimit && holds(g); --g)
            record(g);
        itemStart[k + 1] = static_cast<int32_t>(planes.size());
    }
    Place(itemStart, planes);
    return 0;
}

// A counting sort by plane. Items 0, 1 and 2 with planes {2, 3}, {3} and {5} arrive as itemStart
// {0, 2, 3, 4} and planes {2, 3, 3, 5}; the records for planes 2 to 5 get counts 1, 2, 0, 1 and
// first entries 0, 1, 3, 3, and members becomes {0, 0, 1, 2}.
void CSliceArray::Place(const std::vector<int32_t>& itemStart, const std::vector<int32_t>& planes)
{
    if (planes.empty())
        return;
    const auto [lo, hi] = std::minmax_element(planes.begin(), planes.end());
    const int32_t first = *lo;
    const size_t span = static_cast<size_t>(static_cast<int64_t>(*hi) - first + 1);
    slices.resize(span);
    // Planes without items between the lowest and the highest get a record too, with count 0.
    // PositionOfPlane relies on this unbroken numbering.
    for (size_t k = 0; k < span; ++k)
        slices[k].plane = first + static_cast<int32_t>(k);
    for (int32_t g : planes)
        ++slices[static_cast<size_t>(g - first)].count;
    int32_t running = 0;
    for (Slice& slice : slices) {
        slice.first = running;
        running += slice.count;
    }
    members.resize(planes.size());
    std::vector<int32_t> fill(span, 0);
    const size_t items = itemStart.size() - 1;
    // Going through the items in order keeps the members of each slice in ascending item order.
    for (size_t i = 0; i < items; ++i)
        for (int32_t j = itemStart[i]; j < itemStart[i + 1]; ++j) {
            const size_t k = static_cast<size_t>(planes[static_cast<size_t>(j)] - first);
            members[static_cast<size_t>(slices[k].first + fill[k]++)] = static_cast<int32_t>(i);
        }
}

int CSliceArray::PositionOfPlane(int32_t g) const
{
    if (slices.empty())
        return -1;
    // Widened to 64 bits because g may be any int32 and the difference could overflow.
    const int64_t k = static_cast<int64_t>(g) - slices.front().plane;
    return k >= 0 && k < static_cast<int64_t>(slices.size()) ? static_cast<int>(k) : -1;
}

int CSliceArray::GetSliceMesh(int position, CObjTriMesh& output) const
{
    output.Clear();
    auto* mesh = dynamic_cast<CObjTriMesh*>(object);
    if (!mesh || position < 0 || static_cast<size_t>(position) >= slices.size())
        return -1;
    const Slice& slice = slices[static_cast<size_t>(position)];
    output.ReserveTrianglesAndPoints(slice.count, 3 * slice.count);
    // Refilled only when the vertex count differs; otherwise the map is already all -1 from the
    // clean-up of the previous call.
    if (m_vertexMap.size() != mesh->m_vPoints.size())
        m_vertexMap.assign(mesh->m_vPoints.size(), -1);
    for (int32_t j = slice.first; j < slice.first + slice.count; ++j) {
        const CORVAMeshTri& source = mesh->m_vTriangles[static_cast<size_t>(members[static_cast<size_t>(j)])];
        int32_t corners[3];
        for (int k = 0; k < 3; ++k) {
            // Needs no range check: BuildForMesh lists no triangle with a corner outside the
            // points.
            const auto v = static_cast<size_t>(source.Corner(k));
            if (m_vertexMap[v] < 0) {
                const CORVAPt& p = mesh->m_vPoints[v];
                CORVAPt copy;
                copy.x = p.x;
                copy.y = p.y;
                copy.z = p.z;
                copy.nx = p.nx;
                copy.ny = p.ny;
                copy.nz = p.nz;
                m_vertexMap[v] = static_cast<int32_t>(output.m_vPoints.size());
                output.m_vPoints.push_back(copy);
            }
            corners[k] = m_vertexMap[v];
        }
        output.m_vTriangles.emplace_back(corners[0], corners[1], corners[2]);
    }
    // Resets just the entries this slice touched, so the cost follows the size of the slice and
    // not that of the whole mesh.
    for (int32_t j = slice.first; j < slice.first + slice.count; ++j) {
        const CORVAMeshTri& source = mesh->m_vTriangles[static_cast<size_t>(members[static_cast<size_t>(j)])];
        for (int k = 0; k < 3; ++k)
            m_vertexMap[static_cast<size_t>(source.Corner(k))] = -1;
    }
    // The reservation allowed three separate points per triangle; shared corners leave part of it
    // unused.
    output.m_vPoints.shrink_to_fit();
    output.EnsureMeshEdges();
    output.ComputeBoundingBox();
    return 0;
}

int CSliceArray::GetSliceCloud(int position, CObjPtCloud& output) const
{
    output.Clear();
    if (!object)
        return -1;
    auto* cloud = dynamic_cast<CObjPtCloud*>(object);
    // Both the type and the reported kind must match; for other objects the kind itself is the
    // return value, so a caller must compare with 0 and not just test for -1.
    if (!cloud || object->GetKind() != kindPtCloud)
        return object->GetKind();
    if (position < 0 || static_cast<size_t>(position) >= slices.size())
        return -1;
    const Slice& slice = slices[static_cast<size_t>(position)];
    output.m_vPoints.reserve(output.m_vPoints.size() + static_cast<size_t>(slice.count));
    for (int32_t j = slice.first; j < slice.first + slice.count; ++j)
        output.m_vPoints.push_back(cloud->m_vPoints[static_cast<size_t>(members[static_cast<size_t>(j)])]);
    output.ComputeBoundingBox();
    return 0;
}
