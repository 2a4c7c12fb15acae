/*
 * Compares the directions of two mesh triangles through their unit normals. OnObjectPicked filters
 * the pick, gets the normal from UnitNormal and appends index, position and normal to three
 * vectors that must grow and be cleared together, because Draw walks them with one index. The
 * first accepted pick reports its normal, the second the angle. A rejected pick returns before any
 * of this state changes.
 */
#include "analysis/inspection/CEditNrvAngleDlg.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CObjTriMesh.h"

namespace tools = orvena::document::tools;

namespace {

constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

// The triangle's stored unit normal, or the one of its corners when none is
// stored; false for a degenerate triangle.
bool UnitNormal(const CObjTriMesh& mesh, const CORVAMeshTri& t, float n[3])
{
    n[0] = t.nx;
    n[1] = t.ny;
    n[2] = t.nz;
    float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The negated comparison also catches NaN, which fails every ordered test; isfinite adds the
    // infinite lengths.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        const int count = mesh.GetNumPoints();
        // The corner indices are checked before they are used, since they index the point vector
        // directly.
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= count || t.i1 >= count || t.i2 >= count)
            return false;
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product of the edges a-b and a-c; its direction follows the corner order.
        // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), while corners on one line give length 0
        // and are rejected below.
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
    }
    // A stored normal is rescaled here too, so one that is not exactly of unit length still leaves
    // as a unit vector.
    for (int k = 0; k < 3; ++k)
        n[k] /= length;
    return true;
}

}   // namespace

CEditNrvAngleDlg::CEditNrvAngleDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    tools::SetStatus(m_pApp, tools::LoadString(m_pApp, tools::PickHintString, tools::PickHintText), 1);
}

void CEditNrvAngleDlg::OnObjectPicked(CORVAObject* object, int, int triangle, const float p[3], int)
{
    const auto* mesh = dynamic_cast<const CObjTriMesh*>(object);
    // The cast yields null for a null object as well as for one that is not a mesh, so one test
    // covers both.
    if (!mesh || triangle < 0 || triangle >= mesh->GetNumTriangles())
        return;
    float n[3];
    if (!UnitNormal(*mesh, mesh->m_vTriangles[static_cast<size_t>(triangle)], n))
        return;
    // The old pair goes only once the new pick has been accepted, so a failed third click leaves
    // the shown angle in place.
    if (triangles.size() >= 2) {
        triangles.clear();
        positions.clear();
        normals.clear();
    }
    triangles.push_back(triangle);
    positions.insert(positions.end(), p, p + 3);
    normals.insert(normals.end(), n, n + 3);
    if (triangles.size() == 1) {
        readout = StrPrintf("Triangle %d, normal: %.5f / %.5f / %.5f", triangle, static_cast<double>(n[0]),
                            static_cast<double>(n[1]), static_cast<double>(n[2]));
        if (m_pMonitor)
            m_pMonitor->Log(readout + "\n");
        return;
    }
    // The second normal starts at element 3, as each pick adds three floats. The result is taken
    // as radians: 1.5708 becomes about 90. Parallel normals that point the same way give 0.
    const float angle = m_pMathCore->AngleBetweenVectors(&normals[0], &normals[3]) * kDegreesPerRadian;
    readout = StrPrintf("Angle between triangles: %.5f", static_cast<double>(angle));
}

void CEditNrvAngleDlg::Draw()
{
    if (!triangles.empty()) {
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        const float base = tools::DefaultPointSize(m_pApp);
        for (size_t i = 0; i < triangles.size(); ++i) {
            const float* p = &positions[3 * i];
            const float* n = &normals[3 * i];
            glColor3f(0.0f, 1.0f, 0.0f);
            glPointSize(base + 5.0f);
            glBegin(GL_POINTS);
            glVertex3fv(p);
            glEnd();
            glColor3f(0.0f, 1.0f, 1.0f);
            glLineWidth(2.0f);
            glBegin(GL_LINES);
            glVertex3fv(p);
            glVertex3f(p[0] + 2.0f * n[0], p[1] + 2.0f * n[1], p[2] + 2.0f * n[2]);
            glEnd();
        }
        glPopAttrib();
    }
    DrawStatusBanner(readout);
}
