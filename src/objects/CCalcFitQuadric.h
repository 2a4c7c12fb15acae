#pragma once
// Quadric height-field calculator: evaluates and samples the patch of a
// CObjQuadric. It works on the object's own fields, bound by address (origin,
// axis, patch size width/length, coefficients c0..c4), so it must not outlive
// the object it was made for. It evaluates and samples; it fits nothing.

#include "core/CORVABase.h"

class CObjPointCloud;

class CCalcFitQuadric : public CORVABase {
public:
    // origin: 3 floats; axis: 3 floats; size: width and length; coefficients:
    // c0..c4. Nothing is copied.
    CCalcFitQuadric(float* origin, float* axis, float* size, float* coefficients);
    ~CCalcFitQuadric() override;
    CCalcFitQuadric(const CCalcFitQuadric&) = delete;
    CCalcFitQuadric& operator=(const CCalcFitQuadric&) = delete;

    // h(u, v) = c0·u² + c1·u·v + c2·v² + c3·u + c4·v in the patch frame (mm).
    float GetHeight(float u, float v) const;

    // Empties the cloud (the points of an owning cloud are deleted first, a
    // borrowing cloud's are only let go) and appends nu × nv
    // surface points, u outer and v inner: origin + u·eu + v·ev + h(u, v)·ew
    // with u = width/(nu − 1)·i − width/2 and v = length/(nv − 1)·j − length/2
    // and eu, ev, ew the rows of the rotation that turns the axis onto +Z. A
    // count of 1 samples the middle line of that direction.
    void SampleToObject(int nu, int nv, CObjPointCloud* cloud) const;

protected:
    float* m_pOrigin;
    float* m_pAxis;
    float* m_pSize;
    float* m_pCoefficients;
};
