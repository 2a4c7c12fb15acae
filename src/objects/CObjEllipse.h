#pragma once
// Ellipse in space (kind 9, display mode 5): plane normal, rotation angle of
// semi-axis A about the normal (radians), centre, semi-axes A and B (mm).
// Drawn, picked and boxed through an owned cloud of 1000 samples made on
// first need and then kept.
//
// Record (36 bytes, little-endian float32): centre x, y, z; normal x, y, z;
// angle; A; B (centre before normal, unlike the field order).

#include <memory>
#include <string>

#include "objects/CORVAObject.h"

class CObjPtCloud;

class CObjEllipse : public CORVAObject {
public:
    // Normal (1, 0, 0), angle, centre and axes 0; an empty sample cloud.
    explicit CObjEllipse(int id);
    ~CObjEllipse() override;
    // Fields and the cached bounding box; the samples stay.
    CObjEllipse& operator=(const CObjEllipse& other);

    void SetNormal(float x, float y, float z);
    void GetNormal(float& x, float& y, float& z) const;
    void SetAngle(float angle) { m_fAngle = angle; }
    float GetAngle() const { return m_fAngle; }
    void SetCenter(float x, float y, float z);
    void GetCenter(float& x, float& y, float& z) const;
    using CORVAObject::GetCenter;
    void SetAxes(float a, float b);
    void GetAxes(float& a, float& b) const;

    // Appends n points (the cloud is not emptied): t = (i/n)·2π, (A·cos t,
    // B·sin t) turned by the angle, then centre + x'·u + y'·v.
    void SampleToCloud(int n, CObjPtCloud& cloud) const;
    // The ends of semi-axis A (t = 0) and B (t = π/2).
    void GetAxisEndA(float* p) const;
    void GetAxisEndB(float* p) const;
    CObjPtCloud& GetSampleCloud() { return *m_pSamples; }

    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The ellipse's centre.
    void ComputeCenter() override;
    // Centre mapped, normal turned (the angle is corrected for the turn of
    // the plane frame), samples renewed, box recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    // Every pass: the samples as closed polyline (pass 7 after the box, in the
    // highlight colour) and the two axes; label at the centre.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    float m_fNormal[3] = {1.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    float m_fEllipseCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fAxisA = 0.0f;
    float m_fAxisB = 0.0f;

protected:
    void PrepareSamples();

    std::unique_ptr<CObjPtCloud> m_pSamples;
};
