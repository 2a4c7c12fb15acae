#pragma once
// What the 2D and the 3D modelling dialog share: the mapping between a value
// and the position of a vertical trackbar (range 0 .. 100, position 0 at the
// top standing for the largest value), the reading of their edit fields, and
// the overlay that draws the working mesh with the area of a modelling step.
//
// User-interface thread only; the drawing helpers need the painting view's
// GL context.

#include <functional>
#include <string>

class CORVAModellingCore;

namespace orvena::modelling {

// Trackbar positions run 0 .. TrackbarMax.
constexpr int TrackbarMax = 100;

// Position of value v on a trackbar whose top stands for `maximum`:
// 100 - v x 100 / maximum, truncated and limited to 0 .. 100 (a maximum not
// above 0 gives the bottom).
int PositionFromValue(float value, float maximum);
// Value of position p: (100 - p) x maximum / 100, limited to 0 .. maximum.
float ValueFromPosition(int position, float maximum);
// Signed values -maximum .. +maximum (the material): position of M is
// 100 - (M + maximum) x 100 / (2 maximum), truncated and limited (M = 0 is
// 50); the value of p is (100 - p) x 2 maximum / 100 - maximum, limited.
int SignedPositionFromValue(float value, float maximum);
float SignedValueFromPosition(int position, float maximum);
// The transition: value = 100 - position and position = 100 - value.
inline int TransitionFromPosition(int position) { return TrackbarMax - position; }

// Edit fields: a real (the program's numeric locale) or an integer; false
// for a text that does not read as a finite number.
bool ReadReal(const std::string& text, float& value);
bool ReadInteger(const std::string& text, int& value);
std::string FormatReal(float value);    // "%.2f"
std::string FormatInteger(int value);   // "%d"

// Colour of a vertex for the overlay: fills rgba (four floats).
using VertexColour = std::function<void(int vertex, float* rgba)>;

// The working mesh in the base colour by its own drawing (colour material on).
void DrawWorkingMesh(const CORVAModellingCore& core);
// The working mesh lit with vertex normals, in two parts drawn in this
// order: the triangles the flood fill did not visit, in the base colour
// (what changes only with the area or the mesh); and the visited ones, every
// area vertex in `colour`, at its displaced position when `displaced` (then
// with the face normal of the displaced triangle), every other vertex at its
// place in the base colour (what a step's displacement changes).
// The first part only of the triangles `drawn` (by index) lets through, with one.
void DrawAreaMeshRest(const CORVAModellingCore& core, const std::function<bool(size_t triangle)>& drawn = {});
void DrawAreaMeshArea(const CORVAModellingCore& core, const VertexColour& colour, bool displaced);
// A line strip of the points and points of the given size, in one colour.
void DrawLine(const float* from, const float* to, const float* rgb, float width);
void DrawPoint(const float* point, const float* rgb, float size);

}   // namespace orvena::modelling
