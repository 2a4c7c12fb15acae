/*
 * Describes a truncated cone by two end centres with a radius each and derives the rest from these
 * eight numbers on demand. Picking solves a quadratic for the unbounded mantle and then keeps the
 * roots that lie between the ends. Drawing passes the same numbers to shared helpers for surfaces
 * of revolution, and the box comes from rim samples in a temporary cloud. Meshing goes through one
 * callback shared by all cones, which has to be installed with SetMeshBuilder before BuildMesh can
 * produce anything.
 */
#include "objects/CObjCone.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Hooks.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

CObjCone::CObjCone(int id)
{
    m_nId = id;
    m_nKind = kindCone;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjCone::~CObjCone() = default;

CObjCone& CObjCone::operator=(const CObjCone& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBaseCenter, other.m_fBaseCenter + 3, m_fBaseCenter);
    std::copy(other.m_fTopCenter, other.m_fTopCenter + 3, m_fTopCenter);
    m_fBaseRadius = other.m_fBaseRadius;
    m_fTopRadius = other.m_fTopRadius;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjCone::SetBaseCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fBaseCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjCone::GetBaseCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fBaseCenter, x, y, z); }

void CObjCone::SetTopCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fTopCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjCone::GetTopCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fTopCenter, x, y, z); }

void CObjCone::GetAxis(float& x, float& y, float& z) const
{
    prim::GetDifference3(m_fBaseCenter, m_fTopCenter, x, y, z);
}

void CObjCone::SampleRims(int n, const float* baseCenter, const float* topCenter, float baseRadius, float topRadius,
                          CObjPtCloud& cloud)
{
    prim::SampleRevolutionRims(n, baseCenter, topCenter, baseRadius, topRadius, cloud);
    cloud.ComputeBoundingBox();
}

void CObjCone::TransformPoint(const CORVAQTrafo& trafo, float* p) { prim::TransformPointByTrafo(trafo, p); }

float CObjCone::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    // In double: with a the unit axis, h(t) the height of S + t·D above the
    // base and q(t) its offset from the axis, the mantle is |q(t)| = rb + k·h(t)
    // with k = (rt − rb)/L, 0 <= h <= L, on the side where rb + k·h >= 0.
    double a[3] = {static_cast<double>(m_fTopCenter[0]) - m_fBaseCenter[0],
                   static_cast<double>(m_fTopCenter[1]) - m_fBaseCenter[1],
                   static_cast<double>(m_fTopCenter[2]) - m_fBaseCenter[2]};
    const double L = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // Written as a negation so that a NaN length is rejected too; L <= 0 would let it through.
    // Coincident centres give no axis to divide by.
    if (!(L > 0.0) || !std::isfinite(L))
        return -1.0f;
    for (double& c : a)
        c /= L;
    const double w[3] = {static_cast<double>(S[0]) - m_fBaseCenter[0], static_cast<double>(S[1]) - m_fBaseCenter[1],
                         static_cast<double>(S[2]) - m_fBaseCenter[2]};
    const double d[3] = {D[0], D[1], D[2]};
    const double h0 = w[0] * a[0] + w[1] * a[1] + w[2] * a[2];
    const double hd = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
    // p and q are w and d with their part along the axis removed, so the offset from the axis at
    // parameter t is p + t·q.
    const double p[3] = {w[0] - h0 * a[0], w[1] - h0 * a[1], w[2] - h0 * a[2]};
    const double q[3] = {d[0] - hd * a[0], d[1] - hd * a[1], d[2] - hd * a[2]};
    const double rb = m_fBaseRadius;
    const double k = (static_cast<double>(m_fTopRadius) - rb) / L;
    const double r0 = rb + k * h0;   // mantle radius at the height of S
    // Coefficients of |p + t·q|² = (r0 + k·hd·t)², sorted by powers of t. Example: base radius 2
    // at z = 0, top radius 1 at z = 2, S = (5, 0, 1), D = (−1, 0, 0). Then k = −0.5, r0 = 1.5, A =
    // 1, B = −10, C = 22.75 and the discriminant is 9, which gives t = 3.5 and 6.5, that is x =
    // 1.5 and −1.5.
    const double A = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - k * k * hd * hd;
    const double B = 2.0 * (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] - k * hd * r0);
    const double C = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - r0 * r0;

    double roots[2];
    int count = 0;
    // A vanishes when the line runs parallel to a straight line of the mantle; the equation is
    // then linear with one crossing at most. If B is zero as well, as for a line parallel to the
    // axis of a cone with equal radii, no root is stored and the pick is a miss.
    if (A != 0.0) {
        const double disc = B * B - 4.0 * A * C;
        if (disc <= 0.0)   // a tangent line grazes the mantle in one point: no hit, as for the cylinder
            return -1.0f;
        const double s = std::sqrt(disc);
        roots[count++] = (-B - s) / (2.0 * A);
        roots[count++] = (-B + s) / (2.0 * A);
    } else if (B != 0.0) {
        roots[count++] = -C / B;
    }
    bool found = false;
    double bestT = 0.0, bestD2 = 0.0;
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        const double h = h0 + t * hd;
        // Squaring also admits the mirrored cone beyond the apex, where rb + k·h is negative. The
        // ends themselves, h = 0 and h = L, still count as mantle.
        if (!std::isfinite(t) || h < 0.0 || h > L || rb + k * h < 0.0)
            continue;
        // Compares squared distances rather than t, because crossings behind S count as well: of t
        // = −2 and t = 3 the first is nearer.
        const double d2 = t * t * dd;
        if (!found || d2 <= bestD2) {
            found = true;
            bestT = t;
            bestD2 = d2;
        }
    }
    if (!found)
        return -1.0f;
    return prim::TakeCrossingAt(S, D, bestT, pHitPoint);
}

void CObjCone::ComputeCenter() { prim::GetMidpoint3(m_fBaseCenter, m_fTopCenter, m_fCenter); }

void CObjCone::Transform(const CORVAQTrafo& trafo)
{
    TransformPoint(trafo, m_fBaseCenter);
    TransformPoint(trafo, m_fTopCenter);
    m_bCenterValid = 0;
}

int CObjCone::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjCone::DrawWire()
{
    prim::DrawRevolutionOutline(*this, m_fBaseCenter, m_fTopCenter, m_fBaseRadius, m_fTopRadius, 24, 2);
}

void CObjCone::DrawShaded()
{
    // A named local, so that it lives until the mantle has been drawn.
    prim::ScopedLighting lighting;
    prim::DrawRevolutionMantle(m_fBaseCenter, m_fTopCenter, m_fBaseRadius, m_fTopRadius, 24, 2, true);
}

void CObjCone::Draw(int pass, int)
{
    prim::DrawPrimitivePass(
        *this, pass, [this] { DrawWire(); }, [this] { DrawShaded(); });
}

void CObjCone::GetInfo(std::string& text)
{
    text = prim::InfoNumberLine("Base radius: ", m_fBaseRadius);
    text += prim::InfoPointLine("Base center: ", m_fBaseCenter);
    text += prim::InfoNumberLine("Top radius: ", m_fTopRadius);
    text += prim::InfoPointLine("Top center: ", m_fTopCenter);
}

bool CObjCone::Load(CORVAFile& file)
{
    // Each radius follows its own centre in the record; Save must keep the same order.
    if (!prim::ReadFloatFields(file, {{m_fBaseCenter, 3}, {&m_fBaseRadius, 1}, {m_fTopCenter, 3}, {&m_fTopRadius, 1}}))
        return false;
    m_bCenterValid = 0;
    return true;
}

bool CObjCone::Save(CORVAFile& file)
{
    prim::WriteFloatFields(file, {{m_fBaseCenter, 3}, {&m_fBaseRadius, 1}, {m_fTopCenter, 3}, {&m_fTopRadius, 1}});
    return true;
}

void CObjCone::ComputeBoundingBox()
{
    CObjPtCloud rims;
    // Two rims of 100 points each. Samples lie 3.6° apart, so the box can fall short of the true
    // circle by up to r·(1 − cos 1.8°), about 0.05 mm at a radius of 100 mm.
    rims.ReservePoints(200);
    SampleRims(100, m_fBaseCenter, m_fTopCenter, m_fBaseRadius, m_fTopRadius, rims);
    prim::AdoptBoundingBox(*this, rims);
}

namespace {

CObjCone::MeshBuilder& InstalledMeshBuilder()
{
    // A function-local static is constructed on first use, so installing a mesher during start-up
    // does not depend on the order in which translation units initialise their globals.
    static CObjCone::MeshBuilder builder;
    return builder;
}

}   // namespace

CObjCone::MeshBuilder CObjCone::SetMeshBuilder(MeshBuilder builder)
{
    // The old function is moved out before the slot is overwritten, so the caller can keep it and
    // install it again later.
    MeshBuilder previous = std::move(InstalledMeshBuilder());
    InstalledMeshBuilder() = std::move(builder);
    return previous;
}

int CObjCone::BuildMesh(CObjTriMesh& mesh, float sampling, int flag)
{
    const MeshBuilder& builder = InstalledMeshBuilder();
    // Calling an empty std::function throws std::bad_function_call, so the missing mesher is
    // reported and turned into a return value here.
    if (!builder) {
        orvena::hooks::ReportNotInstalled("Cone mesher");
        return -1;
    }
    return builder(m_fBaseCenter, m_fBaseRadius, m_fTopCenter, m_fTopRadius, sampling, flag, mesh);
}
