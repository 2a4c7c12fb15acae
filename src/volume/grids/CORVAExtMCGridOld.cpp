/*
 * Holds the storage of a sparse voxel grid and fills it by scan conversion of a mesh or sphere.
 * Voxels lie in one growing vector and refer to each other by position: a hash chain per bucket
 * finds them by index, and an order chain from the head voxel walks them. Work shared with the
 * current grid type goes through LentGrid, which swaps the records into a CORVAExtMCGrid for one
 * call and swaps them back on leaving scope. While a loan lasts this grid's own members hold the
 * other grid's content, so members are read again only after it ends.
 */
#include "volume/grids/CORVAExtMCGridOld.h"
#include "volume/grids/ReferenceTags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/grids/LentGrid.h"
#include "volume/grids/SerialScan.h"

using orvena::volume::detail::LentGrid;

// ---- the loan -------------------------------------------------------------------------------

namespace orvena::volume::detail {

// The const is cast away because even a read-only operation moves the owner's records out for a
// while. The base part is copied, not swapped, so the lent grid works with the owner's base
// settings.
LentGrid::LentGrid(const CORVAExtMCGridOld& owner) : m_owner(const_cast<CORVAExtMCGridOld&>(owner))
{
    static_cast<CORVABase&>(m_grid) = static_cast<const CORVABase&>(owner);
    Exchange();
}

// The second swap undoes the first, so the owner gets its records back with whatever the call
// changed in them, also when an exception unwinds the scope.
LentGrid::~LentGrid() { Exchange(); }

// Swapping vectors moves no elements: a loan costs the same for any number of voxels, and pointers
// to voxels stay valid across it. A record left out of this list would not reach the lent grid.
void LentGrid::Exchange()
{
    CORVAExtMCGridOld& o = m_owner;
    CORVAExtMCGrid& g = m_grid;
    std::swap(o.cellSize, g.cellSize);
    std::swap(o.tolerance, g.tolerance);
    std::swap(o.minX, g.minX);
    std::swap(o.minY, g.minY);
    std::swap(o.minZ, g.minZ);
    std::swap(o.countX, g.countX);
    std::swap(o.countY, g.countY);
    std::swap(o.countZ, g.countZ);
    o.voxels.swap(g.voxels);
    o.hashHeads.swap(g.hashHeads);
    std::swap(o.hashSize, g.hashSize);
    std::swap(o.hashDim, g.hashDim);
    o.workList.swap(g.workList);
    // Only the points change hands; anything else the cloud object holds stays on its own side.
    o.normalCloud.m_vPoints.swap(g.normalCloud.m_vPoints);
    o.vertexCubes.swap(g.vertexCubes);
    std::swap(o.headX, g.headX);
    std::swap(o.headY, g.headY);
    std::swap(o.headZ, g.headZ);
    o.edgePoints.swap(g.edgePoints);
    std::swap(o.referenceMesh, g.referenceMesh);
}

}   // namespace orvena::volume::detail

// ---- storage ----------------------------------------------------------------------------------

CORVAExtMCGridOld::CORVAExtMCGridOld()
{
    // -1 marks an empty bucket. With the default dimension there are 64 x 64 x 64 = 262144 heads.
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    voxels.reserve(ReservedVoxels);
}

// A plain member copy is enough for the chains, because they link by store position and not by
// address; the copy's links lead into its own store.
CORVAExtMCGridOld::CORVAExtMCGridOld(const CORVAExtMCGridOld& other)
    : CORVABase(other),
      cellSize(other.cellSize),
      tolerance(other.tolerance),
      minX(other.minX),
      minY(other.minY),
      minZ(other.minZ),
      countX(other.countX),
      countY(other.countY),
      countZ(other.countZ),
      voxels(other.voxels),
      hashHeads(other.hashHeads),
      hashSize(other.hashSize),
      hashDim(other.hashDim),
      workList(other.workList),
      normalCloud(other.normalCloud),
      vertexCubes(other.vertexCubes),
      headX(other.headX),
      headY(other.headY),
      headZ(other.headZ),
      edgePoints(other.edgePoints),
      referenceMesh(other.referenceMesh)
{
}

CORVAExtMCGridOld& CORVAExtMCGridOld::operator=(const CORVAExtMCGridOld& other)
{
    if (this == &other)
        return *this;
    cellSize = other.cellSize;
    tolerance = other.tolerance;
    minX = other.minX;
    minY = other.minY;
    minZ = other.minZ;
    countX = other.countX;
    countY = other.countY;
    countZ = other.countZ;
    voxels = other.voxels;
    hashHeads = other.hashHeads;
    hashSize = other.hashSize;
    hashDim = other.hashDim;
    workList = other.workList;
    normalCloud = other.normalCloud;
    vertexCubes = other.vertexCubes;
    headX = other.headX;
    headY = other.headY;
    headZ = other.headZ;
    edgePoints = other.edgePoints;
    referenceMesh = other.referenceMesh;
    return *this;
}

// Members go in reverse order of declaration: edgePoints, vertexCubes, the
// normal cloud, workList, hashHeads, the store. The reference mesh stays.
CORVAExtMCGridOld::~CORVAExtMCGridOld() = default;

// The heads must be refilled together with clearing the store, otherwise they would hold positions
// of voxels that no longer exist. Clearing keeps the store's capacity. Since head and work list
// are kept, ScanConvertObject clears or sets those itself.
void CORVAExtMCGridOld::Reset(float newCellSize, int32_t newMinX, int32_t newMinY, int32_t newMinZ, int32_t newCountX,
                              int32_t newCountY, int32_t newCountZ)
{
    cellSize = newCellSize;
    tolerance = 0.01f * cellSize;
    minX = newMinX;
    minY = newMinY;
    minZ = newMinZ;
    countX = newCountX;
    countY = newCountY;
    countZ = newCountZ;
    voxels.clear();
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    normalCloud.Clear();
    vertexCubes.clear();
    edgePoints.clear();
}

// Folds each coordinate's absolute value into the table and combines them in x, y, z order. With
// dimension 64, (1, 2, 3) gives (1 * 64 + 2) * 64 + 3 = 4227; (-1, 2, 3) and (65, 2, 3) share that
// bucket, so lookups must still compare coordinates. The mask needs hashDim to be a power of two
// and hashSize its cube.
int32_t CORVAExtMCGridOld::HashIndex(int32_t x, int32_t y, int32_t z) const
{
    // Negating in unsigned arithmetic also handles the smallest int32, whose absolute value does
    // not fit a signed int.
    const auto absBits = [](int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); };
    const uint32_t mask = static_cast<uint32_t>(hashDim - 1);
    const uint32_t dim = static_cast<uint32_t>(hashDim);
    return static_cast<int32_t>(((absBits(x) & mask) * dim + (absBits(y) & mask)) * dim + (absBits(z) & mask));
}

// The returned pointer lasts only until an added voxel makes the store reallocate; the position in
// the store lasts until the next Reset. The chain is walked to its end first, so a coordinate
// triple is never stored twice.
CExtMCVoxel* CORVAExtMCGridOld::FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added)
{
    const int32_t bucket = HashIndex(x, y, z);
    int32_t last = -1;
    for (int32_t pos = hashHeads[static_cast<size_t>(bucket)]; pos >= 0;
         pos = voxels[static_cast<size_t>(pos)].hashNext) {
        CExtMCVoxel& v = voxels[static_cast<size_t>(pos)];
        if (v.x == x && v.y == y && v.z == z) {
            added = false;
            return &v;
        }
        // Kept as a position because the push_back below may move the store and would leave a
        // pointer dangling.
        last = pos;
    }
    const auto newPos = static_cast<int32_t>(voxels.size());
    CExtMCVoxel v;
    v.x = x;
    v.y = y;
    v.z = z;
    voxels.push_back(v);
    if (last < 0)
        hashHeads[static_cast<size_t>(bucket)] = newPos;
    else
        voxels[static_cast<size_t>(last)].hashNext = newPos;
    added = true;
    return &voxels.back();
}

const CExtMCVoxel* CORVAExtMCGridOld::FindVoxel(int32_t x, int32_t y, int32_t z) const
{
    for (int32_t pos = hashHeads[static_cast<size_t>(HashIndex(x, y, z))]; pos >= 0;
         pos = voxels[static_cast<size_t>(pos)].hashNext) {
        const CExtMCVoxel& v = voxels[static_cast<size_t>(pos)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
    }
    return nullptr;
}

CExtMCVoxel* CORVAExtMCGridOld::FindVoxel(int32_t x, int32_t y, int32_t z)
{
    return const_cast<CExtMCVoxel*>(std::as_const(*this).FindVoxel(x, y, z));
}

const CExtMCVoxel* CORVAExtMCGridOld::GetVoxel(int32_t position) const
{
    // The cast turns negative positions into huge ones, -1 into 4294967295, so one test covers
    // both ends. Chain walks rely on the null this gives for a negative link.
    if (static_cast<uint32_t>(position) >= voxels.size())
        return nullptr;
    return &voxels[static_cast<size_t>(position)];
}

CExtMCVoxel* CORVAExtMCGridOld::GetVoxel(int32_t position)
{
    return const_cast<CExtMCVoxel*>(std::as_const(*this).GetVoxel(position));
}

// The walk back cell by cell inside the box finds the last voxel in order
// before the (limited) start whose coordinates lie in the box; one pass over
// the store finds the same voxel.
const CExtMCVoxel* CORVAExtMCGridOld::FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const
{
    // An empty box has no last cell to start from.
    if (countX <= 0 || countY <= 0 || countZ <= 0)
        return nullptr;
    // 64 bits, since minimum plus count may exceed int32.
    const int64_t last[3] = {int64_t(minX) + countX - 1, int64_t(minY) + countY - 1, int64_t(minZ) + countZ - 1};
    // Each axis is limited on its own and only from above: in a box of 0 to 9 per axis, (5, 20, 3)
    // starts from (5, 9, 3).
    const int64_t start[3] = {std::min<int64_t>(x, last[0]), std::min<int64_t>(y, last[1]),
                              std::min<int64_t>(z, last[2])};
    const CExtMCVoxel* best = nullptr;
    for (const CExtMCVoxel& v : voxels) {
        // No upper test on x is needed: the start's x is at most the last one, so a voxel beyond
        // it fails the order test below.
        if (v.x < minX || v.y < minY || v.y > last[1] || v.z < minZ || v.z > last[2])
            continue;
        // Strictly before: a voxel exactly at the start does not count.
        if (std::make_tuple(int64_t(v.x), int64_t(v.y), int64_t(v.z)) >= std::make_tuple(start[0], start[1], start[2]))
            continue;
        if (!best || std::tie(v.x, v.y, v.z) > std::tie(best->x, best->y, best->z))
            best = &v;
    }
    return best;
}

// ---- scan conversion --------------------------------------------------------------------------

void CORVAExtMCGridOld::IntersectLineSphere(const float* origin, const float* direction, const float* centre,
                                            float radius, CObjPtCloud& hits)
{
    CORVAExtMCGrid::IntersectLineSphere(origin, direction, centre, radius, hits);
}

void CORVAExtMCGridOld::SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first)
{
    // The smoothing runs on the current grid type, which sees this grid's records through the
    // loan.
    LentGrid lent(*this);
    lent.Grid().SmoothHitNormals(mesh, hits, first);
}

// Works out and checks the index box, resets the grid to it, scans the lines through a loan, then
// rebuilds the work list from the order chain. A refused or failed scan leaves no voxels and an
// empty work list.
void CORVAExtMCGridOld::ScanConvertObject(CORVAObject* object, float newCellSize)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "Scan conversion");

    const int kind = object ? object->GetKind() : 0;
    CObjTriMesh* mesh = kind == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
    CObjSphere* sphere = kind == kindSphere ? dynamic_cast<CObjSphere*>(object) : nullptr;
    // A null object keeps these zeros and ends as an empty grid of 3 x 3 x 3 cells, from -1 to 1
    // on each axis.
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    if (sphere) {
        // From centre and radius: the box a sphere caches is not kept up to
        // date by its setters, and a stale one would miss the sphere.
        float c[3];
        sphere->GetCenter(c[0], c[1], c[2]);
        for (int a = 0; a < 3; ++a) {
            lo[a] = c[a] - sphere->GetRadius();
            hi[a] = c[a] + sphere->GetRadius();
        }
    } else if (object) {
        object->GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }

    // One cell below the bounds and at least two beyond them.
    int64_t boxMin[3] = {0, 0, 0}, boxCount[3] = {0, 0, 0};
    bool boxOk = std::isfinite(newCellSize) && newCellSize > 0.0f;
    const int64_t maxCells = orvena::volume::detail::MaxScanCellsPerAxis();
    for (int a = 0; a < 3 && boxOk; ++a) {
        // With bounds 0.25 to 1.0 and cell size 0.5, first is 0 - 1 = -1 and end is 2 + 2 = 4, so
        // the box has 5 cells, -1 to 3. Double precision keeps the quotients of large coordinates
        // exact enough to round.
        const double first = std::floor(static_cast<double>(lo[a]) / newCellSize) - 1.0;
        const double end = std::ceil(static_cast<double>(hi[a]) / newCellSize) + 2.0;
        constexpr double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
        // Written as a negated conjunction so that NaN bounds are refused too; the limit keeps the
        // casts below within range.
        if (!(std::fabs(first) <= limit && std::fabs(end) <= limit && end > first)) {
            boxOk = false;
            break;
        }
        boxMin[a] = static_cast<int64_t>(first);
        boxCount[a] = static_cast<int64_t>(end) - boxMin[a];
        boxOk = boxCount[a] <= maxCells;
    }
    // Reset keeps the work list, so positions from an earlier scan must go here, before any of the
    // early returns.
    workList.clear();
    if (!boxOk) {
        // The lines could not be told apart (or the box is no box): refused.
        Reset(newCellSize, 0, 0, 0, 0, 0, 0);
        headX = headY = headZ = -1;
        total.Cancel();
        if (monitor)
            monitor->LogFormat("Scan conversion refused: at most %lld cells per axis at res = %.3f; grid left empty\n",
                               static_cast<long long>(maxCells), static_cast<double>(newCellSize));
        return;
    }
    Reset(newCellSize, static_cast<int32_t>(boxMin[0]), static_cast<int32_t>(boxMin[1]),
          static_cast<int32_t>(boxMin[2]), static_cast<int32_t>(boxCount[0]), static_cast<int32_t>(boxCount[1]),
          static_cast<int32_t>(boxCount[2]));
    if (monitor)
        monitor->LogFormat("Scan conversion: %d x %d x %d, max %lld voxels, minIdx = %d, %d, %d, res = %.3f\n", countX,
                           countY, countZ, static_cast<long long>(boxCount[0] * boxCount[1] * boxCount[2]), minX, minY,
                           minZ, static_cast<double>(cellSize));
    // A head one below the box on each axis stands for no chain until the scan supplies one.
    headX = minX - 1;
    headY = minY - 1;
    headZ = minZ - 1;
    // One ray per column along each axis: 5 x 4 x 3 cells give 20 + (5 + 4) * 3 = 47. The casts
    // come before the products to avoid int overflow.
    const long long rays = static_cast<long long>(countX) * countY + (static_cast<long long>(countX) + countY) * countZ;
    if (!mesh && !sphere) {
        total.SetLabel("Scan conversion with " + std::to_string(rays) + " rays and 0 intersections");
        return;
    }

    const CORVAMeshGrid* meshGrid = nullptr;
    std::vector<int32_t> savedTags;
    if (mesh) {
        {
            // The inner block limits the silence to preparing the mesh grid.
            ScopedLoggingOff quiet(monitor);
            // A negative length means it has not been computed yet.
            if (mesh->GetAverageEdgeLength() < 0.0f)
                mesh->ComputeAverageEdgeLength();
            meshGrid = mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
        }
        savedTags.reserve(mesh->m_vTriangles.size());
        for (CORVAMeshTri& t : mesh->m_vTriangles) {
            // The scan starts from zeroed tags; the caller's values are put back below whether it
            // succeeds or not.
            savedTags.push_back(t.tag);
            t.tag = 0;
        }
    }
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    if (sphere) {
        sphere->GetCenter(centre[0], centre[1], centre[2]);
        radius = sphere->GetRadius();
    }

    orvena::volume::detail::SerialScanCounts counts;
    bool ok = false;
    {
        // The block ends the loan before the results are read. Inside it, only grid may be used
        // for voxels, chains and head, not this object's members.
        LentGrid lent(*this);
        CORVAExtMCGrid& grid = lent.Grid();
        const auto intersect = [&](const float* origin, const float* direction, CObjPtCloud& hits) {
            if (mesh) {
                // Hits already in the cloud are left alone; only those this line adds get
                // smoothed.
                const int32_t first = hits.GetNumPoints();
                mesh->IntersectLine(origin, direction, hits);
                grid.SmoothHitNormals(*mesh, hits, first);
            } else {
                CORVAExtMCGrid::IntersectLineSphere(origin, direction, centre, radius, hits);
            }
        };
        // Exceptions stop here, so the tag restore and the clean-up below still run.
        try {
            ok = orvena::volume::detail::ScanLinesSerially(grid, intersect, meshGrid, sphere ? centre : nullptr, radius,
                                                           counts);
        } catch (...) {
            ok = false;
        }
    }
    if (mesh)
        for (size_t t = 0; t < savedTags.size() && t < mesh->m_vTriangles.size(); ++t)
            mesh->m_vTriangles[t].tag = savedTags[t];
    // A scan that broke off may have left some voxels, so the grid is emptied but keeps its index
    // box. Reset takes its arguments by value, so passing the members it overwrites is fine.
    if (!ok) {
        Reset(cellSize, minX, minY, minZ, countX, countY, countZ);
        workList.clear();
        headX = minX - 1;
        headY = minY - 1;
        headZ = minZ - 1;
        total.Cancel();
        if (monitor)
            monitor->LogString("Scan conversion failed: line intersection error; grid left empty\n");
        return;
    }
    if (monitor) {
        monitor->LogFormat("X isect: %d sign changes, %d new voxels\n", static_cast<int>(counts.xSignChanges),
                           static_cast<int>(counts.xNewVoxels));
        monitor->LogFormat("Y isect: %d sign changes, %d new voxels\n", static_cast<int>(counts.ySignChanges),
                           static_cast<int>(counts.yNewVoxels));
        monitor->LogFormat("Created %d voxels\n", static_cast<int>(counts.voxelsAfterPasses));
    }

    // The order chain as a walk over the index box meets the voxels; the
    // work list holds them in that order.
    workList.clear();
    // The walk yields store positions, not coordinates. The size test ends it even if the chain
    // loops, after at most one entry more than there are voxels.
    if (const CExtMCVoxel* head = FindVoxel(headX, headY, headZ)) {
        for (const CExtMCVoxel* v = head; v && workList.size() <= voxels.size(); v = GetVoxel(v->orderNext))
            workList.push_back(static_cast<int32_t>(v - voxels.data()));
    } else {
        headX = minX - 1;
        headY = minY - 1;
        headZ = minZ - 1;
    }
    total.SetLabel("Scan conversion with " + std::to_string(rays) + " rays and " + std::to_string(counts.hits) +
                   " intersections");
}

void CORVAExtMCGridOld::RescanMesh(CObjTriMesh& mesh, const CORVAExtMCGridOld& seed)
{
    // Two loans of one grid would cancel out: the second would take the empty content left by the
    // first, and the seed would appear to have no voxels. The copy has another address, so the
    // recursion goes one level deep.
    if (&seed == this) {
        const CORVAExtMCGridOld copy(seed);
        RescanMesh(mesh, copy);
        return;
    }
    LentGrid lent(*this);
    LentGrid lentSeed(seed);
    lent.Grid().RescanMesh(mesh, lentSeed.Grid());
}

void CORVAExtMCGridOld::TransferVertexTags(CObjTriMesh& mesh, float maxDistance)
{
    orvena::volume::TransferReferenceTags(referenceMesh, mesh, maxDistance, false, m_pMonitor);
}

// ---- shared with the current generation -------------------------------------------------------

int CORVAExtMCGridOld::ReplaceRegion(const CORVAExtMCGridOld& other)
{
    // Same reason as in RescanMesh: both loans need distinct owners. The price is a full copy of
    // the store.
    if (&other == this) {
        const CORVAExtMCGridOld copy(other);
        return ReplaceRegion(copy);
    }
    LentGrid lent(*this);
    LentGrid lentOther(other);
    return lent.Grid().ReplaceRegion(lentOther.Grid());
}

int CORVAExtMCGridOld::SmoothAlongCurveAndUpdateMesh(const CObjPtCloud&, float, CORVAExtMCGridOld&, CObjTriMesh&)
{
    return -1;
}

int CORVAExtMCGridOld::MeshMarchingCubes(CObjTriMesh& mesh)
{
    LentGrid lent(*this);
    return lent.Grid().MeshMarchingCubes(mesh);
}

void CORVAExtMCGridOld::CopySubGrid(int32_t i0, int32_t i1, int32_t j0, int32_t j1, int32_t k0, int32_t k1,
                                    CORVAExtMCGridOld& target) const
{
    // Returns early because source and target are both lent below and must be different grids.
    if (&target == this)
        return;
    LentGrid lent(*this);
    LentGrid lentTarget(target);
    lent.Grid().CopySubGrid(i0, i1, j0, j1, k0, k1, lentTarget.Grid());
}

// Finds the first voxel on the chain after (i, j, k) in x, y, z order. If the chain holds (2, 3,
// 4), (2, 3, 7), (2, 5, 0), asking for (2, 3, 4) gives (2, 3, 7). Passing an earlier voxel as from
// saves the walk from the head, but voxels before it are not considered. On -1 the outputs stay
// untouched.
int CORVAExtMCGridOld::FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x,
                                            int32_t& y, int32_t& z) const
{
    const CExtMCVoxel* v = from ? from : FindVoxel(headX, headY, headZ);
    // A chain longer than the store is broken (a loop): stop there.
    for (size_t steps = 0; v && steps <= voxels.size(); ++steps) {
        if (v->x > i || (v->x == i && (v->y > j || (v->y == j && v->z > k)))) {
            x = v->x;
            y = v->y;
            z = v->z;
            return 0;
        }
        v = GetVoxel(v->orderNext);
    }
    return -1;
}
