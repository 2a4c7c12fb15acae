#include <chrono>
#include <cmath>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "mesh/meshing/CORVAMeshingUC.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastImproveModel.h"

namespace {

// The merge's lengths: border points closer to the crowns touch them; the
// trimmed region's radius around a touching border triangle; seam vertices
// lie this close to a seam point; the colour search of the crown samples.
constexpr float TouchDistance = 0.05f;
constexpr float TrimRadius = 0.5f;
constexpr float SeamDistance = 0.1f;
constexpr float ColourDistance = 2.0f;
// Re-meshing: 120 degrees.
constexpr float RemeshMaxAngle = 2.0943952f;
// Sample spacing and re-meshing radius relative to the model's mean edge.
constexpr float SampleFactor = 0.75f;
// Pick normals: the plane of the vertices within 5 mean edges, from 5 on.
constexpr float NormalRadiusFactor = 5.0f;
constexpr size_t NormalMinimumVertices = 5;

// A hole point at a fixed border point's position is that point.
constexpr float SamePointDistance = 1.0e-5f;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The re-meshing leaves open the edges for which it finds no apex: small
// holes among the crowns' samples, which would leave the merged model open
// there. They are filled; a hole that runs through a fixed border point is
// the model's own border (its base) and stays open.
void CloseRemeshGaps(CObjTriMesh& mesh, CObjPtCloud& fixedBorder)
{
    fixedBorder.ComputeBoundingBox();
    const CORVACloudGrid* fixed = fixedBorder.GetNumPoints() > 0 ? fixedBorder.GetCloudGrid(1.0f) : nullptr;
    CORVAFillHole2 filler;
    const int holes = filler.FindHoles(mesh);
    bool filled = false;
    for (int i = 0; i < holes; ++i) {
        const CObjPtCloud* boundary = filler.GetBoundary(i);
        if (!boundary)
            continue;
        bool own = false;
        for (const CORVAPt& p : boundary->m_vPoints)
            if (fixed && fixed->FindNearestPoint(p.x, p.y, p.z, SamePointDistance)) {
                own = true;
                break;
            }
        if (!own && filler.FillOneHole(i, -1, 1) == 0)
            filled = true;
    }
    if (filled) {
        mesh.RebuildMeshEdges();
        mesh.UpdateNormals(false);
    }
}

}   // namespace

int CCastImproveModel::TrimAroundBorderPoints(CObjTriMesh& mesh, const CObjTriMesh& /*crowns*/,
                                              const CObjPtCloud& border, CObjTriMesh& out)
{
    const int nv = mesh.GetNumPoints();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 1;
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 1;
    std::vector<char> marked(static_cast<size_t>(nv), 0);
    for (const CORVAPt& p : border.m_vPoints) {
        if (p.tag < 0 || p.tag >= nv)
            return Failure;
        marked[static_cast<size_t>(p.tag)] = 1;
    }
    // The regions use the tags as visit marks and hand them back as 1; the
    // collected triangles are kept apart.
    std::vector<char> removed(static_cast<size_t>(mesh.GetNumTriangles()), 0);
    std::vector<CORVAPt*> vertices;
    std::vector<CORVAMeshTri*> triangles;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (!marked[static_cast<size_t>(tri.i0)] && !marked[static_cast<size_t>(tri.i1)] &&
            !marked[static_cast<size_t>(tri.i2)])
            continue;
        vertices.clear();
        triangles.clear();
        mesh.CollectRegionAroundTriangle(&tri, vertices, triangles, TrimRadius);
        for (const CORVAMeshTri* t : triangles)
            removed[static_cast<size_t>(mesh.GetTriangleIndex(t))] = 1;
    }
    for (size_t t = 0; t < removed.size(); ++t)
        mesh.m_vTriangles[t].tag = removed[t] ? -1 : 0;
    mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    return Success;
}

int CCastImproveModel::SmoothSeamVertices(CObjTriMesh& mesh, CObjPtCloud& seam)
{
    if (seam.GetNumPoints() == 0)
        return Success;
    seam.ComputeBoundingBox();
    float spacing = seam.GetAveragePointDistance();
    if (!(spacing > 0.0f))
        spacing = SeamDistance;
    const CORVACloudGrid* grid = seam.GetCloudGrid(3.0f * spacing);
    std::vector<CORVAPt*> movable;
    for (CORVAPt& v : mesh.m_vPoints)
        if (grid->FindNearestPoint(v.x, v.y, v.z, SeamDistance))
            movable.push_back(&v);
    if (movable.empty())
        return Success;
    CORVASmoother().SmoothMeshLaplacian(mesh, mesh, 1, &movable);
    return Success;
}

int CCastImproveModel::TransferVertexColours(CObjPtCloud& target, CObjPtCloud& source, float maxDistance)
{
    CCastIO().TransferVertexColours(target, source, maxDistance);
    return Success;
}

void CCastImproveModel::EstimatePickNormal(CObjTriMesh& mesh, int triangle, const float* point, float* normal)
{
    normal[0] = normal[1] = normal[2] = 0.0f;
    if (triangle < 0 || triangle >= mesh.GetNumTriangles())
        return;
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    float own[3] = {tri.nx, tri.ny, tri.nz};
    if (own[0] == 0.0f && own[1] == 0.0f && own[2] == 0.0f)
        mesh.ComputeTriangleNormalAt(triangle, own);
    normal[0] = own[0];
    normal[1] = own[1];
    normal[2] = own[2];
    const float radius = NormalRadiusFactor * mesh.GetAverageEdgeLength();
    const float r2 = radius * radius;
    std::vector<CORVAPt*> near;
    for (CORVAPt& v : mesh.m_vPoints) {
        const float d[3] = {v.x - point[0], v.y - point[1], v.z - point[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r2)
            near.push_back(&v);
    }
    if (near.size() < NormalMinimumVertices)
        return;
    float centre[3], plane[3];
    if (CCalcFitPlane().FitPlaneToPointList(near, centre, plane) != 0)
        return;
    const float dot = plane[0] * own[0] + plane[1] * own[1] + plane[2] * own[2];
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k)
        normal[k] = sign * plane[k];
}

int CCastImproveModel::MergeCrownsIntoModel(CObjTriMesh& workModel, CObjTriMesh& crowns, const CObjPtCloud& modelPicks,
                                            CObjTriMesh& output)
{
    m_StageTimes = StageTimes{};
    if (workModel.GetNumTriangles() == 0 || crowns.GetNumTriangles() == 0)
        return Failure;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    auto stage = std::chrono::steady_clock::now();
    const float e = SampleFactor * workModel.GetAverageEdgeLength();

    // B: the open border near the picks' axes, C: the rest, kept fixed by
    // the re-meshing. D: where the crowns touch B.
    CObjPtCloud boundary, nearBorder, farBorder, touching;
    if (CORVAMeshBoundaries().GetBoundaryVertices(workModel, boundary, nullptr) < 0)
        return Failure;
    SplitCloudByAxes(boundary, modelPicks, MergeSplitHalfLength, nearBorder, farBorder);
    const CORVAMeshGrid* crownGrid = crowns.GetMeshGrid(3.0f * crowns.GetAverageEdgeLength());
    for (const CORVAPt& p : nearBorder.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (crownGrid->FindNearestTriangle(q, TouchDistance, s, t, distance, location, false))
            touching.m_vPoints.push_back(p);
    }
    touching.ComputeBoundingBox();

    CObjTriMesh trimmed;
    if (TrimAroundBorderPoints(workModel, crowns, touching, trimmed) != Success)
        return Failure;
    trimmed.UpdateNormals(false);
    m_StageTimes.border = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    CObjPtCloud samples;
    if (CORVAMeshFunc().SampleMeshToCloud(crowns, e, samples) != 0)
        return Failure;
    if (crowns.m_bVertexColors) {
        CObjPtCloud colours;
        crowns.CopyVerticesToCloud(colours);
        TransferVertexColours(samples, colours, ColourDistance);
    }
    m_StageTimes.sampling = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    CORVAMeshingUC mesher;
    mesher.m_nProgressStart = 0;
    mesher.m_nProgressEnd = 100;
    try {
        if (mesher.RemeshFromSamples(trimmed, samples, farBorder, 2.0f * e, RemeshMaxAngle, output) != 0)
            return Failure;
    } catch (const std::exception&) {
        return Failure;
    }
    CloseRemeshGaps(output, farBorder);
    m_StageTimes.remesh = Seconds(stage);
    stage = std::chrono::steady_clock::now();

    SmoothSeamVertices(output, touching);
    if (CORVAMeshFunc().RemoveOutlierParts(output, output, -1) != 0)
        return Failure;
    output.UpdateNormals(false);
    output.ComputeBoundingBox();
    output.m_bVertexColors = (workModel.m_bVertexColors && crowns.m_bVertexColors) ? 1 : 0;
    m_StageTimes.finish = Seconds(stage);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "DoMerging");
    if (m_pApp)
        m_pApp->SetProgress(0);
    return Success;
}
