#pragma once
// Bounded plane object (kind 4, display mode 13): a rectangle given by its
// centre, normal (unit length expected, not normalised here), rotation angle
// about the normal (radians) and two side lengths (mm). When the corner cloud
// holds exactly four points they are the corners and override the fields.
// The display mesh (100 × 100 vertices) is built for the transparent pass on
// the first drawing in display mode 11 and then kept; the setters do not
// rebuild it.
//
// Record (little-endian): centre, normal (3 float32 each); angle; Dir1
// length; Dir2 length (float32); int32 n; n × (x, y, z float32) corner points.

#include <string>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CObjPlane : public CORVAObject {
public:
    // Centre 0, normal (0, 0, 1), angle 0, lengths 1 and 1.
    explicit CObjPlane(int id);
    ~CObjPlane() override;
    // Box, centre, normal, lengths, angle, corner cloud and display mesh.
    CObjPlane& operator=(const CObjPlane& other);

    void GetCenter(float& x, float& y, float& z) const;
    using CORVAObject::GetCenter;
    void SetCenter(float x, float y, float z);
    void GetNormal(float& x, float& y, float& z) const;
    void SetNormal(float x, float y, float z);
    float GetRotationAngle() const { return m_fRotationAngle; }
    void SetRotationAngle(float angle) { m_fRotationAngle = angle; }
    float GetDir1Length() const { return m_fDir1Length; }
    void SetDir1Length(float length) { m_fDir1Length = length; }
    float GetDir2Length() const { return m_fDir2Length; }
    void SetDir2Length(float length) { m_fDir2Length = length; }

    // The four corners: the corner cloud's points when it holds exactly four,
    // else centre + x'·u + y'·v for (a, b), (−a, b), (−a, −b), (a, −b) (a, b
    // the half lengths) turned by the angle, with u, v the first two rows of
    // the rotation that turns the normal onto +z. c0 → c1 runs along the
    // first direction, c1 → c2 along the second.
    void GetCorners(float* c0, float* c1, float* c2, float* c3) const;
    // Rebuilds the display mesh: 100 × 100 vertices over the rectangle,
    // 19,602 triangles counter-clockwise seen from the normal's side.
    void BuildMesh();
    CObjTriMesh& GetDisplayMesh() { return m_DisplayMesh; }
    CObjPtCloud& GetCornerCloud() { return m_CornerCloud; }

    // Dashed centre lines and the rectangle, line width = point size.
    void DrawOutline();
    // The lit quad.
    void DrawShaded();
    // The rectangle (point size 3); builds the display mesh when it has no
    // triangles. The document's transparent pass draws the surface.
    void DrawOutlineAndMesh();

    // Centre = mean of p0..p3; normal = normal of (p0, p1, p2); Dir1 =
    // |p0 − p1|; Dir2 = |p1 − p2|; angle = the angle between the first
    // direction of the unturned rectangle and p1 − p0; the corner cloud
    // becomes p0..p3; the display mesh is emptied.
    void SetFromFourPoints(const float* p0, const float* p1, const float* p2, const float* p3);
    // Replaces the corner cloud by the four points.
    void SetCornerPoints(const float* p0, const float* p1, const float* p2, const float* p3);
    // Negates the normal, reverses the corners and turns the display mesh over.
    void Flip();

    // Pick of the two triangles (c0, c1, c2) and (c2, c3, c0) through the
    // mesh pick: its line parameter (distance from S for crossings on the −D
    // side) and hit point, or -1; both indices stay -1.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The centre field.
    void ComputeCenter() override;
    // Centre mapped, normal turned (not renormalised), corner cloud and
    // display mesh transformed; angle and lengths stay; boxes recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy (fields, corner cloud, display mesh, box) with the status
    // text of the source followed by ", copied". -1 without a document.
    int Duplicate() override;
    // Pass 1 by display mode (13 outline, 6 lit quad, 11 rectangle and mesh
    // for the transparent pass); pass 2 outline; pass 7 box, highlight colour,
    // outline. No label.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // Appends the stored corner points (normal 0, default colour, tag 0);
    // false (plane unchanged) for a short record or a count the file cannot
    // hold.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // Box of the four corners.
    void ComputeBoundingBox() override;

    float m_fPlaneCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fNormal[3] = {0.0f, 0.0f, 1.0f};
    float m_fRotationAngle = 0.0f;
    float m_fDir1Length = 1.0f;
    float m_fDir2Length = 1.0f;
    CObjPtCloud m_CornerCloud;
    CObjTriMesh m_DisplayMesh;

private:
    // The corners from the fields with the given angle, ignoring the cloud.
    void ComputeCorners(float angle, float* c0, float* c1, float* c2, float* c3) const;
};
