#pragma once
// Curvature estimators of triangle meshes and the two curvature commands.
//
// The normal-section estimator cuts the mesh at a vertex with n planes that
// all hold the vertex normal, traces each cut across the triangles up to the
// section length, brings it into the section's local frame, resamples it and
// fits z = a3·y³ + a2·y²; -2·a2 is that section's curvature (1/mm, positive
// where the surface bends away from the side its normal points to, limited
// to -50 … 50). The normal-variation estimator gives one signed value per
// vertex from how fast the neighbours' normals turn against their distance;
// the path finder and the smoother use it.
//
// Created on the stack for the work at hand. Between calls it holds only the
// five error counters of the section estimator: ComputeAllSectionCurvatures
// resets them, single ComputeSectionCurvature calls add to them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CORVAMeshGrid;
class CORVAObject;
class CObjPtCloud;
class CORVAPt;
class CObjTriMesh;
class CORVAPtCloudFunc;

// The section estimate of one vertex. The curvature colour map reads these
// records as they are: keep the fields, their order and their types.
struct CSectionCurvature {
    float mean = 0.0f;          // mean of the curvatures of the sections that gave a value
    float maxPositive = 0.0f;   // largest positive section curvature; -1 when none was positive
    float minNegative = 0.0f;   // most negative curvature of the values <= 0; 1 when there was none
    float minPositive = 0.0f;   // smallest positive section curvature; -1 when none
    float maxNegative = 0.0f;   // the value <= 0 nearest to zero; 1 when none
    uint8_t valid = 0;          // 1 when all n sections of the vertex gave a value
};
static_assert(offsetof(CSectionCurvature, maxPositive) == 4 && offsetof(CSectionCurvature, minNegative) == 8 &&
              offsetof(CSectionCurvature, minPositive) == 12 && offsetof(CSectionCurvature, maxNegative) == 16 &&
              offsetof(CSectionCurvature, valid) == 20 && sizeof(CSectionCurvature) == 24);

class CORVACurvatures : public CORVABase {
public:
    // Section curvatures are limited to this magnitude (1/mm).
    static constexpr float MaxSectionCurvature = 50.0f;
    // A direction of a section crosses at most this many triangles after the
    // start triangle (the step counter may reach 50 and one more step runs).
    static constexpr int MaxSectionSteps = 50;

    CORVACurvatures();
    ~CORVACurvatures() override;
    CORVACurvatures(const CORVACurvatures&) = delete;
    CORVACurvatures& operator=(const CORVACurvatures&) = delete;

    // ---- normal-section estimator ------------------------------------------------

    // The estimate at one vertex with n sections of length R (mm), the planes
    // at the angles k·π/n about the vertex normal. 0 when at least one
    // section gave a value: the record is then written (valid left as it
    // was) and validSections holds how many did; -1 otherwise, the record
    // unchanged. validSections is set to 0 first. With bestSection given, it
    // receives (emptied first) the resampled section in its local frame that
    // gave maxPositive when the mean is >= 0, else the one that gave
    // minNegative, and bestFrame (9 floats, row order, columns c, t, n) its
    // frame; an empty cloud and a zero frame when that sign never occurred.
    // startPoint (3 floats, may be null) receives S whenever a start
    // triangle was found. Needs the mesh's adjacency (the caller builds it).
    int ComputeSectionCurvature(CObjTriMesh& mesh, int vertex, int nSections, float length, CSectionCurvature& record,
                                int& validSections, CObjPtCloud* bestSection = nullptr, float* bestFrame = nullptr,
                                float* startPoint = nullptr);
    // Every vertex, in a record vector resized to the vertex count (new
    // records all 0); valid is 1 where all n sections gave a value. Resets
    // the counters, logs them and the number of invalid vertices, and shows
    // progress per mille. The vertices are spread over threads from a size
    // where that pays; records and counters do not depend on the thread
    // count. Always 0.
    int ComputeAllSectionCurvatures(CObjTriMesh& mesh, int nSections, float length,
                                    std::vector<CSectionCurvature>& records);

    // The start point S = v + 0.01·ā·(g - v) just inside the vertex's first
    // (lowest) triangle, with g its centroid and ā the mesh's average edge
    // length. -1 for a vertex without triangles.
    int FindSectionStart(CObjTriMesh& mesh, int vertex, float* startPoint, int& startTriangle);
    // The cut of the plane through S with unit normal c, traced both ways
    // from the start triangle until a crossing lies farther than
    // √squaredLength from S; the polyline (emptied first) runs from the far
    // end of the second direction through S to the far end of the first.
    // -1 when a trace reaches a border, meets a corner lying in the plane,
    // finds no clean crossing or needs too many triangles.
    int TraceSection(CObjTriMesh& mesh, int startTriangle, const float* startPoint, const float* planeNormal,
                     float squaredLength, CObjPtCloud& polyline);
    // Appends points at the arc lengths 0, s, 2s, … below the polyline's
    // length and a copy of its last point; the output is not emptied.
    void ResamplePolyline(CObjPtCloud& polyline, CObjPtCloud& output, float spacing);

    // Curvature -2·a2 of the fit z = a3·y³ + a2·y² to the (y, z) of the
    // points, limited to ±50; -1 as the result code below 2 points or when
    // the 2 × 2 solve fails.
    float FitSectionCurvature(const CObjPtCloud& cloud);
    // 1 - (angle at the centre between the first and last point) / π: 0 for a
    // straight section, towards 1 for one folded back; -1 below 2 points.
    float SectionOpening(const CObjPtCloud& cloud, const float* centre);

    // ---- normal-variation estimator -------------------------------------------------

    // One value per vertex in `values`: √(Σ|n_p - n_q|² / Σ|p - q|²) / k over
    // the k neighbours q at a non-zero distance, limited to maxValue when that
    // is above 0, negative when p lies below the plane fitted to its
    // neighbours (seen along its normal); 0 with fewer than 3 such
    // neighbours. The neighbours are the one-ring for a negative radius, else
    // every vertex within the radius (the vertex itself included). Always 0.
    int ComputeVertexCurvatures(CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius);

    // ---- helpers offered to other tools ---------------------------------------------

    // Per vertex: maxPositive of a valid record whose mean is >= 0, its
    // minNegative when the mean is negative, 0 for invalid vertices.
    int GetDominantCurvatures(CObjTriMesh& mesh, std::vector<float>& values, int nSections, float length);
    // Per vertex the largest angle between the face normals of two of its
    // triangles as (angle - π) / π, 0 below π/4, times the factor when that
    // is positive.
    int ComputeFoldAngles(CObjTriMesh& mesh, std::vector<float>& values, float factor);
    // Quantile levels k / levels of the positive values and, on their
    // magnitudes, of the negative ones (negated); zeros stay.
    void EqualizeValues(std::vector<float>& values, int levels);
    // (z - z_min) / (z_max - z_min) per vertex; all 0 when the mesh has one
    // height. -1 (values emptied) for a mesh without vertices.
    int NormalizeHeights(const CObjTriMesh& mesh, std::vector<float>& values);

    // ---- feature points -------------------------------------------------------------

    // The sharply convex and concave places of the mesh (ridges, cusps,
    // grooves): 4-section estimates at random vertices (5 % of them) whose
    // maxPositive exceeds convexThreshold or whose minNegative lies below
    // concaveThreshold (1/mm) are space-sampled at samplingRadius (mm) and
    // each moved onto the apex of its fold by PreciseFeaturePoint (72
    // sections of 0.8 mm). Appends per accepted point, convex ones first,
    // the point (normal the fold's bisector, tag 1 convex, 0 concave) to
    // features, 3 floats of the direction across the fold to directions, 3
    // of its section plane's normal to planeNormals and its mean curvature to
    // curvatures. Leaves the triangle tags at their own indices and the
    // triangle grid of 3 × the average edge length cached. The estimates run
    // on several threads from a size where that pays; the results do not
    // depend on the thread count. Always 0.
    int FindFeaturePoints(CObjTriMesh& mesh, float samplingRadius, float convexThreshold, float concaveThreshold,
                          CObjPtCloud& features, std::vector<float>& directions, std::vector<float>& planeNormals,
                          std::vector<float>& curvatures);
    // trunc(vertex count × fraction) area-weighted random surface points
    // (the same ones on every run) appended to samples, each tagged with the
    // index of the vertex of its triangle nearest to it (of equals the
    // triangle's first); the triangle tags are set to their own indices.
    void SampleVertices(CObjTriMesh& mesh, CObjPtCloud& samples, float fraction);
    // Moves point onto the apex of the sharpest fold of the vertex's best
    // section (n sections of the length R) and onto the mesh below it: the
    // normal becomes the fold's bisector, direction (3 floats) the unit
    // direction across the fold, planeNormal (3 floats) the section plane's
    // normal, meanCurvature the vertex's mean section curvature; colour and
    // tag stay. 0 when refined; -1, point unchanged, when the vertex has no
    // best section of two segments, the fold has no apex or the mesh is not
    // hit within R / 2 under it. Needs the adjacency and the triangle grid of
    // 3 × the average edge length.
    int PreciseFeaturePoint(CObjTriMesh& mesh, CORVAPt& point, int vertex, int nSections, float length,
                            float* direction, float* planeNormal, float& meanCurvature);

    // ---- commands ----------------------------------------------------------------------

    // "Curvature Plot": asks for the number and length of the sections, runs
    // the section estimator on the first selected object when it is a mesh and
    // opens the curvature colour map (CCurvaturePlotDlg, shown) on it.
    void PlotCurvature(const std::vector<CORVAObject*>& selection);
    // Normalised vertex heights of the first selected mesh in the per-point
    // value display (CDisplayConfValDlg "Curvature Plot", the other objects
    // hidden, no panel shown).
    void ShowVertexHeights(const std::vector<CORVAObject*>& selection);

    // ---- counters ------------------------------------------------------------------------
    int32_t InitError = 0;    // vertices without a start triangle
    int32_t SliceError = 0;   // sections whose trace failed
    int32_t Len1Error = 0;    // sections whose first point lies within R / 2 of the start
    int32_t Len2Error = 0;    // sections whose last point lies within R / 2 of the start
    int32_t CalcError = 0;    // sections with fewer than 2 resampled points or no fit

private:
    struct SectionScratch;
    struct SectionWalk;
    // Adds `sets` consecutive blocks of counters (one a thread) to the error counters.
    void AddCounters(const int32_t* counters, int sets);
    int ComputeSectionCurvature(CObjTriMesh& mesh, int vertex, int nSections, float length, CSectionCurvature& record,
                                int& validSections, CObjPtCloud* bestSection, float* bestFrame, float* startPoint,
                                SectionScratch& scratch, int32_t* counters);
    int PreciseFeaturePoint(CObjTriMesh& mesh, const CORVAMeshGrid& grid, CORVAPt& point, int vertex, int nSections,
                            float length, float* direction, float* planeNormal, float& meanCurvature,
                            SectionScratch& scratch, int32_t* counters);
    // TraceSection with the two directions' crossings in the caller's lists.
    int TraceSection(CObjTriMesh& mesh, int startTriangle, const float* startPoint, const float* planeNormal,
                     float squaredLength, CObjPtCloud& polyline, std::vector<float>& dirA, std::vector<float>& dirB);
    int StepSection(CObjTriMesh& mesh, SectionWalk& walk, const float* startPoint, const float* planeNormal,
                    float squaredLength, std::vector<float>& points);
};
