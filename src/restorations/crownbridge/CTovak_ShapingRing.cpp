// The ring record: construction, projection onto the mesh, tangents, even
// resampling and the diagnostic outputs.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

// Sets up three parallel arrays: n points, 3 * n tangent floats and n flags. Other methods index
// flags and tangents by point number, so the sizes must change together. A negative count gives an
// empty ring. The mesh is borrowed, not owned, and must outlive the ring's use of it.
CTovak_Shaping::CRing::CRing(int count, CObjTriMesh* mesh) : m_pMesh(mesh)
{
    const int n = count > 0 ? count : 0;
    m_Points.m_vPoints.assign(static_cast<size_t>(n), CORVAPt());
    m_vTangents.assign(3 * static_cast<size_t>(n), 0.0f);
    m_vFlags.assign(static_cast<size_t>(n), FlagInner);
}

// The copy works on the same mesh as the source, while tangents and flags are its own.
CTovak_Shaping::CRing::CRing(const CRing& other)
    : CORVABase(other),
      m_pMesh(other.m_pMesh),
      m_Points(other.m_Points),
      m_vTangents(other.m_vTangents),
      m_vFlags(other.m_vFlags)
{
}

// Takes over the buffers of the arrays. The base part is copied, and of the cloud the point vector
// alone moves, so search grids and other cached cloud data are not taken along. The source ends
// with its three arrays empty, which keeps their sizes in step.
CTovak_Shaping::CRing::CRing(CRing&& other) noexcept
    : CORVABase(other),
      m_pMesh(other.m_pMesh),
      m_vTangents(std::move(other.m_vTangents)),
      m_vFlags(std::move(other.m_vFlags))
{
    m_Points.m_vPoints = std::move(other.m_Points.m_vPoints);
    other.m_Points.m_vPoints.clear();
    other.m_vTangents.clear();
    other.m_vFlags.clear();
}

CTovak_Shaping::CRing& CTovak_Shaping::CRing::operator=(const CRing& other)
{
    if (this != &other) {
        CORVABase::operator=(other);
        m_pMesh = other.m_pMesh;
        m_Points = other.m_Points;
        m_vTangents = other.m_vTangents;
        m_vFlags = other.m_vFlags;
    }
    return *this;
}

CTovak_Shaping::CRing& CTovak_Shaping::CRing::operator=(CRing&& other) noexcept
{
    if (this != &other) {
        CORVABase::operator=(other);
        m_pMesh = other.m_pMesh;
        // Grids built from the points held so far have to go before other points take their place.
        m_Points.DeleteSearchGrids();
        m_Points.m_vPoints = std::move(other.m_Points.m_vPoints);
        m_vTangents = std::move(other.m_vTangents);
        m_vFlags = std::move(other.m_vFlags);
        other.m_Points.m_vPoints.clear();
        other.m_vTangents.clear();
        other.m_vFlags.clear();
    }
    return *this;
}

CTovak_Shaping::CRing::~CRing() = default;

// Moves the point to the nearest spot on the mesh within ProjectionRange and stores that
// triangle's normal and index with it. Returns 1 for a foot on an open edge and 0 for other feet.
// On -1, for instance with no triangle in range, the point is unchanged.
int CTovak_Shaping::CRing::ProjectPointOntoMesh(CORVAPt& point) const
{
    if (!m_pMesh || m_pMesh->GetNumTriangles() == 0)
        return -1;
    const CORVAMeshGrid* grid = m_pMesh->GetMeshGrid(0.5f * m_pMesh->GetAverageEdgeLength());
    const float position[3] = {point.x, point.y, point.z};
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid->FindNearestTriangle(position, ProjectionRange, s, t, distance, location, false);
    if (!tri)
        return -1;
    const CORVAPt& A = m_pMesh->m_vPoints[static_cast<size_t>(tri->i0)];
    const CORVAPt& B = m_pMesh->m_vPoints[static_cast<size_t>(tri->i1)];
    const CORVAPt& C = m_pMesh->m_vPoints[static_cast<size_t>(tri->i2)];
    const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
    float F[3];
    m_pMathCore->PointFromBarycentric(a, b, c, s, t, F);
    const int index = m_pMesh->GetTriangleIndex(tri);
    // The grid reports a foot that falls exactly onto an edge or a corner
    // without clamping as inside; such a foot is on that edge or corner.
    if (location == CORVAMathCore::LocInside) {
        // Corners come before edges because their coordinates fit an edge as well: s = 1, t = 0 is
        // corner B but would also pass the t == 0 test for edge AB. s weighs B and t weighs C, so
        // s = 0.25, t = 0.75 lies on edge BC.
        if (s == 0.0f && t == 0.0f)
            location = CORVAMathCore::LocCornerA;
        else if (s == 1.0f)
            location = CORVAMathCore::LocCornerB;
        else if (t == 1.0f)
            location = CORVAMathCore::LocCornerC;
        else if (t == 0.0f)
            location = CORVAMathCore::LocEdgeAB;
        else if (s == 0.0f)
            location = CORVAMathCore::LocEdgeCA;
        else if (s + t == 1.0f)
            location = CORVAMathCore::LocEdgeBC;
    }
    int result = 0;
    if (location >= 1 && location <= 6) {
        const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();
        // Locations 1 to 3 are edges, and one less is the edge slot. An edge without a neighbour
        // is open, and its foot stays exactly on it; without edge data an edge counts as open too.
        if (location <= 3 && (!edges || !edges->GetNeighbour(index, location - 1))) {
            result = 1;
        } else {
            const float centroid[3] = {(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f,
                                       (a[2] + b[2] + c[2]) / 3.0f};
            float d[3];
            // Feet on shared edges and on corners move towards the centroid, into the triangle
            // that the tag names. WalkAlongSection gives up when its plane runs exactly through a
            // corner, which a start on a corner would cause.
            Sub3(centroid, F, d);
            const float len = Length(d);
            if (!(len > 0.0f))
                return -1;
            // The cap at 1 stops the shift at the centroid when that is nearer than CentroidNudge.
            const float f = std::min(CentroidNudge / len, 1.0f);
            for (int k = 0; k < 3; ++k)
                F[k] += d[k] * f;
        }
    }
    SetPos(point, F);
    SetNormal(point, tri->nx, tri->ny, tri->nz);
    point.tag = index;
    return result;
}

// Fills a unit direction per point. With pole == 1 the directions fan out around the normal of
// point 0, which works even where the points coincide; otherwise they come from the differences of
// neighbours up to k steps away.
void CTovak_Shaping::CRing::ComputeTangents(int pole, int k)
{
    const int n = GetNumPoints();
    if (n == 0)
        return;
    m_vTangents.resize(3 * static_cast<size_t>(n), 0.0f);
    if (pole == 1) {
        const CORVAPt& p0 = Point(0);
        float axis[3] = {p0.nx, p0.ny, p0.nz};
        float d[3];
        if (m_pMathCore->ComputePerpendicularVector(axis, d) != 0)
            return;
        Normalise(axis);
        float R[9], t[3];
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // The axis goes through the origin because directions must turn without being shifted. For
        // n = 36 the step is 10 degrees.
        m_pMathCore->ComputeRotationAboutAxis(origin, axis, static_cast<float>(2.0 * M_PI / n), R, t);
        for (int i = 0; i < n; ++i) {
            Copy3(d, &m_vTangents[3 * static_cast<size_t>(i)]);
            m_pMathCore->TransformPoint(d, d, R, t);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        float diff[3] = {0.0f, 0.0f, 0.0f};
        bool found = false;
        // Starts with the widest difference and narrows it while the two points coincide. In a
        // ring of 4 with k = 2, i + 2 and i - 2 are the same point, so h = 1 decides.
        for (int h = k; h >= 1 && !found; --h) {
            const CORVAPt& a = Point(Wrap(i + h, n));
            const CORVAPt& b = Point(Wrap(i - h, n));
            diff[0] = a.x - b.x;
            diff[1] = a.y - b.y;
            diff[2] = a.z - b.z;
            found = Normalise(diff);
        }
        if (!found) {
            const CORVAPt& a = Point(i);
            const CORVAPt& b = Point(Wrap(i - 1, n));
            diff[0] = a.x - b.x;
            diff[1] = a.y - b.y;
            diff[2] = a.z - b.z;
            found = Normalise(diff);
        }
        // Where the differences tried were all zero, the tangent keeps its earlier value.
        if (found)
            Copy3(diff, &m_vTangents[3 * static_cast<size_t>(i)]);
    }
}

// Spreads the same number of points evenly along the closed ring and projects them again. Tangents
// are not updated. A failed projection returns -1 with the new points already in place, so the old
// ring is lost by then.
int CTovak_Shaping::CRing::ResampleEvenly()
{
    const int n = GetNumPoints();
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleClosedPolylineByCount(m_Points, resampled, n);
    // Another count would break the match with flags and tangents. The ring is still unchanged
    // here.
    if (resampled.GetNumPoints() != n)
        return -1;
    m_Points.DeleteSearchGrids();
    m_Points.m_vPoints = std::move(resampled.m_vPoints);
    for (int i = 0; i < n; ++i) {
        const int r = ProjectPointOntoMesh(Point(i));
        if (r < 0)
            return -1;
        if (r == 1)
            m_vFlags[static_cast<size_t>(i)] = FlagBorder;
    }
    return 0;
}

// Casts a line through the point both ways along direction and moves the point to the hit. Returns
// -1 with the point unchanged when nothing is hit or the triangle faces against direction. Hits on
// borders and corners get no special treatment, unlike in ProjectPointOntoMesh.
int CTovak_Shaping::CRing::ProjectPointAlongDirection(CORVAPt& point, const float* direction) const
{
    if (!m_pMesh)
        return -1;
    m_pMesh->GetMeshGrid(0.5f * m_pMesh->GetAverageEdgeLength());
    const float S[3] = {point.x, point.y, point.z};
    float hit[3];
    int tri = -1;
    m_pMesh->IntersectLineBothDirections(S, direction, tri, hit);
    if (tri < 0)
        return -1;
    const CORVAMeshTri& t = m_pMesh->m_vTriangles[static_cast<size_t>(tri)];
    const float normal[3] = {t.nx, t.ny, t.nz};
    if (Dot3(normal, direction) < 0.0f)
        return -1;
    SetPos(point, hit);
    SetNormal(point, t.nx, t.ny, t.nz);
    point.tag = tri;
    return 0;
}

void CTovak_Shaping::CRing::DrawRing(int colour) const
{
    if (!m_pView)
        return;
    const int n = GetNumPoints();
    for (int i = 0; i < n; ++i) {
        m_pView->AddMarkerPointAt(Point(i), 5.0f, colour);
        // The modulo joins the last point to the first and so closes the ring.
        m_pView->AddMarkerLineAt(Point(i), Point((i + 1) % n), 1.0f, colour);
    }
}

void CTovak_Shaping::CRing::DrawConnections(const CRing& other, int colour) const
{
    if (!m_pView)
        return;
    const int n = std::min(GetNumPoints(), other.GetNumPoints());
    // Pair 0 is drawn thicker and in colour 1, whatever colour is given, so the start of the rings
    // stands out. Surplus points of the longer ring get no line.
    for (int j = 0; j < n; ++j)
        m_pView->AddMarkerLineAt(Point(j), other.Point(j), j == 0 ? 2.0f : 1.0f, j == 0 ? 1 : colour);
}

// Writes x, y and z as plain text, a line per point, replacing an existing file. A file that
// cannot be opened is passed over without a message.
void CTovak_Shaping::CRing::WritePointFile(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return;
    for (const CORVAPt& p : m_Points.m_vPoints)
        std::fprintf(file, "%f %f %f\n", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
    std::fclose(file);
}
