#pragma once
// A line of text as the flattened outline path of its glyphs, in the form a
// drawing context's path reports it: device pixels with y growing downwards,
// the text cell's top left corner at (0, 0), each figure opened by a move-to
// point and closed by a last point equal to its first.
//
// The font file comes from fontconfig (so "Arial" resolves to Liberation
// Sans, its metric twin), the outlines from FreeType without hinting; the
// curves are flattened here to a fixed tolerance. Figures run as TrueType
// outlines do (outer outlines clockwise in the font's own y-up units);
// fonts whose outlines run the other way are reversed to match.
//
// Safe to call from several threads: every call opens its own FreeType
// library and face.

#include <cstdint>
#include <string>
#include <vector>

namespace orvena::modelling {

// Type bytes of the path points.
enum : uint8_t { PathLineTo = 2, PathMoveTo = 6 };

struct TextPathPoint {
    double x = 0.0, y = 0.0;   // pixels, y down
    uint8_t type = PathLineTo;
    int glyph = 0;   // the index of the text byte whose glyph drew the point
};

// Largest distance, in pixels, of a flattened curve from its chords.
constexpr double TextPathFlatness = 0.25;

// The font file that matches the family name in regular weight, upright;
// empty when fontconfig finds no scalable font at all.
std::string FindFontFile(const std::string& family, int* faceIndex);

// Appends the path of `text` (Windows-1252 bytes, one glyph each, no
// kerning, pen advanced by the whole-pixel advance widths) drawn in
// `family` with a cell (ascent + descent) of `cellHeight` pixels. Bytes
// without a glyph draw the font's missing-glyph outline; blanks add no
// figure. 0, or -1 (path unchanged) when no font file can be found or read.
int BuildTextPath(const std::string& text, const std::string& family, int cellHeight, std::vector<TextPathPoint>& path);

}   // namespace orvena::modelling
