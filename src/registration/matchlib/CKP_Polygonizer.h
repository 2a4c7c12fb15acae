#pragma once
// Marching-cubes polygoniser of the cloud triangulation: turns one cube of a
// sampled signed-distance lattice into triangles through the configuration
// table (CKP_TriangleList) and appends them to a triangle cloud as a soup:
// every triangle brings three points of its own, each referring to the
// triangle that created it until the cloud welds them (MergeClosePoints).
// Negative values lie behind the surface; normals point away from them.
//
// Calling order: construct (builds the table), Init once, PolygonizeCube per
// cube, then read the result bounds and the minimal side length. One thread.

#include "registration/matchlib/CKP_BaseTriangle.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangleList.h"

class CKP_GridCube;
class CKP_TriangCloud;

class CKP_Polygonizer {
public:
    // Corner values above this mark a lattice node without a signed distance.
    static constexpr float kUndefinedLimit = 999997.0f;

    CKP_Polygonizer();
    virtual ~CKP_Polygonizer();
    CKP_Polygonizer(const CKP_Polygonizer&) = delete;
    CKP_Polygonizer& operator=(const CKP_Polygonizer&) = delete;

    // Takes the cloud's box as the grid bounds (its minimum is the position
    // of lattice node (0, 0, 0)) and the cube size; resets the result bounds
    // (inverted) and the minimal side length (the grid's x extent).
    void Init(CKP_PointNormalCloud* field, float cubeSize)
    {
        float bounds[6];
        field->GetBoundingBox(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
        Init(bounds, cubeSize);
    }
    void Init(const float gridBounds[6], float cubeSize);

    // Appends the triangles of `cube` with the eight corner values (corner
    // order c0…c7 of CKP_TriangleList) to `output`; a value above 999997
    // suppresses the cube.
    void PolygonizeCube(CKP_TriangCloud* output, const CKP_GridCube* cube, const float values[8]);
    // The same for the cube with lattice indices (i, j, k).
    void PolygonizeCube(CKP_TriangCloud* output, int i, int j, int k, const float values[8]);

    // The linear zero crossing on each of the twelve edges, measured from the
    // edge's first corner (edges with equal end values keep their entry); the
    // configuration index.
    int ComputeEdgeFractions(const float values[8], float fractions[12]) const;
    // The template corner placed on its edge's crossing (unit-cube coordinates).
    void PlaceVertex(const float corner[3], const float fractions[12], float placed[3]) const;
    // Places the three vertices in place; the result of CalcNormal.
    float PlaceTriangle(CKP_BaseTriangle& triangle, const float fractions[12]) const;
    // Creates the placed triangle with three fresh points at origin + cube
    // size · vertex in `output`; widens the result bounds and lowers the
    // minimal side length.
    void EmitTriangle(CKP_TriangCloud* output, const CKP_BaseTriangle& triangle, float ox, float oy, float oz);
    // The cube's guard, edge fractions and origin: -1 where a corner value is
    // above 999997 (the cube is suppressed), else the configuration index.
    int PrepareCube(int i, int j, int k, const float values[8], float fractions[12], float origin[3]) const;
    // Places and emits every template of configuration `index`.
    void EmitConfiguration(CKP_TriangCloud* output, int index, float ox, float oy, float oz, const float fractions[12]);

    // The table-free path: the surface's outline traced face by face (links
    // from the edge where a face walk leaves a negative corner to the edge
    // where it enters one), each closed loop a triangle or a fan around its
    // mean. Same guard, fractions and origin as PolygonizeCube.
    void PolygonizeCubeByFaces(CKP_TriangCloud* output, const CKP_GridCube* cube, const float values[8]);
    void PolygonizeCubeByFaces(CKP_TriangCloud* output, int i, int j, int k, const float values[8]);
    // Sets the links of all six faces (links[from] = to, cube edge numbers;
    // -1 without a link) and returns their number.
    int TraceCubeFaces(const float values[8], int links[12]) const;
    // One face each: `faceValues` at its corners L0…L3 (the face's order);
    // `count` grows by one per link set.
    void LinkFaceZ0(int links[12], const float faceValues[4], int& count) const;
    void LinkFaceZ1(int links[12], const float faceValues[4], int& count) const;
    void LinkFaceY1(int links[12], const float faceValues[4], int& count) const;
    void LinkFaceY0(int links[12], const float faceValues[4], int& count) const;
    void LinkFaceX1(int links[12], const float faceValues[4], int& count) const;
    void LinkFaceX0(int links[12], const float faceValues[4], int& count) const;

    const CKP_TriangleList& GetTable() const { return m_Table; }
    float GetCubeSize() const { return m_fCubeSize; }
    // x min, x max, y min, y max, z min, z max of every vertex emitted so far.
    void GetResultBounds(float bounds[6]) const;
    float GetMinSideLength() const { return m_fMinSideLength; }

private:
    void LinkFace(int face, int links[12], const float faceValues[4], int& count) const;

    CKP_TriangleList m_Table;
    float m_fCubeSize = 0.0f;
    float m_fGridBounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_fResultBounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_fMinSideLength = 0.0f;
};
