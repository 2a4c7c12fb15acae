/*
 * Finds the rigid motion that brings paired points together, in two stages: a closed-form start
 * from three pairs, then the iterative adjustment over all pairs. PreRegister measures the pair
 * distance before and after each stage and replaces a stage that made it larger by the identity,
 * then joins both into one transform. With locked parameters, or when no start is wanted, the
 * adjustment runs alone and its result is taken without that comparison. Rotations are row by row
 * inside and are converted to column by column only at the output.
 */
#include "registration/matching/CORVAFixPtMatching.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVAMultiMatchingData.h"

namespace {

void Coordinates(const CORVAPt& p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Unit direction from a to b; false for coinciding points.
bool Direction(const float* a, const float* b, float* d)
{
    // The negated test below also catches a NaN length, which a test for zero would let through.
    // After false, d holds the undivided difference and must not be used as a direction.
    for (int k = 0; k < 3; ++k)
        d[k] = b[k] - a[k];
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0f))
        return false;
    for (int k = 0; k < 3; ++k)
        d[k] /= length;
    return true;
}

// Unit vector from the foot of p on the line (L0, D) to p; false on the line.
bool Perpendicular(const CORVAMathCore& math, const float* p, const float* L0, const float* D, float* u)
{
    float s = 0.0f, foot[3];
    math.ProjectPointOnLine(p, L0, D, &s, foot);
    return Direction(foot, p, u);
}

// Column by column (12 floats) to row by row (9) and t.
void ToRows(const float* columns, float* R, float* t)
{
    for (int i = 0; i < 3; ++i) {
        // For example columns[3], the top of the second column, becomes R[1], the second entry of
        // the first row.
        for (int j = 0; j < 3; ++j)
            R[3 * i + j] = columns[i + 3 * j];
        t[i] = columns[9 + i];
    }
}

}   // namespace

CORVAFixPtMatching::CORVAFixPtMatching()
{
    m_bShow = false;
    m_bLog = true;
}

CORVAFixPtMatching::~CORVAFixPtMatching() = default;

// The root mean square of the distances, not their mean: distances of 3 and 4 give sqrt(25 / 2),
// about 3.54. This is the same measure the adjustment returns, so PreRegister can compare the two
// directly.
float CORVAFixPtMatching::ComputePairDistance(const CObjPtCloud& source, const CObjPtCloud& destination) const
{
    const size_t n = source.m_vPoints.size();
    if (n == 0 || n != destination.m_vPoints.size())
        return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& s = source.m_vPoints[i];
        const CORVAPt& d = destination.m_vPoints[i];
        const float dx = s.x - d.x, dy = s.y - d.y, dz = s.z - d.z;
        sum += std::max(0.0f, dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(sum / static_cast<float>(n));
}

int32_t CORVAFixPtMatching::ComputeStartTransform(const CObjPtCloud& source, const CObjPtCloud& destination, float* R,
                                                  float* t) const
{
    const size_t n = source.m_vPoints.size();
    // Two pairs fix only an axis and leave the turn about it open, so a third is required.
    if (n < 3 || destination.m_vPoints.size() != n)
        return -1;
    const CORVAMathCore math;
    float s0[3], s1[3], d0[3], d1[3], axisS[3], axisD[3];
    Coordinates(source.m_vPoints[0], s0);
    Coordinates(source.m_vPoints[1], s1);
    Coordinates(destination.m_vPoints[0], d0);
    Coordinates(destination.m_vPoints[1], d1);
    if (!Direction(s0, s1, axisS) || !Direction(d0, d1, axisD))
        return -1;
    float R1[9], t1[3];
    // First part of the motion: s0 goes to d0 and the source axis onto the destination axis. The
    // turn about that axis is still undetermined.
    math.ComputeAlignmentTransform(s0, d0, axisS, axisD, R1, t1, false);

    // The pair farthest from both axes: the larger of the smaller squared
    // distances, an earlier pair kept on a tie.
    size_t chosen = 0;
    // Starting at 0 with a strict comparison keeps pairs on an axis from being chosen. Index 0 can
    // then stand for "none", since the search begins at 2.
    float best = 0.0f;
    for (size_t e = 2; e < n; ++e) {
        float s[3], d[3];
        Coordinates(source.m_vPoints[e], s);
        Coordinates(destination.m_vPoints[e], d);
        // The smaller distance counts because the pair must lie off the axis in both clouds to
        // define an angle. With squared distances (9, 0.01) and (4, 4) the second pair wins, 4
        // against 0.01.
        const float value = std::min(math.SquaredDistancePointLine(s, s0, axisS),
                                     math.SquaredDistancePointLine(d, d0, axisD));
        if (value > best) {
            best = value;
            chosen = e;
        }
    }
    if (chosen == 0)
        return -1;

    float sE[3], dE[3], uS[3], uD[3];
    Coordinates(source.m_vPoints[chosen], sE);
    Coordinates(destination.m_vPoints[chosen], dE);
    // Moves the chosen source point into the destination frame, so that both perpendiculars below
    // are taken from the same line through d0.
    math.TransformPoint(sE, sE, R1, t1);
    if (!Perpendicular(math, sE, d0, axisD, uS) || !Perpendicular(math, dE, d0, axisD, uD))
        return -1;
    // Rounding can push the product of two unit vectors just past 1, where acos would return NaN.
    const float cosine = std::clamp(uS[0] * uD[0] + uS[1] * uD[1] + uS[2] * uD[2], -1.0f, 1.0f);
    float alpha = std::acos(cosine);
    const float cross[3] = {uS[1] * uD[2] - uS[2] * uD[1], uS[2] * uD[0] - uS[0] * uD[2],
                            uS[0] * uD[1] - uS[1] * uD[0]};
    // acos yields only 0 to pi, so the cross product decides the sense of the turn. With the axis
    // along z, uS = (1, 0, 0) and uD = (0, -1, 0), alpha is pi/2, the cross product points to -z,
    // and the angle becomes 3 pi/2.
    if (cross[0] * axisD[0] + cross[1] * axisD[1] + cross[2] * axisD[2] < 0.0f)
        alpha = 6.2831855f - alpha;
    float R2[9], t2[3];
    math.ComputeRotationAboutAxis(d0, axisD, alpha, R2, t2);
    math.ConcatenateTransformTo(R1, t1, R2, t2, R, t);
    return 0;
}

int32_t CORVAFixPtMatching::PreRegister(const CObjPtCloud& source, const CObjPtCloud& destination, bool log,
                                        float* transform, uint8_t lockBits, bool useStartTransform)
{
    m_bLog = log;
    m_Adjustment.m_bLog = log;
    CORVAMonitor* monitor = log ? m_pMonitor : nullptr;
    CMathFloatVector parameters(6);
    if (monitor)
        monitor->Log("\n*******  Pre-Registration\n\n");

    CFixPtMatchingData data;
    // A lock rules out the closed-form start, which moves all six parameters freely and would
    // break it.
    if (!useStartTransform || lockBits != 0) {
        data.Prepare(source, destination, log ? 1 : 0);
        // One entry per part. The adjustment reads no lock for the fixed part 0, so the second
        // entry is the one that takes effect.
        const std::vector<uint8_t> locks{lockBits, lockBits};
        const float r = m_Adjustment.AdjustPartTransforms(data.GetPairMatrix(), parameters,
                                                          lockBits != 0 ? &locks : nullptr);
        if (monitor)
            monitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(r));
        data.GetTransform(parameters, transform);
        return 0;
    }

    float e = ComputePairDistance(source, destination);
    if (monitor)
        monitor->LogFormat("Initial average point distance: %f\n", static_cast<double>(e));
    float Rs[9], ts[3];
    // Leaves before transform is written. Unequal point counts are rejected here too, so the 0
    // that ComputePairDistance returns for them is never compared.
    if (ComputeStartTransform(source, destination, Rs, ts) != 0)
        return kNoStartTransform;
    CObjPtCloud moved;
    CORVAPtCloudFunc().TransformCloud(const_cast<CObjPtCloud&>(source), moved, Rs, ts);
    const float started = ComputePairDistance(moved, destination);
    if (monitor)
        monitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(started));
    // A worse start is replaced by the identity and the adjustment begins from the unmoved source;
    // e keeps the initial distance. A tie keeps the start.
    if (started > e) {
        if (monitor)
            monitor->Log("Start trafo ignored\n");
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, Rs);
        std::fill(ts, ts + 3, 0.0f);
        data.Prepare(source, destination, log ? 1 : 0);
    } else {
        e = started;
        data.Prepare(moved, destination, log ? 1 : 0);
    }
    const float r = m_Adjustment.AdjustPartTransforms(data.GetPairMatrix(), parameters, nullptr);
    if (monitor)
        monitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(r));
    float adjusted[12], Rm[9], tm[3];
    data.GetTransform(parameters, adjusted);
    ToRows(adjusted, Rm, tm);
    // e is now the distance the adjustment had to improve on. With e = 2 after the start and r =
    // 2.5, the matcher's part becomes the identity and the start alone is returned.
    if (r > e) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, Rm);
        std::fill(tm, tm + 3, 0.0f);
        if (monitor)
            monitor->Log("Matcher trafo ignored\n");
    }
    float R[9], t[3];
    // The adjustment worked on points already moved by the start, so its motion comes second.
    // Dropped stages are identities, which lets this one line cover every combination.
    CORVAMathCore().ConcatenateTransformTo(Rs, ts, Rm, tm, R, t);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            transform[i + 3 * j] = R[3 * i + j];
        transform[9 + i] = t[i];
    }
    return 0;
}
