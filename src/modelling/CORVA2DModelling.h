#pragma once
// 2D modelling: the working mesh is cut by a plane; the user picks a point on
// one of the section curves and drags it within the plane. A region around
// the point, a box of half sizes R2 along the plane normal, R1 along the
// curve tangent and max(R1, R2) along the binormal, whose edges parallel to
// the binormal are rounded with radius min(R1, R2), moves along the drag
// vector: fully deep inside, blending to nothing at its surface.
//
// Command 33118 calls Start2DModelling, which opens the modelling parameter
// dialog in mode 1; its OK opens the 2D modelling dialog, which owns a core
// for its life (see CORVAModellingCore for the calling order).
//
// Section points carry in their tag the code of the mesh edge they were cut
// from (3 x triangle + edge, as CORVAMeshFunc::IntersectWithPlane writes it)
// until SelectSectionPoints sets their tag to 1 (outside) or 0 (inside).

#include <vector>

#include "modelling/CORVAModellingCore.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVA2DModelling : public CORVAModellingCore {
public:
    static constexpr int Mode = 1;
    static constexpr const char* UndoLabel = "2D Modelling";

    CORVA2DModelling();
    ~CORVA2DModelling() override;

    // Opens the modelling parameter dialog in mode 1 on the mesh, both maxima
    // 100 x its average edge length, with every other triangle mesh of the
    // document as a candidate boundary.
    void Start2DModelling(CObjTriMesh& mesh);

    // Stores the unit plane normal and the list of section curves (the
    // dialog's, kept by reference).
    void SetSectionPlane(const float* normal, std::vector<CObjPtCloud*>* sections);
    // The curve frame at point `point` of curve `curve`, then every section
    // point of every curve tagged 1 (outside) or 0 (inside, appended with its
    // depth weight).
    void SelectSectionPoints(float R1, float R2, int curve, int point, const float* centre);
    // The flood fill from the triangle of startCode / 3 over triangles with a
    // vertex inside the area (AreaWeight >= 0); per-vertex values = weights.
    void SelectMeshArea(float R1, float R2, int startCode, const float* centre);
    // Limits along the normalised drag vector; sets the pending flag.
    void ComputeBoundaries(const float* drag);
    // Displaced positions = position + weight x drag, without limits.
    void PreviewDisplacement(const float* drag, int transition);
    // Displaced section points, each limited by its distance to the boundary.
    void DisplaceSectionPoints(const float* drag, int transition);
    // Displaced positions with the limits of ComputeBoundaries.
    void DisplaceArea(const float* drag, int transition);
    // Distance from point along direction (normalised in place) to the
    // boundary mesh, or the maximum material without boundary or hit.
    void GetBoundaryDistance(const float* point, float* direction, float& distance) const;
    // Weight colour of area vertex `vertex` (a vertex number).
    void GetWeightColor(int vertex, int transition, float* rgba) const;

    // Depth weight of P in the area about C (0 on its surface, at most 1),
    // or -1 outside. Uses the plane normal and the curve frame.
    float AreaWeight(const float* P, const float* C, float R1, float R2) const;
    // 3u² - 2u³ of u = v / (T / 100) for v <= T / 100 (T not 0), else 1.
    static float TransitionWeight(float depthWeight, int transition);
    // The curve frame at point j of curve k: tangent and binormal.
    void ComputeCurveFrame(int curve, int point);

    // ---- data -------------------------------------------------------------------------

    float m_fPlaneNormal[3] = {0.0f, 0.0f, 1.0f};
    float m_fTangent[3] = {1.0f, 0.0f, 0.0f};
    float m_fBinormal[3] = {0.0f, 1.0f, 0.0f};
    std::vector<CObjPtCloud*>* m_pSections = nullptr;
    std::vector<CORVAPt*> m_vSelectedSectionPoints;
    std::vector<float> m_vSectionWeights;
    std::vector<CORVAPt> m_vDisplacedSectionPoints;

private:
    // The length weight x |drag| limited to -limit .. limit (for a limit
    // below 0, the vertex ends BoundaryGap before the boundary).
    static float LimitLength(float length, float limit);
};
