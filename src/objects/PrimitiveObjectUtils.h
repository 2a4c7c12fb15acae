#pragma once
// Helpers shared by the analytic primitives and curve objects (sphere,
// cylinder, cone, circle, ellipse, box, quadric, spline curves, line, plane):
// information-text lines, point accessors, the plane frame of a direction,
// rigid transforms of single points, record fields, picks of exact crossings,
// the duplicate convention, bounding boxes taken from sample points, and the
// GL drawing pieces the family shares.
//
// GL helpers need a current context; everything else is plain math.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/CORVAPt.h"
#include "objects/CORVAObject.h"

class CORVAApp;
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

// ---- points, frames and transforms -----------------------------------------------

// u, v, w: the three rows of the rotation that turns `direction` onto +Z
// (CFitMath::GetRotationToZ), so u and v span the plane normal to the
// direction and w is its unit vector. A direction too short or not finite to
// give a rotation yields the world axes.
void GetFrameRows(const float* direction, float* u, float* v, float* w);

inline void SetPoint3(float* p, float x, float y, float z)
{
    p[0] = x;
    p[1] = y;
    p[2] = z;
}
inline void GetPoint3(const float* p, float& x, float& y, float& z)
{
    x = p[0];
    y = p[1];
    z = p[2];
}
// to − from, as three out-values.
inline void GetDifference3(const float* from, const float* to, float& x, float& y, float& z)
{
    x = to[0] - from[0];
    y = to[1] - from[1];
    z = to[2] - from[2];
}
// (a + b) / 2 into out.
inline void GetMidpoint3(const float* a, const float* b, float* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = (a[k] + b[k]) / 2.0f;
}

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

// Appends for i = 0 .. n−1 (θ = i·2π/n, π = 3.1415927) the base rim point
// base + rb·cos θ·u + rb·sin θ·v and then the top rim point with rt, u and v
// the first two frame rows of top − base (GetFrameRows): the rims of
// cylinder and cone.
void SampleRevolutionRims(int n, const float* base, const float* top, float baseRadius, float topRadius,
                          CObjPtCloud& cloud);

// ---- records -------------------------------------------------------------------------

// Reads n little-endian float32 values; false (out partly written) when the
// file ends first.
bool ReadFloats(CORVAFile& file, float* out, int n);
void WriteFloats(CORVAFile& file, const float* values, int n);

// One field of a fixed float32 record: `count` floats at `values`.
struct FloatField {
    float* values;
    int count;
};
// Reads the fields in order. All of them are written only when the whole
// record could be read, so a short record leaves the object as it was.
bool ReadFloatFields(CORVAFile& file, std::initializer_list<FloatField> fields);
void WriteFloatFields(CORVAFile& file, std::initializer_list<FloatField> fields);

// ---- picks, boxes and copies -----------------------------------------------------------

// The exact-intersection picks report no element: both indices -1.
inline void ClearPickIndices(int* pnIndex, int* pnElement)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
}
// The nearer of one or two line crossings to S (on equal squared distances
// the second) goes to the hit point; returns its distance from S, or -1 for
// fewer than one crossing.
float TakeNearerCrossing(const float* S, int crossings, const float* first, const float* second, float* pHitPoint);
// The crossing S + t·D (t in double precision, stored as float) goes to the
// hit point; returns its distance from S.
float TakeCrossingAt(const float* S, const float* D, double t, float* pHitPoint);

// Lets `source` (a sample cloud) compute its bounding box and stores that box
// for `object`.
void AdoptBoundingBox(CORVAObject& object, CORVAObject& source);
// Stores the axis-aligned box of the points for `object` (count >= 1).
void SetBoundingBoxOfPoints(CORVAObject& object, const float (*points)[3], int count);

// The last steps of every Duplicate: adds `copy` (made by the caller from
// `source`) to the source's document with the source as source, keeping it,
// then gives the copy `status` and the source's display mode. Returns 0.
int AddDuplicateOfObject(CORVAObject& source, CORVAObject* copy, const std::string& status);
// Duplicate of a class whose copy assignment copies its fields and box: a
// new T(constructor arguments), assigned from the source, added as above.
// -1 without a document.
template <class T, class... Args>
int DuplicateByAssignment(T& source, const std::string& status, Args... constructorArguments)
{
    if (!source.m_pDoc)
        return -1;
    T* copy = new T(constructorArguments...);
    *copy = source;
    return AddDuplicateOfObject(source, copy, status);
}

// The application's "DefaultPtSize" setting (0 without an application).
float GetDefaultPointSize(const CORVAApp* app);

// ---- GL helpers --------------------------------------------------------------

// The colour of the views' highlight pass (pass 7).
void SetHighlightColour();

// The pass dispatch of the primitive family: pass 1 draws `wire` in display
// mode 13 and `shaded` in mode 6 (nothing in other modes), pass 2 `wire`,
// pass 7 the bounding box (unless boxInHighlightPass is false), the highlight
// colour and `wire`; other passes nothing.
template <class Wire, class Shaded>
void DrawPrimitivePass(CORVAObject& object, int pass, Wire wire, Shaded shaded, bool boxInHighlightPass = true)
{
    switch (pass) {
    case 1:
        if (object.m_nDisplayMode == dispShadedPrimitive)
            wire();
        else if (object.m_nDisplayMode == dispShaded)
            shaded();
        break;
    case 2:
        wire();
        break;
    case 7:
        if (boxInHighlightPass)
            object.DrawBoundingBox();
        SetHighlightColour();
        wire();
        break;
    default:
        break;
    }
}

// The drawing of the curve objects: in pass 7 the owner's bounding box
// (unless boxInHighlightPass is false) and the highlight colour, then the
// sample cloud with the owner's point size in pass 1 without label, whatever
// the pass.
void DrawSampleCurve(CORVAObject& owner, CORVAObject& samples, int pass, bool boxInHighlightPass = true);
// Draw flag 2 (closed) and display mode 5 (polyline) for a sample cloud.
void MarkClosedPolyline(CObjPtCloud& samples);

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

// A GLU sphere or cylinder (open ends) drawn with a quadric made for the call
// and deleted after it; filled (GLU_FILL) or as lines (GLU_LINE).
void DrawQuadricSphere(float radius, int slices, int stacks, bool filled);
void DrawQuadricCylinder(float baseRadius, float topRadius, float height, int slices, int stacks, bool filled);
// The mantle of a solid of revolution from base to top, placed with
// PlaceAlongAxis inside a pushed model-view matrix.
void DrawRevolutionMantle(const float* base, const float* top, float baseRadius, float topRadius, int slices,
                          int stacks, bool filled);
// The outline of cylinder and cone: line width = the object's point size,
// the mantle as lines, the dashed axis from base to top, line width 1.
void DrawRevolutionOutline(const CORVAObject& object, const float* base, const float* top, float baseRadius,
                           float topRadius, int slices, int stacks);

// Sets the raster position at the anchor and draws the object's display name
// ("name (status)") in font 0.
void DrawNameLabel(CORVAObject& object, const float* anchor);

// Polyline pick of a sample cloud (open, or closed with draw flag 2): the
// pick that the circle, ellipse and spline curve objects hand their samples
// to. Distance from the ray origin to the hit, or -1.
float PickSampleCloud(CObjPtCloud& cloud, const float* S, const float* D, float tolerance2, int* pnIndex,
                      int* pnElement, float* pHitPoint);

}   // namespace orvena::objects
