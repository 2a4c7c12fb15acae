// Per-vertex distance fields: smoothing, filling and measuring. Every filter
// copies the vertices into a working cloud, finds the fixed-radius
// neighbourhoods once and then runs Jacobi passes (each pass reads only the
// values of the pass before), so neither the vertex order nor the thread
// count changes a result.

#include <cmath>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CTelNeighbourTable.h"

namespace {

// Values of magnitude below this count as zero spacing and stay exactly 0.
constexpr float ZeroSpacing = 0.001f;
// Gap the measured wall distance keeps from the target surface (mm).
constexpr float TargetGap = 0.02f;
// Unset value of a vertex whose ray missed the target, and the fill that
// gives such vertices the mean of their measured neighbours.
constexpr float MissValue = 0.1f;
constexpr int MissBlurPasses = 50;
constexpr float MissBlurRadius = 0.5f;

const char* const SmoothLabel = "Smoothing distances";
const char* const BlurLabel = "Blurring distances";

// The mesh's vertices (position, colour, tag) as the working cloud, and the
// neighbourhoods within radius; false when the table cannot be built.
bool BuildNeighbourhoods(const CObjTriMesh& mesh, float radius, CObjPtCloud& cloud, CTelNeighbourTable& table)
{
    cloud.ReservePoints(mesh.GetNumPoints());
    for (const CORVAPt& vertex : mesh.m_vPoints) {
        CORVAPt point;
        point.x = vertex.x;
        point.y = vertex.y;
        point.z = vertex.z;
        point.colour = vertex.colour;
        point.tag = vertex.tag;
        cloud.AddPoint(point);
    }
    return table.Build(cloud, radius) >= 0;
}

// One Jacobi pass: next[i] = kernel(i) for every point, on all threads; each
// iteration writes only its own entry.
template <class Kernel>
void RunPass(std::vector<float>& next, Kernel kernel)
{
    const int n = static_cast<int>(next.size());
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(n))
    for (int i = 0; i < n; ++i)
        next[i] = kernel(i);
}

double SumOfRange(const std::vector<float>& values, const std::vector<int>& list, int begin, int end)
{
    double sum = 0.0;
    for (int k = begin; k < end; ++k)
        sum += values[list[k]];
    return sum;
}

// The grid the target was searched with, built from its average edge length
// when the caller has built none; null for a target without triangles.
const CORVAMeshGrid* TargetGrid(CObjTriMesh& target)
{
    if (target.GetNumTriangles() == 0)
        return nullptr;
    if (!target.m_pMeshGrid) {
        target.ComputeBoundingBox();
        return target.GetMeshGrid(target.GetAverageEdgeLength());
    }
    return target.m_pMeshGrid.get();
}

// |p - q| for the first hit q of the ray from p + n along -n, or -1 when it
// misses (also for a vertex without a normal).
float DistanceToHit(const CORVAMeshGrid& grid, const CORVAPt& p)
{
    double n[3] = {p.nx, p.ny, p.nz};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-6))
        return -1.0f;
    // Normals a step has left unnormalised would move the ray's start and
    // stretch its walk.
    if (std::fabs(length - 1.0) > 1e-4)
        for (double& c : n)
            c /= length;
    const float start[3] = {static_cast<float>(p.x + n[0]), static_cast<float>(p.y + n[1]),
                            static_cast<float>(p.z + n[2])};
    const float dir[3] = {static_cast<float>(-n[0]), static_cast<float>(-n[1]), static_cast<float>(-n[2])};
    int triangle = -1;
    float hit[3];
    grid.IntersectRay(start, dir, triangle, hit, nullptr);
    if (triangle < 0)
        return -1.0f;
    const double dx = hit[0] - p.x, dy = hit[1] - p.y, dz = hit[2] - p.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}   // namespace

float CCastTelCrown::MeanOfRange(const std::vector<float>& values, const std::vector<int>& list, int begin, int end)
{
    if (end <= begin)
        return 0.0f;
    return static_cast<float>(SumOfRange(values, list, begin, end) / (end - begin));
}

float CCastTelCrown::MeanOfRangeOrMinusOne(const std::vector<float>& values, const std::vector<int>& list, int begin,
                                           int end)
{
    if (end <= begin)
        return -1.0f;
    return static_cast<float>(SumOfRange(values, list, begin, end) / (end - begin));
}

float CCastTelCrown::MeanOfNonPositive(const std::vector<float>& values, const std::vector<int>& list, int begin,
                                       int end)
{
    double sum = 0.0;
    int count = 0;
    for (int k = begin; k < end; ++k) {
        const float v = values[list[k]];
        if (v <= 0.0f) {
            sum += v;
            ++count;
        }
    }
    return count == 0 ? 1.0f : static_cast<float>(sum / count);
}

float CCastTelCrown::RoundedProfileOfRange(const std::vector<float>& values, const std::vector<int>& list, int begin,
                                           int end, float height)
{
    if (end <= begin)
        return -1.0f;
    const double sum = SumOfRange(values, list, begin, end);
    if (sum == 0.0)
        return 0.0f;
    const double c = sum / (end - begin) / height;
    if (!(c >= 0.5))
        return 0.0f;
    // A mean above 1.5 heights lies beyond the profile's top, where the root
    // has no real value (and a height of 0 makes it inf - inf).
    const double root = 2.0 * c - c * c - 0.75;
    if (!(root >= 0.0))
        return 0.0f;
    return static_cast<float>(height * (0.5 + std::sqrt(root)));
}

int CCastTelCrown::SmoothDistances(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius)
{
    if (static_cast<int>(field.size()) != mesh.GetNumPoints())
        return -1;
    ScopedStopwatch watch(m_pMonitor, SmoothLabel);
    CObjPtCloud cloud;
    CTelNeighbourTable table;
    if (!BuildNeighbourhoods(mesh, radius, cloud, table))
        return -1;
    std::vector<float> values = field, next(field.size());
    for (int pass = 0; pass < passes; ++pass) {
        RunPass(next, [&](int i) {
            if (std::fabs(values[i]) < ZeroSpacing)
                return 0.0f;
            return MeanOfRange(values, table.m_vList, table.Begin(i), table.End(i));
        });
        values.swap(next);
    }
    field = values;
    return 0;
}

int CCastTelCrown::SmoothOffsets(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius, float height)
{
    if (static_cast<int>(field.size()) != mesh.GetNumPoints())
        return -1;
    ScopedStopwatch watch(m_pMonitor, SmoothLabel);
    CObjPtCloud cloud;
    CTelNeighbourTable table;
    if (!BuildNeighbourhoods(mesh, radius, cloud, table))
        return -1;
    // The field itself keeps the values of the call until the end: the
    // profile mode's floor reads them.
    std::vector<float> values = field, next(field.size());
    for (int pass = 0; pass < passes; ++pass) {
        if (height < 0.0f) {
            // Deep values give way slowly, shallow ones at once: the
            // reduction keeps its depth up to the border of a region.
            RunPass(next, [&](int i) {
                const float mean = MeanOfRangeOrMinusOne(values, table.m_vList, table.Begin(i), table.End(i));
                const float c = values[i];
                return c > mean ? c - (c - mean) / 5.0f : mean;
            });
        } else {
            RunPass(next, [&](int i) {
                if (field[i] < 0.1f * height)
                    return 0.0f;
                return RoundedProfileOfRange(values, table.m_vList, table.Begin(i), table.End(i), height);
            });
        }
        values.swap(next);
    }
    field = values;
    return 0;
}

int CCastTelCrown::BlurDistances(std::vector<float>& field, CObjTriMesh& mesh, int maxPasses, float radius)
{
    if (static_cast<int>(field.size()) != mesh.GetNumPoints())
        return -1;
    ScopedStopwatch watch(m_pMonitor, BlurLabel);
    CObjPtCloud cloud;
    CTelNeighbourTable table;
    if (!BuildNeighbourhoods(mesh, radius, cloud, table))
        return -1;
    const int n = static_cast<int>(field.size());
    // Not negative = unset (a measured zero is stored as -0 and counts as
    // unset too); not positive = known for the mean.
    int unset = 0;
    for (float v : field)
        unset += v >= 0.0f ? 1 : 0;
    std::vector<float> values = field, next(field.size());
    for (int pass = 0; pass < maxPasses; ++pass) {
        RunPass(next, [&](int i) {
            if (values[i] < 0.0f)
                return values[i];
            const float e = MeanOfNonPositive(values, table.m_vList, table.Begin(i), table.End(i));
            return e < 0.0f ? e : values[i];
        });
        unset = 0;
        for (int i = 0; i < n; ++i)
            unset += next[i] >= 0.0f ? 1 : 0;
        values.swap(next);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Iter: %d, NoSets: %d\n", pass, unset);
        if (unset == 0)
            break;
    }
    field = values;
    return unset;
}

int CCastTelCrown::ComputeNormalDistances(CObjTriMesh& mesh, CObjTriMesh& target, std::vector<float>& field)
{
    const int n = mesh.GetNumPoints();
    field.resize(static_cast<size_t>(n), MissValue);
    const CORVAMeshGrid* grid = TargetGrid(target);
    int misses = 0;
#pragma omp parallel for schedule(static) reduction(+ : misses) num_threads(orvena::objects::MeshLoopThreads(n))
    for (int i = 0; i < n; ++i) {
        const float distance = grid ? DistanceToHit(*grid, mesh.m_vPoints[i]) : -1.0f;
        if (distance < 0.0f)
            ++misses;
        else
            field[i] = -std::fmax(0.0f, distance - TargetGap);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("NoHits: %d\n", misses);
    if (misses > 0)
        BlurDistances(field, mesh, MissBlurPasses, MissBlurRadius);
    return 0;
}

float CCastTelCrown::DistanceAlongNormal(const CORVAPt& point, CObjTriMesh& target)
{
    const CORVAMeshGrid* grid = TargetGrid(target);
    const float distance = grid ? DistanceToHit(*grid, point) : -1.0f;
    return distance < 0.0f ? -1.0f : std::fmax(0.0f, distance - TargetGap);
}
