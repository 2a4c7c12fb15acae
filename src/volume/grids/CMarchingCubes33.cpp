#include "volume/grids/CMarchingCubes33.h"

#include <cmath>
#include <cstdio>

#include "core/CORVAMonitor.h"

namespace {

// Corner n at (x, y, z) in cube units.
constexpr int CornerPos[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Edge e runs from its start corner (where interpolation begins) to its end
// corner along +x, +y or +z (axis 0, 1, 2).
constexpr int EdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                    {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int EdgeAxis[12] = {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2};

// Faces as corner cycles with their outward normals.
constexpr int FaceCorners[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
constexpr int FaceNormal[6][3] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};

constexpr int EdgeOf(int a, int b)
{
    for (int e = 0; e < 12; ++e)
        if ((EdgeCorners[e][0] == a && EdgeCorners[e][1] == b) || (EdgeCorners[e][0] == b && EdgeCorners[e][1] == a))
            return e;
    return -1;
}

// Orients the crossing from edge e1 to edge e2 on a face so that the surface
// it bounds faces the marked corners: true when it runs e1 -> e2. Positions
// are doubled so that edge midpoints stay integral.
constexpr bool RunsForward(int caseIndex, int face, int e1, int e2)
{
    int p[3] = {}, q[3] = {}, c[3] = {};
    const int a = EdgeCorners[e1][0], b = EdgeCorners[e1][1];
    const int marked = (caseIndex >> a) & 1 ? a : b;
    for (int d = 0; d < 3; ++d) {
        p[d] = CornerPos[a][d] + CornerPos[b][d];
        q[d] = CornerPos[EdgeCorners[e2][0]][d] + CornerPos[EdgeCorners[e2][1]][d];
        c[d] = 2 * CornerPos[marked][d];
    }
    const int u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const int v[3] = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};
    const int w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return FaceNormal[face][0] * w[0] + FaceNormal[face][1] * w[1] + FaceNormal[face][2] * w[2] > 0;
}

constexpr bool ShareFace(int e1, int e2)
{
    for (int f = 0; f < 6; ++f) {
        bool has1 = false, has2 = false;
        for (int k = 0; k < 4; ++k) {
            const int e = EdgeOf(FaceCorners[f][k], FaceCorners[f][(k + 1) % 4]);
            has1 = has1 || e == e1;
            has2 = has2 || e == e2;
        }
        if (has1 && has2)
            return true;
    }
    return false;
}

// A fan from loop[first] fits when none of its diagonals joins two crossings
// of one face: on a face with four crossings the neighbouring cube could
// draw the same diagonal, and the edge would get four triangles.
constexpr bool FanFits(const int loop[12], int length, int first)
{
    for (int t = 2; t + 1 < length; ++t)
        if (ShareFace(loop[first], loop[(first + t) % length]))
            return false;
    return true;
}

// The triangle table, built from one rule so that neighbouring cubes always
// agree on their shared face: on a face whose marked corners lie diagonally
// the marked corners are kept apart. The crossings of each face are paired
// into segments oriented with the marked side on the surface's front; the
// segments chain into loops around the cube, each fanned from its lowest
// edge where that fan fits (FanFits), else from the next one in the loop.
// Case 1 gives the triangle (0, 8, 3), its complement (0, 3, 8).
constexpr std::array<CMarchingCubes33::TableRow, 256> BuildClassicTable()
{
    std::array<CMarchingCubes33::TableRow, 256> table{};
    for (int ci = 0; ci < 256; ++ci) {
        int next[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (int f = 0; f < 6; ++f) {
            int crossing[4] = {};
            int count = 0;
            int firstMarked = -1;
            for (int k = 0; k < 4; ++k) {
                const int a = FaceCorners[f][k], b = FaceCorners[f][(k + 1) % 4];
                if (((ci >> a) & 1) != ((ci >> b) & 1))
                    crossing[count++] = EdgeOf(a, b);
                if (((ci >> a) & 1) && firstMarked < 0)
                    firstMarked = k;
            }
            int pairs[2][2] = {};
            int pairCount = 0;
            if (count == 2) {
                pairs[0][0] = crossing[0];
                pairs[0][1] = crossing[1];
                pairCount = 1;
            } else if (count == 4) {
                // Cut off each marked corner by the two edges meeting there.
                for (int m = firstMarked; m < 4; m += 2) {
                    const int corner = FaceCorners[f][m];
                    pairs[pairCount][0] = EdgeOf(corner, FaceCorners[f][(m + 1) % 4]);
                    pairs[pairCount][1] = EdgeOf(corner, FaceCorners[f][(m + 3) % 4]);
                    ++pairCount;
                }
            }
            for (int s = 0; s < pairCount; ++s) {
                const int e1 = pairs[s][0], e2 = pairs[s][1];
                if (RunsForward(ci, f, e1, e2))
                    next[e1] = e2;
                else
                    next[e2] = e1;
            }
        }
        int n = 0;
        bool visited[12] = {};
        for (int start = 0; start < 12; ++start) {
            if (next[start] < 0 || visited[start])
                continue;
            int loop[12] = {};
            int length = 0;
            for (int e = start; !visited[e]; e = next[e]) {
                visited[e] = true;
                loop[length++] = e;
                if (next[e] < 0)
                    throw "open loop";
            }
            int first = 0;
            while (first < length && !FanFits(loop, length, first))
                ++first;
            if (first == length)
                throw "no fan fits";
            for (int t = 1; t + 1 < length; ++t) {
                if (n + 3 > 15)
                    throw "more than five triangles";
                table[ci][n++] = static_cast<int8_t>(loop[first]);
                table[ci][n++] = static_cast<int8_t>(loop[(first + t) % length]);
                table[ci][n++] = static_cast<int8_t>(loop[(first + t + 1) % length]);
            }
        }
        for (; n < 16; ++n)
            table[ci][n] = -1;
    }
    return table;
}

constexpr std::array<CMarchingCubes33::TableRow, 256> ClassicTable = BuildClassicTable();

static_assert(ClassicTable[1][0] == 0 && ClassicTable[1][1] == 8 && ClassicTable[1][2] == 3 &&
              ClassicTable[1][3] == -1);
static_assert(ClassicTable[254][0] == 0 && ClassicTable[254][1] == 3 && ClassicTable[254][2] == 8 &&
              ClassicTable[254][3] == -1);
static_assert(ClassicTable[0][0] == -1 && ClassicTable[255][0] == -1);

}   // namespace

CMarchingCubes33::CMarchingCubes33() = default;

CMarchingCubes33::~CMarchingCubes33() = default;

void CMarchingCubes33::SetCubeSize(float s) { m_fCubeSize[0] = m_fCubeSize[1] = m_fCubeSize[2] = s; }

void CMarchingCubes33::SetCubeGeometry(float sx, float sy, float sz, const CORVAPoint& origin)
{
    m_fCubeSize[0] = sx;
    m_fCubeSize[1] = sy;
    m_fCubeSize[2] = sz;
    m_fGridOrigin[0] = origin.x;
    m_fGridOrigin[1] = origin.y;
    m_fGridOrigin[2] = origin.z;
}

float CMarchingCubes33::InterpolationFactor(float a, float b) { return std::fabs(a) / std::fabs(a - b); }

float CMarchingCubes33::InterpolationFactor(int32_t a, int32_t b)
{
    return static_cast<float>(std::fabs(static_cast<double>(a)) / std::fabs(static_cast<double>(a) - b));
}

const CMarchingCubes33::TableRow& CMarchingCubes33::ClassicTableRow(uint8_t caseIndex)
{
    return ClassicTable[caseIndex];
}

void CMarchingCubes33::TriangulateCube(const CORVAPoint& corner0, const float values[8], std::vector<CORVAPt>& points,
                                       std::vector<CORVAMeshTri>& triangles)
{
    m_pPoints = &points;
    m_pTriangles = &triangles;
    m_nCaseIndex = 0;
    for (int n = 0; n < 8; ++n) {
        m_fCubeValues[n] = values[n];
        if (values[n] > 0.0f)
            m_nCaseIndex |= static_cast<uint8_t>(1u << n);
    }
    Triangulate(corner0.x, corner0.y, corner0.z);
}

void CMarchingCubes33::TriangulateCubeAt(int32_t i, int32_t j, int32_t k, const float values[8],
                                         std::vector<CORVAPt>& points, std::vector<CORVAMeshTri>& triangles)
{
    bool allNegative = true, allPositive = true;
    for (int n = 0; n < 8; ++n) {
        allNegative = allNegative && values[n] < 0.0f;
        allPositive = allPositive && values[n] > 0.0f;
    }
    if (allNegative || allPositive)
        return;
    m_pPoints = &points;
    m_pTriangles = &triangles;
    m_nCaseIndex = 0;
    for (int n = 0; n < 8; ++n) {
        m_fCubeValues[n] = values[n];
        if (values[n] < 0.0f)
            m_nCaseIndex |= static_cast<uint8_t>(1u << n);
    }
    Triangulate(m_fGridOrigin[0] + static_cast<float>(i) * m_fCubeSize[0],
                m_fGridOrigin[1] + static_cast<float>(j) * m_fCubeSize[1],
                m_fGridOrigin[2] + static_cast<float>(k) * m_fCubeSize[2]);
}

void CMarchingCubes33::Triangulate(float px, float py, float pz)
{
    m_nVertexCounter = 0;
    for (int e = 0; e < 12; ++e) {
        m_nEdgeVertices[e] = -1;
        const int a = EdgeCorners[e][0], b = EdgeCorners[e][1];
        const float va = m_fCubeValues[a], vb = m_fCubeValues[b];
        if (!(va * vb < 0.0f))
            continue;
        const float t = InterpolationFactor(va, vb);
        CORVAPt v;
        v.x = px + static_cast<float>(CornerPos[a][0]) * m_fCubeSize[0];
        v.y = py + static_cast<float>(CornerPos[a][1]) * m_fCubeSize[1];
        v.z = pz + static_cast<float>(CornerPos[a][2]) * m_fCubeSize[2];
        (&v.x)[EdgeAxis[e]] += t * m_fCubeSize[EdgeAxis[e]];
        v.colour = CORVAPt::DefaultColour;
        v.tag = e;
        m_pPoints->push_back(v);
        m_nEdgeVertices[e] = m_nVertexCounter++;
    }

    // Only the classic table exists here; m_bClassicMode is never cleared.
    (void)m_bClassicMode;
    const TableRow& row = ClassicTable[m_nCaseIndex];
    for (int n = 0; n + 2 < 16 && row[n] >= 0; n += 3) {
        const int32_t i0 = m_nEdgeVertices[row[n]];
        const int32_t i1 = m_nEdgeVertices[row[n + 1]];
        const int32_t i2 = m_nEdgeVertices[row[n + 2]];
        if (i0 < 0 || i1 < 0 || i2 < 0) {
            // An exact zero at a corner counts as unmarked yet makes no
            // crossing on its edges, so the row can name an edge without a
            // vertex. Such a triangle is logged and left out: an index of -1
            // must never reach the caller.
            if (m_pMonitor) {
                char line[64];
                std::snprintf(line, sizeof line, "Marching Cubes: invalid triangle %zd\n",
                              static_cast<ptrdiff_t>(m_pTriangles->size()));
                m_pMonitor->LogString(line);
                LogCube();
            }
            continue;
        }
        m_pTriangles->emplace_back(i0, i1, i2);
    }
}

void CMarchingCubes33::LogCube()
{
    char line[256];
    std::snprintf(line, sizeof line, "\t%f %f %f %f %f %f %f %f\n", m_fCubeValues[0], m_fCubeValues[1],
                  m_fCubeValues[2], m_fCubeValues[3], m_fCubeValues[4], m_fCubeValues[5], m_fCubeValues[6],
                  m_fCubeValues[7]);
    m_pMonitor->LogString(line);
}
