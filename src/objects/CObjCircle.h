#pragma once
// Circle in space (kind 8, display mode 5): centre, plane normal (any length)
// and radius in mm. Drawn, picked and boxed through an owned cloud of 10000
// samples made on first need and then kept: parameters set later show only
// after the samples are emptied (or the circle is transformed).
//
// Record (28 bytes, little-endian float32): centre x, y, z; normal x, y, z;
// radius.

#include <memory>
#include <string>

#include "objects/CORVAObject.h"

class CObjPtCloud;

class CObjCircle : public CORVAObject {
public:
    // No id (0); centre, normal and radius 0; an empty sample cloud.
    CObjCircle();
    ~CObjCircle() override;
    // Fields and the cached bounding box; the samples stay.
    CObjCircle& operator=(const CObjCircle& other);

    void SetCenter(float x, float y, float z);
    void GetCenter(float& x, float& y, float& z) const;
    using CORVAObject::GetCenter;
    void SetNormal(float x, float y, float z);
    void GetNormal(float& x, float& y, float& z) const;
    void SetRadius(float radius) { m_fRadius = radius; }
    float GetRadius() const { return m_fRadius; }

    // Appends n points (the cloud is not emptied): t = (i/n)·2π, centre +
    // r·cos t·u + r·sin t·v with u, v the first two rows of the rotation that
    // turns the normal onto +z; counter-clockwise seen from the normal's tip.
    void SampleToCloud(int n, CObjPtCloud& cloud) const;
    CObjPtCloud& GetSampleCloud() { return *m_pSamples; }

    // Polyline pick of the samples (closed); -1 while never drawn or boxed.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The circle's centre.
    void ComputeCenter() override;
    // Centre mapped, normal turned, samples renewed, box recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    // Every pass: the samples as closed polyline (pass 7 after the box, in the
    // highlight colour) and the centre as a point; label at the centre.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    float m_fCircleCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fNormal[3] = {0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;

protected:
    void PrepareSamples();

    std::unique_ptr<CObjPtCloud> m_pSamples;
};
