#pragma once
// What the library tooth and the retention tool share in placing a rigid
// element with the mouse: the factor from mouse motion to angle and length,
// the view's size and unprojection at the cursor depth, frame-to-frame
// transforms, turning vectors by a step, the element's centre, the frame's
// overlay lines, the keys of the element tools, and closing through the
// views as the tool's own Cancel.
//
// User-interface thread only.

#include "core/CORVAQTrafo.h"

class CCastAntagonistClearance;
class CORVAApp;
class CORVAInteractionElement;
class CORVAMathCore;
class CORVAView;
class CObjTriMesh;

namespace cast_placement {

// The window depth at which mouse positions become world points.
inline constexpr double CursorDepth = 0.1;
// Virtual-key codes of the info flag: I and the numeric pad's 9.
inline constexpr int KeyInfo = 73;
inline constexpr int KeyInfoPad = 105;

// The setting "AlignFactor" (0.5 without an application).
double AlignFactor(const CORVAApp* app);
// The view's client size; false without a view or for an empty one.
bool ClientSize(const CORVAView* view, int& width, int& height);
// The world point under a client point at the cursor depth; false without a
// view or for a point that is not finite.
bool Unproject(CORVAView* view, double x, double y, float world[3]);
// The ray under a client point: the point at the cursor depth and the unit
// direction into the scene (the negated toward-eye vector).
bool MouseRay(CORVAView* view, int x, int y, float origin[3], float direction[3]);
// The unit axis in the screen plane perpendicular to a mouse motion: from the
// world point under (0, 0) to the one under (dy, -dx); false when they meet.
bool ScreenAxisAcross(CORVAView* view, const CORVAMathCore& math, int dx, int dy, float axis[3]);

// The rigid transform that maps the frame (srcPoint; s1, s2, s3) onto
// (dstPoint; d1, d2, d3).
void FrameTransform(const CORVAMathCore& math, const float srcPoint[3], const float dstPoint[3], const float s1[3],
                    const float d1[3], const float s2[3], const float d2[3], const float s3[3], const float d3[3],
                    CORVAQTrafo& trafo);
// A transform from a row-major rotation and a translation.
void SetFromRowMajor(CORVAQTrafo& trafo, const float R[9], const float t[3]);
// v by the rotation part only.
void RotateVector(const CORVAQTrafo& trafo, float v[3]);
// p by rotation then translation.
void TransformPoint(const CORVAQTrafo& trafo, float p[3]);
// v turned by the row-major rotation R.
void RotateByMatrix(const float R[9], float v[3]);

// The mesh's centre marked invalid and taken anew.
void TakeCentre(CObjTriMesh& mesh, float centre[3]);
// Three lines of width 2 from centre - half · axis to centre + half · axis,
// red, green and blue; the line width set back to 1.
void DrawFrame(const float centre[3], const float a1[3], const float a2[3], const float a3[3], float halfLength);

// The element tools' keys in the view: I and code 105 the info flag, Enter
// and A the clearance display; every other key, Escape too, does nothing.
void HandleToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool);
// The same keys pressed over the tool's panel: Enter steps the antagonist's
// display and I or code 105 the info flag; true for these, so that Enter
// never presses OK. Every other key (Escape too) is the panel's.
bool PreTranslateToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool);

}   // namespace cast_placement
