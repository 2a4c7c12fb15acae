// Building blocks of the other mesh utilities: plane-section steps, polyline
// joining, neighbourhood filtering, connected-part labelling and copying, and
// small predicates.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::mesh::CornersInRange;
using orvena::mesh::CurrentAdjacency;
using orvena::mesh::HasValidCorners;
using orvena::mesh::TriangleIndexOf;

namespace {

// Reads x, y and z as three consecutive floats, so these members of CORVAPt must stay adjacent and
// in this order. The pointer ends with the point's place in memory; growing the vector can
// invalidate it.
inline const float* Pos(const CORVAPt& p) { return &p.x; }

// Without the square root, results must be compared with squared limits.
inline float SquaredDistance(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

// Zero counts as positive, so a corner exactly on the plane has a definite side and no third case
// arises.
inline bool OnPositiveSide(float value) { return value >= 0.0f; }

// Values 0 and -1 are a crossing, 0 and 2 are not.
inline bool IsCrossed(const std::vector<float>& values, int32_t a, int32_t b)
{
    return OnPositiveSide(values[a]) != OnPositiveSide(values[b]);
}

// A section step may only read the values of the triangle's corners.
bool SectionInputValid(const CObjTriMesh& mesh, const CORVAMeshTri* tri, const std::vector<float>& values)
{
    // The order matters: the first test establishes that tri points into this mesh before the
    // second reads its corners.
    return TriangleIndexOf(mesh, tri) >= 0 && CornersInRange(mesh, *tri) && values.size() >= mesh.m_vPoints.size();
}

// Drops the caches of a cloud whose points were edited in place.
void PointsChanged(CObjPtCloud& cloud)
{
    // Needed after each edit of m_vPoints in place, because grids, average distance and centre
    // were derived from the old points.
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.m_bCenterValid = 0;
}

// The ends of two polylines that JoinPolylines compares, in its search order.
enum class JoinKind { StartStart, StartEnd, EndEnd };

// New vertex of a part copy: position and tag of the source, nothing else.
CORVAPt PartVertex(const CORVAPt& source, int32_t tag)
{
    // The tag is the caller's choice: CopyConnectedPart hands on the vertex's own tag,
    // CompactPointsFromSource the tag of a triangle.
    CORVAPt p;
    p.x = source.x;
    p.y = source.y;
    p.z = source.z;
    p.nx = p.ny = p.nz = 0.0f;
    p.colour = CORVAMeshFunc::NewPointColour;
    p.tag = tag;
    return p;
}

}   // namespace

// ---- plane-section steps ---------------------------------------------------------------

float CORVAMeshFunc::InterpolateZeroCrossing(const float* p, const float* q, float a, float b, float* outPoint) const
{
    // The magnitudes of the two values weigh the ends: a = -1 and b = 3 give w = 0.25, a quarter
    // of the way from p to q. The signs are not checked, so the caller must make sure that the
    // values lie on different sides.
    const float fa = a < 0.0f ? -a : a;
    const float fb = b < 0.0f ? -b : b;
    const float sum = fa + fb;
    // With both values zero there is no ratio, and the point falls on p.
    const float w = sum > 0.0f ? fa / sum : 0.0f;
    outPoint[0] = p[0] + (q[0] - p[0]) * w;
    outPoint[1] = p[1] + (q[1] - p[1]) * w;
    outPoint[2] = p[2] + (q[2] - p[2]) * w;
    return outPoint[2];
}

// One step of a section walk: returns the next triangle across a crossed edge, or null at the end
// of the section or on unusable input. On null, outPoint and outSlot are left as they were. The
// adjacency must already be current, since it is not built here.
CORVAMeshTri* CORVAMeshFunc::StepSectionToNeighbour(CObjTriMesh& mesh, CORVAMeshTri* tri,
                                                    const std::vector<float>& values, float* outPoint, int& outSlot)
{
    if (!SectionInputValid(mesh, tri, values))
        return nullptr;
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges)
        return nullptr;
    const int t = mesh.GetTriangleIndex(tri);
    for (int k = 0; k < 3; ++k) {
        const int32_t a = tri->Corner(k);
        const int32_t b = tri->Corner((k + 1) % 3);
        if (!IsCrossed(values, a, b))
            continue;
        CORVAMeshTri* neighbour = edges->GetNeighbour(t, k);
        if (!neighbour || neighbour->tag != SectionCrossedTag)
            continue;
        // Clearing the tag takes the neighbour out of the walk, so a closed section ends instead
        // of going round again.
        neighbour->tag = 0;
        InterpolateZeroCrossing(Pos(mesh.m_vPoints[a]), Pos(mesh.m_vPoints[b]), values[a], values[b], outPoint);
        // The slot is the edge's number in tri, not in the returned neighbour.
        outSlot = k;
        return neighbour;
    }
    return nullptr;
}

// Finds where the section leaves an end triangle: of its two crossings, the one farther from the
// reference point. Returns -1 and leaves the outputs untouched if the input is unusable or the
// triangle is not crossed.
int CORVAMeshFunc::GetSectionEndPoint(CObjTriMesh& mesh, const CORVAMeshTri* tri, const std::vector<float>& values,
                                      const float* referencePoint, float* outPoint, int& outSlot)
{
    if (!SectionInputValid(mesh, tri, values))
        return -1;
    bool crossed[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        crossed[k] = IsCrossed(values, tri->Corner(k), tri->Corner((k + 1) % 3));
        count += crossed[k] ? 1 : 0;
    }
    // Two sides per vertex value can only cross two edges or none.
    if (count != 2)
        return -1;
    // Picks the start so that the two crossed edges are first and its successor; for edges 0 and 2
    // that is 2, and the pair becomes 2, 0.
    const int first = crossed[0] && crossed[1] ? 0 : (crossed[1] && crossed[2] ? 1 : 2);
    const int pair[2] = {first, (first + 1) % 3};
    float points[2][3];
    for (int i = 0; i < 2; ++i) {
        const int32_t a = tri->Corner(pair[i]);
        const int32_t b = tri->Corner((pair[i] + 1) % 3);
        InterpolateZeroCrossing(Pos(mesh.m_vPoints[a]), Pos(mesh.m_vPoints[b]), values[a], values[b], points[i]);
    }
    // At equal distances the second crossing is taken.
    const int pick = SquaredDistance(points[0], referencePoint) > SquaredDistance(points[1], referencePoint) ? 0 : 1;
    outPoint[0] = points[pick][0];
    outPoint[1] = points[pick][1];
    outPoint[2] = points[pick][2];
    outSlot = pair[pick];
    return 0;
}

// Gives the polyline a direction that depends on the surface and the plane, not on where the walk
// began. The first two points must carry edge codes, 3 * triangle + edge, as tags. If no direction
// can be found, the cloud keeps its order.
void CORVAMeshFunc::OrientSectionPolyline(CObjTriMesh& mesh, CObjPtCloud& cloud, const float* planeNormal)
{
    if (cloud.m_vPoints.size() < 2)
        return;
    // Computed in 64 bits, as three codes per triangle can exceed the range of an int32_t.
    const int64_t codeCount = 3 * static_cast<int64_t>(mesh.m_vTriangles.size());
    const int32_t c0 = cloud.m_vPoints[0].tag;
    const int32_t c1 = cloud.m_vPoints[1].tag;
    if (c0 < 0 || c1 < 0 || c0 >= codeCount || c1 >= codeCount)
        return;
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges)
        return;
    CORVAMeshTri* t0 = &mesh.m_vTriangles[c0 / 3];
    CORVAMeshTri* t1 = &mesh.m_vTriangles[c1 / 3];
    // A code names an edge from one of its sides; the triangle on the other side is needed too,
    // because the two points may have been recorded from different sides.
    CORVAMeshTri* across0 = edges->GetNeighbour(c0 / 3, c0 % 3);
    CORVAMeshTri* across1 = edges->GetNeighbour(c1 / 3, c1 % 3);
    // The triangle the first segment runs through.
    const CORVAMeshTri* between = nullptr;
    // The first segment lies in the triangle that has both points on its edges. Codes 4 and 5 both
    // name triangle 1 and are settled at once; otherwise the triangles across the edges are
    // compared.
    if (t0 == t1)
        between = t0;
    else if (across0 == t1)
        between = t1;
    else if (across1 == t0)
        between = t0;
    else if (across0 && across0 == across1)
        between = across0;
    if (!between)
        return;
    const CORVAPt& p0 = cloud.m_vPoints[0];
    const CORVAPt& p1 = cloud.m_vPoints[1];
    const float d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    // planeNormal · (triangleNormal × d)
    const float det = m_pMathCore->Determinant3x3(planeNormal[0], planeNormal[1], planeNormal[2], between->nx,
                                                  between->ny, between->nz, d[0], d[1], d[2]);
    // With the plane normal along z and the triangle normal along x, a segment towards +y gives a
    // positive value and stays, while one towards -y is reversed. Zero leaves the order alone.
    if (det < 0.0f)
        cloud.ReverseOrder();
}

// ---- polyline helpers ------------------------------------------------------------------

void CORVAMeshFunc::JoinPolylines(std::vector<CObjPtCloud*>& clouds, float squaredGapLimit)
{
    // Clouds without points have no ends to join.
    {
        std::vector<CObjPtCloud*> kept;
        // The first empty cloud is held back and survives only if no cloud has points, so a list
        // with at least one cloud does not end up empty. Deleting the null pointer in the other
        // case does nothing.
        CObjPtCloud* firstEmpty = nullptr;
        for (CObjPtCloud* cloud : clouds) {
            if (!cloud)
                continue;
            if (!cloud->m_vPoints.empty())
                kept.push_back(cloud);
            else if (!firstEmpty)
                firstEmpty = cloud;
            else
                delete cloud;
        }
        if (kept.empty() && firstEmpty)
            kept.push_back(firstEmpty);
        else
            delete firstEmpty;
        clouds.swap(kept);
    }

    // One join (or drop) per round until a single polyline is left.
    while (clouds.size() > 1) {
        // Each round removes exactly one cloud, which guarantees the end of the loop. All pairs
        // are searched again because a join creates new ends.
        const size_t n = clouds.size();
        size_t bestB = 0, bestC = 1;
        JoinKind bestKind = JoinKind::StartStart;
        float best = SquaredDistance(Pos(clouds[0]->m_vPoints.front()), Pos(clouds[1]->m_vPoints.front()));
        for (size_t b = 0; b < n; ++b) {
            const float* startB = Pos(clouds[b]->m_vPoints.front());
            const float* endB = Pos(clouds[b]->m_vPoints.back());
            // c also runs below b: the end of b against the start of c is not among the candidates
            // and is found when the two swap roles.
            for (size_t c = 0; c < n; ++c) {
                if (c == b)
                    continue;
                const float* startC = Pos(clouds[c]->m_vPoints.front());
                const float* endC = Pos(clouds[c]->m_vPoints.back());
                const std::pair<JoinKind, float> candidates[3] = {
                    {JoinKind::StartStart, SquaredDistance(startB, startC)},
                    {JoinKind::StartEnd, SquaredDistance(startB, endC)},
                    {JoinKind::EndEnd, SquaredDistance(endB, endC)},
                };
                for (const auto& [kind, d] : candidates) {
                    // The strict comparison keeps the earliest of equally good pairs.
                    if (d < best) {
                        best = d;
                        bestB = b;
                        bestC = c;
                        bestKind = kind;
                    }
                }
            }
        }

        CObjPtCloud* b = clouds[bestB];
        CObjPtCloud* c = clouds[bestC];
        // The limit is a squared distance, so a gap of 2 is passed as 4. Zero or a negative value
        // switches the limit off.
        if (squaredGapLimit > 0.0f && best > squaredGapLimit) {
            // Too far apart: keep the polyline with more points (c on a tie).
            if (b->m_vPoints.size() > c->m_vPoints.size())
                *c = *b;
        } else if (bestKind == JoinKind::StartStart) {
            // The two starts must meet in the middle, so b goes in reversed: 1 2 3 and 4 5 6
            // become 3 2 1 4 5 6. The new cloud takes over c's place in the list and c is deleted,
            // so pointers to it held elsewhere end here.
            auto* joined = new CObjPtCloud();
            joined->m_vPoints.reserve(b->m_vPoints.size() + c->m_vPoints.size());
            joined->m_vPoints.assign(b->m_vPoints.rbegin(), b->m_vPoints.rend());
            joined->m_vPoints.insert(joined->m_vPoints.end(), c->m_vPoints.begin(), c->m_vPoints.end());
            delete c;
            clouds[bestC] = joined;
        } else {
            // The end of c meets the start of b (b follows in order) or the
            // end of b (b follows reversed).
            if (bestKind == JoinKind::StartEnd)
                c->m_vPoints.insert(c->m_vPoints.end(), b->m_vPoints.begin(), b->m_vPoints.end());
            else
                c->m_vPoints.insert(c->m_vPoints.end(), b->m_vPoints.rbegin(), b->m_vPoints.rend());
            // c was extended in place and may hold caches; the freshly built cloud above has none
            // to drop.
            PointsChanged(*c);
        }
        // Whatever the branch, b is finished: its points are in the surviving cloud or were given
        // up. The erase comes last because it shifts the indices behind bestB.
        delete b;
        clouds.erase(clouds.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}

// Tags both ends 1 and the points between them -1; a single point counts as an end. This
// overwrites edge codes, so OrientSectionPolyline has to run earlier.
void CORVAMeshFunc::MarkPolylineEnds(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* cloud : clouds) {
        if (!cloud || cloud->m_vPoints.empty())
            continue;
        for (CORVAPt& p : cloud->m_vPoints)
            p.tag = -1;
        cloud->m_vPoints.front().tag = 1;
        cloud->m_vPoints.back().tag = 1;
    }
}

// Filters the list in place and overwrites the tags of the vertices involved. A triangle stays if
// at least one corner lies within the radius; one that merely passes close to the point with its
// inside or an edge does not. The order of the list is not preserved.
void CORVAMeshFunc::KeepTrianglesNearPoint(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& triangles, const float* point,
                                           float radius)
{
    // Vertex tags: 0 not yet classified, 2 within the radius, 1 outside.
    constexpr int32_t Unclassified = 0, Outside = 1, Within = 2;
    auto usable = [&mesh](const CORVAMeshTri* tri) {
        return TriangleIndexOf(mesh, tri) >= 0 && CornersInRange(mesh, *tri);
    };
    std::vector<CORVAPt>& points = mesh.m_vPoints;
    // Old tags could look like a classification, so they are reset first. This needs its own pass:
    // with shared vertices, resetting inside the next loop would wipe out results already found.
    for (const CORVAMeshTri* tri : triangles) {
        if (!usable(tri))
            continue;
        for (int k = 0; k < 3; ++k)
            points[tri->Corner(k)].tag = Unclassified;
    }
    const float radius2 = radius * radius;
    for (const CORVAMeshTri* tri : triangles) {
        if (!usable(tri))
            continue;
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = points[tri->Corner(k)];
            // A vertex shared by several listed triangles is measured once.
            if (p.tag == Unclassified)
                p.tag = SquaredDistance(Pos(p), point) <= radius2 ? Within : Outside;
        }
    }
    for (size_t i = 0; i < triangles.size();) {
        const CORVAMeshTri* tri = triangles[i];
        const bool keep = usable(tri) && (points[tri->i0].tag == Within || points[tri->i1].tag == Within ||
                                          points[tri->i2].tag == Within);
        if (keep) {
            ++i;
        } else {
            // The last entry fills the gap and i stays put, because the moved entry has not been
            // tested yet. Null and foreign pointers are dropped the same way.
            triangles[i] = triangles.back();
            triangles.pop_back();
        }
    }
}

// ---- connected parts ---------------------------------------------------------------------

int CORVAMeshFunc::LabelEdgeConnectedPart(CObjTriMesh& mesh, int label, std::vector<CORVAMeshTri*>& seeds)
{
    // Triangles the label may spread to must carry this value beforehand; a different tag stops
    // the spread like a border.
    constexpr int32_t NotLabelled = -1;
    CORVAMeshEdges* edges = label == NotLabelled ? nullptr : CurrentAdjacency(mesh);
    if (!edges) {
        // Labelling with the "not labelled" value would push the same
        // triangles forever.
        seeds.clear();
        return -1;
    }
    // A neighbour is labelled when it is pushed, so that it is pushed once;
    // the labelled set is the same as labelling each triangle when popped.
    CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    const size_t count = mesh.m_vTriangles.size();
    const int32_t* neighbours = edges->m_vNeighbours.data();
    while (!seeds.empty()) {
        // The seed list doubles as the work stack, which avoids deep recursion on large parts and
        // leaves the list empty on return.
        CORVAMeshTri* tri = seeds.back();
        seeds.pop_back();
        // Seeds that are not triangles of this mesh are passed over.
        if (!tri || tri < triangles || tri >= triangles + count)
            continue;
        const size_t t = static_cast<size_t>(tri - triangles);
        // A seed takes the label whatever its tag was; the check for -1 applies to neighbours.
        tri->tag = label;
        for (int k = 0; k < 3; ++k) {
            // The table holds three entries per triangle, so edge 2 of triangle 5 is entry 17; a
            // negative entry means there is no neighbour to visit.
            const int32_t n = neighbours[3 * t + static_cast<size_t>(k)];
            if (n >= 0 && triangles[n].tag == NotLabelled) {
                triangles[n].tag = label;
                seeds.push_back(triangles + n);
            }
        }
    }
    return 0;
}

namespace {

// Shared body of the two part copies. Triangles tagged 1 may still join the
// part; a triangle is tagged 0 when it is pushed, so it is copied once.
int CopyConnectedPart(CObjTriMesh& mesh, CObjTriMesh& outMesh, std::vector<CORVAMeshTri*>& seeds, bool acrossVertices)
{
    // Seeds should come in with a tag other than 1: a seed is not retagged when popped, so one
    // still tagged 1 would be pushed again by a neighbour and copied twice.
    constexpr int32_t Unvisited = 1, Visited = 0;
    // Copying a mesh into itself is refused, as the loop would append to the arrays it reads.
    CORVAMeshEdges* edges = &outMesh == &mesh ? nullptr : CurrentAdjacency(mesh);
    if (!edges) {
        seeds.clear();
        return -1;
    }
    // The output is not cleared; the part is added behind what it already holds, and its caches no
    // longer fit.
    outMesh.DeleteMeshEdges();
    outMesh.DeleteMeshGrid();
    // Maps source vertices to output vertices. It grows with the part, not with the mesh, which
    // suits many small parts.
    std::unordered_map<int32_t, int32_t> newIndex;
    while (!seeds.empty()) {
        CORVAMeshTri* tri = seeds.back();
        seeds.pop_back();
        const int t = TriangleIndexOf(mesh, tri);
        if (t < 0 || !CornersInRange(mesh, *tri))
            continue;
        CORVAMeshTri copy;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri->Corner(k);
            // The offered index is the place of the next output point and counts only if the
            // vertex is new. If the output holds 7 points, a first visit to vertex 40 gives it
            // index 7, and later triangles find the same 7.
            auto [it, added] = newIndex.try_emplace(v, static_cast<int32_t>(outMesh.m_vPoints.size()));
            if (added)
                outMesh.m_vPoints.push_back(PartVertex(mesh.m_vPoints[v], mesh.m_vPoints[v].tag));
            copy.SetCorner(k, it->second);
        }
        // Normals are left at zero, so a caller that needs them has to compute them afterwards.
        copy.nx = copy.ny = copy.nz = 0.0f;
        copy.tag = 0;
        outMesh.m_vTriangles.push_back(copy);

        if (!acrossVertices) {
            for (int k = 0; k < 3; ++k) {
                CORVAMeshTri* neighbour = edges->GetNeighbour(t, k);
                if (neighbour && neighbour->tag == Unvisited) {
                    neighbour->tag = Visited;
                    seeds.push_back(neighbour);
                }
            }
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            CORVAMeshTri* const* around = nullptr;
            // Goes through the triangles around each corner, which also reaches those that share
            // just this one vertex.
            const int count = edges->GetVertexTriangleList(tri->Corner(k), around);
            for (int i = 0; i < count; ++i) {
                CORVAMeshTri* other = around[i];
                if (other->tag == Unvisited) {
                    other->tag = Visited;
                    seeds.push_back(other);
                }
            }
        }
    }
    return 0;
}

}   // namespace

// Surfaces that touch in a single vertex count as separate parts here.
int CORVAMeshFunc::CopyEdgeConnectedPart(CObjTriMesh& mesh, CObjTriMesh& outMesh, std::vector<CORVAMeshTri*>& seeds)
{
    return CopyConnectedPart(mesh, outMesh, seeds, false);
}

// A common vertex is enough to belong to the same part, so the result can be larger than with
// CopyEdgeConnectedPart.
int CORVAMeshFunc::CopyVertexConnectedPart(CObjTriMesh& mesh, CObjTriMesh& outMesh, std::vector<CORVAMeshTri*>& seeds)
{
    return CopyConnectedPart(mesh, outMesh, seeds, true);
}

// The triangles of mesh still index the source's points; they get a point list of their own,
// holding just the vertices they use in order of first use. Corners (5, 9, 7) and (9, 7, 2) become
// (0, 1, 2) and (1, 2, 3) with four points.
int CORVAMeshFunc::CompactPointsFromSource(const CObjTriMesh& sourceMesh, CObjTriMesh& mesh)
{
    const uint32_t sourceCount = static_cast<uint32_t>(sourceMesh.m_vPoints.size());
    // Checks every corner before anything is changed, so -1 leaves the mesh as it was. The
    // unsigned cast turns a negative index into a huge one, and a single comparison covers both
    // ends.
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            if (static_cast<uint32_t>(tri.Corner(k)) >= sourceCount)
                return -1;
        }
    }
    // Reads only the source's points until the swap, so the source may be
    // the mesh itself.
    std::vector<int32_t> newIndex(sourceCount, -1);
    std::vector<CORVAPt> points;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            if (newIndex[v] < 0) {
                newIndex[v] = static_cast<int32_t>(points.size());
                // The point takes the tag of the first triangle that uses it; later triangles do
                // not alter it.
                points.push_back(PartVertex(sourceMesh.m_vPoints[v], tri.tag));
            }
            tri.SetCorner(k, newIndex[v]);
        }
    }
    mesh.m_vPoints.swap(points);
    // Edges, grid and centre were built for the old numbering and point set.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_bCenterValid = 0;
    return 0;
}

// ---- predicates and small tools ----------------------------------------------------------

bool CORVAMeshFunc::IsSamePosition(const CORVAPt& pointA, const CORVAPt& pointB) const
{
    // Exact comparison without a tolerance: points that differ by rounding are different, and a
    // NaN coordinate matches nothing.
    return pointA.x == pointB.x && pointA.y == pointB.y && pointA.z == pointB.z;
}

// Two triangles are redundant if they have the same three vertices or three vertices at the same
// positions. The order of the corners does not matter, so opposite windings count as well.
bool CORVAMeshFunc::IsRedundantTrianglePair(const CObjTriMesh& mesh, const CORVAMeshTri* triangleA,
                                            const CORVAMeshTri* triangleB) const
{
    if (!triangleA || !triangleB || !CornersInRange(mesh, *triangleA) || !CornersInRange(mesh, *triangleB))
        return false;
    const CORVAMeshTri& a = *triangleA;
    const CORVAMeshTri& b = *triangleB;
    auto inB = [&b](int32_t v) { return v == b.i0 || v == b.i1 || v == b.i2; };
    // Without this test a triangle (1, 1, 2) would pass as a copy of (1, 2, 3), because each of
    // its corners occurs there.
    const bool distinctIndices = a.i0 != a.i1 && a.i1 != a.i2 && a.i0 != a.i2;
    if (distinctIndices && inB(a.i0) && inB(a.i1) && inB(a.i2))
        return true;

    const std::vector<CORVAPt>& p = mesh.m_vPoints;
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& corner = p[a.Corner(k)];
        if (!IsSamePosition(corner, p[b.i0]) && !IsSamePosition(corner, p[b.i1]) && !IsSamePosition(corner, p[b.i2]))
            return false;
    }
    // If a's corners are three different positions and each was found in b, then b has no other
    // position. A collapsed a could match just a part of b and is turned down.
    return !IsSamePosition(p[a.i0], p[a.i1]) && !IsSamePosition(p[a.i1], p[a.i2]) && !IsSamePosition(p[a.i0], p[a.i2]);
}

// Gives each point to the cloud whose index is the tag of the nearest triangle, and returns how
// many points were placed. The mesh must already have its grid; without one of its own the result
// is -1 and no point is handled.
int CORVAMeshFunc::AssignPointsToPartClouds(CObjTriMesh& mesh, const std::vector<CORVAPoint*>& points,
                                            float maxDistance, std::vector<CObjPointCloud*>& partClouds)
{
    const CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    if (!grid || grid->GetMesh() != &mesh)
        return -1;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const int64_t count = static_cast<int64_t>(points.size());
    int assigned = 0;
    for (int64_t i = 0; i < count; ++i) {
        // The cancel answer is not used: the assignment always runs through.
        app->SetProgress(static_cast<int>(1000 * i / count));
        const CORVAPoint* point = points[static_cast<size_t>(i)];
        if (!point)
            continue;
        const float q[3] = {point->x, point->y, point->z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* nearest = grid->FindNearestTriangle(q, maxDistance, s, t, distance, location, false);
        if (!nearest)
            continue;
        const int32_t part = nearest->tag;
        // Triangles without a part, such as those still tagged -1, and parts without a cloud take
        // no points.
        if (part < 0 || static_cast<size_t>(part) >= partClouds.size() || !partClouds[part])
            continue;
        partClouds[part]->AddNewPoint(q[0], q[1], q[2]);
        ++assigned;
    }
    app->SetProgress(0);
    return assigned;
}

// Replaces the mesh's grid by one with the given cell size and logs its statistics. Returns -1 for
// invalid corners, before a grid is built, or if none could be made.
int CORVAMeshFunc::RebuildMeshGridAndLog(CObjTriMesh& mesh, float cellSize)
{
    if (!HasValidCorners(mesh))
        return -1;
    CORVAMeshGrid* grid = mesh.BuildMeshGrid(cellSize);
    if (!grid)
        return -1;
    // The statistics go to this object's log.
    CORVAMonitor* gridMonitor = grid->m_pMonitor;
    grid->m_pMonitor = m_pMonitor;
    grid->PrintStatistics();
    // The grid stays with the mesh after this call, so it gets its own monitor back instead of
    // keeping a pointer to this object's.
    grid->m_pMonitor = gridMonitor;
    return 0;
}
