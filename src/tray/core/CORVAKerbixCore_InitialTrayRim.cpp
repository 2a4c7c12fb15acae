// The mend of the stitched tray's rim: an outer rim leaning in over the
// inner surface put back square over the inner rim, the move blended out
// over the border zone.

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_InitialTrayMends.h"

namespace kerbix_tray {

namespace {

using Vec = std::array<double, 3>;

Vec PointOf(const CObjTriMesh& mesh, int32_t v)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    return {p.x, p.y, p.z};
}

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Normalise(Vec& v)
{
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0.0))
        return false;
    for (double& c : v)
        c /= length;
    return true;
}

// One rim of a stitched tray: its vertices and each one's neighbours along
// it, from the band's triangles (a band triangle's side whose both ends lie
// on one surface is a side of that surface's rim).
struct Rim {
    std::unordered_map<int32_t, int32_t> place;
    std::vector<int32_t> vertices;
    std::vector<std::array<int32_t, 2>> along;   // places of the neighbours on the rim (-1: none)

    int32_t Add(int32_t v)
    {
        const auto [it, added] = place.emplace(v, static_cast<int32_t>(vertices.size()));
        if (added) {
            vertices.push_back(v);
            along.push_back({-1, -1});
        }
        return it->second;
    }
    void Link(int32_t a, int32_t b)
    {
        const int32_t pa = Add(a), pb = Add(b);
        for (const auto& [x, y] : {std::pair{pa, pb}, std::pair{pb, pa}}) {
            auto& slots = along[static_cast<size_t>(x)];
            if (slots[0] != y && slots[1] != y)
                (slots[0] < 0 ? slots[0] : slots[1]) = y;
        }
    }
};

// The outer and the inner rim of a stitched tray laid out outer surface up to
// `outerVertices`, inner surface up to `bandVertices`, then the band.
void ReadRims(const CObjTriMesh& tray, int outerVertices, int bandVertices, Rim& outer, Rim& inner)
{
    const auto side = [&](int32_t v) { return v < outerVertices ? 0 : (v < bandVertices ? 1 : 2); };
    for (const CORVAMeshTri& t : tray.m_vTriangles) {
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        const int k[3] = {side(c[0]), side(c[1]), side(c[2])};
        if (k[0] == k[1] && k[1] == k[2])
            continue;
        for (int e = 0; e < 3; ++e)
            if (k[e] == k[(e + 1) % 3] && k[e] != 2)
                (k[e] == 0 ? outer : inner).Link(c[e], c[(e + 1) % 3]);
    }
}

// The nearest point of a rim to q, from its vertex `near` and the rim's two
// sides there: the point, and the place and fraction along the side (from
// `near` to `other`).
struct RimFoot {
    Vec point{};
    int32_t near = -1, other = -1;
    double s = 0.0, distance2 = -1.0;
};

RimFoot FootOn(const CObjTriMesh& tray, const Rim& rim, int32_t near, const Vec& q, const CORVAMathCore& math)
{
    RimFoot foot;
    foot.near = near;
    const Vec A = PointOf(tray, rim.vertices[static_cast<size_t>(near)]);
    foot.point = A;
    foot.distance2 = Dot(Vec{q[0] - A[0], q[1] - A[1], q[2] - A[2]}, Vec{q[0] - A[0], q[1] - A[1], q[2] - A[2]});
    for (const int32_t other : rim.along[static_cast<size_t>(near)]) {
        if (other < 0)
            continue;
        const Vec B = PointOf(tray, rim.vertices[static_cast<size_t>(other)]);
        double s = 0.0, c[3];
        const double d2 = math.SquaredDistancePointSegmentDouble(q.data(), A.data(), B.data(), &s, c);
        if (d2 < foot.distance2) {
            foot.distance2 = d2;
            foot.point = {c[0], c[1], c[2]};
            foot.other = other;
            foot.s = s;
        }
    }
    return foot;
}

// A value of the rim at a foot, interpolated along its side.
Vec AtFoot(const RimFoot& foot, const std::vector<Vec>& values)
{
    Vec v = values[static_cast<size_t>(foot.near)];
    if (foot.other >= 0)
        for (int k = 0; k < 3; ++k)
            v[static_cast<size_t>(k)] +=
                foot.s * (values[static_cast<size_t>(foot.other)][static_cast<size_t>(k)] - v[static_cast<size_t>(k)]);
    return v;
}

// A grid of a rim's vertices, each point's tag its place on the rim.
const CORVACloudGrid* RimCloudGrid(const CObjTriMesh& tray, const Rim& rim, CObjPtCloud& cloud, float reach)
{
    for (size_t i = 0; i < rim.vertices.size(); ++i) {
        CORVAPt p = tray.m_vPoints[static_cast<size_t>(rim.vertices[i])];
        p.tag = static_cast<int32_t>(i);
        cloud.AddPoint(p);
    }
    return RimGrid(cloud, reach);
}

// Vertex v's foot on the outer rim and its share of the rim's move: on the
// outer surface (`onOuter`) fading to nothing over `width` from the rim, on
// the band its share of the way from the inner rim to the outer one. False
// where no outer rim point lies within `width` (outer surface) or `reach`
// (band).
bool RimZoneShare(const CObjTriMesh& tray, const Rim& outer, const Rim& inner, const CORVACloudGrid& outerGrid,
                  const CORVACloudGrid& innerGrid, int32_t v, bool onOuter, float width, float reach,
                  const CORVAMathCore& math, RimFoot& foot, double& share)
{
    const Vec q = PointOf(tray, v);
    const CORVAPt* b = outerGrid.FindNearestPoint(static_cast<float>(q[0]), static_cast<float>(q[1]),
                                                  static_cast<float>(q[2]), onOuter ? width : reach);
    if (!b)
        return false;
    foot = FootOn(tray, outer, b->tag, q, math);
    const double d = std::sqrt(foot.distance2);
    if (onOuter) {
        share = width > 0.0f ? std::max(0.0, 1.0 - d / static_cast<double>(width)) : 0.0;
    } else {
        const CORVAPt* c = innerGrid.FindNearestPoint(static_cast<float>(q[0]), static_cast<float>(q[1]),
                                                      static_cast<float>(q[2]), reach);
        const double e = c ? std::sqrt(FootOn(tray, inner, c->tag, q, math).distance2) : 0.0;
        share = d + e > 0.0 ? e / (d + e) : 0.0;
    }
    return true;
}

// The normal of a rim vertex's own triangles turns from one vertex to the
// next where the cut at the contour left slivers and caps along the rim;
// seen across a band as wide as the wall, a few hundredths of a turn move
// neighbouring outer rim vertices tenths of a millimetre apart, which
// notches the rim and folds the surface over the notch. The normals are
// evened out along the rim first: so many rounds, each vertex taking the
// mean of itself (twice) and its two neighbours.
constexpr int RimNormalRounds = 3;

void SmoothAlongRim(const Rim& rim, std::vector<Vec>& values, int rounds)
{
    std::vector<Vec> next(values.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < values.size(); ++i) {
            Vec sum{2.0 * values[i][0], 2.0 * values[i][1], 2.0 * values[i][2]};
            for (const int32_t j : rim.along[i])
                if (j >= 0)
                    for (int k = 0; k < 3; ++k)
                        sum[static_cast<size_t>(k)] += values[static_cast<size_t>(j)][static_cast<size_t>(k)];
            next[i] = Normalise(sum) ? sum : values[i];
        }
        values.swap(next);
    }
}

// The band's first row square over the inner rim: each band vertex on a
// triangle over a side of the inner rim stands off the inner surface beyond
// that side (seen in the plane of the inner triangle across it), so that the
// band leaves the inner surface at no sharper angle than square. Where the
// inner rim turns a corner, a band vertex over both its sides leans in over
// the surface's corner although the outer rim stands square: it goes out
// beyond both sides. Returns the number of band vertices moved.
template <class SideOf>
int SquareBandAtInnerRim(CObjTriMesh& tray, const SideOf& side)
{
    // The inner rim's sides (both ends on the inner surface, on a band
    // triangle) and the band corners over them.
    const auto key = [](int32_t a, int32_t b) {
        return static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32 |
               static_cast<uint32_t>(std::max(a, b));
    };
    struct Over {
        int32_t a = -1, b = -1;
        std::vector<int32_t> band;
        Vec off{0.0, 0.0, 0.0};   // the way in over the inner surface, square to the side
        bool known = false;
    };
    std::unordered_map<uint64_t, Over> sides;
    for (const CORVAMeshTri& t : tray.m_vTriangles) {
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        for (int e = 0; e < 3; ++e) {
            const int32_t a = c[e], b = c[(e + 1) % 3], q = c[(e + 2) % 3];
            if (side(a) != 1 || side(b) != 1 || side(q) != 2)
                continue;
            Over& over = sides[key(a, b)];
            over.a = a;
            over.b = b;
            over.band.push_back(q);
        }
    }
    if (sides.empty())
        return 0;
    for (const CORVAMeshTri& t : tray.m_vTriangles) {
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        if (side(c[0]) != 1 || side(c[1]) != 1 || side(c[2]) != 1)
            continue;
        for (int e = 0; e < 3; ++e) {
            const auto it = sides.find(key(c[e], c[(e + 1) % 3]));
            if (it == sides.end())
                continue;
            const Vec A = PointOf(tray, it->second.a), B = PointOf(tray, it->second.b),
                      C = PointOf(tray, c[(e + 2) % 3]);
            Vec along{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
            if (!Normalise(along))
                continue;
            const Vec to{C[0] - A[0], C[1] - A[1], C[2] - A[2]};
            const double x = Dot(to, along);
            Vec off{to[0] - x * along[0], to[1] - x * along[1], to[2] - x * along[2]};
            if (Normalise(off)) {
                it->second.off = off;
                it->second.known = true;
            }
        }
    }
    // Each band vertex's sides, then a few rounds of moves out beyond each
    // side it leans in over (one side settles it; two at a corner take
    // turns).
    std::unordered_map<int32_t, std::vector<const Over*>> over;
    for (const auto& [k, o] : sides)
        if (o.known)
            for (const int32_t q : o.band)
                over[q].push_back(&o);
    std::vector<int32_t> band;
    band.reserve(over.size());
    for (const auto& [q, list] : over)
        band.push_back(q);
    std::sort(band.begin(), band.end());
    constexpr int Rounds = 8;
    constexpr double Clear = 1e-3;
    int movedCount = 0;
    for (const int32_t q : band) {
        std::vector<const Over*>& list = over[q];
        std::sort(list.begin(), list.end(), [](const Over* x, const Over* y) {
            return std::pair{x->a, x->b} < std::pair{y->a, y->b};
        });
        Vec p = PointOf(tray, q);
        bool moved = false;
        for (int round = 0; round < Rounds; ++round) {
            bool any = false;
            for (const Over* o : list) {
                const Vec A = PointOf(tray, o->a);
                const double in = Dot(Vec{p[0] - A[0], p[1] - A[1], p[2] - A[2]}, o->off);
                if (!(in > 0.0))
                    continue;
                for (int k = 0; k < 3; ++k)
                    p[static_cast<size_t>(k)] -= (in + Clear) * o->off[static_cast<size_t>(k)];
                any = true;
            }
            if (!any)
                break;
            moved = true;
        }
        if (!moved)
            continue;
        CORVAPt& point = tray.m_vPoints[static_cast<size_t>(q)];
        point.x = static_cast<float>(p[0]);
        point.y = static_cast<float>(p[1]);
        point.z = static_cast<float>(p[2]);
        ++movedCount;
    }
    if (movedCount > 0) {
        tray.DeleteMeshEdges();
        tray.DeleteMeshGrid();
        tray.ComputeBoundingBox();
        tray.UpdateNormals(false);
    }
    return movedCount;
}

}   // namespace

// The rim zone and the band follow the outer rim when a mend moves the outer
// surface's vertices each on its own (`moveOuter`): moved alone, a rim
// vertex would stand out of its neighbours as a lip over the band. Each
// outer vertex within `width` of the outer rim takes the move of its
// nearest rim point, fading linearly to nothing at `width`, where that goes
// farther than its own move; each band vertex takes its share of it, by its
// share of the way from the inner rim to the outer one. Returns the number
// of vertices moved so.
int MoveRimZoneWithOuterRim(CObjTriMesh& tray, int outerVertices, int bandVertices, const std::vector<float>& walls,
                            float width, const std::function<void()>& moveOuter)
{
    const int nV = tray.GetNumPoints();
    if (outerVertices <= 0 || bandVertices <= outerVertices || bandVertices > nV) {
        moveOuter();
        return 0;
    }
    const auto side = [&](int32_t v) { return v < outerVertices ? 0 : (v < bandVertices ? 1 : 2); };
    Rim outer, inner;
    ReadRims(tray, outerVertices, bandVertices, outer, inner);
    float reach = 1.0f;
    for (const int32_t o : outer.vertices)
        if (static_cast<size_t>(o) < walls.size())
            reach = std::max(reach, 2.0f * walls[static_cast<size_t>(o)] + 1.0f);
    CObjPtCloud innerCloud, outerCloud;
    const CORVACloudGrid* innerGrid = inner.vertices.empty() ? nullptr : RimCloudGrid(tray, inner, innerCloud, reach);
    const CORVACloudGrid* outerGrid =
        outer.vertices.empty() ? nullptr : RimCloudGrid(tray, outer, outerCloud, std::max(reach, width));
    if (!innerGrid || !outerGrid) {
        moveOuter();
        return 0;
    }
    const CORVAMathCore math;
    // Each vertex's foot on the outer rim and its share of the rim's move,
    // from the rims as they stand before the move.
    std::vector<RimFoot> feet(static_cast<size_t>(nV));
    std::vector<double> share(static_cast<size_t>(nV), 0.0);
    std::vector<char> rimVertex(static_cast<size_t>(nV), 0);
    for (const int32_t o : outer.vertices)
        rimVertex[static_cast<size_t>(o)] = 1;
#pragma omp parallel for schedule(static)
    for (int v = 0; v < nV; ++v) {
        const int k = side(v);
        if (k == 1 || rimVertex[static_cast<size_t>(v)])
            continue;
        RimFoot foot;
        double f = 0.0;
        if (!RimZoneShare(tray, outer, inner, *outerGrid, *innerGrid, v, k == 0, width, reach, math, foot, f))
            continue;
        feet[static_cast<size_t>(v)] = foot;
        share[static_cast<size_t>(v)] = f;
    }
    const std::vector<CORVAPt> before(tray.m_vPoints.begin(), tray.m_vPoints.begin() + outerVertices);
    moveOuter();
    const auto moveOf = [&](int32_t v) {
        const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt& b = before[static_cast<size_t>(v)];
        return Vec{double(p.x) - b.x, double(p.y) - b.y, double(p.z) - b.z};
    };
    std::vector<Vec> move(outer.vertices.size());
    for (size_t i = 0; i < outer.vertices.size(); ++i)
        move[i] = moveOf(outer.vertices[i]);
    const std::vector<CORVAPt> bandBefore(tray.m_vPoints.begin() + bandVertices, tray.m_vPoints.end());
    std::vector<char> followed(static_cast<size_t>(nV), 0);
#pragma omp parallel for schedule(static)
    for (int v = 0; v < nV; ++v) {
        const double f = share[static_cast<size_t>(v)];
        if (!(f > 0.0))
            continue;
        const Vec m = AtFoot(feet[static_cast<size_t>(v)], move);
        const Vec follow{f * m[0], f * m[1], f * m[2]};
        if (follow[0] == 0.0 && follow[1] == 0.0 && follow[2] == 0.0)
            continue;
        const CORVAPt* from = &tray.m_vPoints[static_cast<size_t>(v)];
        if (side(v) == 0) {
            const Vec own = moveOf(v);
            if (!(Dot(follow, follow) > Dot(own, own)))
                continue;
            from = &before[static_cast<size_t>(v)];
        }
        CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
        p.x = static_cast<float>(from->x + follow[0]);
        p.y = static_cast<float>(from->y + follow[1]);
        p.z = static_cast<float>(from->z + follow[2]);
        followed[static_cast<size_t>(v)] = 1;
    }
    // A band vertex whose move would leave one of its triangles a sliver
    // (over a short side of a rim) stays where it was.
    std::vector<std::vector<int32_t>> fan(static_cast<size_t>(nV - bandVertices));
    for (size_t t = 0; t < tray.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (const int32_t c = tray.m_vTriangles[t].Corner(k); c >= bandVertices && followed[static_cast<size_t>(c)])
                fan[static_cast<size_t>(c - bandVertices)].push_back(static_cast<int32_t>(t));
    const auto smallestAngle = [&](const CORVAMeshTri& t, int32_t v, const CORVAPt& at) {
        Vec c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = t.Corner(k) == v ? Vec{at.x, at.y, at.z} : PointOf(tray, t.Corner(k));
        double least = 180.0;
        for (int k = 0; k < 3; ++k) {
            const Vec& o = c[k];
            const Vec u{c[(k + 1) % 3][0] - o[0], c[(k + 1) % 3][1] - o[1], c[(k + 1) % 3][2] - o[2]};
            const Vec w{c[(k + 2) % 3][0] - o[0], c[(k + 2) % 3][1] - o[1], c[(k + 2) % 3][2] - o[2]};
            const double l = std::sqrt(Dot(u, u) * Dot(w, w));
            if (!(l > 0.0))
                return 0.0;
            least = std::min(least, std::acos(std::clamp(Dot(u, w) / l, -1.0, 1.0)) * 180.0 / M_PI);
        }
        return least;
    };
    for (int v = bandVertices; v < nV; ++v) {
        if (!followed[static_cast<size_t>(v)])
            continue;
        const CORVAPt& was = bandBefore[static_cast<size_t>(v - bandVertices)];
        const CORVAPt now = tray.m_vPoints[static_cast<size_t>(v)];
        for (const int32_t t : fan[static_cast<size_t>(v - bandVertices)]) {
            const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
            const double after = smallestAngle(tri, v, now);
            if (after < TrayDegenerateDegrees && after < smallestAngle(tri, v, was)) {
                CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
                p.x = was.x;
                p.y = was.y;
                p.z = was.z;
                followed[static_cast<size_t>(v)] = 0;
                break;
            }
        }
    }
    const int moved = static_cast<int>(std::count(followed.begin(), followed.end(), 1));
    return moved;
}

// Mend after step 14: a knife edge at the rim, where the band leaves the
// inner surface at a sharp angle (under steep flanks the smoothings pull
// the outer rim in over the inner surface). Each outer rim vertex that
// leans in over the inner surface (seen across the inner rim at its nearest
// point, square to the rim and to the inner surface's normal there) moves
// back out until it stands square over the inner rim; the band's own
// vertices follow by their share of the way from the inner rim to the outer
// one, and
// every outer vertex within `width` of the outer rim follows the move of its
// nearest rim point, fading linearly to nothing at `width`. The inner
// surface does not move. Then the band's first row goes out square over
// the inner rim where it still leans in (SquareBandAtInnerRim). The tray is
// laid out outer surface (`outerVertices`), inner surface (up to
// `bandVertices`), band. Returns the number of outer rim vertices and band
// vertices moved.
int SquareOuterRim(CObjTriMesh& tray, int outerVertices, int bandVertices, const std::vector<float>& walls, float width)
{
    const int nV = tray.GetNumPoints();
    if (outerVertices <= 0 || bandVertices <= outerVertices || bandVertices > nV)
        return 0;
    const auto side = [&](int32_t v) { return v < outerVertices ? 0 : (v < bandVertices ? 1 : 2); };
    Rim outer, inner;
    ReadRims(tray, outerVertices, bandVertices, outer, inner);
    const size_t nOuter = outer.vertices.size(), nInner = inner.vertices.size();
    if (nOuter == 0 || nInner == 0)
        return 0;

    // Each inner rim vertex's direction into the material, against the
    // area-weighted normal of its inner triangles (the closed tray faces
    // out, towards the model on its inner surface), and the way in over the
    // inner surface, towards its triangles' centres.
    std::vector<Vec> into(nInner, Vec{0.0, 0.0, 0.0}), inward(nInner, Vec{0.0, 0.0, 0.0});
    for (const CORVAMeshTri& t : tray.m_vTriangles) {
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        if (side(c[0]) != 1 || side(c[1]) != 1 || side(c[2]) != 1)
            continue;
        bool area = false;
        Vec n{}, centre{};
        for (const int32_t v : c) {
            const auto it = inner.place.find(v);
            if (it == inner.place.end())
                continue;
            const Vec a = PointOf(tray, c[0]), b = PointOf(tray, c[1]), d = PointOf(tray, c[2]);
            if (!area) {
                const Vec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
                n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
                centre = {(a[0] + b[0] + d[0]) / 3.0, (a[1] + b[1] + d[1]) / 3.0, (a[2] + b[2] + d[2]) / 3.0};
                area = true;
            }
            const Vec p = PointOf(tray, v);
            Vec& sum = into[static_cast<size_t>(it->second)];
            Vec& way = inward[static_cast<size_t>(it->second)];
            for (int j = 0; j < 3; ++j) {
                sum[static_cast<size_t>(j)] -= n[static_cast<size_t>(j)];
                way[static_cast<size_t>(j)] += centre[static_cast<size_t>(j)] - p[static_cast<size_t>(j)];
            }
        }
    }
    for (Vec& n : into)
        Normalise(n);
    SmoothAlongRim(inner, into, RimNormalRounds);

    float reach = 1.0f;
    for (const int32_t o : outer.vertices)
        if (static_cast<size_t>(o) < walls.size())
            reach = std::max(reach, 2.0f * walls[static_cast<size_t>(o)] + 1.0f);
    CObjPtCloud innerCloud, outerCloud;
    const CORVACloudGrid* innerGrid = RimCloudGrid(tray, inner, innerCloud, reach);
    const CORVACloudGrid* outerGrid = RimCloudGrid(tray, outer, outerCloud, std::max(reach, width));
    if (!innerGrid || !outerGrid)
        return 0;
    const CORVAMathCore math;

    // The square place of each outer rim vertex.
    std::vector<Vec> move(nOuter, Vec{0.0, 0.0, 0.0});
    std::vector<char> done(nOuter, 0);
    const int count = static_cast<int>(nOuter);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        const int32_t o = outer.vertices[static_cast<size_t>(i)];
        if (static_cast<size_t>(o) >= walls.size())
            continue;
        const Vec q = PointOf(tray, o);
        const CORVAPt* b = innerGrid->FindNearestPoint(static_cast<float>(q[0]), static_cast<float>(q[1]),
                                                       static_cast<float>(q[2]), reach);
        if (!b)
            continue;
        const RimFoot foot = FootOn(tray, inner, b->tag, q, math);
        Vec n = AtFoot(foot, into);
        if (!Normalise(n))
            continue;
        // The rim's direction at the foot, and the way out over it, square
        // to the rim and to n.
        const auto& around = inner.along[static_cast<size_t>(foot.near)];
        const int32_t from = foot.other >= 0 ? foot.near : around[0], to = foot.other >= 0 ? foot.other : around[1];
        if (from < 0 || to < 0)
            continue;
        const Vec A = PointOf(tray, inner.vertices[static_cast<size_t>(from)]),
                  B = PointOf(tray, inner.vertices[static_cast<size_t>(to)]);
        const Vec r{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        Vec out{r[1] * n[2] - r[2] * n[1], r[2] * n[0] - r[0] * n[2], r[0] * n[1] - r[1] * n[0]};
        if (!Normalise(out))
            continue;
        if (Dot(out, AtFoot(foot, inward)) > 0.0)
            out = {-out[0], -out[1], -out[2]};
        // Back out over the inner rim where it leans in over the inner
        // surface.
        const Vec d{q[0] - foot.point[0], q[1] - foot.point[1], q[2] - foot.point[2]};
        const double back = -Dot(d, out);
        if (!(back > 0.0))
            continue;
        for (int k = 0; k < 3; ++k)
            move[static_cast<size_t>(i)][static_cast<size_t>(k)] = back * out[static_cast<size_t>(k)];
        done[static_cast<size_t>(i)] = 1;
    }
    const int moved = static_cast<int>(std::count(done.begin(), done.end(), 1));
    if (moved == 0)
        return SquareBandAtInnerRim(tray, side);

    // The outer surface over the border zone and the band, from the rims as
    // they were.
    std::vector<Vec> shift(static_cast<size_t>(nV), Vec{0.0, 0.0, 0.0});
#pragma omp parallel for schedule(static)
    for (int v = 0; v < nV; ++v) {
        const int k = side(v);
        if (k == 1)
            continue;
        RimFoot foot;
        double f = 0.0;
        if (!RimZoneShare(tray, outer, inner, *outerGrid, *innerGrid, v, k == 0, width, reach, math, foot, f))
            continue;
        const Vec m = AtFoot(foot, move);
        for (int j = 0; j < 3; ++j)
            shift[static_cast<size_t>(v)][static_cast<size_t>(j)] = f * m[static_cast<size_t>(j)];
    }
    // The outer rim vertices themselves take their whole move.
    for (size_t i = 0; i < nOuter; ++i)
        shift[static_cast<size_t>(outer.vertices[i])] = move[i];
    for (int v = 0; v < nV; ++v) {
        CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
        const Vec& d = shift[static_cast<size_t>(v)];
        p.x = static_cast<float>(p.x + d[0]);
        p.y = static_cast<float>(p.y + d[1]);
        p.z = static_cast<float>(p.z + d[2]);
    }
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    tray.ComputeBoundingBox();
    tray.UpdateNormals(false);
    return moved + SquareBandAtInnerRim(tray, side);
}

}   // namespace kerbix_tray
