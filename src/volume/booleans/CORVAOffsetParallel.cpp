// Slab-parallel offset surface: slabs of about equal expected work grown in
// parallel, merged into one grid, grown on across the seams and triangulated
// in one pass.

#include "volume/booleans/CORVAOffsetParallel.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/grids/CMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"

namespace {

// Shared status of the slab loop.
enum SlabStatus : int32_t { Running = 0, OutOfMemory = 1, Cancelled = 2, OtherException = 3, StopAsked = 4 };

CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

// Slabs per thread of the team, and the fewest node columns a slab is cut
// to: each plane two slabs share is computed twice.
constexpr int SlabsPerThread = 3;
constexpr int32_t MinSlabColumns = 8;

// Threads for a loop over `slabs` slabs: one per slab, at most as many as
// the caller's setting allows.
int SlabThreads(size_t slabs)
{
    return static_cast<int>(std::clamp<size_t>(slabs, 1, std::max(1, omp_get_max_threads())));
}

// The nodes of the done cubes (state 2) of `grid`, ordered by x, then y,
// then z. No node has two records, so the order is the one of a sort by (i,
// j, k) whatever the threads: the cubes are counted and placed by x column
// (each block of records in its place, in record order), and each column is
// sorted by (j, k) on its own.
template <class Node>
std::vector<Node> SortedDoneCubes(CMCGrid& grid, int threads)
{
    const int32_t count = grid.GetCellCount();
    const int32_t columns = std::max(1, grid.GetNodeCount(0));
    // Below this many records one thread counts and places them.
    constexpr int32_t RecordsPerBlock = 65536;
    const int blocks = std::clamp(count / RecordsPerBlock, 1, std::max(1, threads));
    std::vector<int32_t> tally(static_cast<size_t>(blocks) * static_cast<size_t>(columns), 0);
    auto blockRange = [&](int b, int32_t& from, int32_t& to) {
        from = static_cast<int32_t>(static_cast<int64_t>(count) * b / blocks);
        to = static_cast<int32_t>(static_cast<int64_t>(count) * (b + 1) / blocks);
    };
    auto column = [columns](const CMCGridCell* cell) { return std::clamp(cell->i, 0, columns - 1); };
#pragma omp parallel for schedule(static, 1) num_threads(blocks)
    for (int b = 0; b < blocks; ++b) {
        int32_t from, to;
        blockRange(b, from, to);
        int32_t* mine = tally.data() + static_cast<size_t>(b) * static_cast<size_t>(columns);
        for (int32_t c = from; c < to; ++c) {
            const CMCGridCell* cell = grid.GetCell(c);
            if (cell->state == 2)
                ++mine[column(cell)];
        }
    }
    // Column by column, block by block: where each block's cubes of a
    // column begin.
    std::vector<int32_t> columnStart(static_cast<size_t>(columns) + 1, 0);
    int32_t total = 0;
    for (int32_t x = 0; x < columns; ++x) {
        columnStart[static_cast<size_t>(x)] = total;
        for (int b = 0; b < blocks; ++b) {
            int32_t& at = tally[static_cast<size_t>(b) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
            const int32_t n = at;
            at = total;
            total += n;
        }
    }
    columnStart[static_cast<size_t>(columns)] = total;
    std::vector<Node> done;
    orvena::volume::detail::GrowInTouchedPages(done, static_cast<size_t>(total), blocks);
#pragma omp parallel num_threads(blocks)
    {
#pragma omp for schedule(static, 1)
        for (int b = 0; b < blocks; ++b) {
            int32_t from, to;
            blockRange(b, from, to);
            int32_t* next = tally.data() + static_cast<size_t>(b) * static_cast<size_t>(columns);
            for (int32_t c = from; c < to; ++c) {
                const CMCGridCell* cell = grid.GetCell(c);
                if (cell->state == 2)
                    done[static_cast<size_t>(next[column(cell)]++)] = {cell->i, cell->j, cell->k};
            }
        }
#pragma omp for schedule(dynamic, 4)
        for (int32_t x = 0; x < columns; ++x)
            std::sort(done.begin() + columnStart[static_cast<size_t>(x)],
                      done.begin() + columnStart[static_cast<size_t>(x) + 1],
                      [](const Node& a, const Node& b) { return a.j != b.j ? a.j < b.j : a.k < b.k; });
    }
    return done;
}

}   // namespace

CORVAOffsetParallel::CORVAOffsetParallel() = default;
CORVAOffsetParallel::~CORVAOffsetParallel() = default;

int CORVAOffsetParallel::OffsetMesh(CObjTriMesh& source, CObjTriMesh& output, float cellSize,
                                    const std::vector<float>& offsets, float tiltAngle, float progressEnd,
                                    uint8_t singleLoop, uint8_t clip)
{
    if (source.GetNumTriangles() == 0)
        return -1;
    const auto stopAsked = [this] { return m_pStop && m_pStop->load(std::memory_order_acquire); };
    if (stopAsked())
        return Stopped;
    CORVAOffset prototype;
    // The slabs (and the cut on the first one) log, report and find the
    // insertion direction through this object's services.
    prototype.m_pMonitor = m_pMonitor;
    prototype.m_pApp = m_pApp;
    prototype.m_pDoc = m_pDoc;
    prototype.m_pView = m_pView;
    if (prototype.SetSampleMode(source, offsets) != 0)
        return -1;
    m_bSampleMode = prototype.m_bSampleMode;
    prototype.PrepareSource(source);
    const float largest = CORVAOffset::ComputeLargestOffset(offsets, m_bSampleMode);

    float box[6];
    source.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const double widen = std::sqrt(3.0) * double(cellSize) + 1.5 * static_cast<double>(largest);
    float boxMin[3], boxMax[3];
    int32_t counts[3];
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = static_cast<float>(static_cast<double>(box[2 * a]) - widen);
        boxMax[a] = static_cast<float>(static_cast<double>(box[2 * a + 1]) + widen);
        const double extent = static_cast<double>(boxMax[a]) - static_cast<double>(boxMin[a]);
        counts[a] = std::max(1, static_cast<int32_t>(std::ceil(extent / static_cast<double>(cellSize)))) + 1;
    }

    // A slab's work is known only roughly beforehand (the estimate comes
    // from the source's area, the time from the offset surface and the
    // source's density near it): a few slabs per thread, handed out as the
    // threads become free, keep every thread busy to the end. The surface
    // does not depend on the slab count.
    const int teamSize = std::max(1, std::min(omp_get_num_procs(), omp_get_max_threads()));
    const int wanted = m_nSlabCount > 0 ? m_nSlabCount
                                        : std::max(1, std::min(teamSize > 1 ? SlabsPerThread * teamSize : 1,
                                                               counts[0] / MinSlabColumns));
    std::vector<float> slabStarts;
    std::vector<int32_t> slabCounts;
    int32_t estimatedTotal = 0;
    SplitIntoSlabs(source, offsets, boxMin[0], counts[0], cellSize, wanted, slabStarts, slabCounts, estimatedTotal);
    const int nSlabs = static_cast<int>(slabCounts.size());

    const CORVAPoint frame(boxMin[0], boxMin[1], boxMin[2]);
    std::vector<CORVAOffset> slabs;
    slabs.reserve(static_cast<size_t>(nSlabs));
    int32_t column = 0;
    for (int s = 0; s < nSlabs; ++s) {
        slabs.emplace_back(prototype);
        CORVAOffset& slab = slabs.back();
        slab.m_pMeshGrid = prototype.m_pMeshGrid;
        // Nodes placed from the common grid's first plane: a node shared by two
        // slabs, or grown again after the merge, gets the same value.
        slab.SetNodeFrame(frame, column);
        slab.m_bNodeFrameSet = true;
        column += slabCounts[static_cast<size_t>(s)] - 1;
    }
    for (CORVAOffset& slab : slabs)
        slab.m_fProgressEnd = progressEnd;
    std::vector<float> runTimes(static_cast<size_t>(nSlabs), 0.0f);
    int32_t status = Running;
    int32_t sharedCells = 0;

    int result = 0;
    {
        ScopedStopwatch runtime(m_pMonitor, "Total runtime");
        {
            ScopedEchoOff echo(m_pMonitor);
            const bool quiet = m_bQuiet;
            const int threads = SlabThreads(static_cast<size_t>(nSlabs));
            // The slabs do not depend on the threads that grow them. Only
            // the calling thread (the team's first) reports progress and
            // looks for Escape, in whichever slabs it grows.
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
            for (int s = 0; s < nSlabs; ++s) {
                int32_t current;
#pragma omp flush
#pragma omp atomic read
                current = status;
                if (current != Running)
                    continue;
                if (stopAsked()) {
#pragma omp atomic write
                    status = StopAsked;
#pragma omp flush
                    continue;
                }
                try {
                    std::chrono::steady_clock::time_point start;
#pragma omp critical(CORVAOffsetSlabs)
                    start = std::chrono::steady_clock::now();
                    const CORVAPoint origin(slabStarts[static_cast<size_t>(s)], boxMin[1], boxMin[2]);
                    slabs[static_cast<size_t>(s)].ComputeSlab(source, origin, slabCounts[static_cast<size_t>(s)],
                                                              counts[1], counts[2], cellSize, offsets, largest,
                                                              estimatedTotal, &sharedCells,
                                                              quiet || omp_get_thread_num() != 0);
#pragma omp critical(CORVAOffsetSlabs)
                    runTimes[static_cast<size_t>(s)] =
                        std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
                } catch (const CCancelException&) {
#pragma omp atomic write
                    status = Cancelled;
#pragma omp flush
                } catch (const std::bad_alloc&) {
#pragma omp atomic write
                    status = OutOfMemory;
#pragma omp flush
                } catch (...) {
#pragma omp atomic write
                    status = OtherException;
#pragma omp flush
                }
            }
        }
        if (status == Running && !m_bQuiet) {
            // The slabs' share of the progress bar is full.
            try {
                ThrowIfCancelled(m_pApp, static_cast<int>(std::min(1000.0f, progressEnd * 1000.0f)));
            } catch (const CCancelException&) {
                status = Cancelled;
            }
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("exType = %d\n", status);
        if (status == OutOfMemory || status == OtherException)
            result = -1;
        else if (status == Cancelled)
            result = -2;
        else if (status == StopAsked || stopAsked())
            result = Stopped;
        if (result != 0) {
            runtime.Cancel();
            return result;
        }
        if (m_pMonitor) {
            m_pMonitor->LogFormat("cubes = %d, estimated = %d\n", sharedCells, estimatedTotal);
            for (int s = 0; s < nSlabs; ++s) {
                const CMCGrid* grid = slabs[static_cast<size_t>(s)].GetGrid();
                m_pMonitor->LogFormat("Part %d: processed %d cubes, %.1f sec\n", s, grid ? grid->GetCellCount() : 0,
                                      static_cast<double>(runTimes[static_cast<size_t>(s)]));
            }
        }
    }

    try {
        MergePartialGrids(slabs, output);
        if (clip == 1 && stopAsked()) {
            output.Clear();
            return Stopped;
        }
        if (clip == 1) {
            ScopedStopwatch clipping(m_pMonitor, "Clipping");
            int cut;
            {
                ScopedLoggingOff logging(m_pMonitor);
                slabs[0].SetFeetAlongVertexNormals(m_bFeetAlongVertexNormals);
                slabs[0].LimitBorderCollapseTurn(m_fBorderCollapseTurn);
                slabs[0].SetStop(m_pStop);
                cut = slabs[0].CutAndCollapse(tiltAngle, &output, singleLoop);
            }
            if (cut != 0 && stopAsked()) {
                output.Clear();
                return Stopped;
            }
            if (cut != 0) {
                // The cut's own lines were not logged: say here why it refused.
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Clipping failed: %s\n", slabs[0].GetCutFailure().c_str());
                if (!m_bQuiet)
                    AppOf(m_pApp)->SetProgress(0);
                return -1;
            }
        }
    } catch (const CCancelException&) {
        // Escape during the cut: the caller hears of it as of one in the slabs.
        return -2;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The cut leaves the box, the adjacency and the normals current. Fresh
    // adjacency tables list each vertex's triangles in ascending order: the
    // vertex normals are then summed from them as UpdateNormals sums them.
    if (clip != 1) {
        output.ComputeBoundingBox();
        if (output.GetMeshEdges()) {
            output.UpdateNormals(false);
        } else {
            output.EnsureMeshEdges();
            output.UpdateNormalsFromAdjacency();
        }
    }
    if (!m_bQuiet && progressEnd == 1.0f)
        AppOf(m_pApp)->SetProgress(0);
    return 0;
}

void CORVAOffsetParallel::PrepareSourceSearch(CObjTriMesh& source)
{
    CORVAOffset offset;
    offset.PrepareSource(source);
}

void CORVAOffsetParallel::SplitIntoSlabs(CObjTriMesh& source, const std::vector<float>& offsets, float x0, int32_t nx,
                                         float cellSize, int32_t wantedCount, std::vector<float>& slabStarts,
                                         std::vector<int32_t>& slabCounts, int32_t& estimatedTotal)
{
    slabStarts.clear();
    slabCounts.clear();
    wantedCount = std::max(1, wantedCount);
    std::vector<float> columns(static_cast<size_t>(nx), 0.0f);
    estimatedTotal = 0;
    const bool sampleMode = offsets.size() != static_cast<size_t>(source.GetNumPoints());
    const float perArea = 2.0f / (cellSize * cellSize * 0.5f);
    const int nTriangles = source.GetNumTriangles();
    // Each triangle's column and share are its own, found on all threads;
    // they are added up in triangle order, as the estimate is rounded at
    // every step.
    std::vector<int32_t> triangleColumn(static_cast<size_t>(nTriangles));
    std::vector<float> triangleShare(static_cast<size_t>(nTriangles));
#pragma omp parallel for schedule(static) \
    num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(nTriangles)))
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
        float moved[3][3];
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& v = source.m_vPoints[static_cast<size_t>(tri.Corner(c))];
            static constexpr int CornerRecord[3] = {0, 4, 14};
            const float o = sampleMode
                                ? offsets[static_cast<size_t>(t) * CORVAOffset::SampleFloatsPerTriangle +
                                          static_cast<size_t>(CornerRecord[c] * CORVAOffset::SampleRecordSize + 6)]
                                : offsets[static_cast<size_t>(tri.Corner(c))];
            moved[c][0] = v.x + v.nx * o;
            moved[c][1] = v.y + v.ny * o;
            moved[c][2] = v.z + v.nz * o;
        }
        const float area = m_pMathCore->ComputeTriangleArea(moved[0], moved[1], moved[2]);
        const float x = (moved[0][0] + moved[1][0] + moved[2][0]) / 3.0f;
        triangleColumn[static_cast<size_t>(t)] = std::clamp(static_cast<int32_t>((x - x0) / cellSize), 0, nx - 1);
        triangleShare[static_cast<size_t>(t)] = area * perArea;
    }
    for (int t = 0; t < nTriangles; ++t) {
        const float add = triangleShare[static_cast<size_t>(t)];
        columns[static_cast<size_t>(triangleColumn[static_cast<size_t>(t)])] += add;
        estimatedTotal = static_cast<int32_t>(static_cast<float>(estimatedTotal) + add);
    }

    std::vector<int32_t> rounded(static_cast<size_t>(nx));
    int64_t sum = 0;
    for (int32_t i = 0; i < nx; ++i) {
        rounded[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(columns[static_cast<size_t>(i)]));
        sum += rounded[static_cast<size_t>(i)];
    }
    const int64_t target = sum / wantedCount;

    std::vector<int32_t> firstColumns;
    int64_t w = 0;
    int32_t start = 0;
    for (int32_t i = 0; i <= nx - 2; ++i) {
        w += rounded[static_cast<size_t>(i)];
        const int64_t closed = static_cast<int64_t>(slabCounts.size());
        if (!(w > target * (closed + 1) || i == nx - 2))
            continue;
        slabStarts.push_back(static_cast<float>(start) * cellSize + x0);
        firstColumns.push_back(start);
        if (closed + 1 == wantedCount) {
            slabCounts.push_back(nx - start);
            break;
        }
        slabCounts.push_back(i - start + 2);
        start = i + 1;
    }

    if (!m_pMonitor)
        return;
    const size_t nSlabs = slabCounts.size();
    for (size_t s = 0; s < nSlabs; ++s) {
        int64_t cubes = 0;
        for (int32_t i = firstColumns[s]; i <= firstColumns[s] + slabCounts[s] - 2; ++i)
            cubes += rounded[static_cast<size_t>(i)];
        m_pMonitor->LogFormat("part %d: estimated %d cubes\n", static_cast<int>(s), static_cast<int>(cubes));
    }
    m_pMonitor->LogFormat("Split: x0 = %5.4f, res = %5.4f, iDimX = %d\n", static_cast<double>(x0),
                          static_cast<double>(cellSize), nx);
    for (size_t s = 0; s < nSlabs; ++s)
        m_pMonitor->LogFormat("  Part %d: X = %5.4f, num cubes = %d, cubes = %d...%d\n", static_cast<int>(s),
                              static_cast<double>(slabStarts[s]), slabCounts[s], firstColumns[s],
                              firstColumns[s] + slabCounts[s] - 1);
}

int CORVAOffsetParallel::MergePartialGrids(std::vector<CORVAOffset>& slabs, CObjTriMesh& output)
{
    const size_t nSlabs = slabs.size();
    if (nSlabs == 0)
        return -1;
    for (const CORVAOffset& slab : slabs)
        if (!slab.GetGrid())
            return -1;
    CORVAOffset& first = slabs[0];
    std::vector<int32_t> starts(nSlabs, 0);
    for (size_t s = 1; s < nSlabs; ++s)
        starts[s] = starts[s - 1] + slabs[s - 1].GetGrid()->GetNodeCount(0) - 1;
    const CMCGrid* lastGrid = slabs.back().GetGrid();
    const int32_t nx = starts.back() + lastGrid->GetNodeCount(0);
    const int32_t ny = lastGrid->GetNodeCount(1), nz = lastGrid->GetNodeCount(2);

    CORVAOffset merger;
    merger.m_pMonitor = m_pMonitor;
    merger.m_pApp = m_pApp;
    merger.m_pDoc = m_pDoc;
    merger.m_pView = m_pView;
    merger.m_pSourceMesh = first.m_pSourceMesh;
    merger.m_pOffsets = first.m_pOffsets;
    merger.m_fLargestOffset = first.m_fLargestOffset;
    merger.m_fCellSize = first.m_fCellSize;
    merger.m_bSampleMode = first.m_bSampleMode;
    merger.m_pMeshGrid = first.m_pMeshGrid;
    merger.m_pOutputMesh = &output;
    merger.m_bQuiet = true;
    merger.m_fProgressEnd = 1.0f;
    float origin[3];
    first.GetNodePosition(0, 0, 0, origin);
    merger.m_pGrid = std::make_unique<CMCGrid>(CORVAPoint(origin[0], origin[1], origin[2]), nx, ny, nz,
                                               first.m_fCellSize);
    merger.SetNodeFrame(CORVAPoint(static_cast<float>(first.m_dNodeOrigin[0]),
                                   static_cast<float>(first.m_dNodeOrigin[1]),
                                   static_cast<float>(first.m_dNodeOrigin[2])),
                        first.m_nColumnOffset);
    CMCGrid& merged = *merger.m_pGrid;

    {
        ScopedStopwatch stopwatch(m_pMonitor, "Merging partial grids");
        // The records as adding the slabs' cells one by one, slab after slab,
        // would leave them: a node on the plane two slabs share keeps the
        // place the first slab gave it and takes the later slab's value,
        // weight and state; a cube on the plane shared with the next slab
        // belongs to that slab (its state stays 0 unless that slab has it).
        // The places are counted per slab and the records filled on all
        // threads.
        enum Kind : char { Fresh, Shared, Outside };
        std::vector<std::vector<char>> kinds(nSlabs);
        std::vector<std::vector<int32_t>> places(nSlabs);
        std::vector<int32_t> freshCounts(nSlabs, 0);
        const int threads = SlabThreads(nSlabs);
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (size_t s = 0; s < nSlabs; ++s) {
            CMCGrid* grid = slabs[s].GetGrid();
            CMCGrid* previous = s > 0 ? slabs[s - 1].GetGrid() : nullptr;
            const int32_t previousLast = previous ? previous->GetNodeCount(0) - 1 : -1;
            const int32_t count = grid->GetCellCount();
            kinds[s].assign(static_cast<size_t>(count), Fresh);
            places[s].assign(static_cast<size_t>(count), -1);
            for (int32_t c = 0; c < count; ++c) {
                const CMCGridCell* cell = grid->GetCell(c);
                const int32_t i = starts[s] + cell->i;
                if (i < 0 || i >= nx || cell->j < 0 || cell->j >= ny || cell->k < 0 || cell->k >= nz) {
                    kinds[s][static_cast<size_t>(c)] = Outside;
                    continue;
                }
                if (previous && cell->i == 0) {
                    if (CMCGridCell* first = previous->FindCell(previousLast, cell->j, cell->k)) {
                        kinds[s][static_cast<size_t>(c)] = Shared;
                        places[s][static_cast<size_t>(c)] = previous->GetCellIndex(first);
                        continue;
                    }
                }
                ++freshCounts[s];
            }
        }
        std::vector<int32_t> firstPlaces(nSlabs, 0);
        size_t total = 0;
        for (size_t s = 0; s < nSlabs; ++s) {
            firstPlaces[s] = static_cast<int32_t>(total);
            total += static_cast<size_t>(freshCounts[s]);
        }
        // Room beyond the slabs' records for the cells the seam tests and
        // the growth across the seams add: the first of them would otherwise
        // move every record. The pages are first touched on all threads.
        std::vector<CMCGridCell> records;
        orvena::volume::detail::ReserveInTouchedPages(records, total + total / 8 + 1024, threads);
        records.resize(total);
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static, 1)
            for (size_t s = 0; s < nSlabs; ++s) {
                CMCGrid* grid = slabs[s].GetGrid();
                const bool sharesNext = s + 1 < nSlabs;
                int32_t place = firstPlaces[s];
                const int32_t count = grid->GetCellCount();
                for (int32_t c = 0; c < count; ++c) {
                    if (kinds[s][static_cast<size_t>(c)] != Fresh)
                        continue;
                    const CMCGridCell* cell = grid->GetCell(c);
                    places[s][static_cast<size_t>(c)] = place;
                    CMCGridCell& target = records[static_cast<size_t>(place++)];
                    target.i = starts[s] + cell->i;
                    target.j = cell->j;
                    target.k = cell->k;
                    target.value = cell->value;
                    target.weight = cell->weight;
                    if (!(sharesNext && target.i == starts[s + 1]))
                        target.state = cell->state;
                }
            }
            // The later slab's fields on the shared planes.
#pragma omp for schedule(static, 1)
            for (size_t s = 1; s < nSlabs; ++s) {
                CMCGrid* grid = slabs[s].GetGrid();
                const bool sharesNext = s + 1 < nSlabs;
                const int32_t count = grid->GetCellCount();
                for (int32_t c = 0; c < count; ++c) {
                    if (kinds[s][static_cast<size_t>(c)] != Shared)
                        continue;
                    const CMCGridCell* cell = grid->GetCell(c);
                    const int32_t at = places[s - 1][static_cast<size_t>(places[s][static_cast<size_t>(c)])];
                    CMCGridCell& target = records[static_cast<size_t>(at)];
                    target.value = cell->value;
                    target.weight = cell->weight;
                    if (!(sharesNext && target.i == starts[s + 1]))
                        target.state = cell->state;
                }
            }
        }
        merged.SetCells(std::move(records), threads);
        for (CORVAOffset& slab : slabs)
            slab.DeleteGrid();
    }

    std::vector<int32_t> seeds;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "New seed cubes");
        // The rows of seam faces in the order they are tested: for each seam
        // (f = start(s)), first the done cubes at x = f - 1 with candidates at
        // f, then the other way round, y = 0 .. ny - 2, along z.
        const int32_t rowsPerSide = std::max(0, ny - 1);
        const int64_t rows = static_cast<int64_t>(nSlabs - 1) * 2 * rowsPerSide;
        auto rowFrame = [&](int64_t row, int32_t& f, int32_t& doneX, int32_t& candidateX, int32_t& y) {
            const int64_t sideRow = row / rowsPerSide;
            y = static_cast<int32_t>(row % rowsPerSide);
            f = starts[static_cast<size_t>(sideRow / 2 + 1)];
            const bool first = sideRow % 2 == 0;
            doneX = first ? f - 1 : f;
            candidateX = first ? f : f - 1;
        };
        // A done cube whose seam face is crossed: only then may the test go
        // on to the candidate, which can add cells and queue cubes.
        auto faceCrossed = [&](int32_t f, int32_t doneX, int32_t y, int32_t z) {
            const CMCGridCell* done = merged.FindCell(doneX, y, z);
            if (!done || done->state != 2)
                return false;
            CMCGridCell* face[4];
            if (!GetXFaceCells(merger, f, y, z, face))
                return false;
            const float values[4] = {face[0]->value, face[1]->value, face[2]->value, face[3]->value};
            const bool valid[4] = {true, true, true, true};
            return merger.FaceHasCrossing(values, valid);
        };
        // Up to the first crossed face whose candidate is not a done cube
        // the test only reads the grid: each row's first such face is found
        // on all threads from the done cubes beside the seams (most merges
        // find none: the slab beyond the seam has grown the surface on), and
        // the test runs in order from there.
        std::vector<int32_t> firstCrossed(static_cast<size_t>(rows), -1);
        const int threads = SlabThreads(nSlabs);
        const int64_t seamCount = static_cast<int64_t>(nSlabs) - 1;
        // The seam whose first plane is x, or -1.
        std::vector<int32_t> seamAt(static_cast<size_t>(nx) + 1, -1);
        for (int64_t q = 0; q < seamCount; ++q)
            seamAt[static_cast<size_t>(starts[static_cast<size_t>(q + 1)])] = static_cast<int32_t>(q);
        const int32_t cellCount = merged.GetCellCount();
        auto noteFirst = [&](int64_t row, int32_t z) {
            int32_t& first = firstCrossed[static_cast<size_t>(row)];
#pragma omp critical(CORVAOffsetSeamRows)
            if (first < 0 || z < first)
                first = z;
        };
#pragma omp parallel for schedule(static) num_threads(threads) if (cellCount >= 65536)
        for (int32_t c = 0; c < cellCount; ++c) {
            const CMCGridCell* cell = merged.GetCell(c);
            const int32_t x = cell->i, y = cell->j, z = cell->k;
            if (cell->state != 2 || y < 0 || y >= rowsPerSide || z < 0 || z > nz - 2 || x < 0 || x >= nx)
                continue;
            // This cube is the done one of its row on the seam at x + 1
            // (side 0, candidate at x + 1) and on the seam at x (side 1,
            // candidate at x - 1).
            for (int side = 0; side < 2; ++side) {
                const int32_t f = side == 0 ? x + 1 : x;
                const int32_t q = seamAt[static_cast<size_t>(f)];
                if (q < 0 || !faceCrossed(f, x, y, z))
                    continue;
                const CMCGridCell* candidate = merged.FindCell(side == 0 ? f : f - 1, y, z);
                if (!candidate || candidate->state != 2)
                    noteFirst((2 * static_cast<int64_t>(q) + side) * rowsPerSide + y, z);
            }
        }
        // A test that may add cells (a candidate that is not a done cube)
        // adds them at x = f - 1 .. f + 1, in rows y and y + 1: only the seam
        // faces of the rows y - 1 .. y + 1 of both sides of this seam (and
        // of a seam one or two planes away) can gain cells by it, and done
        // states never change here. Such rows are searched again from their
        // start; every other row as far as the parallel search found it
        // crossed, and not at all when it found none: the same tests in the
        // same order as testing every face of every row one after another.
        std::vector<char> dirty(static_cast<size_t>(rows), 0);
        auto markAround = [&](int32_t f, int32_t y) {
            for (int64_t q = 0; q < seamCount; ++q) {
                if (std::abs(starts[static_cast<size_t>(q + 1)] - f) > 2)
                    continue;
                for (int64_t side = 0; side < 2; ++side)
                    for (int32_t near = std::max(0, y - 1); near <= std::min(rowsPerSide - 1, y + 1); ++near)
                        dirty[static_cast<size_t>((2 * q + side) * rowsPerSide + near)] = 1;
            }
        };
        for (int64_t row = 0; row < rows; ++row) {
            const bool again = dirty[static_cast<size_t>(row)] != 0;
            if (!again && firstCrossed[static_cast<size_t>(row)] < 0)
                continue;
            int32_t f, doneX, candidateX, y;
            rowFrame(row, f, doneX, candidateX, y);
            for (int32_t z = again ? 0 : firstCrossed[static_cast<size_t>(row)]; z <= nz - 2; ++z) {
                if (!faceCrossed(f, doneX, y, z))
                    continue;
                const CMCGridCell* known = merged.FindCell(candidateX, y, z);
                if (known && known->state == 2)
                    continue;
                markAround(f, y);
                const CMCGridCell* candidate = merger.FindOrAddNode(candidateX, y, z);
                if (!candidate || candidate->state == 2)
                    continue;
                const int32_t index = merger.TestSeedCube(candidateX, y, z);
                if (index >= 0)
                    seeds.push_back(index);
            }
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("new seed cubes: %d\n", static_cast<int>(seeds.size()));
    }
    int result = 0;
    if (!seeds.empty()) {
        ScopedStopwatch stopwatch(m_pMonitor, "MC of new part");
        result = merger.GrowFromSeeds(merger.m_fCellSize, &seeds);
    }

    {
        ScopedStopwatch stopwatch(m_pMonitor, "Calculating triangles");
        // The merged grid holds the cells in the order the slabs found them;
        // triangulating the done cubes in grid order instead makes the mesh
        // (its vertex and triangle order, so also the cut and the collapse
        // after it) the same for every slab count.
        const std::vector<CORVAOffset::GridNode> done = SortedDoneCubes<CORVAOffset::GridNode>(merged,
                                                                                               SlabThreads(nSlabs));
        const int cubeCount = merger.TriangulateStoredCubes(done, SlabThreads(nSlabs));
        if (m_pMonitor)
            m_pMonitor->LogFormat("cubes: %d, triangles: %d, triangles/cube = %.2f\n", cubeCount,
                                  output.GetNumTriangles(),
                                  static_cast<double>(cubeCount > 0 ? static_cast<float>(output.GetNumTriangles()) /
                                                                          static_cast<float>(cubeCount)
                                                                    : 0.0f));
    }
    return result;
}

bool CORVAOffsetParallel::GetXFaceCells(CORVAOffset& offset, int32_t i, int32_t j, int32_t k, CMCGridCell* cells[4])
{
    CMCGrid* grid = offset.GetGrid();
    if (!grid)
        return false;
    cells[0] = grid->FindCell(i, j, k);
    cells[1] = grid->FindCell(i, j + 1, k);
    cells[2] = grid->FindCell(i, j, k + 1);
    cells[3] = grid->FindCell(i, j + 1, k + 1);
    return cells[0] && cells[1] && cells[2] && cells[3];
}

void CORVAOffsetParallel::RemoveSeamTriangles(CObjTriMesh& mesh, float x0, int32_t n)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    std::vector<char> seam(mesh.m_vPoints.size(), 0);
    int32_t found = 0;
    for (size_t v = 0; v < mesh.m_vPoints.size() && found < n; ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        const bool plusXFace = p.tag == 1 || p.tag == 5 || p.tag == 9 || p.tag == 10;
        if (p.x >= x0 && p.z <= -1.0f && plusXFace) {
            seam[v] = 1;
            ++found;
        }
    }
    bool marked = false;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (seam[static_cast<size_t>(tri.i0)] || seam[static_cast<size_t>(tri.i1)] ||
            seam[static_cast<size_t>(tri.i2)]) {
            tri.tag = -1;
            marked = true;
        }
    }
    if (marked)
        mesh.CopyWithoutDeletedTriangles(mesh);
}
