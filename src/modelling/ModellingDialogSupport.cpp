// Trackbar mappings, field reading and the area overlay of the 2D and 3D
// modelling dialogs.
#include "modelling/ModellingDialogSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "modelling/CORVAModellingCore.h"
#include "objects/CObjTriMesh.h"

namespace orvena::modelling {

namespace {

// Limits before the cast, because converting a double outside the range of int is undefined.
// SignedPositionFromValue uses it for infinities and NaN only.
int ClampPosition(double position)
{
    if (!(position > 0.0))   // also NaN
        return 0;
    if (position >= TrackbarMax)
        return TrackbarMax;
    return static_cast<int>(position);
}

// Unit normal of triangle a, b, c from the cross product of its edges at a. It points to the side
// from which the corners run counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). A
// triangle without area leaves n at zero instead of dividing by zero.
void FaceNormal(const float* a, const float* b, const float* c, float* n)
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            n[k] /= length;
}

}   // namespace

// The scale runs backwards: the maximum sits at position 0 and zero at TrackbarMax. With a maximum
// of 10, the value 2.5 lands at three quarters of TrackbarMax. Without a positive maximum the
// position is the one for zero.
int PositionFromValue(float value, float maximum)
{
    if (!(maximum > 0.0f))
        return TrackbarMax;
    // Truncated towards zero first, then limited, as an int conversion does.
    const double p = TrackbarMax - static_cast<double>(value) * TrackbarMax / maximum;
    // An infinite value gives an infinite p of the opposite sign, so +infinity ends at 0 like any
    // value above the maximum. NaN fails the comparison and also gives 0.
    if (!std::isfinite(p))
        return p > 0.0 ? TrackbarMax : 0;
    // The inner clamp keeps the cast within int for huge values; the outer one sets the trackbar's
    // limits.
    return std::clamp(static_cast<int>(std::trunc(std::clamp(p, -1e9, 1e9))), 0, TrackbarMax);
}

// Inverse of PositionFromValue, up to the fraction lost there by truncation. Positions outside the
// trackbar come out as 0 or the maximum.
float ValueFromPosition(int position, float maximum)
{
    if (!(maximum > 0.0f))
        return 0.0f;
    const float v = static_cast<float>(TrackbarMax - position) * maximum / TrackbarMax;
    return std::clamp(v, 0.0f, maximum);
}

// Maps -maximum..maximum onto the same backwards scale, with zero in the middle. For a maximum of
// 2, the value 1 gives (1 + 2) / 4, three quarters of the way down from TrackbarMax, so a quarter
// of it.
int SignedPositionFromValue(float value, float maximum)
{
    if (!(maximum > 0.0f))
        return TrackbarMax / 2;
    const double p = TrackbarMax - (static_cast<double>(value) + maximum) * TrackbarMax / (2.0 * maximum);
    if (!std::isfinite(p))
        return ClampPosition(p);
    return std::clamp(static_cast<int>(std::trunc(std::clamp(p, -1e9, 1e9))), 0, TrackbarMax);
}

float SignedValueFromPosition(int position, float maximum)
{
    if (!(maximum > 0.0f))
        return 0.0f;
    const float v = static_cast<float>(TrackbarMax - position) * 2.0f * maximum / TrackbarMax - maximum;
    return std::clamp(v, -maximum, maximum);
}

// On failure the caller's value stays as it was, which is why parsing goes into a local first.
// Infinity and NaN count as failures.
bool ReadReal(const std::string& text, float& value)
{
    float v = 0.0f;
    if (!NumericLocale::ParseFloat(text, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ReadInteger(const std::string& text, int& value)
{
    int v = 0;
    char rest = 0;
    // A leading integer as "%d" reads it; "12abc" reads 12.
    if (std::sscanf(text.c_str(), "%d%c", &v, &rest) < 1)
        return false;
    value = v;
    return true;
}

std::string FormatReal(float value) { return StrPrintf("%.2f", static_cast<double>(value)); }

std::string FormatInteger(int value) { return StrPrintf("%d", value); }

void DrawWorkingMesh(const CORVAModellingCore& core)
{
    CObjTriMesh* mesh = core.m_pWorkingMesh;
    if (!mesh)
        return;
    float base[4];
    core.GetBaseColor(base);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // With colour material on, the glColor call below sets the material, so the base colour also
    // shows under lighting. The pop restores the caller's state.
    glEnable(GL_COLOR_MATERIAL);
    glColor4fv(base);
    mesh->Draw(1, 0);
    glPopAttrib();
}

namespace {

// What both parts of the area overlay start from: the working mesh (null
// when it has no points: nothing to draw), its base colour, and while it
// lives the state they draw in (lit with vertex normals, depth tested,
// colour material), pushed and taken back at its end.
struct AreaDrawing {
    explicit AreaDrawing(const CORVAModellingCore& core) : mesh(core.m_pWorkingMesh)
    {
        // A null mesh tells the drawing functions to stop and the destructor that nothing was
        // pushed, so pushes and pops stay paired.
        if (!mesh || mesh->m_vPoints.empty()) {
            mesh = nullptr;
            return;
        }
        core.GetBaseColor(base);
        pointCount = static_cast<int>(mesh->m_vPoints.size());
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_NORMALIZE);
    }
    ~AreaDrawing()
    {
        if (mesh)
            glPopAttrib();
    }
    // A copy would pop the attribute stack a second time.
    AreaDrawing(const AreaDrawing&) = delete;
    AreaDrawing& operator=(const AreaDrawing&) = delete;

    const CObjTriMesh* mesh;
    float base[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int pointCount = 0;
};

}   // namespace

// Draws in one indexed call, in the base colour, the triangles whose tag is not 0 and which the
// filter accepts; an empty filter accepts all. Triangles with a corner index outside the points
// are left out.
void DrawAreaMeshRest(const CORVAModellingCore& core, const std::function<bool(size_t triangle)>& drawn)
{
    const AreaDrawing area(core);
    if (!area.mesh)
        return;
    const CObjTriMesh* mesh = area.mesh;
    const std::vector<CORVAPt>& points = mesh->m_vPoints;
    const int pointCount = area.pointCount;
    // The triangles the flood fill did not visit, from the mesh's own arrays.
    std::vector<uint32_t> indices;
    indices.reserve(mesh->m_vTriangles.size() * 3);
    for (size_t i = 0; i < mesh->m_vTriangles.size(); ++i) {
        const CORVAMeshTri& t = mesh->m_vTriangles[i];
        if (t.tag == 0 || t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= pointCount || t.i1 >= pointCount ||
            t.i2 >= pointCount || (drawn && !drawn(i)))
            continue;
        indices.push_back(static_cast<uint32_t>(t.i0));
        indices.push_back(static_cast<uint32_t>(t.i1));
        indices.push_back(static_cast<uint32_t>(t.i2));
    }
    glColor4fv(area.base);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // The arrays are read straight from the mesh's points, with the size of a point as stride.
    // Taking points[0] is valid because AreaDrawing gives no mesh when there are none.
    glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &points[0].x);
    glNormalPointer(GL_FLOAT, sizeof(CORVAPt), &points[0].nx);
    if (!indices.empty())
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    // Client array state is not covered by glPushAttrib, so it has to be switched off by hand.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The colour callback runs between glBegin and glEnd, so it may make only the GL calls allowed
// there. It must fill all four components, and it is called again for a vertex in each triangle
// that shares it.
void DrawAreaMeshArea(const CORVAModellingCore& core, const VertexColour& colour, bool displaced)
{
    const AreaDrawing area(core);
    if (!area.mesh)
        return;
    const std::vector<CORVAPt>& points = area.mesh->m_vPoints;
    const int pointCount = area.pointCount;
    const float* base = area.base;
    // The visited ones, vertex by vertex.
    const bool haveDisplaced = displaced && core.m_vDisplaced.size() == points.size();
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri* t : core.m_vAreaTriangles) {
        if (!t)
            continue;
        const int corners[3] = {t->i0, t->i1, t->i2};
        const float* at[3];
        float rgba[3][4];
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            const int v = corners[k];
            if (v < 0 || v >= pointCount) {
                valid = false;
                break;
            }
            const CORVAPt& p = points[static_cast<size_t>(v)];
            const bool inArea = p.tag == 0;
            // Points outside the area keep their own position and the base colour, so a triangle
            // on the border stays joined to the undisplaced surface.
            at[k] = inArea && haveDisplaced ? &core.m_vDisplaced[static_cast<size_t>(v)].x : &p.x;
            if (inArea) {
                colour(v, rgba[k]);
            } else {
                std::copy(base, base + 4, rgba[k]);
            }
        }
        // Skipped before any vertex is sent: a partial triangle would shift the grouping by threes
        // of all that follow.
        if (!valid)
            continue;
        float n[3];
        // The stored vertex normals belong to the undisplaced surface, so moved triangles are
        // shaded flat with their own normal.
        if (haveDisplaced)
            FaceNormal(at[0], at[1], at[2], n);
        for (int k = 0; k < 3; ++k) {
            if (haveDisplaced)
                glNormal3fv(n);
            else
                glNormal3fv(&points[static_cast<size_t>(corners[k])].nx);
            glColor4fv(rgba[k]);
            glVertex3fv(at[k]);
        }
    }
    glEnd();
}

void DrawLine(const float* from, const float* to, const float* rgb, float width)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    // Unlit, so the line shows exactly rgb whatever normal is current. The width is in pixels and
    // does not grow with zoom.
    glDisable(GL_LIGHTING);
    glLineWidth(width);
    glColor3fv(rgb);
    glBegin(GL_LINE_STRIP);
    glVertex3fv(from);
    glVertex3fv(to);
    glEnd();
    glPopAttrib();
}

void DrawPoint(const float* point, const float* rgb, float size)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // Unlit for the same reason as in DrawLine; depth testing stays as the caller set it.
    glDisable(GL_LIGHTING);
    glPointSize(size);
    glColor3fv(rgb);
    glBegin(GL_POINTS);
    glVertex3fv(point);
    glEnd();
    glPopAttrib();
}

}   // namespace orvena::modelling
