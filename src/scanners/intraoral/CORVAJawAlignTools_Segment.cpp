// Row features of buccal range images and their segmentation into parts:
// the features are the ends and sharp bends of the profile along each raster
// row; the cells between two features of a row form a run, and runs whose
// ends stay within e cells of a strip of the previous row grow that strip.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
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
bool FindBendNeighbours(const std::vector<CORVAPt*>& row, int32_t i, int32_t step, const CORVAPt*& forward,
                        const CORVAPt*& backward)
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
float BendAngle(const CORVAMathCore& math, const std::vector<CORVAPt*>& row, int32_t i, int32_t step)
{
    if (i < 0 || i >= static_cast<int32_t>(row.size()) || !row[static_cast<size_t>(i)])
        return -1.0f;
    const CORVAPt *forward = nullptr, *backward = nullptr;
    if (!FindBendNeighbours(row, i, step, forward, backward))
        return -1.0f;
    return AngleAt(math, *row[static_cast<size_t>(i)], *forward, *backward);
}

// Row r (inside the raster) of the cells into `row` (width entries): what
// GetRow gives, without its checks of every cell, which cost as much as the
// features themselves on a camera-sized raster.
void CopyRow(const CORVAPixelArray& pixels, int32_t r, std::vector<CORVAPt*>& row)
{
    const auto width = static_cast<size_t>(pixels.GetWidth());
    std::copy_n(pixels.GetCells().begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(r) * width), width,
                row.begin());
}

// One growing part: its runs row after row (the vertices are those of the
// runs' cells, gathered only for the strips that become parts) and the
// columns of the run it received last.
struct PartStrip {
    struct Run {
        int32_t row, from, to;   // the filled cells of [from, to) of the row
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

void CORVAJawAlignTools::FindFeaturesInRow(const std::vector<CORVAPt*>& row, int32_t step, float maxAngle,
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
    m_Scratch.clear();
    for (int32_t i = 0; i < width; ++i) {
        if (!filled(i))
            continue;
        if (i == 0 || i == width - 1 || !filled(i - 1) || !filled(i + 1)) {
            m_Scratch.push_back(i);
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
        const float angle = AngleAt(*m_pMathCore, v, *forward, *backward);
        if (angle >= 0.0f && angle < maxAngle)
            m_Scratch.push_back(i);
    }
    // A lone bend between filled cells that are no features is noise; ends
    // and bends next to other features stay.
    const auto count = static_cast<int32_t>(m_Scratch.size());
    for (int32_t j = 0; j < count; ++j) {
        const int32_t c = m_Scratch[static_cast<size_t>(j)];
        const bool keep = j == 0 || j == count - 1 || !filled(c - 1) ||
                          m_Scratch[static_cast<size_t>(j - 1)] == c - 1 || !filled(c + 1) ||
                          m_Scratch[static_cast<size_t>(j + 1)] == c + 1;
        if (keep)
            out.push_back(row[static_cast<size_t>(c)]);
    }
}

void CORVAJawAlignTools::FindRowFeatures(CObjTriMesh& mesh, int32_t step, float maxAngle, CObjPtCloud& features)
{
    CORVAPixelArray pixels;
    if (!pixels.BuildFromMesh(mesh))
        return;
    const int width = pixels.GetWidth(), height = pixels.GetHeight();
    std::vector<CORVAPt*> row(static_cast<size_t>(std::max(width, 0)));
    std::vector<CORVAPt*> found;
    for (int r = 0; r < height; ++r) {
        CopyRow(pixels, r, row);
        FindFeaturesInRow(row, step, maxAngle, found);
    }
    if (found.empty())
        return;
    features.m_vPoints.reserve(features.m_vPoints.size() + found.size());
    for (const CORVAPt* vertex : found)
        features.m_vPoints.push_back(*vertex);
    features.ComputeBoundingBox();
    features.DeleteSearchGrids();
    features.m_fAvgPointDistance = -1.0f;
}

void CORVAJawAlignTools::SegmentIntoStrips(CObjTriMesh& mesh, CObjPtCloud& features, int32_t maxEndDiff,
                                           int32_t maxParts, std::vector<CObjPtCloud*>& parts)
{
    const std::vector<CORVAPt>& cuts = features.m_vPoints;
    if (cuts.empty())
        return;
    CORVAPixelArray pixels;
    if (!pixels.BuildFromMesh(mesh))
        return;
    const int32_t width = pixels.GetWidth(), height = pixels.GetHeight();
    std::vector<CORVAPt*> row(static_cast<size_t>(std::max(width, 0)));

    // A deque keeps the strips in place while the row lists point at them.
    std::deque<PartStrip> strips;
    std::vector<PartStrip*> previous, current;
    const size_t count = cuts.size();
    size_t next = 0;
    for (int32_t r = 0; r < height && next < count; ++r) {
        std::swap(previous, current);
        current.clear();
        // Each group of features goes with the raster row in its tags, so that
        // rows without any point do not shift the pairing; a group of a row
        // already passed (a cloud out of raster order) is skipped.
        while (next < count && PackedRow(cuts[next].tag) < r)
            ++next;
        if (next >= count || PackedRow(cuts[next].tag) != r)
            continue;
        const size_t begin = next;
        while (next < count && PackedRow(cuts[next].tag) == r)
            ++next;
        // The group, then the first feature of the next group.
        const size_t end = std::min(next + 1, count);
        CopyRow(pixels, r, row);
        for (size_t p = begin; p + 1 < end; ++p) {
            const int32_t from = std::max(PackedColumn(cuts[p].tag) + 1, 0);
            const int32_t to = std::min(PackedColumn(cuts[p + 1].tag), width);
            const CORVAPt *head = nullptr, *tail = nullptr;
            size_t filled = 0;
            for (int32_t c = from; c < to; ++c)
                if (const CORVAPt* cell = row[static_cast<size_t>(c)]) {
                    head = head ? head : cell;
                    tail = cell;
                    ++filled;
                }
            if (filled == 0)
                continue;
            const int32_t s = PackedColumn(head->tag), f = PackedColumn(tail->tag);
            PartStrip* strip = nullptr;
            for (PartStrip* candidate : previous)
                if (std::abs(candidate->firstColumn - s) < maxEndDiff &&
                    std::abs(candidate->lastColumn - f) < maxEndDiff) {
                    strip = candidate;
                    break;
                }
            if (!strip)
                strip = &strips.emplace_back();
            strip->runs.push_back({r, from, to});
            strip->vertices += filled;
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
    const size_t kept = std::min(order.size(), static_cast<size_t>(std::max(maxParts, 0)));
    for (size_t i = 0; i < kept; ++i) {
        auto part = std::make_unique<CObjPtCloud>();
        part->m_vPoints.reserve(order[i]->vertices);
        const std::vector<CORVAPt*>& cells = pixels.GetCells();
        for (const PartStrip::Run& run : order[i]->runs) {
            const size_t rowStart = static_cast<size_t>(run.row) * static_cast<size_t>(width);
            for (int32_t c = run.from; c < run.to; ++c)
                if (const CORVAPt* cell = cells[rowStart + static_cast<size_t>(c)])
                    part->m_vPoints.push_back(*cell);
        }
        part->ComputeBoundingBox();
        part->m_nScanGridSize = mesh.m_nScanGridSize;
        parts.push_back(part.release());
    }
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
