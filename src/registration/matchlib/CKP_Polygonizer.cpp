/*
 * Turns the eight corner values of a grid cube into triangles along the zero level and appends
 * them to a triangle cloud. Init must run first, as it sets the cube size and grid origin and
 * resets the running results. PolygonizeCube looks its triangles up in a table by the sign pattern
 * of the corners, while PolygonizeCubeByFaces links the crossed edges face by face into closed
 * loops and fills those. Both start with PrepareCube and finish in EmitTriangle, which also
 * updates the result bounds and the shortest side.
 */
#include "registration/matchlib/CKP_Polygonizer.h"

#include <algorithm>
#include <cmath>

#include "registration/matchlib/CKP_GridCube.h"
#include "registration/matchlib/CKP_TriangCloud.h"

namespace {

// Corners of each edge, the first one the origin of its fraction.
constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};

// Digit code dx + 3·dy + 9·dz of an edge midpoint (0 at 0, 1 at ½, 2 at 1):
// the edge and the coordinate that takes its fraction (-1: not a midpoint).
struct Placement {
    int edge;
    int axis;
};
// The midpoint (1, ½, 0) has code 2 + 3 = 5, and entry 5 names edge 1 with its y coordinate.
// Corners, face centres and the cube centre have no edge.
constexpr Placement kPlacements[27] = {
    {-1, -1}, {0, 0},   {-1, -1}, {3, 1},   {-1, -1}, {1, 1},   {-1, -1}, {2, 0},   {-1, -1},
    {8, 2},   {-1, -1}, {9, 2},   {-1, -1}, {-1, -1}, {-1, -1}, {10, 2},  {-1, -1}, {11, 2},
    {-1, -1}, {4, 0},   {-1, -1}, {7, 1},   {-1, -1}, {5, 1},   {-1, -1}, {6, 0},   {-1, -1},
};

// Faces for the table-free path: corners L0…L3 (each face clockwise seen
// from outside) in the order z = 0, z = 1, y = 1, y = 0, x = 1, x = 0.
constexpr int kFaceCorners[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {3, 2, 6, 7}, {4, 5, 1, 0}, {1, 5, 6, 2}, {4, 0, 3, 7}};

// The cube edge between two corners.
int EdgeBetween(int a, int b)
{
    // Both directions are compared, because the two faces sharing an edge run along it in opposite
    // directions. Neighbouring corners in kFaceCorners always share an edge, so LinkFace can use
    // the result as an array index.
    for (int e = 0; e < 12; ++e)
        if ((kEdgeCorners[e][0] == a && kEdgeCorners[e][1] == b) ||
            (kEdgeCorners[e][0] == b && kEdgeCorners[e][1] == a))
            return e;
    return -1;
}

// Links by face mask (bit k: L_k negative), as face edge pairs from -> to
// (E_k = L_k - L_k+1); masks 5 and 10 list the pairing for a positive mean
// first, then the other one.
struct FaceLinks {
    int count;
    int links[2][2];
};
// Each link starts at an edge going from a negative to a non-negative corner in face order and
// ends at one going back. Two faces pass their common edge in opposite directions, so a crossed
// edge starts a link on one of them and ends a link on the other. This is what closes the loops;
// an entry with its direction reversed would break them.
constexpr FaceLinks kFaceLinks[16] = {
    {0, {}},       {1, {{0, 3}}}, {1, {{1, 0}}}, {1, {{1, 3}}}, {1, {{2, 1}}},         {2, {{0, 1}, {2, 3}}},
    {1, {{2, 0}}}, {1, {{2, 3}}}, {1, {{3, 2}}}, {1, {{0, 2}}}, {2, {{3, 0}, {1, 2}}}, {1, {{1, 2}}},
    {1, {{3, 1}}}, {1, {{0, 1}}}, {1, {{3, 0}}}, {0, {}},
};
constexpr FaceLinks kSeparatedLinks5 = {2, {{0, 3}, {2, 1}}};
constexpr FaceLinks kSeparatedLinks10 = {2, {{3, 2}, {1, 0}}};

constexpr float kCornerPosition[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The point of edge e at its fraction, in unit-cube coordinates: edges 0, 2,
// 4, 6 run along x, 1, 3, 5, 7 along y, 8 to 11 along z, each from its first
// corner.
void EdgePoint(int e, const float t[12], float p[3])
{
    const float* origin = kCornerPosition[kEdgeCorners[e][0]];
    p[0] = origin[0];
    p[1] = origin[1];
    p[2] = origin[2];
    // Even edges below 8 run along x and odd ones along y. Edge 2 starts at corner 3, so a
    // fraction of 0.25 gives (0.25, 1, 0).
    p[e >= 8 ? 2 : e % 2] = t[e];
}

int Digit(float c)
{
    // Wide bands around 0, ½ and 1 spare the table coordinates an exact float comparison.
    const double d = c;
    if (d > 0.6)
        return 2;
    if (d > 0.4 && d < 0.6)
        return 1;
    return 0;
}

float SquaredLength(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

CKP_Polygonizer::CKP_Polygonizer() { m_Table.Build(); }

CKP_Polygonizer::~CKP_Polygonizer() { m_Table.Release(); }

void CKP_Polygonizer::Init(const float gridBounds[6], float cubeSize)
{
    for (int a = 0; a < 6; ++a)
        m_fGridBounds[a] = gridBounds[a];
    m_fCubeSize = cubeSize;
    // The bounds start reversed, minimum at the grid's maximum and the other way round, so that
    // the first vertices pull them into place. For a grid from 0 to 10, vertices at 3 and 7 turn
    // (10, 0) into (3, 7). Until a triangle is emitted the minimum stays above the maximum.
    for (int a = 0; a < 3; ++a) {
        m_fResultBounds[2 * a] = m_fGridBounds[2 * a + 1];
        m_fResultBounds[2 * a + 1] = m_fGridBounds[2 * a];
    }
    // The grid's x extent is the starting limit; EmitTriangle only ever lowers it.
    m_fMinSideLength = m_fGridBounds[1] - m_fGridBounds[0];
}

void CKP_Polygonizer::GetResultBounds(float bounds[6]) const
{
    for (int a = 0; a < 6; ++a)
        bounds[a] = m_fResultBounds[a];
}

int CKP_Polygonizer::ComputeEdgeFractions(const float values[8], float fractions[12]) const
{
    for (int e = 0; e < 12; ++e) {
        const float va = values[kEdgeCorners[e][0]];
        const float vb = values[kEdgeCorners[e][1]];
        const float d = std::fabs(va - vb);
        // Linear interpolation of the zero crossing, measured from the edge's first corner: values
        // -1 and 3 give 1 / 4 = 0.25. With equal values the entry is left alone, so the caller
        // must have filled the array beforehand. For corners of equal sign the quotient is no
        // crossing and can exceed 1, as 3 and 2 give 3.
        if (d != 0.0f)
            fractions[e] = std::fabs(va) / d;
    }
    int index = 0;
    // Zero counts as non-negative. Negative values at corners 0 and 3 alone give index 1 + 8 = 9.
    for (int k = 0; k < 8; ++k)
        if (values[k] < 0.0f)
            index |= 1 << k;
    return index;
}

void CKP_Polygonizer::PlaceVertex(const float corner[3], const float fractions[12], float placed[3]) const
{
    placed[0] = corner[0];
    placed[1] = corner[1];
    placed[2] = corner[2];
    // The corner (½, 0, 1) has code 1 + 18 = 19, which selects edge 4, so its x is replaced by
    // fractions[4] while y and z stay.
    const Placement& p = kPlacements[Digit(corner[0]) + 3 * Digit(corner[1]) + 9 * Digit(corner[2])];
    if (p.edge >= 0)
        placed[p.axis] = fractions[p.edge];
}

float CKP_Polygonizer::PlaceTriangle(CKP_BaseTriangle& t, const float fractions[12]) const
{
    float v[3][3] = {{t.x1, t.y1, t.z1}, {t.x2, t.y2, t.z2}, {t.x3, t.y3, t.z3}};
    float placed[3][3];
    for (int n = 0; n < 3; ++n)
        PlaceVertex(v[n], fractions, placed[n]);
    t.SetVertex1(placed[0][0], placed[0][1], placed[0][2]);
    t.SetVertex2(placed[1][0], placed[1][1], placed[1][2]);
    t.SetVertex3(placed[2][0], placed[2][1], placed[2][2]);
    // A normal from before the corners moved would no longer fit the triangle, so it is cleared
    // and calculated anew.
    t.SetNormal(0.0f, 0.0f, 0.0f);
    return t.CalcNormal();
}

void CKP_Polygonizer::EmitTriangle(CKP_TriangCloud* output, const CKP_BaseTriangle& t, float ox, float oy, float oz)
{
    // Scales from unit-cube to grid coordinates: with ox = 10 and a cube size of 2, x = 0.25 lands
    // at 10.5. A uniform scale and shift keep directions, so the normal of t can be taken over
    // unchanged.
    const float s = m_fCubeSize;
    // Each triangle gets three points of its own, even where neighbours meet at the same position,
    // so the output grows by three points per triangle.
    CKP_Point* p0 = new CKP_Point(ox + s * t.x1, oy + s * t.y1, oz + s * t.z1, 1);
    CKP_Point* p1 = new CKP_Point(ox + s * t.x2, oy + s * t.y2, oz + s * t.z2, 1);
    CKP_Point* p2 = new CKP_Point(ox + s * t.x3, oy + s * t.y3, oz + s * t.z3, 1);
    CKP_Triangle* triangle = new CKP_Triangle(p0, p1, p2);
    triangle->SetNormal(t.nx, t.ny, t.nz);
    output->AddTriangle(triangle);
    for (CKP_Point* p : {p0, p1, p2}) {
        p->m_pCreator = triangle;
        output->AddPoint(p);
        m_fResultBounds[0] = std::fmin(m_fResultBounds[0], p->x);
        m_fResultBounds[1] = std::fmax(m_fResultBounds[1], p->x);
        m_fResultBounds[2] = std::fmin(m_fResultBounds[2], p->y);
        m_fResultBounds[3] = std::fmax(m_fResultBounds[3], p->y);
        m_fResultBounds[4] = std::fmin(m_fResultBounds[4], p->z);
        m_fResultBounds[5] = std::fmax(m_fResultBounds[5], p->z);
    }
    // Squared lengths are enough for the comparison, which leaves a single square root per
    // triangle.
    float shortest = SquaredLength(p0->x, p0->y, p0->z, p1->x, p1->y, p1->z);
    shortest = std::fmin(shortest, SquaredLength(p1->x, p1->y, p1->z, p2->x, p2->y, p2->z));
    shortest = std::fmin(shortest, SquaredLength(p2->x, p2->y, p2->z, p0->x, p0->y, p0->z));
    const float side = std::sqrt(shortest);
    if (side < m_fMinSideLength)
        m_fMinSideLength = side;
}

void CKP_Polygonizer::EmitConfiguration(CKP_TriangCloud* output, int index, float ox, float oy, float oz,
                                        const float fractions[12])
{
    CKP_BaseTriangle t;
    const int n = m_Table.GetNumTriangles(index);
    for (int k = 0; k < n; ++k) {
        // Has to be read again for each k, because PlaceTriangle overwrites the corners in t.
        m_Table.GetTriangle(t, index, k);
        PlaceTriangle(t, fractions);
        EmitTriangle(output, t, ox, oy, oz);
    }
}

int CKP_Polygonizer::PrepareCube(int i, int j, int k, const float values[8], float fractions[12], float origin[3]) const
{
    // One corner value above the limit rules out the whole cube; -1 cannot be mistaken for a sign
    // pattern, which lies in 0 to 255.
    for (int c = 0; c < 8; ++c)
        if (values[c] > kUndefinedLimit)
            return -1;
    // Gives edges with equal end values a defined fraction, since ComputeEdgeFractions skips them.
    std::fill_n(fractions, 12, 0.5f);
    // For i = 3, a cube size of 2 and a grid starting at -10, the cube's origin lies at -4.
    origin[0] = static_cast<float>(i) * m_fCubeSize + m_fGridBounds[0];
    origin[1] = static_cast<float>(j) * m_fCubeSize + m_fGridBounds[2];
    origin[2] = static_cast<float>(k) * m_fCubeSize + m_fGridBounds[4];
    return ComputeEdgeFractions(values, fractions);
}

void CKP_Polygonizer::PolygonizeCube(CKP_TriangCloud* output, const CKP_GridCube* cube, const float values[8])
{
    int i = 0, j = 0, k = 0;
    cube->GetIndices(i, j, k);
    PolygonizeCube(output, i, j, k, values);
}

void CKP_Polygonizer::PolygonizeCube(CKP_TriangCloud* output, int i, int j, int k, const float values[8])
{
    float fractions[12], origin[3];
    const int index = PrepareCube(i, j, k, values, fractions, origin);
    if (index >= 0)
        EmitConfiguration(output, index, origin[0], origin[1], origin[2], fractions);
}

void CKP_Polygonizer::LinkFace(int face, int links[12], const float v[4], int& count) const
{
    int mask = 0;
    for (int k = 0; k < 4; ++k)
        if (v[k] < 0.0f)
            mask |= 1 << k;
    // Only masks 5 and 10, with negative corners on one diagonal, leave two ways to pair the four
    // crossed edges. Values -1, 2, -1, 2 have mean 0.5 and keep the table entry; -3, 1, -3, 1 have
    // mean -1 and take the other pairing, as does a mean of exactly zero.
    const float mean = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
    const FaceLinks* entry = &kFaceLinks[mask];
    if (mask == 5 && !(mean > 0.0f))
        entry = &kSeparatedLinks5;
    else if (mask == 10 && !(mean > 0.0f))
        entry = &kSeparatedLinks10;
    const int* corners = kFaceCorners[face];
    for (int n = 0; n < entry->count; ++n) {
        const int from = entry->links[n][0], to = entry->links[n][1];
        // Translates face edges to cube edges and stores the link under its starting edge. A
        // crossed edge starts one link in the whole cube, so the six faces do not overwrite one
        // another's entries.
        links[EdgeBetween(corners[from], corners[(from + 1) % 4])] = EdgeBetween(corners[to], corners[(to + 1) % 4]);
        ++count;
    }
}

// The number passed on must match the face whose corner order was used to fill v, as in
// TraceCubeFaces.
void CKP_Polygonizer::LinkFaceZ0(int links[12], const float v[4], int& count) const { LinkFace(0, links, v, count); }
void CKP_Polygonizer::LinkFaceZ1(int links[12], const float v[4], int& count) const { LinkFace(1, links, v, count); }
void CKP_Polygonizer::LinkFaceY1(int links[12], const float v[4], int& count) const { LinkFace(2, links, v, count); }
void CKP_Polygonizer::LinkFaceY0(int links[12], const float v[4], int& count) const { LinkFace(3, links, v, count); }
void CKP_Polygonizer::LinkFaceX1(int links[12], const float v[4], int& count) const { LinkFace(4, links, v, count); }
void CKP_Polygonizer::LinkFaceX0(int links[12], const float v[4], int& count) const { LinkFace(5, links, v, count); }

int CKP_Polygonizer::TraceCubeFaces(const float values[8], int links[12]) const
{
    // -1 marks an edge without a link and must be set before the faces are processed, since
    // LinkFace writes crossed edges only.
    for (int e = 0; e < 12; ++e)
        links[e] = -1;
    int count = 0;
    float v[6][4];
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k)
            v[f][k] = values[kFaceCorners[f][k]];
    // With corner 0 alone negative, this face links edge 0 to 3, the y = 0 face 8 to 0 and the x =
    // 0 face 3 to 8. That is the loop 0, 3, 8 and a count of 3.
    LinkFaceZ0(links, v[0], count);
    LinkFaceZ1(links, v[1], count);
    LinkFaceY1(links, v[2], count);
    LinkFaceY0(links, v[3], count);
    LinkFaceX1(links, v[4], count);
    LinkFaceX0(links, v[5], count);
    return count;
}

void CKP_Polygonizer::PolygonizeCubeByFaces(CKP_TriangCloud* output, const CKP_GridCube* cube, const float values[8])
{
    int i = 0, j = 0, k = 0;
    cube->GetIndices(i, j, k);
    PolygonizeCubeByFaces(output, i, j, k, values);
}

void CKP_Polygonizer::PolygonizeCubeByFaces(CKP_TriangCloud* output, int i, int j, int k, const float values[8])
{
    float fractions[12], origin[3];
    if (PrepareCube(i, j, k, values, fractions, origin) < 0)
        return;
    const float ox = origin[0], oy = origin[1], oz = origin[2];
    int links[12];
    TraceCubeFaces(values, links);
    CKP_BaseTriangle t;
    auto emit = [&](const float* a, const float* b, const float* c) {
        t.SetVertex1(a[0], a[1], a[2]);
        t.SetVertex2(b[0], b[1], b[2]);
        t.SetVertex3(c[0], c[1], c[2]);
        t.SetNormal(0.0f, 0.0f, 0.0f);
        t.CalcNormal();
        EmitTriangle(output, t, ox, oy, oz);
    };
    // Takes one loop per round, as a cube can hold several separate ones. Without a sign change
    // there is no link and nothing is emitted.
    for (;;) {
        int start = -1;
        for (int e = 0; e < 12 && start < 0; ++e)
            if (links[e] >= 0)
                start = e;
        if (start < 0)
            break;
        // Follow the loop, consuming its links (at most twelve edges).
        float loop[12][3];
        int n = 0;
        int edge = start;
        do {
            EdgePoint(edge, fractions, loop[n++]);
            const int next = links[edge];
            // Clearing the link while walking keeps the outer search from finding this loop again,
            // and so lets it end.
            links[edge] = -1;
            edge = next;
        } while (edge >= 0 && edge != start && n < 12);
        if (n == 3) {
            emit(loop[0], loop[1], loop[2]);
        } else if (n >= 4) {
            // A longer loop need not be flat, so it is filled with a fan around the mean of its
            // points: four points give four triangles. Each takes two successive loop points and
            // then the centre, which keeps the loop's direction throughout.
            float centre[3] = {0.0f, 0.0f, 0.0f};
            for (int m = 0; m < n; ++m)
                for (int a = 0; a < 3; ++a)
                    centre[a] += loop[m][a];
            for (float& c : centre)
                c /= static_cast<float>(n);
            for (int m = 0; m < n; ++m)
                emit(loop[m], loop[(m + 1) % n], centre);
        }
    }
}
