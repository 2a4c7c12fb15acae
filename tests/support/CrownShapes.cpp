/*
 * Samples analytic crown, pontic and tube surfaces into point clouds ring by ring, so that point
 * r·M + m is meridian m of ring r. Each shape takes the same path: the cloud is emptied and given
 * its raster word, the grid points are computed untilted about the origin, then tilted, moved and
 * appended, and the bounding box comes last. Stump and pontic share one grid loop and the cap, and
 * differ only below the equator.
 */
#include "support/CrownShapes.h"

#include <cmath>

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The meridians take the low 16 bits and the rings the high ones: 36 x 20 gives 36 + 20·65536 =
// 1310756. More than 65535 meridians would spill into the rings.
void BeginShape(CObjPtCloud& cloud, int meridians, int rings)
{
    cloud.Clear();
    cloud.ReservePoints(meridians * rings);
    cloud.m_nScanGridSize =
        static_cast<int32_t>(static_cast<uint32_t>(meridians) | (static_cast<uint32_t>(rings) << 16));
}

void AddAt(CObjPtCloud& cloud, const float* p)
{
    CORVAPt point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    cloud.AddPoint(point);
}

// Turn about x by the tilt, then move by the centre.
void TiltAndMove(float* p, float tilt, const float* centre)
{
    const double c = std::cos(tilt), s = std::sin(tilt);
    const double y = p[1], z = p[2];
    p[1] = static_cast<float>(c * y - s * z);
    p[2] = static_cast<float>(s * y + c * z);
    for (int i = 0; i < 3; ++i)
        p[i] += centre[i];
}

// The last ring gets exactly 1; a single ring gets 0 instead of a division by zero.
double RingFraction(int ring, int rings) { return rings > 1 ? static_cast<double>(ring) / (rings - 1) : 0.0; }

}   // namespace

void CrownShape::StumpPoint(float s, float angle, float* p) const
{
    const double c = std::cos(angle), sn = std::sin(angle);
    if (s <= capShare) {
        // With the defaults s = 0.3 gives phi = 45 degrees, so x at angle 0 is 2.83 and z is 5.83.
        const double phi = (capShare > 0.0f ? s / capShare : 1.0) * Pi / 2.0;
        p[0] = static_cast<float>(a * std::sin(phi) * c);
        p[1] = static_cast<float>(b * std::sin(phi) * sn);
        p[2] = static_cast<float>(neckHeight + capHeight * std::cos(phi));
        return;
    }
    // At t = 0 the scale is 1 and the tilt term 0, so the neck joins the cap without a step. By
    // default s = 0.8 gives t = 0.5, scale 0.9 and z = 1.5.
    const double t = (s - capShare) / (1.0 - capShare);
    const double scale = 1.0 - (1.0 - taper) * t;
    p[0] = static_cast<float>(a * scale * c);
    p[1] = static_cast<float>(b * scale * sn);
    p[2] = static_cast<float>(neckHeight * (1.0 - t) + t * marginTilt * c);
}

void CrownShape::PonticPoint(float s, float angle, float* p) const
{
    if (s <= capShare) {
        StumpPoint(s, angle, p);
        return;
    }
    // The neck rounds off to the bottom pole as a quarter ellipse.
    const double t = (s - capShare) / (1.0 - capShare);
    const double phi = Pi / 2.0 + t * Pi / 2.0;
    const double ring = std::sin(phi);
    p[0] = static_cast<float>(a * ring * std::cos(angle));
    p[1] = static_cast<float>(b * ring * std::sin(angle));
    p[2] = static_cast<float>(neckHeight + neckHeight * std::cos(phi));
    // The computed sin(π) is not quite zero, so the pole is set exactly to make its points
    // coincide.
    if (t >= 1.0) {
        p[0] = 0.0f;
        p[1] = 0.0f;
        p[2] = 0.0f;
    }
}

void CrownShape::Place(float* p) const { TiltAndMove(p, tilt, centre); }

namespace {

void MakeCrownGrid(CObjPtCloud& cloud, int meridians, int rings, const CrownShape& shape,
                   void (CrownShape::*point)(float, float, float*) const)
{
    BeginShape(cloud, meridians, rings);
    for (int r = 0; r < rings; ++r)
        for (int m = 0; m < meridians; ++m) {
            // The angle stops one step short of 2π, so no meridian is doubled at the seam.
            float p[3];
            (shape.*point)(static_cast<float>(RingFraction(r, rings)), static_cast<float>(2.0 * Pi * m / meridians), p);
            shape.Place(p);
            AddAt(cloud, p);
        }
    cloud.ComputeBoundingBox();
}

}   // namespace

void MakeStumpShape(CObjPtCloud& cloud, int meridians, int rings, const CrownShape& shape)
{
    MakeCrownGrid(cloud, meridians, rings, shape, &CrownShape::StumpPoint);
}

void MakePonticShape(CObjPtCloud& cloud, int meridians, int rings, const CrownShape& shape)
{
    MakeCrownGrid(cloud, meridians, rings, shape, &CrownShape::PonticPoint);
}

void MakeConnectorShape(CObjPtCloud& cloud, int meridians, int rings, const ConnectorShape& shape)
{
    BeginShape(cloud, meridians, rings);
    for (int r = 0; r < rings; ++r) {
        const double t = RingFraction(r, rings);
        const double x = shape.length * (0.5 - t);
        // The ends keep the full section; halfway, the default waist leaves 0.8 of it, 1.2 x 1.6.
        const double narrow = 1.0 - shape.waist * std::sin(Pi * t);
        for (int m = 0; m < meridians; ++m) {
            const double angle = 2.0 * Pi * m / meridians;
            float p[3] = {static_cast<float>(x), static_cast<float>(shape.ry * narrow * std::cos(angle)),
                          static_cast<float>(shape.rz * narrow * std::sin(angle))};
            TiltAndMove(p, shape.tilt, shape.centre);
            AddAt(cloud, p);
        }
    }
    cloud.ComputeBoundingBox();
}

int ShapeMeridians(const CORVAObject& object) { return static_cast<int>(object.m_nScanGridSize & 0xFFFF); }

int ShapeRings(const CORVAObject& object)
{
    return static_cast<int>((static_cast<uint32_t>(object.m_nScanGridSize) >> 16) & 0xFFFF);
}

}   // namespace orvena::test
