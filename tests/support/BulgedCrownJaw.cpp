#include "support/BulgedCrownJaw.h"

#include <algorithm>
#include <cmath>

#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The arch's half axes (the centre line of MakeSyntheticJaw).
constexpr double ArchX = 25.0;
constexpr double ArchY = 38.0;
constexpr double BandCentre = 19.0;
constexpr double BandHalfWidth = 2.0;

}   // namespace

CObjTriMesh MakeBulgedCrownJaw(int triangles, float bulge, bool closed)
{
    CObjTriMesh jaw = closed ? MakeClosedSyntheticJaw(triangles) : MakeSyntheticJaw(triangles);
    // Back by the 12° tilt about x, so that the arch axis is +z.
    const double tilt = -12.0 * Pi / 180.0, ct = std::cos(tilt), st = std::sin(tilt);
    for (CORVAPt& p : jaw.m_vPoints) {
        const double y = p.y, z = p.z;
        p.y = static_cast<float>(ct * y - st * z);
        p.z = static_cast<float>(st * y + ct * z);
    }
    jaw.UpdateNormals(false);
    for (CORVAPt& p : jaw.m_vPoints) {
        const double u = (p.z - BandCentre) / BandHalfWidth;
        if (std::fabs(u) >= 1.0)
            continue;
        // Outward from the centre line: the gradient of the arch's ellipse.
        double ox = p.x / (ArchX * ArchX), oy = p.y / (ArchY * ArchY);
        const double length = std::hypot(ox, oy);
        if (length <= 0.0)
            continue;
        ox /= length;
        oy /= length;
        const double f = (p.x / ArchX) * (p.x / ArchX) + (p.y / ArchY) * (p.y / ArchY);
        const double side = f >= 1.0 ? 1.0 : -1.0;
        // Tapered off over the last 15 degrees of the arch, clear of its end caps.
        const double phi = std::atan2(p.x / ArchX, p.y / ArchY) * 180.0 / Pi;
        const double taper = std::clamp((85.0 - std::fabs(phi)) / 15.0, 0.0, 1.0);
        const double w = 1.0 - u * u;
        const double push = side * bulge * taper * w * w;
        p.x = static_cast<float>(p.x + push * ox);
        p.y = static_cast<float>(p.y + push * oy);
    }
    jaw.UpdateNormals(false);
    jaw.ComputeBoundingBox();
    return jaw;
}

}   // namespace orvena::test
