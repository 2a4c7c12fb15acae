#pragma once
// Crown shape clouds of any M meridians x P rings from an analytic crown: an
// ellipsoidal cap (semi-axes a along x, b along y, capHeight along z) over a
// neck that tapers from the cap's equator (at z = neckHeight) down to the
// margin at z = 0, where the cross-section is the equator scaled by `taper`.
// The rings run from the apex (ring 0, all M points on the pole) down; a
// fraction capShare of the rings lies on the cap. Meridian m lies at the
// angle 2π·m / M, counter-clockwise about +z, so the meshed shapes face
// outward.
//
//   stump      ring P-1 is the open margin (optionally tilted by
//              marginTilt·cos(angle) in z);
//   pontic     the neck closes to a bottom apex on the axis at z = 0: ring
//              P-1 is one spot;
//   connector  a tube along x (ring 0 at +length/2, ring P-1 at -length/2,
//              open at both ends), elliptic cross-section ry x rz, narrowed
//              in the middle by `waist`.
//
// The whole shape is then turned by `tilt` radians about the x axis and moved
// to `centre`. Points carry zero normals, the default colour and tag 0; the
// raster word is M + P·65536. Depends on objects only.

#include "objects/CObjPtCloud.h"

namespace orvena::test {

struct CrownShape {
    float a = 4.0f;
    float b = 3.5f;
    float capHeight = 4.0f;
    float neckHeight = 3.0f;
    float taper = 0.8f;
    float capShare = 0.6f;
    float marginTilt = 0.0f;
    float tilt = 0.0f;
    float centre[3] = {0.0f, 0.0f, 0.0f};

    // Grid point (before tilt and centre) of a stump at the fraction s (0 apex,
    // 1 margin) along the meridian at the angle.
    void StumpPoint(float s, float angle, float* p) const;
    // The same for a pontic (s = 1 is the bottom apex).
    void PonticPoint(float s, float angle, float* p) const;
    // Tilt and centre applied to a point.
    void Place(float* p) const;
};

struct ConnectorShape {
    float length = 6.0f;
    float ry = 1.5f;
    float rz = 2.0f;
    // Relative narrowing at the middle ring (0: a plain elliptic tube).
    float waist = 0.2f;
    float tilt = 0.0f;
    float centre[3] = {0.0f, 0.0f, 0.0f};
};

// Shape clouds of M x P points (the cloud is emptied first).
void MakeStumpShape(CObjPtCloud& cloud, int meridians, int rings, const CrownShape& shape = {});
void MakePonticShape(CObjPtCloud& cloud, int meridians, int rings, const CrownShape& shape = {});
void MakeConnectorShape(CObjPtCloud& cloud, int meridians, int rings, const ConnectorShape& shape = {});

// Raster word helpers for tests: M and P of a cloud or mesh.
int ShapeMeridians(const CORVAObject& object);
int ShapeRings(const CORVAObject& object);

}   // namespace orvena::test
