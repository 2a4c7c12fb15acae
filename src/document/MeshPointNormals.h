#pragma once
// The triangulation behind "Mesh Points Using Normals" (CORVASTLStuff::
// OnMeshPointNormals): a cloud with one normal per point becomes a triangle
// cloud (marching cubes with hole closing and cleaning in the matching
// library, copied into the program's triangle cloud). The matching library
// lives above the document, so it installs its triangulation here; until one
// is installed the command reports the slot as not installed and changes
// nothing.
//
// User-interface thread only.

#include <functional>
#include <vector>

class CObjTriangCloud;

namespace orvena::document {

struct PointNormalTriangulation {
    std::vector<float> points;           // x, y, z per point
    float box[6] = {0, 0, 0, 0, 0, 0};   // the cloud's box: xmin, xmax, ymin, ymax, zmin, zmax
    std::vector<float> normals;          // nx, ny, nz per point, in the points' order
    float fitPlaneRadius = 0.0f;
    float calcDistRadius = 0.0f;
    float cubeSize = 0.0f;
};

// Fills the empty result (triangles, points and minimal side length; the
// command computes its box); false when the triangulation failed.
using PointNormalTriangulator = std::function<bool(const PointNormalTriangulation& input, CObjTriangCloud& result)>;

// Installs the triangulation (an empty function removes it).
void SetPointNormalTriangulator(PointNormalTriangulator triangulator);
const PointNormalTriangulator& GetPointNormalTriangulator();

}   // namespace orvena::document
