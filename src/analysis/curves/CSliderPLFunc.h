#pragma once
// Moves a curve lying on a triangle mesh sideways over the surface by a
// signed distance (mm), as a whole, keeping its control points: the engine of
// the curve tool's offset slider and of the move-prep-line tool.
//
// The distance-independent work is done once per curve (SetCurve): the curve
// is resampled at 100 points and at each sample the mesh section by the plane
// perpendicular to the curve is traced to both sides, up to the mesh border
// or to the first crossing beyond the maximum distance. A move then walks the
// stored sections, cuts the loops the moved curve forms, resamples it to the
// curve's own point count, tags its control points again and drops it onto
// the mesh. Every move starts from the base curve, so moves never accumulate.
//
// Control points are the curve points with a tag >= 0. For a counter-clockwise
// loop seen from above on a surface facing up, a positive offset moves the
// curve into the loop and a negative one out of it; a clockwise loop swaps
// the sides so that positive still moves inwards.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;

// The traced section at one sample: the crossing points on the left and on
// the right of the curve, each in walking order away from the curve.
struct CSliderSection {
    CObjPtCloud firstHalf;    // left of the running direction, seen from the normal's side
    CObjPtCloud secondHalf;   // right of it
    uint8_t valid = 0;
};

class CSliderPLFunc : public CORVABase {
public:
    static constexpr int kSamples = 100;
    // A walk across the mesh stops (the section fails) after this many steps.
    static constexpr int kMaxSteps = 51;

    CSliderPLFunc();
    ~CSliderPLFunc() override;
    CSliderPLFunc(const CSliderPLFunc&) = delete;
    CSliderPLFunc& operator=(const CSliderPLFunc&) = delete;

    // Remembers the surface (not owned): average edge length, a triangle grid
    // of 3 x that cell size and the adjacency are made sure of; sections end
    // beyond maxDistance (mm) from their curve point.
    void SetMesh(CObjTriMesh* mesh, float maxDistance);
    // Starts a new curve: keeps a copy as the base curve, makes `curve` the
    // target that Move rewrites, traces the sections. The control points are
    // read from the new base curve at the next Move.
    void SetCurve(CObjPtCloud* curve, uint8_t closed);
    // One call for a fresh object: base curve from `curve`, target `target`,
    // SetMesh, sections. The closed flag stays as it is (closed after
    // construction).
    void SetMeshAndCurve(CObjTriMesh* mesh, CObjPtCloud* curve, CObjPtCloud* target, float maxDistance);
    // Rewrites the target as the base curve moved by offset (mm). Below
    // 0.001 mm the target becomes a copy of the base curve's points. Control
    // points whose samples were lost are dropped; when the curve had control
    // points and none is left, the target stays empty.
    void Move(float offset);

    // The normalised difference second - first, written to both outputs.
    void DirectionBetween(const float* first, const float* second, float* direction, float* copy) const;
    // True when the base curve, projected onto the XY plane, is not
    // counter-clockwise by area.
    bool IsClockwise();

    CObjPtCloud* m_pTargetCurve = nullptr;
    CObjPtCloud m_BaseCurve;
    CObjTriMesh* m_pMesh = nullptr;
    uint8_t m_cOrientation = 0;
    float m_fMaxDistance2 = 0.0f;
    uint8_t m_cParametersPending = 1;
    // Per control point of the curve: segment index of the resampled curve
    // plus the fraction along that segment.
    std::vector<float> m_vControlParameters;
    uint8_t m_cClosed = 1;
    CObjPtCloud m_ResampledCurve;
    std::vector<CSliderSection> m_vSections;

private:
    enum class Step { Continue, Border, Limit, Failure };
    struct WalkState {
        int32_t a = 0, b = 0;         // end vertices of the edge just crossed
        float da = 0.0f, db = 0.0f;   // their signed distances to the plane
        int counter = 0;
    };
    struct Plane {
        float foot[3];
        float normal[3];
    };

    void ResampleAndTrace();
    int ComputeSection(int sample, const float* tangent, CSliderSection& section);
    Step StepAcrossTriangle(int32_t& triangle, WalkState& state, const Plane& plane, float* point) const;
    float SignedDistance(int32_t vertex, const Plane& plane) const;
    void ComputeControlParameters();
    void WalkSection(const CObjPtCloud& half, const CORVAPt& sample, float distance, float* out) const;
    void RemoveSelfIntersections(const CObjPtCloud& moved, CObjPtCloud& kept);
    void ProjectOntoMesh(CObjPtCloud& curve);
    class CORVAMeshGrid* Grid();
};
