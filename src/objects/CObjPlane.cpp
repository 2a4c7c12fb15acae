/*
 * Describes a rectangle in two forms: fields for centre, normal, angle and side lengths, and a
 * cloud of stored corners. GetCorners chooses between them, and outline, shading, picking, info
 * text, mesh and bounding box all take their corners from it, so they agree with each other.
 * SetFromFourPoints sets both forms, and Transform and Flip carry the stored corners and the
 * display mesh along with the normal. The mesh is built from the corners when display mode 11
 * first needs it and is reused until it is emptied.
 */
#include "objects/CObjPlane.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/CFitMath.h"
#include "objects/MeshObjectUtils.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

namespace {

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Puts the plane's normal on a sample point, for the vertices of the display mesh and of the pick
// quad.
CORVAPt VertexWithNormal(const float* p, const float* n)
{
    CORVAPt v = prim::MakeSamplePoint(p[0], p[1], p[2]);
    v.nx = n[0];
    v.ny = n[1];
    v.nz = n[2];
    return v;
}

}   // namespace

CObjPlane::CObjPlane(int id)
{
    m_nId = id;
    m_nKind = kindPlane;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjPlane::~CObjPlane() = default;

CObjPlane& CObjPlane::operator=(const CObjPlane& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    std::copy(other.m_fPlaneCenter, other.m_fPlaneCenter + 3, m_fPlaneCenter);
    std::copy(other.m_fNormal, other.m_fNormal + 3, m_fNormal);
    m_fDir1Length = other.m_fDir1Length;
    m_fDir2Length = other.m_fDir2Length;
    m_fRotationAngle = other.m_fRotationAngle;
    // Has to travel with the fields: four stored corners take precedence over them, so a copy
    // without the cloud could have a different shape.
    m_CornerCloud = other.m_CornerCloud;
    m_DisplayMesh = other.m_DisplayMesh;
    return *this;
}

void CObjPlane::GetCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fPlaneCenter, x, y, z); }

void CObjPlane::SetCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fPlaneCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjPlane::GetNormal(float& x, float& y, float& z) const { prim::GetPoint3(m_fNormal, x, y, z); }

void CObjPlane::SetNormal(float x, float y, float z) { prim::SetPoint3(m_fNormal, x, y, z); }

// Lays the corners out around the centre in the plane frame, turns them by the angle and maps them
// into space. Lengths 4 and 2 at angle 0 give (2, 1), (−2, 1), (−2, −1) and (2, −1) in u and v.
// The first direction, c0 to c1, therefore points along −u and the second along −v, and the
// corners run counter-clockwise seen from the normal's side.
void CObjPlane::ComputeCorners(float angle, float* c0, float* c1, float* c2, float* c3) const
{
    const float a = m_fDir1Length / 2.0f, b = m_fDir2Length / 2.0f;
    float u[3], v[3], w[3];
    prim::GetFrameRows(m_fNormal, u, v, w);
    CFitMath fitMath;
    float m[4];
    fitMath.GetRotation2D(angle, m);
    const float local[4][2] = {{a, b}, {-a, b}, {-a, -b}, {a, -b}};
    float* out[4] = {c0, c1, c2, c3};
    for (int k = 0; k < 4; ++k) {
        // Rotate2D changes its arguments in place, so it works on copies of the table entries.
        float x = local[k][0], y = local[k][1];
        fitMath.Rotate2D(m, &x, &y);
        for (int c = 0; c < 3; ++c)
            out[k][c] = m_fPlaneCenter[c] + x * u[c] + y * v[c];
    }
}

void CObjPlane::GetCorners(float* c0, float* c1, float* c2, float* c3) const
{
    // Any other count, such as the 0 of a new plane, falls through to the fields.
    if (m_CornerCloud.GetNumPoints() == 4) {
        float* out[4] = {c0, c1, c2, c3};
        for (int k = 0; k < 4; ++k)
            m_CornerCloud.m_vPoints[static_cast<size_t>(k)].GetCoords(out[k][0], out[k][1], out[k][2]);
        return;
    }
    ComputeCorners(m_fRotationAngle, c0, c1, c2, c3);
}

void CObjPlane::BuildMesh()
{
    m_DisplayMesh.Clear();
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    // 100 × 100 vertices enclose 99 × 99 cells of two triangles each, which makes 19,602.
    m_DisplayMesh.ReserveTrianglesAndPoints(19602, 10000);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            // Dividing by 99 puts the last row and column exactly on the far edges. fi runs from
            // c0 towards c3 and fj from c0 towards c1; c2 follows from the other three and is not
            // read.
            const float fi = static_cast<float>(i) / 99.0f, fj = static_cast<float>(j) / 99.0f;
            float p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = c[0][k] + fi * (c[3][k] - c[0][k]) + fj * (c[1][k] - c[0][k]);
            // Row by row, so vertex (i, j) gets index 100·i + j; the triangle loop below relies on
            // this order.
            m_DisplayMesh.AddVertex(VertexWithNormal(p, m_fNormal));
        }
    for (int i = 1; i < 100; ++i)
        for (int j = 0; j < 99; ++j) {
            // Each cell reaches back to the row before, hence i starts at 1, and j stops at 98 so
            // that k + 1 stays in the row. For i = 1, j = 0, k is 100 and the triangles are (0, 1,
            // 100) and (100, 1, 101), both wound counter-clockwise about the normal.
            const int k = 100 * i + j;
            m_DisplayMesh.m_vTriangles.emplace_back(k - 100, k - 99, k);
            m_DisplayMesh.m_vTriangles.emplace_back(k, k - 99, k + 1);
        }
    m_DisplayMesh.ComputeBoundingBox();
}

void CObjPlane::DrawOutline()
{
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    float m01[3], m23[3], m12[3], m30[3];
    // Midpoints of opposite edges are paired, so the two dashed lines cross at the middle of the
    // rectangle.
    prim::GetMidpoint3(c[0], c[1], m01);
    prim::GetMidpoint3(c[2], c[3], m23);
    prim::GetMidpoint3(c[1], c[2], m12);
    prim::GetMidpoint3(c[3], c[0], m30);
    glLineWidth(GetPointSize());
    prim::DrawDashedLine(m01, m23);
    prim::DrawDashedLine(m12, m30);
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : c)
        glVertex3fv(corner);
    glEnd();
    glLineWidth(1.0f);
}

void CObjPlane::DrawShaded()
{
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    prim::ScopedLighting lighting;
    glBegin(GL_QUADS);
    // One call is enough, since OpenGL applies the current normal to every vertex that follows.
    glNormal3fv(m_fNormal);
    for (const auto& corner : c)
        glVertex3fv(corner);
    glEnd();
}

void CObjPlane::DrawOutlineAndMesh()
{
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    glPointSize(3.0f);
    glBegin(GL_LINE_LOOP);
    for (const auto& corner : c)
        glVertex3fv(corner);
    glEnd();
    glLineWidth(1.0f);
    if (m_DisplayMesh.GetNumTriangles() == 0)
        BuildMesh();
}

void CObjPlane::SetFromFourPoints(const float* p0, const float* p1, const float* p2, const float* p3)
{
    for (int k = 0; k < 3; ++k)
        m_fPlaneCenter[k] = (p0[k] + p1[k] + p2[k] + p3[k]) / 4.0f;
    // The order of the points decides which way the plane faces: passing them the other way round
    // reverses the normal.
    m_pMathCore->ComputeTriangleNormal(p0, p1, p2, m_fNormal);
    // Corners (2, 1, 0), (−2, 1, 0), (−2, −1, 0) and (2, −1, 0) give centre 0 and lengths 4 and 2.
    m_fDir1Length = Distance(p0, p1);
    m_fDir2Length = Distance(p1, p2);
    // The first direction of the unturned rectangle, whatever corners are
    // stored now.
    float c[4][3];
    // Reads the centre, normal and lengths stored above, so those come first. The angle is passed
    // as 0 because the real one is measured against this unturned rectangle.
    ComputeCorners(0.0f, c[0], c[1], c[2], c[3]);
    float a[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    m_pMathCore->Normalize(a[0], a[1], a[2]);
    m_pMathCore->Normalize(b[0], b[1], b[2]);
    m_fRotationAngle = m_pMathCore->AngleBetweenVectors(a, b);
    // From here on GetCorners returns exactly these points instead of corners rebuilt from the
    // fields.
    SetCornerPoints(p0, p1, p2, p3);
    // An empty mesh makes the next drawing in display mode 11 build it from the new corners.
    m_DisplayMesh.Clear();
    m_bCenterValid = 0;
}

void CObjPlane::SetCornerPoints(const float* p0, const float* p1, const float* p2, const float* p3)
{
    // Keeps the count at exactly four; points added to existing ones would send GetCorners back to
    // the fields.
    m_CornerCloud.Clear();
    for (const float* p : {p0, p1, p2, p3})
        m_CornerCloud.AddPoint(prim::MakeSamplePoint(p[0], p[1], p[2]));
}

void CObjPlane::Flip()
{
    for (float& c : m_fNormal)
        c = -c;
    // Reversing c0, c1, c2, c3 to c3, c2, c1, c0 makes the winding agree with the negated normal.
    // The new first edge, c3 to c2, is parallel to the old one, so the Dir1 and Dir2 lengths still
    // belong to the right sides.
    m_CornerCloud.ReverseOrder();
    prim::InvertOrientation(m_DisplayMesh);
}

float CObjPlane::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    // A throwaway mesh of the current corners, so picking does not depend on the display mesh
    // having been built.
    CObjTriMesh quad;
    quad.ReserveTrianglesAndPoints(2, 4);
    for (const auto& corner : c)
        quad.AddVertex(VertexWithNormal(corner, m_fNormal));
    // Both triangles share the diagonal c0 to c2 and have the same winding.
    for (const auto& corners : {CORVAMeshTri(0, 1, 2), CORVAMeshTri(2, 3, 0)}) {
        CORVAMeshTri t = corners;
        t.nx = m_fNormal[0];
        t.ny = m_fNormal[1];
        t.nz = m_fNormal[2];
        quad.m_vTriangles.push_back(t);
    }
    // Kept local because indices into the temporary quad mean nothing to the caller, whose own
    // stay at -1.
    int vertex = -1, triangle = -1;
    float hit[3];
    const float t = quad.Pick(S, D, tolerance2, &vertex, &triangle, hit);
    // A result that names no triangle counts as a miss too. The caller's hit point is written only
    // after this test, so a miss leaves it untouched.
    if (t == -1.0f || triangle < 0)
        return -1.0f;
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    return t;
}

void CObjPlane::ComputeCenter() { std::copy(m_fPlaneCenter, m_fPlaneCenter + 3, m_fCenter); }

void CObjPlane::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fPlaneCenter);
    prim::RotateVectorByTrafo(trafo, m_fNormal);
    // The stored corners must take the same motion as the fields, since GetCorners prefers them
    // and the box at the end is made from them.
    m_CornerCloud.Transform(trafo);
    m_CornerCloud.ComputeBoundingBox();
    m_DisplayMesh.Transform(trafo);
    m_DisplayMesh.ComputeBoundingBox();
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjPlane::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjPlane::Draw(int pass, int)
{
    // In display mode 11 the normal pass draws only the rectangle and makes
    // the display mesh; the object list's transparent pass draws the surface.
    if (pass == 1 && m_nDisplayMode == dispTransparent)
        DrawOutlineAndMesh();
    else
        prim::DrawPrimitivePass(
            *this, pass, [this] { DrawOutline(); }, [this] { DrawShaded(); });
}

void CObjPlane::GetInfo(std::string& text)
{
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    // Directions, lengths and area are measured on the corners in use rather than read from the
    // fields, so the text matches the drawn rectangle.
    float d1[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    float d2[3] = {c[2][0] - c[1][0], c[2][1] - c[1][1], c[2][2] - c[1][2]};
    m_pMathCore->Normalize(d1[0], d1[1], d1[2]);
    m_pMathCore->Normalize(d2[0], d2[1], d2[2]);
    const double l1 = Distance(c[0], c[1]);
    const double l2 = Distance(c[1], c[2]);
    auto f = [](float v) { return static_cast<double>(v); };
    text = prim::StrPrintfC("Center: %.4f %.4f %.4f\n", f(m_fPlaneCenter[0]), f(m_fPlaneCenter[1]),
                            f(m_fPlaneCenter[2]));
    text += prim::StrPrintfC("Normal: %.4f %.4f %.4f\n", f(m_fNormal[0]), f(m_fNormal[1]), f(m_fNormal[2]));
    text += prim::StrPrintfC("Dir1 (%.4f / %.4f / %.4f): %.4f mm\n", f(d1[0]), f(d1[1]), f(d1[2]), l1);
    text += prim::StrPrintfC("Dir2 (%.4f / %.4f / %.4f): %.4f mm\n", f(d2[0]), f(d2[1]), f(d2[2]), l2);
    // The superscript two is the single byte 0xB2 of the code page the
    // program's texts are kept in.
    text += prim::StrPrintfC("Surface area: %.4f mm\xB2\n",
                             static_cast<double>(static_cast<float>(l1) * static_cast<float>(l2)));
}

bool CObjPlane::Load(CORVAFile& file)
{
    float v[9];
    int32_t n = 0;
    // Each corner takes 12 bytes, three float32 values. The count is checked before it sizes the
    // buffer below.
    if (!prim::ReadFloats(file, v, 9) || !file.ReadCount(n, 12))
        return false;
    std::vector<float> corners(static_cast<size_t>(n) * 3);
    if (!prim::ReadFloats(file, corners.data(), 3 * n))
        return false;
    // Nothing in the plane is touched before this point, which is why the early returns leave it
    // as it was.
    std::copy(v, v + 3, m_fPlaneCenter);
    std::copy(v + 3, v + 6, m_fNormal);
    m_fRotationAngle = v[6];
    m_fDir1Length = v[7];
    m_fDir2Length = v[8];
    // Points are appended to those already in the cloud. For an empty cloud, n = 4 makes the
    // stored corners the valid ones, while n = 0 leaves the rectangle to the fields.
    m_CornerCloud.ReservePoints(m_CornerCloud.GetNumPoints() + n);
    for (int32_t i = 0; i < n; ++i) {
        const float* p = corners.data() + 3 * static_cast<size_t>(i);
        m_CornerCloud.AddPoint(prim::MakeSamplePoint(p[0], p[1], p[2]));
    }
    m_bCenterValid = 0;
    return true;
}

bool CObjPlane::Save(CORVAFile& file)
{
    // Centre, normal, angle and the two lengths form the nine floats that Load reads as v[0] to
    // v[8], so the order must stay the same in both.
    prim::WriteFloats(file, m_fPlaneCenter, 3);
    prim::WriteFloats(file, m_fNormal, 3);
    file.WriteFloat(m_fRotationAngle);
    file.WriteFloat(m_fDir1Length);
    file.WriteFloat(m_fDir2Length);
    // The count is 0 when the plane is described by its fields alone, and no points follow.
    file.WriteInt32(m_CornerCloud.GetNumPoints());
    for (const CORVAPt& p : m_CornerCloud.m_vPoints) {
        file.WriteFloat(p.x);
        file.WriteFloat(p.y);
        file.WriteFloat(p.z);
    }
    return true;
}

void CObjPlane::ComputeBoundingBox()
{
    float c[4][3];
    GetCorners(c[0], c[1], c[2], c[3]);
    prim::SetBoundingBoxOfPoints(*this, c, 4);
}
