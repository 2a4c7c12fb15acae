/*
 * Runs the GLU tessellator on closed contours and turns what its callbacks report into a triangle
 * mesh or a set of outline loops. Both methods follow the same path: callbacks are registered,
 * GiveContours stores the coordinates and passes them on by index, and the callbacks collect
 * indices until gluTessEndPolygon returns. The polygon data pointer tells the callbacks where to
 * write: the object itself for triangles, a local BoundaryLoops for outlines. Points made where
 * contours cross join the same coordinate vector, so one index range covers input and new points.
 */
#include <GL/glu.h>

#include <cstdint>
#include <vector>

#include "mesh/meshing/CORVAMeshPolygon.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"

namespace {

// The tessellator's vertex data is the vertex's index in the coordinate
// vector, carried in the pointer itself.
void* IndexAsData(intptr_t index) { return reinterpret_cast<void*>(index); }

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData)
{
    auto* self = static_cast<CORVAMeshPolygonGLU*>(polygonData);
    self->m_vIndices.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(vertexData)));
}

// GLU calls this where edges cross or vertices coincide, and passes the index stored in outData to
// the vertex callback later. With 8 points stored, the new one makes 27 coordinates, and 27 / 3 -
// 1 gives index 8.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** outData,
                          void* polygonData)
{
    auto* self = static_cast<CORVAMeshPolygonGLU*>(polygonData);
    self->m_vCoords.insert(self->m_vCoords.end(), {coords[0], coords[1], coords[2]});
    *outData = IndexAsData(static_cast<intptr_t>(self->m_vCoords.size() / 3) - 1);
}

// The primitive type can be ignored because, with an edge flag callback registered, GLU sends
// nothing but separate triangles, not fans or strips.
void GLAPIENTRY OnBegin(GLenum /*type*/, void* /*polygonData*/) {}
void GLAPIENTRY OnEnd(void* /*polygonData*/) {}
void GLAPIENTRY OnError(GLenum /*error*/, void* /*polygonData*/) {}
// Registered so that the tessellator reports independent triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean /*flag*/, void* /*polygonData*/) {}

using TessCallback = void(GLAPIENTRY*)();

// Gives the contours to the tessellator, their points appended to coords (z
// 0 when flat), each vertex's data its index there. The tessellator copies
// each vertex's coordinates when it is given, so combined vertices appended
// later may move the vector.
void GiveContours(GLUtesselator* tess, const std::vector<const CObjPtCloud*>& contours, bool flat,
                  std::vector<double>& coords)
{
    size_t index = coords.size() / 3;
    // All points are stored before the first one is handed over, so combined vertices get indices
    // after those of every contour.
    for (const CObjPtCloud* contour : contours)
        for (const CORVAPt& p : contour->m_vPoints)
            coords.insert(coords.end(), {p.x, p.y, flat ? 0.0 : p.z});
    // The index runs on across contours: after one of 4 points, the next starts at index 4,
    // coordinate 12.
    for (const CObjPtCloud* contour : contours) {
        gluTessBeginContour(tess);
        for (size_t k = 0; k < contour->m_vPoints.size(); ++k, ++index)
            gluTessVertex(tess, &coords[3 * index], IndexAsData(static_cast<intptr_t>(index)));
        gluTessEndContour(tess);
    }
}

// The loops of a boundary-only run: coordinates by index, as in the
// triangulation, and the indices of each loop.
struct BoundaryLoops {
    std::vector<double> coords;
    std::vector<std::vector<int32_t>> loops;
};

void GLAPIENTRY OnLoopBegin(GLenum /*type*/, void* polygonData)
{
    static_cast<BoundaryLoops*>(polygonData)->loops.emplace_back();
}

void GLAPIENTRY OnLoopVertex(void* vertexData, void* polygonData)
{
    auto* self = static_cast<BoundaryLoops*>(polygonData);
    // A vertex arriving before any loop was opened is dropped, since back() on an empty vector is
    // undefined.
    if (!self->loops.empty())
        self->loops.back().push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(vertexData)));
}

void GLAPIENTRY OnLoopCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** outData,
                              void* polygonData)
{
    auto* self = static_cast<BoundaryLoops*>(polygonData);
    // The z value keeps three coordinates per vertex, which the index calculation relies on.
    self->coords.insert(self->coords.end(), {coords[0], coords[1], 0.0});
    *outData = IndexAsData(static_cast<intptr_t>(self->coords.size() / 3) - 1);
}

}   // namespace

CORVAMeshPolygonGLU::CORVAMeshPolygonGLU() = default;

CORVAMeshPolygonGLU::~CORVAMeshPolygonGLU() = default;

int CORVAMeshPolygonGLU::TessellateContours(const std::vector<const CObjPtCloud*>& contours, CObjTriMesh& mesh)
{
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return -1;
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&OnError));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&OnEdgeFlag));

    gluTessBeginPolygon(tess, this);
    // The vectors are members and still hold the previous call's result; GiveContours numbers from
    // their current size, so they must be empty for indices to start at 0.
    m_vCoords.clear();
    m_vIndices.clear();
    GiveContours(tess, contours, false, m_vCoords);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    const size_t vertices = m_vCoords.size() / 3;
    // Triangle indices count from 0 and get no offset, which is why the mesh has to be empty:
    // otherwise index 0 would mean a point already there.
    mesh.m_vPoints.reserve(mesh.m_vPoints.size() + vertices);
    for (size_t i = 0; i < vertices; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(m_vCoords[3 * i]);
        p.y = static_cast<float>(m_vCoords[3 * i + 1]);
        p.z = static_cast<float>(m_vCoords[3 * i + 2]);
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + m_vIndices.size() / 3);
    // Every three successive indices form a triangle. Comparing i + 2 skips an incomplete last
    // group and avoids the unsigned wrap that size() - 2 would give on an empty vector.
    for (size_t i = 0; i + 2 < m_vIndices.size(); i += 3)
        mesh.m_vTriangles.emplace_back(m_vIndices[i], m_vIndices[i + 1], m_vIndices[i + 2]);
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

int CORVAMeshPolygonGLU::UniteContours(const std::vector<const CObjPtCloud*>& contours,
                                       std::vector<CObjPtCloud>& outlines)
{
    // Emptied before the tessellator is created, so a failed call also leaves no old outlines
    // behind.
    outlines.clear();
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return -1;
    // The loop callbacks cast the polygon data to BoundaryLoops and must go with the &loops passed
    // below; OnEnd and OnError ignore it and can be shared.
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&OnLoopVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&OnLoopCombine));
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&OnLoopBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&OnError));
    // Where two counter-clockwise squares overlap the winding is 2, so the overlap is inside and
    // its inner edges vanish. A clockwise square within a counter-clockwise one gives 1 - 1 = 0, a
    // hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
    // Without a fixed normal GLU fits one and picks its sign so that the total signed area is not
    // negative, which would make a lone clockwise contour count as positive.
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    BoundaryLoops loops;
    gluTessBeginPolygon(tess, &loops);
    GiveContours(tess, contours, true, loops.coords);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    outlines.reserve(loops.loops.size());
    for (const std::vector<int32_t>& loop : loops.loops) {
        CObjPtCloud& outline = outlines.emplace_back();
        outline.m_vPoints.reserve(loop.size());
        for (const int32_t i : loop) {
            CORVAPt p;
            p.x = static_cast<float>(loops.coords[3 * static_cast<size_t>(i)]);
            p.y = static_cast<float>(loops.coords[3 * static_cast<size_t>(i) + 1]);
            outline.m_vPoints.push_back(p);
        }
        outline.ComputeBoundingBox();
    }
    return 0;
}
