/*
 * Builds a tooth surface, open at the bottom, from the lattice of a cube. MolarCrown walks the
 * lattice, has MolarPoint place and tag a vertex for each point on the top or a side, then joins
 * neighbouring vertices into quads of two triangles. The Lattice table links the two passes: the
 * first stores vertex numbers in it and the second looks them up, so faces that meet at an edge
 * share their vertices. MolarPoint shapes table, wall and collar by separate formulas whose values
 * agree where the zones join.
 */
#include "support/TelescopicMolar.h"

#include <algorithm>
#include <cmath>

namespace orvena::test::telescopic {

namespace {

// Half widths of the outline (mesio-distal x, bucco-lingual y), the height of
// the occlusal table's rim and the collar's depth.
constexpr double HalfX = 5.5;
constexpr double HalfY = 5.0;
constexpr double TableHeight = 7.0;
constexpr double CollarDepth = 2.0;
// Share of the half widths that the table reaches. The wall factor in MolarPoint runs to the same
// value at the top, 0.90 - 0.05 = 0.85, so changing one alone puts a step below the rim.
constexpr double TableWidth = 0.85;

// Rises from 0 at a to 1 at b with level ends and holds those values outside; a and b must differ,
// since their difference divides.
double Smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Cusps raised on the table, the central fossa lowered.
double Relief(double x, double y)
{
    // At the centre the fossa takes 0.7 and the tails of the cusps give back about 0.13, so the
    // table lies near 7 - 0.57 = 6.43 there.
    double r = -0.7 * std::exp(-(x * x + y * y) / (2.0 * 1.8 * 1.8));
    for (const Cusp& c : MolarCusps) {
        const double dx = x - c.x, dy = y - c.y;
        r += 1.3 * std::exp(-(dx * dx + dy * dy) / (2.0 * 1.1 * 1.1));
    }
    return r;
}

// The point of the unit superellipse of exponent 4 in the direction (x, y).
void OnOutline(double x, double y, double& ox, double& oy)
{
    // Direction (1, 1) gives q = 1.19 and so 0.84 on both axes, a rounded corner, while (1, 0)
    // stays as it is. q is 0 at the centre of the top face, a lattice point when n is even.
    const double q = std::pow(x * x * x * x + y * y * y * y, 0.25);
    ox = q > 0.0 ? x / q : 0.0;
    oy = q > 0.0 ? y / q : 0.0;
}

struct Lattice {
    int n;
    int collarRows;
    std::vector<int> index;
    int& At(int i, int j, int k) { return index[(static_cast<size_t>(k) * (n + 1) + j) * (n + 1) + i]; }
};

// A lattice point of the open cube's surface (five faces, the bottom open)
// mapped onto the tooth: the top face onto the occlusal table, the side faces
// onto the collar and the wall.
CORVAPt MolarPoint(const Lattice& l, int i, int j, int k)
{
    const double x = 2.0 * i / l.n - 1.0, y = 2.0 * j / l.n - 1.0;
    double hx = 0.0, hy = 0.0, z = 0.0;
    if (k == l.n) {
        // m is 0 at the centre and 1 on the rim; scaling the outline by it turns the square rings
        // of the lattice into nested rounded ones.
        const double m = std::max(std::abs(x), std::abs(y));
        OnOutline(x, y, hx, hy);
        hx *= m * HalfX * TableWidth;
        hy *= m * HalfY * TableWidth;
        z = TableHeight + Relief(hx, hy);
    } else {
        double w = 0.0;
        if (k < l.collarRows) {
            const double u = static_cast<double>(k) / l.collarRows;
            z = -CollarDepth * (1.0 - u);
            w = 0.80 + 0.10 * u;
        } else {
            const double u = static_cast<double>(k - l.collarRows) / (l.n - l.collarRows);
            // Starts at the collar's 0.90, bulges to about 0.98 near mid-height and closes in
            // towards 0.85.
            w = 0.90 + 0.10 * std::sin(M_PI * u) - 0.05 * u;
            z = TableHeight * u;
        }
        OnOutline(x, y, hx, hy);
        hx *= HalfX * w;
        hy *= HalfY * w;
        // The relief fades in over the top fifth of the wall, so the wall meets the rim at the
        // table's own height. In the fast mesh row 22 has u = 16 / 18 = 0.89 and takes about 0.42
        // of it.
        if (k >= l.collarRows)
            z += Relief(hx, hy) * Smoothstep(0.8, 1.0, static_cast<double>(k - l.collarRows) / (l.n - l.collarRows));
    }
    CORVAPt p{};
    p.x = static_cast<float>(hx);
    p.y = static_cast<float>(hy);
    p.z = static_cast<float>(z);
    int part = 0;
    if (i == 0)
        part |= PartMesial;
    if (i == l.n)
        part |= PartDistal;
    if (j == 0)
        part |= PartBuccal;
    if (j == l.n)
        part |= PartLingual;
    int tag = part | (part << PartShift);
    if (k == l.n)
        tag |= SurfaceOcclusal;
    if (z > TableHeight - 1.0) {
        int nearest = 0;
        // Starting from CuspRadius with a strict comparison leaves points outside every circle
        // without a cusp bit; where circles overlap, the nearest cusp alone is set.
        double best = CuspRadius;
        for (const Cusp& c : MolarCusps) {
            const double d = std::hypot(hx - c.x, hy - c.y);
            if (d < best) {
                best = d;
                nearest = c.bit;
            }
        }
        tag |= nearest;
    }
    p.tag = tag;
    return p;
}

}   // namespace

CObjTriMesh MolarCrown(Density density)
{
    Lattice l;
    // 24 cells give 25 * 25 = 625 top vertices and 24 rows of 96 on the sides, 2929 in all; 109
    // cells give 59624.
    l.n = density == Density::Fast ? 24 : 109;
    l.collarRows = l.n / 4;
    l.index.assign(static_cast<size_t>(l.n + 1) * (l.n + 1) * (l.n + 1), -1);
    CObjTriMesh mesh;
    for (int k = 0; k <= l.n; ++k)
        for (int j = 0; j <= l.n; ++j)
            for (int i = 0; i <= l.n; ++i)
                if (k == l.n || i == 0 || i == l.n || j == 0 || j == l.n) {
                    l.At(i, j, k) = mesh.GetNumPoints();
                    mesh.m_vPoints.push_back(MolarPoint(l, i, j, k));
                }
    // One quad of a face, turned so that its cube normal points outward.
    auto quad = [&](std::array<std::array<int, 3>, 4> c, const std::array<int, 3>& outward, bool crown) {
        const std::array<int, 3> e1 = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
        const std::array<int, 3> e2 = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
        const int dot = (e1[1] * e2[2] - e1[2] * e2[1]) * outward[0] + (e1[2] * e2[0] - e1[0] * e2[2]) * outward[1] +
                        (e1[0] * e2[1] - e1[1] * e2[0]) * outward[2];
        // Swapping corners 1 and 3 reverses the turn but keeps the diagonal from 0 to 2. On the i
        // = 0 face the listed order has the normal (1, 0, 0), which gives dot = -1, so it is
        // swapped.
        if (dot < 0)
            std::swap(c[1], c[3]);
        int v[4];
        for (int q = 0; q < 4; ++q)
            v[q] = l.At(c[q][0], c[q][1], c[q][2]);
        for (const auto& [a, b, d] : {std::array<int, 3>{v[0], v[1], v[2]}, std::array<int, 3>{v[0], v[2], v[3]}}) {
            CORVAMeshTri t{};
            t.i0 = a;
            t.i1 = b;
            t.i2 = d;
            t.tag = crown ? CrownTriangle : CollarTriangle;
            mesh.m_vTriangles.push_back(t);
        }
    };
    const int n = l.n;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            quad({{{a, b, n}, {a + 1, b, n}, {a + 1, b + 1, n}, {a, b + 1, n}}}, {0, 0, 1}, true);
            // On the sides b is the height row, so a quad counts as crown once its lower edge is
            // at z = 0 or above.
            const bool crown = b >= l.collarRows;
            quad({{{0, a, b}, {0, a + 1, b}, {0, a + 1, b + 1}, {0, a, b + 1}}}, {-1, 0, 0}, crown);
            quad({{{n, a, b}, {n, a + 1, b}, {n, a + 1, b + 1}, {n, a, b + 1}}}, {1, 0, 0}, crown);
            quad({{{a, 0, b}, {a + 1, 0, b}, {a + 1, 0, b + 1}, {a, 0, b + 1}}}, {0, -1, 0}, crown);
            quad({{{a, n, b}, {a + 1, n, b}, {a + 1, n, b + 1}, {a, n, b + 1}}}, {0, 1, 0}, crown);
        }
    mesh.EnsureMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test::telescopic
