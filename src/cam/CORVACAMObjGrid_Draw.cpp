// GL 1.x drawing of the needle stock, its surface, the tool and the scanned
// cutter, in the current context (the CAM object's draw and the player's
// overlay pass).
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cam/CORVACAMObjGrid.h"

namespace {

// The quadrics share this slice count, so the rims of sphere, cylinder and disk have matching
// vertices where the tool's parts meet. The sphere takes half as many stacks, 16, an even number
// that puts one ring on its equator, where the shaft begins.
constexpr int ToolSlices = 32;
// Height of the drawn tool's top above its ball centre (mm).
constexpr float ToolTop = 15.0f;

// Saves the enable state of a GL capability and sets it for a scope.
class ScopedCapability {
public:
    // The old state is read in the initialiser list, before the body changes it; reading it later
    // would save the new state instead.
    ScopedCapability(GLenum cap, bool on) : m_cap(cap), m_was(glIsEnabled(cap) == GL_TRUE)
    {
        on ? glEnable(cap) : glDisable(cap);
    }
    ~ScopedCapability() { m_was ? glEnable(m_cap) : glDisable(m_cap); }
    // A copy would restore the capability a second time, at the end of its own lifetime.
    ScopedCapability(const ScopedCapability&) = delete;
    ScopedCapability& operator=(const ScopedCapability&) = delete;

private:
    GLenum m_cap;
    bool m_was;
};

// A circle (or an arc) of `points` points, step 2 pi / 100, round the centre in
// the plane spanned by the unit axes u and v.
void DrawArc(const float c[3], float r, const float u[3], const float v[3], int points, float start)
{
    // A strip does not close itself, so a full circle needs 101 points: point 100 falls on start +
    // 2 pi, the place of point 0. With 51 points the arc spans 50 steps, which is half a turn.
    glBegin(GL_LINE_STRIP);
    for (int n = 0; n < points; ++n) {
        const float a = start + static_cast<float>(n) * 2.0f * std::numbers::pi_v<float> / 100.0f;
        const float cu = r * std::cos(a), sv = r * std::sin(a);
        glVertex3f(c[0] + cu * u[0] + sv * v[0], c[1] + cu * u[1] + sv * v[1], c[2] + cu * u[2] + sv * v[2]);
    }
    glEnd();
}

void DrawVerticals(float x, float y, float r, float z0, float z1)
{
    glBegin(GL_LINES);
    const float offsets[4][2] = {{r, 0.0f}, {-r, 0.0f}, {0.0f, r}, {0.0f, -r}};
    for (const auto& o : offsets) {
        glVertex3f(x + o[0], y + o[1], z0);
        glVertex3f(x + o[0], y + o[1], z1);
    }
    glEnd();
}

// Each Z ray of the cutter with a hit as a red line: column (i, j) from
// origin + i t X' + j t Y', entry to exit along Z'.
void DrawZRays(const CORVACAMCutter& c, const float origin[3], const float X[3], const float Y[3], const float Z[3])
{
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (int32_t j = 0; j < c.m_nY; ++j)
        for (int32_t i = 0; i < c.m_nX; ++i) {
            const size_t ray = static_cast<size_t>(i + j * c.m_nX);
            // The bounds test comes first so that a raster with fewer entries than m_nX * m_nY is
            // not read past its end. An entry below m_fEmpty counts as no hit. The exit array is
            // read with the same index and no test of its own, so it must be as long as the entry
            // array.
            if (ray >= c.m_vZEntry.size() || c.m_vZEntry[ray] < c.m_fEmpty)
                continue;
            const float fi = static_cast<float>(i) * c.m_fResolution;
            const float fj = static_cast<float>(j) * c.m_fResolution;
            for (const float t : {c.m_vZEntry[ray], c.m_vZExit[ray]})
                glVertex3f(origin[0] + fi * X[0] + fj * Y[0] + t * Z[0], origin[1] + fi * X[1] + fj * Y[1] + t * Z[1],
                           origin[2] + fi * X[2] + fj * Y[2] + t * Z[2]);
        }
    glEnd();
}

}   // namespace

// Blends from red at the bottom through yellow at mid height to green at the top. With a grid from
// z = 0 to 20, mid and half are both 10: z = 5 gives (1, 0.5, 0) and z = 15 gives (0.5, 1, 0).
// Heights outside the grid are clamped to the end colours.
void CORVACAMObjGrid::GetHeightColour(float z, float rgb[3]) const
{
    const float mid = (m_fZMin + m_fZMax) / 2.0f;
    const float half = (m_fZMax - m_fZMin) / 2.0f;
    // A grid without height would divide by zero below. The negated test also catches NaN; both
    // get the middle colour, yellow.
    if (!(half > 0.0f)) {
        rgb[0] = rgb[1] = 1.0f;
        rgb[2] = 0.0f;
        return;
    }
    if (z < mid) {
        rgb[0] = 1.0f;
        rgb[1] = std::clamp((z - m_fZMin) / half, 0.0f, 1.0f);
    } else {
        rgb[0] = std::clamp((m_fZMax - z) / half, 0.0f, 1.0f);
        rgb[1] = 1.0f;
    }
    rgb[2] = 0.0f;
}

void CORVACAMObjGrid::DrawStockSurface(int colourMode)
{
    // Empty slabs mean that no surface has been built, so corners stored for a local change have
    // nothing to refer to and are dropped before the update. Otherwise the surface is brought up
    // to date only when moves have left corners. Both happen before glBegin, and a draw without
    // new moves reuses the slabs.
    if (m_vSlabs.empty()) {
        m_vChangedCorners.clear();
        UpdateSurface();
    } else if (!m_vChangedCorners.empty())
        UpdateSurface();
    glBegin(GL_TRIANGLES);
    for (const std::vector<float>& slab : m_vSlabs)
        for (size_t n = 0; n + 12 <= slab.size(); n += 12) {
            // One normal serves all three vertices, as GL keeps it current until the next call, so
            // the triangles are shaded flat.
            glNormal3fv(&slab[n + 9]);
            for (int q = 0; q < 3; ++q) {
                const float* p = &slab[n + 3 * static_cast<size_t>(q)];
                // In other modes no colour is set here, and the triangles take whatever colour is
                // current on entry.
                if (colourMode == 1) {
                    float rgb[3];
                    GetHeightColour(p[2], rgb);
                    glColor3fv(rgb);
                }
                glVertex3fv(p);
            }
        }
    glEnd();
}

void CORVACAMObjGrid::DrawNeedleBox(int axis, float u, float v, float lo, float hi, int colourMode)
{
    // Half the width of the box. Neighbouring needles are one resolution apart, so a gap of 0.4 *
    // resolution stays visible between them.
    const float w = 0.3f * m_fResolution;
    // Corner of the box in world coordinates from (along, across u, across v).
    const auto vertex = [&](float t, float du, float dv) {
        float p[3];
        // The two other axes are filled in ascending order: along X, u goes to y and v to z; along
        // Y, u goes to x and v to z; along Z, u goes to x and v to y. The normal below uses the
        // same mapping and must stay in step with it.
        p[axis] = t;
        p[axis == 0 ? 1 : 0] = u + du;
        p[axis == 2 ? 1 : 2] = v + dv;
        glVertex3fv(p);
    };
    const auto normal = [&](int along, float su, float sv) {
        float n[3];
        n[axis] = static_cast<float>(along);
        n[axis == 0 ? 1 : 0] = su;
        n[axis == 2 ? 1 : 2] = sv;
        glNormal3fv(n);
    };
    // Mode -1 draws the ends white like the sides; every other mode draws them red, which makes
    // the segment limits stand out.
    const bool red = colourMode != -1;
    glBegin(GL_QUADS);
    glColor3f(1.0f, red ? 0.0f : 1.0f, red ? 0.0f : 1.0f);
    for (const float end : {lo, hi}) {
        normal(end == lo ? -1 : 1, 0.0f, 0.0f);
        vertex(end, -w, -w), vertex(end, w, -w), vertex(end, w, w), vertex(end, -w, w);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    const float sides[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
    for (const auto& s : sides) {
        normal(0, s[0], s[1]);
        // Only the offset along the side's normal matters; the w chosen for the zero component is
        // not used by the branch taken below.
        const float du = s[0] != 0.0f ? s[0] * w : w;
        const float dv = s[1] != 0.0f ? s[1] * w : w;
        if (s[0] != 0.0f)
            vertex(lo, du, -w), vertex(hi, du, -w), vertex(hi, du, w), vertex(lo, du, w);
        else
            vertex(lo, -w, dv), vertex(hi, -w, dv), vertex(hi, w, dv), vertex(lo, w, dv);
    }
    glEnd();
}

void CORVACAMObjGrid::DrawNeedleFamily(int axis, int colourMode)
{
    // Needle n of a family lies at node (n % stride, n / stride) of its two
    // index axes: XY (i, j), YZ (j, k), ZX (k, i).
    const std::vector<CORVACAMNeedle>& needles = axis == 2 ? m_vXY : (axis == 0 ? m_vYZ : m_vZX);
    // The length of the family's fastest-running index. With m_nX = 4, XY needle 6 has i = 6 % 4 =
    // 2 and j = 6 / 4 = 1. Before the grid is set up the stride is 0, but the needle lists are
    // empty then and the division is not reached.
    const int32_t stride = axis == 2 ? m_nX : (axis == 0 ? m_nY : m_nZ);
    const float first[2] = {axis == 2 ? m_fXMin : (axis == 0 ? m_fYMin : m_fZMin),
                            axis == 2 ? m_fYMin : (axis == 0 ? m_fZMin : m_fXMin)};
    for (size_t n = 0; n < needles.size(); ++n) {
        const float a = first[0] + static_cast<float>(static_cast<int32_t>(n) % stride) * m_fResolution;
        const float b = first[1] + static_cast<float>(static_cast<int32_t>(n) / stride) * m_fResolution;
        for (const CORVACAMSegment& s : needles[n].segments) {
            // DrawNeedleBox takes the two coordinates across in x, y, z order.
            if (axis == 1)
                DrawNeedleBox(axis, b, a, s.lo, s.hi, colourMode);
            else
                DrawNeedleBox(axis, a, b, s.lo, s.hi, colourMode);
        }
    }
}

// The number passed on is the axis the needles run along, not the family's place in the list: 2
// for Z, 0 for X, 1 for Y.
void CORVACAMObjGrid::DrawNeedlesXY(int colourMode) { DrawNeedleFamily(2, colourMode); }

void CORVACAMObjGrid::DrawNeedlesYZ(int colourMode) { DrawNeedleFamily(0, colourMode); }

void CORVACAMObjGrid::DrawNeedlesZX(int colourMode) { DrawNeedleFamily(1, colourMode); }

void CORVACAMObjGrid::DrawSphere(const float centre[3], float radius)
{
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    gluSphere(q, radius, ToolSlices, ToolSlices / 2);
    glPopMatrix();
    gluDeleteQuadric(q);
}

void CORVACAMObjGrid::DrawCylinder(const float base[3], float radius, float height)
{
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    glPushMatrix();
    glTranslatef(base[0], base[1], base[2]);
    // The cylinder grows from the base towards +z and is open at both ends, so DrawTool closes the
    // top with DrawDisk.
    gluCylinder(q, radius, radius, height, ToolSlices, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

void CORVACAMObjGrid::DrawDisk(const float centre[3], float radius)
{
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    gluDisk(q, 0.0, radius, ToolSlices, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

void CORVACAMObjGrid::DrawTool(float length)
{
    // The radius starts at -1, which stands for no tool set yet.
    if (m_fToolRadius < 0.0f)
        return;
    const float r = m_fToolRadius;
    const float x = m_fPos[0], y = m_fPos[1], z = m_fPos[2];
    const float b = z + m_fToolLift;
    const float top = z + ToolTop;
    // The cutting part is limited to the drawn top. With z = 10, no lift and length 5, top is 25
    // and cut is 15: red from 10 to 15, blue from 15 to 25. With length 20, cut becomes 25 and the
    // blue part is left out.
    const float cut = std::min(b + length, top);
    if (cut < top) {
        glColor3f(0.0f, 0.0f, 1.0f);
        const float base[3] = {x, y, cut};
        const float lid[3] = {x, y, top};
        DrawCylinder(base, r, top - cut);
        DrawDisk(lid, r);
    }
    glColor3f(1.0f, 0.0f, 0.0f);
    if (b < cut) {
        const float base[3] = {x, y, b};
        DrawCylinder(base, r, cut - b);
        // The red lid is needed only when no blue part, which brings its own lid, sits above.
        if (top <= cut) {
            const float lid[3] = {x, y, cut};
            DrawDisk(lid, r);
        }
    }
    // The whole sphere is drawn; its upper half disappears inside the shaft of equal radius.
    if (b < top) {
        const float centre[3] = {x, y, b};
        DrawSphere(centre, r);
    }
}

void CORVACAMObjGrid::DrawToolOutline(float length)
{
    if (m_fToolRadius < 0.0f)
        return;
    // Without the depth test the outline shows through the stock, and without lighting the lines
    // keep their plain colours. Both states come back when the function returns.
    const ScopedCapability depth(GL_DEPTH_TEST, false);
    const ScopedCapability lighting(GL_LIGHTING, false);
    const float r = m_fToolRadius;
    const float x = m_fPos[0], y = m_fPos[1], z = m_fPos[2];
    const float top = z + ToolTop;
    const float cut = std::min(z + length, top);
    const float b = z + m_fToolLift;
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    if (cut < top) {
        glColor3f(0.0f, 0.0f, 1.0f);
        const float atTop[3] = {x, y, top}, atCut[3] = {x, y, cut};
        DrawArc(atTop, r, ex, ey, 101, 0.0f);
        DrawArc(atCut, r, ex, ey, 101, 0.0f);
        DrawVerticals(x, y, r, cut, top);
    }
    glColor3f(1.0f, 0.0f, 0.0f);
    if (b < cut) {
        const float atBall[3] = {x, y, b}, atCut[3] = {x, y, cut};
        DrawArc(atBall, r, ex, ey, 101, 0.0f);
        if (top <= cut)
            DrawArc(atCut, r, ex, ey, 101, 0.0f);
        DrawVerticals(x, y, r, b, cut);
    }
    if (b < top) {
        // Half circles below the ball centre, from angle pi to 2 pi.
        const float atBall[3] = {x, y, b};
        // From pi the arc starts at -r along the first axis, passes r below the centre at 3 pi / 2
        // and ends at +r. The second arc does the same in the y-z plane.
        DrawArc(atBall, r, ex, ez, 51, std::numbers::pi_v<float>);
        DrawArc(atBall, r, ey, ez, 51, std::numbers::pi_v<float>);
    }
}

void CORVACAMObjGrid::DrawCutter()
{
    const CORVACAMCutter& c = m_Cutter;
    // Distance from column 0 to the centre column, which is placed on the tool axis. With 21
    // columns at 0.5 mm the centre is column 10 and k is 5 mm. The same k is used for y, so the
    // raster must be centred alike in both directions.
    const float k = static_cast<float>((c.m_nX - 1) / 2) * c.m_fResolution;
    const float origin[3] = {m_fPos[0] - k, m_fPos[1] - k, m_fPos[2]};
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    DrawZRays(c, origin, ex, ey, ez);
    if (!m_vRotatedCutters.empty())
        DrawRotatedCutter();
}

void CORVACAMObjGrid::DrawRotatedCutter()
{
    if (m_vRotatedCutters.empty())
        return;
    // m_fAngle is in degrees, while GetRotatedCutter expects radians.
    const float rad = m_fAngle * std::numbers::pi_v<float> / 180.0f;
    const CORVACAMCutter& c = m_vRotatedCutters[static_cast<size_t>(GetRotatedCutter(rad))];
    // The frame uses the chosen cutter's own angle, not the tool's, because its rays were scanned
    // at that angle and the table holds only certain angles.
    const float ca = std::cos(c.m_fAngle), sa = std::sin(c.m_fAngle);
    // The raster frame turned by the cutter's angle, at the tool's position.
    const float origin[3] = {m_fPos[0] + c.m_fOX, m_fPos[1] + c.m_fOY, m_fPos[2] + c.m_fOZ};
    // A turn about X: at 90 degrees the raster's Y' points along +z and its Z' along -y.
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, ca, sa}, ez[3] = {0.0f, -sa, ca};
    DrawZRays(c, origin, ex, ey, ez);
    // The point size cannot be changed between glBegin and glEnd, so it is set before and put back
    // to GL's default of 1 afterwards. The large point marks the raster's origin.
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    glVertex3f(m_fPos[0] + c.m_fOX, m_fPos[1] + c.m_fOY, m_fPos[2] + c.m_fOZ);
    glEnd();
    glPointSize(1.0f);
}

void CORVACAMObjGrid::DrawCutPoints()
{
    std::vector<float> points;
    // This also clears the needles' changed flags, so drawing the points alters the grid's state.
    CollectCutPoints(points);
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_POINTS);
    // Testing n + 2 keeps an empty list or an incomplete last triple from being read.
    for (size_t n = 0; n + 2 < points.size(); n += 3)
        glVertex3fv(&points[n]);
    glEnd();
}
