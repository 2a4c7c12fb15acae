#pragma once
// Small clouds for the range-scan matching tests: square patches of one
// smooth bumpy surface with its exact normals, so that patches cut from
// different places overlap exactly where their squares do, and rigid
// motions of them with a known inverse.

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

// z = 0.8 sin(0.6 x) cos(0.45 y) + 0.05 (x - y): enough relief to fix all
// six motions of a patch.
inline CORVAPt BumpyPoint(float x, float y)
{
    const float z = 0.8f * std::sin(0.6f * x) * std::cos(0.45f * y) + 0.05f * (x - y);
    const float fx = 0.48f * std::cos(0.6f * x) * std::cos(0.45f * y) + 0.05f;
    const float fy = -0.36f * std::sin(0.6f * x) * std::sin(0.45f * y) - 0.05f;
    const float length = std::sqrt(fx * fx + fy * fy + 1.0f);
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = -fx / length;
    p.ny = -fy / length;
    p.nz = 1.0f / length;
    p.tag = 100;
    return p;
}

// The surface over [x0, x0 + size] x [y0, y0 + size] on a grid of the
// spacing, shifted by `shift` along both axes.
inline CObjPtCloud BumpyPatch(float x0, float y0, float size, float spacing, float shift = 0.0f)
{
    CObjPtCloud cloud;
    const int steps = static_cast<int>(size / spacing);
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            cloud.AddPoint(
                BumpyPoint(x0 + shift + spacing * static_cast<float>(i), y0 + shift + spacing * static_cast<float>(j)));
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// The vertices of the synthetic jaw (with their normals) whose x lies in
// [xMin, xMax]: two cuts overlap where their ranges do. The jaw spans about
// -40 to 40 mm in x.
inline CObjPtCloud JawCut(float xMin, float xMax)
{
    static const CObjTriMesh jaw = MakeSyntheticJaw(20000);
    CObjPtCloud cloud;
    for (CORVAPt p : jaw.m_vPoints)
        if (p.x >= xMin && p.x <= xMax) {
            p.tag = 100;
            cloud.AddPoint(p);
        }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// A small turn about an axis through the patch's region and a shift.
inline CORVAScanTransform SmallMotion(float angleDeg, float tx, float ty, float tz)
{
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    const float t[3] = {tx, ty, tz};
    return CORVAScanTransform::FromAxisAngle(axis, angleDeg, t);
}

// The cloud moved in place (positions and normals).
inline CObjPtCloud Moved(CObjPtCloud cloud, const CORVAScanTransform& motion)
{
    motion.Apply(cloud);
    return cloud;
}

// The root mean square distance between the cloud's points moved by the 12
// floats of a matcher (rotation column by column, then t) and `truth` applied
// to them.
inline float RmsDeviation(const CObjPtCloud& cloud, const float* twelve, const CORVAScanTransform& truth)
{
    const CORVAScanTransform T = CORVAScanTransform::FromMatcher(twelve);
    double sum = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float v[3] = {p.x, p.y, p.z};
        float a[3], b[3];
        T.ApplyToPoint(v, a);
        truth.ApplyToPoint(v, b);
        sum += (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    }
    return cloud.m_vPoints.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / cloud.m_vPoints.size()));
}

// The root mean square distance between the points of two clouds of the
// same size, point by point; infinite for clouds of different sizes.
inline double PointwiseRms(const CObjPtCloud& a, const CObjPtCloud& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size())
        return INFINITY;
    double sum = 0.0;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        sum += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
    }
    return a.m_vPoints.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(a.m_vPoints.size()));
}

// The 12 floats per cloud that a two-level matcher (CQRXMatching or its
// out-of-core sibling) gives for three overlapping jaw cuts, run on one
// thread and on sixteen; both runs must succeed.
template <class Matcher>
std::array<std::vector<float>, 2> ThreeCutsOnOneAndSixteenThreads(float factor, int sampleSize, int precision)
{
    CObjPtCloud a = JawCut(-40, 0), b = Moved(JawCut(-20, 20), SmallMotion(1.0f, 0.1f, 0.0f, 0.0f));
    CObjPtCloud c = Moved(JawCut(0, 40), SmallMotion(-1.0f, 0.0f, 0.1f, 0.0f));
    const int threads = omp_get_max_threads();
    std::array<std::vector<float>, 2> runs;
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        Matcher matching;
        matching.m_cLog = 0;
        runs[run].assign(36, -7.0f);
        uint32_t quality = 0;
        if (matching.MatchClouds({&a, &b, &c}, factor, sampleSize, precision, 5, 0, runs[run].data(), quality) != 0)
            runs[run].clear();
    }
    omp_set_num_threads(threads);
    return runs;
}

}   // namespace orvena::test
