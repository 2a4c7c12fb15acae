/*
 * Sends points and triangles with one colour triple each to OpenGL. The functions first limit the
 * count to the elements that have both a position and a complete triple, and return early when
 * nothing is left. Meshes go through BuildIndices, which filters the triangles in parallel before
 * the indexed draw; record clouds and mesh vertices share DrawRecordPoints. Server attributes are
 * pushed and popped around the drawing, and client arrays are switched off by hand. DrawObject
 * picks one of these by the object's kind.
 */
#include "analysis/compare/DeviationDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Index lists are built in blocks of this many triangles, counted first so
// that every thread knows where its block's indices go.
constexpr size_t Block = 16384;
// At most 2^24 triangles per glDrawElements (GLsizei counts).
constexpr size_t MaxIndices = size_t(3) << 24;

// The corners of every triangle whose three corners have a position and a
// colour, in triangle order.
void BuildIndices(const CObjTriMesh& mesh, size_t vertices, std::vector<uint32_t>& indices)
{
    const std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;
    const size_t n = tris.size();
    // Rounds up, so a partly filled last block counts too: 40000 triangles give 3 blocks, the last
    // one holding triangles 32768 to 39999.
    const size_t blocks = (n + Block - 1) / Block;
    // Both passes below use this same test. If they differed, a block would write more or fewer
    // indices than were counted for it.
    auto valid = [vertices](const CORVAMeshTri& t) {
        return t.i0 >= 0 && t.i1 >= 0 && t.i2 >= 0 && static_cast<size_t>(t.i0) < vertices &&
               static_cast<size_t>(t.i1) < vertices && static_cast<size_t>(t.i2) < vertices;
    };
    // Slot b + 1 receives the count of block b while slot 0 stays 0, so the running sum turns
    // counts into start offsets. Counts of 5, 0 and 7 become 0, 5, 5, 12, and the last entry is
    // the total.
    std::vector<size_t> start(blocks + 1, 0);
    const int threads = orvena::objects::MeshLoopThreads(n, orvena::objects::LoopGrain::TriangleNormals);
    const int64_t blocks64 = static_cast<int64_t>(blocks);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks64; ++b) {
        const size_t first = static_cast<size_t>(b) * Block, last = std::min(n, first + Block);
        size_t count = 0;
        for (size_t t = first; t < last; ++t)
            count += valid(tris[t]) ? 1 : 0;
        // Each block writes a slot of its own, so the threads need no lock.
        start[static_cast<size_t>(b) + 1] = count;
    }
    for (size_t b = 0; b < blocks; ++b)
        start[b + 1] += start[b];
    // The full size is set before the second parallel loop, because the threads keep raw pointers
    // into this buffer and a later resize could move it.
    indices.resize(3 * start.back());
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t b = 0; b < blocks64; ++b) {
        const size_t first = static_cast<size_t>(b) * Block, last = std::min(n, first + Block);
        // Block b fills the stretch from 3 * start[b] up to 3 * start[b + 1], which keeps the
        // triangle order whatever the number of threads.
        uint32_t* out = indices.data() + 3 * start[static_cast<size_t>(b)];
        for (size_t t = first; t < last; ++t) {
            const CORVAMeshTri& tri = tris[t];
            if (!valid(tri))
                continue;
            *out++ = static_cast<uint32_t>(tri.i0);
            *out++ = static_cast<uint32_t>(tri.i1);
            *out++ = static_cast<uint32_t>(tri.i2);
        }
    }
}

void DrawRecordPoints(const std::vector<CORVAPt>& points, const std::vector<float>& rgb, float pointSize)
{
    // Extra points or an incomplete last triple are ignored. The early return also keeps points[0]
    // below from being read in an empty vector.
    const size_t n = std::min(points.size(), rgb.size() / 3);
    if (n == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glPointSize(pointSize);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Positions sit inside larger records, hence the stride of a whole CORVAPt; the colours are
    // tightly packed and take stride 0.
    glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &points[0].x);
    glColorPointer(3, GL_FLOAT, 0, rgb.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(n));
    // glPushAttrib does not save client array state, so the arrays are disabled here. Left on,
    // they would make a later array draw read pointers that may have expired.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

}   // namespace

namespace DeviationDrawing {

void DrawMesh(const CObjTriMesh& mesh, const std::vector<float>& rgb)
{
    // Vertices beyond the colours count as missing, and BuildIndices then drops the triangles that
    // use them.
    const size_t vertices = std::min(mesh.m_vPoints.size(), rgb.size() / 3);
    if (vertices == 0)
        return;
    std::vector<uint32_t> indices;
    BuildIndices(mesh, vertices, indices);
    if (indices.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glShadeModel(GL_SMOOTH);
    // The faces and parameter are chosen before colour material is enabled. In the other order the
    // current colour would at once be written into the default ambient and diffuse material.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const CORVAPt* pts = mesh.m_vPoints.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(CORVAPt), &pts[0].x);
    glNormalPointer(GL_FLOAT, sizeof(CORVAPt), &pts[0].nx);
    glColorPointer(3, GL_FLOAT, 0, rgb.data());
    // MaxIndices is a multiple of 3, so a cut between two draws falls between two triangles.
    // Indices count from the start of the arrays, so the pointers set above serve for each part.
    for (size_t i = 0; i < indices.size(); i += MaxIndices)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(std::min(MaxIndices, indices.size() - i)), GL_UNSIGNED_INT,
                       indices.data() + i);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

void DrawMeshVertices(const CObjTriMesh& mesh, const std::vector<float>& rgb, float pointSize)
{
    DrawRecordPoints(mesh.m_vPoints, rgb, pointSize);
}

void DrawCloud(const CObjPtCloud& cloud, const std::vector<float>& rgb, float pointSize)
{
    DrawRecordPoints(cloud.m_vPoints, rgb, pointSize);
}

void DrawCloud(const CObjPointCloud& cloud, const std::vector<float>& rgb, float pointSize)
{
    const size_t n = std::min(static_cast<size_t>(cloud.GetNumPoints()), rgb.size() / 3);
    if (n == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glPointSize(pointSize);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < n; ++i) {
        // These points are reached one at a time through GetPoint rather than as an array of
        // records, so they are sent in immediate mode.
        const CORVAPoint* p = cloud.GetPoint(static_cast<int>(i));
        glColor3fv(&rgb[3 * i]);
        glVertex3f(p->x, p->y, p->z);
    }
    glEnd();
    glPopAttrib();
}

void DrawObject(CORVAObject& object, const std::vector<float>& rgb, float pointSize, bool shaded)
{
    // An unshaded mesh appears as vertex points here, whereas DrawColoredObject in the compare
    // tools' support code draws it as flat-coloured triangles.
    switch (object.GetKind()) {
    case 1:
        DrawCloud(static_cast<const CObjPtCloud&>(object), rgb, pointSize);
        break;
    case 2:
        if (shaded)
            DrawMesh(static_cast<const CObjTriMesh&>(object), rgb);
        else
            DrawMeshVertices(static_cast<const CObjTriMesh&>(object), rgb, pointSize);
        break;
    case 17:
        DrawCloud(static_cast<const CObjPointCloud&>(object), rgb, pointSize);
        break;
    default:
        break;
    }
}

}   // namespace DeviationDrawing
