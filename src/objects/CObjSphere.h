#pragma once
// Sphere primitive (kind 7, display mode 13): radius and centre in mm. Made by
// the sphere fits and construction tools; stored in workspaces (16-byte
// record: centre x, y, z, radius, float32).

#include <string>

#include "objects/CORVAObject.h"

class CObjSphere : public CORVAObject {
public:
    // Radius 0 at the origin until the creator sets them.
    explicit CObjSphere(int id);
    ~CObjSphere() override;
    // Fields and the cached bounding box.
    CObjSphere& operator=(const CObjSphere& other);

    void SetRadius(float radius) { m_fRadius = radius; }
    float GetRadius() const { return m_fRadius; }
    void SetCenter(float x, float y, float z);
    void GetCenter(float& x, float& y, float& z) const;
    using CORVAObject::GetCenter;

    // Line–sphere intersection: distance from S to the nearer crossing (the
    // line is unbounded), hit point written, both indices -1; -1 for a miss.
    // The tolerance is not used.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The sphere's centre.
    void ComputeCenter() override;
    // Centre mapped as a point; the box follows.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    // Pass 1: mode 13 wire sphere, mode 6 shaded; pass 2 wire; pass 7 wire in
    // the highlight colour (no box). Label at the centre.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    void DrawWire();
    void DrawShaded();

    float m_fRadius = 0.0f;
    float m_fSphereCenter[3] = {0.0f, 0.0f, 0.0f};
};
