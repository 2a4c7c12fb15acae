#pragma once
// 3D modelling: the user picks a point on the working mesh; the vertices
// inside a sphere of radius R about it, reached over connected triangles,
// move along the local surface direction by a signed amount of material M
// (positive adds material outward, negative removes it), fully inside the
// inner radius (100 - T) / 100 x R and with a smooth falloff to R.
//
// Command 33119 calls Start3DModelling, which opens the modelling parameter
// dialog in mode 2; its OK opens the 3D modelling dialog, which owns a core
// for its life (see CORVAModellingCore for the calling order).

#include <vector>

#include "modelling/CORVAModellingCore.h"

class CObjTriMesh;

class CORVA3DModelling : public CORVAModellingCore {
public:
    static constexpr int Mode = 2;
    static constexpr const char* UndoLabel = "3D Modelling";

    CORVA3DModelling();
    ~CORVA3DModelling() override;

    // Opens the modelling parameter dialog in mode 2 on the mesh, both maxima
    // 100 x its average edge length, with every other triangle mesh of the
    // document as a candidate boundary.
    void Start3DModelling(CObjTriMesh& mesh);

    // The flood fill from the picked triangle (an index into the working
    // mesh's triangles) over triangles with a vertex closer than R to the
    // centre; per-vertex values = distances to the centre. An index outside
    // the mesh selects nothing.
    void SelectMeshArea(float R, int startTriangle, const float* centre);
    // The picked triangle's normal plus the vertex normals of every vertex
    // closer than radius to the centre, normalised; a zero sum gives the
    // picked triangle's normal.
    void EstimateDirection(const float* centre, float radius, float* direction) const;
    // Range of the picked point along the unit direction: the boundary
    // distances ahead (or the maximum material) and behind (negated, or 0);
    // without boundary -/+ the maximum material.
    void GetBoundaryLimits(const float* point, float& lower, float& upper, const float* direction) const;
    // Limits (+) along and limits (-) against the unit direction; sets the
    // pending flag.
    void ComputeBoundaries(const float* direction);
    // Displaced positions = position + a x direction, a = weight x M limited
    // by the boundary (with boundary meshes).
    void DisplaceArea(float M, float R, int transition, const float* direction);
    // Weight colour of area vertex `vertex` (a vertex number).
    void GetWeightColor(int vertex, float R, int transition, float* rgba) const;

    // 2u³ - 3u² + 1 of u = (d - inner) / (R - inner) beyond the inner radius
    // (T and R not 0), else 1.
    static float TransitionWeight(float distance, float R, int transition);
};
