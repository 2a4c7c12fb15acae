#pragma once
// Helpers shared by the analytic primitives and curve objects (sphere,
// cylinder, cone, circle, ellipse, box, quadric, spline curves, line, plane):
// information-text lines, the plane frame of a direction, rigid transforms of
// single points, record reads, and the GL brackets the drawings share.
//
// GL helpers need a current context; everything else is plain math.

#include <cstdint>
#include <string>

#include "core/CORVAPt.h"

class CORVAApp;
class CORVAFile;
class CORVAObject;
class CORVAQTrafo;
class CObjPtCloud;

namespace orvena::objects {

// printf-style formatting in the C numeric locale ('.' decimal point), whatever
// locale the process or the calling thread has set. Object information texts
// use it so that their numbers read the same on every system.
std::string StrPrintfC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One information-text line: the label, "%8.3f" and a line feed.
std::string InfoNumberLine(const char* label, float value);
// The label, "%8.3f %8.3f %8.3f" with x, y, z and a line feed.
std::string InfoPointLine(const char* label, const float* p);
std::string InfoPointLine(const char* label, float x, float y, float z);

// u, v, w: the three rows of the rotation that turns `direction` onto +Z
// (CFitMath::GetRotationToZ), so u and v span the plane normal to the
// direction and w is its unit vector. A direction too short or not finite to
// give a rotation yields the world axes.
void GetFrameRows(const float* direction, float* u, float* v, float* w);

// A sample point: position, normal 0, the default point colour, tag 0.
inline CORVAPt MakeSamplePoint(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// p := R·p + t of the transform, computed in double and stored as float.
void TransformPointByTrafo(const CORVAQTrafo& trafo, float* p);
// v := R·v (directions and normals), in double, stored as float.
void RotateVectorByTrafo(const CORVAQTrafo& trafo, float* v);
// The in-plane angle φ by which the rigid rotation turns the frame of
// `direction` (GetFrameRows) against the frame of the rotated direction:
// R·u = cos φ·u' + sin φ·v'. An angle θ measured as sin θ·u + cos θ·v then
// becomes θ − φ.
float FrameTwistAngle(const CORVAQTrafo& trafo, const float* direction);

// Reads n little-endian float32 values; false (out partly written) when the
// file ends first.
bool ReadFloats(CORVAFile& file, float* out, int n);
void WriteFloats(CORVAFile& file, const float* values, int n);

// The application's "DefaultPtSize" setting (0 without an application).
float GetDefaultPointSize(const CORVAApp* app);

// ---- GL helpers --------------------------------------------------------------

// The colour of the views' highlight pass (pass 7).
void SetHighlightColour();

// Lighting bracket of the shaded drawings: remembers the depth test, enables
// lighting, light 0 and the depth test; the destructor disables light 0 and
// lighting and disables the depth test again only if it was off before.
class ScopedLighting {
public:
    ScopedLighting();
    ~ScopedLighting();
    ScopedLighting(const ScopedLighting&) = delete;
    ScopedLighting& operator=(const ScopedLighting&) = delete;

private:
    bool m_depthWasOn;
};

// Axis placement of a solid of revolution on the current model-view matrix:
// translate to `base`, then turn +z onto top − base (angle acos(dz/L) about
// (−dy, dx, 0), or about (−dz, 0, dx) when dx and dy are both within 1e-6).
// The cosine is clamped to [−1, 1] so rounding never yields NaN; ends that
// coincide give no rotation. Returns L = |top − base|.
float PlaceAlongAxis(const float* base, const float* top);

// Dashed line (stipple factor 3, pattern 0x0F0F) from a to b.
void DrawDashedLine(const float* a, const float* b);

// Sets the raster position at the anchor and draws the object's display name
// ("name (status)") in font 0.
void DrawNameLabel(CORVAObject& object, const float* anchor);

// Polyline pick of a sample cloud (open, or closed with draw flag 2): the
// pick that the circle, ellipse and spline curve objects hand their samples
// to. Distance from the ray origin to the hit, or -1.
float PickSampleCloud(CObjPtCloud& cloud, const float* S, const float* D, float tolerance2, int* pnIndex,
                      int* pnElement, float* pHitPoint);

}   // namespace orvena::objects
