/*
 * Keeps a triangle mesh as two linked lists, points and triangles, in which triangles point to
 * their corners and points refer back to their triangles. A point does this either through one
 * creating triangle (a soup point) or through a list, which it has once welded or used in
 * AddNewTriangle. MergeClosePoints turns the first kind into the second, and
 * RemoveDeletedTriangles rebuilds both lists without the triangles marked as deleted. The search
 * grid is built on demand and dropped when triangles are replaced, while the largest side and the
 * centre are computed on first request and kept.
 */
#include "registration/matchlib/CKP_TriangCloud.h"

#include <cmath>

#include "registration/matchlib/CKP_PointCloudGrid.h"
#include "registration/matchlib/CKP_TriangCloudGrid.h"

namespace {

float SquaredSide(const CKP_Point* a, const CKP_Point* b)
{
    const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

CKP_TriangCloud::CKP_TriangCloud(int ownsObjects) : m_bOwnsObjects(ownsObjects != 0 ? 1 : 0) {}

CKP_TriangCloud::~CKP_TriangCloud()
{
    // Without ownership the points and triangles outlive the cloud; the grid is freed in both
    // cases.
    if (m_bOwnsObjects) {
        for (CKP_Triangle* t : m_vTriangles)
            delete t;
        for (CKP_Point* p : m_vPoints)
            delete p;
    }
    m_vTriangles.clear();
    m_vPoints.clear();
    DeleteGrid();
}

void CKP_TriangCloud::GetPointCoordinates(int i, float* x, float* y, float* z) const
{
    const CKP_Point* p = m_vPoints[static_cast<size_t>(i)];
    *x = p->x;
    *y = p->y;
    *z = p->z;
}

// Compares squared lengths and takes a single root at the end: sides 3, 4 and 5 give 9, 16 and 25,
// hence 5. Zero stands for not computed yet, so a cloud without triangles runs through here on
// each call and returns 0.
float CKP_TriangCloud::GetMaxSideLength()
{
    if (m_fMaxSideLength != 0.0f)
        return m_fMaxSideLength;
    float largest = 0.0f;
    for (const CKP_Triangle* t : m_vTriangles) {
        const CKP_Point* const* p = t->m_pPoints;
        largest = std::fmax(largest, SquaredSide(p[0], p[1]));
        largest = std::fmax(largest, SquaredSide(p[1], p[2]));
        largest = std::fmax(largest, SquaredSide(p[2], p[0]));
    }
    m_fMaxSideLength = std::sqrt(largest);
    return m_fMaxSideLength;
}

void CKP_TriangCloud::GetBoundingBox(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax) const
{
    *xMin = m_fBox[0];
    *xMax = m_fBox[1];
    *yMin = m_fBox[2];
    *yMax = m_fBox[3];
    *zMin = m_fBox[4];
    *zMax = m_fBox[5];
}

void CKP_TriangCloud::SetBoundingBox(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax)
{
    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    for (int a = 0; a < 3; ++a) {
        float lo = box[2 * a], hi = box[2 * a + 1];
        // A flat axis is widened so that the box keeps some thickness: lo = hi = 2 is stored as
        // about 1.9999 to 2.0001.
        if (static_cast<double>(hi) - static_cast<double>(lo) < 1e-6) {
            lo -= 0.0001f;
            hi += 0.0001f;
        }
        m_fBox[2 * a] = lo;
        m_fBox[2 * a + 1] = hi;
    }
}

// The centre is the plain mean of the triangle centroids, not weighted by area. Three zeros mean
// it is not computed yet; with no triangles the stored values are returned, which avoids a
// division by zero.
void CKP_TriangCloud::GetCentre(CKP_Point& centre)
{
    if (m_fCentre[0] == 0.0f && m_fCentre[1] == 0.0f && m_fCentre[2] == 0.0f && !m_vTriangles.empty()) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (const CKP_Triangle* t : m_vTriangles) {
            float c[3];
            t->GetCentroid(&c[0], &c[1], &c[2]);
            for (int a = 0; a < 3; ++a)
                sum[a] += c[a];
        }
        const float n = static_cast<float>(m_vTriangles.size());
        for (int a = 0; a < 3; ++a)
            m_fCentre[a] = sum[a] / n;
    }
    centre.SetXYZ(m_fCentre[0], m_fCentre[1], m_fCentre[2]);
}

// The cloud keeps ownership of the grid, so a returned pointer is valid only until DeleteGrid
// runs.
CKP_TriangCloudGrid* CKP_TriangCloud::GetGrid()
{
    if (!m_pGrid) {
        m_pGrid = new CKP_TriangCloudGrid(this);
        m_pGrid->Build();
    }
    return m_pGrid;
}

void CKP_TriangCloud::DeleteGrid()
{
    delete m_pGrid;
    // The null makes the next GetGrid build a new grid and a repeated delete harmless.
    m_pGrid = nullptr;
}

void CKP_TriangCloud::MergeClosePoints()
{
    CKP_PointCloudGrid grid(nullptr);
    grid.BuildFromPoints(m_vPoints);
    const float r = 0.9f * m_fMinSideLength;
    // The tag holds the point's slot in m_vPoints, so that a point found through the grid can
    // clear its own slot below.
    for (size_t i = 0; i < m_vPoints.size(); ++i)
        m_vPoints[i]->m_nTag = static_cast<int32_t>(i);

    std::vector<CKP_Point*> merged;
    std::vector<CKP_Point*> group;
    std::vector<CKP_Triangle*> carried;
    for (size_t i = 0; i < m_vPoints.size(); ++i) {
        CKP_Point* q = m_vPoints[i];
        // An empty slot belongs to a point already welded into an earlier group.
        if (!q)
            continue;
        CKP_Point* m = new CKP_Point(q->x, q->y, q->z);
        group.clear();
        grid.CollectPointsInRadius(q->x, q->y, q->z, r, group);
        // The answer holds q itself for any positive radius; a zero minimal
        // side length still keeps q (alone).
        bool hasQ = false;
        for (const CKP_Point* f : group)
            hasQ = hasQ || f == q;
        if (!hasQ)
            group.insert(group.begin(), q);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (CKP_Point* f : group) {
            sum[0] += f->x;
            sum[1] += f->y;
            sum[2] += f->z;
            // A soup point carries its creating triangle; a point welded
            // before carries its list.
            carried.clear();
            if (f->m_pCreator)
                carried.push_back(f->m_pCreator);
            else if (const std::vector<CKP_Triangle*>* list = f->GetTriangleList())
                carried = *list;
            for (CKP_Triangle* t : carried) {
                for (CKP_Point*& corner : t->m_pPoints)
                    if (corner == f)
                        corner = m;
                m->m_vTriangles.push_back(t);
            }
            // The point must leave the grid and its slot before it is deleted, or a later search
            // or pass of the loop would reach freed memory.
            grid.RemovePoint(f);
            m_vPoints[static_cast<size_t>(f->m_nTag)] = nullptr;
            f->m_pCreator = nullptr;
            delete f;
        }
        const float n = static_cast<float>(group.size());
        // The mean is set only now, since the search and the sums needed the original positions.
        m->SetXYZ(sum[0] / n, sum[1] / n, sum[2] / n);
        m->m_nTag = 2;
        merged.push_back(m);
    }
    m_vPoints = std::move(merged);
}

void CKP_TriangCloud::RemoveDeletedTriangles()
{
    std::vector<CKP_Triangle*> triangles;
    std::vector<const CKP_Triangle*> kept;   // the old triangle of each replacement
    triangles.reserve(m_vTriangles.size());
    kept.reserve(m_vTriangles.size());
    for (CKP_Triangle* t : m_vTriangles) {
        if (t->m_nState == kStateDeleted)
            continue;
        // Survivors are numbered without gaps, so m_nIndex finds both the old triangle in kept and
        // its replacement in triangles. If the second of three is deleted, the others get 0 and 1.
        t->m_nIndex = static_cast<int32_t>(triangles.size());
        kept.push_back(t);
        CKP_Triangle* replacement = new CKP_Triangle();
        replacement->SetNormal(t->m_fNormal[0], t->m_fNormal[1], t->m_fNormal[2]);
        replacement->m_nState = t->m_nState;
        replacement->m_nIndex = t->m_nIndex;
        triangles.push_back(replacement);
    }

    std::vector<CKP_Point*> points;
    points.reserve(m_vPoints.size());
    // A one-element list lets soup points go through the same loop as listed ones; its entry may
    // be null, which the loop skips.
    std::vector<CKP_Triangle*> soup(1);
    for (CKP_Point* p : m_vPoints) {
        // A soup point (not welded yet) stays a soup point of its creating
        // triangle's replacement.
        const bool listed = p->HasTriangleList();
        CKP_Point* replacement = new CKP_Point(p->x, p->y, p->z, listed ? 0 : 1);
        soup[0] = p->m_pCreator;
        const std::vector<CKP_Triangle*>& list = listed ? p->m_vTriangles : soup;
        int received = 0;
        for (CKP_Triangle* t : list) {
            if (!t || t->m_nState == kStateDeleted)
                continue;
            // A listed triangle that is not in the cloud's list has no replacement.
            const size_t k = static_cast<size_t>(t->m_nIndex);
            // The index alone proves nothing for a triangle outside the cloud's list, as it may
            // hold any number; the comparison with kept[k] settles it.
            if (t->m_nIndex < 0 || k >= kept.size() || kept[k] != t)
                continue;
            CKP_Triangle* nt = triangles[k];
            if (listed)
                replacement->m_vTriangles.push_back(nt);
            else
                replacement->m_pCreator = nt;
            for (int c = 0; c < 3; ++c)
                if (t->m_pPoints[c] == p)
                    nt->m_pPoints[c] = replacement;
            ++received;
        }
        // A point that no surviving triangle uses is dropped.
        if (received > 0)
            points.push_back(replacement);
        else
            delete replacement;
    }

    // The old objects can go only after the loop above, which reads their states, indices and
    // corners.
    for (CKP_Point* p : m_vPoints)
        delete p;
    for (CKP_Triangle* t : m_vTriangles)
        delete t;
    m_vPoints = std::move(points);
    m_vTriangles = std::move(triangles);
    // The grid referred to the old triangles.
    DeleteGrid();
}

CKP_Point* CKP_TriangCloud::AddNewPoint(float x, float y, float z)
{
    m_vPoints.push_back(new CKP_Point(x, y, z));
    return m_vPoints.back();
}

// The corners must not be null. They are linked to the triangle but not added to m_vPoints, which
// AddNewPoint does.
CKP_Triangle* CKP_TriangCloud::AddNewTriangle(CKP_Point* a, CKP_Point* b, CKP_Point* c, float nx, float ny, float nz)
{
    CKP_Triangle* t = new CKP_Triangle(a, b, c);
    t->SetNormal(nx, ny, nz);
    a->m_vTriangles.push_back(t);
    b->m_vTriangles.push_back(t);
    c->m_vTriangles.push_back(t);
    m_vTriangles.push_back(t);
    return t;
}
