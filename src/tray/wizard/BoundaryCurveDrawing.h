#pragma once
// Drawing of the border curves of the tray tools: a closed chain of lit
// spheres at the points joined by lit cylinders, in segments between marked
// points with the value of each segment as a label. The curves' normal x
// carries the value (a thickness in mm), not a direction.
//
// Radii are the curve's point size in pixels, turned into world lengths of
// the painting view. Colour words hold red in the lowest byte, then green,
// then blue. The caller switches colour material on.
//
// User-interface thread, inside a view's paint.

#include <cstdint>

class CObjPtCloud;
class CORVAInteractionElement;
class CORVAView;

// The run from point `first` up to `end` (forward, wrapping past the last
// point): spheres at every point before `end`, a cylinder from each to its
// successor; nothing when they coincide. Then a stippled line 80 pixels out
// from the curve's centre at the run's middle point with that point's value
// as "%.2f", drawn through `element` (font 1), without depth test.
void DrawCurveRun(CORVAInteractionElement& element, CORVAView& view, CObjPtCloud& curve, int first, int end,
                  uint32_t colourWord);
// The whole curve closed, in its own colour.
void DrawClosedCurveChain(CORVAView& view, const CObjPtCloud& curve);
