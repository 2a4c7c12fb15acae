/*
 * Gives cloud points positions in the ring and meridian grid of a shape mesh, and sorts the
 * vertices of such a mesh into anatomical sectors. A cloud point that has a grid tag is decoded
 * from it. The others are projected along their normal onto the mesh, the hit triangle's corner
 * tags give the grid cell, and distances to the cell's edges give the fractions. Both jobs use the
 * mesh's vertex tags: the projection reads ring and meridian from them, while the sector pass
 * overwrites them. Take grid coordinates first if both are needed on one mesh.
 */
#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// Distance of q from the line through p along (r - p); 0 for p == r.
float DistanceToEdgeLine(const CORVAMathCore& math, const float* p, const float* r, const float* q)
{
    float d[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    if (math.Normalize(d[0], d[1], d[2]) != 0)
        return 0.0f;
    float t = 0.0f, foot[3];
    return math.ProjectPointOnLine(q, p, d, &t, foot);
}

// dA / (dA + dB); a place on both edge lines has fraction 0.
float EdgeFraction(float dA, float dB)
{
    // Distances 1 and 3 give 1 / 4 = 0.25, a quarter of the way from the first edge to the second.
    // The test on the sum avoids 0 / 0.
    const float sum = dA + dB;
    return sum > 0.0f ? dA / sum : 0.0f;
}

}   // namespace

int CTovak_FindRedArea::GetCellFractions(const float* V00, const float* V10, const float* V01, const float* V11,
                                         const float* q, float& ringFraction, float& meridianFraction)
{
    // The meridian fraction compares the two edges that run along meridians, V00-V10 and V01-V11;
    // the ring fraction below uses the other pair.
    meridianFraction = EdgeFraction(DistanceToEdgeLine(m_MathCore, V00, V10, q),
                                    DistanceToEdgeLine(m_MathCore, V01, V11, q));
    ringFraction = EdgeFraction(DistanceToEdgeLine(m_MathCore, V00, V01, q),
                                DistanceToEdgeLine(m_MathCore, V10, V11, q));
    return 0;
}

int CTovak_FindRedArea::ProjectToGridCoordinates(CObjTriMesh& S, CORVAPt& point, int closed, float& meridianCoord,
                                                 float& ringCoord)
{
    const float start[3] = {point.x, point.y, point.z};
    const float direction[3] = {point.nx, point.ny, point.nz};
    int triangle = -1;
    float q[3];
    if (S.IntersectLineBothDirections(start, direction, triangle, q) < 0.0f || triangle < 0 ||
        triangle >= S.GetNumTriangles())
        return -1;
    // The point is moved onto the surface here, so it stays moved even if a later check returns
    // -1.
    point.x = q[0], point.y = q[1], point.z = q[2];

    // The cell of the hit triangle. The poles (ring 0, and the last ring of a
    // closed mesh) carry meridian 0 whatever the cell, and a cell across the
    // seam holds meridians M-1 and 0: the cell's meridian is taken from the
    // other corners, counted on past M-1 at the seam.
    const int M = CTovak_Tools::GetMeridianCount(S);
    const int P = CTovak_Tools::GetRingCount(S);
    if (M == 0)
        return -1;
    const CORVAMeshTri& tri = S.m_vTriangles[triangle];
    int rings[3], meridians[3], onPole[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t tag = S.m_vPoints[tri.Corner(k)].tag;
        if (tag < 0)
            return -1;
        // A tag packs the ring above the low 16 bits and the meridian within them: 196615 is 3 *
        // 65536 + 7, so ring 3, meridian 7. Negative tags were refused above because they name no
        // grid place.
        rings[k] = tag >> 16;
        meridians[k] = tag & 0xFFFF;
        onPole[k] = rings[k] == 0 || (closed && rings[k] == P - 1);
    }
    const int r0 = std::min({rings[0], rings[1], rings[2]});
    int low = M, high = -1;
    for (int k = 0; k < 3; ++k)
        if (!onPole[k]) {
            low = std::min(low, meridians[k]);
            high = std::max(high, meridians[k]);
        }
    int m0 = 0;
    if (high >= 0) {
        m0 = low;
        // Neighbouring meridians differ by 1 except across the seam. With M = 36, corners on 35
        // and 0 differ by 35, more than 18, so the cell starts at 35 and its far side is asked for
        // as 36.
        if (high - low > M / 2)
            m0 = high;
    }

    CTovak_Tools tools;
    CORVAPt* V00 = tools.GetMeshVertex(S, r0, m0, closed);
    CORVAPt* V10 = tools.GetMeshVertex(S, r0 + 1, m0, closed);
    CORVAPt* V01 = tools.GetMeshVertex(S, r0, m0 + 1, closed);
    CORVAPt* V11 = tools.GetMeshVertex(S, r0 + 1, m0 + 1, closed);
    if (!V00 || !V10 || !V01 || !V11)
        return -1;
    const float p00[3] = {V00->x, V00->y, V00->z}, p10[3] = {V10->x, V10->y, V10->z};
    const float p01[3] = {V01->x, V01->y, V01->z}, p11[3] = {V11->x, V11->y, V11->z};
    float ringFraction = 0.0f, meridianFraction = 0.0f;
    GetCellFractions(p00, p10, p01, p11, q, ringFraction, meridianFraction);
    meridianCoord = static_cast<float>(m0) + meridianFraction;
    ringCoord = static_cast<float>(r0) + ringFraction;

    // Places within 0.05 of a grid line are taken as on it.
    const auto snap = [](float& x) {
        // 4.96 becomes 5, while 4.90 stays. In the seam cell the meridian can come out as M itself
        // and not as 0.
        const int nearest = RoundToNearest(x);
        if (std::fabs(x - static_cast<float>(nearest)) <= 0.05f)
            x = static_cast<float>(nearest);
    };
    snap(ringCoord);
    snap(meridianCoord);
    return 0;
}

int CTovak_FindRedArea::AssignGridCoordinates(CObjTriMesh& S, CObjPtCloud& C, int closed)
{
    const float edge = S.GetAverageEdgeLength();
    S.GetMeshGrid(edge / 2.0f);
    for (CORVAPt& p : C.m_vPoints) {
        // The normal fields are reused as output: nx takes the meridian, ny the ring, and nz is 1
        // for a tagged point or -1 for a projected one. An untagged point's normal is its
        // projection direction, so a second run over the same cloud would project along grid
        // coordinates. On failure the points before the failing one are already converted.
        if (p.tag >= 0) {
            p.nx = static_cast<float>(p.tag & 0xFFFF);
            p.ny = static_cast<float>(p.tag >> 16);
            p.nz = 1.0f;
            continue;
        }
        float meridian = 0.0f, ring = 0.0f;
        if (ProjectToGridCoordinates(S, p, closed, meridian, ring) != 0)
            return -1;
        p.nx = meridian;
        p.ny = ring;
        p.nz = -1.0f;
    }
    return 0;
}

int CTovak_FindRedArea::ClassifyShapeSectors(CObjTriMesh& S, const float* buccal, const float* mesial,
                                             const float* occlusal)
{
    CTovak_Tools tools;
    const bool closed = tools.IsClosedShapeMesh(S) == 1;
    float c[3];
    S.GetCenter(c);
    S.ComputeBoundingBox();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    S.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    c[2] = (zmin + zmax) / 2.0f;

    float bisector[3], difference[3];
    for (int k = 0; k < 3; ++k) {
        // Half sum and half difference of the two directions are normals of two diagonal planes,
        // which put buccal and mesial in the middle of their quarters and not on a border.
        bisector[k] = (buccal[k] + mesial[k]) / 2.0f;
        difference[k] = (buccal[k] - mesial[k]) / 2.0f;
    }
    m_MathCore.Normalize(bisector[0], bisector[1], bisector[2]);
    m_MathCore.Normalize(difference[0], difference[1], difference[2]);
    const float apical[3] = {-occlusal[0], -occlusal[1], -occlusal[2]};
    const float limit = 3.1415927f / 3.0f;

    for (CORVAPt& p : S.m_vPoints) {
        const float pos[3] = {p.x, p.y, p.z};
        float w[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        m_MathCore.Normalize(w[0], w[1], w[2]);
        // The 60 degree cone about the occlusal direction is tested before the side planes, so it
        // wins over them. The opposite cone counts for closed meshes only; on an open one those
        // vertices fall to the four sides.
        if (m_MathCore.AngleBetweenVectors(occlusal, w) < limit) {
            p.tag = SectorOcclusal;
            continue;
        }
        if (closed && m_MathCore.AngleBetweenVectors(apical, w) < limit) {
            p.tag = SectorApical;
            continue;
        }
        const bool s1 = m_MathCore.SignedDistancePointPlane(pos, c, bisector) < 0.0f;
        const bool s2 = m_MathCore.SignedDistancePointPlane(pos, c, difference) < 0.0f;
        // With buccal (1,0,0) and mesial (0,1,0), a vertex towards (0,-1,0) is behind the bisector
        // plane and in front of the difference plane, hence distal. A distance of exactly 0 counts
        // as in front.
        p.tag = s1 ? (s2 ? SectorOral : SectorDistal) : (s2 ? SectorMesial : SectorBuccal);
    }
    return 0;
}
