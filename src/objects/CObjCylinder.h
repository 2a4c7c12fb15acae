#pragma once
// Cylinder primitive (kind 3, display mode 13): base and top centre and radius
// in mm, plus the covered angle ranges that the older cylinder fit records:
// (start, end) pairs in radians, measured in the cylinder's own frame (u, v
// the first two rows of the rotation that turns top − base onto +z; the
// mantle point at angle θ and height h is b + r·sin θ·u + r·cos θ·v + h·d/L).
// A pair whose end lies below its start runs through 2π.
//
// Record (32 + 4n bytes, little-endian): top centre x, y, z; base centre x,
// y, z; radius (float32 each); int32 n; n float32 range values.

#include <string>
#include <vector>

#include "objects/CORVAObject.h"

class CObjPtCloud;

class CObjCylinder : public CORVAObject {
public:
    // Zero ends and radius until the creator sets them.
    explicit CObjCylinder(int id);
    ~CObjCylinder() override;
    // Both centres, radius, ranges and the cached bounding box.
    CObjCylinder& operator=(const CObjCylinder& other);

    void SetBaseCenter(float x, float y, float z);
    void GetBaseCenter(float& x, float& y, float& z) const;
    void SetTopCenter(float x, float y, float z);
    void GetTopCenter(float& x, float& y, float& z) const;
    void SetRadius(float radius) { m_fRadius = radius; }
    float GetRadius() const { return m_fRadius; }
    // top − base, not normalised.
    void GetDirection(float& x, float& y, float& z) const;
    // top − base divided by its length; unnormalised when the length is 0.
    void GetUnitDirection(float& x, float& y, float& z) const;
    float GetLength() const;
    void ClearValuePairs() { m_vValuePairs.clear(); }
    void AppendValuePair(float start, float end);
    const std::vector<float>& GetValuePairs() const { return m_vValuePairs; }

    // Angles of the strip that draws one covered range: the start, then 5°
    // steps (0.0872664675) clamped to the end (end + 2π when end < start),
    // ending after the first step that reaches end − 0.001·|end|. Empty for a
    // range that is not finite; at most 1001 angles for a corrupt one.
    static std::vector<float> RangeStripAngles(float start, float end);
    // Appends for i = 0 .. n−1 the base rim point and then the top rim point
    // at θ = i·2π/n: centre + r·cos θ·u + r·sin θ·v.
    void SampleRims(int n, CObjPtCloud& cloud) const;

    // Line against the finite cylinder (mantle between the end centres): the
    // crossing nearer S (on a tie the second), distance from S, hit point,
    // both indices -1; -1 for a miss. Ranges and tolerance play no part.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Midpoint of the end centres.
    void ComputeCenter() override;
    // Both centres mapped as points; the ranges are turned with the frame so
    // that they keep covering the same part of the mantle; the box follows.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    // Pass 1: mode 13 wire, mode 6 shaded; pass 2 wire; pass 7 box, highlight
    // colour, wire. Label at the base centre.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // False (cylinder unchanged) for a short record or a count the file
    // cannot hold.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    void DrawWire();
    void DrawShaded();
    // A plain 24-slice, 2-stack mantle without ranges or axis line.
    void DrawWireSimple();
    void DrawShadedSimple();

    float m_fBaseCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fTopCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    std::vector<float> m_vValuePairs;
};
