/*
 * Keeps a cloud of heap-allocated triangles and points that are linked both ways: a triangle
 * points to its corners, and a point lists its triangles. Elements are appended singly or by
 * CopyTo, thinned out by the delete and purge methods, and released by the destructor according to
 * two ownership flags. The points' state and the triangles' index are shared working fields: -1
 * marks an element for PurgeDeleted, while CopyTo writes list positions into index, so pending
 * marks have to be purged before a copy. The triangle grid is built on demand and has to be
 * dropped by whoever changes the triangles.
 */
#include "objects/CObjTriangCloud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CObjPointCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/grids/CObjTriangCloudGrid.h"

namespace {

// Squared, so comparisons need no root; (0,0,0) and (3,4,0) give 25, and callers take the root of
// the final result if they need a length.
inline float Dist2(const CSTLDuplexPoint* p, const CSTLDuplexPoint* q)
{
    const float dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

CObjTriangCloud::CObjTriangCloud(int id, bool owning)
    : m_bOwning(owning ? 1 : 0),
      m_pTriangles(std::make_unique<std::vector<CSTLDuplexTriangle*>>()),
      m_pPoints(std::make_unique<std::vector<CSTLDuplexPoint*>>())
{
    m_nId = id;
    m_nKind = kindTriangCloud;
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    m_nDisplayMode = (app && app->m_nSTLVMode != 0) ? dispWireframe : dispShaded;
}

CObjTriangCloud::~CObjTriangCloud()
{
    if (m_bOwning) {
        // Both lists are deleted independently, so an element must be listed only once. The other
        // branch reads the state of every listed point, including those the welded cloud owns, so
        // this cloud has to be destroyed while they still exist.
        if (m_bSoleOwner) {
            for (CSTLDuplexTriangle* t : *m_pTriangles)
                delete t;
            for (CSTLDuplexPoint* p : *m_pPoints)
                delete p;
        } else {
            // After welding the triangles and the representatives belong to
            // the welded cloud; only the points merged away are ours.
            for (CSTLDuplexPoint* p : *m_pPoints)
                if (p->state == -1)
                    delete p;
        }
    }
    m_pTriangles->clear();
    m_pPoints->clear();
    // The grid was allocated by this cloud and goes with it even when the elements are not owned.
    delete m_pTriangleGrid;
    m_pTriangleGrid = nullptr;
}

void CObjTriangCloud::AddNewPoint(float x, float y, float z) { m_pPoints->push_back(new CSTLDuplexPoint(x, y, z)); }

void CObjTriangCloud::Reserve(int numTriangles, int numPoints)
{
    // A negative count becomes 0; cast straight to size_t, -1 would turn into an enormous request.
    m_pTriangles->reserve(static_cast<size_t>(std::max(numTriangles, 0)));
    m_pPoints->reserve(static_cast<size_t>(std::max(numPoints, 0)));
}

// Once the lists are emptied the destructor no longer reaches the elements, so the caller must
// have them listed elsewhere or free them itself.
void CObjTriangCloud::RemoveAllTriangles() { m_pTriangles->clear(); }
void CObjTriangCloud::RemoveAllPoints() { m_pPoints->clear(); }

void CObjTriangCloud::SetMinSideLength(float length)
{
    // Written so that a NaN length also ends at the floor.
    m_fMinSideLength = length > 1e-4f ? length : 1e-4f;
}

void CObjTriangCloud::ComputeMinSideLength()
{
    if (m_pTriangles->empty()) {
        m_fMinSideLength = -1.0f;
        return;
    }
    float smallest = std::numeric_limits<float>::max();
    for (const CSTLDuplexTriangle* t : *m_pTriangles) {
        // Works on squares and takes one root at the end: sides 3, 4 and 5 give 9, 16 and 25,
        // hence 3. The result is stored directly, not through SetMinSideLength, so its floor does
        // not apply and coincident corners yield 0.
        const float d = std::min({Dist2(t->pA, t->pB), Dist2(t->pA, t->pC), Dist2(t->pB, t->pC)});
        smallest = std::min(smallest, std::max(d, 0.0f));
    }
    m_fMinSideLength = std::sqrt(smallest);
}

float CObjTriangCloud::GetAveragePointDistance()
{
    // The coordinates go into a temporary point cloud, so the estimate changes nothing in this
    // cloud's own points.
    CObjPointCloud cloud(1, 1);
    cloud.m_vPoints.reserve(m_pPoints->size());
    for (const CSTLDuplexPoint* p : *m_pPoints)
        cloud.AddNewPoint(p->x, p->y, p->z);
    cloud.ComputeBoundingBox();
    return cloud.GetAveragePointDistance();
}

CObjTriangCloudGrid* CObjTriangCloud::GetTriangleGrid()
{
    if (!m_pTriangleGrid) {
        m_pTriangleGrid = new CObjTriangCloudGrid(this);
        m_pTriangleGrid->Build();
    }
    return m_pTriangleGrid;
}

void CObjTriangCloud::DeleteTriangleGrid()
{
    delete m_pTriangleGrid;
    // GetTriangleGrid tests this pointer to decide whether to build, and the destructor deletes
    // it, so it must not keep the old address.
    m_pTriangleGrid = nullptr;
}

void CObjTriangCloud::CopyTo(CObjTriangCloud& target)
{
    target.m_fMinSideLength = m_fMinSideLength;
    const size_t numTriangles = m_pTriangles->size();
    const size_t numPoints = m_pPoints->size();
    target.m_pTriangles->reserve(target.m_pTriangles->size() + numTriangles);
    target.m_pPoints->reserve(target.m_pPoints->size() + numPoints);

    std::vector<CSTLDuplexTriangle*> copies(numTriangles);
    for (size_t k = 0; k < numTriangles; ++k) {
        CSTLDuplexTriangle* source = (*m_pTriangles)[k];
        // The list position is the key from a source triangle to its copy: triangle 5 gets index 5
        // and its copy sits in copies[5]. All copies have to exist before the point loop below,
        // which fills in their corners.
        source->index = static_cast<int32_t>(k);
        CSTLDuplexTriangle* copy = new CSTLDuplexTriangle();
        copy->SetNormal(source->nx, source->ny, source->nz);
        copies[k] = copy;
        target.AddTriangle(copy);
    }
    for (size_t i = 0; i < numPoints; ++i) {
        const CSTLDuplexPoint* source = (*m_pPoints)[i];
        CSTLDuplexPoint* copy = new CSTLDuplexPoint(source->x, source->y, source->z);
        copy->triangles.reserve(source->triangles.size());
        // Corners are connected only through the points' triangle lists; a point that fails to
        // list a triangle using it leaves that corner of the copy unset.
        for (const CSTLDuplexTriangle* t : source->triangles) {
            // A listed triangle that is not in this cloud's list has no copy.
            const int32_t k = t->index;
            if (k < 0 || static_cast<size_t>(k) >= numTriangles || (*m_pTriangles)[static_cast<size_t>(k)] != t)
                continue;
            CSTLDuplexTriangle* c = copies[static_cast<size_t>(k)];
            copy->triangles.push_back(c);
            // Three separate tests, not an else chain: a degenerate triangle P, P, Q needs both pA
            // and pB set to the one copy of P.
            if (t->pA == source)
                c->pA = copy;
            if (t->pB == source)
                c->pB = copy;
            if (t->pC == source)
                c->pC = copy;
        }
        target.AddPoint(copy);
    }
}

void CObjTriangCloud::DeletePointsWithState(int32_t state)
{
    // Survivors are gathered in one pass into a new vector that replaces the old one, so
    // references to the previous vector are invalid after the call.
    auto kept = std::make_unique<std::vector<CSTLDuplexPoint*>>();
    kept->reserve(m_pPoints->size());
    for (CSTLDuplexPoint* p : *m_pPoints) {
        if (p->state == state)
            delete p;
        else
            kept->push_back(p);
    }
    m_pPoints = std::move(kept);
}

void CObjTriangCloud::DeleteTrianglesWithIndex(int32_t index)
{
    auto kept = std::make_unique<std::vector<CSTLDuplexTriangle*>>();
    kept->reserve(m_pTriangles->size());
    for (CSTLDuplexTriangle* t : *m_pTriangles) {
        if (t->index == index)
            delete t;
        else
            kept->push_back(t);
    }
    m_pTriangles = std::move(kept);
}

void CObjTriangCloud::PurgeDeleted()
{
    // This step reads the index of triangles through the points' lists, so it must run while the
    // marked triangles are still allocated; they are deleted last.
    for (CSTLDuplexPoint* p : *m_pPoints)
        std::erase_if(p->triangles, [](const CSTLDuplexTriangle* t) { return t->index == -1; });
    DeletePointsWithState(-1);
    DeleteTrianglesWithIndex(-1);
}

void CObjTriangCloud::RemoveTriangle(CSTLDuplexTriangle* triangle)
{
    auto it = std::find(m_pTriangles->begin(), m_pTriangles->end(), triangle);
    if (it == m_pTriangles->end())
        return;
    m_pTriangles->erase(it);
    // A degenerate triangle may name one point twice; each point is handled once.
    CSTLDuplexPoint* corners[3] = {triangle->pA, triangle->pB, triangle->pC};
    for (int k = 0; k < 3; ++k) {
        CSTLDuplexPoint* p = corners[k];
        // For a triangle P, P, Q the second P is skipped, since the first round may already have
        // deleted it.
        if (!p || (k > 0 && p == corners[0]) || (k > 1 && p == corners[1]))
            continue;
        std::erase(p->triangles, triangle);
        if (p->triangles.empty()) {
            // A point left without triangles is deleted only if this cloud lists it; the search is
            // linear, as is the one for the triangle.
            auto pit = std::find(m_pPoints->begin(), m_pPoints->end(), p);
            if (pit != m_pPoints->end()) {
                m_pPoints->erase(pit);
                delete p;
            }
        }
    }
    delete triangle;
}

int32_t CObjTriangCloud::GetNearestCornerState(const CSTLDuplexTriangle* triangle, const float* point) const
{
    const CSTLDuplexPoint probe(point[0], point[1], point[2]);
    const CSTLDuplexPoint* nearest = triangle->pA;
    float best = Dist2(triangle->pA, &probe);
    const float dB = Dist2(triangle->pB, &probe);
    if (dB < best) {
        best = dB;
        nearest = triangle->pB;
    }
    if (Dist2(triangle->pC, &probe) < best)
        nearest = triangle->pC;
    // The state is returned as it stands. It is a list position only if the points were numbered
    // beforehand, as Pick does.
    return nearest->state;
}

void CObjTriangCloud::GetInfo(std::string& text)
{
    text = StrPrintf("Points: %d\nTriangles: %d\n", GetNumPoints(), GetNumTriangles());
}

void CObjTriangCloud::ComputeBoundingBox()
{
    if (m_pPoints->empty())
        return;
    // Starting from a real point keeps the origin out of the box: x values from 5 to 9 give xmin
    // 5, not 0.
    const CSTLDuplexPoint* first = m_pPoints->front();
    float xmin = first->x, xmax = first->x, ymin = first->y, ymax = first->y, zmin = first->z, zmax = first->z;
    for (const CSTLDuplexPoint* p : *m_pPoints) {
        xmin = std::min(xmin, p->x);
        xmax = std::max(xmax, p->x);
        ymin = std::min(ymin, p->y);
        ymax = std::max(ymax, p->y);
        zmin = std::min(zmin, p->z);
        zmax = std::max(zmax, p->z);
    }
    SetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
}
