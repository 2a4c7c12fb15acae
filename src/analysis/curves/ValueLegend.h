#pragma once
// Drawing pieces shared by the per-point value display and the curvature
// colour map: per-vertex colour arrays for meshes and clouds, and the colour
// legend at the right edge of the view. The legend lies in an orthographic
// frame from 0 to 10 on both axes (near -10, far 10) with an identity
// model-view matrix; the bar runs from x 9.5 to 9.75 and from y 1 to 9, its
// colour interpolated between stops at y 1, 3, 5, 7 and 9. Labels end 8
// pixels left of the bar, assuming 8-pixel characters, and are white, or
// black when the setting "Inverse" is 1. Both matrices and the enable state
// are saved and restored.
//
// User-interface thread, in the GL context of the view that paints.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CObjPtCloud;
class CObjTriMesh;

namespace orvena::analysis {

using Rgb = std::array<float, 3>;

struct LegendLabel {
    float y = 0.0f;
    std::string text;
};

// A quad over the full width of the bar from y0 to y1 in one colour, with
// its label at labelY.
struct LegendBox {
    float y0 = 0.0f, y1 = 0.0f;
    Rgb colour{0.0f, 0.0f, 0.0f};
    float labelY = 0.0f;
    std::string text;
};

struct LegendSpec {
    // Colours at y = 1, 3, 5, 7 and 9.
    std::array<Rgb, 5> stops{};
    std::vector<LegendLabel> labels;
    std::vector<LegendBox> boxes;
    // 1: black text instead of white.
    int inverse = 0;
};

// The bar, the boxes and the labels. `drawText` draws a text at the current
// raster position (font 0 of the main view).
void DrawLegend(const LegendSpec& legend, const std::function<void(const std::string&)>& drawText);

// The raster x of a label of `length` characters that ends 8 pixels left of
// the bar in a view `clientWidth` pixels wide.
float LegendLabelX(size_t length, int clientWidth);

// The triangle corners of a mesh whose three corners are vertices of it, as
// one index list (triangles with a corner out of range are left out).
std::vector<uint32_t> ValidTriangleCorners(const CObjTriMesh& mesh);

// The mesh's listed triangles with one RGB float triple per vertex; lit
// with the vertex normals or unlit without them.
void DrawColouredTriangles(const CObjTriMesh& mesh, const std::vector<uint32_t>& corners, const float* colours,
                           bool withNormals);
// Every point of the cloud as a GL point with one RGB triple per point.
void DrawColouredPoints(const CObjPtCloud& cloud, const float* colours);

}   // namespace orvena::analysis
