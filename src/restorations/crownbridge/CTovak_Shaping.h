#pragma once
// Shape builder of the crown module: grows a meridian-ring shape over a
// triangle mesh ring by ring, from a pole to the mesh border or to a given
// border curve, and splits a closed mesh in two halves grown from two poles.
//
// A shape cloud holds M meridians and P rings, ring by ring; its raster word
// (m_nScanGridSize) is M + 65536 x P. Positions are in millimetres; x, the
// maximum distance, is the largest ring spacing along a meridian.
//
// Results are 0 for success and -1 for failure unless a method says
// otherwise; diagnostics go to the monitor log only.
//
// Threads: one builder per build on one thread. Inside a build the walks of
// one ring's points run in parallel (each writes only its own point and its
// own log buffer); logs and results are the same on any thread count.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAObject;

class CTovak_Shaping : public CORVABase {
public:
    // Point flags of a ring.
    static constexpr int32_t FlagInner = 0;
    static constexpr int32_t FlagBorder = 1;
    static constexpr int32_t FlagRepair = 2;

    // Projections reach triangles within this distance (mm).
    static constexpr float ProjectionRange = 3.0f;
    // Edge and corner feet are moved this far towards the centroid, so that a
    // walk starts strictly inside a triangle.
    static constexpr float CentroidNudge = 0.003f;
    // Rings of one growth, the ring list's reserve and the meridian bounds.
    static constexpr int MaxRings = 300;
    static constexpr int MinMeridians = 50;
    static constexpr int MaxMeridians = 300;
    // Meridians and rings each fill 16 bits of a shape's raster word.
    static constexpr int MaxGridCount = 65535;

    // One closed loop of points on a mesh, one point per meridian. A point's
    // tag is the index of the triangle under it and its normal that
    // triangle's normal; a border ring marks points without counterpart by
    // tag -1.
    class CRing : public CORVABase {
    public:
        CRing(int count, CObjTriMesh* mesh);
        CRing(const CRing& other);
        CRing(CRing&& other) noexcept;
        CRing& operator=(const CRing& other);
        CRing& operator=(CRing&& other) noexcept;
        ~CRing() override;

        int GetNumPoints() const { return m_Points.GetNumPoints(); }
        CORVAPt& Point(int i) { return m_Points.m_vPoints[static_cast<size_t>(i)]; }
        const CORVAPt& Point(int i) const { return m_Points.m_vPoints[static_cast<size_t>(i)]; }
        const float* Tangent(int i) const { return &m_vTangents[3 * static_cast<size_t>(i)]; }

        // ---- placing points (CTovak_ShapingRing.cpp) ------------------------

        // 0 inside, 1 on a border edge, -1 with no triangle within 3 mm or a
        // degenerate nudge (point unchanged).
        int ProjectPointOntoMesh(CORVAPt& point) const;
        // Pole ring: d0 turned by 2 pi / N per point about the pole normal.
        // Other rings: the first non-zero P(i+h) - P(i-h) for h = k..1, then
        // P(i) - P(i-1); when both vanish the tangent keeps its value.
        void ComputeTangents(int pole, int k);
        // Even resampling by arc length, then projection in index order; the
        // first failure returns -1. Border points get flag 1.
        int ResampleEvenly();
        // The nearer hit of the line through the point along +-direction, on
        // a triangle facing along the direction; -1 otherwise (unchanged).
        int ProjectPointAlongDirection(CORVAPt& point, const float* direction) const;

        void DrawRing(int colour) const;
        void DrawConnections(const CRing& other, int colour) const;
        // One "x y z" line per point; nothing when the file cannot be made.
        void WritePointFile(const std::string& path) const;

        // ---- repair (CTovak_ShapingRepair.cpp) --------------------------------

        // Flags spikes (vertex angle at most pi / 2) with 2; the number flagged.
        int MarkCusps();
        // Flags the shorter loop of each self-crossing with 2; the number of
        // points carrying flag 2 afterwards.
        int MarkSelfIntersections();
        // Runs of the flag value as (first, one past last) pairs, indices
        // growing past N - 1 across the wrap; the number of runs.
        int FindFlagRuns(int32_t value, std::vector<int>& runs) const;
        // Resamples each run of flag 2 with context on both sides and projects
        // it; -1 when a point finds no triangle.
        int RepairMarkedRuns();
        // Moves one point of the pair with the most opposed normals onto the
        // surface between them.
        void FixSharpestFold();

        // ---- re-parameterisation (CTovak_ShapingParams.cpp) -------------------

        void GetArcLengthFractions(std::vector<float>& fractions) const;
        void SmoothFractions(std::vector<float>& fractions, int iterations, int halfWidth) const;
        void AdoptSpacing(const CRing& reference);
        void AlignPhase(const CRing& reference);

        CObjTriMesh* m_pMesh = nullptr;   // not owned
        CObjPtCloud m_Points;
        std::vector<float> m_vTangents;   // 3 per point, unit
        std::vector<int32_t> m_vFlags;
    };

    CTovak_Shaping();
    ~CTovak_Shaping() override;
    CTovak_Shaping(const CTovak_Shaping&) = delete;
    CTovak_Shaping& operator=(const CTovak_Shaping&) = delete;

    // A temporary ring's projection of the point onto the mesh.
    int ProjectOntoMesh(CORVAPt& point, CObjTriMesh* mesh);

    // ---- walks along a plane section (CTovak_ShapingWalk.cpp) ---------------

    // Walks arc length s from the start point (tag = its triangle) inside the
    // plane through it with normal q. 0 walked, 1 ended on the border, -1
    // failed (output unchanged). Log lines go to `log` when given, else to
    // the monitor.
    int WalkAlongSection(CObjTriMesh* mesh, const CORVAPt& start, const float* q, float s, CORVAPt& out,
                         std::string* log = nullptr) const;
    // One triangle of a walk: 2 the end lies in the triangle, 1 left through
    // a border edge, 0 moved into the next triangle, -1 plane through the
    // third corner.
    int StepToNextSectionPoint(CObjTriMesh* mesh, int& triangle, int& a, int& b, float& sa, float& sb, float* X,
                               const float* P, const float* q, float& L, float s) const;

    // ---- pole and border (CTovak_ShapingPole.cpp) ------------------------------

    int FindPole(CObjTriMesh* mesh, float* p, float x, const float* q, int& triangle);
    void GetTopCentre(CORVAObject* object, float* point);
    void GetBottomCentre(CORVAObject* object, float* point);
    int GetBorderAndMeridianCount(CObjTriMesh* mesh, const CObjPtCloud& given, int poleSeed, CObjPtCloud& borderPoints,
                                  CObjPtCloud& meshBorder, float x, int& meridians);
    void ComputeStepLengths(const CRing& ring, const CObjPtCloud& meshBorder, float x, std::vector<float>& steps,
                            float& dmin, float& dmax);
    float DistanceToRingCrossing(const float* p, const float* q, const CObjPtCloud& ring, int draw);

    // ---- border matching (CTovak_ShapingMatch.cpp) -----------------------------

    void MatchBorderRing(const CRing& ring, CRing& border);
    int AssignBorderRuns(const CObjPtCloud& ring, const CObjPtCloud& border, std::vector<int>& assignment);
    // `run` holds border point indices in run order.
    int FindRunOffset(const CObjPtCloud& ring, const CObjPtCloud& border, const std::vector<int>& run,
                      const std::vector<int>& assignment, double& score);
    float GetRunLength(const CObjPtCloud& border, const std::vector<int>& run);

    // ---- growth (CTovak_ShapingGrow.cpp) ---------------------------------------

    // Mode 0 seeds the pole at the box's top centre, mode 1 at the given
    // cloud's first point, mode 2 takes that point as the pole. The shape
    // cloud gets points only on success.
    int BuildShapeFromPole(CObjTriMesh* mesh, CObjPtCloud& given, int mode, CObjPtCloud& shape, float x);
    int FillUpRings(std::vector<CRing>& rings, const CRing& border, float x);
    void ComputeTargetPlaneNormal(const CORVAPt& point, const CORVAPt& border, const CORVAPt& nextBorder,
                                  float* normal);
    void RotateTowards(const float* axisPoint, const float* axis, float* vector, float angle, float* reference);
    void DrawRings(const std::vector<CRing>& rings);

    // ---- the command (CTovak_ShapingCommand.cpp) -------------------------------

    void BuildShapes(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& borders);
    // Two-pole build when the border cloud's raster word is not 0, else the
    // one-pole build in the given mode.
    int BuildShape(CObjTriMesh* mesh, CObjPtCloud& border, int mode, CObjPtCloud& shape, float x);

    // ---- two poles (CTovak_ShapingTwoPoles.cpp) --------------------------------

    int BuildShapeTwoPoles(CObjTriMesh* mesh, CObjPtCloud& border, int seedFlag, CObjPtCloud& shape, float x);
    int SplitAtMidCurve(CObjTriMesh* mesh, const float* top, const float* bottom, CObjPtCloud& midCurve,
                        CObjTriMesh& first, CObjTriMesh& second);
    void MergeShapes(CObjPtCloud& first, const CObjPtCloud& second);
    void SmoothRingBand(CObjTriMesh* mesh, CObjPtCloud& shape, int a, int b, int iterations);
    void SmoothInnerRings(CObjTriMesh* mesh, CObjPtCloud& shape, int a, int iterations);
    int GetStencilIndices(int ring, int meridian, int meridians, int* indices);
    int IsCreaseStencil(const float* normals, float threshold);

    // ---- re-parameterisation (CTovak_ShapingParams.cpp) ------------------------

    int BlendLastRingParameters(std::vector<CRing>& rings);

    // Triangles one walk may cross after its start triangle.
    int32_t m_nWalkLimit = 0;
};
