// Step 4 of the tray wizard: the implant cylinders checked against the
// insertion direction and extended where they would hinder it, united with
// the wax model, and the closed work model merged on voxel grids.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/UnitTriangleNormal.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/MeshFolds.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

const float PlusZ[3] = {0.0f, 0.0f, 1.0f};
const float Origin[3] = {0.0f, 0.0f, 0.0f};

// The line parameter of the highest conflict starts below any the cylinder
// can produce.
constexpr float NoConflictParameter = -10.0f;
// Samples on the cylinder wall lie at distance r from the axis up to float
// rounding; this keeps them from counting as outside it when s is 0.
constexpr float AxisDistanceSlack = 1e-4f;
// The cylinder grid cell and the cloud grid cells, in mean edge lengths or
// average point distances.
constexpr float GridCellFactor = 3.0f;
// Full healing: needles, caps and fold-overs, self-intersections,
// multi-edges, parts below 100 triangles, holes up to 10 mm².
constexpr int HealNeedles = 1;
constexpr int HealFull = 1;
constexpr int HealPartLimit = 100;
// Per cent of the progress bar the healing and the decimation fill.
constexpr int HealProgressStart = 32;
constexpr int HealProgressEnd = 77;
constexpr float DecimationProgressStart = 0.87f;
constexpr int DecimationPasses = 3;
constexpr uint8_t DecimationColourLimit = 20;
// The display mode of a replacement's preview and of a cylinder object.
constexpr int PreviewDisplayMode = 12;
constexpr int CylinderDisplayMode = 13;
// A cylinder object starts this far below the implant position.
constexpr float CylinderObjectDrop = 2.5f;
// The level cut lies this far below the level asked for.
constexpr float ModelCutDrop = 0.05f;

// Needles, caps and fold-overs: the heal's own limits (150 degrees, edges
// under 0.3 of another).
constexpr float SettleNeedleRatio = 0.3f;
constexpr float SettleMaxAngle = 2.6179938f;
constexpr int SettleRounds = 3;
constexpr int RelaxRounds = 5;
// Two triangles fold at their edge when their unit normals' dot is below this.
constexpr double FoldCos = -0.9;

// The edges of two triangles whose unit normals have a dot below FoldCos:
// the edge's vertices in ascending order, then the two triangles' corners
// across it, the lower triangle's first. A folded edge's triangles have
// area, so three distinct corners: the one across is the corner off the edge.
std::vector<std::array<int32_t, 4>> FoldedEdges(const CObjTriMesh& mesh)
{
    std::vector<std::array<int32_t, 2>> sides;
    const std::vector<std::array<int32_t, 2>> edges =
        orvena::mesh::FindFoldedEdges(mesh, FoldCos, orvena::mesh::FoldNormals::FromCorners, &sides);
    std::vector<std::array<int32_t, 4>> folded(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
        const int32_t a = edges[e][0], b = edges[e][1];
        folded[e] = {a, b, -1, -1};
        for (int s = 0; s < 2; ++s) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(sides[e][static_cast<size_t>(s)])];
            for (int k = 0; k < 3; ++k)
                if (tri.Corner(k) != a && tri.Corner(k) != b)
                    folded[e][2 + static_cast<size_t>(s)] = tri.Corner(k);
        }
    }
    return folded;
}

// Folds of a mesh whose points move while its triangles stay: the triangles
// of each vertex (ascending, once per corner that names it) are filed once,
// and after a move only the triangles at the moved vertices get new normals
// and only their edges are tested again. Every normal and every fold comes
// out as the whole-mesh passes give it (UpdateNormalsFromAdjacency,
// FindFoldedEdges and FoldedEdges above), at the cost of the moved region.
class FoldTracker {
public:
    explicit FoldTracker(CObjTriMesh& mesh) : m_mesh(mesh)
    {
        const size_t nP = mesh.m_vPoints.size();
        m_start.assign(nP + 1, 0);
        for (const CORVAMeshTri& tri : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k)
                ++m_start[static_cast<size_t>(tri.Corner(k)) + 1];
        for (size_t v = 0; v < nP; ++v)
            m_start[v + 1] += m_start[v];
        m_around.resize(m_start[nP]);
        std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
        const int32_t nT = mesh.GetNumTriangles();
        for (int32_t t = 0; t < nT; ++t)
            for (int k = 0; k < 3; ++k)
                m_around[fill[static_cast<size_t>(mesh.m_vTriangles[static_cast<size_t>(t)].Corner(k))]++] = t;
    }

    // The triangles at v, ascending, a triangle once per corner naming v.
    const int32_t* begin(int32_t v) const { return m_around.data() + m_start[static_cast<size_t>(v)]; }
    const int32_t* end(int32_t v) const { return m_around.data() + m_start[static_cast<size_t>(v) + 1]; }

    // After the points `moved` (ascending) changed place: the normals of
    // their triangles and of those triangles' corners, and the folds again.
    void Update(const std::vector<int32_t>& moved, std::vector<std::array<int32_t, 4>>& folded) const
    {
        std::vector<int32_t> triangles;
        for (const int32_t v : moved)
            triangles.insert(triangles.end(), begin(v), end(v));
        std::sort(triangles.begin(), triangles.end());
        triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
        std::vector<int32_t> corners;
        std::vector<std::array<int32_t, 2>> edges;
        for (const int32_t t : triangles) {
            CORVAMeshTri& tri = m_mesh.m_vTriangles[static_cast<size_t>(t)];
            float n[3];
            m_mesh.ComputeNormalOfPoints(Point(tri.i0), Point(tri.i1), Point(tri.i2), n);
            tri.nx = n[0];
            tri.ny = n[1];
            tri.nz = n[2];
            for (int k = 0; k < 3; ++k) {
                const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
                corners.push_back(a);
                if (a != b)
                    edges.push_back({std::min(a, b), std::max(a, b)});
            }
        }
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        const CORVAMathCore math;
        for (const int32_t v : corners) {
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            for (const int32_t* t = begin(v); t != end(v); ++t) {
                const CORVAMeshTri& tri = m_mesh.m_vTriangles[static_cast<size_t>(*t)];
                sx += tri.nx;
                sy += tri.ny;
                sz += tri.nz;
            }
            math.Normalize(sx, sy, sz);
            CORVAPt& p = m_mesh.m_vPoints[static_cast<size_t>(v)];
            p.nx = sx;
            p.ny = sy;
            p.nz = sz;
        }

        // Folds away from the moved triangles stay as they were; the edges of
        // those triangles are tested anew.
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        std::vector<std::array<int32_t, 4>> kept;
        kept.reserve(folded.size() + 8);
        for (const auto& f : folded)
            if (!std::binary_search(edges.begin(), edges.end(), std::array<int32_t, 2>{f[0], f[1]}))
                kept.push_back(f);
        for (const auto& e : edges) {
            std::array<int32_t, 4> f{};
            if (Folds(e[0], e[1], f))
                kept.push_back(f);
        }
        std::sort(kept.begin(), kept.end(),
                  [](const auto& l, const auto& r) { return l[0] != r[0] ? l[0] < r[0] : l[1] < r[1]; });
        folded.swap(kept);
    }

private:
    const CORVAPt& Point(int32_t v) const { return m_mesh.m_vPoints[static_cast<size_t>(v)]; }

    // The unit normal of the fold search: double precision from the corners,
    // (0, 0, 0) for a triangle of no area.
    std::array<double, 3> UnitNormal(int32_t t) const
    {
        const CORVAMeshTri& tri = m_mesh.m_vTriangles[static_cast<size_t>(t)];
        std::array<double, 3> n;
        orvena::core::UnitTriangleNormal(Point(tri.i0), Point(tri.i1), Point(tri.i2), n);
        return n;
    }

    // Whether edge a-b (a < b) folds: exactly two triangle sides on it whose
    // unit normals have a dot below FoldCos; f gets the edge and the corners
    // across it, the lower triangle's first.
    bool Folds(int32_t a, int32_t b, std::array<int32_t, 4>& f) const
    {
        int sides = 0;
        int32_t triangle[2] = {-1, -1};
        int32_t across[2] = {-1, -1};
        for (const int32_t* t = begin(a); t != end(a); ++t) {
            if (t != begin(a) && t[-1] == *t)
                continue;   // a triangle naming a twice: its sides are counted
            const CORVAMeshTri& tri = m_mesh.m_vTriangles[static_cast<size_t>(*t)];
            for (int k = 0; k < 3; ++k) {
                const int32_t p = tri.Corner(k), q = tri.Corner((k + 1) % 3);
                if (!((p == a && q == b) || (p == b && q == a)))
                    continue;
                if (sides < 2) {
                    triangle[sides] = *t;
                    across[sides] = tri.Corner((k + 2) % 3);
                }
                ++sides;
            }
        }
        if (sides != 2)
            return false;
        const std::array<double, 3> n0 = UnitNormal(triangle[0]);
        const std::array<double, 3> n1 = UnitNormal(triangle[1]);
        if (!(n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] < FoldCos))
            return false;
        f = {a, b, across[0], across[1]};
        return true;
    }

    CObjTriMesh& m_mesh;
    std::vector<uint32_t> m_start;
    std::vector<int32_t> m_around;
};

// The heal cuts crossings out and fills holes after it has removed needles,
// caps and fold-overs, and those repairs leave some of their own: edges whose
// triangles fold onto each other, most beside a cap of no area. They are
// removed again, a few rounds while any folded edge is left; a fold between
// triangles of real size that stays is relaxed: the edge's vertices move to
// the mean of their neighbours, and where that does not lift it (a hole
// patch's diagonal over a misplaced corner) the two corners across the edge
// move too. The mesh comes with current normals, as the heal hands it back.
void SettleFolds(CObjTriMesh& mesh)
{
    CORVAMeshFunc func;
    std::vector<std::array<int32_t, 4>> folded = FoldedEdges(mesh);
    // The heal hands back its mesh with current normals (its last fill
    // renews them), the fold-over repair hands back its mesh with the normals
    // of its points, and the needle pass does too when it changes anything
    // and otherwise the mesh it got: the normals are current wherever they
    // come from, and renewing them would give the same bits.
    bool normalsCurrent = true;
    for (int round = 0; round < SettleRounds && !folded.empty(); ++round) {
        CObjTriMesh out;
        if (func.RemoveNeedlesAndCaps(mesh, SettleNeedleRatio, SettleMaxAngle, out) == 0)
            mesh.SwapGeometryWithAdjacency(out);
        mesh.ComputeBoundingBox();
        if (!normalsCurrent)
            orvena::mesh::UpdateNormalsWithAdjacency(mesh);
        out.Clear();
        // In place: a round whose repair flips nothing and whose border pass
        // removes nothing keeps the tables the needle pass built, and the
        // normals, current here, too.
        normalsCurrent = func.CorrectFoldOvers(mesh, SettleMaxAngle, mesh, true) == 0;
        mesh.ComputeBoundingBox();
        if (!normalsCurrent) {
            orvena::mesh::UpdateNormalsWithAdjacency(mesh);
            normalsCurrent = true;
        }
        const size_t before = folded.size();
        folded = FoldedEdges(mesh);
        // A round that removes none leaves the rest to the relaxation.
        if (folded.size() == before)
            break;
    }
    if (folded.empty() || !orvena::mesh::HasValidCorners(mesh))
        return;
    // From here on only points move: the relaxation's rounds share one
    // vertex -> triangle table and renew normals and folds where they moved.
    const FoldTracker tracker(mesh);
    for (int round = 0; round < 2 * RelaxRounds && !folded.empty(); ++round) {
        // First the edges' own vertices; a fold still left after those
        // rounds moves the corners across its edge as well.
        const size_t corners = round < RelaxRounds ? 2 : 4;
        std::vector<int32_t> moved;
        for (const auto& e : folded)
            moved.insert(moved.end(), e.begin(), e.begin() + static_cast<std::ptrdiff_t>(corners));
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        // The neighbours of the moved vertices, in triangle order.
        std::vector<std::array<double, 4>> sum(moved.size(), {0.0, 0.0, 0.0, 0.0});
        for (size_t i = 0; i < moved.size(); ++i) {
            const int32_t v = moved[i];
            for (const int32_t* t = tracker.begin(v); t != tracker.end(v); ++t) {
                if (t != tracker.begin(v) && t[-1] == *t)
                    continue;   // a triangle naming v twice: all its corners are summed
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(*t)];
                for (int k = 0; k < 3; ++k) {
                    if (tri.Corner(k) != v)
                        continue;
                    for (int o = 1; o < 3; ++o) {
                        const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + o) % 3))];
                        sum[i][0] += q.x;
                        sum[i][1] += q.y;
                        sum[i][2] += q.z;
                        sum[i][3] += 1.0;
                    }
                }
            }
        }
        for (size_t i = 0; i < moved.size(); ++i) {
            if (sum[i][3] <= 0.0)
                continue;
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(moved[i])];
            p.x = static_cast<float>(sum[i][0] / sum[i][3]);
            p.y = static_cast<float>(sum[i][1] / sum[i][3]);
            p.z = static_cast<float>(sum[i][2] / sum[i][3]);
        }
        mesh.ComputeBoundingBox();
        tracker.Update(moved, folded);
    }
}

// A copy of the mesh for the decimation's colour rule: every vertex gets the
// grey of the median luminance of itself and its neighbours, so that the
// scanner's colour noise from vertex to vertex does not keep vertices while
// the edges of a painted marking still do.
void MedianLuminance(const CObjTriMesh& mesh, CObjTriMesh& grey)
{
    const size_t nP = mesh.m_vPoints.size();
    std::vector<uint32_t> start(nP + 1, 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            ++start[static_cast<size_t>(tri.Corner(k)) + 1];
    for (size_t v = 0; v < nP; ++v)
        start[v + 1] += start[v];
    std::vector<int32_t> around(start[nP]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                around[fill[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))]++] = static_cast<int32_t>(t);
    }
    grey = mesh;
    const int64_t n = static_cast<int64_t>(nP);
#pragma omp parallel
    {
        // One list per thread, refilled for each vertex.
        std::vector<int> values;
#pragma omp for schedule(static)
        for (int64_t v = 0; v < n; ++v) {
            values.clear();
            values.push_back(CORVAMeshDecimation::PointLuminance(mesh.m_vPoints[static_cast<size_t>(v)]));
            for (uint32_t i = start[static_cast<size_t>(v)]; i < start[static_cast<size_t>(v) + 1]; ++i) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(around[i])];
                for (int k = 0; k < 3; ++k)
                    if (tri.Corner(k) != v)
                        values.push_back(
                            CORVAMeshDecimation::PointLuminance(mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))]));
            }
            std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                             values.end());
            const uint32_t g = static_cast<uint32_t>(values[values.size() / 2]);
            grey.m_vPoints[static_cast<size_t>(v)].colour = (g << 16) | (g << 8) | g;
        }
    }
}

// The vertices of a mesh as a cloud with its grid; null grid for a mesh
// without vertices.
CORVACloudGrid* VertexCloudGrid(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    CORVAEditFunc editFunc;
    editFunc.CopyMeshPointsToCloud(mesh, cloud);
    if (cloud.m_vPoints.empty())
        return nullptr;
    return kerbix_tray::SpacingGrid(cloud);
}

// Each target vertex takes the colour of the nearest grid point within
// `radius`; others keep theirs. Each iteration writes only its own vertex and
// the grid is only read.
void TransferColoursFromGrid(const CORVACloudGrid& grid, CObjTriMesh& target, float radius)
{
    const int n = target.GetNumPoints();
    CORVAPt* points = target.m_vPoints.data();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = points[i];
        if (const CORVAPt* nearest = grid.FindNearestPoint(p.x, p.y, p.z, radius))
            p.colour = nearest->colour;
    }
}

std::string Formatted(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The closed extension of a cylinder section: the section (points 0..n-1)
// and its copy moved by `depth` along d as the two rims, their centres as
// fan hubs.
void BuildExtensionPrism(const CObjPtCloud& section, const float* d, float depth, CObjTriMesh& prism)
{
    const int n = section.GetNumPoints();
    prism.Clear();
    prism.ReserveTrianglesAndPoints(4 * n, 2 * n + 2);
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : section.m_vPoints) {
        centre[0] += p.x / static_cast<float>(n);
        centre[1] += p.y / static_cast<float>(n);
        centre[2] += p.z / static_cast<float>(n);
    }
    const auto moved = [&](const float* q) {
        const float r[3] = {q[0] + depth * d[0], q[1] + depth * d[1], q[2] + depth * d[2]};
        return CORVAPt::At(r);
    };
    for (const CORVAPt& p : section.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        prism.AddVertex(CORVAPt::At(q));
    }
    for (const CORVAPt& p : section.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        prism.AddVertex(moved(q));
    }
    prism.AddVertex(CORVAPt::At(centre));
    prism.AddVertex(moved(centre));
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        prism.m_vTriangles.emplace_back(k, n + k, n + next);
        prism.m_vTriangles.emplace_back(k, n + next, next);
        prism.m_vTriangles.emplace_back(k, next, 2 * n);
        prism.m_vTriangles.emplace_back(n + next, n + k, 2 * n + 1);
    }
    prism.UpdateNormals();
    prism.ComputeBoundingBox();
}

}   // namespace

int CORVAKerbixCore::ReadImplantLocation(const CORVAObject& object, float position[3], float axis[3], float& diameter,
                                         float& length)
{
    int32_t selection[4];
    float points[6];
    int32_t diameterBits = 0;
    float floats[4];
    int32_t channelFlag = 0;
    if (object.m_ParamRecord.LoadImplantLocation(selection, points, diameterBits, floats, channelFlag) != Success)
        return Failure;
    // The record holds the post diameter at byte 40, which the record's
    // reader hands out as its first integer, and the implant length at 56.
    const float d = std::bit_cast<float>(diameterBits);
    const float h = floats[3];
    // A record read from an order file may hold anything; a post needs a
    // place, a direction and a width.
    bool finite = std::isfinite(d) && std::isfinite(h);
    for (const float v : points)
        finite = finite && std::isfinite(v);
    if (!finite || d <= 0.0f || points[3] * points[3] + points[4] * points[4] + points[5] * points[5] <= 0.0f)
        return Failure;
    diameter = d;
    length = h;
    std::copy(points, points + 3, position);
    std::copy(points + 3, points + 6, axis);
    return Success;
}

int CORVAKerbixCore::CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                                           std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                                           std::vector<std::unique_ptr<CObjTriMesh>>& previews)
{
    replacements.clear();
    previews.clear();
    replacements.reserve(cylinders.size());
    previews.reserve(cylinders.size());
    try {
        CObjTriMesh* wax = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName("WaxModel")) : nullptr;
        if (!wax || wax->GetNumTriangles() == 0 || direction.m_vPoints.empty())
            return Success;
        wax->ComputeBoundingBox();
        wax->EnsureMeshEdges();
        wax->GetMeshGrid(GridCellFactor * wax->GetAverageEdgeLength());

        const CORVAPt& first = direction.m_vPoints.front();
        const float d[3] = {first.nx, first.ny, first.nz};
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        const float spacer = app->m_fLibraryMaterial[2];

        bool conflict = false;
        for (size_t i = 0; i < cylinders.size(); ++i) {
            if (!cylinders[i])
                continue;
            auto replacement = std::make_unique<CObjTriMesh>();
            auto preview = std::make_unique<CObjTriMesh>();
            if (BuildImplantCylinderMeshes(*cylinders[i], d, *wax, spacer, *replacement, *preview) == 0.0f)
                continue;
            conflict = true;
            // A conflict whose extension could not be built is still asked
            // about; answering Yes then keeps that cylinder as it is.
            if (replacement->GetNumTriangles() == 0)
                continue;
            replacement->m_nScanGridSize = static_cast<int32_t>(i);
            replacements.push_back(std::move(replacement));
            previews.push_back(std::move(preview));
        }
        return conflict ? Failure : Success;
    } catch (...) {
        // The check reports conflicts, never errors of its own.
        replacements.clear();
        previews.clear();
        return Success;
    }
}

float CORVAKerbixCore::BuildImplantCylinderMeshes(CORVAObject& cylinder, const float* direction, CObjTriMesh& wax,
                                                  float spacer, CObjTriMesh& replacement, CObjTriMesh& preview)
{
    constexpr float Free = 0.0f;
    constexpr float Conflicting = -1.0f;
    replacement.Clear();
    preview.Clear();
    float P[3], A[3], D = 0.0f, H = 0.0f;
    if (ReadImplantLocation(cylinder, P, A, D, H) != Success)
        return Free;
    const CORVAMathCore& math = *m_pMathCore;
    const float r = 0.5f * D;
    float d[3] = {direction[0], direction[1], direction[2]};
    if (math.Normalize(d[0], d[1], d[2]) != 0)
        return Free;
    const CORVAMeshGrid* waxGrid = wax.GetMeshGrid(GridCellFactor * wax.GetAverageEdgeLength());
    if (!waxGrid)
        return Free;

    // The top circle in the plane z = 0, turned so that +z becomes A and
    // moved onto the top centre T = P + H A.
    const float T[3] = {P[0] + H * A[0], P[1] + H * A[1], P[2] + H * A[2]};
    float R[9], t[3];
    math.ComputeAlignmentTransform(Origin, T, PlusZ, A, R, t, false);
    const float basePoint[3] = {P[0] - ImplantBasePlaneDrop * A[0], P[1] - ImplantBasePlaneDrop * A[1],
                                P[2] - ImplantBasePlaneDrop * A[2]};

    CORVAPtCloudFunc cloudFunc;
    bool conflict = false;
    float highest = NoConflictParameter;
    float F[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < ImplantRimPoints; ++k) {
        const float angle = static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / ImplantRimPoints;
        const float local[3] = {r * std::cos(angle), r * std::sin(angle), 0.0f};
        float C[3];
        math.TransformPoint(local, C, R, t);
        float X[3];
        if (!math.IntersectLinePlane(C, d, basePoint, A, X))
            continue;
        const float B[3] = {C[0] - (H + 5.0f) * A[0], C[1] - (H + 5.0f) * A[1], C[2] - (H + 5.0f) * A[2]};

        CObjPtCloud path;
        path.m_vPoints.push_back(CORVAPt::At(C));
        path.m_vPoints.push_back(CORVAPt::At(X));
        CObjPtCloud samples;
        cloudFunc.ResampleOpenPolylineByCount(path, samples, ImplantPathSamples, true);
        for (const CORVAPt& sample : samples.m_vPoints) {
            const float S[3] = {sample.x, sample.y, sample.z};
            float s = 0.0f, u = 0.0f, distance = 0.0f;
            int location = 0;
            if (!waxGrid->FindNearestTriangle(S, ImplantSearchDistance, s, u, distance, location, true))
                continue;
            if (distance <= spacer)
                continue;
            float axisT = 0.0f, axisFoot[3];
            if (math.ProjectPointOnLine(S, P, A, &axisT, axisFoot) <= r + spacer + AxisDistanceSlack)
                continue;
            float lineT = 0.0f, foot[3];
            math.ProjectPointOnLine(S, B, A, &lineT, foot);
            if (lineT > highest) {
                highest = lineT;
                std::copy(foot, foot + 3, F);
            }
            conflict = true;
            break;
        }
    }
    if (!conflict)
        return Free;

    // From here on a failure leaves the conflict without a replacement.
    CObjTriMesh* cylinderMesh = dynamic_cast<CObjTriMesh*>(&cylinder);
    if (!cylinderMesh || cylinderMesh->GetNumTriangles() == 0)
        return Conflicting;
    cylinderMesh->ComputeBoundingBox();
    cylinderMesh->GetMeshGrid(GridCellFactor * cylinderMesh->GetAverageEdgeLength());
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> sections;
    meshFunc.IntersectWithPlaneByGrid(*cylinderMesh, F, d, sections, false);
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    for (CObjPtCloud* section : sections)
        owned.emplace_back(section);
    if (owned.empty() || owned.front()->GetNumPoints() < 3)
        return Conflicting;
    CObjPtCloud section;
    cloudFunc.ResampleClosedPolylineByCount(*owned.front(), section, ImplantSectionPoints);
    if (section.GetNumPoints() != ImplantSectionPoints)
        return Conflicting;

    // The deepest point of the wax model below the cutting plane along -d.
    float depth = 0.0f;
    bool anyVertex = false;
    for (const CORVAPt& p : wax.m_vPoints) {
        const float signedDistance = (p.x - F[0]) * d[0] + (p.y - F[1]) * d[1] + (p.z - F[2]) * d[2];
        if (!anyVertex || signedDistance < depth)
            depth = signedDistance;
        anyVertex = true;
    }

    CObjTriMesh prism;
    BuildExtensionPrism(section, d, depth, prism);
    CORVADualContour dualContour;
    CObjTriMesh united;
    if (dualContour.BooleanOnGrid(*cylinderMesh, prism, nullptr, united, CORVAIntersection::ModeUnion,
                                  ImplantUnionCell) != 0 ||
        united.GetNumTriangles() == 0)
        return Conflicting;
    replacement = united;
    replacement.UpdateNormals();
    replacement.ComputeBoundingBox();

    preview = replacement;
    for (CORVAPt& p : preview.m_vPoints) {
        p.x += ImplantPreviewShift * p.nx;
        p.y += ImplantPreviewShift * p.ny;
        p.z += ImplantPreviewShift * p.nz;
    }
    preview.UpdateNormals();
    preview.ComputeBoundingBox();
    preview.SetDisplayMode(PreviewDisplayMode);
    return Conflicting;
}

int CORVAKerbixCore::ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                             const std::vector<std::unique_ptr<CObjTriMesh>>& replacements)
{
    for (const std::unique_ptr<CObjTriMesh>& replacement : replacements) {
        if (!replacement)
            continue;
        const int32_t k = replacement->m_nScanGridSize;
        if (k >= 0 && static_cast<size_t>(k) < cylinders.size())
            cylinders[static_cast<size_t>(k)] = replacement.get();
    }
    return Success;
}

int CORVAKerbixCore::AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders,
                                         CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        log.Off();
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* object : cylinders) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            if (!mesh)
                return Failure;
            meshes.push_back(mesh);
        }
        if (meshes.empty())
            return Failure;
        CObjTriMesh united = *meshes.front();
        for (size_t i = 1; i < meshes.size(); ++i) {
            log.Line(Formatted("Adding element %d: ", static_cast<int>(i)));
            CORVABoole boole;
            boole.m_nTries = BooleanAttempts;
            boole.m_nProgressStart = -1;
            CObjTriMesh next;
            if (boole.Unite(united, *meshes[i], next) != 0)
                return Failure;
            united = next;
        }
        log.Restore();
        united.ComputeBoundingBox();
        united.UpdateNormals();
        if (UniteMeshes(wax, united, result) == Success)
            return Success;
        result.Clear();
        return UniteMeshesVolumetric(wax, united, result);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result)
{
    m_WorkModelGrid = {};
    try {
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        first.ScanConvertBeside(&material, second, &wax, WorkModelCellSize);
        if (first.UniteGrid(0, 0, 0, second) != 0)
            return Failure;
        app->SetProgress(WorkModelProgressUnited);
        result.Clear();
        // Quad split on: each dual quad becomes four triangles around its centre.
        if (first.MeshDualMarchingCubes(result, true) != 0)
            return Failure;
        // The meshing hands back its normals, which renewing gives again.
        result.ComputeBoundingBox();
        app->SetProgress(WorkModelProgressMeshed);

        CCastMeshHealing healing;
        healing.m_nProgressStart = HealProgressStart;
        healing.m_nProgressEnd = HealProgressEnd;
        healing.HealMesh(result, HealNeedles, HealFull, HealPartLimit);
        SettleFolds(result);

        const bool colours = material.m_bVertexColors == 1;
        // Both colour transfers read one grid of the material's vertices.
        CObjPtCloud materialVertices;
        const CORVACloudGrid* colourGrid = colours ? VertexCloudGrid(material, materialVertices) : nullptr;
        if (colours) {
            if (colourGrid)
                TransferColoursFromGrid(*colourGrid, result, WorkModelColourRadius);
            result.m_bVertexColors = 1;
        }
        app->SetProgress(WorkModelProgressHealed);
        CORVAMeshDecimation decimation;
        decimation.m_fProgressStart = DecimationProgressStart;
        int reduced = CORVAMeshDecimation::Failed;
        if (colours) {
            // The colour rule reads the median greys; the vertices the
            // decimation keeps stay where they were, so the second transfer
            // gives each the colour it had.
            CObjTriMesh grey;
            MedianLuminance(result, grey);
            reduced = decimation.Decimate(grey, WorkModelDecimationTolerance, 0, DecimationPasses, -1.0f,
                                          DecimationColourLimit, result);
            if (reduced >= 0 && colourGrid)
                TransferColoursFromGrid(*colourGrid, result, WorkModelColourRadius);
        } else {
            reduced = decimation.Decimate(result, WorkModelDecimationTolerance, 0, DecimationPasses, -1.0f,
                                          DecimationColourLimit, result);
        }
        // The tray's inner surface is the work model over a zero spacer and
        // would cross itself where the model does: should the model still
        // cross itself, crossing triangles are replaced by a filled patch; a
        // model that does not cross itself stays as it is.
        if (reduced >= 0 && result.GetNumTriangles() > 0) {
            KerbixLogSwitch log(m_pMonitor);
            log.Off();
            CORVARepairMesh repair;
            CObjTriMesh uncrossed;
            // 0: every part stays (a cylinder apart from the model is one).
            const int removed = repair.RemoveSelfIntersectionsIfAny(result, uncrossed, 0);
            if (removed > 0) {
                result.Clear();
                result.SwapGeometry(uncrossed);
                result.ComputeBoundingBox();
                result.UpdateNormals();
            } else if (const CORVAMeshGrid* grid = result.m_pMeshGrid.get();
                       grid && grid->GetMesh() == &result && grid->GetCellSize() >= 0.01f) {
                // The search's grid stays current on the unchanged model.
                m_WorkModelGrid = {&result, grid, TrayFingerprint(result)};
            }
        }
        // Models that enclose nothing mesh to nothing: no work model to build
        // the tray on.
        return reduced >= 0 && result.GetNumTriangles() > 0 ? Success : Failure;
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::TransferVertexColours(CObjTriMesh& source, CObjTriMesh& target, float radius)
{
    CObjPtCloud cloud;
    if (const CORVACloudGrid* grid = VertexCloudGrid(source, cloud))
        TransferColoursFromGrid(*grid, target, radius);
}

void CORVAKerbixCore::CreateImplantCylinderObjects(const std::vector<CORVAObject*>& cylinders,
                                                   const std::vector<float>& diameters,
                                                   std::vector<std::unique_ptr<CObjCylinder>>& objects)
{
    const size_t n = std::min(cylinders.size(), diameters.size());
    for (size_t i = 0; i < n; ++i) {
        float P[3], A[3], D = 0.0f, H = 0.0f;
        if (diameters[i] < 0.0f || !cylinders[i] || ReadImplantLocation(*cylinders[i], P, A, D, H) != Success)
            continue;
        auto cylinder = std::make_unique<CObjCylinder>(0);
        cylinder->SetDisplayMode(CylinderDisplayMode);
        cylinder->SetBaseCenter(P[0] - CylinderObjectDrop * A[0], P[1] - CylinderObjectDrop * A[1],
                                P[2] - CylinderObjectDrop * A[2]);
        cylinder->SetTopCenter(P[0] + H * A[0], P[1] + H * A[1], P[2] + H * A[2]);
        cylinder->SetRadius(0.5f * diameters[i]);
        cylinder->ComputeBoundingBox();
        objects.push_back(std::move(cylinder));
    }
}

int CORVAKerbixCore::CutModelAtLevel(CObjTriMesh& mesh, float z, CObjTriMesh& result)
{
    try {
        result = mesh;
        CObjTriMesh levelObject;
        MakeLevelObject(z - ModelCutDrop, levelObject);
        CORVACreateModelNew modelNew;
        if (modelNew.UnifyZLevel(result, CORVACreateModelNew::ModeClosedBase, 0.0f, 0, levelObject) != Success)
            return Failure;
        result.ComputeBoundingBox();
        return Success;
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::CopyNearestVertexTags(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius)
{
    CObjPtCloud vertices;
    const CORVACloudGrid* grid = VertexCloudGrid(mesh, vertices);
    if (radius < 0.0f)
        radius = grid ? GridCellFactor * vertices.GetAveragePointDistance() : 0.0f;
    for (CORVAPt& p : cloud.m_vPoints) {
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(p.x, p.y, p.z, radius) : nullptr;
        p.tag = nearest ? nearest->tag : -1;
    }
}
