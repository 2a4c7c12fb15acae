// Region freeforming of an anatomic crown: region values, border, weights,
// the drag and the snapshots.

#include "restorations/telescopic/CCastTelCrownFreeform.h"

#include <algorithm>
#include <cmath>

#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// Works out from tag bits which region of a crown a triangle or a ray hits, and drags that region
// softly. CollectRegionWeights hands over to one of three collectors, which list the region's
// vertices with a weight and their index; MoveRegion writes start position plus weighted shift
// back into the crown, so one list serves a whole drag. Weights come from the distance to a border
// or reference cloud and, for parts, also to the hit point. Moving drops the triangle grid, which
// RegionAlongRay or RebuildGrid brings back. The snapshot functions keep a linear history. The
// functions are static, and all state passes through the arguments.
float Distance(const CORVAPt& point, const float other[3])
{
    const float dx = point.x - other[0], dy = point.y - other[1], dz = point.z - other[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The one bit of `bits` that all three tags hold, or 0 for none or several.
int32_t SingleCommonBit(const int32_t* bits, int count, int32_t tag0, int32_t tag1, int32_t tag2)
{
    int32_t found = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t b = bits[i];
        if ((tag0 & b) && (tag1 & b) && (tag2 & b)) {
            // A second shared bit makes the triangle ambiguous: tags 0x60, 0x60, 0x60 share 0x20
            // and 0x40 and give 0, while 0x60, 0x20, 0x20 share only 0x20 and give 0x20.
            if (found)
                return 0;
            found = b;
        }
    }
    return found;
}

// A region bit outside the mask makes this false for every tag, because the left side can then
// never equal region. Region 2 with mask 0x1E and tag 0x802 gives 2 == 2, true.
bool HoldsRegion(int32_t tag, int32_t region, int32_t mask) { return (region & mask & tag) == region; }

// The grid that CollectRegionBorder and PrepareReferenceCloud build: cell 3 x
// the average point distance, but never below a quarter of the reach, so that
// a vertex with no border point within the reach (the region's middle) looks
// through a few hundred cells rather than tens of thousands; the reach when
// the cloud has no spacing (a single point).
void BuildSearchGrid(CObjPtCloud& cloud, float reach)
{
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    // With spacing 0.2 and reach 4 the cell is max(0.6, 1.0) = 1.0; with spacing 0.5 it is 1.5.
    cloud.GetCloudGrid(spacing > 0.0f ? std::max(3.0f * spacing, 0.25f * reach) : reach);
}

// A copy of the crown vertex for the weighted list, tagged with its index.
CORVAPt WeightedPoint(const CORVAPt& vertex, int index, float weight)
{
    CORVAPt point = vertex;
    // From here the copy's normal is no normal any more, and its region bits are overwritten by
    // the index; MoveRegion reads nx and tag in this sense.
    point.nx = weight;
    point.ny = 0.0f;
    point.nz = 0.0f;
    point.tag = index;
    return point;
}

}   // namespace

float CCastTelCrownFreeform::SmoothStep(float t)
{
    // Negated so that NaN, for which every comparison is false, also ends here.
    if (!(t > 0.0f))
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    // The slope is 0 at both ends, so the weight runs into its neighbourhood without a kink. t =
    // 0.25 gives 0.0625 * 2.5 = 0.15625, t = 0.5 gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

int CCastTelCrownFreeform::RegionOfTags(Mode mode, int32_t tag0, int32_t tag1, int32_t tag2)
{
    switch (mode) {
    case Mode::Cusps: {
        const int32_t bit = SingleCommonBit(CuspBits, 6, tag0, tag1, tag2);
        // No bit must become -1 here, since 0 already means the complete crown.
        return bit ? bit : -1;
    }
    case Mode::Parts: {
        const int32_t bit = SingleCommonBit(PartHoverBits, 4, tag0, tag1, tag2);
        // The shift turns a hover bit into the bit that PartMask covers: 0x1000 >> 10 = 4.
        return bit ? bit >> PartHoverShift : -1;
    }
    case Mode::Complete:
        break;
    }
    return 0;
}

int CCastTelCrownFreeform::RegionOfTriangle(const CObjTriMesh& crown, int triangle, Mode mode)
{
    if (triangle < 0 || triangle >= crown.GetNumTriangles())
        return -1;
    const CORVAMeshTri& t = crown.m_vTriangles[triangle];
    const int points = crown.GetNumPoints();
    // Checked before the tags are read, so a corner index outside the point list gives no region
    // instead of an access beyond the vector.
    if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= points || t.i1 >= points || t.i2 >= points)
        return -1;
    return RegionOfTags(mode, crown.m_vPoints[t.i0].tag, crown.m_vPoints[t.i1].tag, crown.m_vPoints[t.i2].tag);
}

int CCastTelCrownFreeform::RegionAlongRay(CObjTriMesh& crown, Mode mode, const float origin[3],
                                          const float direction[3], float hitPoint[3])
{
    if (crown.GetNumTriangles() == 0)
        return -1;
    // A grid dropped by a drag is rebuilt over the crown as it is now.
    if (!crown.m_pMeshGrid)
        crown.ComputeBoundingBox();
    CORVAMeshGrid* grid = crown.GetMeshGrid(crown.GetAverageEdgeLength());
    if (!grid)
        return -1;
    int triangle = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    grid->IntersectRay(origin, direction, triangle, hit, nullptr);
    if (triangle < 0)
        return -1;
    // Written before the region is known: a hit on a triangle without a single region returns -1,
    // yet hitPoint is set.
    std::copy(hit, hit + 3, hitPoint);
    return RegionOfTriangle(crown, triangle, mode);
}

// Copies the region's triangles into a mesh of their own. An edge without a neighbour there is an
// edge of the region, even where the crown itself continues beyond it.
void CCastTelCrownFreeform::CollectRegionBorder(const CObjTriMesh& crown, int region, int32_t mask,
                                                const float hitPoint[3], CObjPtCloud& border)
{
    border.Clear();
    // The region mesh: the qualifying triangles over their own vertices.
    CObjTriMesh part;
    // Crown index to region index, -1 until a vertex is first used. Each vertex is copied once, so
    // neighbouring triangles keep sharing their corner indices.
    std::vector<int32_t> newIndex(crown.m_vPoints.size(), -1);
    const int32_t points = crown.GetNumPoints();
    for (const CORVAMeshTri& t : crown.m_vTriangles) {
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const int32_t v = t.Corner(k);
            inside = v >= 0 && v < points && HoldsRegion(crown.m_vPoints[v].tag, region, mask);
        }
        if (!inside)
            continue;
        CORVAMeshTri copy = t;
        for (int k = 0; k < 3; ++k) {
            int32_t& index = newIndex[t.Corner(k)];
            if (index < 0) {
                index = part.GetNumPoints();
                part.AddVertex(crown.m_vPoints[t.Corner(k)]);
            }
            copy.SetCorner(k, index);
        }
        part.m_vTriangles.push_back(copy);
    }
    if (part.GetNumTriangles() == 0)
        return;
    part.ComputeBoundingBox();
    part.EnsureMeshEdges();
    const CORVAMeshEdges* edges = part.GetMeshEdges();
    std::vector<char> taken(part.m_vPoints.size(), 0);
    for (int t = 0; t < part.GetNumTriangles(); ++t) {
        for (int j = 0; j < 3; ++j) {
            // An open edge contributes its corner number j; taken keeps a vertex from being
            // entered twice when several open edges name it.
            if (edges->GetNeighbourIndex(t, j) >= 0)
                continue;
            const int32_t v = part.m_vTriangles[t].Corner(j);
            if (!taken[v]) {
                taken[v] = 1;
                border.AddPoint(part.m_vPoints[v]);
            }
        }
    }
    // A region closed in itself has no open edge. The border then stays empty and without a grid,
    // which BorderWeight answers with 1 and CollectPartWeights with radius 0.
    if (border.GetNumPoints() == 0)
        return;
    // The cusps come here too, so their grid is also sized from PartBorderReach; the reach that
    // limits the search is passed separately in BorderWeight.
    BuildSearchGrid(border, PartBorderReach);
    float nearest = Distance(border.m_vPoints[0], hitPoint), farthest = nearest;
    for (const CORVAPt& p : border.m_vPoints) {
        const float d = Distance(p, hitPoint);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    CORVAPt& first = border.m_vPoints[0];
    first.nx = nearest;
    first.ny = farthest;
    // CollectPartWeights uses this as its fall-off radius: an area of 100 gives 0.5 * 10 = 5.
    first.nz = 0.5f * std::sqrt(orvena::objects::ComputeSurfaceArea(part));
}

float CCastTelCrownFreeform::BorderWeight(const CORVAPt& point, const CObjPtCloud& cloud, float reach)
{
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    // A cloud whose grid was never built counts like an empty one: the weight is 1 right up to the
    // border, with no error.
    if (cloud.GetNumPoints() == 0 || !grid)
        return 1.0f;
    const CORVAPt* nearest = grid->FindNearestPoint(point.x, point.y, point.z, reach);
    if (!nearest)
        return 1.0f;
    const float at[3] = {nearest->x, nearest->y, nearest->z};
    // On a cloud point the weight is 0; 2 away with a reach of 4 it is S(0.5) = 0.5. At the full
    // reach it becomes 1, which meets the value returned when nothing is near.
    return SmoothStep(Distance(point, at) / reach);
}

float CCastTelCrownFreeform::PartWeight(const CORVAPt& point, const float hitPoint[3], float radius)
{
    if (!(radius > 0.0f))
        return 0.0f;
    // The hit point itself gets 1; at distance 1.25 with radius 5 the result is S(0.75) = 0.84375,
    // and from the radius on it is 0.
    return SmoothStep(std::max(0.0f, 1.0f - Distance(point, hitPoint) / radius));
}

void CCastTelCrownFreeform::PrepareReferenceCloud(CObjPtCloud& reference)
{
    if (reference.GetNumPoints() > 0)
        BuildSearchGrid(reference, CompleteReach);
}

void CCastTelCrownFreeform::CollectRegionWeights(const CObjTriMesh& crown, Mode mode, int region,
                                                 const float hitPoint[3], CObjPtCloud& reference, CObjPtCloud& weights)
{
    // Emptied before the region is tested, so that no list of an earlier drag survives a start
    // outside every region.
    weights.Clear();
    if (region < 0)
        return;
    switch (mode) {
    case Mode::Cusps:
        CollectCuspWeights(crown, region, hitPoint, weights);
        break;
    case Mode::Parts:
        CollectPartWeights(crown, region, hitPoint, weights);
        break;
    case Mode::Complete:
        CollectCompleteWeights(crown, reference, weights);
        break;
    }
}

void CCastTelCrownFreeform::CollectCuspWeights(const CObjTriMesh& crown, int region, const float hitPoint[3],
                                               CObjPtCloud& weights)
{
    weights.Clear();
    CObjPtCloud border;
    CollectRegionBorder(crown, region, CuspMask, hitPoint, border);
    for (int i = 0; i < crown.GetNumPoints(); ++i) {
        const CORVAPt& p = crown.m_vPoints[i];
        // One shared bit is enough, so a vertex between two cusps is listed as well. Vertices on
        // the border are at distance 0 and get weight 0, which holds the rim in place.
        if ((p.tag & region) == region)
            weights.AddPoint(WeightedPoint(p, i, MaxWeight * BorderWeight(p, border, CuspBorderReach)));
    }
}

void CCastTelCrownFreeform::CollectCompleteWeights(const CObjTriMesh& crown, CObjPtCloud& reference,
                                                   CObjPtCloud& weights)
{
    weights.Clear();
    if (reference.GetNumPoints() > 0 && !reference.GetCachedCloudGrid())
        PrepareReferenceCloud(reference);
    for (int i = 0; i < crown.GetNumPoints(); ++i) {
        const CORVAPt& p = crown.m_vPoints[i];
        // Leaving out tags 0 and 1 keeps the inner part and its seam from moving. A vertex 2.5
        // from the nearest reference point gets 0.5 * S(0.5) = 0.25.
        if (p.tag > 1)
            weights.AddPoint(WeightedPoint(p, i, MaxWeight * BorderWeight(p, reference, CompleteReach)));
    }
}

void CCastTelCrownFreeform::CollectPartWeights(const CObjTriMesh& crown, int region, const float hitPoint[3],
                                               CObjPtCloud& weights)
{
    weights.Clear();
    CObjPtCloud border;
    CollectRegionBorder(crown, region, PartMask, hitPoint, border);
    // Without border points the part has no extent to fall off over: R = 0
    // gives every vertex weight 0.
    const float radius = border.GetNumPoints() > 0 ? border.m_vPoints[0].nz : 0.0f;
    for (int i = 0; i < crown.GetNumPoints(); ++i) {
        const CORVAPt& p = crown.m_vPoints[i];
        if (!HoldsRegion(p.tag, region, PartMask))
            continue;
        const float h = BorderWeight(p, border, PartBorderReach);
        // Both fall-offs must be high for a vertex to follow: 2 from the border and half a radius
        // from the hit point give 0.5 * 0.5 * 0.5 = 0.125.
        weights.AddPoint(WeightedPoint(p, i, MaxWeight * h * PartWeight(p, hitPoint, radius)));
    }
}

void CCastTelCrownFreeform::MoveRegion(CObjTriMesh& crown, const CObjPtCloud& weights, const float shift[3])
{
    const int points = crown.GetNumPoints();
    for (const CORVAPt& e : weights.m_vPoints) {
        if (e.tag < 0 || e.tag >= points)
            continue;
        CORVAPt& v = crown.m_vPoints[e.tag];
        // Set from the listed start position, not added to v, so shift has to be the whole way
        // since the drag began, not the last mouse step.
        v.x = e.x + e.nx * shift[0];
        v.y = e.y + e.nx * shift[1];
        v.z = e.z + e.nx * shift[2];
    }
    crown.UpdateNormals(false);
    // The grid still describes the old positions; dropping it is enough here, as RegionAlongRay
    // builds one when it finds none.
    crown.DeleteMeshGrid();
    crown.m_bCenterValid = 0;
}

void CCastTelCrownFreeform::RebuildGrid(CObjTriMesh& crown)
{
    crown.ComputeBoundingBox();
    // The edge length is measured anew first, since it sets the cell size of the grid built next.
    crown.ComputeAverageEdgeLength();
    crown.BuildMeshGrid(crown.GetAverageEdgeLength());
}

void CCastTelCrownFreeform::AppendSnapshot(std::vector<CObjTriMesh>& history, int& historyPos, const CObjTriMesh& crown)
{
    // The clamp keeps the erase inside the list. With five snapshots and historyPos 3, the last
    // two go, the copy becomes the fourth and historyPos 4.
    const size_t kept = static_cast<size_t>(std::clamp(historyPos, 0, static_cast<int>(history.size())));
    history.erase(history.begin() + static_cast<std::ptrdiff_t>(kept), history.end());
    history.emplace_back();
    CObjTriMesh& snapshot = history.back();
    // Only points, triangles and the box enter the history; the crown's edges and grid are not
    // carried along.
    snapshot.m_vPoints = crown.m_vPoints;
    snapshot.m_vTriangles = crown.m_vTriangles;
    snapshot.ComputeBoundingBox();
    historyPos = static_cast<int>(history.size());
}

namespace {

void RestoreSnapshot(const CObjTriMesh& snapshot, CObjTriMesh& crown)
{
    crown.m_vPoints = snapshot.m_vPoints;
    crown.m_vTriangles = snapshot.m_vTriangles;
    // Edges and grid belong to the replaced triangles, so both go before the new grid is built
    // over the restored points.
    crown.DeleteMeshEdges();
    crown.DeleteMeshGrid();
    crown.UpdateNormals(false);
    crown.m_bCenterValid = 0;
    CCastTelCrownFreeform::RebuildGrid(crown);
}

}   // namespace

bool CCastTelCrownFreeform::CanStepBack(const std::vector<CObjTriMesh>& history, int historyPos)
{
    // At 1 the first snapshot is the current one and nothing lies before it.
    return historyPos >= 2 && historyPos <= static_cast<int>(history.size());
}

bool CCastTelCrownFreeform::CanStepForward(const std::vector<CObjTriMesh>& history, int historyPos)
{
    return historyPos >= 0 && historyPos < static_cast<int>(history.size());
}

bool CCastTelCrownFreeform::StepBack(const std::vector<CObjTriMesh>& history, int& historyPos, CObjTriMesh& crown)
{
    if (!CanStepBack(history, historyPos))
        return false;
    // historyPos counts from 1, so the current snapshot has index historyPos - 1 and the previous
    // one historyPos - 2: from 3, index 1 is restored and historyPos becomes 2.
    RestoreSnapshot(history[static_cast<size_t>(historyPos - 2)], crown);
    --historyPos;
    return true;
}

bool CCastTelCrownFreeform::StepForward(const std::vector<CObjTriMesh>& history, int& historyPos, CObjTriMesh& crown)
{
    if (!CanStepForward(history, historyPos))
        return false;
    // The index of the next snapshot equals historyPos: from 2, index 2, the third one, is
    // restored.
    RestoreSnapshot(history[static_cast<size_t>(historyPos)], crown);
    ++historyPos;
    return true;
}
