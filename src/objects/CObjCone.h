#pragma once
// Truncated cone primitive (kind 11, display mode 13): base centre and radius,
// top centre and radius, in mm; both radii may be non-zero. The drawings do
// not close the ends.
//
// Record (32 bytes, little-endian float32): base centre x, y, z; base radius;
// top centre x, y, z; top radius.

#include <functional>
#include <string>

#include "objects/CORVAObject.h"

class CObjPtCloud;
class CObjTriMesh;

class CObjCone : public CORVAObject {
public:
    explicit CObjCone(int id);
    ~CObjCone() override;
    // Fields and the cached bounding box.
    CObjCone& operator=(const CObjCone& other);

    void SetBaseCenter(float x, float y, float z);
    void GetBaseCenter(float& x, float& y, float& z) const;
    void SetTopCenter(float x, float y, float z);
    void GetTopCenter(float& x, float& y, float& z) const;
    void SetBaseRadius(float radius) { m_fBaseRadius = radius; }
    float GetBaseRadius() const { return m_fBaseRadius; }
    void SetTopRadius(float radius) { m_fTopRadius = radius; }
    float GetTopRadius() const { return m_fTopRadius; }
    // top − base, not normalised.
    void GetAxis(float& x, float& y, float& z) const;

    // For i = 0 .. n−1 (θ = i·2π/n) appends the base rim point and then the
    // top rim point, then lets the cloud compute its bounding box.
    static void SampleRims(int n, const float* baseCenter, const float* topCenter, float baseRadius, float topRadius,
                           CObjPtCloud& cloud);
    // p -> R·p + t in double, stored as float.
    static void TransformPoint(const CORVAQTrafo& trafo, float* p);

    // Line against the cone's mantle between the two end circles: the
    // crossing nearer S (on a tie the second), distance from S, hit point,
    // both indices -1; -1 for a miss or a cone without axis. The tolerance is
    // not used.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Midpoint of base and top centre.
    void ComputeCenter() override;
    // Both centres mapped; radii and the cached box stay as they are.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    // Pass 1: mode 13 wire, mode 6 shaded; pass 2 wire; pass 7 box, highlight
    // colour, wire. No label.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    void DrawWire();
    void DrawShaded();

    // Meshes a truncated cone (base centre, base radius, top centre, top
    // radius, ring spacing in mm, close flag, mesh appended to). The mesher
    // lives in the mesh library above this one, which installs it at start-up.
    using MeshBuilder = std::function<int(const float*, float, const float*, float, float, int, CObjTriMesh&)>;
    // Installs the mesher (an empty function removes it) and returns the one
    // installed before.
    static MeshBuilder SetMeshBuilder(MeshBuilder builder);
    // Appends the cone's surface to mesh with rings about `sampling` mm
    // apart, its ends closed when flag is 1. The mesher's result; -1 with the
    // mesh untouched when none is installed.
    int BuildMesh(CObjTriMesh& mesh, float sampling, int flag);

    float m_fBaseCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fBaseRadius = 0.0f;
    float m_fTopCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fTopRadius = 0.0f;
};
