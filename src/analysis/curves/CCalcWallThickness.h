#pragma once
// Wall thickness of a thin-walled part given as a triangle cloud: for every
// triangle the squared distance (mm²) from just inside it, against its
// outward normal, to the opposite wall, with the smallest and largest value.
// Readers take square roots for display and compare with squared limits.
//
// A triangle without an opposite wall keeps a marker: the length of the
// bounding-box diagonal + 1 in Calculate, the squared diagonal in the older
// CalculateByRays. TestGridShooting and the operations below it are grid
// diagnostics of triangle clouds that log what the cloud's cell grid holds
// and how rays walk through it.
//
// The thickness loops run on the OpenMP team (static schedule); each
// iteration writes only its own entry and only thread 0 moves the progress
// bar; everything else runs on the user-interface thread.

#include <unordered_map>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjTriMesh;
class CObjTriangCloud;
class CObjTriangCloudGrid;
class CSTLDuplexTriangArray;
class CSTLDuplexTriangle;

class CCalcWallThickness : public CORVABase {
public:
    CCalcWallThickness();
    ~CCalcWallThickness() override;
    CCalcWallThickness(const CCalcWallThickness&) = delete;
    CCalcWallThickness& operator=(const CCalcWallThickness&) = delete;

    // Results of the computations.
    static constexpr int Cancelled = -2;
    static constexpr int Failed = -1;

    // The table of a triangle cloud: per triangle the squared distance from
    // 0.001 mm inside its centroid to the first wall met within the
    // bounding-box diagonal L, L + 1 where none (or one nearer than
    // sqrt(0.001)) is met. The threshold is not used. 0 with table, count,
    // minimum and maximum set; Failed, changing nothing, for an object that
    // is not a triangle cloud or has no triangles; Cancelled after Escape and
    // Failed when the loop failed otherwise: the table then holds what the
    // loop left and minimum and maximum keep their former values.
    int Calculate(CORVAObject* object, float threshold);
    // The table of an indexed mesh (the worker of Calculate), same results.
    int CalculateOnMesh(CObjTriMesh& mesh);

    // The older computation: per triangle the squared distance from 0.01 mm
    // inside its centroid to the first wall within sqrt(squaredMaximum), the
    // squared diagonal where none is met or it lies nearer than the square
    // root of epsilon (0.001 x the mean edge length). 0; Failed, changing
    // nothing, as above.
    int CalculateByRays(CORVAObject* object, float squaredMaximum);

    // Grid diagnostics: logs the statistics of the cloud's triangle grid and
    // the walk of the first triangle's ray (at most `limit` long, against its
    // smoothed normal), then walks one ray per triangle and logs the time.
    // The table gets limit + 1 per triangle, -1 for the first triangle and 0
    // for the triangle its ray meets first. The grid is deleted at the end.
    // 0; Failed for a cloud without triangles (nothing changes).
    int TestGridShooting(CObjTriangCloud* cloud, float limit);

    // Whether the line p + t d meets the triangle (its stored normal, its
    // corners in order) at t < epsilon: 1 with the crossing, -1 when d lies
    // within epsilon of the triangle's plane, the crossing lies ahead or
    // outside the triangle.
    int RayHitsTriangle(const CSTLDuplexTriangle* triangle, const float* p, const float* d, float* crossing) const;
    // h1 = (x - P)·e, h2 = (x - Q)·e: 1 when either lies within epsilon of 0
    // or they have opposite signs (x between the line through P and the
    // parallel through Q), -1 otherwise.
    int TestEdgeSide(const float* x, const float* e, const float* P, const float* Q) const;
    // The weighted mean of the normals of the triangles whose centres lie
    // within half the triangle's mean box extent of its centre (the triangle
    // itself not among them); the triangle's own normal when none are found
    // or all weights vanish. Needs the grid (TestGridShooting).
    void GetSmoothedNormal(CSTLDuplexTriangle* triangle, float* normal);
    // Centroid and smoothed normal of triangle `index` of the cloud.
    void GetTriangleCentre(int index, float* centre, float* normal);
    // The first triangle of the cell other than `exclude` that the ray meets
    // (RayHitsTriangle), null for none.
    CSTLDuplexTriangle* FindHitInCell(const CSTLDuplexTriangArray& cell, const CSTLDuplexTriangle* exclude,
                                      const float* p, const float* d, float* crossing) const;
    // The same as the triangle's position in the cloud, -1 for none.
    int FindHitIndexInCell(const CSTLDuplexTriangArray& cell, const CSTLDuplexTriangle* exclude, const float* p,
                           const float* d, float* crossing) const;
    // The cell test with the ray test written out and the tolerance given.
    static CSTLDuplexTriangle* FindHitInCellDirect(const CSTLDuplexTriangArray& cell, const CSTLDuplexTriangle* exclude,
                                                   const float* p, const float* d, float epsilon, float* crossing);
    // Walks the grid cells from p against d, at most sqrt(limit2) far: the
    // position of the first triangle other than `exclude` met, -1 for none.
    // `distance2` gets the squared length at which the walk ended.
    int WalkRayToHit(const float* p, const float* d, float limit2, const CSTLDuplexTriangle* exclude, float* crossing,
                     float& distance2);
    // WalkRayToHit with the log lines of the first ray; the position or -1.
    int LogRayWalk(const float* p, const float* d, float limit2, const CSTLDuplexTriangle* exclude, float* crossing);
    void FreeTable();

    const std::vector<float>& GetValues() const { return m_vValues; }
    int GetValueCount() const { return static_cast<int>(m_vValues.size()); }
    float GetMinValue() const { return m_fMinValue; }
    float GetMaxValue() const { return m_fMaxValue; }
    int GetCollected() const { return m_nCollected; }
    float GetEpsilon() const { return m_fEpsilon; }
    // The tolerance of the ray tests (set by the computations; for tests).
    void SetEpsilon(float epsilon) { m_fEpsilon = epsilon; }

private:
    void SetExtremes();
    void EndProgress();

    std::vector<float> m_vValues;
    float m_fMaxValue = 0.0f;
    float m_fMinValue = 0.0f;
    int m_nCollected = 0;
    CObjTriangCloud* m_pTriangCloud = nullptr;
    CObjTriangCloudGrid* m_pGrid = nullptr;
    float m_fEpsilon = 0.0f;
    std::unordered_map<const CSTLDuplexTriangle*, int> m_Positions;
};
