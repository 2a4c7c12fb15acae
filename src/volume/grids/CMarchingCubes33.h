#pragma once
// Marching-cubes triangulation of one grid cube at a time (Lorensen and
// Cline's marching cubes). The object holds no grid: per cube it appends the
// vertices where the level-0 surface crosses the cube's edges, and the
// triangles of that piece of surface, to vectors the caller hands in.
//
// Corners of a cube with smallest corner P and sizes (sx, sy, sz): 0 at P,
// 1 at +x, 2 at +x+y, 3 at +y, and 4 to 7 the same one size up in z. Edges
// 0-3 run 0-1, 1-2, 3-2, 0-3; edges 4-7 the same on top; edges 8-11 run up
// from corners 0-3. Each vertex carries its edge number as tag; triangle
// indices count the vertices made for the current cube from 0, and the caller
// joins the pieces through those tags. Triangles face the marked side: the
// positive values for TriangulateCube, the negative ones for
// TriangulateCubeAt.
//
// One object per thread; it is not shared.

#include <array>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CMarchingCubes33 : public CORVABase {
public:
    // Per sign case up to five triangles as triples of edge numbers, ended by
    // -1 (16 entries per row).
    using TableRow = std::array<int8_t, 16>;

    CMarchingCubes33();
    ~CMarchingCubes33() override;

    void SetCubeSize(float s);
    void SetCubeGeometry(float sx, float sy, float sz, const CORVAPoint& origin);

    // Bit n of the case is set where corner n's value is > 0. The point vector
    // should be empty: triangle indices count from its first point.
    void TriangulateCube(const CORVAPoint& corner0, const float values[8], std::vector<CORVAPt>& points,
                         std::vector<CORVAMeshTri>& triangles);
    // Cube (i, j, k) of the grid set by SetCubeGeometry; bit n is set where the
    // value is < 0. Returns at once when all values are < 0 or all are > 0.
    void TriangulateCubeAt(int32_t i, int32_t j, int32_t k, const float values[8], std::vector<CORVAPt>& points,
                           std::vector<CORVAMeshTri>& triangles);

    // |a| / |a - b|: where the zero lies on an edge from value a to value b.
    static float InterpolationFactor(float a, float b);
    static float InterpolationFactor(int32_t a, int32_t b);

    // The triangle table row of a sign case.
    static const TableRow& ClassicTableRow(uint8_t caseIndex);

private:
    void Triangulate(float px, float py, float pz);
    void LogCube();

    float m_fCubeValues[8] = {};
    uint8_t m_nCaseIndex = 0;
    // Always on: this object triangulates by the classic table only.
    bool m_bClassicMode = true;
    float m_fCubeSize[3] = {1.0f, 1.0f, 1.0f};
    std::vector<CORVAPt>* m_pPoints = nullptr;
    std::vector<CORVAMeshTri>* m_pTriangles = nullptr;
    int32_t m_nVertexCounter = 0;
    int32_t m_nEdgeVertices[12] = {};
    float m_fGridOrigin[3] = {};
};
