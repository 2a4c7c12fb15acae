#pragma once
// Fixtures of the min-max fit tests: clouds from point lists and rings, and a
// small planar ring model on the fit base (centre cx, cy and radius r in the
// xy plane, signed distance rho - r) whose rows and refusals the tests steer.

#include <cmath>
#include <initializer_list>
#include <vector>

#include "FitSamples.h"
#include "fitting/CORVAMinMaxFitBase.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

struct Xyz {
    double x, y, z;
};

inline void FillCloud(CObjPtCloud& cloud, std::initializer_list<Xyz> points)
{
    for (const Xyz& p : points)
        AddPoint(cloud, p.x, p.y, p.z);
}

// `count` points at angles start + k * span / count (k = 0 .. count - 1) on
// the circle of radius r about (cx, cy) in the plane z = 0, each moved
// radially by uniform noise of the given amplitude.
inline void RingXY(CObjPtCloud& cloud, double cx, double cy, double r, int count, double start, double span,
                   double noise = 0.0, uint32_t seed = 7)
{
    UniformNoise rng(seed);
    for (int k = 0; k < count; ++k) {
        const double a = start + span * k / count;
        const double rr = r + (noise > 0.0 ? rng.Symmetric(noise) : 0.0);
        AddPoint(cloud, cx + rr * std::cos(a), cy + rr * std::sin(a), 0.0);
    }
}

// A fit whose circumscribing and inscribing fits always take the sequential
// LP passes of the fit base (where the fit itself may solve a case exactly).
template <class Fit>
class LpIteration : public Fit {
public:
    int MinMaxIterate(CObjPtCloud& cloud, int fitType) override
    {
        return CORVAMinMaxFitBase::MinMaxIterate(cloud, fitType);
    }
};

// The ring model: params (cx, cy, r); rows of points nearer the centre than
// sqrt(tolerance) are refused, and `refuseAll` refuses every point.
class RingModel : public CORVAMinMaxFitBase {
public:
    RingModel(double cx = 0.0, double cy = 0.0, double r = 1.0)
    {
        params = {cx, cy, r};
        paramKinds = {kindNone, kindNone, kindNonNegative};
    }

    int SetConstraints(const float*, const float*, const float*, float, float, const int*, int) override { return 0; }
    void ReportResult(CObjPtCloud&, int, float*, float*, float*, float*, float&, float&, float&) override {}
    int ComputeInitialValues(CObjPtCloud&) override { return 0; }
    int CheckInput(CObjPtCloud&) override { return 0; }
    void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) override
    {
        out = cloud;
        for (size_t i = 0; i < out.m_vPoints.size() && i < probeRadii.size(); ++i) {
            CORVAPt& p = out.m_vPoints[i];
            const float dx = p.x - static_cast<float>(params[0]), dy = p.y - static_cast<float>(params[1]);
            const float rho = std::sqrt(dx * dx + dy * dy);
            if (rho > 0.0f) {
                p.x += probeRadii[i] * dx / rho;
                p.y += probeRadii[i] * dy / rho;
            }
        }
    }
    int GetConstraintRow(const float* q, std::vector<float>& row) override
    {
        const float dx = q[0] - static_cast<float>(params[0]), dy = q[1] - static_cast<float>(params[1]);
        const float rho2 = dx * dx + dy * dy;
        if (refuseAll || rho2 < GetTolerance())
            return -1;
        const float rho = std::sqrt(rho2);
        row[0] = -dx / rho;
        row[1] = -dy / rho;
        if (row.size() > 2)
            row[2] = -1.0f;
        return 0;
    }
    float GetDistance(const float* q, float* deviation) override
    {
        const float dx = q[0] - static_cast<float>(params[0]), dy = q[1] - static_cast<float>(params[1]);
        const float rho = std::sqrt(dx * dx + dy * dy);
        const float r = static_cast<float>(params[2]);
        if (deviation) {
            deviation[0] = rho > 0.0f ? dx - dx * r / rho : -r;
            deviation[1] = rho > 0.0f ? dy - dy * r / rho : 0.0f;
            deviation[2] = q[2];
        }
        return rho - r;
    }
    float GetTolerance() const override
    {
        const float r = 0.001f * static_cast<float>(params[2]);
        return r * r;
    }
    void CreateResultObjects(CObjPtCloud&, int) override {}

    bool refuseAll = false;
};

}   // namespace orvena::test
