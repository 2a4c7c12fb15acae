// The retention-area builder's templates, the region cut at a curve and its
// turn to the mean normal, and the tag and marker helpers.

#include "tray/core/CCastRetentionArea.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

constexpr const char* SphereEntry = "NormSphere.ois";
constexpr const char* ConeEntry = "BaseCone.ois";
constexpr const char* DiscEntry = "BaseDisc.ois";

// Subdivisions of the code-made sphere: 642 points, 1280 triangles.
constexpr int SphereSubdivisions = 3;
// The cone of the base elements: 50 rings of 100 points 0.1 apart, each ring
// 0.01 narrower than the one below.
constexpr int ConeRings = 50;
constexpr int ConeRingPoints = 100;
constexpr float ConeRingStep = 0.1f;
constexpr float ConeRadiusStep = 0.01f;
// The disc's rings, rim first.
constexpr float DiscRingRadii[4] = {1.0f, 0.75f, 0.5f, 0.25f};
// Spacing (mm) of the resampled boundary curve.
constexpr float CurveSpacing = 0.1f;
// The clip's projection reach, in average edge lengths of the mesh.
constexpr float ClipSearchFactor = 5.0f;
// Edges shorter than this many average edge lengths of the region collapse.
constexpr float CollapseFactor = 0.5f;
constexpr uint8_t CollapseBorderMode = 1;
constexpr int NoProgress = -1;
// Cell of the vertex search grid of CopyNearestTags, in average point
// distances.
constexpr float TagGridCellFactor = 3.0f;
constexpr float NormalLineWidth = 3.0f;
constexpr int NormalLineColour = 5;
constexpr float NormalPointSize = 6.0f;
constexpr int NormalPointColour = 6;

// Rings of `count` points about the z axis at height z, as the base elements
// lay them out: point j at angle j / count · 2π.
void AddRing(CObjTriMesh& mesh, int count, float radius, float z)
{
    for (int j = 0; j < count; ++j) {
        const double a = 2.0 * M_PI * j / count;
        const float p[3] = {radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a)), z};
        mesh.AddVertex(CORVAPt::At(p));
    }
}

void AddTriangle(CObjTriMesh& mesh, int a, int b, int c)
{
    CORVAMeshTri tri;
    tri.i0 = a;
    tri.i1 = b;
    tri.i2 = c;
    tri.tag = 0;
    mesh.m_vTriangles.push_back(tri);
}

// Band between ring i and ring i + 1 of `count` points each, the triangles
// (c, d, d + n) and (c, d + n, c + n).
void AddBand(CObjTriMesh& mesh, int firstOfRing, int count)
{
    for (int j = 0; j < count; ++j) {
        const int c = firstOfRing + j;
        const int d = firstOfRing + (j + 1) % count;
        AddTriangle(mesh, c, d, d + count);
        AddTriangle(mesh, c, d + count, c + count);
    }
}

void FinishTemplate(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
}

// A template from the package, or empty when the package or the entry is
// missing (or reading throws).
void LoadEntry(const char* entry, CObjTriMesh& mesh)
{
    mesh.Clear();
    try {
        CCastIO io;
        if (io.LoadBuiltInGeometry(entry, mesh) != 0)
            mesh.Clear();
    } catch (...) {
        mesh.Clear();
    }
}

// One log line per template and process when the code makes it.
void LogMadeInCode(CORVAMonitor* monitor, const char* entry)
{
    static std::unordered_map<std::string, bool> logged;
    bool& done = logged[entry];
    if (done)
        return;
    done = true;
    KerbixLogSwitch log(monitor);
    log.Line(std::string("Built-in geometry \"") + entry + "\" missing: made in code\n");
}

// The disc must have its 401 points with the rim first: the channel and stop
// bodies index them.
bool IsUsableDisc(const CObjTriMesh& disc)
{
    if (disc.GetNumPoints() != CCastRetentionArea::DiscVertices || disc.GetNumTriangles() == 0)
        return false;
    for (const CORVAMeshTri& tri : disc.m_vTriangles)
        for (int32_t v : {tri.i0, tri.i1, tri.i2})
            if (v < 0 || v >= disc.GetNumPoints())
                return false;
    return true;
}

bool HasValidCorners(const CObjTriMesh& mesh)
{
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int32_t v : {tri.i0, tri.i1, tri.i2})
            if (v < 0 || v >= mesh.GetNumPoints())
                return false;
    return true;
}

}   // namespace

CCastRetentionArea::CCastRetentionArea()
{
    LoadEntry(SphereEntry, m_SphereTemplate);
    if (m_SphereTemplate.GetNumTriangles() == 0 || !HasValidCorners(m_SphereTemplate)) {
        MakeSphereTemplate(m_SphereTemplate);
        LogMadeInCode(m_pMonitor, SphereEntry);
    }
    LoadEntry(ConeEntry, m_ConeTemplate);
    if (m_ConeTemplate.GetNumTriangles() == 0 || !HasValidCorners(m_ConeTemplate)) {
        MakeConeTemplate(m_ConeTemplate);
        LogMadeInCode(m_pMonitor, ConeEntry);
    } else if (CloseBorderLoopsWithFans(m_ConeTemplate) > 0) {
        // The package's cone is open at its ends; the cones are united with
        // the tray, which needs a closed solid.
        FinishTemplate(m_ConeTemplate);
    }
    LoadEntry(DiscEntry, m_DiscTemplate);
    if (!IsUsableDisc(m_DiscTemplate)) {
        MakeDiscTemplate(m_DiscTemplate);
        LogMadeInCode(m_pMonitor, DiscEntry);
    }
}

CCastRetentionArea::~CCastRetentionArea() = default;

void CCastRetentionArea::MakeSphereTemplate(CObjTriMesh& sphere)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc meshFunc;
    meshFunc.CreateIcosphere(origin, 1.0f, SphereSubdivisions, sphere);
    sphere.DeleteMeshEdges();
    FinishTemplate(sphere);
}

void CCastRetentionArea::MakeConeTemplate(CObjTriMesh& cone)
{
    cone.Clear();
    cone.ReserveTrianglesAndPoints(2 * ConeRingPoints * ConeRings, ConeRingPoints * ConeRings + 2);
    // The radius loses 0.01 per ring in single precision, as the base-element
    // generator computes it.
    float radius = 1.0f;
    for (int i = 0; i < ConeRings; ++i) {
        AddRing(cone, ConeRingPoints, radius, ConeRingStep * static_cast<float>(i));
        radius -= ConeRadiusStep;
    }
    for (int i = 0; i + 1 < ConeRings; ++i)
        AddBand(cone, ConeRingPoints * i, ConeRingPoints);
    CloseBorderLoopsWithFans(cone);
    FinishTemplate(cone);
}

void CCastRetentionArea::MakeDiscTemplate(CObjTriMesh& disc)
{
    disc.Clear();
    for (float radius : DiscRingRadii)
        AddRing(disc, DiscRimVertices, radius, 0.0f);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    disc.AddVertex(CORVAPt::At(centre));
    for (int ring = 0; ring + 1 < 4; ++ring)
        AddBand(disc, DiscRimVertices * ring, DiscRimVertices);
    const int inner = 3 * DiscRimVertices;
    const int centreIndex = 4 * DiscRimVertices;
    for (int j = 0; j < DiscRimVertices; ++j)
        AddTriangle(disc, inner + (j + 1) % DiscRimVertices, centreIndex, inner + j);
    FinishTemplate(disc);
}

int CCastRetentionArea::CloseBorderLoopsWithFans(CObjTriMesh& mesh)
{
    // Directed edges a -> b as the triangles run them; an edge whose reverse
    // no triangle holds is a border edge, and a cap triangle (b, a, centre)
    // continues the orientation of its triangle.
    auto key = [](int32_t a, int32_t b) { return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | b; };
    std::unordered_map<uint64_t, int> directed;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const int32_t c[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k)
            ++directed[key(c[k], c[(k + 1) % 3])];
    }
    std::unordered_map<int32_t, int32_t> next;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const int32_t c[3] = {tri.i0, tri.i1, tri.i2};
        for (int k = 0; k < 3; ++k) {
            const int32_t a = c[k], b = c[(k + 1) % 3];
            if (!directed.count(key(b, a)))
                next[a] = b;
        }
    }
    int loops = 0;
    while (!next.empty()) {
        std::vector<int32_t> loop;
        int32_t v = next.begin()->first;
        while (true) {
            auto it = next.find(v);
            if (it == next.end())
                break;
            loop.push_back(v);
            v = it->second;
            next.erase(it);
        }
        if (loop.size() < 3)
            continue;
        double sum[3] = {0.0, 0.0, 0.0};
        for (int32_t i : loop) {
            sum[0] += mesh.m_vPoints[i].x;
            sum[1] += mesh.m_vPoints[i].y;
            sum[2] += mesh.m_vPoints[i].z;
        }
        const double n = static_cast<double>(loop.size());
        const float centre[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                                 static_cast<float>(sum[2] / n)};
        const int32_t c = mesh.GetNumPoints();
        mesh.AddVertex(CORVAPt::At(centre));
        for (size_t i = 0; i < loop.size(); ++i)
            AddTriangle(mesh, loop[(i + 1) % loop.size()], loop[i], c);
        ++loops;
    }
    if (loops > 0)
        mesh.DeleteMeshEdges();
    return loops;
}

bool CCastRetentionArea::IsCurveCounterClockwiseInView(const CObjPtCloud& curve, uint8_t viewOriented)
{
    CORVAPtCloudFunc cloudFunc;
    if (!viewOriented)
        return cloudFunc.IsCounterClockwiseByArea(curve);
    // Toward the eye; without a view the curve is looked at from +z.
    float towardEye[3] = {0.0f, 0.0f, 1.0f};
    if (const CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(towardEye);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float R[9];
    m_MathCore.ComputeRotationBetweenVectors(towardEye, up, R);
    CObjPtCloud source(curve);
    CObjPtCloud turned;
    cloudFunc.TransformCloud(source, turned, R, zero);
    return cloudFunc.IsCounterClockwiseByArea(turned);
}

int CCastRetentionArea::ClipRegionAtCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjTriMesh& region,
                                          uint8_t viewOriented)
{
    try {
        CObjPtCloud chain;
        CORVAPtCloudFunc cloudFunc;
        cloudFunc.ResampleClosedPolylineBySpacing(curve, chain, CurveSpacing, -1);
        if (chain.GetNumPoints() < 3)
            return Failure;
        if (!IsCurveCounterClockwiseInView(chain, viewOriented))
            chain.ReverseOrder();
        CObjTriMesh outer;
        CObjPtCloud projected;
        CORVAClipMesh clipper;
        region.Clear();
        const float reach = ClipSearchFactor * mesh.GetAverageEdgeLength();
        if (clipper.ClipMeshWithCurve(mesh, chain, true, region, outer, projected, 0, 0, reach) != 0)
            return Failure;
        CORVACollapseEdge collapser;
        const float limit = CollapseFactor * region.GetAverageEdgeLength();
        if (collapser.CollapseShortEdges(region, region, limit, CollapseBorderMode, NoProgress) != 0)
            return Failure;
        return Success;
    } catch (...) {
        return Failure;
    }
}

void CCastRetentionArea::AlignToMeanNormal(CObjTriMesh& mesh, CObjTriMesh& aligned)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        sum[0] += tri.nx;
        sum[1] += tri.ny;
        sum[2] += tri.nz;
    }
    float mean[3] = {static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2])};
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // Normals that cancel out leave no direction to turn to: the region stays
    // as it lies.
    if (m_MathCore.Normalize(mean[0], mean[1], mean[2]) == 0)
        m_MathCore.ComputeRotationBetweenVectors(mean, up, R);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(mesh, aligned, R, zero);
    aligned.SetFrameRotation(R);
    aligned.SetFrameTranslation(zero);
}

void CCastRetentionArea::CopyNearestTags(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    CObjPtCloud vertices;
    mesh.CopyVerticesToCloud(vertices);
    vertices.ComputeBoundingBox();
    const float spacing = vertices.GetAveragePointDistance();
    // Below two vertices there is no spacing; any positive cell finds the one
    // vertex within reach.
    const float cell = spacing > 0.0f ? TagGridCellFactor * spacing : 1.0f;
    const CORVACloudGrid* grid = vertices.GetNumPoints() > 0 ? vertices.GetCloudGrid(cell) : nullptr;
    for (CORVAPt& p : cloud.m_vPoints) {
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(p.x, p.y, p.z, TagMatchDistance) : nullptr;
        p.tag = nearest ? nearest->tag : 0;
    }
}

void CCastRetentionArea::ShowPointNormals(const CObjPtCloud& cloud)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view)
        return;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float start[3] = {p.x, p.y, p.z};
        const float end[3] = {p.x + p.nx, p.y + p.ny, p.z + p.nz};
        view->AddMarkerLine(start, end, NormalLineWidth, NormalLineColour);
        view->AddMarkerPoint(start, NormalPointSize, NormalPointColour);
    }
}
