/*
 * Describes a box by centre, three angles in radians and three full edge lengths, and derives its
 * corners, pick, drawing and bounds from them. GetRotation turns the angles into a matrix that
 * GetCorner, Pick and Transform share, while the drawing code builds the same rotation from GL
 * calls; the two must keep the same axis order. Transform goes the other way and recovers angles
 * from a matrix. The setters leave the bounding box alone, so ComputeBoundingBox has to follow a
 * change of shape or position.
 */
#include "objects/CObjBox.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

namespace {
// Angles are stored in radians, while glRotatef and the info text use degrees.
float Degrees(float radians) { return radians * 180.0f / 3.1415927f; }
}   // namespace

CObjBox::CObjBox(int id)
{
    m_nId = id;
    m_nKind = kindBox;
    m_nDisplayMode = dispShaded;
}

CObjBox::~CObjBox() = default;

// Copies the shape and its bounding box only. Identity and display settings such as id, kind and
// display mode stay those of the target.
CObjBox& CObjBox::operator=(const CObjBox& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBoxCenter, other.m_fBoxCenter + 3, m_fBoxCenter);
    std::copy(other.m_fAngles, other.m_fAngles + 3, m_fAngles);
    std::copy(other.m_fLengths, other.m_fLengths + 3, m_fLengths);
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjBox::SetCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fBoxCenter, x, y, z);
    // ComputeCenter takes its result from the box centre, so the cached centre is stale now.
    // Angles and lengths do not affect it, which is why the other two setters leave the flag
    // alone.
    m_bCenterValid = 0;
}

void CObjBox::SetAngles(float alpha, float beta, float gamma) { prim::SetPoint3(m_fAngles, alpha, beta, gamma); }

void CObjBox::SetLengths(float l0, float l1, float l2) { prim::SetPoint3(m_fLengths, l0, l1, l2); }

// Rotates about x first, then y, then z. The matrix is stored by rows, unlike the trafo, and its
// columns are the box axes in world coordinates: with only gamma = 90°, R[3] = 1 and R[0] = 0, so
// the box x axis points along world y.
void CObjBox::GetRotation(float* R) const
{
    const float ca = std::cos(m_fAngles[0]), sa = std::sin(m_fAngles[0]);
    const float cb = std::cos(m_fAngles[1]), sb = std::sin(m_fAngles[1]);
    const float cg = std::cos(m_fAngles[2]), sg = std::sin(m_fAngles[2]);
    R[0] = cg * cb;
    R[1] = cg * sb * sa - sg * ca;
    R[2] = cg * sb * ca + sg * sa;
    R[3] = sg * cb;
    R[4] = sg * sb * sa + cg * ca;
    R[5] = sg * sb * ca - cg * sa;
    R[6] = -sb;
    R[7] = cb * sa;
    R[8] = cb * ca;
}

// The index bits choose the side: 4 for x, 2 for y, 1 for z. With lengths 2, 4, 6, index 5 is the
// local corner (1, -2, 3). An index outside 0..7 leaves the outputs untouched.
void CObjBox::GetCorner(int index, float& x, float& y, float& z) const
{
    if (index < 0 || index > 7)
        return;
    const float local[3] = {(index & 4) ? m_fLengths[0] / 2.0f : -m_fLengths[0] / 2.0f,
                            (index & 2) ? m_fLengths[1] / 2.0f : -m_fLengths[1] / 2.0f,
                            (index & 1) ? m_fLengths[2] / 2.0f : -m_fLengths[2] / 2.0f};
    float R[9];
    GetRotation(R);
    x = R[0] * local[0] + R[1] * local[1] + R[2] * local[2] + m_fBoxCenter[0];
    y = R[3] * local[0] + R[4] * local[1] + R[5] * local[2] + m_fBoxCenter[1];
    z = R[6] * local[0] + R[7] * local[1] + R[8] * local[2] + m_fBoxCenter[2];
}

float CObjBox::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    // Slab test in the box frame: S' = Rᵀ(S − c), D' = Rᵀ·D.
    float R[9];
    GetRotation(R);
    double s[3], d[3];
    // Reading R by columns applies the transpose, which is the inverse of a rotation. D is rotated
    // but not normalized, so a parameter t found here is valid on the original line too.
    for (int k = 0; k < 3; ++k) {
        s[k] = R[k] * (static_cast<double>(S[0]) - m_fBoxCenter[0]) +
               R[3 + k] * (static_cast<double>(S[1]) - m_fBoxCenter[1]) +
               R[6 + k] * (static_cast<double>(S[2]) - m_fBoxCenter[2]);
        d[k] = R[k] * static_cast<double>(D[0]) + R[3 + k] * static_cast<double>(D[1]) +
               R[6 + k] * static_cast<double>(D[2]);
    }
    double tNear = -INFINITY, tFar = INFINITY;
    for (int k = 0; k < 3; ++k) {
        // The absolute value keeps the slab limits in order for a negative length.
        const double half = std::fabs(static_cast<double>(m_fLengths[k])) / 2.0;
        // A line parallel to this pair of faces either misses the slab or is not limited by it.
        // Handling it apart also avoids 0 / 0 when the start lies on a face plane.
        if (d[k] == 0.0) {
            if (s[k] < -half || s[k] > half)
                return -1.0f;
            continue;
        }
        double t0 = (-half - s[k]) / d[k];
        double t1 = (half - s[k]) / d[k];
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
    }
    // The negated comparison also rejects NaN. The limits are still infinite when D is zero, which
    // counts as a miss.
    if (!(tNear <= tFar) || !std::isfinite(tNear) || !std::isfinite(tFar))
        return -1.0f;
    // Takes the crossing nearer to S, in front or behind. With half height 1, S at z = 5 and D =
    // (0, 0, -1), the z slab gives 4 and 6, and 4 is used.
    return prim::TakeCrossingAt(S, D, std::fabs(tNear) <= std::fabs(tFar) ? tNear : tFar, pHitPoint);
}

void CObjBox::ComputeCenter() { std::copy(m_fBoxCenter, m_fBoxCenter + 3, m_fCenter); }

void CObjBox::Transform(const CORVAQTrafo& trafo)
{
    prim::TransformPointByTrafo(trafo, m_fBoxCenter);
    float R[9];
    GetRotation(R);
    // N = T·R with T the transform's rotation (column by column in the trafo).
    double N[9];
    // The trafo is indexed by columns and R by rows, so the two factors step through their arrays
    // differently.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            N[3 * i + j] = trafo.m_dR[i] * R[j] + trafo.m_dR[i + 3] * R[3 + j] + trafo.m_dR[i + 6] * R[6 + j];
    // Split N = Rz(γ)·Ry(β)·Rx(α): N20 = −sin β, N21 = cos β·sin α, N22 =
    // cos β·cos α, N10 = sin γ·cos β, N00 = cos γ·cos β.
    const double sb = std::clamp(-N[6], -1.0, 1.0);
    // The clamp keeps rounding from pushing the argument outside the domain of asin. Beta always
    // lands in -90°..90°, so the angles can change while the orientation does not: beta = 120°
    // alone comes back as 60° with alpha and gamma at half a turn.
    const double beta = std::asin(sb);
    double alpha, gamma;
    if (std::fabs(sb) < 1.0 - 1e-12) {
        // Cos β is positive here and scales both arguments of each atan2 alike, so it cancels out.
        // Close to zero it would leave mostly rounding noise, hence the branch.
        alpha = std::atan2(N[7], N[8]);
        gamma = std::atan2(N[3], N[0]);
    } else {
        // cos β = 0: only α ∓ γ is defined; keep α = 0.
        alpha = 0.0;
        // With alpha = 0, N[1] is -sin γ and N[4] is cos γ.
        gamma = std::atan2(-N[1], N[4]);
    }
    m_fAngles[0] = static_cast<float>(alpha);
    m_fAngles[1] = static_cast<float>(beta);
    m_fAngles[2] = static_cast<float>(gamma);
    m_bCenterValid = 0;
    // Must come after the new angles are stored, because GetCorner reads them.
    ComputeBoundingBox();
}

int CObjBox::Duplicate() { return prim::DuplicateByAssignment(*this, "Copied", 0); }

// Leaves a pushed matrix behind, so each caller must end with glPopMatrix. GL applies the last
// call to the vertices first, which gives x, y, z rotation and then the shift, the order of
// GetRotation.
void CObjBox::EnterBoxFrame() const
{
    glPushMatrix();
    glTranslatef(m_fBoxCenter[0], m_fBoxCenter[1], m_fBoxCenter[2]);
    glRotatef(Degrees(m_fAngles[2]), 0.0f, 0.0f, 1.0f);
    glRotatef(Degrees(m_fAngles[1]), 0.0f, 1.0f, 0.0f);
    glRotatef(Degrees(m_fAngles[0]), 1.0f, 0.0f, 0.0f);
}

void CObjBox::DrawWire()
{
    const float a = m_fLengths[0] / 2.0f, b = m_fLengths[1] / 2.0f, c = m_fLengths[2] / 2.0f;
    EnterBoxFrame();
    glLineWidth(GetPointSize());
    // Two loops give the eight edges at -c and c; the line pairs below add the four that join
    // them.
    for (float z : {-c, c}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(-a, -b, z);
        glVertex3f(a, -b, z);
        glVertex3f(a, b, z);
        glVertex3f(-a, b, z);
        glEnd();
    }
    glBegin(GL_LINES);
    const float xy[4][2] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
    for (const auto& p : xy) {
        glVertex3f(p[0], p[1], -c);
        glVertex3f(p[0], p[1], c);
    }
    glEnd();
    glLineWidth(1.0f);
    glPopMatrix();
}

void CObjBox::DrawShaded()
{
    const float a = m_fLengths[0] / 2.0f, b = m_fLengths[1] / 2.0f, c = m_fLengths[2] / 2.0f;
    struct Face {
        float normal[3];
        signed char corners[4][3];
    };
    // Corners as signs of (x, y, z); every face counter-clockwise from outside.
    static constexpr Face faces[6] = {
        {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
        {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
        {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
        {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    };
    EnterBoxFrame();
    {
        // The inner block ends this object's life before the matrix is popped.
        prim::ScopedLighting lighting;
        for (const Face& f : faces) {
            glBegin(GL_QUADS);
            glNormal3f(f.normal[0], f.normal[1], f.normal[2]);
            // The signs are scaled by the half lengths instead of using glScale, so the unit
            // normals keep their length under the rotation.
            for (const auto& s : f.corners)
                glVertex3f(s[0] * a, s[1] * b, s[2] * c);
            glEnd();
        }
    }
    glPopMatrix();
}

void CObjBox::Draw(int pass, int)
{
    prim::DrawPrimitivePass(
        *this, pass, [this] { DrawWire(); }, [this] { DrawShaded(); });
}

void CObjBox::GetInfo(std::string& text)
{
    text = prim::InfoPointLine("Center: ", m_fBoxCenter);
    text += prim::InfoPointLine("Angle: ", Degrees(m_fAngles[0]), Degrees(m_fAngles[1]), Degrees(m_fAngles[2]));
    text += prim::InfoPointLine("Length: ", m_fLengths);
}

bool CObjBox::Load(CORVAFile&) { return true; }

bool CObjBox::Save(CORVAFile&) { return true; }

void CObjBox::ComputeBoundingBox()
{
    // The result is aligned to the world axes and grows as the box turns: a cube of edge 2 at the
    // origin, turned 45° about z, reaches about ±1.414 in x and y and ±1 in z.
    float corners[8][3];
    for (int i = 0; i < 8; ++i)
        GetCorner(i, corners[i][0], corners[i][1], corners[i][2]);
    prim::SetBoundingBoxOfPoints(*this, corners, 8);
}
