// Per-vertex distance fields: smoothing, filling and measuring. Every filter
// copies the vertices into a working cloud, finds the fixed-radius
// neighbourhoods once and then runs Jacobi passes (each pass reads only the
// values of the pass before), so neither the vertex order nor the thread
// count changes a result.

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The state of one filter call: the mesh's vertices (position, colour, tag)
// as the working cloud, their neighbourhoods within the radius and the values
// of the current and the next pass.
class JacobiField {
public:
    // False (nothing built) when the field does not belong to the mesh or
    // the table cannot be built. With `wanted` only the points it marks get
    // their neighbourhoods.
    bool Init(const std::vector<float>& field, const CObjTriMesh& mesh, float radius,
              const std::vector<uint8_t>* wanted = nullptr)
    {
        if (static_cast<int>(field.size()) != mesh.GetNumPoints())
            return false;
        m_cloud.ReservePoints(mesh.GetNumPoints());
        for (const CORVAPt& vertex : mesh.m_vPoints) {
            const float position[3] = {vertex.x, vertex.y, vertex.z};
            CORVAPt point = CORVAPt::At(position, vertex.tag);
            point.colour = vertex.colour;
            m_cloud.AddPoint(point);
        }
        if ((wanted ? table.BuildFor(m_cloud, radius, *wanted) : table.Build(m_cloud, radius)) < 0)
            return false;
        values = field;
        m_next.resize(field.size());
        return true;
    }

    // One Jacobi pass: every point's new value is kernel(i), which reads only
    // `values`; each iteration writes its own entry, on all threads.
    template <class Kernel>
    void Pass(Kernel kernel)
    {
        const int n = static_cast<int>(values.size());
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(n))
        for (int i = 0; i < n; ++i)
            m_next[i] = kernel(i);
        values.swap(m_next);
    }

    CTelNeighbourTable table;
    std::vector<float> values;

private:
    CObjPtCloud m_cloud;
    std::vector<float> m_next;
};

double SumOfRange(const std::vector<float>& values, const int* first, const int* last)
{
    double sum = 0.0;
    for (const int* k = first; k < last; ++k)
        sum += values[*k];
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

float CCastTelCrown::MeanOfRange(const std::vector<float>& values, const int* first, const int* last)
{
    if (last <= first)
        return 0.0f;
    return static_cast<float>(SumOfRange(values, first, last) / static_cast<double>(last - first));
}

float CCastTelCrown::MeanOfRangeOrMinusOne(const std::vector<float>& values, const int* first, const int* last)
{
    if (last <= first)
        return -1.0f;
    return static_cast<float>(SumOfRange(values, first, last) / static_cast<double>(last - first));
}

float CCastTelCrown::MeanOfNonPositive(const std::vector<float>& values, const int* first, const int* last)
{
    double sum = 0.0;
    int count = 0;
    for (const int* k = first; k < last; ++k) {
        const float v = values[*k];
        if (v <= 0.0f) {
            sum += v;
            ++count;
        }
    }
    return count == 0 ? 1.0f : static_cast<float>(sum / count);
}

float CCastTelCrown::RoundedProfileOfRange(const std::vector<float>& values, const int* first, const int* last,
                                           float height)
{
    const int count = last > first ? static_cast<int>(last - first) : 0;
    return static_cast<float>(RoundedProfileValue(SumOfRange(values, first, last), count, height));
}

int CCastTelCrown::SmoothDistances(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius)
{
    ScopedStopwatch watch(m_pMonitor, SmoothLabel);
    JacobiField f;
    if (!f.Init(field, mesh, radius)) {
        watch.Cancel();
        return -1;
    }
    for (int pass = 0; pass < passes; ++pass)
        f.Pass([&](int i) {
            if (std::fabs(f.values[i]) < ZeroSpacing)
                return 0.0f;
            return MeanOfRange(f.values, f.table.First(i), f.table.Last(i));
        });
    field = f.values;
    return 0;
}

int CCastTelCrown::SmoothOffsets(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius, float height)
{
    ScopedStopwatch watch(m_pMonitor, SmoothLabel);
    JacobiField f;
    if (!f.Init(field, mesh, radius)) {
        watch.Cancel();
        return -1;
    }
    for (int pass = 0; pass < passes; ++pass) {
        if (height < 0.0f) {
            // Deep values give way slowly, shallow ones at once: a reduction
            // keeps its depth up to the border of its region.
            f.Pass([&](int i) {
                const float mean = MeanOfRangeOrMinusOne(f.values, f.table.First(i), f.table.Last(i));
                const float c = f.values[i];
                return c > mean ? c - (c - mean) / 5.0f : mean;
            });
        } else {
            // The floor reads the values of the call, which the field keeps
            // until the end.
            f.Pass([&](int i) {
                if (field[i] < 0.1f * height)
                    return 0.0f;
                return RoundedProfileOfRange(f.values, f.table.First(i), f.table.Last(i), height);
            });
        }
    }
    field = f.values;
    return 0;
}

int CCastTelCrown::BlurDistances(std::vector<float>& field, CObjTriMesh& mesh, int maxPasses, float radius)
{
    ScopedStopwatch watch(m_pMonitor, BlurLabel);
    // A known value never reads its neighbours and an unset one only until
    // it is known: only the points unset at the start need theirs.
    std::vector<uint8_t> unsetAtStart(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        unsetAtStart[i] = field[i] < 0.0f ? 0 : 1;
    JacobiField f;
    if (!f.Init(field, mesh, radius, &unsetAtStart)) {
        watch.Cancel();
        return -1;
    }
    // Not negative = unset (a measured zero is stored as -0 and counts as
    // unset too); not positive = known for the mean.
    auto countUnset = [&] {
        return static_cast<int>(std::count_if(f.values.begin(), f.values.end(), [](float v) { return v >= 0.0f; }));
    };
    int unset = countUnset();
    for (int pass = 0; pass < maxPasses; ++pass) {
        f.Pass([&](int i) {
            if (f.values[i] < 0.0f)
                return f.values[i];
            const float e = MeanOfNonPositive(f.values, f.table.First(i), f.table.Last(i));
            return e < 0.0f ? e : f.values[i];
        });
        unset = countUnset();
        if (m_pMonitor)
            m_pMonitor->LogFormat("Iter: %d, NoSets: %d\n", pass, unset);
        if (unset == 0)
            break;
    }
    field = f.values;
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
