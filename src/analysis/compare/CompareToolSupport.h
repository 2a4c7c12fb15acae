#pragma once
// What the two compare tools (CCompareNewDlg, CComparePointSTLDlg) share:
// the drawing of a measured object in per-value colours, the pick marker,
// the banner text of a pick, the measured objects' box and the numeric fields
// read as the tools' control tables want them. OpenGL 1.x for the drawing
// members (a current context); user-interface thread.

#include <string>
#include <vector>

class CORVAObject;

namespace orvena::analysis::comparetools {

// Clouds (kinds 1 and 17) as points of `pointSize` pixels; meshes (kind 2)
// as triangles whose corners take their vertex's colour, lit with the vertex
// normals when `shaded` (the back material's diffuse colour is then left at
// 0.3 grey), plain colours otherwise. Other kinds draw nothing.
void DrawColoredObject(CORVAObject& object, const std::vector<float>& rgb, float pointSize, bool shaded);

// The pink marker (1, 0.1, 0.7) at the picked position, depth test off.
void DrawPickMarker(const float position[3], float pointSize);

// "Object %s, Point (idx: %i) distance to nominal: %f", or "... undefined"
// for a value without correspondence.
std::string PickText(const std::string& name, int index, float value, float radius);

// The union of the objects' bounding boxes; false for an empty list.
bool UnionOfBoxes(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin, float& yMax,
                  float& zMin, float& zMax);

// The number of points (kind 17 pointers, kind 1 records, kind 2 vertices)
// of a measured object; 0 for other kinds.
int MeasuredPointCount(const CORVAObject& object);

// A typed field: a number at the start of the text (blanks skipped, '.' or
// ',' as decimal separator); false when the text does not begin with one.
bool ReadFloatField(const std::string& text, float& value);
bool ReadIntField(const std::string& text, int& value);

// "%.4f" and "%d" as the fields show them.
std::string FieldText(float value);
std::string FieldText(int value);

}   // namespace orvena::analysis::comparetools
