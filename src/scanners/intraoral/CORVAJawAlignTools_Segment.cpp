// Row features of buccal range images and their segmentation into parts:
// the features are the ends and sharp bends of the profile along each raster
// row; the cells between two features of a row form a run, and runs whose
// ends stay within e cells of a strip of the previous row grow that strip.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPixelArray.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"

namespace {

constexpr float DegreesToRadians = 0.017453292f;

// A dialog value truncated to an integer; values beyond the integers (and
// NaN, as 0) are held at their ends rather than converted out of range.
int32_t Truncated(float value)
{
    if (std::isnan(value))
        return 0;
    const float limit = 2147483520.0f;   // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

int32_t PackedRow(int32_t tag) { return static_cast<int32_t>((static_cast<uint32_t>(tag) >> 16) & 0xFFFFu); }

int32_t PackedColumn(int32_t tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag) & 0xFFFFu); }

// The first filled cell at i + k or beyond and the first at i - k or
// before; false when either is missing. A step below 1 would compare the
// cell with itself (or reach before the row's start), so it counts as 1.
using Row = std::span<CORVAPt* const>;

bool FindBendNeighbours(Row row, int32_t i, int32_t step, const CORVAPt*& forward, const CORVAPt*& backward)
{
    const auto width = static_cast<int32_t>(row.size());
    // A step beyond the row finds nothing either way; bounded, i ± k stays an int.
    const int32_t k = std::clamp(step, 1, std::max(width, 1));
    forward = nullptr;
    for (int32_t j = i + k; j < width && !forward; ++j)
        forward = row[static_cast<size_t>(j)];
    if (!forward)
        return false;
    backward = nullptr;
    for (int32_t j = i - k; j >= 0 && !backward; --j)
        backward = row[static_cast<size_t>(j)];
    return backward != nullptr;
}

float AngleAt(const CORVAMathCore& math, const CORVAPt& v, const CORVAPt& forward, const CORVAPt& backward)
{
    float f[3] = {forward.x - v.x, forward.y - v.y, forward.z - v.z};
    float b[3] = {backward.x - v.x, backward.y - v.y, backward.z - v.z};
    math.Normalize(f[0], f[1], f[2]);
    math.Normalize(b[0], b[1], b[2]);
    return math.AngleBetweenVectors(f, b);
}

// The angle at cell i of the row, or -1 when the cell or a neighbour is missing.
float BendAngle(const CORVAMathCore& math, Row row, int32_t i, int32_t step)
{
    if (i < 0 || i >= static_cast<int32_t>(row.size()) || !row[static_cast<size_t>(i)])
        return -1.0f;
    const CORVAPt *forward = nullptr, *backward = nullptr;
    if (!FindBendNeighbours(row, i, step, forward, backward))
        return -1.0f;
    return AngleAt(math, *row[static_cast<size_t>(i)], *forward, *backward);
}

// Raster cells (and points) per thread from which one more thread pays.
constexpr size_t RasterGrain = 65536;

// The cells of a mesh's raster, row-major, laid as CORVAPixelArray::
// BuildFromMesh lays them: a later vertex of the same position replaces an
// earlier one, positions outside the raster stay out. Only the cells are
// needed here, and on a camera-sized raster their first touch and filling
// cost as much as the features themselves, so they are made on all threads.
struct Raster {
    int32_t width = 0, height = 0;
    std::vector<CORVAPt*, orvena::core::DefaultInitAllocator<CORVAPt*>> cells;

    Row RowAt(int32_t r) const
    {
        return {cells.data() + static_cast<size_t>(r) * static_cast<size_t>(width), static_cast<size_t>(width)};
    }
};

// Threads for the loops over a mesh's raster: one count for all loops of a
// call, so that the team is not resized from loop to loop.
int RasterThreads(const CObjTriMesh& mesh)
{
    const int64_t cells = static_cast<int64_t>(PackedColumn(mesh.m_nScanGridSize)) * PackedRow(mesh.m_nScanGridSize);
    return orvena::objects::MeshLoopThreads(static_cast<size_t>(std::max<int64_t>(cells, 0)) + mesh.m_vPoints.size(),
                                            RasterGrain);
}

// False (nothing built) for a raster with too many cells.
bool BuildRaster(CObjTriMesh& mesh, int threads, Raster& raster)
{
    const int32_t width = PackedColumn(mesh.m_nScanGridSize), height = PackedRow(mesh.m_nScanGridSize);
    const int64_t count = static_cast<int64_t>(width) * height;
    if (count > CORVAPixelArray::MaxCells)
        return false;
    raster.width = width;
    raster.height = height;
    raster.cells.resize(static_cast<size_t>(count));
    CORVAPt** cells = raster.cells.data();
    orvena::mesh::AdviseHugePages(cells, static_cast<size_t>(count) * sizeof(CORVAPt*));
    CORVAPt* points = mesh.m_vPoints.data();
    const auto n = static_cast<int64_t>(mesh.m_vPoints.size());
    auto cellOf = [&](const CORVAPt& p) -> int64_t {
        const int32_t c = PackedColumn(p.tag), r = PackedRow(p.tag);
        return c < width && r < height ? static_cast<int64_t>(r) * width + c : -1;
    };
    // Points side by side may be placed at once only where no two share a
    // position: with strictly rising tags (the order a camera gives) none
    // do. Otherwise the cells are laid again in order on one thread.
    std::atomic<bool> rising{true};
    if (threads > 1) {
#pragma omp parallel num_threads(threads)
        {
#pragma omp for schedule(static)
            for (int64_t i = 0; i < count; ++i)
                cells[i] = nullptr;
#pragma omp for schedule(static)
            for (int64_t i = 0; i < n; ++i) {
                if (i > 0 && static_cast<uint32_t>(points[i - 1].tag) >= static_cast<uint32_t>(points[i].tag))
                    rising.store(false, std::memory_order_relaxed);
                if (const int64_t cell = cellOf(points[i]); cell >= 0)
                    std::atomic_ref<CORVAPt*>(cells[cell]).store(points + i, std::memory_order_relaxed);
            }
        }
    }
    if (threads <= 1 || !rising.load()) {
        std::fill_n(cells, count, nullptr);
        for (int64_t i = 0; i < n; ++i)
            if (const int64_t cell = cellOf(points[i]); cell >= 0)
                cells[cell] = points + i;
    }
    return true;
}

// Grows a box (min x, max x, min y, ...) by a point as
// CObjPtCloud::ComputeBoundingBox does.
void GrowBox(float* box, const CORVAPt& p)
{
    box[0] = std::min(box[0], p.x);
    box[1] = std::max(box[1], p.x);
    box[2] = std::min(box[2], p.y);
    box[3] = std::max(box[3], p.y);
    box[4] = std::min(box[4], p.z);
    box[5] = std::max(box[5], p.z);
}

// One growing part: its runs row after row (the vertices are those of the
// runs' cells, gathered only for the strips that become parts) and the
// columns of the run it received last.
struct PartStrip {
    struct Run {
        int32_t row, from, to;   // the filled cells of [from, to) of the row
        int32_t filled;
    };
    std::vector<Run> runs;
    size_t vertices = 0;
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
};

}   // namespace

float CORVAJawAlignTools::AngleAtCell(const std::vector<CORVAPt*>& row, int32_t cell, int32_t step) const
{
    return BendAngle(*m_pMathCore, row, cell, step);
}

namespace {

// The row features of FindFeaturesInRow, with the feature list in `scratch`.
void FeaturesInRow(const CORVAMathCore& math, Row row, int32_t step, float maxAngle, std::vector<int32_t>& scratch,
                   std::vector<CORVAPt*>& out)
{
    const auto width = static_cast<int32_t>(row.size());
    auto filled = [&row](int32_t i) { return row[static_cast<size_t>(i)] != nullptr; };
    // Most cells of a profile are far from bending: their cosine lies well
    // below that of the largest angle, which settles them without the
    // normalisations and arc functions of the angle. The margin lies far
    // beyond the rounding of either way, so the features are the same.
    const bool quick = maxAngle > 0.01f && maxAngle < 3.13f;
    const float cosineBelow = std::cos(maxAngle) - 1e-3f;
    scratch.clear();
    for (int32_t i = 0; i < width; ++i) {
        if (!filled(i))
            continue;
        if (i == 0 || i == width - 1 || !filled(i - 1) || !filled(i + 1)) {
            scratch.push_back(i);
            continue;
        }
        const CORVAPt& v = *row[static_cast<size_t>(i)];
        const CORVAPt *forward = nullptr, *backward = nullptr;
        if (!FindBendNeighbours(row, i, step, forward, backward))
            continue;
        if (quick) {
            const float f[3] = {forward->x - v.x, forward->y - v.y, forward->z - v.z};
            const float b[3] = {backward->x - v.x, backward->y - v.y, backward->z - v.z};
            const float ff = f[0] * f[0] + f[1] * f[1] + f[2] * f[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
            const float fb = f[0] * b[0] + f[1] * b[1] + f[2] * b[2];
            if (ff > 0.0f && bb > 0.0f && fb < cosineBelow * std::sqrt(ff * bb))
                continue;
        }
        const float angle = AngleAt(math, v, *forward, *backward);
        if (angle >= 0.0f && angle < maxAngle)
            scratch.push_back(i);
    }
    // A lone bend between filled cells that are no features is noise; ends
    // and bends next to other features stay.
    const auto count = static_cast<int32_t>(scratch.size());
    for (int32_t j = 0; j < count; ++j) {
        const int32_t c = scratch[static_cast<size_t>(j)];
        const bool keep = j == 0 || j == count - 1 || !filled(c - 1) || scratch[static_cast<size_t>(j - 1)] == c - 1 ||
                          !filled(c + 1) || scratch[static_cast<size_t>(j + 1)] == c + 1;
        if (keep)
            out.push_back(row[static_cast<size_t>(c)]);
    }
}

}   // namespace

void CORVAJawAlignTools::FindFeaturesInRow(const std::vector<CORVAPt*>& row, int32_t step, float maxAngle,
                                           std::vector<CORVAPt*>& out)
{
    FeaturesInRow(*m_pMathCore, row, step, maxAngle, m_Scratch, out);
}

void CORVAJawAlignTools::FindRowFeatures(CObjTriMesh& mesh, int32_t step, float maxAngle, CObjPtCloud& features)
{
    const int threads = RasterThreads(mesh);
    Raster raster;
    if (!BuildRaster(mesh, threads, raster))
        return;
    const int32_t width = raster.width, height = raster.height;
    // Rows are independent: blocks of rows collect their features apart and
    // are joined in row order, whatever the threads.
    constexpr int32_t RowsPerBlock = 16;
    const int32_t blocks = (height + RowsPerBlock - 1) / RowsPerBlock;
    std::vector<std::vector<CORVAPt*>> found(static_cast<size_t>(std::max(blocks, 0)));
    const CORVAMathCore& math = *m_pMathCore;
#pragma omp parallel num_threads(threads)
    {
        std::vector<int32_t> scratch;
        scratch.reserve(static_cast<size_t>(std::max(width, 0)));
#pragma omp for schedule(dynamic, 1)
        for (int32_t b = 0; b < blocks; ++b)
            for (int32_t r = b * RowsPerBlock; r < std::min(height, (b + 1) * RowsPerBlock); ++r)
                FeaturesInRow(math, raster.RowAt(r), step, maxAngle, scratch, found[static_cast<size_t>(b)]);
    }
    size_t total = 0;
    for (const std::vector<CORVAPt*>& block : found)
        total += block.size();
    if (total == 0)
        return;
    features.m_vPoints.reserve(features.m_vPoints.size() + total);
    for (const std::vector<CORVAPt*>& block : found)
        for (const CORVAPt* vertex : block)
            features.m_vPoints.push_back(*vertex);
    features.ComputeBoundingBox();
    features.DeleteSearchGrids();
    features.m_fAvgPointDistance = -1.0f;
}

namespace {

// A run between two cut points of a row: the filled cells of [from, to)
// with the columns of the first and the last of them.
struct CutRun {
    int32_t from = 0, to = 0, filled = 0, first = 0, last = 0;
};

// The runs of the rows from their cut points (the run of cuts p and p + 1
// at p; the groups are [begin, end) with end one behind the next group's
// first cut), row by row apart.
struct CutGroup {
    int32_t row;
    size_t begin, end;
};

std::vector<CutRun> FindRuns(const Raster& raster, const std::vector<CORVAPt>& cuts,
                             const std::vector<CutGroup>& groups, int threads)
{
    std::vector<CutRun> runs(cuts.size());
    const auto count = static_cast<int64_t>(groups.size());
#pragma omp parallel for schedule(dynamic, 8) num_threads(threads)
    for (int64_t g = 0; g < count; ++g) {
        const CutGroup& group = groups[static_cast<size_t>(g)];
        const Row row = raster.RowAt(group.row);
        for (size_t p = group.begin; p + 1 < group.end; ++p) {
            CutRun& run = runs[p];
            run.from = std::max(PackedColumn(cuts[p].tag) + 1, 0);
            run.to = std::min(PackedColumn(cuts[p + 1].tag), raster.width);
            const CORVAPt *head = nullptr, *tail = nullptr;
            for (int32_t c = run.from; c < run.to; ++c)
                if (const CORVAPt* cell = row[static_cast<size_t>(c)]) {
                    head = head ? head : cell;
                    tail = cell;
                    ++run.filled;
                }
            if (head) {
                run.first = PackedColumn(head->tag);
                run.last = PackedColumn(tail->tag);
            }
        }
    }
    return runs;
}

// One run of a part to copy: its cells go to the part's points from `at`.
struct CopyItem {
    size_t part, at;
    const PartStrip::Run* run;
    float box[6];
};

// The strips' vertices copied into new parts (appended to `parts`), each
// with its bounding box. The parts' fresh storage, tens of megabytes on a
// camera-sized raster, is first touched on all threads, and the runs are
// copied side by side; each run's box starts at its part's first point, so
// that the boxes joined in order are the box of one pass over the part.
void CopyParts(const Raster& raster, const std::vector<const PartStrip*>& strips, int32_t rasterSize, int threads,
               std::vector<CObjPtCloud*>& parts)
{
    const CORVAPt* const* cells = raster.cells.data();
    const auto width = static_cast<size_t>(raster.width);
    auto cellsOf = [&](const PartStrip::Run& run) { return cells + static_cast<size_t>(run.row) * width; };
    std::vector<std::unique_ptr<CObjPtCloud>> made;
    std::vector<size_t> sizes;
    std::vector<const CORVAPt*> firstPoints;
    std::vector<CopyItem> items;
    size_t total = 0;
    for (size_t i = 0; i < strips.size(); ++i) {
        size_t at = 0;
        for (const PartStrip::Run& run : strips[i]->runs) {
            items.push_back({i, at, &run, {}});
            at += static_cast<size_t>(run.filled);
        }
        // A strip holds only runs with cells.
        const PartStrip::Run& head = strips[i]->runs.front();
        firstPoints.push_back(*std::find_if(cellsOf(head) + head.from, cellsOf(head) + head.to,
                                            [](const CORVAPt* cell) { return cell != nullptr; }));
        auto part = std::make_unique<CObjPtCloud>();
        part->m_vPoints.reserve(at);
        orvena::mesh::AdviseHugePages(part->m_vPoints.data(), at * sizeof(CORVAPt));
        made.push_back(std::move(part));
        sizes.push_back(at);
        total += at;
    }
    const auto partCount = static_cast<int64_t>(made.size()), itemCount = static_cast<int64_t>(items.size());
#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        if (team > 1) {
            for (size_t i = 0; i < made.size(); ++i)
                orvena::mesh::TouchPageShare(made[i]->m_vPoints.data(), sizes[i] * sizeof(CORVAPt),
                                             omp_get_thread_num(), team);
#pragma omp barrier
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t i = 0; i < partCount; ++i)
            made[static_cast<size_t>(i)]->m_vPoints.resize(sizes[static_cast<size_t>(i)]);
#pragma omp for schedule(dynamic, 16)
        for (int64_t k = 0; k < itemCount; ++k) {
            CopyItem& item = items[static_cast<size_t>(k)];
            const CORVAPt& first = *firstPoints[item.part];
            float* box = item.box;
            box[0] = box[1] = first.x;
            box[2] = box[3] = first.y;
            box[4] = box[5] = first.z;
            CORVAPt* to = made[item.part]->m_vPoints.data() + item.at;
            const CORVAPt* const* row = cellsOf(*item.run);
            for (int32_t c = item.run->from; c < item.run->to; ++c)
                if (const CORVAPt* cell = row[c]) {
                    *to++ = *cell;
                    GrowBox(box, *cell);
                }
        }
    }
    std::vector<float> boxes(6 * made.size());
    for (const CopyItem& item : items) {
        float* box = &boxes[6 * item.part];
        if (item.at == 0) {
            std::copy_n(item.box, 6, box);
            continue;
        }
        box[0] = std::min(box[0], item.box[0]);
        box[1] = std::max(box[1], item.box[1]);
        box[2] = std::min(box[2], item.box[2]);
        box[3] = std::max(box[3], item.box[3]);
        box[4] = std::min(box[4], item.box[4]);
        box[5] = std::max(box[5], item.box[5]);
    }
    for (size_t i = 0; i < made.size(); ++i) {
        const float* box = &boxes[6 * i];
        made[i]->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        made[i]->m_nScanGridSize = rasterSize;
        parts.push_back(made[i].release());
    }
}

}   // namespace

void CORVAJawAlignTools::SegmentIntoStrips(CObjTriMesh& mesh, CObjPtCloud& features, int32_t maxEndDiff,
                                           int32_t maxParts, std::vector<CObjPtCloud*>& parts)
{
    const std::vector<CORVAPt>& cuts = features.m_vPoints;
    if (cuts.empty())
        return;
    const int threads = RasterThreads(mesh);
    Raster raster;
    if (!BuildRaster(mesh, threads, raster))
        return;
    const int32_t height = raster.height;

    // Each group of features goes with the raster row in its tags, so that
    // rows without any point do not shift the pairing; a group of a row
    // already passed (a cloud out of raster order) is skipped. Its cut
    // points are the group, then the first feature of the next group.
    std::vector<CutGroup> groups;
    const size_t count = cuts.size();
    size_t next = 0;
    for (int32_t r = 0; r < height && next < count; ++r) {
        while (next < count && PackedRow(cuts[next].tag) < r)
            ++next;
        if (next >= count || PackedRow(cuts[next].tag) != r)
            continue;
        const size_t begin = next;
        while (next < count && PackedRow(cuts[next].tag) == r)
            ++next;
        groups.push_back({r, begin, std::min(next + 1, count)});
    }
    const std::vector<CutRun> runs = FindRuns(raster, cuts, groups, threads);

    // A deque keeps the strips in place while the row lists point at them.
    std::deque<PartStrip> strips;
    std::vector<PartStrip*> previous, current;
    int32_t lastRow = -1;
    for (const CutGroup& group : groups) {
        // A row without a group (or without a point) ends the strips above it.
        std::swap(previous, current);
        current.clear();
        if (group.row != lastRow + 1)
            previous.clear();
        lastRow = group.row;
        for (size_t p = group.begin; p + 1 < group.end; ++p) {
            const CutRun& run = runs[p];
            if (run.filled == 0)
                continue;
            const int32_t s = run.first, f = run.last;
            PartStrip* strip = nullptr;
            for (PartStrip* candidate : previous)
                if (std::abs(candidate->firstColumn - s) < maxEndDiff &&
                    std::abs(candidate->lastColumn - f) < maxEndDiff) {
                    strip = candidate;
                    break;
                }
            if (!strip)
                strip = &strips.emplace_back();
            strip->runs.push_back({group.row, run.from, run.to, run.filled});
            strip->vertices += static_cast<size_t>(run.filled);
            strip->firstColumn = s;
            strip->lastColumn = f;
            current.push_back(strip);
        }
    }

    std::vector<const PartStrip*> order;
    order.reserve(strips.size());
    for (const PartStrip& strip : strips)
        order.push_back(&strip);
    // Stable, so that strips of equal size keep the order they started in.
    std::stable_sort(order.begin(), order.end(),
                     [](const PartStrip* a, const PartStrip* b) { return a->vertices > b->vertices; });
    order.resize(std::min(order.size(), static_cast<size_t>(std::max(maxParts, 0))));
    CopyParts(raster, order, mesh.m_nScanGridSize, threads, parts);
}

bool CORVAJawAlignTools::IsPartTooSmall(const CObjPtCloud& part, int32_t minPoints, int32_t minRows) const
{
    if (part.m_nScanGridSize <= 0)
        return false;
    if (part.GetNumPoints() < minPoints)
        return true;
    const int32_t rows =
        part.m_vPoints.empty() ? 0 : PackedRow(part.m_vPoints.back().tag) - PackedRow(part.m_vPoints.front().tag) + 1;
    return rows < minRows;
}

void CORVAJawAlignTools::MarkRasterCells(CObjTriMesh& scan, const std::vector<CORVAPt*>& vertices)
{
    m_Scratch.clear();
    if (scan.m_nScanGridSize <= 0)
        return;
    const int32_t width = PackedColumn(scan.m_nScanGridSize), height = PackedRow(scan.m_nScanGridSize);
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (cells > CORVAPixelArray::MaxCells)
        return;
    m_Scratch.assign(static_cast<size_t>(cells), -1);
    // Tags outside the raster mark nothing.
    auto mark = [&](const CORVAPt& point, int32_t value) {
        const int32_t r = PackedRow(point.tag), c = PackedColumn(point.tag);
        if (r < height && c < width)
            m_Scratch[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = value;
    };
    for (const CORVAPt& point : scan.m_vPoints)
        mark(point, 0);
    for (const CORVAPt* vertex : vertices)
        if (vertex)
            mark(*vertex, 1);
}

void CORVAJawAlignTools::FeaturePoints(const std::vector<CORVAObject*>& selection)
{
    // The sources stay whatever the check shows.
    orvena::platform::DoubleParamRequest request{"Buccal Curves", "Angle Diff:", "",     "Max Angle:",
                                                 "degrees",       4.0f,          120.0f, 1};
    if (!orvena::platform::AskDoubleParam(request))
        return;
    const auto step = Truncated(request.first);
    const float maxAngle = request.second * DegreesToRadians;
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Feature Points");
    orvena::platform::Status().SetText(0, "Feature points...");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh)
            continue;
        auto features = std::make_unique<CObjPtCloud>();
        FindRowFeatures(*mesh, step, maxAngle, *features);
        if (features->m_vPoints.empty() || !doc)
            continue;
        CObjPtCloud* added = features.release();
        doc->AddObject(mesh, added, 1);
        added->SetStatus("Feature");
        added->SetPointSize(3.0f);
        added->SetColor(255u);
    }
    orvena::platform::Status().SetText(0, "Ready");
    if (doc)
        doc->UpdateAllViews(1);
}

void CORVAJawAlignTools::SegmentBuccalViews(const std::vector<CORVAObject*>& meshes,
                                            const std::vector<CORVAObject*>& featureClouds)
{
    if (meshes.size() != featureClouds.size()) {
        orvena::platform::Ui().Message("Number of objects does not agree!");
        return;
    }
    orvena::platform::DoubleParamRequest
        request{"Segment Buccal View", "Max end diff:", "  points", "Max num parts:", "", 10.0f, 6.0f, 1};
    if (!orvena::platform::AskDoubleParam(request))
        return;
    const auto maxEndDiff = Truncated(request.first);
    const auto maxParts = Truncated(request.second);
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    doc->BeginUndoStep("Segment Buccal View");
    orvena::platform::WaitCursor wait;
    for (size_t i = 0; i < meshes.size(); ++i) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(meshes[i]);
        auto* features = dynamic_cast<CObjPtCloud*>(featureClouds[i]);
        if (!mesh || !features)
            continue;
        std::vector<CObjPtCloud*> parts;
        SegmentIntoStrips(*mesh, *features, maxEndDiff, maxParts, parts);
        for (size_t j = 0; j < parts.size(); ++j) {
            CObjPtCloud* part = parts[j];
            doc->AddObject(mesh, part, 1);
            char status[32];
            std::snprintf(status, sizeof status, "Part %d", static_cast<int>(j));
            part->SetStatus(status);
            part->SetMosaicIndex(static_cast<int>(j));
            part->SetColor(CORVAView::GetPaletteColor(static_cast<int>(j)));
        }
        if (request.keepOldData == 0)
            orvena::document::TakeOutIntoUndo(*doc, mesh);
    }
    doc->UpdateAllViews(1);
}

void CORVAJawAlignTools::FilterParts(const std::vector<CORVAObject*>& selection)
{
    // The keep check has no effect here: dropped parts go into the undo step.
    orvena::platform::DoubleParamRequest request{"Filter Parts", "Min num pts:", "", "Min num cols:", "",
                                                 500.0f,         20.0f,          0};
    if (!orvena::platform::AskDoubleParam(request))
        return;
    const auto minPoints = Truncated(request.first);
    const auto minRows = Truncated(request.second);
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    doc->BeginUndoStep("Filter Parts");
    orvena::platform::WaitCursor wait;
    orvena::platform::Status().SetText(0, "Filtering parts...");
    for (CORVAObject* object : selection) {
        const auto* part = dynamic_cast<const CObjPtCloud*>(object);
        if (part && IsPartTooSmall(*part, minPoints, minRows))
            orvena::document::TakeOutIntoUndo(*doc, object);
    }
    doc->UpdateAllViews(1);
}
