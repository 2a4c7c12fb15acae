// Walking a point along the section of a plane with the mesh, triangle by
// triangle through the edge adjacency.

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// A log line into the caller's buffer (parallel walks) or the monitor.
void WalkLog(CORVAMonitor* monitor, std::string* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The buffer goes before the monitor, and with neither the text is dropped. Lines longer than 255
// characters are cut off.
void WalkLog(CORVAMonitor* monitor, std::string* buffer, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (buffer)
        buffer->append(text);
    else if (monitor)
        monitor->Log(text);
}

// Gives x, y and z as three floats in a row, read in place, so the pointer holds until the mesh's
// point vector is reallocated.
const float* Vertex(const CObjTriMesh* mesh, int v) { return &mesh->m_vPoints[static_cast<size_t>(v)].x; }

// A true distance when q has unit length. The walk uses signs and ratios of these values, from
// which the length of q cancels out.
float SignedDistance(const float* V, const float* P, const float* q)
{
    return (V[0] - P[0]) * q[0] + (V[1] - P[1]) * q[1] + (V[2] - P[2]) * q[2];
}

// Sets position, normal and tag together, so the result can serve as the start of another walk.
void WriteEnd(const CObjTriMesh* mesh, int triangle, const float* X, CORVAPt& out)
{
    const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(triangle)];
    SetPos(out, X);
    SetNormal(out, t.nx, t.ny, t.nz);
    out.tag = triangle;
}

}   // namespace

int CTovak_Shaping::WalkAlongSection(CObjTriMesh* mesh, const CORVAPt& start, const float* q, float s, CORVAPt& out,
                                     std::string* log) const
{
    const int t = start.tag;
    if (!mesh || t < 0 || t >= mesh->GetNumTriangles() || !mesh->GetMeshEdges())
        return -1;
    const CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(t)];
    float P[3];
    Pos(start, P);
    const int corner[3] = {tri.i0, tri.i1, tri.i2};
    float sd[3];
    for (int k = 0; k < 3; ++k)
        sd[k] = SignedDistance(Vertex(mesh, corner[k]), P, q);
    // A corner exactly on the plane belongs to two edges at once, so there is no clear exit edge.
    if (sd[0] == 0.0f || sd[1] == 0.0f || sd[2] == 0.0f) {
        WalkLog(m_pMonitor, log, "triIdx = %d\n", t);
        WalkLog(m_pMonitor, log, "Vertex Hit!\n");
        return -1;
    }
    float crossing[3][3];
    int slot[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        if (sd[k] * sd[k1] < 0.0f) {
            const float* A = Vertex(mesh, corner[k]);
            const float* B = Vertex(mesh, corner[k1]);
            // The signs differ, so the sum is above zero. Distances 2 and -1 put the crossing two
            // thirds of the way from A to B.
            const float f = std::fabs(sd[k]) / (std::fabs(sd[k]) + std::fabs(sd[k1]));
            for (int c = 0; c < 3; ++c)
                crossing[count][c] = A[c] + f * (B[c] - A[c]);
            slot[count] = k;
            ++count;
        }
    }
    // Three nonzero distances change sign across two edges or across none; none means that the
    // plane misses the triangle named by the tag.
    if (count != 2) {
        WalkLog(m_pMonitor, log, "%d section points!", count);
        return -1;
    }
    const float n[3] = {tri.nx, tri.ny, tri.nz};
    float w[3], d[3];
    // q x n lies in both the plane and the triangle and sets the walking direction, so a negated q
    // walks the other way. The crossing further along it is the exit.
    Cross3(q, n, w);
    Sub3(crossing[1], crossing[0], d);
    const int chosen = Dot3(d, w) > 0.0f ? 1 : 0;
    float X[3] = {crossing[chosen][0], crossing[chosen][1], crossing[chosen][2]};
    const int e = slot[chosen];
    float toX[3];
    Sub3(X, P, toX);
    float L = Length(toX);
    // The walk ends inside the first triangle. With s = 1 and L = 4 it stops a quarter of the way
    // to the exit.
    if (L > s) {
        const float f = s / L;
        const float end[3] = {P[0] + f * toX[0], P[1] + f * toX[1], P[2] + f * toX[2]};
        WriteEnd(mesh, t, end, out);
        return 0;
    }
    const int next = mesh->GetMeshEdges()->GetNeighbourIndex(t, e);
    if (next < 0) {
        WriteEnd(mesh, t, X, out);
        return 1;
    }
    int current = next;
    // The edge just crossed and its signed distances are carried on, so a step has to measure one
    // new corner.
    int a = corner[e], b = corner[(e + 1) % 3];
    float sa = sd[e], sb = sd[(e + 1) % 3];
    // A section of a closed mesh can run in a circle, so the number of steps is limited.
    for (int step = 0; step < m_nWalkLimit; ++step) {
        const int r = StepToNextSectionPoint(mesh, current, a, b, sa, sb, X, P, q, L, s);
        if (r == -1) {
            WalkLog(m_pMonitor, log, "Next section point failed!");
            return -1;
        }
        if (r == 2) {
            WriteEnd(mesh, current, X, out);
            return 0;
        }
        if (r == 1) {
            WriteEnd(mesh, current, X, out);
            return 1;
        }
    }
    WalkLog(m_pMonitor, log, "Infinite loop!\n");
    return -1;
}

// Crosses one triangle from X on edge a-b to its other exit. The distances sa and sb must have
// opposite signs, and this still holds afterwards. Returns 0 to go on, 1 at an open border, 2 when
// s is reached and -1 on failure. The triangle index advances for 0 alone, so otherwise it names
// the triangle that X lies in.
int CTovak_Shaping::StepToNextSectionPoint(CObjTriMesh* mesh, int& triangle, int& a, int& b, float& sa, float& sb,
                                           float* X, const float* P, const float* q, float& L, float s) const
{
    const CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(triangle)];
    int m = -1;
    for (int k = 0; k < 3; ++k) {
        const int v = tri.Corner(k);
        if (v != a && v != b) {
            m = v;
            break;
        }
    }
    if (m < 0)
        return -1;
    const float* Vm = Vertex(mesh, m);
    const float sm = SignedDistance(Vm, P, q);
    // As at the start, a corner exactly on the plane leaves the exit edge open.
    if (sm == 0.0f)
        return -1;
    float Y[3];
    int exitA, exitB;
    // The exit edge joins the new corner to the end with the opposite sign; the new corner
    // replaces the other end, whose sign it shares. With sa = 2, sb = -1 and sm = -3 the exit is
    // on a-m, 3/5 of the way from m to a.
    if (sa * sm < 0.0f) {
        const float* Va = Vertex(mesh, a);
        const float f = std::fabs(sm) / (std::fabs(sa) + std::fabs(sm));
        for (int c = 0; c < 3; ++c)
            Y[c] = Vm[c] + f * (Va[c] - Vm[c]);
        exitA = a;
        exitB = m;
        b = m;
        sb = sm;
    } else if (sb * sm < 0.0f) {
        const float* Vb = Vertex(mesh, b);
        const float f = std::fabs(sm) / (std::fabs(sb) + std::fabs(sm));
        for (int c = 0; c < 3; ++c)
            Y[c] = Vm[c] + f * (Vb[c] - Vm[c]);
        exitA = m;
        exitB = b;
        a = m;
        sa = sm;
    } else {
        return -1;
    }
    const int slot = tri.EdgeSlot(exitA, exitB);
    const int next = slot < 0 ? -1 : mesh->GetMeshEdges()->GetNeighbourIndex(triangle, slot);
    float seg[3];
    Sub3(Y, X, seg);
    const float len = Length(seg);
    L += len;
    if (L > s) {
        // L was not above s before this step, so len is above zero here. With L = 3, len = 4 and s
        // = 5 the path is 2 too long, back is 0.5 and X ends halfway along the segment.
        const float back = (L - s) / len;
        for (int c = 0; c < 3; ++c)
            X[c] = Y[c] - back * seg[c];
        L = s;
        return 2;
    }
    Copy3(Y, X);
    if (next < 0)
        return 1;
    triangle = next;
    return 0;
}
