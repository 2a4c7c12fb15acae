#pragma once
// Steps the upper base and occlusal rest tools share: their number fields,
// the named curves they find or put back, the record's float lists, the
// enhancement band's weight and the outline editing.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"

class CORVADoc;
class CObjPtCloud;

namespace okbase {

// InitNew* result when the document lacks the outline curve or the model.
constexpr int InputsMissing = -2;

// The field's number ("%f" rules, point or comma); `current` when the text
// holds none or not a finite one.
float ReadNumber(const std::string& text, float current);
// "%.3f".
std::string FormatNumber(float value);

// The document's curve of that name (null when none or not a curve).
CObjPtCloud* FindCurve(CORVADoc* doc, const char* name);
// A copy of `curve` added as the curve `name`: status "Defined", colour
// 0x00FFFF, polyline display (mode 5), point size 3, point markers, drawn
// closed when `closed`. Null without a document.
CObjPtCloud* AddNamedCurve(CORVADoc* doc, const CObjPtCloud& curve, const char* name, bool closed);

// The record keeps per-vertex floats as their bit patterns.
std::vector<int32_t> BitsFromFloats(const std::vector<float>& values);
std::vector<float> FloatsFromBits(const std::vector<int32_t>& bits);

// The weight of a vertex at distance d from the enhancement line: 1 on it
// (d < 0 but not -1, the empty line), 3t^2 - 2t^3 with t = (h - d) / h inside
// the half width h, 0 beyond.
float BandWeight(float d, float halfWidth);

// The outline's control points on the model, as both tools edit them:
// hovering picks a curve point, the left button makes it a control point and
// drags it, Delete makes the selected control point ordinary again.
class OutlineEditing {
public:
    CORVAControlPointCorrection& Editor() { return m_Editor; }
    bool IsDragging() const { return m_bDragging; }
    // The control points, with colour material for the front faces' diffuse colour.
    void Draw();
    // True when a drag step moved the curve (the caller redraws).
    bool MouseMove(int x, int y, int flags);
    void LButtonDown();
    // True when a drag ended that changed the curve; the control points are
    // then rebuilt from it.
    bool LButtonUp();
    // Delete (key code 46): true when a control point was made ordinary.
    bool DeleteKey(int virtualKey);

private:
    CORVAControlPointCorrection m_Editor;
    bool m_bDragging = false;
};

}   // namespace okbase
