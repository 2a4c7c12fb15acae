#pragma once
// Hand-made cut states for the tests of splitting, classification and
// assembly: grid boxes whose crossing curves already run along edges of both
// meshes, with the curve vertices named in the point list as the cutting
// leaves them, and the helpers that judge the parts and results.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "VolumeTestSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVAIntersection.h"

namespace orvena::test::cut {

using Corner = std::array<float, 3>;
using Box = std::array<float, 6>;   // xmin, xmax, ymin, ymax, zmin, zmax

inline int FindVertex(const CObjTriMesh& mesh, const Corner& p)
{
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& q = mesh.m_vPoints[i];
        if (q.x == p[0] && q.y == p[1] && q.z == p[2])
            return static_cast<int>(i);
    }
    return -1;
}

inline double BoxVolume(const Box& b) { return double(b[1] - b[0]) * double(b[3] - b[2]) * double(b[5] - b[4]); }

inline double OverlapVolume(const Box& a, const Box& b)
{
    double v = 1.0;
    for (int k = 0; k < 3; ++k)
        v *= std::max(0.0, double(std::min(a[2 * k + 1], b[2 * k + 1])) - double(std::max(a[2 * k], b[2 * k])));
    return v;
}

// In the box widened by margin on every side.
inline bool InBox(const CORVAPt& p, const Box& b, float margin = 0.0f)
{
    return p.x >= b[0] - margin && p.x <= b[1] + margin && p.y >= b[2] - margin && p.y <= b[3] + margin &&
           p.z >= b[4] - margin && p.z <= b[5] + margin;
}

inline void Translate(CObjTriMesh& mesh, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    mesh.ComputeBoundingBox();
}

// Box A = [0, 2] x [0, 2.2] x [0, 1.9] and a bar B of cross-section
// [0.45, 1.3] x [0.6, 1.45] from x0 to x1 along x, both grid boxes with grid
// lines where the bar passes the faces x = 0 and x = 2 of A: one square curve
// per face passed. Uneven sizes keep the classification rays off diagonals.
struct CutBoxes {
    Box boxA{0.0f, 2.0f, 0.0f, 2.2f, 0.0f, 1.9f};
    Box boxB;
    CObjTriMesh a, b;
    std::vector<std::vector<Corner>> curves;
    // Each curve's first point as a twin pair.
    bool twins = false;

    CutBoxes(float x0, float x1) : boxB{x0, x1, 0.45f, 1.3f, 0.6f, 1.45f}
    {
        a = MakeGridBox({0.0f, 2.0f}, {0.0f, 0.45f, 1.3f, 2.2f}, {0.0f, 0.6f, 1.45f, 1.9f});
        std::vector<float> xs = {x0};
        for (const float x : {0.0f, 2.0f})
            if (x > x0 && x < x1) {
                xs.push_back(x);
                curves.push_back(
                    {Corner{x, 0.45f, 0.6f}, Corner{x, 1.3f, 0.6f}, Corner{x, 1.3f, 1.45f}, Corner{x, 0.45f, 1.45f}});
            }
        xs.push_back(x1);
        b = MakeGridBox(xs, {0.45f, 1.3f}, {0.6f, 1.45f});
    }

    int NumCurvePoints() const
    {
        int n = 0;
        for (const auto& curve : curves)
            n += static_cast<int>(curve.size());
        return n;
    }

    // Work meshes, point list and both curve lists as the cutting leaves
    // them; with swap the roles of A and B are exchanged.
    void Load(CORVAIntersection& cut, CObjTriMesh& result, bool swap = false) const
    {
        const CObjTriMesh& first = swap ? b : a;
        const CObjTriMesh& second = swap ? a : b;
        cut.m_WorkMeshA = first;
        cut.m_WorkMeshB = second;
        cut.m_pResult = &result;
        cut.m_vPoints.clear();
        cut.m_vCurvesA.clear();
        cut.m_vCurvesB.clear();
        for (const auto& square : curves) {
            std::vector<int> order;
            for (size_t k = 0; k < square.size(); ++k) {
                CORVAIntersection::IntersectionPoint p;
                p.x = square[k][0];
                p.y = square[k][1];
                p.z = square[k][2];
                p.edgeMesh = static_cast<int8_t>(k % 2);
                p.vertexInA = FindVertex(first, square[k]);
                p.vertexInB = FindVertex(second, square[k]);
                order.push_back(static_cast<int>(cut.m_vPoints.size()));
                cut.m_vPoints.push_back(p);
                if (twins && k == 0) {
                    // An edge-edge crossing: the twin follows at the same
                    // position and stands for the same vertices.
                    cut.m_vPoints[static_cast<size_t>(order.back())].twin = order.back() + 1;
                    order.push_back(order.back() + 1);
                    cut.m_vPoints.push_back(p);
                }
            }
            // Closed by a repeat of the first point; B's copy starts one later.
            const size_t n = order.size();
            CORVAIntersection::Curve curveA, curveB;
            for (size_t k = 0; k <= n; ++k) {
                curveA.push_back(order[k % n]);
                curveB.push_back(order[(k + 1) % n]);
            }
            cut.m_vCurvesA.push_back(curveA);
            cut.m_vCurvesB.push_back(curveB);
        }
    }

    // Split and classified by rays, both meshes closed.
    void Classify(CORVAIntersection& cut, CObjTriMesh& result, bool swap = false) const
    {
        Load(cut, result, swap);
        ASSERT_EQ(cut.SplitIntoParts(), 0);
        ASSERT_EQ(cut.ClassifyPartsByRays(cut.m_WorkMeshB, cut.m_vPartsA), 0);
        ASSERT_EQ(cut.ClassifyPartsByRays(cut.m_WorkMeshA, cut.m_vPartsB), 0);
    }
};

// 1 when every vertex of the part lies in the other box: the answer the
// classification must give for boxes. Parts of a real cut have their curve
// vertices on the other surface only up to rounding: a margin allows for it.
inline int ExpectedFlag(const CObjTriMesh& part, const Box& other, float margin = 0.0f)
{
    for (const CORVAPt& p : part.m_vPoints)
        if (!InBox(p, other, margin))
            return 1;
    return 0;
}

// The triangles as corner position triples starting at the smallest corner
// (orientation kept), sorted: the surface independent of numbering.
inline std::vector<std::array<float, 9>> Surface(const CObjTriMesh& mesh)
{
    std::vector<std::array<float, 9>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            c[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        const auto first = std::min_element(c.begin(), c.end()) - c.begin();
        std::array<float, 9> row;
        for (int k = 0; k < 3; ++k)
            std::copy(c[static_cast<size_t>((first + k) % 3)].begin(), c[static_cast<size_t>((first + k) % 3)].end(),
                      row.begin() + 3 * k);
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct BarCase {
    const char* name;
    float x0, x1;
    int parts;   // parts of each mesh
};

inline const BarCase BarCases[] = {
    {"bar through one face", 1.1f, 3.3f, 2},
    {"bar through both faces", -1.0f, 3.3f, 3},
};

}   // namespace orvena::test::cut
