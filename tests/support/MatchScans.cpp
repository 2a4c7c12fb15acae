/*
 * Makes clouds with known relations between them and the measure to judge an alignment by.
 * MakeJawPartialScans sorts a jaw's vertices into overlapping angular sectors, MakePerturbations
 * draws a rigid motion about a scan's centroid, Perturbation::Apply carries it out on one point,
 * and RmsDistance compares two clouds point by point, so both must keep their order.
 */
#include "support/MatchScans.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace orvena::test {

ScanPoints MakeBumpyPatch(float x0, float y0, float dx, float dy)
{
    ScanPoints points;
    for (int i = 0; i <= 50; ++i)
        for (int j = 0; j <= 50; ++j) {
            const float x = x0 + dx + 0.2f * static_cast<float>(i);
            const float y = y0 + dy + 0.2f * static_cast<float>(j);
            points.push_back({x, y, 0.8f * std::sin(0.6f * x) * std::cos(0.45f * y) + 0.05f * (x - y)});
        }
    return points;
}

// Needs a jaw with vertices and at least one scan, since the centroid and the sector width divide
// by these counts.
std::vector<ScanPoints> MakeJawPartialScans(const CObjTriMesh& jaw, int scans, float overlap)
{
    const int n = jaw.GetNumPoints();
    double cx = 0.0, cy = 0.0;
    for (const CORVAPt& p : jaw.m_vPoints) {
        cx += p.x;
        cy += p.y;
    }
    cx /= n;
    cy /= n;
    // The angle of every vertex round the centre, measured from the middle
    // of the arch's opening (the widest gap between vertex angles).
    std::vector<double> angle(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(i)];
        angle[static_cast<size_t>(i)] = std::atan2(p.y - cy, p.x - cx);
    }
    std::vector<double> sorted = angle;
    std::sort(sorted.begin(), sorted.end());
    // Starts with the gap that wraps from the largest angle over pi to the smallest, which the
    // loop over sorted neighbours cannot see. Angles from -3.0 to 3.0 give -3.0 + 6.28 - 3.0 =
    // 0.28.
    double gapStart = sorted.back(), gap = sorted.front() + 2.0 * M_PI - sorted.back();
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] - sorted[i - 1] > gap) {
            gap = sorted[i] - sorted[i - 1];
            gapStart = sorted[i - 1];
        }
    const double span = 2.0 * M_PI - gap;
    const double width = span / scans;
    std::vector<ScanPoints> result(static_cast<size_t>(scans));
    for (int i = 0; i < n; ++i) {
        // 0 at the end of the gap, span at its start.
        double a = angle[static_cast<size_t>(i)] - (gapStart + gap);
        while (a < 0.0)
            a += 2.0 * M_PI;
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(i)];
        for (int k = 0; k < scans; ++k) {
            // Sector 1 with an overlap of 0.2 runs from 0.8 to 2.2 widths. Scans k and k + 2 take
            // vertices of the same parity, so they have no common points only while the overlap is
            // below 0.5.
            const double lo = (k - overlap) * width, hi = (k + 1 + overlap) * width;
            if (a >= lo && a <= hi && (i + k) % 2 == 0)
                result[static_cast<size_t>(k)].push_back({p.x, p.y, p.z});
        }
    }
    return result;
}

// An angle of 0 leaves just the shift, whatever the axis. An axis that is not of unit length would
// distort the cloud instead of turning it.
std::array<float, 3> Perturbation::Apply(const std::array<float, 3>& p) const
{
    // Rodrigues' formula about the centre.
    const double c = std::cos(angle), s = std::sin(angle);
    const double v[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    const double k[3] = {axis[0], axis[1], axis[2]};
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    std::array<float, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[static_cast<size_t>(r)] = static_cast<float>(v[r] * c + cross[r] * s + k[r] * kv * (1.0 - c) +
                                                         centre[static_cast<size_t>(r)] +
                                                         translation[static_cast<size_t>(r)]);
    return out;
}

std::vector<Perturbation> MakePerturbations(const std::vector<ScanPoints>& scans, float maxAngle, float maxShift,
                                            uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Perturbation> motions(scans.size());
    for (size_t k = 1; k < scans.size(); ++k) {
        Perturbation& m = motions[k];
        double centre[3] = {0.0, 0.0, 0.0};
        for (const auto& p : scans[k])
            for (int r = 0; r < 3; ++r)
                centre[r] += p[static_cast<size_t>(r)];
        for (int r = 0; r < 3; ++r)
            m.centre[static_cast<size_t>(r)] = static_cast<float>(centre[r] / static_cast<double>(scans[k].size()));
        // Braced initialisers are evaluated from left to right, so a scan uses seven draws in a
        // fixed order: axis, angle, shift. Another order would change the motions that a seed
        // stands for.
        float axis[3] = {unit(random), unit(random), unit(random)};
        const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (int r = 0; r < 3; ++r)
            m.axis[static_cast<size_t>(r)] = axis[r] / length;
        m.angle = maxAngle * unit(random);
        for (int r = 0; r < 3; ++r)
            m.translation[static_cast<size_t>(r)] = maxShift * unit(random);
    }
    return motions;
}

double RmsDistance(const ScanPoints& a, const ScanPoints& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int r = 0; r < 3; ++r) {
            const double d = static_cast<double>(a[i][static_cast<size_t>(r)]) - b[i][static_cast<size_t>(r)];
            sum += d * d;
        }
    // Divides by the number of points, not of coordinates: one pair apart by (3, 4, 0) gives 5.
    // The loop runs over `a`, so `b` needs at least as many points.
    return a.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(a.size()));
}

}   // namespace orvena::test
