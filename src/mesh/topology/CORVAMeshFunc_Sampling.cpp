// Point samplings of a mesh surface.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"

// Builds point clouds from triangle meshes, either by random points shared out over the triangles
// by area or by picking vertices so that no two picks are neighbours. The random route makes a raw
// cloud; two resolution-based variants size that cloud from the surface area and let
// CORVAPtCloudFunc thin it, while the dense command returns it directly. The vertex route borrows
// the mesh's point tags as markers and keeps the real ones in m_vScratchInts until it ends. The
// command methods ask for their parameters first, then hand RunObjectCommand a lambda that samples
// one mesh.
void CORVAMeshFunc::SampleSurfaceRandom(const CObjTriMesh& mesh, CObjPtCloud& cloud, int count)
{
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const int triangleCount = static_cast<int>(triangles.size());
    // An empty mesh or an invalid corner index skips the sampling, but the normals flag and the
    // bounding box after this block are still updated.
    if (triangleCount > 0 && orvena::mesh::HasValidCorners(mesh)) {
        const auto corner = [&](int32_t index) { return &points[static_cast<size_t>(index)].x; };
        const auto area = [&](const CORVAMeshTri& t) {
            return m_pMathCore->ComputeTriangleArea(corner(t.i0), corner(t.i1), corner(t.i2));
        };
        // The areas come from all processors; they are accumulated in
        // triangle order exactly as the visited area below, so that total -
        // visited never goes below what is really left.
        std::vector<float> areas(static_cast<size_t>(triangleCount));
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(triangles.size()))
        // Each pass writes only its own slot of areas, so the threads need no lock.
        for (int j = 0; j < triangleCount; ++j)
            areas[static_cast<size_t>(j)] = area(triangles[static_cast<size_t>(j)]);
        float total = 0.0f;
        for (const float f : areas)
            total += f;

        // The seed depends on the vertex count alone, so the same mesh, count and starting cloud
        // give the same samples on every run.
        CORVARandom::SeedGenerator(static_cast<unsigned int>(points.size()));
        constexpr float rawMax = static_cast<float>(CORVARandom::RawMax);
        if (count > cloud.GetNumPoints())
            cloud.ReservePoints(count);
        float visited = 0.0f;
        for (int j = 0; j < triangleCount; ++j) {
            const CORVAMeshTri& t = triangles[static_cast<size_t>(j)];
            const int present = cloud.GetNumPoints();
            // count is the size the cloud should reach, not a number to add: points already
            // present reduce what is left, and a cloud at or above count gains nothing.
            const int left = std::max(0, count - present);
            int take;
            if (j < triangleCount - 1) {
                const float f = areas[static_cast<size_t>(j)];
                take = 0;
                // When visited has caught up with total, as for trailing zero-area triangles, the
                // share would divide by zero, so take stays 0 and no number is drawn.
                if (visited < total) {
                    // The share is taken of the remaining area and the remaining points, so
                    // earlier rounding evens out. With areas 1, 1, 2 and count 10 the first
                    // triangle gets 2.5; if it takes 3, the second gets 1 / 3 of 7, about 2.33.
                    // The negated test that follows also turns a NaN into left.
                    float m = f / (total - visited) * static_cast<float>(left);
                    // Rounding of the sums can push the share past what is left;
                    // the clamp below would cut it anyway, and an out-of-range
                    // float must not reach the integer conversion.
                    if (!(m <= static_cast<float>(left)))
                        m = static_cast<float>(left);
                    const int k = static_cast<int>(m);
                    const int r = CORVARandom::NextRaw();
                    // The fraction is the chance of one extra point: 2.5 gives 3 when the draw is
                    // below half of rawMax, otherwise 2.
                    take = (m - static_cast<float>(k) > static_cast<float>(r) / rawMax) ? k + 1 : k;
                }
                visited += f;
                // While the cloud is still empty the current triangle gives at least one point,
                // however small its area; the min below takes it back if count is zero or
                // negative.
                if (present == 0 && take < 1)
                    take = 1;
                take = std::min(take, left);
            } else {
                // The last triangle takes whatever is left regardless of its area, which makes the
                // cloud end at exactly count points unless it started with more.
                take = left;
            }

            const CORVAPt& a = points[static_cast<size_t>(t.i0)];
            const CORVAPt& b = points[static_cast<size_t>(t.i1)];
            const CORVAPt& c = points[static_cast<size_t>(t.i2)];
            for (int n = 0; n < take; ++n) {
                float u = static_cast<float>(CORVARandom::NextRaw() + 1) / 32769.0f;
                float v = static_cast<float>(CORVARandom::NextRaw() + 1) / 32769.0f;
                // A pair beyond the diagonal is mirrored back into the triangle, which keeps the
                // spread even. For u = 0.7 and v = 0.6 the weight w would be -0.3; mirrored to 0.3
                // and 0.4 it becomes 0.3.
                if (u + v > 1.0f) {
                    u = 1.0f - u;
                    v = 1.0f - v;
                }
                const float w = 1.0f - u - v;
                CORVAPt sample;
                sample.x = w * a.x + u * b.x + v * c.x;
                sample.y = w * a.y + u * b.y + v * c.y;
                sample.z = w * a.z + u * b.z + v * c.z;
                sample.nx = w * a.nx + u * b.nx + v * c.nx;
                sample.ny = w * a.ny + u * b.ny + v * c.ny;
                sample.nz = w * a.nz + u * b.nz + v * c.nz;
                // Blending unit normals that differ gives a shorter vector, so the length is
                // restored here.
                m_pMathCore->Normalize(sample.nx, sample.ny, sample.nz);
                sample.colour = CORVAPt::DefaultColour;
                // The sample inherits the triangle's tag, not its index.
                sample.tag = t.tag;
                cloud.AddPoint(sample);
            }
        }
    }
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
}

namespace {

bool IsUsableResolution(float resolution) { return std::isfinite(resolution) && resolution > 0.0f; }

// The integer part of factor · area / radius², kept within [0, limit].
int RandomSampleCount(float area, float factor, float radius, int limit)
{
    // Computed in double so that a large area over a small radius cannot overflow before the limit
    // applies. Area 100, factor 3 and radius 0.5 give 1200; a NaN fails the next test and returns
    // 0.
    const double n = static_cast<double>(factor) * area / (static_cast<double>(radius) * radius);
    if (!(n > 0.0))
        return 0;
    return n >= static_cast<double>(limit) ? limit : static_cast<int>(n);
}

}   // namespace

int CORVAMeshFunc::SampleMeshToCloud(const CObjTriMesh& mesh, float resolution, CObjPtCloud& cloud)
{
    if (!IsUsableResolution(resolution))
        return -1;
    // The raw cloud is deliberately denser than the result, because thinning can only remove
    // points. For resolution 0.24 the radius is about 0.218, which asks for roughly 63 random
    // points per unit of area before the cap.
    const float radius = resolution / 1.1f;
    const int count = RandomSampleCount(ComputeSurfaceArea(mesh), 3.0f, radius, MaxRandomSamples);
    CObjPtCloud scratch;
    SampleSurfaceRandom(mesh, scratch, count);
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.SpaceSample(scratch, cloud, radius, 0, CORVAPtCloudFunc::NormalMean);
    cloud.m_bHasNormals = 1;
    return 0;
}

int CORVAMeshFunc::SampleMeshToCloudNormalAware(const CObjTriMesh& mesh, float resolution, CObjPtCloud& cloud,
                                                float normalLimit)
{
    // Rejected before anything is written, so on -1 the caller's cloud is unchanged.
    if (!IsUsableResolution(resolution))
        return -1;
    // No limit of its own: the int range only keeps the count defined.
    const int count = RandomSampleCount(ComputeSurfaceArea(mesh), 2.5f, resolution, std::numeric_limits<int>::max());
    CObjPtCloud scratch;
    SampleSurfaceRandom(mesh, scratch, count);
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.SpaceSampleNormals(scratch, cloud, resolution, 0, normalLimit);
    return 0;
}

void CORVAMeshFunc::SampleMeshUmbrella(CObjTriMesh& mesh, CObjPtCloud& cloud)
{
    // Neighbour queries rely on valid corners, so a mesh that fails the check adds no points and
    // only the box is refreshed.
    if (!orvena::mesh::HasValidCorners(mesh)) {
        cloud.ComputeBoundingBox();
        return;
    }
    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    ScopedStopwatch stopwatch(m_pMonitor, "Umbrella sampling");

    constexpr int32_t freeTag = -1;
    constexpr int32_t coveredTag = 0;
    constexpr int32_t pickedTag = 1;
    std::vector<CORVAPt>& points = mesh.m_vPoints;
    // The tags are stored in vertex order and written back by index at the end, so neither this
    // member nor the point list may change in between.
    m_vScratchInts.clear();
    m_vScratchInts.reserve(points.size());
    for (CORVAPt& p : points) {
        m_vScratchInts.push_back(p.tag);
        p.tag = freeTag;
    }

    CORVAPt* const base = points.data();
    const auto pick = [&](int v) {
        CORVAPt copy;
        const CORVAPt& p = points[static_cast<size_t>(v)];
        copy.x = p.x;
        copy.y = p.y;
        copy.z = p.z;
        copy.nx = p.nx;
        copy.ny = p.ny;
        copy.nz = p.nz;
        copy.colour = p.colour;
        // The tag names the source vertex; p.tag cannot be copied because it holds a marker at
        // this point.
        copy.tag = v;
        cloud.AddPoint(copy);
        points[static_cast<size_t>(v)].tag = pickedTag;
    };
    std::vector<CORVAPt*> ring;
    std::vector<CORVAPt*> stack;
    const int pointCount = static_cast<int>(points.size());
    // Restarts the walk at each vertex still free, which covers separate parts and gaps the stack
    // did not reach. With neighbours in a chain 0-1-2-3-4, the walk picks 0 and 2 and covers 1 and
    // 3, then this loop picks 4.
    for (int i = 0; i < pointCount; ++i) {
        if (points[static_cast<size_t>(i)].tag != freeTag)
            continue;
        pick(i);
        ring.clear();
        edges->GetNeighbourVertices(i, ring);
        for (CORVAPt* q : ring) {
            stack.push_back(q);
            // No pick is overwritten here: picking a vertex covers its free neighbours, so one
            // that is still free has no picked neighbour.
            q->tag = coveredTag;
        }
        while (!stack.empty()) {
            CORVAPt* q = stack.back();
            stack.pop_back();
            const int v = static_cast<int>(q - base);
            // The state is read when popped, not when pushed, since a vertex pushed as free may
            // have been covered meanwhile. Covered vertices pass the walk on to free neighbours,
            // free ones are picked, and picked ones are dropped.
            if (q->tag == coveredTag) {
                ring.clear();
                edges->GetNeighbourVertices(v, ring);
                for (CORVAPt* r : ring)
                    if (r->tag == freeTag)
                        stack.push_back(r);
            } else if (q->tag == freeTag) {
                pick(v);
                ring.clear();
                edges->GetNeighbourVertices(v, ring);
                for (CORVAPt* r : ring)
                    if (r->tag == freeTag)
                        r->tag = coveredTag;
            }
        }
    }

    for (size_t i = 0; i < points.size(); ++i)
        points[i].tag = m_vScratchInts[i];
    cloud.ComputeBoundingBox();
}

// ---- commands ----------------------------------------------------------------------------

namespace {

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

// The cloud-export resolution (mm) as the scan module's options store it.
float CloudExportResolution()
{
    float value = 0.24f;
    const std::string text = orvena::platform::Profile().GetString("QRX", "CldExpRes", "0.24");
    // Parsed by English rules so that the decimal point reads the same under any user locale.
    if (!NumericLocale::ParseFloatIn(NumericLocale::English, text, value))
        value = 0.24f;
    return value;
}

}   // namespace

void CORVAMeshFunc::MakeDensePointcloudCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Make Dense Pointcloud", "Size of Sample:", "Points              ",
                                                 1000.0f, orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskSingleParam(request))
        return;
    // Truncated to a count; what lies outside the int range (or is not a
    // number) must not reach the conversion.
    const float value = request.value;
    // 2147483520 is the largest float below 2^31; the int maximum itself would round up to 2^31 as
    // a float and overflow the cast. So 12.9 gives 12, while 0.5 and NaN give 0.
    const int count = value >= 1.0f ? (value < 2147483520.0f ? static_cast<int>(value) : 2147483520) : 0;
    const ObjectCommand command{.undoLabel = "Dense Pointcloud",
                                .showsStatus = false,
                                .resultStatus = "Densed",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjPtCloud> {
        auto cloud = std::make_unique<CObjPtCloud>();
        SampleSurfaceRandom(mesh, *cloud, count);
        return cloud;
    });
}

void CORVAMeshFunc::SampleMeshCommand(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Sample Mesh", "Resolution:       ", "mm            ",
                                                 CloudExportResolution(), orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const float resolution = request.value;
    // The same condition as in SampleMeshToCloud, tested once here so that the user gets one
    // message before any mesh is processed.
    if (!(resolution > 0.0f) || !std::isfinite(resolution)) {
        orvena::platform::Ui().Message(BadResolutionMessage);
        return;
    }
    const ObjectCommand command{.undoLabel = "Sample Mesh",
                                .showsStatus = false,
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjPtCloud> {
        auto cloud = std::make_unique<CObjPtCloud>();
        if (SampleMeshToCloud(mesh, resolution, *cloud) != 0)
            return nullptr;
        return cloud;
    });
}

void CORVAMeshFunc::SampleMeshUmbrellaCommand(const std::vector<CORVAObject*>& objects)
{
    // Only the keep-old-data choice is asked, as the density follows from the mesh's own vertices.
    orvena::platform::KeepOldDataRequest request{"Sample Mesh", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const ObjectCommand command{.undoLabel = "Sample Mesh Umbrella",
                                .showsStatus = false,
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjPtCloud> {
        auto cloud = std::make_unique<CObjPtCloud>();
        SampleMeshUmbrella(mesh, *cloud);
        return cloud;
    });
}
