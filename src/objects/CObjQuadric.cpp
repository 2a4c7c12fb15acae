/*
 * Evaluates, intersects, draws and stores a rectangular patch of a quadratic height field.
 * Geometric queries project their input onto the frame that GetFrameRows derives from m_fAxis and
 * then work with w = h(u, v) in local coordinates. IntersectLine and Pick share
 * IntersectLineLocal, which solves for the unbounded surface; only Pick applies the patch limits.
 * Drawing takes its resolution from GetGridSize and heights from CCalcFitQuadric, and maps local
 * points to the world either through the GL matrix or on the CPU. Load and direct edits of the
 * fields leave the cached bounding box alone until ComputeBoundingBox is called.
 */
#include "objects/CObjQuadric.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPointCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// origin + u·eu + v·ev + w·ew of the local point (u, v, w) in the frame of the axis.
void LocalToWorld(const float* origin, const float* axis, const float* local, float* world)
{
    float eu[3], ev[3], ew[3];
    // The rows are orthonormal, so this weighted sum undoes the dot products by which the queries
    // obtain u, v and w.
    orvena::objects::GetFrameRows(axis, eu, ev, ew);
    for (int k = 0; k < 3; ++k)
        world[k] = origin[k] + local[0] * eu[k] + local[1] * ev[k] + local[2] * ew[k];
}

}   // namespace

CObjQuadric::CObjQuadric(int id)
{
    m_nId = id;
    m_nKind = kindQuadric;
    m_nDisplayMode = dispShaded;
}

CObjQuadric::~CObjQuadric() = default;

// Id, kind and display mode are not copied, so the target keeps its own identity and takes over
// only the geometry and box.
CObjQuadric& CObjQuadric::operator=(const CObjQuadric& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fOrigin, other.m_fOrigin + 3, m_fOrigin);
    std::copy(other.m_fAxis, other.m_fAxis + 3, m_fAxis);
    std::copy(other.m_fCoefficients, other.m_fCoefficients + 5, m_fCoefficients);
    std::copy(other.m_fSize, other.m_fSize + 2, m_fSize);
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

float CObjQuadric::GetSquaredDistance(const float* point) const
{
    float eu[3], ev[3], ew[3];
    prim::GetFrameRows(m_fAxis, eu, ev, ew);
    const float rel[3] = {point[0] - m_fOrigin[0], point[1] - m_fOrigin[1], point[2] - m_fOrigin[2]};
    // The casts strip the const that this method puts on the members, because the helper is handed
    // plain float pointers; it is used here only to evaluate heights.
    CCalcFitQuadric calc(const_cast<float*>(m_fOrigin), const_cast<float*>(m_fAxis), const_cast<float*>(m_fSize),
                         const_cast<float*>(m_fCoefficients));
    // With c0 = 1, the other coefficients 0 and a local point (2, 0, 5), the height is 4, so e =
    // 1. The perpendicular distance to the sloping surface would be smaller.
    const float e = Dot(rel, ew) - calc.GetHeight(Dot(rel, eu), Dot(rel, ev));
    return e * e;
}

float CObjQuadric::IntersectLineLocal(const float* P, const float* D, float* localHit) const
{
    float eu[3], ev[3], ew[3];
    prim::GetFrameRows(m_fAxis, eu, ev, ew);
    const float rel[3] = {P[0] - m_fOrigin[0], P[1] - m_fOrigin[1], P[2] - m_fOrigin[2]};
    const float ua = Dot(rel, eu), va = Dot(rel, ev), wa = Dot(rel, ew);
    // D need not have unit length. Doubling it halves the parameter s at a crossing but leaves the
    // crossing point, and therefore the returned distance, the same.
    const float du = Dot(D, eu), dv = Dot(D, ev), dw = Dot(D, ew);
    const float* c = m_fCoefficients;
    // w = h(u, v) along the line: C·s² + B·s + K = 0.
    const float C = c[0] * du * du + c[1] * du * dv + c[2] * dv * dv;
    // B and K come from putting u = ua + s·du, v = va + s·dv and w = wa + s·dw into h(u, v) − w
    // and collecting the powers of s.
    const float B = 2.0f * c[0] * ua * du + c[1] * (du * va + dv * ua) + 2.0f * c[2] * va * dv + c[3] * du + c[4] * dv -
                    dw;
    const float K = c[0] * ua * ua + c[1] * ua * va + c[2] * va * va + c[3] * ua + c[4] * va - wa;

    auto localPoint = [&](float s, float* out) {
        out[0] = ua + s * du;
        out[1] = va + s * dv;
        out[2] = wa + s * dw;
    };
    // Lengths are the same in local and world coordinates because the frame is a pure rotation.
    // The lower bound of 0 keeps a valid result apart from the -1 that reports a miss.
    auto squaredFromStart = [&](const float* q) {
        const float e[3] = {q[0] - ua, q[1] - va, q[2] - wa};
        return std::max(0.0f, e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    };

    float hit[3];
    float d2;
    if (C == 0.0f) {
        // No quadratic term along the line (a line along the axis, or a
        // surface without quadratic terms): one crossing, or none.
        if (B == 0.0f)
            return -1.0f;
        localPoint(-K / B, hit);
        d2 = squaredFromStart(hit);
    } else {
        // For h = u², local start (3, 0, 1) and direction (−1, 0, 0): C = 1, B = −6, K = 8, delta
        // = 4. The roots 2 and 4 give u = 1 and u = −1 with squared distances 4 and 16, so the
        // first is returned.
        const float delta = B * B - 4.0f * C * K;
        if (delta < 0.0f)
            return -1.0f;
        const float root = std::sqrt(delta);
        float h1[3], h2[3];
        // The parameter may be negative: the line runs both ways, and a crossing behind the start
        // wins when it is nearer.
        localPoint((-B - root) / (2.0f * C), h1);
        localPoint((-B + root) / (2.0f * C), h2);
        const float d1 = squaredFromStart(h1);
        const float dd2 = squaredFromStart(h2);
        if (d1 > dd2) {
            std::copy(h2, h2 + 3, hit);
            d2 = dd2;
        } else {
            std::copy(h1, h1 + 3, hit);
            d2 = d1;
        }
    }
    // The coordinates need their own test, because std::max(0.0f, NaN) yields 0 and a NaN point
    // would otherwise pass with a distance of 0.
    if (!std::isfinite(d2) || !std::isfinite(hit[0]) || !std::isfinite(hit[1]) || !std::isfinite(hit[2]))
        return -1.0f;
    std::copy(hit, hit + 3, localHit);
    return d2;
}

float CObjQuadric::IntersectLine(const float* P, const float* D, float* hit) const
{
    float local[3];
    const float d2 = IntersectLineLocal(P, D, local);
    if (d2 < 0.0f)
        return -1.0f;
    if (hit)
        LocalToWorld(m_fOrigin, m_fAxis, local, hit);
    return d2;
}

void CObjQuadric::GetGridSize(int& nu, int& nv) const
{
    const float width = m_fSize[0], length = m_fSize[1];
    const float longer = std::max(width, length);
    // The negated comparison also rejects a maximum that is NaN, which a plain test for <= 0 would
    // let through.
    if (!(longer > 0.0f) || !std::isfinite(longer)) {
        nu = nv = 0;
        return;
    }
    if (width == length) {
        nu = nv = 50;
        return;
    }
    const float shorter = std::min(width, length);
    // A 100 × 30 patch gets ⌈30 · 50 / 100⌉ = 15 points on the short side; a 100 × 3 patch gets
    // ⌈1.5⌉ = 2. At least 2 are needed because GridPoint divides by the count minus one.
    int n = static_cast<int>(std::ceil(shorter * 50.0f / longer));
    if (n < 3)
        n = 2;
    nu = width > length ? 50 : n;
    nv = width > length ? n : 50;
}

float CObjQuadric::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    // Done before any return, so a miss reports cleared indices too.
    prim::ClearPickIndices(pnIndex, pnElement);
    float local[3];
    const float d2 = IntersectLineLocal(S, D, local);
    if (d2 < 0.0f)
        return -1.0f;
    const float halfWidth = m_fSize[0] / 2.0f, halfLength = m_fSize[1] / 2.0f;
    // Points on the edge count as inside: a width of 10 accepts u from −5 to 5. A rejected
    // crossing leaves pHitPoint unwritten.
    if (local[0] < -halfWidth || local[0] > halfWidth || local[1] < -halfLength || local[1] > halfLength)
        return -1.0f;
    if (pHitPoint)
        LocalToWorld(m_fOrigin, m_fAxis, local, pHitPoint);
    // IntersectLineLocal works with squared distances, while Pick reports a plain one.
    return std::sqrt(d2);
}

void CObjQuadric::ComputeCenter() { std::copy(m_fOrigin, m_fOrigin + 3, m_fCenter); }

int CObjQuadric::Duplicate() { return prim::DuplicateByAssignment(*this, "Copied", 0); }

void CObjQuadric::GridPoint(const CCalcFitQuadric& calc, int i, int j, int nu, int nv, float* p) const
{
    const float width = m_fSize[0], length = m_fSize[1];
    // Index 0 lands on −width/2 and index nu − 1 on +width/2; with width 10 and nu = 3 the values
    // are −5, 0 and 5. Both counts must be at least 2, which the drawing methods check before
    // calling.
    p[0] = static_cast<float>(i) * width / static_cast<float>(nu - 1) - width / 2.0f;
    p[1] = static_cast<float>(j) * length / static_cast<float>(nv - 1) - length / 2.0f;
    p[2] = calc.GetHeight(p[0], p[1]);
}

// The matrix pushed here stays on the stack; each caller has to end its drawing with glPopMatrix.
void CObjQuadric::EnterPatchFrame() const
{
    float eu[3], ev[3], ew[3];
    prim::GetFrameRows(m_fAxis, eu, ev, ew);
    // Columns eu, ev, ew: the GL frame's axes become the patch frame's, so the
    // drawing lies exactly where the evaluation puts the surface.
    const GLfloat frame[16] = {eu[0], eu[1], eu[2], 0.0f, ev[0], ev[1], ev[2], 0.0f,
                               ew[0], ew[1], ew[2], 0.0f, 0.0f,  0.0f,  0.0f,  1.0f};
    glPushMatrix();
    // GL applies the matrix multiplied last to the vertices first, so local points are turned by
    // the frame and then moved to the origin. The reverse order would turn the origin offset as
    // well.
    glTranslatef(m_fOrigin[0], m_fOrigin[1], m_fOrigin[2]);
    glMultMatrixf(frame);
}

void CObjQuadric::DrawBorder()
{
    CCalcFitQuadric calc(m_fOrigin, m_fAxis, m_fSize, m_fCoefficients);
    int nu, nv;
    GetGridSize(nu, nv);
    // Returning before EnterPatchFrame keeps pushes and pops balanced and avoids the division by
    // zero in GridPoint.
    if (nu < 2 || nv < 2)
        return;
    EnterPatchFrame();
    float p[3];
    // The edges are sampled at every grid step rather than drawn as straight lines, so they follow
    // the curvature and meet the shaded triangles.
    for (int j : {0, nv - 1}) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < nu; ++i) {
            GridPoint(calc, i, j, nu, nv, p);
            glVertex3fv(p);
        }
        glEnd();
    }
    for (int i : {0, nu - 1}) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < nv; ++j) {
            GridPoint(calc, i, j, nu, nv, p);
            glVertex3fv(p);
        }
        glEnd();
    }
    glPopMatrix();
}

void CObjQuadric::DrawCenterLines()
{
    int nu, nv;
    GetGridSize(nu, nv);
    if (nu < 2 || nv < 2)
        return;
    CCalcFitQuadric calc(m_fOrigin, m_fAxis, m_fSize, m_fCoefficients);
    const float width = m_fSize[0], length = m_fSize[1];
    EnterPatchFrame();
    // Each pattern bit covers 3 pixels, so the dashes are 12 pixels long with gaps of 12.
    glLineStipple(3, 0x0F0F);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    // The middle is evaluated directly instead of through GridPoint, since an even count has no
    // middle index: with 50 points it would be 24.5.
    for (int i = 0; i < nu; ++i) {
        const float u = static_cast<float>(i) * width / static_cast<float>(nu - 1) - width / 2.0f;
        glVertex3f(u, 0.0f, calc.GetHeight(u, 0.0f));
    }
    glEnd();
    glBegin(GL_LINE_STRIP);
    for (int j = 0; j < nv; ++j) {
        const float v = static_cast<float>(j) * length / static_cast<float>(nv - 1) - length / 2.0f;
        glVertex3f(0.0f, v, calc.GetHeight(0.0f, v));
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPopMatrix();
}

namespace {

// Unit normal of the triangle (a, b, c): (b − a) × (c − a), normalised.
void TriangleNormal(const float* a, const float* b, const float* c, float* n)
{
    const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = e[1] * f[2] - e[2] * f[1];
    n[1] = e[2] * f[0] - e[0] * f[2];
    n[2] = e[0] * f[1] - e[1] * f[0];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area keeps the zero vector instead of being divided by zero.
    if (len > 0.0f)
        for (int k = 0; k < 3; ++k)
            n[k] /= len;
}

}   // namespace

void CObjQuadric::DrawShaded()
{
    CCalcFitQuadric calc(m_fOrigin, m_fAxis, m_fSize, m_fCoefficients);
    int nu, nv;
    GetGridSize(nu, nv);
    if (nu < 2 || nv < 2)
        return;
    // The lighting object lives until the method returns, so it covers all triangles below.
    prim::ScopedLighting lighting;
    EnterPatchFrame();
    float p00[3], p10[3], p01[3], p11[3], n[3];
    // There is one cell fewer than points in each direction: a 50 × 50 grid gives 49 × 49 = 2401
    // cells of two triangles each.
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = 0; j + 1 < nv; ++j) {
            GridPoint(calc, i, j, nu, nv, p00);
            GridPoint(calc, i + 1, j, nu, nv, p10);
            GridPoint(calc, i, j + 1, nu, nv, p01);
            GridPoint(calc, i + 1, j + 1, nu, nv, p11);
            glBegin(GL_TRIANGLES);
            // Both triangles of a cell run counterclockwise seen from +w, so their normals point
            // to the same side. Changing the vertex order of one would flip its shading.
            TriangleNormal(p00, p10, p01, n);
            glNormal3fv(n);
            glVertex3fv(p00);
            glVertex3fv(p10);
            glVertex3fv(p01);
            glEnd();
            glBegin(GL_TRIANGLES);
            TriangleNormal(p10, p11, p01, n);
            glNormal3fv(n);
            glVertex3fv(p10);
            glVertex3fv(p11);
            glVertex3fv(p01);
            glEnd();
        }
    glPopMatrix();
}

void CObjQuadric::DrawWire()
{
    glLineWidth(GetPointSize());
    DrawBorder();
    DrawCenterLines();
    // Line width is global GL state and would otherwise carry over into whatever is drawn next.
    glLineWidth(1.0f);
}

void CObjQuadric::DrawShadedInWorld()
{
    CCalcFitQuadric calc(m_fOrigin, m_fAxis, m_fSize, m_fCoefficients);
    int nu, nv;
    GetGridSize(nu, nv);
    float eu[3], ev[3], ew[3];
    prim::GetFrameRows(m_fAxis, eu, ev, ew);
    auto toWorld = [&](const float* q, float* out) {
        for (int k = 0; k < 3; ++k)
            out[k] = m_fOrigin[k] + q[0] * eu[k] + q[1] * ev[k] + q[2] * ew[k];
    };
    // Directions are only rotated; adding the origin as toWorld does would spoil the normal.
    auto normalToWorld = [&](const float* q, float* out) {
        for (int k = 0; k < 3; ++k)
            out[k] = q[0] * eu[k] + q[1] * ev[k] + q[2] * ew[k];
    };
    // No early return here, unlike in DrawShaded: the axis and its tip are drawn even for a patch
    // without extent. The block also ends the lighting object's life before they are drawn.
    if (nu >= 2 && nv >= 2) {
        prim::ScopedLighting lighting;
        float p[4][3], w[4][3], n[3], nw[3];
        for (int i = 0; i + 1 < nu; ++i)
            for (int j = 0; j + 1 < nv; ++j) {
                GridPoint(calc, i, j, nu, nv, p[0]);
                GridPoint(calc, i + 1, j, nu, nv, p[1]);
                GridPoint(calc, i, j + 1, nu, nv, p[2]);
                GridPoint(calc, i + 1, j + 1, nu, nv, p[3]);
                for (int k = 0; k < 4; ++k)
                    toWorld(p[k], w[k]);
                glBegin(GL_TRIANGLES);
                TriangleNormal(p[0], p[1], p[2], n);
                normalToWorld(n, nw);
                glNormal3fv(nw);
                glVertex3fv(w[0]);
                glVertex3fv(w[1]);
                glVertex3fv(w[2]);
                glEnd();
                glBegin(GL_TRIANGLES);
                TriangleNormal(p[1], p[3], p[2], n);
                normalToWorld(n, nw);
                glNormal3fv(nw);
                glVertex3fv(w[1]);
                glVertex3fv(w[3]);
                glVertex3fv(w[2]);
                glEnd();
            }
    }
    const float tip[3] = {m_fOrigin[0] + m_fAxis[0], m_fOrigin[1] + m_fAxis[1], m_fOrigin[2] + m_fAxis[2]};
    glBegin(GL_LINE_STRIP);
    glVertex3fv(m_fOrigin);
    glVertex3fv(tip);
    glEnd();
    glPointSize(GetPointSize() + prim::GetDefaultPointSize(m_pApp));
    glBegin(GL_POINTS);
    glVertex3fv(tip);
    glEnd();
}

void CObjQuadric::Draw(int pass, int)
{
    prim::DrawPrimitivePass(
        *this, pass, [this] { DrawWire(); }, [this] { DrawShaded(); });
}

void CObjQuadric::GetInfo(std::string& text)
{
    const float* c = m_fCoefficients;
    text = prim::InfoPointLine("Origin: ", m_fOrigin);
    text += prim::InfoPointLine("Axis: ", m_fAxis);
    text += prim::InfoNumberLine("Width: ", m_fSize[0]);
    text += prim::InfoNumberLine("Length: ", m_fSize[1]);
    text += "Coefficients: " +
            prim::StrPrintfC("%8.3f %8.3f %8.3f %8.3f %8.3f", static_cast<double>(c[0]), static_cast<double>(c[1]),
                             static_cast<double>(c[2]), static_cast<double>(c[3]), static_cast<double>(c[4])) +
            "\n";
}

bool CObjQuadric::Load(CORVAFile& file)
{
    // The order of the fields is the file format and has to match Save exactly: 3 + 3 + 5 + 2 = 13
    // floats.
    if (!prim::ReadFloatFields(file, {{m_fOrigin, 3}, {m_fAxis, 3}, {m_fCoefficients, 5}, {m_fSize, 2}}))
        return false;
    // The cached centre belongs to the old origin and must be computed again on next use.
    m_bCenterValid = 0;
    return true;
}

bool CObjQuadric::Save(CORVAFile& file)
{
    prim::WriteFloatFields(file, {{m_fOrigin, 3}, {m_fAxis, 3}, {m_fCoefficients, 5}, {m_fSize, 2}});
    return true;
}

void CObjQuadric::ComputeBoundingBox()
{
    CCalcFitQuadric calc(m_fOrigin, m_fAxis, m_fSize, m_fCoefficients);
    // The box is taken from sampled surface points, not from the extrema of h; the temporary cloud
    // disappears when the method returns.
    CObjPointCloud samples(0, 1);
    calc.SampleToObject(30, 30, &samples);
    prim::AdoptBoundingBox(*this, samples);
}
