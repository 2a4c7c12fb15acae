#pragma once
// Colour words as the drawing code hands them to OpenGL: red, green and blue
// as floats from 0 to 1, each byte / 255. Two byte orders are in use:
//   object colours (CORVAObject::GetColor, palette and settings colours)
//     0x00BBGGRR, red in the lowest byte;
//   point colours (CORVAPt::colour, the vertex colours of meshes and clouds)
//     0x00RRGGBB, blue in the lowest byte.
// The highest byte is ignored. Only rgb[0..2] are written, so the helpers
// can fill the first three floats of an RGBA array.

#include <cstdint>

namespace orvena::objects {

inline float ColourByteToFloat(uint32_t colour, int shift)
{
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

// 0x00BBGGRR -> {r, g, b}.
inline void ObjectColourToRgb(uint32_t colour, float* rgb)
{
    rgb[0] = ColourByteToFloat(colour, 0);
    rgb[1] = ColourByteToFloat(colour, 8);
    rgb[2] = ColourByteToFloat(colour, 16);
}

// 0x00RRGGBB -> {r, g, b}.
inline void PointColourToRgb(uint32_t colour, float* rgb)
{
    rgb[0] = ColourByteToFloat(colour, 16);
    rgb[1] = ColourByteToFloat(colour, 8);
    rgb[2] = ColourByteToFloat(colour, 0);
}

}   // namespace orvena::objects
