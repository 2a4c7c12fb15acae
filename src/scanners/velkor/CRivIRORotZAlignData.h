#pragma once
// The working data of the height alignment of rotary scans (CRivIRORotZAlign):
// scans of one object at several angles of the rotary table, in camera
// coordinates, the angle in whole degrees in the scan code. Every source
// point is carried into the destination scan's frame by the relative
// rotation about the calibrated axis; a common shift h·v of both scans then
// shows as a displacement along u = (R − I)·v between them, and each
// projection along ±u gives one height estimate h. Design, order of use,
// writes and threads: CRivIROZAlignData.h.
//
// A pair whose (R − I)·v has no length (v along the axis) gives no
// projection: no displacement along any line says anything about h there.

#include <cstdint>
#include <vector>

#include "scanners/velkor/CRivIROZAlignData.h"

struct VelkorCalibrationData;

class CRivIRORotZAlignData : public CRivIROZAlignBase {
public:
    // The source normal must lie within this angle of the line (70°) ...
    static constexpr float MaxLineAngle = 1.2217306f;
    // ... and a candidate's normal within this angle of it (15°).
    static constexpr float MaxNormalAngle = 0.2617994f;
    // Neighbours are at most this many degrees apart around the circle.
    static constexpr int32_t MaxNeighbourDegrees = 45;
    // Below this length of (R − I)·v (v a unit vector) the pair gives nothing.
    static constexpr float MinDisplacement = 1e-4f;

    CRivIRORotZAlignData();
    ~CRivIRORotZAlignData() override;

    // Every pair; the heights of all pairs appended in pair order.
    void BuildProjections(std::vector<float>& heights);
    bool ProjectCloudOnto(int32_t s, int32_t d, std::vector<float>& sources, std::vector<float>& hits,
                          std::vector<float>& heights);
    // 1° to 45° apart either way round; equal codes and 360 apart are not.
    static bool AreNeighbourAngles(int32_t sourceCode, int32_t destinationCode);
    // The rotation (R, T) carrying scan `sourceCode` into the frame of scan
    // `destinationCode`, and w = (R − I)·v; R row by row.
    void ComputeRelativeRotation(int32_t sourceCode, int32_t destinationCode, float* R, float* T, float* w) const;
    // The surface hit on cloud d of the line through p along ±u; false when none.
    bool FindSurfaceHit(int32_t d, const float* p, const float* n, const float* u, float limit2, float radius,
                        float* hit);
    void SetAllValues(float value);
    float GetFirstValue() const;

    VelkorCalibrationData* m_pCalibration;

protected:
    bool Project(int32_t s, int32_t d, Scratch& scratch, std::vector<float>& sources, std::vector<float>& hits,
                 std::vector<float>* heights) override;
    CORVAMatchMatrixElement* MakePartElement(const ProjMatrixElement& projection) override;

private:
    // The normal of the source cloud at p as CObjPtCloud::EstimateNormalAtPosition
    // finds it, through the scratch's own lists: another thread may search
    // the same cloud as its destination meanwhile. 0, or -1.
    int EstimateSourceNormal(const CObjPtCloud& source, const float* p, float radius, Scratch& scratch,
                             float* normal) const;
};
