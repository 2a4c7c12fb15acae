/*
 * Describes a cylinder by two end centres, one radius and an optional list of angle ranges that
 * limits which parts of the mantle are drawn. Without ranges the shared helpers draw the full
 * mantle; with ranges DrawWire and DrawShaded move into a frame along the axis and build one quad
 * strip per range from the angles of RangeStripAngles. Picking, the box and the simple drawings
 * use the whole cylinder whatever the list holds. The angles belong to the frame of the axis, so
 * Transform has to adjust them along with the centres.
 */
#include "objects/CObjCylinder.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace prim = orvena::objects;

namespace {

constexpr float kPi = 3.1415927f;
// Angular step of the range strips: 5° as a float.
constexpr float kRangeStep = 0.0872664675f;
// A covered range spans at most a full turn plus a wrap; a corrupt range
// must not make the strip endless.
constexpr size_t kMaxRangeSteps = 1000;

}   // namespace

// Lists the angles from s to e in 5° steps, the last step shortened to end at e. For s = 0 and e =
// 0.2 the result is 0, 0.0873, 0.1745, 0.2. A bound that is not finite gives an empty list, which
// callers must expect.
std::vector<float> CObjCylinder::RangeStripAngles(float s, float e)
{
    std::vector<float> angles;
    if (!std::isfinite(s) || !std::isfinite(e))
        return angles;
    // An end below the start means that the range runs through the zero angle: s = 6, e = 0.5
    // becomes 6 to about 6.78.
    if (e < s)
        e += 2.0f * kPi;
    angles.push_back(s);
    float theta = s;
    while (angles.size() <= kMaxRangeSteps) {
        float next = theta + kRangeStep;
        if (next > e)
            next = e;
        angles.push_back(next);
        // The tolerance avoids a sliver when the summed steps land just short of e. The second
        // test ends the loop when theta is so large that adding the step no longer changes it;
        // near 10 million neighbouring floats are 1 apart.
        if (next >= e - 0.001f * std::fabs(e) || !(next > theta))
            break;
        theta = next;
    }
    return angles;
}

namespace {

// Angles start at +y and turn towards +x: theta 0 gives (0, r) and π/2 gives (r, 0). The normals
// in DrawShaded rely on the same convention.
void RimVertex(float r, float theta, float z) { glVertex3f(r * std::sin(theta), r * std::cos(theta), z); }

}   // namespace

CObjCylinder::CObjCylinder(int id)
{
    m_nId = id;
    m_nKind = kindCylinder;
    m_nDisplayMode = dispShadedPrimitive;
}

CObjCylinder::~CObjCylinder() = default;

CObjCylinder& CObjCylinder::operator=(const CObjCylinder& other)
{
    if (&other == this)
        return *this;
    std::copy(other.m_fBaseCenter, other.m_fBaseCenter + 3, m_fBaseCenter);
    std::copy(other.m_fTopCenter, other.m_fTopCenter + 3, m_fTopCenter);
    m_fRadius = other.m_fRadius;
    m_vValuePairs = other.m_vValuePairs;
    std::copy(other.m_fBBox, other.m_fBBox + 6, m_fBBox);
    return *this;
}

void CObjCylinder::SetBaseCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fBaseCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjCylinder::GetBaseCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fBaseCenter, x, y, z); }

void CObjCylinder::SetTopCenter(float x, float y, float z)
{
    prim::SetPoint3(m_fTopCenter, x, y, z);
    m_bCenterValid = 0;
}

void CObjCylinder::GetTopCenter(float& x, float& y, float& z) const { prim::GetPoint3(m_fTopCenter, x, y, z); }

void CObjCylinder::GetDirection(float& x, float& y, float& z) const
{
    prim::GetDifference3(m_fBaseCenter, m_fTopCenter, x, y, z);
}

void CObjCylinder::GetUnitDirection(float& x, float& y, float& z) const
{
    GetDirection(x, y, z);
    const float L = std::sqrt(x * x + y * y + z * z);
    // Coincident centres leave the zero vector as it is instead of dividing by zero; GetInfo then
    // prints a direction of zeros.
    if (L > 0.0f) {
        x /= L;
        y /= L;
        z /= L;
    }
}

float CObjCylinder::GetLength() const
{
    float x, y, z;
    GetDirection(x, y, z);
    return std::sqrt(x * x + y * y + z * z);
}

void CObjCylinder::AppendValuePair(float start, float end)
{
    m_vValuePairs.push_back(start);
    m_vValuePairs.push_back(end);
}

void CObjCylinder::SampleRims(int n, CObjPtCloud& cloud) const
{
    prim::SampleRevolutionRims(n, m_fBaseCenter, m_fTopCenter, m_fRadius, m_fRadius, cloud);
}

float CObjCylinder::Pick(const float* S, const float* D, float, int* pnIndex, int* pnElement, float* pHitPoint)
{
    prim::ClearPickIndices(pnIndex, pnElement);
    float first[3], second[3];
    const int crossings = m_pMathCore->IntersectLineFiniteCylinder(S, D, m_fBaseCenter, m_fTopCenter, m_fRadius, first,
                                                                   second);
    return prim::TakeNearerCrossing(S, crossings, first, second, pHitPoint);
}

void CObjCylinder::ComputeCenter() { prim::GetMidpoint3(m_fBaseCenter, m_fTopCenter, m_fCenter); }

void CObjCylinder::Transform(const CORVAQTrafo& trafo)
{
    // The twist depends on the old axis, so the direction is taken before the end centres move.
    float d[3];
    GetDirection(d[0], d[1], d[2]);
    const float twist = prim::FrameTwistAngle(trafo, d);
    prim::TransformPointByTrafo(trafo, m_fBaseCenter);
    prim::TransformPointByTrafo(trafo, m_fTopCenter);
    // Both bounds shift by the same amount, so the width of a range is kept: a twist of 0.3 turns
    // 1.0 to 2.0 into 0.7 to 1.7. Angles may become negative, which RangeStripAngles accepts.
    for (float& angle : m_vValuePairs)
        angle -= twist;
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjCylinder::Duplicate() { return prim::DuplicateByAssignment(*this, GetStatus() + ", copied", 0); }

void CObjCylinder::DrawWire()
{
    if (m_vValuePairs.empty()) {
        prim::DrawRevolutionOutline(*this, m_fBaseCenter, m_fTopCenter, m_fRadius, m_fRadius, 72, 1);
        return;
    }
    glLineWidth(GetPointSize());
    glPushMatrix();
    const float L = prim::PlaceAlongAxis(m_fBaseCenter, m_fTopCenter);
    const float r = m_fRadius;
    // Makes the quad strips appear as outlines. The mode is OpenGL state that outlasts this
    // method, hence the return to GL_FILL after the loop.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Starts and ends alternate in one flat list. Testing k + 1 skips a last start without an end
    // and, unlike size() − 1, cannot wrap around on an empty list.
    for (size_t k = 0; k + 1 < m_vValuePairs.size(); k += 2) {
        glBegin(GL_QUAD_STRIP);
        for (float theta : RangeStripAngles(m_vValuePairs[k], m_vValuePairs[k + 1])) {
            RimVertex(r, theta, 0.0f);
            RimVertex(r, theta, L);
        }
        glEnd();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The dashed axis is given by the end centres themselves, not in the axis frame, so the matrix
    // has to be restored first.
    glPopMatrix();
    prim::DrawDashedLine(m_fBaseCenter, m_fTopCenter);
    glLineWidth(1.0f);
}

void CObjCylinder::DrawShaded()
{
    prim::ScopedLighting lighting;
    if (m_vValuePairs.empty()) {
        prim::DrawRevolutionMantle(m_fBaseCenter, m_fTopCenter, m_fRadius, m_fRadius, 72, 1, true);
        return;
    }
    glPushMatrix();
    const float L = prim::PlaceAlongAxis(m_fBaseCenter, m_fTopCenter);
    const float r = m_fRadius;
    for (size_t k = 0; k + 1 < m_vValuePairs.size(); k += 2) {
        const std::vector<float> angles = RangeStripAngles(m_vValuePairs[k], m_vValuePairs[k + 1]);
        // Calling back() on an empty vector below would be undefined.
        if (angles.empty())
            continue;
        glBegin(GL_QUAD_STRIP);
        for (size_t s = 1; s < angles.size(); ++s) {
            const float tp = angles[s - 1], tn = angles[s];
            // Outward perpendicular of the chord from tp to tn.
            float nx = -(std::cos(tn) - std::cos(tp));
            // For tp = 0 and tn = π/2 the chord runs from (0, 1) to (1, 0), which gives (1, 1) and
            // after scaling (0.707, 0.707), pointing away from the axis midway between the two
            // angles.
            float ny = std::sin(tn) - std::sin(tp);
            const float len = std::sqrt(nx * nx + ny * ny);
            // Equal angles, as in a range whose start is its end, give a chord of length zero; the
            // normal then stays zero rather than becoming NaN.
            if (len > 0.0f) {
                nx /= len;
                ny /= len;
            }
            glNormal3f(nx, ny, 0.0f);
            RimVertex(r, tp, 0.0f);
            RimVertex(r, tp, L);
        }
        // The loop emits only the start of each chord, so the last angle closes the strip here,
        // under the normal of the last chord.
        RimVertex(r, angles.back(), 0.0f);
        RimVertex(r, angles.back(), L);
        glEnd();
    }
    glPopMatrix();
}

void CObjCylinder::DrawWireSimple()
{
    prim::DrawRevolutionMantle(m_fBaseCenter, m_fTopCenter, m_fRadius, m_fRadius, 24, 2, false);
}

void CObjCylinder::DrawShadedSimple()
{
    prim::ScopedLighting lighting;
    prim::DrawRevolutionMantle(m_fBaseCenter, m_fTopCenter, m_fRadius, m_fRadius, 24, 2, true);
}

void CObjCylinder::Draw(int pass, int label)
{
    prim::DrawPrimitivePass(
        *this, pass, [this] { DrawWire(); }, [this] { DrawShaded(); });
    if (label == 1)
        prim::DrawNameLabel(*this, m_fBaseCenter);
}

void CObjCylinder::GetInfo(std::string& text)
{
    float d[3];
    GetUnitDirection(d[0], d[1], d[2]);
    text = prim::InfoNumberLine("Radius: ", m_fRadius);
    text += prim::InfoPointLine("Base center: ", m_fBaseCenter);
    text += prim::InfoPointLine("Top center: ", m_fTopCenter);
    text += prim::InfoPointLine("Direction: ", d);
}

bool CObjCylinder::Load(CORVAFile& file)
{
    // Everything is read into locals first, so a record that breaks off leaves the cylinder
    // unchanged.
    float v[7];
    int32_t n = 0;
    if (!prim::ReadFloats(file, v, 7) || !file.ReadCount(n, 4))
        return false;
    std::vector<float> pairs(static_cast<size_t>(n));
    if (!prim::ReadFloats(file, pairs.data(), n))
        return false;
    // The top centre precedes the base centre in the record; Save writes them in the same order.
    std::copy(v, v + 3, m_fTopCenter);
    std::copy(v + 3, v + 6, m_fBaseCenter);
    m_fRadius = v[6];
    m_vValuePairs = std::move(pairs);
    m_bCenterValid = 0;
    return true;
}

bool CObjCylinder::Save(CORVAFile& file)
{
    prim::WriteFloats(file, m_fTopCenter, 3);
    prim::WriteFloats(file, m_fBaseCenter, 3);
    file.WriteFloat(m_fRadius);
    // Counts floats, not ranges: two ranges are stored as 4.
    file.WriteInt32(static_cast<int32_t>(m_vValuePairs.size()));
    prim::WriteFloats(file, m_vValuePairs.data(), static_cast<int>(m_vValuePairs.size()));
    return true;
}

void CObjCylinder::ComputeBoundingBox()
{
    CObjPtCloud rims;
    // Two rims of 100 points each.
    rims.ReservePoints(200);
    SampleRims(100, rims);
    prim::AdoptBoundingBox(*this, rims);
}
