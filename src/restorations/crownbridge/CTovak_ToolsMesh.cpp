// Meshing of shape clouds: a fan around each apex and two triangles per grid
// cell between neighbouring rings, without any search; and the command.

#include <memory>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// Display mode "shaded with extras".
constexpr int ShadedWithExtras = 14;

// The grid the pattern needs: M meridians, at least minRings rings, M·P points.
bool FitsPattern(const CObjPtCloud& shape, int minRings)
{
    // The product is taken in 64 bits, as two 16-bit counts can exceed an int. The exact match
    // with the point count is what lets the callers compute indices from M and P without further
    // checks.
    const long long M = CTovak_Tools::GetMeridianCount(shape);
    const long long P = CTovak_Tools::GetRingCount(shape);
    return M >= 3 && P >= minRings && M * P == shape.GetNumPoints();
}

void AddTriangle(CObjTriMesh& mesh, int a, int b, int c) { mesh.m_vTriangles.emplace_back(a, b, c); }

}   // namespace

// Packs the ring into the upper 16 bits and the meridian into the lower ones. With M = 72, point
// 150 is ring 2, meridian 6, and gets 2 * 65536 + 6 = 131078. M must not be 0; the callers make
// sure of that through FitsPattern.
void CTovak_Tools::TagShapeGrid(CObjPtCloud& shape)
{
    const int M = GetMeridianCount(shape);
    const int N = shape.GetNumPoints();
    for (int i = 0; i < N; ++i)
        shape.m_vPoints[static_cast<size_t>(i)].tag = (i / M) * 65536 + i % M;
}

// Joins two neighbouring rings, given by the index of their first vertices, with 2 * meridians
// triangles. Both variants cut a cell along the same diagonal, from next + k to cur + k1. They
// differ in order: a connector completes the cell just begun, the other variant the cell before
// it. With 4 meridians, cur 1 and next 5, step 0 adds (1, 5, 2) and then (5, 6, 2) or (1, 8, 5).
void CTovak_Tools::AddStrip(CObjTriMesh& mesh, int cur, int next, int meridians, bool connector)
{
    for (int k = 0; k < meridians; ++k) {
        const int k1 = (k + 1) % meridians;
        // Adding meridians - 1 instead of subtracting 1 keeps the remainder from going negative at
        // k = 0.
        const int k0 = (k + meridians - 1) % meridians;
        AddTriangle(mesh, cur + k, next + k, cur + k1);
        if (connector)
            AddTriangle(mesh, next + k, next + k1, cur + k1);
        else
            AddTriangle(mesh, cur + k, next + k0, next + k);
    }
}

// Runs after the last triangle is in, since edges and normals depend on the triangles. Handing
// over the raster lets the border functions ask the mesh for its meridian and ring counts, so they
// must come after this call.
void CTovak_Tools::FinishShapeMesh(CObjTriMesh& mesh, const CObjPtCloud& shape)
{
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    mesh.m_nScanGridSize = shape.m_nScanGridSize;
}

// The first ring of a stump shrinks to the apex, so vertex 0 stands for M cloud points and ring r
// starts at vertex 1 + (r - 1) * M. A cloud of 72 by 100 gives 99 * 72 + 1 = 7129 vertices and 72
// + 2 * 72 * 98 = 14184 triangles. The mesh must arrive empty, because the indices count from 0.
int CTovak_Tools::MeshStump(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border)
{
    if (!FitsPattern(shape, 2))
        return -1;
    const int M = GetMeridianCount(shape);
    const int P = GetRingCount(shape);
    const int N = shape.GetNumPoints();
    TagShapeGrid(shape);
    mesh.ReserveTrianglesAndPoints(M + 2 * M * (P - 2), (P - 1) * M + 1);
    mesh.AddVertex(shape.m_vPoints[0]);
    for (int i = M; i < N; ++i)
        mesh.AddVertex(shape.m_vPoints[static_cast<size_t>(i)]);
    // The fan around the apex; its last triangle closes back to vertex 1.
    for (int i = 1; i <= M; ++i)
        AddTriangle(mesh, 0, i, i == M ? 1 : i + 1);
    // With only two rings there is no strip and the fan is the whole mesh.
    for (int r = 1; r <= P - 2; ++r)
        AddStrip(mesh, 1 + (r - 1) * M, 1 + r * M, M, false);
    FinishShapeMesh(mesh, shape);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Meshing stump: %d points and %d triangles\n", mesh.GetNumPoints(),
                              mesh.GetNumTriangles());
    GetStumpBorder(mesh, border);
    return 0;
}

// Both end rings of a pontic shrink to one vertex, the top first and the bottom last. A cloud of
// 72 by 100 gives 98 * 72 + 2 = 7058 vertices and 144 + 2 * 72 * 97 = 14112 triangles. As with the
// stump, the mesh must arrive empty.
int CTovak_Tools::MeshPontic(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border)
{
    if (!FitsPattern(shape, 3))
        return -1;
    const int M = GetMeridianCount(shape);
    const int P = GetRingCount(shape);
    const int N = shape.GetNumPoints();
    TagShapeGrid(shape);
    mesh.ReserveTrianglesAndPoints(2 * M + 2 * M * (P - 3), (P - 2) * M + 2);
    mesh.AddVertex(shape.m_vPoints[0]);
    for (int i = M; i < N - M; ++i)
        mesh.AddVertex(shape.m_vPoints[static_cast<size_t>(i)]);
    mesh.AddVertex(shape.m_vPoints[static_cast<size_t>(N - 1)]);
    for (int i = 1; i <= M; ++i)
        AddTriangle(mesh, 0, i, i == M ? 1 : i + 1);
    for (int r = 1; r <= P - 3; ++r)
        AddStrip(mesh, 1 + (r - 1) * M, 1 + r * M, M, false);
    // e is the first vertex of the lowest full ring and s the bottom vertex: 6985 and 7057 for 72
    // by 100.
    const int e = (P - 3) * M + 1;
    const int s = (P - 2) * M + 1;
    // The bottom vertex takes the place of the next ring in the strip pattern, which keeps the
    // winding the same as in the strips.
    for (int k = 0; k < M; ++k)
        AddTriangle(mesh, e + k, s, k == M - 1 ? e : e + k + 1);
    FinishShapeMesh(mesh, shape);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Meshing pontic: %d points and %d triangles\n", mesh.GetNumPoints(),
                              mesh.GetNumTriangles());
    GetPonticBorder(mesh, border);
    return 0;
}

// A connector has no apex: the cloud points become vertices one to one, and the tube stays open at
// both ends. A cloud of 72 by 100 gives 7200 vertices and 2 * 72 * 99 = 14256 triangles.
int CTovak_Tools::MeshConnector(CObjPtCloud& shape, CObjTriMesh& mesh)
{
    if (!FitsPattern(shape, 2))
        return -1;
    const int M = GetMeridianCount(shape);
    const int P = GetRingCount(shape);
    mesh.Clear();
    TagShapeGrid(shape);
    mesh.ReserveTrianglesAndPoints(2 * M * (P - 1), M * P);
    for (const CORVAPt& p : shape.m_vPoints)
        mesh.AddVertex(p);
    for (int r = 0; r <= P - 2; ++r)
        AddStrip(mesh, r * M, (r + 1) * M, M, true);
    FinishShapeMesh(mesh, shape);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Meshing connector: %d cloud points, %d mesh points and %d triangles\n",
                              shape.GetNumPoints(), mesh.GetNumPoints(), mesh.GetNumTriangles());
    return 0;
}

int CTovak_Tools::MeshShape(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border)
{
    return IsPonticShape(shape) ? MeshPontic(shape, mesh, border) : MeshStump(shape, mesh, border);
}

// Collects the apex and then the M vertices of the outermost ring, in meridian order;
// BuildStumpShape later makes one meridian from each of these ring points. If the mesh has too few
// vertices for its raster, the border is left untouched.
void CTovak_Tools::GetStumpBorder(const CObjTriMesh& mesh, CObjPtCloud& border)
{
    const long long M = GetMeridianCount(mesh);
    const long long P = GetRingCount(mesh);
    const long long first = 1 + (P - 2) * M;
    if (P < 2 || mesh.GetNumPoints() < first + M)
        return;
    border.AddPoint(mesh.m_vPoints[0]);
    for (long long j = 0; j < M; ++j)
        border.AddPoint(mesh.m_vPoints[static_cast<size_t>(first + j)]);
    // A raster word of 0 marks the border of a stump and 1 that of a pontic; BuildShapeFromMesh
    // chooses its method by this.
    border.m_nScanGridSize = 0;
    border.ComputeBoundingBox();
}

// The border is just the two poles. Two points cannot show how many meridians the shape had, so
// the count travels in the tag of the top point, where BuildPonticShape picks it up.
void CTovak_Tools::GetPonticBorder(const CObjTriMesh& mesh, CObjPtCloud& border)
{
    if (mesh.GetNumPoints() < 2)
        return;
    CORVAPt top = mesh.m_vPoints.front();
    top.tag = GetMeridianCount(mesh);
    border.AddPoint(top);
    border.AddPoint(mesh.m_vPoints.back());
    border.m_nScanGridSize = 1;
    border.ComputeBoundingBox();
}

// The builder and finishResult work as a pair for one shape at a time: the builder leaves the
// border and its source in the two captured variables, and finishResult moves the border into the
// document.
void CTovak_Tools::MeshShapes(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{.title = "Mesh Shapes"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const bool keepOldData = request.keepOldData != 0;
    // The border cloud joins the document right after its mesh, with the
    // shape as source: it, not the mesh, takes the shape's place.
    CObjPtCloud* shapeOfBorder = nullptr;
    std::unique_ptr<CObjPtCloud> pendingBorder;
    // The command itself runs with keepOldData set to true; the user's answer takes effect where
    // the border is added.
    const orvena::document::ObjectCommand command{
        .undoLabel = "Meshing",
        .statusText = "Meshing...",
        .resultStatus = "Meshed",
        .keepOldData = true,
        .failureMessage = "Error meshing object %s",
        .stopwatchLabel = "Meshing",
        .finishResult =
            [&](CORVAObject& mesh) {
                mesh.SetDisplayMode(ShadedWithExtras);
                CObjPtCloud* border = pendingBorder.release();
                m_pDoc->AddObject(shapeOfBorder, border, keepOldData ? 1 : 0);
                border->SetStatus("ShapeBorder");
                border->SetVisible(0);
            },
    };
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                                    [&](CObjPtCloud& shape) -> std::unique_ptr<CORVAObject> {
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        auto border = std::make_unique<CObjPtCloud>();
                                                        if (MeshShape(shape, *mesh, *border) != 0)
                                                            return nullptr;
                                                        // Set only after the meshing has succeeded, so a
                                                        // failed shape hands no border on.
                                                        shapeOfBorder = &shape;
                                                        pendingBorder = std::move(border);
                                                        return mesh;
                                                    });
}
