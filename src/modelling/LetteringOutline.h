#pragma once
// Lettering outlines fit to be cut into a part or raised out of it where the
// part's material may nowhere be narrower than a given width.
//
// A sunken label leaves ribs of material between its strokes and between
// its letters: wherever the font's outline nearly touches itself (the
// crotch of an "r", the notches of an "M") or two letters come close, the
// rib is thinner than the part may be. A raised label is made of ribs: its
// strokes themselves must be that wide.
//
//   std::vector<CObjPtCloud> outlines;   // one text's, in millimetres
//   std::vector<int> glyphs;             // the glyph of each outline
//   construct.CreateTextPolygons(text, size, outlines, &glyphs);
//   FitLetteringToWidth(outlines, glyphs, 0.55, true);
//
// Outlines are closed polygons in the x-y plane: outer outlines
// counter-clockwise seen from +z, holes clockwise; the region is where they
// wind a positive number of times. Results come out the same way, with no
// edge shorter than a fiftieth of the radius used. Discs are made of
// chords that stay outside the true circle, so a dilation is never short of
// its radius. Single-threaded; lengths in the outlines' own unit.

#include <vector>

#include "objects/CObjPtCloud.h"

namespace orvena::modelling {

// The region grown by `radius` (the Minkowski sum with a disc). 0, or -1
// when the outlines cannot be united (out unchanged then).
int DilateOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out);
// The points of the region whose disc of `radius` lies inside it.
int ErodeOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out);
// Dilated, then eroded: every gap of the outside narrower than 2 radius is
// filled; the rest of the outline stays where it was.
int CloseOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out);
// Eroded, then dilated: every part narrower than 2 radius is taken off.
int OpenOutlines(const std::vector<CObjPtCloud>& in, double radius, std::vector<CObjPtCloud>& out);

// Moves the outlines of each glyph (those with the same entry in `glyphs`,
// glyphs numbered in writing order) along +x with all the glyphs after it,
// as far as it takes for every glyph to keep at least `gap` from the
// outlines of the glyphs before it.
void SpaceGlyphs(std::vector<CObjPtCloud>& outlines, const std::vector<int>& glyphs, double gap);

// The width of the strokes: the median, weighted by edge length, of the
// distance from each edge's middle across the region along its inward
// normal. 0 without a stroke.
double TypicalStrokeWidth(const std::vector<CObjPtCloud>& outlines);

// The lettering made fit for a part whose material must be `width` wide
// everywhere. Sunken: the glyphs spaced so that no two come closer than a
// tenth more than the width, then every gap narrower than the width closed.
// Raised: the strokes grown until the thinnest one of the font is as wide
// as the width, the glyphs spaced first so that the grown ones keep half
// the width between them, and whatever is still narrower (the tips) taken
// off. No edge of the result is shorter than a twentieth of the width. 0,
// or -1 with the outlines unchanged.
int FitLetteringToWidth(std::vector<CObjPtCloud>& outlines, const std::vector<int>& glyphs, double width, bool sunken);

}   // namespace orvena::modelling
