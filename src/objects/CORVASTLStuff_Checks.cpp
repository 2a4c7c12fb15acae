/*
 * Checks the topology and shape of triangle clouds, welds and smooths them, and builds them from
 * meshes. The edge checks rest on the triangle list of each point: the triangles on an edge are
 * those found in the lists of both its ends, so these lists must be complete before a check runs.
 * The separate-object check walks triangle neighbours instead, with the triangle's index as its
 * visited mark. Results go back as text, and defects are drawn only when a view was found.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CObjTriangCloudGrid.h"

namespace {

constexpr float kOpenEdgeWidth = 3.0f;
constexpr int kOpenEdgeColour = 4;
constexpr int kCrowdedEdgeColour = 3;
constexpr float kDegenerateWidth = 2.0f;
constexpr int kDegenerateColour = 2;

bool Lists(const CSTLDuplexPoint& p, const CSTLDuplexTriangle* t)
{
    return std::find(p.triangles.begin(), p.triangles.end(), t) != p.triangles.end();
}

std::string Format(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

float Distance(const CSTLDuplexPoint& p, const CSTLDuplexPoint& q)
{
    const double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y,
                 dz = static_cast<double>(p.z) - q.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}   // namespace

// An inner edge of a closed surface gives 2, a border edge 1: the triangle whose edge is tested
// stands in both lists and is counted too.
int CORVASTLStuff::CountSharedTriangles(const CSTLDuplexPoint& P, const CSTLDuplexPoint& Q)
{
    int count = 0;
    for (const CSTLDuplexTriangle* t : P.triangles)
        if (Lists(Q, t))
            ++count;
    return count;
}

bool CORVASTLStuff::IsEdgeConsistent(const CSTLDuplexTriangle& triangle, const CSTLDuplexPoint& P,
                                     const CSTLDuplexPoint& Q)
{
    for (const CSTLDuplexTriangle* t : P.triangles) {
        if (t == &triangle || !Lists(Q, t))
            continue;
        const CSTLDuplexPoint *a = t->pA, *b = t->pB, *c = t->pC;
        // The corners run a, b, c and back to a, so these three cases are an edge run from Q to P.
        // For triangle (1, 2, 3) and its edge 1 to 2, a neighbour (2, 1, 4) has Q as a and P as b
        // and gives true, while (1, 2, 4) gives false.
        return (&P == a && &Q == c) || (&P == b && &Q == a) || (&P == c && &Q == b);
    }
    return true;
}

float CORVASTLStuff::TriangleQuality(const CSTLDuplexPoint& A, const CSTLDuplexPoint& B, const CSTLDuplexPoint& C)
{
    const float a = Distance(B, C), b = Distance(A, C), c = Distance(A, B);
    const float longest = std::max({a, b, c});
    // Written as a negation so that a longest side that is not a number also returns 0, ahead of
    // the divisions by s and longest.
    if (!(longest > 0.0f))
        return 0.0f;
    const float s = 0.5f * (a + b + c);
    // Sides 3, 4 and 5 give s = 6 and sqrt(3 * 2 * 1 / 6) / 5 = 0.2; the greatest value, about
    // 0.289, belongs to the equilateral triangle. Rounding can turn a factor of a nearly flat
    // triangle negative, and fabs keeps the root real.
    return std::sqrt(std::fabs((s - a) * (s - b) * (s - c) / s)) / longest;
}

std::string CORVASTLStuff::CheckNormals(const CObjTriangCloud& cloud)
{
    int inconsistent = 0;
    for (const CSTLDuplexTriangle* t : *cloud.m_pTriangles) {
        const CSTLDuplexPoint* corners[3] = {t->pA, t->pB, t->pC};
        int badEdges = 0;
        for (int k = 0; k < 3; ++k) {
            const CSTLDuplexPoint& P = *corners[k];
            const CSTLDuplexPoint& Q = *corners[(k + 1) % 3];
            const int n = CountSharedTriangles(P, Q);
            // Such an edge ends the check and drops the count so far, as IsEdgeConsistent looks at
            // just one other triangle and could not settle it.
            if (n > 2)
                return "Normals might be consistent";
            if (n == 2 && !IsEdgeConsistent(*t, P, Q))
                ++badEdges;
        }
        // Asking for all three edges singles out the flipped triangle: in a tetrahedron with one
        // face reversed, that face has three bad edges and the others one each, so the count is 1.
        // A triangle with a border edge cannot reach three.
        if (badEdges == 3)
            ++inconsistent;
    }
    if (inconsistent == 0)
        return "Consistent normals";
    return Format("%d inconsistent normal(s)", inconsistent);
}

std::string CORVASTLStuff::CheckOpenEdges(const CObjTriangCloud& cloud, int show)
{
    CORVAView* view = show == 1 ? orvena::document::ActiveViewOf(*this) : nullptr;
    int open = 0, crowded = 0;
    for (const CSTLDuplexTriangle* t : *cloud.m_pTriangles) {
        const CSTLDuplexPoint* edges[3][2] = {{t->pA, t->pB}, {t->pB, t->pC}, {t->pA, t->pC}};
        for (const auto& edge : edges) {
            const int n = CountSharedTriangles(*edge[0], *edge[1]);
            if (n < 2) {
                ++open;
                if (view)
                    view->AddMarkerEdge(*edge[0], *edge[1], kOpenEdgeWidth, kOpenEdgeColour);
            } else if (n > 2) {
                ++crowded;
                if (view)
                    view->AddMarkerEdge(*edge[0], *edge[1], kOpenEdgeWidth, kCrowdedEdgeColour);
            }
        }
    }
    std::string text = Format("%i open edges", open);
    if (crowded != 0)
        text += Format(" + %i edges connected to >2 triangles", crowded);
    return text;
}

std::string CORVASTLStuff::CheckOverlaps(const CObjTriangCloud&, float) { return "Overlapping-check still to do!"; }

std::string CORVASTLStuff::CheckRedundantTriangles(const CObjTriangCloud& cloud)
{
    int count = 0;
    for (const CSTLDuplexTriangle* t : *cloud.m_pTriangles) {
        for (const CSTLDuplexTriangle* other : t->pA->triangles) {
            // Corner order plays no part, so a copy with reversed winding counts too. The break
            // counts t once however many copies it has.
            if (other != t && Lists(*t->pB, other) && Lists(*t->pC, other)) {
                ++count;
                break;
            }
        }
    }
    return Format("%i redundant triangles", count / 2);
}

std::string CORVASTLStuff::CheckDegeneratedTriangles(const CObjTriangCloud& cloud, float threshold, int show)
{
    CORVAView* view = show == 1 ? orvena::document::ActiveViewOf(*this) : nullptr;
    int count = 0;
    for (const CSTLDuplexTriangle* t : *cloud.m_pTriangles) {
        if (!(TriangleQuality(*t->pA, *t->pB, *t->pC) < threshold))
            continue;
        ++count;
        if (view) {
            view->AddMarkerEdge(*t->pA, *t->pB, kDegenerateWidth, kDegenerateColour);
            view->AddMarkerEdge(*t->pB, *t->pC, kDegenerateWidth, kDegenerateColour);
            view->AddMarkerEdge(*t->pC, *t->pA, kDegenerateWidth, kDegenerateColour);
        }
    }
    if (count == 0)
        return "No degenerated triangles";
    if (count == 1)
        return "One degenerated triangle";
    return Format("%i degenerated triangles", count);
}

std::string CORVASTLStuff::CheckSeparateObjects(CObjTriangCloud& cloud)
{
    // Index 1 means not yet visited. All triangles have to be marked before the first walk, and
    // whatever the field held is overwritten.
    for (CSTLDuplexTriangle* t : *cloud.m_pTriangles)
        t->index = 1;
    int objects = 0;
    std::vector<CSTLDuplexTriangle*> stack;
    for (CSTLDuplexTriangle* seed : *cloud.m_pTriangles) {
        if (seed->index != 1)
            continue;
        ++objects;
        seed->index = 0;
        stack.push_back(seed);
        while (!stack.empty()) {
            CSTLDuplexTriangle* t = stack.back();
            stack.pop_back();
            for (CSTLDuplexTriangle* n : {t->GetNeighbourAB(), t->GetNeighbourBC(), t->GetNeighbourCA()}) {
                if (n && n->index == 1) {
                    // Clearing the mark on pushing, not on popping, puts a triangle on the stack
                    // at most once even when several neighbours lead to it.
                    n->index = 0;
                    stack.push_back(n);
                }
            }
        }
    }
    if (objects == 0)
        return "No object found";
    if (objects == 1)
        return "1 single object found";
    return Format("%i seperate objects found", objects);
}

void CORVASTLStuff::OnCleanTriangleClouds(const std::vector<CORVAObject*>& selection)
{
    const orvena::document::ObjectCommand command{.undoLabel = "Cleaning", .copiesDisplayMode = true};
    orvena::document::RunObjectCommand<CObjTriangCloud>(*this, command, selection,
                                                        [this](
                                                            CObjTriangCloud& source) -> std::unique_ptr<CORVAObject> {
                                                            auto welded = std::make_unique<CObjTriangCloud>(0, true);
                                                            if (MergeCoincidentPoints(source, *welded) != 0)
                                                                return nullptr;
                                                            return welded;
                                                        });
    // MergeCoincidentPoints hands the surviving points to the welded cloud and leaves the source
    // only those merged away, so an undo step holding the source could not bring the old soup
    // back.
    if (m_pDoc)
        m_pDoc->m_Undo.Clear();
}

void CORVASTLStuff::MeshToTriangleCloud(const CObjTriMesh& mesh, CObjTriangCloud& target)
{
    // Mesh indices count from 0, while the target may already hold points: with 8 there before,
    // mesh vertex 2 is target point 10. This needs AddNewPoint to append one entry per vertex, in
    // order.
    const size_t first = target.m_pPoints->size();
    target.Reserve(target.GetNumTriangles() + mesh.GetNumTriangles(), target.GetNumPoints() + mesh.GetNumPoints());
    for (const CORVAPt& v : mesh.m_vPoints)
        target.AddNewPoint(v.x, v.y, v.z);
    const int32_t count = mesh.GetNumPoints();
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || tri.i0 >= count || tri.i1 >= count || tri.i2 >= count)
            continue;
        CSTLDuplexPoint* a = (*target.m_pPoints)[first + static_cast<size_t>(tri.i0)];
        CSTLDuplexPoint* b = (*target.m_pPoints)[first + static_cast<size_t>(tri.i1)];
        CSTLDuplexPoint* c = (*target.m_pPoints)[first + static_cast<size_t>(tri.i2)];
        auto* t = new CSTLDuplexTriangle(a, b, c);
        t->ComputeNormal();
        target.AddTriangle(t);
        // The corners must list the new triangle, because the checks find the triangles on an edge
        // through these lists.
        a->triangles.push_back(t);
        b->triangles.push_back(t);
        c->triangles.push_back(t);
    }
    target.ComputeBoundingBox();
}

void CORVASTLStuff::SmoothTriangleNormals(CObjTriangCloud& cloud, float radius)
{
    cloud.DeleteTriangleGrid();
    CObjTriangCloudGrid* grid = cloud.GetTriangleGrid();
    if (!grid)
        return;
    std::vector<CSTLDuplexTriangle*> nearby;
    for (CSTLDuplexTriangle* t : *cloud.m_pTriangles) {
        nearby.clear();
        grid->CollectNearbyTriangles(t, nearby, radius);
        // The triangle's own centre lies within the radius of itself.
        double sx = t->nx, sy = t->ny, sz = t->nz;
        for (const CSTLDuplexTriangle* n : nearby) {
            sx += n->nx;
            sy += n->ny;
            sz += n->nz;
        }
        // The sum starts with t's own normal, hence the one added: three triangles in nearby make
        // four normals and a division by 4.
        const double count = static_cast<double>(nearby.size() + 1);
        t->SetNormal(static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count));
    }
}

void CORVASTLStuff::AddAxisEndPoints(CObjPointCloud& cloud)
{
    double sx = 0.0, sy = 0.0;
    int count = 0;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        sx += p->x;
        sy += p->y;
        ++count;
    }
    if (count == 0)
        return;
    const float x = static_cast<float>(sx / count), y = static_cast<float>(sy / count);
    // The z range is read before a point is appended, so both ends use the same height: 0 to 50
    // gives points at -5 and 55.
    const float zmin = cloud.m_fBBox[4], zmax = cloud.m_fBBox[5];
    const float h = zmax - zmin;
    cloud.AddNewPoint(x, y, zmin - h / 10.0f);
    cloud.AddNewPoint(x, y, zmax + h / 10.0f);
}
