#include "support/IntraoralScans.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAQTrafo.h"
#include "pointcloud/CORVARandom.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The synthetic jaw's arch (SyntheticJaw.cpp): centreline x = A sin(phi),
// y = B cos(phi) for |phi| <= 100°, tilted 12° about the x axis.
constexpr double ArchA = 25.0, ArchB = 38.0, ArchPhiMax = 100.0 * Pi / 180.0, JawTilt = 12.0 * Pi / 180.0;
// Each scan spans this share of the arch.
constexpr double ScanShare = 0.6;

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

IntraoralScanPair MakeIntraoralScans(int triangles, uint32_t seed)
{
    const int jawTriangles = static_cast<int>(std::lround(triangles / ScanShare));
    // The second scan from a jaw of other noise and another grid, so that
    // the scans share no vertex.
    const CObjTriMesh jaw1 = MakeSyntheticJaw(jawTriangles, seed, true);
    const CObjTriMesh jaw2 = MakeSyntheticJaw(static_cast<int>(std::lround(jawTriangles * 1.07)), seed + 7919u, true);
    const double split = ArchPhiMax * (2.0 * ScanShare - 1.0);
    IntraoralScanPair pair;
    pair.first = CutArch(jaw1, -ArchPhiMax - 1.0, split, -split, split, pair.firstOverlap);
    pair.second = CutArch(jaw2, -split, ArchPhiMax + 1.0, -split, split, pair.secondOverlap);
    return pair;
}

ScanMotion MakeRandomMotion(uint32_t seed, float maxAngleDeg, float maxShiftMm, const float* centre)
{
    // The caller's draws go on as if this had not drawn.
    const uint64_t state = CORVARandom::GeneratorState();
    CORVARandom::SeedGenerator(seed);
    float axis[3];
    CORVARandom::DrawDirection(axis);
    auto uniform = [] { return 2.0 * CORVARandom::NextRaw() / CORVARandom::RawMax - 1.0; };
    const double angle = uniform() * maxAngleDeg * Pi / 180.0;
    double shift[3];
    for (double& s : shift)
        s = uniform() * maxShiftMm;
    CORVARandom::SetGeneratorState(state);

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

ScanMotion MoveSecondScanRandomly(IntraoralScanPair& pair, uint32_t seed, float maxAngleDeg, float maxShiftMm)
{
    float centre[3] = {0.0f, 0.0f, 0.0f};
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : pair.second.m_vPoints) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const double n = std::max<size_t>(1, pair.second.m_vPoints.size());
    for (int k = 0; k < 3; ++k)
        centre[k] = static_cast<float>(sum[k] / n);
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
