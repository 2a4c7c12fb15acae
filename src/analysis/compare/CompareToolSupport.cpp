/*
 * Draws a measured object in its deviation colours, marks and describes a picked point, and
 * supplies the box, point count and field conversions around that. DrawColoredObject chooses by
 * the object's kind and passes the work to DeviationDrawing, except for unshaded meshes, which are
 * drawn here corner by corner. The functions keep no state of their own; the drawing ones work on
 * the current OpenGL context.
 */
#include "analysis/compare/CompareToolSupport.h"

#include <GL/gl.h>

#include <algorithm>

#include "analysis/compare/CNominalCompare.h"
#include "analysis/compare/DeviationDrawing.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::analysis::comparetools {
namespace {

// Unlit triangles in the vertices' colours.
void DrawMeshPlain(const CObjTriMesh& mesh, const std::vector<float>& rgb)
{
    const size_t vertices = mesh.m_vPoints.size();
    // The colours must cover the full vertex list, otherwise nothing is drawn. After this test 3 *
    // k + 2 lies inside rgb for each vertex index k below the vertex count.
    if (rgb.size() < 3 * vertices)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        for (const int v : {t.i0, t.i1, t.i2}) {
            if (v < 0 || static_cast<size_t>(v) >= vertices)
                continue;
            const size_t k = static_cast<size_t>(v);
            glColor3f(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]);
            const CORVAPt& p = mesh.m_vPoints[k];
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glPopAttrib();
}

}   // namespace

void DrawColoredObject(CORVAObject& object, const std::vector<float>& rgb, float pointSize, bool shaded)
{
    // The kind alone decides the cast, and nothing checks the class behind it, so a new case must
    // name the class that really belongs to its kind.
    switch (object.GetKind()) {
    case kindTriMesh: {
        auto& mesh = static_cast<CObjTriMesh&>(object);
        if (shaded) {
            DeviationDrawing::DrawMesh(mesh, rgb);
            // DrawMesh takes the diffuse colour of both faces from the vertex colours and has
            // popped its lighting state by now, so this grey has no effect on the mesh just drawn.
            const GLfloat back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
            glMaterialfv(GL_BACK, GL_DIFFUSE, back);
        } else {
            DrawMeshPlain(mesh, rgb);
        }
        break;
    }
    case kindPtCloud:
        DeviationDrawing::DrawCloud(static_cast<CObjPtCloud&>(object), rgb, pointSize);
        break;
    case kindPointCloud:
        DeviationDrawing::DrawCloud(static_cast<CObjPointCloud&>(object), rgb, pointSize);
        break;
    default:
        break;
    }
}

void DrawPickMarker(const float position[3], float pointSize)
{
    // The three bits cover all that is changed below: the enable flags, the point size and the
    // current colour.
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(pointSize);
    glColor3f(1.0f, 0.1f, 0.7f);
    glBegin(GL_POINTS);
    glVertex3fv(position);
    glEnd();
    glPopAttrib();
}

std::string PickText(const std::string& name, int index, float value, float radius)
{
    // The search radius takes part in deciding whether a value counts as undefined, so it must be
    // the one the values were computed with.
    if (CNominalCompare::IsUndefined(value, radius))
        return StrPrintf("Object %s, Point (idx: %i) distance to nominal: undefined", name.c_str(), index);
    return StrPrintf("Object %s, Point (idx: %i) distance to nominal: %f", name.c_str(), index,
                     static_cast<double>(value));
}

bool UnionOfBoxes(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin, float& yMax,
                  float& zMin, float& zMax)
{
    // The first non-null object sets all six outputs, so their incoming values play no part.
    // Without such an object they stay untouched and the result is false. For example, x ranges of
    // -1 to 2 and 0 to 5 give -1 to 5.
    bool any = false;
    for (const CORVAObject* o : objects) {
        if (!o)
            continue;
        float b[6];
        o->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        if (!any) {
            xMin = b[0];
            xMax = b[1];
            yMin = b[2];
            yMax = b[3];
            zMin = b[4];
            zMax = b[5];
            any = true;
            continue;
        }
        xMin = std::min(xMin, b[0]);
        xMax = std::max(xMax, b[1]);
        yMin = std::min(yMin, b[2]);
        yMax = std::max(yMax, b[3]);
        zMin = std::min(zMin, b[4]);
        zMax = std::max(zMax, b[5]);
    }
    return any;
}

int MeasuredPointCount(const CORVAObject& object)
{
    switch (object.GetKind()) {
    case kindPointCloud:
        return static_cast<const CObjPointCloud&>(object).GetNumPoints();
    case kindPtCloud:
        return static_cast<const CObjPtCloud&>(object).GetNumPoints();
    case kindTriMesh:
        return static_cast<const CObjTriMesh&>(object).GetNumPoints();
    default:
        return 0;
    }
}

bool ReadFloatField(const std::string& text, float& value) { return NumericLocale::ParseFloat(text, value); }

bool ReadIntField(const std::string& text, int& value) { return NumericLocale::ParseInt(text, value); }

// Goes through NumericLocale like the two readers above; the integer overload has no decimal
// separator to care for.
std::string FieldText(float value) { return NumericLocale::Format("%.4f", static_cast<double>(value)); }

std::string FieldText(int value) { return StrPrintf("%d", value); }

}   // namespace orvena::analysis::comparetools
