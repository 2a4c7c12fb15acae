#pragma once
// Min-max 2-D line: the Chebyshev line (middle of the narrowest strip that
// holds the points) or, as fit type 3, the two parallel lines bounding that
// strip, fitted in a plane frame: the least-squares plane of the cloud (the
// plane through the midpoint of two points perpendicular to their
// difference), or the plane through the cloud's centre normal to a fixed
// direction.
//
// Parameters (beta, p): the line x cos(beta) + y sin(beta) = p in plane
// coordinates; both free. Constraints N (plane normal), D (line direction)
// and B (point on the line), nine values. Dialog object kind 1.

#include "fitting/CORVAMinMaxFitBase.h"

class CCalcMinMaxLine : public CORVAMinMaxFitBase {
public:
    CCalcMinMaxLine();
    ~CCalcMinMaxLine() override;

    CObjPtCloud* TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud& work) override;
    // -1: no point is left out.
    float GetTolerance() const override;
    int SetConstraints(const float* position, const float* direction1, const float* direction2, float radius,
                       float angle, const int* kinds, int fitType) override;
    void ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint, float* direction1,
                      float* direction2, float& radius, float& angle, float& length) override;
    int ComputeInitialValues(CObjPtCloud& cloud) override;
    int CheckInput(CObjPtCloud& cloud) override;
    void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) override;
    int GetConstraintRow(const float* point, std::vector<float>& row) override;
    float GetDistance(const float* point, float* deviation) override;
    void CreateResultObjects(CObjPtCloud& source, int fitType) override;

    float m_fPlaneR[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_fPlaneT[3] = {0, 0, 0};
    // End point of the result line and start of the second tangential line.
    float m_fEnd[3] = {0, 0, 0};
    float m_fSecondStart[3] = {0, 0, 0};

    static constexpr int slotN = 0, slotD = 3, slotB = 6;

private:
    void PlaneToWorld(const float* q, float* p) const;
    // (dx, dy) of a direction into beta; -3 for a zero length.
    int BetaOf(float dx, float dy, double& beta) const;
};
