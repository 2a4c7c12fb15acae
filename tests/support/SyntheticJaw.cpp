#include "support/SyntheticJaw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/grids/CORVACloudGrid.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Arch centreline: x = A sin(phi), y = B cos(phi) for |phi| <= PhiMax.
constexpr double A = 25.0;
constexpr double B = 38.0;
constexpr double PhiMax = 100.0 * Pi / 180.0;

// Cross-section seen along the arch: (offset outwards from the centreline,
// height), from the outer lower edge over the ridge to the inner lower edge.
constexpr double Profile[][2] = {{7.5, 0.0},   {7.0, 8.0},   {6.4, 15.0},  {5.0, 19.5}, {2.6, 22.0}, {0.0, 22.8},
                                 {-2.6, 22.0}, {-5.0, 19.5}, {-6.4, 15.0}, {-7.0, 8.0}, {-7.5, 0.0}};
constexpr int ProfilePoints = sizeof(Profile) / sizeof(Profile[0]);

// A uniform value in [-1, 1) from integers (a fixed hash, no library generator).
double Hash(uint32_t a, uint32_t b, uint32_t seed)
{
    uint64_t h = (static_cast<uint64_t>(a) * 0x9E3779B1u) ^ (static_cast<uint64_t>(b) * 0x85EBCA77u) ^
                 (static_cast<uint64_t>(seed) * 0xC2B2AE3Du);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFFu) / 8388608.0 - 1.0;
}

struct Point2 {
    double offset, z;
};

// Catmull-Rom through the profile, resampled to n + 1 points equally spaced
// along its length.
std::vector<Point2> SampleProfile(int n, double& length)
{
    std::vector<Point2> dense;
    constexpr int PerSegment = 64;
    auto at = [](int i) {
        i = std::clamp(i, 0, ProfilePoints - 1);
        return Point2{Profile[i][0], Profile[i][1]};
    };
    for (int s = 0; s + 1 < ProfilePoints; ++s) {
        const Point2 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
        for (int k = 0; k < PerSegment; ++k) {
            const double t = static_cast<double>(k) / PerSegment, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            dense.push_back({cr(p0.offset, p1.offset, p2.offset, p3.offset), cr(p0.z, p1.z, p2.z, p3.z)});
        }
    }
    dense.push_back(at(ProfilePoints - 1));
    std::vector<double> s(dense.size(), 0.0);
    for (size_t i = 1; i < dense.size(); ++i)
        s[i] = s[i - 1] + std::hypot(dense[i].offset - dense[i - 1].offset, dense[i].z - dense[i - 1].z);
    length = s.back();
    std::vector<Point2> out;
    size_t j = 0;
    for (int k = 0; k <= n; ++k) {
        const double target = length * k / n;
        while (j + 2 < dense.size() && s[j + 1] < target)
            ++j;
        const double f = std::clamp((target - s[j]) / std::max(1e-12, s[j + 1] - s[j]), 0.0, 1.0);
        out.push_back({dense[j].offset + f * (dense[j + 1].offset - dense[j].offset),
                       dense[j].z + f * (dense[j + 1].z - dense[j].z)});
    }
    return out;
}

// Arc length of the centreline up to each of n + 1 equally spaced angles.
std::vector<double> ArchLengths(int n)
{
    std::vector<double> len(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        const double a0 = -PhiMax + 2 * PhiMax * (i - 1) / n, a1 = -PhiMax + 2 * PhiMax * i / n;
        len[static_cast<size_t>(i)] = len[static_cast<size_t>(i) - 1] +
                                      std::hypot(A * (std::sin(a1) - std::sin(a0)), B * (std::cos(a1) - std::cos(a0)));
    }
    return len;
}

// Height added by the crowns at arch length s (of total) and profile offset:
// 14 crowns, molars wide with four cusps, incisors narrow.
double CrownHeight(double s, double total, double offset)
{
    static const double widths[14] = {10, 10, 7, 7, 7.5, 6, 8, 8, 6, 7.5, 7, 7, 10, 10};
    double sum = 0.0;
    for (double w : widths)
        sum += w;
    const double scale = (total - 8.0) / sum;
    double start = 4.0;
    for (int k = 0; k < 14; ++k) {
        const double w = widths[k] * scale;
        const double d = (s - (start + 0.5 * w)) / (0.5 * w);
        start += w;
        if (std::fabs(d) >= 1.0 || std::fabs(offset) >= 5.0)
            continue;
        const double across = std::cos(0.5 * Pi * offset / 5.0);
        const double along = std::cos(0.5 * Pi * d);
        const double height = widths[k] >= 9.5 ? 6.0 : widths[k] >= 7.0 ? 7.0 : 8.0;
        const double cusps = widths[k] >= 7.0 ? 1.0 + 0.25 * std::cos(2 * Pi * d) * std::cos(Pi * offset / 3.0) : 1.0;
        return height * along * along * across * across * cusps;
    }
    return 0.0;
}

// The jaw's surface on a grid of arch columns by profile rows. Closed: a
// band of rows across the bottom from the inner lower edge back to the outer
// one, its cells about as long as the profile's, and a fan over each end of
// the arch; the open jaw's rows take the triangles the band leaves.
CObjTriMesh BuildJaw(int triangles, uint32_t seed, bool crowns, bool closed)
{
    // Lengths along and across the arch give the grid with square cells.
    double profileLength = 0.0;
    SampleProfile(64, profileLength);
    const double archLength = ArchLengths(1024).back();
    // The band spans the lower edges' distance, 2 x 7.5 mm.
    const double bandLength = 2.0 * Profile[0][0];
    const double share = closed ? profileLength / (profileLength + bandLength) : 1.0;
    const double cells = std::max(2.0, share * triangles / 2.0);
    const int nv = std::max(2, static_cast<int>(std::lround(std::sqrt(cells * profileLength / archLength))));
    const int nu = std::max(2, static_cast<int>(std::lround(cells / nv)));
    const std::vector<Point2> profile = SampleProfile(nv, profileLength);
    const std::vector<double> lengths = ArchLengths(nu);
    const double total = lengths.back();
    const double noise = 0.01;

    // Tilted 12° about the x axis.
    const double tilt = 12.0 * Pi / 180.0, ct = std::cos(tilt), st = std::sin(tilt);
    CObjTriMesh mesh;
    mesh.m_vPoints.reserve(static_cast<size_t>(nu + 1) * static_cast<size_t>(nv + 1));
    for (int i = 0; i <= nu; ++i) {
        const double phi = -PhiMax + 2 * PhiMax * i / nu;
        const double cx = A * std::sin(phi), cy = B * std::cos(phi);
        double tx = A * std::cos(phi), ty = -B * std::sin(phi);
        const double tl = std::hypot(tx, ty);
        tx /= tl;
        ty /= tl;
        const double ox = -ty, oy = tx;   // outwards
        // The lower edge is ragged by up to 0.5 mm, smooth over a few cells.
        const double ragged = 0.5 * Hash(static_cast<uint32_t>(i / 3), 7u, seed);
        for (int j = 0; j <= nv; ++j) {
            const Point2& p = profile[static_cast<size_t>(j)];
            double z = p.z;
            if (crowns)
                z += CrownHeight(lengths[static_cast<size_t>(i)], total, p.offset) *
                     std::clamp((p.z - 15.0) / 6.0, 0.0, 1.0);
            if (j == 0 || j == nv)
                z += ragged + 0.5 * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 1);
            const double x = cx + ox * p.offset +
                             noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 2);
            const double y = cy + oy * p.offset +
                             noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 3);
            z += noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 4);
            CORVAPt pt;
            pt.x = static_cast<float>(x);
            pt.y = static_cast<float>(ct * y - st * z);
            pt.z = static_cast<float>(st * y + ct * z);
            mesh.m_vPoints.push_back(pt);
        }
    }
    // Closed: the band's rows nv + 1 .. nv + m of every column lie evenly
    // between its inner (row nv) and outer (row 0) lower edge, and row
    // nv + m + 1 is row 0 again, so that the loop of rows is closed.
    const int m = closed ? std::max(1, static_cast<int>(std::lround(bandLength * nv / profileLength))) - 1 : 0;
    const int rows = closed ? nv + m + 1 : nv;
    if (closed) {
        for (int i = 0; i <= nu; ++i) {
            const CORVAPt inner = mesh.m_vPoints[static_cast<size_t>(i * (nv + 1) + nv)];
            const CORVAPt outer = mesh.m_vPoints[static_cast<size_t>(i * (nv + 1))];
            for (int b = 1; b <= m; ++b) {
                const float f = static_cast<float>(b) / static_cast<float>(m + 1);
                CORVAPt pt;
                pt.x = inner.x + f * (outer.x - inner.x);
                pt.y = inner.y + f * (outer.y - inner.y);
                pt.z = inner.z + f * (outer.z - inner.z);
                mesh.m_vPoints.push_back(pt);
            }
        }
    }
    const int gridPoints = (nu + 1) * (nv + 1);
    auto at = [nv, m, rows, gridPoints, closed](int i, int j) {
        if (closed && j == rows)
            j = 0;
        return j <= nv ? i * (nv + 1) + j : gridPoints + i * m + (j - nv - 1);
    };
    mesh.m_vTriangles.reserve(2 * static_cast<size_t>(nu) * static_cast<size_t>(rows) +
                              (closed ? 2 * static_cast<size_t>(rows) : 0));
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Diagonals alternate, as a scanner's mesher leaves them.
            if ((i + j) % 2 == 0) {
                mesh.m_vTriangles.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            } else {
                mesh.m_vTriangles.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j));
                mesh.m_vTriangles.emplace_back(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
            }
        }
    }
    if (closed) {
        // Each end of the arch: a fan from the mean of its loop of rows,
        // turned against the grid's triangles along the loop.
        for (const int i : {0, nu}) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int j = 0; j < rows; ++j) {
                const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(at(i, j))];
                sum[0] += p.x;
                sum[1] += p.y;
                sum[2] += p.z;
            }
            CORVAPt centre;
            centre.x = static_cast<float>(sum[0] / rows);
            centre.y = static_cast<float>(sum[1] / rows);
            centre.z = static_cast<float>(sum[2] / rows);
            const int c = static_cast<int>(mesh.m_vPoints.size());
            mesh.m_vPoints.push_back(centre);
            for (int j = 0; j < rows; ++j) {
                if (i == 0)
                    mesh.m_vTriangles.emplace_back(c, at(i, j + 1), at(i, j));
                else
                    mesh.m_vTriangles.emplace_back(c, at(i, j), at(i, j + 1));
            }
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace

CObjTriMesh MakeSyntheticJaw(int triangles, uint32_t seed, bool crowns)
{
    return BuildJaw(triangles, seed, crowns, false);
}

CObjTriMesh MakeClosedSyntheticJaw(int triangles, uint32_t seed) { return BuildJaw(triangles, seed, true, true); }

ScanDefects AddScanDefects(CObjTriMesh& jaw, int holes)
{
    const int nv = jaw.GetNumPoints();
    std::vector<std::vector<int>> fans(static_cast<size_t>(nv));
    for (int t = 0; t < jaw.GetNumTriangles(); ++t)
        for (int c = 0; c < 3; ++c)
            fans[static_cast<size_t>(jaw.m_vTriangles[static_cast<size_t>(t)].Corner(c))].push_back(t);
    // Vertices of open edges: an edge used once.
    std::vector<std::pair<int, int>> edges;
    for (const CORVAMeshTri& tri : jaw.m_vTriangles)
        for (int c = 0; c < 3; ++c) {
            const int a = tri.Corner(c), b = tri.Corner((c + 1) % 3);
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    std::vector<char> blocked(static_cast<size_t>(nv), 0);
    for (size_t i = 0; i < edges.size(); ++i) {
        const bool single = (i == 0 || edges[i - 1] != edges[i]) && (i + 1 == edges.size() || edges[i + 1] != edges[i]);
        if (single)
            blocked[static_cast<size_t>(edges[i].first)] = blocked[static_cast<size_t>(edges[i].second)] = 1;
    }
    // Blocks the vertices within `rings` one-rings of v.
    auto block = [&](int v, int rings) {
        std::vector<int> front{v};
        blocked[static_cast<size_t>(v)] = 2;
        for (int r = 0; r < rings; ++r) {
            std::vector<int> next;
            for (int u : front)
                for (int t : fans[static_cast<size_t>(u)])
                    for (int c = 0; c < 3; ++c) {
                        const int w = jaw.m_vTriangles[static_cast<size_t>(t)].Corner(c);
                        if (blocked[static_cast<size_t>(w)] != 2) {
                            blocked[static_cast<size_t>(w)] = 2;
                            next.push_back(w);
                        }
                    }
            front = std::move(next);
        }
    };
    // The border's neighbourhood takes no defect.
    for (int v = 0; v < nv; ++v)
        if (blocked[static_cast<size_t>(v)] == 1)
            block(v, 4);
    auto pick = [&](int start) {
        for (int k = 0; k < nv; ++k) {
            const int v = (start + k) % nv;
            if (blocked[static_cast<size_t>(v)] == 0)
                return v;
        }
        return -1;
    };

    ScanDefects made;
    std::vector<int> removed;
    for (int h = 0; h < holes; ++h) {
        const int v = pick(static_cast<int>(static_cast<int64_t>(nv) * (2 * h + 1) / (2 * holes + 2)));
        if (v < 0)
            break;
        for (int t : fans[static_cast<size_t>(v)])
            removed.push_back(t);
        block(v, 6);
        ++made.holes;
    }
    // The bow-tie: a triangle standing on one surface vertex, its other
    // corners 1 mm off the surface.
    const int tip = pick(nv / 2 + 7);
    std::vector<CORVAMeshTri> added;
    auto addPoint = [&](double x, double y, double z) {
        CORVAPt p;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.z = static_cast<float>(z);
        jaw.m_vPoints.push_back(p);
        return jaw.GetNumPoints() - 1;
    };
    if (tip >= 0) {
        const CORVAPt q = jaw.m_vPoints[static_cast<size_t>(tip)];
        const int a = addPoint(q.x + q.nx + 0.5, q.y + q.ny, q.z + q.nz);
        const int b = addPoint(q.x + q.nx, q.y + q.ny + 0.5, q.z + q.nz);
        added.emplace_back(tip, a, b);
        made.bowTieTriangles = 1;
    }
    // The fragment floats 5 mm above the model's top.
    jaw.ComputeBoundingBox();
    const double cx = 0.5 * (jaw.m_fBBox[0] + jaw.m_fBBox[1]), cy = 0.5 * (jaw.m_fBBox[2] + jaw.m_fBBox[3]);
    const double top = jaw.m_fBBox[5] + 5.0;
    const int f0 = addPoint(cx, cy, top), f1 = addPoint(cx + 1, cy, top), f2 = addPoint(cx + 1, cy + 1, top),
              f3 = addPoint(cx, cy + 1, top);
    added.emplace_back(f0, f1, f2);
    added.emplace_back(f0, f2, f3);
    made.fragmentTriangles = 2;

    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    std::vector<CORVAMeshTri> kept;
    kept.reserve(jaw.m_vTriangles.size());
    for (size_t t = 0, r = 0; t < jaw.m_vTriangles.size(); ++t) {
        if (r < removed.size() && removed[r] == static_cast<int>(t)) {
            ++r;
            continue;
        }
        kept.push_back(jaw.m_vTriangles[t]);
    }
    kept.insert(kept.end(), added.begin(), added.end());
    jaw.m_vTriangles = std::move(kept);
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
    return made;
}

void PaintJaw(CObjTriMesh& jaw)
{
    for (CORVAPt& p : jaw.m_vPoints) {
        const int r = 0x80 + static_cast<int>(std::lround(60.0 * std::sin(p.x / 4.0)));
        const int g = 0x80 + static_cast<int>(std::lround(60.0 * std::cos(p.y / 5.0)));
        p.colour = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | 0xC0u;
    }
    jaw.m_bVertexColors = 1;
}

CObjPtCloud MakeJawContour(int points, bool clockwise)
{
    points = std::max(points, 8);
    const double tilt = 12.0 * Pi / 180.0, ct = std::cos(tilt), st = std::sin(tilt);
    // The arch ends 3 mm inside the model's ends, clear of the crowns.
    const double end = PhiMax - 0.08;
    constexpr double Height = 8.0, Wall = 7.0;
    double profileLength = 0.0;
    std::vector<Point2> over;
    for (const Point2& p : SampleProfile(512, profileLength))
        if (p.z >= Height)
            over.push_back(p);
    over.front() = {Wall, Height};
    over.back() = {-Wall, Height};
    // Profile positions along the section over the ridge, by length.
    std::vector<double> overLength(over.size(), 0.0);
    for (size_t i = 1; i < over.size(); ++i)
        overLength[i] = overLength[i - 1] + std::hypot(over[i].offset - over[i - 1].offset, over[i].z - over[i - 1].z);

    const auto at = [&](double phi, double offset, double z) {
        const double cx = A * std::sin(phi), cy = B * std::cos(phi);
        double tx = A * std::cos(phi), ty = -B * std::sin(phi);
        const double tl = std::hypot(tx, ty);
        const double x = cx - ty / tl * offset, y = cy + tx / tl * offset;
        CORVAPt pt;
        pt.x = static_cast<float>(x);
        pt.y = static_cast<float>(ct * y - st * z);
        pt.z = static_cast<float>(st * y + ct * z);
        pt.ny = static_cast<float>(st);
        pt.nz = static_cast<float>(-ct);
        return pt;
    };
    const auto across = [&](double phi, double f, bool outward) {
        const double target = (outward ? 1.0 - f : f) * overLength.back();
        size_t j = 0;
        while (j + 2 < over.size() && overLength[j + 1] < target)
            ++j;
        const double g = std::clamp((target - overLength[j]) / std::max(1e-12, overLength[j + 1] - overLength[j]), 0.0,
                                    1.0);
        return at(phi, over[j].offset + g * (over[j + 1].offset - over[j].offset),
                  over[j].z + g * (over[j + 1].z - over[j].z));
    };
    // Counter-clockwise from above: the outer wall from the right end over
    // the front to the left end, over the ridge inwards, the inner wall
    // back, over the ridge outwards.
    const int side = points * 2 / 5, cross = (points - 2 * side) / 2, cross2 = points - 2 * side - cross;
    CObjPtCloud contour;
    contour.ReservePoints(points);
    for (int i = 0; i < side; ++i)
        contour.AddPoint(at(end - 2.0 * end * i / side, Wall, Height));
    for (int i = 0; i < cross; ++i)
        contour.AddPoint(across(-end, static_cast<double>(i) / cross, false));
    for (int i = 0; i < side; ++i)
        contour.AddPoint(at(-end + 2.0 * end * i / side, -Wall, Height));
    for (int i = 0; i < cross2; ++i)
        contour.AddPoint(across(end, static_cast<double>(i) / cross2, true));
    if (clockwise)
        contour.ReverseOrder();
    contour.ComputeBoundingBox();
    return contour;
}

void PaintJawBorderLine(CObjTriMesh& jaw, const CObjPtCloud& contour, float halfWidthMm)
{
    constexpr uint32_t Plaster = 0xD0D0C0u, Marking = 0x202020u;
    for (CORVAPt& p : jaw.m_vPoints)
        p.colour = Plaster;
    jaw.m_bVertexColors = 1;
    const int n = contour.GetNumPoints();
    if (n == 0 || jaw.m_vPoints.empty() || !(halfWidthMm >= 0.0f))
        return;

    // Each segment asks the vertex grid for the ball around its middle that
    // holds it and its band; cells of the band's width keep that ball small.
    std::vector<CORVAPt*> vertices;
    vertices.reserve(jaw.m_vPoints.size());
    for (CORVAPt& p : jaw.m_vPoints)
        vertices.push_back(&p);
    const CORVACloudGrid grid(&vertices, std::max(2.0f * halfWidthMm, 0.25f));
    const CORVAMathCore math;
    const double limit2 = static_cast<double>(halfWidthMm) * halfWidthMm;
    std::vector<CORVAPt*> near;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& a = contour.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = contour.m_vPoints[static_cast<size_t>((i + 1) % n)];
        const float A[3] = {a.x, a.y, a.z}, Bp[3] = {b.x, b.y, b.z};
        const float half = 0.5f *
                           std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        near.clear();
        grid.GetPointsInRadius(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z), near,
                               half + halfWidthMm + 1e-4f);
        for (CORVAPt* v : near) {
            if (v->colour == Marking)
                continue;
            const float P[3] = {v->x, v->y, v->z};
            float t = 0.0f, foot[3];
            if (math.SquaredDistancePointSegment(P, A, Bp, &t, foot) <= limit2)
                v->colour = Marking;
        }
    }
}

}   // namespace orvena::test
