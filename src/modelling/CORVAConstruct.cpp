/*
 * Turns a text into outline polygons, a flat triangle mesh of bounded edge length, or an extruded
 * solid. The flat and solid paths both scale the glyph outlines first, tessellate them together,
 * cut the result into connected parts and flip the edges of the parts one by one. The flat path
 * then refines the joined parts, while the solid path gives them a back face and side walls.
 * Finished geometry is appended to the caller's mesh, whose bounding box, edges and normals are
 * rebuilt afterwards.
 */
#include "modelling/CORVAConstruct.h"

#include <algorithm>
#include <new>
#include <utility>

#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/TextPath.h"
#include "objects/CObjTriMesh.h"

namespace {

// The lettering's parts: edge-connected pieces of the tessellation, owned
// here and deleted on every way out.
struct MeshParts {
    // Owning raw pointers: the copy operations are deleted because two holders would delete the
    // same meshes twice.
    std::vector<CObjTriMesh*> parts;
    MeshParts() = default;
    MeshParts(const MeshParts&) = delete;
    MeshParts& operator=(const MeshParts&) = delete;
    ~MeshParts()
    {
        for (CObjTriMesh* part : parts)
            delete part;
    }
};

// Tessellates the outlines into `mesh` (odd winding rule), splits single
// vertex connections and cuts the result into parts, emptying the mesh.
int TessellateIntoParts(const std::vector<CObjPtCloud>& polygons, CObjTriMesh& mesh, MeshParts& parts)
{
    // Borrowed pointers into polygons, which must not change until the tessellation is done.
    std::vector<const CObjPtCloud*> contours;
    contours.reserve(polygons.size());
    for (const CObjPtCloud& polygon : polygons)
        contours.push_back(&polygon);
    // The contours go in with one call so that they can cut holes in one another: a point inside
    // both outlines of an "o" has an even winding number and stays empty.
    CORVAMeshPolygonGLU tessellator;
    if (tessellator.TessellateContours(contours, mesh) != 0)
        return -1;
    CORVAMeshFunc func;
    func.ClearSingleVertexConnections(mesh, mesh);
    func.SplitIntoParts(mesh, parts.parts, 0);
    mesh.Clear();
    return 0;
}

// The text's outline polygons at the height, tessellated and cut into parts
// (in a mesh of its own, so that the caller's stays untouched).
int TessellateText(CORVAConstruct& construct, const std::string& text, float height, MeshParts& parts)
{
    std::vector<CObjPtCloud> polygons;
    if (construct.CreateTextPolygons(text, height, polygons) != 0)
        return -1;
    CObjTriMesh scratch;
    return TessellateIntoParts(polygons, scratch, parts);
}

}   // namespace

// Bottom left of the lettering lands at the origin and its full vertical extent, descenders
// included, becomes height. Where glyphs is given, it receives one entry per outline added, in the
// same order. A text that yields no outline, such as blanks alone, gives -1 when polygons came in
// empty.
int CORVAConstruct::CreateTextPolygons(std::string text, float height, std::vector<CObjPtCloud>& polygons,
                                       std::vector<int>* glyphs)
{
    try {
        std::vector<orvena::modelling::TextPathPoint> path;
        if (orvena::modelling::BuildTextPath(text, TextFontFace, TextCellHeight, path) != 0)
            return -1;

        // A figure's last point closes it onto its first: dropped, and the
        // figure reversed, which turns the y-down path's outer outlines
        // counter-clockwise once y is negated.
        CObjPtCloud current;
        int currentGlyph = 0;
        const auto closeFigure = [&] {
            // Also covers the call made at the very first move-to, when no figure has been
            // collected yet.
            if (current.GetNumPoints() < 2)
                return;
            current.m_vPoints.pop_back();
            current.ReverseOrder();
            polygons.push_back(current);
            if (glyphs)
                glyphs->push_back(currentGlyph);
        };
        float minX = 0.0f, minY = 0.0f, maxY = 0.0f;
        // The first point seeds the bounds; starting from the zeros would pull the origin into
        // them and shift a text whose outlines begin at x = 3.
        bool firstPoint = true;
        for (const orvena::modelling::TextPathPoint& p : path) {
            if (p.type == orvena::modelling::PathMoveTo) {
                // Must come before currentGlyph changes, since the finished figure is recorded
                // under the glyph it belongs to.
                closeFigure();
                current.Clear();
                currentGlyph = p.glyph;
            }
            CORVAPt point;
            point.x = static_cast<float>(p.x);
            point.y = static_cast<float>(-p.y);
            current.m_vPoints.push_back(point);
            if (firstPoint) {
                minX = point.x;
                minY = point.y;
                maxY = point.y;
                firstPoint = false;
            } else {
                minX = std::min(minX, point.x);
                minY = std::min(minY, point.y);
                maxY = std::max(maxY, point.y);
            }
        }
        // No move-to follows the last figure, so it is stored here.
        closeFigure();

        const float extent = maxY - minY;
        if (extent > 0.0f) {
            // One factor serves x and y, which keeps the proportions. With height 10 and y from -2
            // to 6 the scale is 1.25, so -2 maps to 0 and 6 to 10.
            const float scale = height / extent;
            for (CObjPtCloud& polygon : polygons) {
                for (CORVAPt& point : polygon.m_vPoints) {
                    point.x = (point.x - minX) * scale;
                    point.y = (point.y - minY) * scale;
                }
                polygon.ComputeBoundingBox();
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return polygons.empty() ? -1 : 0;
}

int CORVAConstruct::CreateTextMesh(const std::string& text, float height, CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud> polygons;
    if (CreateTextPolygons(text, height, polygons) != 0)
        return -1;
    // The edge limit follows the text size: lettering 20 high gets edges of at most 2.
    return MeshTextOutlines(polygons, height / 10.0f, mesh);
}

// The caller's mesh is first touched once the refinement has succeeded, so a -1 leaves it as it
// was.
int CORVAConstruct::MeshTextOutlines(const std::vector<CObjPtCloud>& polygons, float maxEdge, CObjTriMesh& mesh)
{
    MeshParts parts;
    CObjTriMesh tessellated;
    if (TessellateIntoParts(polygons, tessellated, parts) != 0)
        return -1;
    CObjTriMesh scratch;
    CORVADelaunay delaunay;
    for (CObjTriMesh* part : parts.parts) {
        if (delaunay.FlipToDelaunay(*part, CORVADelaunay::CriterionMaxMinAngle, *part) < 0)
            return -1;
        scratch.AppendMesh(*part);
    }
    // Border edges are cut too: the outline of the lettering comes out in
    // pieces no longer than maxEdge.
    CObjTriMesh refined;
    CORVARefineMesh refiner;
    if (refiner.SplitLongEdgesParallel(scratch, refined, maxEdge, 0) != 0)
        return -1;
    mesh.AppendMesh(refined);
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

int CORVAConstruct::CreateTextSolid(const std::string& text, float height, float depth, float backScale,
                                    CObjTriMesh& mesh)
{
    // Tessellated apart from the caller's mesh, so that what it holds stays
    // and the parts are appended to it.
    MeshParts parts;
    if (TessellateText(*this, text, height, parts) != 0)
        return -1;
    CORVADelaunay delaunay;
    int result = 0;
    for (CObjTriMesh* part : parts.parts) {
        if (delaunay.FlipToDelaunay(*part, CORVADelaunay::CriterionMaxMinAngle, *part) < 0) {
            result = -1;
            break;
        }
        // Extruded part by part, so backScale shrinks or widens the back of a separate piece about
        // its own centre, not about that of the whole text. A depth of zero or less leaves the
        // flat face.
        if (depth > 0.0f)
            ExtrudeFaceMesh(*part, depth, backScale);
        mesh.AppendMesh(*part);
    }
    if (result != 0)
        return -1;
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}

// Expects an open face mesh and closes it towards -z. Back vertex N + v is the counterpart of
// front vertex v, and the triangles end up in the order front (0 to T - 1), back (T to 2T - 1),
// walls.
int CORVAConstruct::ExtrudeFaceMesh(CObjTriMesh& mesh, float depth, float backScale)
{
    const int32_t N = mesh.GetNumPoints();
    const int32_t T = mesh.GetNumTriangles();
    CObjTriMesh back(mesh);
    float centre[3];
    back.GetCenter(centre);
    for (CORVAPt& p : back.m_vPoints) {
        p.x = (p.x - centre[0]) * backScale + centre[0];
        p.y = (p.y - centre[1]) * backScale + centre[1];
        p.z = p.z - depth;
    }

    // The loops have to be taken before the back is appended, while the mesh holds the front alone
    // and its tags refer to front triangles.
    mesh.RebuildMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    boundaries.GetPartBoundaries(mesh, loops);
    // A loop point names its vertex as corner (tag mod 3) of triangle (tag div 3).
    std::vector<std::vector<int32_t>> loopVertices;
    loopVertices.reserve(loops.size());
    for (CObjPtCloud* loop : loops) {
        std::vector<int32_t>& vertices = loopVertices.emplace_back();
        // For example, tag 14 is corner 2 of triangle 4.
        for (const CORVAPt& p : loop->m_vPoints)
            vertices.push_back(mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3));
        delete loop;
    }

    mesh.AppendMesh(back);
    for (const std::vector<int32_t>& vertices : loopVertices) {
        const size_t n = vertices.size();
        for (size_t j = 0; j < n; ++j) {
            const int32_t a = vertices[j], b = vertices[(j + 1) % n];
            // Two triangles per border edge, wound b to a against a front triangle that runs a to
            // b. With N = 4, a = 0 and b = 1 they are (1, 0, 5) and (5, 0, 4). The modulo above
            // joins the last loop vertex to the first.
            for (const CORVAMeshTri& wall : {CORVAMeshTri(b, a, N + b), CORVAMeshTri(N + b, a, N + a)}) {
                mesh.m_vTriangles.push_back(wall);
                float normal[3];
                mesh.ComputeTriangleNormalAt(mesh.GetNumTriangles() - 1, normal);
                CORVAMeshTri& added = mesh.m_vTriangles.back();
                added.nx = normal[0];
                added.ny = normal[1];
                added.nz = normal[2];
            }
        }
    }
    // The back is still a copy facing the same way as the front; swapping two corners turns its
    // winding outwards, and the stored normals have to follow.
    for (int32_t t = T; t < 2 * T; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        std::swap(tri.i1, tri.i2);
        tri.nx = -tri.nx;
        tri.ny = -tri.ny;
        tri.nz = -tri.nz;
    }
    for (int32_t v = N; v < 2 * N; ++v) {
        CORVAPt& p = mesh.m_vPoints[v];
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
    }
    mesh.ComputeBoundingBox();
    // The edges built above describe the front alone, so they are dropped together with the grid
    // and the cached lengths and centre. A caller that needs edges rebuilds them, as
    // CreateTextSolid does.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    mesh.m_bCenterValid = 0;
    return 0;
}
