#include "support/IntraoralScans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "core/CORVAQTrafo.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The synthetic jaw's arch (SyntheticJaw.cpp): centreline x = A sin(phi),
// y = B cos(phi) for |phi| <= 100°, tilted 12° about the x axis.
constexpr double ArchA = 25.0, ArchB = 38.0, ArchPhiMax = 100.0 * Pi / 180.0, JawTilt = 12.0 * Pi / 180.0;
// Each scan spans this share of the arch.
constexpr double ScanShare = 0.65;

double ArchAngle(const CORVAPt& p)
{
    const double y = std::cos(JawTilt) * p.y + std::sin(JawTilt) * p.z;
    return std::atan2(p.x / ArchA, y / ArchB);
}

// The triangles whose corners all lie within [lo, hi] of the arch angle,
// over the vertices they use (in vertex order); overlap gets the new indices
// of the vertices within [overlapLo, overlapHi].
CObjTriMesh CutArch(const CObjTriMesh& jaw, double lo, double hi, double overlapLo, double overlapHi,
                    std::vector<int>& overlap)
{
    const int n = jaw.GetNumPoints();
    std::vector<double> angle(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
        angle[static_cast<size_t>(v)] = ArchAngle(jaw.m_vPoints[static_cast<size_t>(v)]);
    auto inside = [&](int v) { return angle[static_cast<size_t>(v)] >= lo && angle[static_cast<size_t>(v)] <= hi; };
    std::vector<int> used(static_cast<size_t>(n), -1);
    std::vector<CORVAMeshTri> kept;
    for (const CORVAMeshTri& tri : jaw.m_vTriangles)
        if (inside(tri.i0) && inside(tri.i1) && inside(tri.i2)) {
            kept.push_back(tri);
            for (int k = 0; k < 3; ++k)
                used[static_cast<size_t>(tri.Corner(k))] = 0;
        }
    CObjTriMesh part;
    overlap.clear();
    for (int v = 0; v < n; ++v) {
        if (used[static_cast<size_t>(v)] < 0)
            continue;
        used[static_cast<size_t>(v)] = part.GetNumPoints();
        const double a = angle[static_cast<size_t>(v)];
        if (a >= overlapLo && a <= overlapHi)
            overlap.push_back(part.GetNumPoints());
        part.m_vPoints.push_back(jaw.m_vPoints[static_cast<size_t>(v)]);
    }
    part.m_vTriangles.reserve(kept.size());
    for (const CORVAMeshTri& tri : kept)
        part.m_vTriangles.emplace_back(used[static_cast<size_t>(tri.i0)], used[static_cast<size_t>(tri.i1)],
                                       used[static_cast<size_t>(tri.i2)]);
    part.UpdateNormals(false);
    part.ComputeBoundingBox();
    return part;
}

// The synthetic jaw's crowns are smooth domes; real crowns carry cusps and
// fissures, which are what the curvature features find. The relief adds
// them: round cusps scattered over the crown tops and short grooves between
// neighbouring cusps, as displacements along the normal that depend on the
// position only, so that two jaws of other noise or density get the same
// relief.
struct Cusp {
    float c[3];
    float height, sigma;
};
struct Fissure {
    float a[3], b[3];
    float depth, width;
};
struct Relief {
    std::vector<Cusp> cusps;
    std::vector<Fissure> fissures;
};

// A value in [0, 1) from integers.
double Unit(uint32_t a, uint32_t b)
{
    uint64_t h = (static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

// The crown tops: at least this far above the ridge (untilted height).
constexpr double CrownTopHeight = 25.5;
constexpr float CuspSpacing = 1.6f;

float Distance2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

float SegmentDistance2(const float* p, const float* a, const float* b)
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const float f = l2 > 0.0f ? std::clamp((ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2, 0.0f, 1.0f) : 0.0f;
    const float q[3] = {a[0] + f * ab[0], a[1] + f * ab[1], a[2] + f * ab[2]};
    return Distance2(p, q);
}

Relief PlanRelief(const CObjTriMesh& jaw, uint32_t seed)
{
    std::vector<std::pair<double, int>> candidates;
    for (int v = 0; v < jaw.GetNumPoints(); ++v) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(v)];
        const double z = -std::sin(JawTilt) * p.y + std::cos(JawTilt) * p.z;
        if (z > CrownTopHeight)
            candidates.emplace_back(Unit(static_cast<uint32_t>(v), seed), v);
    }
    std::sort(candidates.begin(), candidates.end());
    Relief relief;
    std::vector<const CORVAPt*> centres;
    for (const auto& [order, v] : candidates) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(v)];
        const float c[3] = {p.x, p.y, p.z};
        bool free = true;
        for (const Cusp& other : relief.cusps)
            free = free && Distance2(c, other.c) >= CuspSpacing * CuspSpacing;
        if (!free)
            continue;
        const uint32_t k = static_cast<uint32_t>(relief.cusps.size());
        relief.cusps.push_back(Cusp{{c[0], c[1], c[2]},
                                    static_cast<float>(0.3 + 0.2 * Unit(k, seed + 1u)),
                                    static_cast<float>(0.55 + 0.15 * Unit(k, seed + 2u))});
        centres.push_back(&p);
    }
    // A groove across the gap of some neighbouring cusps, along the tangent
    // plane and across the line between them.
    for (size_t i = 0; i < centres.size(); ++i)
        for (size_t j = i + 1; j < centres.size(); ++j) {
            const float* a = relief.cusps[i].c;
            const float* b = relief.cusps[j].c;
            const float d2 = Distance2(a, b);
            if (d2 > 2.6f * 2.6f || Unit(static_cast<uint32_t>(i * 7919 + j), seed + 3u) > 0.4)
                continue;
            const float n[3] = {centres[i]->nx, centres[i]->ny, centres[i]->nz};
            const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            float across[3] = {n[1] * ab[2] - n[2] * ab[1], n[2] * ab[0] - n[0] * ab[2], n[0] * ab[1] - n[1] * ab[0]};
            const float l = std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
            if (l <= 0.0f)
                continue;
            const float half = 0.7f / l;
            Fissure f;
            for (int k = 0; k < 3; ++k) {
                const float m = 0.5f * (a[k] + b[k]);
                f.a[k] = m - half * across[k];
                f.b[k] = m + half * across[k];
            }
            f.depth = static_cast<float>(0.2 + 0.1 * Unit(static_cast<uint32_t>(relief.fissures.size()), seed + 4u));
            f.width = 0.35f;
            relief.fissures.push_back(f);
        }
    return relief;
}

// Crown surface texture: three waves of about 2.5 mm in directions that
// share no period, fading in over the upper crowns, so that the tops are
// furrowed everywhere without repeating.
struct Wave {
    float k[3];
    float phase;
};

double CrownWeight(const CORVAPt& p)
{
    const double z = -std::sin(JawTilt) * p.y + std::cos(JawTilt) * p.z;
    const double f = std::clamp((z - (CrownTopHeight - 2.5)) / 1.5, 0.0, 1.0);
    return f * f * (3.0 - 2.0 * f);
}

void AddRelief(CObjTriMesh& jaw, const Relief& relief, uint32_t seed)
{
    constexpr float WaveAmplitude = 0.3f;
    Wave waves[3];
    for (uint32_t w = 0; w < 3; ++w) {
        const double theta = 2.0 * Pi * (w / 3.0 + 0.1 * Unit(w, seed + 5u));
        const double lift = 0.4 * (Unit(w, seed + 6u) - 0.5);
        const double length = 1.7 + 0.5 * Unit(w, seed + 7u);
        const double k = 2.0 * Pi / length;
        waves[w] = Wave{{static_cast<float>(k * std::cos(theta)), static_cast<float>(k * std::sin(theta)),
                         static_cast<float>(k * lift)},
                        static_cast<float>(2.0 * Pi * Unit(w, seed + 8u))};
    }
    const int n = jaw.GetNumPoints();
    for (int v = 0; v < n; ++v) {
        CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(v)];
        const double weight = CrownWeight(p);
        if (weight <= 0.0)
            continue;
        const float q[3] = {p.x, p.y, p.z};
        double shift = 0.0;
        for (const Wave& w : waves)
            shift += WaveAmplitude * std::sin(w.k[0] * q[0] + w.k[1] * q[1] + w.k[2] * q[2] + w.phase);
        // Cones and V-grooves: sharp folds, as worn cusps and fissures have.
        for (const Cusp& c : relief.cusps) {
            const float d2 = Distance2(q, c.c);
            if (d2 < 9.0f * c.sigma * c.sigma)
                shift += c.height * std::exp(-d2 / (c.sigma * c.sigma));
        }
        for (const Fissure& f : relief.fissures) {
            const float d2 = SegmentDistance2(q, f.a, f.b);
            if (d2 < 9.0f * f.width * f.width)
                shift -= f.depth * std::exp(-d2 / (f.width * f.width));
        }
        shift *= weight;
        p.x += static_cast<float>(shift * p.nx);
        p.y += static_cast<float>(shift * p.ny);
        p.z += static_cast<float>(shift * p.nz);
    }
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
}

CORVAQTrafo ToTrafo(const ScanMotion& m)
{
    CORVAQTrafo trafo;
    trafo.SetFromMatrix(m.R[0], m.R[3], m.R[6], m.R[1], m.R[4], m.R[7], m.R[2], m.R[5], m.R[8], m.t[0], m.t[1], m.t[2]);
    return trafo;
}

ScanMotion Compose(const ScanMotion& second, const ScanMotion& first)
{
    ScanMotion out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += second.R[3 * r + k] * first.R[3 * k + c];
            out.R[3 * r + c] = sum;
        }
        out.t[r] = second.R[3 * r] * first.t[0] + second.R[3 * r + 1] * first.t[1] + second.R[3 * r + 2] * first.t[2] +
                   second.t[r];
    }
    return out;
}

}   // namespace

void ScanMotion::Apply(const float* p, float* out) const
{
    const float x = p[0], y = p[1], z = p[2];
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * x + R[3 * r + 1] * y + R[3 * r + 2] * z + t[r];
}

IntraoralScanPair MakeIntraoralScans(IntraoralScanSize size, uint32_t seed)
{
    const double arch = std::clamp(static_cast<double>(size.arch), 0.05, 1.0);
    const int jawTriangles = static_cast<int>(std::lround(size.triangles / (ScanShare * arch)));
    // The second scan from a jaw of other noise and another grid, so that
    // the scans share no vertex.
    CObjTriMesh jaw1 = MakeSyntheticJaw(jawTriangles, seed, true);
    CObjTriMesh jaw2 = MakeSyntheticJaw(static_cast<int>(std::lround(jawTriangles * 1.07)), seed + 7919u, true);
    const Relief relief = PlanRelief(jaw1, seed);
    AddRelief(jaw1, relief, seed);
    AddRelief(jaw2, relief, seed);
    // Angles of the span, the first scan's end and the second's start.
    const double end = ArchPhiMax * arch, split = end * (2.0 * ScanShare - 1.0);
    IntraoralScanPair pair;
    pair.first = CutArch(jaw1, -end, split, -split, split, pair.firstOverlap);
    pair.second = CutArch(jaw2, -split, end, -split, split, pair.secondOverlap);
    return pair;
}

IntraoralScanPair MakeIntraoralScans(int triangles, uint32_t seed)
{
    return MakeIntraoralScans(IntraoralScanSize{triangles, 0.5f}, seed);
}

ScanMotion MakeRandomMotion(uint32_t seed, float maxAngleDeg, float maxShiftMm, const float* centre)
{
    // The raw outputs of the standard Mersenne twister are fixed by the
    // language standard: the same seed gives the same motion everywhere.
    // (The program's own generator lives in the point-cloud library, which
    // the test-support library does not link.)
    std::mt19937 random(seed);
    auto uniform = [&random] { return 2.0 * (random() / 4294967295.0) - 1.0; };
    double axis[3];
    do {
        for (double& a : axis)
            a = uniform();
    } while (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] > 1.0 ||
             axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] < 1e-4);
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis)
        a /= length;
    const double angle = uniform() * maxAngleDeg * Pi / 180.0;
    double shift[3];
    for (double& s : shift)
        s = uniform() * maxShiftMm;

    // Rodrigues' rotation formula.
    const double c = std::cos(angle), s = std::sin(angle), C = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double R[9] = {c + x * x * C,     x * y * C - z * s, x * z * C + y * s, y * x * C + z * s, c + y * y * C,
                         y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, c + z * z * C};
    ScanMotion motion;
    for (int k = 0; k < 9; ++k)
        motion.R[k] = static_cast<float>(R[k]);
    // About the centre: p -> R (p - c) + c + shift.
    for (int r = 0; r < 3; ++r)
        motion.t[r] = static_cast<float>(
            centre[r] - (R[3 * r] * centre[0] + R[3 * r + 1] * centre[1] + R[3 * r + 2] * centre[2]) + shift[r]);
    return motion;
}

void MoveScan(CObjTriMesh& mesh, const ScanMotion& motion)
{
    mesh.Transform(ToTrafo(motion));
    mesh.ComputeBoundingBox();
}

ScanMotion MoveSecondScan(IntraoralScanPair& pair, const ScanMotion& motion)
{
    MoveScan(pair.second, motion);
    pair.motion = Compose(motion, pair.motion);
    return pair.motion;
}

void ScanCentre(const CObjTriMesh& mesh, float* centre)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : mesh.m_vPoints) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const double n = static_cast<double>(std::max<size_t>(1, mesh.m_vPoints.size()));
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>(sum[k] / n);
}

ScanMotion MoveSecondScanRandomly(IntraoralScanPair& pair, uint32_t seed, float maxAngleDeg, float maxShiftMm)
{
    float centre[3];
    ScanCentre(pair.second, centre);
    return MoveSecondScan(pair, MakeRandomMotion(seed, maxAngleDeg, maxShiftMm, centre));
}

float OverlapAlignmentError(const IntraoralScanPair& pair, const float* R, const float* t)
{
    const ScanMotion& m = pair.motion;
    float worst = 0.0f;
    for (int v : pair.secondOverlap) {
        const CORVAPt& p = pair.second.m_vPoints[static_cast<size_t>(v)];
        const double q[3] = {R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0], R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1],
                             R[6] * p.x + R[7] * p.y + R[8] * p.z + t[2]};
        // Where the vertex lay on the jaw: mᵀ (p - t_m).
        const double d[3] = {static_cast<double>(p.x) - m.t[0], static_cast<double>(p.y) - m.t[1],
                             static_cast<double>(p.z) - m.t[2]};
        double e2 = 0.0;
        for (int r = 0; r < 3; ++r) {
            const double orig = m.R[r] * d[0] + m.R[3 + r] * d[1] + m.R[6 + r] * d[2];
            e2 += (q[r] - orig) * (q[r] - orig);
        }
        worst = std::max(worst, static_cast<float>(std::sqrt(e2)));
    }
    return worst;
}

}   // namespace orvena::test
