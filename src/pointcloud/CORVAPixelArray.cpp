/*
 * Lays the points of a scanned cloud or mesh out in a row-major raster of pointers, so that
 * neighbours are found by column and row instead of by a spatial search. A build reads the raster
 * size and the points' packed grid positions, fills the cells and stores the spacing that later
 * turns a radius into a number of cells. The cells borrow addresses from the point vector, which
 * must not reallocate while the raster is in use. The tag has two roles: it is a grid position
 * while building and smoothing heights, and a normal state, negative for none, once normals are
 * computed.
 */
#include "pointcloud/CORVAPixelArray.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "core/Hooks.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace {

// Guards the assigner below, which all pixel arrays share.
std::mutex g_assignerMutex;
CORVAPixelArray::GridIndexAssigner g_assigner;

// Returns a copy, so the lock is not held while the assigner runs and a replacement made meanwhile
// does not affect a build in progress.
CORVAPixelArray::GridIndexAssigner CurrentAssigner()
{
    std::lock_guard<std::mutex> lock(g_assignerMutex);
    return g_assigner;
}

// Column and row of a packed grid position.
int PackedColumn(int32_t packed) { return static_cast<int>(static_cast<uint32_t>(packed) & 0xFFFFu); }
// The column sits in the low 16 bits and the row in the high 16: 0x00030005 is column 5, row 3.
// Working on the unsigned value keeps a negative tag from giving a negative row; -1 becomes 65535
// for both, which lies outside every raster.
int PackedRow(int32_t packed) { return static_cast<int>((static_cast<uint32_t>(packed) >> 16) & 0xFFFFu); }

}   // namespace

// Returns the assigner that was set before, so a caller can put it back later.
CORVAPixelArray::GridIndexAssigner CORVAPixelArray::SetGridIndexAssigner(GridIndexAssigner assigner)
{
    std::lock_guard<std::mutex> lock(g_assignerMutex);
    std::swap(g_assigner, assigner);
    return assigner;
}

CORVAPixelArray::CORVAPixelArray() {}

CORVAPixelArray::~CORVAPixelArray() {}

// Also asks for the cell memory to be given back, which clearing a vector alone does not do. The
// points belong to the cloud or mesh and are not touched.
void CORVAPixelArray::Clear()
{
    m_nWidth = m_nHeight = m_nPointCount = m_nNormalCount = 0;
    m_fSpacing = 0.0f;
    m_vCells.clear();
    m_vCells.shrink_to_fit();
}

// ---- building ------------------------------------------------------------------------------

bool CORVAPixelArray::PrepareRaster(int32_t packedSize)
{
    const int width = PackedColumn(packedSize);
    const int height = PackedRow(packedSize);
    // Two 16-bit sizes can multiply to more than 32 bits hold (65535 x 65535 is 4294836225), hence
    // the 64-bit product. The limit is checked before any member changes, so a refused size leaves
    // the previous raster as it was.
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (cells > MaxCells)
        return false;
    m_vCells.assign(static_cast<size_t>(cells), nullptr);
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void CORVAPixelArray::PlacePoints(std::vector<CORVAPt>& points)
{
    // Positions outside the raster cannot be stored; such points stay out
    // of the cells.
    for (CORVAPt& p : points) {
        const int column = PackedColumn(p.tag);
        const int row = PackedRow(p.tag);
        // When two points share a position, the later one in the vector takes the cell.
        if (column < m_nWidth && row < m_nHeight)
            m_vCells[static_cast<size_t>(row) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(column)] = &p;
    }
}

// With `indexed` the tags and the scan grid size must already be set; otherwise the installed
// assigner runs first and also supplies the spacing. Returns false when no assigner is installed,
// when it reports a nonzero result, or when the raster is too large.
bool CORVAPixelArray::BuildFromCloud(CObjPtCloud& cloud, bool indexed)
{
    float spacing = 0.0f;
    if (indexed) {
        if (cloud.m_fAvgPointDistance < 0.0f) {
            orvena::pointcloud::ComputeFiniteBoundingBox(cloud);
            cloud.ComputeAveragePointDistance();
        }
        spacing = cloud.m_fAvgPointDistance;
    } else {
        GridIndexAssigner assign = CurrentAssigner();
        float assigned = 0.0f;
        if (!assign) {
            orvena::hooks::ReportNotInstalled("Grid index assigner");
            return false;
        }
        if (assign(cloud, assigned) != 0)
            return false;
        spacing = assigned;
    }
    if (!PrepareRaster(cloud.m_nScanGridSize))
        return false;
    m_fSpacing = spacing;
    PlacePoints(cloud.m_vPoints);
    // Counts all points of the cloud, including those that got no cell, so it can exceed the
    // number of occupied cells.
    m_nPointCount = cloud.GetNumPoints();
    return true;
}

// The average edge length serves as the spacing. There is no assigner step here, so the mesh's
// points must already carry their packed positions.
bool CORVAPixelArray::BuildFromMesh(CObjTriMesh& mesh)
{
    const float spacing = mesh.GetAverageEdgeLength();
    if (!PrepareRaster(mesh.m_nScanGridSize))
        return false;
    m_fSpacing = spacing;
    PlacePoints(mesh.m_vPoints);
    m_nPointCount = mesh.GetNumPoints();
    return true;
}

// ---- access ---------------------------------------------------------------------------------

CORVAPt* CORVAPixelArray::GetCell(int column, int row) const
{
    // Outside positions and empty cells both give null, so callers can ask for column - 1 or row +
    // 1 at the border without a check of their own. Inside, column 3 of row 2 at width 10 is cell
    // 23.
    if (column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight)
        return nullptr;
    return m_vCells[static_cast<size_t>(row) * static_cast<size_t>(m_nWidth) + static_cast<size_t>(column)];
}

// The vector must already hold at least as many entries as the raster has columns; at() throws
// otherwise. Empty cells are passed on as null.
void CORVAPixelArray::GetRow(std::vector<CORVAPt*>& out, int row) const
{
    for (int c = 0; c < m_nWidth; ++c)
        out.at(static_cast<size_t>(c)) = GetCell(c, row);
}

// The caller provides room for one pointer per raster row; nothing is checked here.
void CORVAPixelArray::GetColumn(CORVAPt** out, int column) const
{
    for (int r = 0; r < m_nHeight; ++r)
        out[r] = GetCell(column, r);
}

void CORVAPixelArray::GetPointsInWindow(std::vector<CORVAPt*>& out, int column, int row, int k) const
{
    if (k < 0)
        return;
    // 64-bit sums keep row + k from overflowing for a large k. The window is clipped to the
    // raster: column 2 with k = 5 covers columns 0 to 7. Found points are appended, and what `out`
    // held before stays.
    const int64_t r0 = std::max<int64_t>(0, int64_t(row) - k), r1 = std::min<int64_t>(m_nHeight - 1, int64_t(row) + k);
    const int64_t c0 = std::max<int64_t>(0, int64_t(column) - k);
    const int64_t c1 = std::min<int64_t>(m_nWidth - 1, int64_t(column) + k);
    for (int64_t r = r0; r <= r1; ++r)
        for (int64_t c = c0; c <= c1; ++c)
            if (CORVAPt* p = GetCell(static_cast<int>(c), static_cast<int>(r)))
                out.push_back(p);
}

void CORVAPixelArray::GetPointsInRowWindow(std::vector<CORVAPt*>& out, int column, int row, int k) const
{
    // A row outside the raster yields nothing, whereas a column outside it is only clipped: column
    // -2 with k = 5 still covers columns 0 to 3.
    if (k < 0 || row < 0 || row >= m_nHeight)
        return;
    const int64_t c0 = std::max<int64_t>(0, int64_t(column) - k);
    const int64_t c1 = std::min<int64_t>(m_nWidth - 1, int64_t(column) + k);
    for (int64_t c = c0; c <= c1; ++c)
        if (CORVAPt* p = GetCell(static_cast<int>(c), row))
            out.push_back(p);
}

// A spacing of 0 (or none) gives no cell size to convert the radius with:
// the window is then the whole raster, which still finds every point within
// the radius.
int CORVAPixelArray::WindowHalfSize(float radius) const
{
    const int whole = std::max(m_nWidth, m_nHeight);
    // Written as a negation so that a NaN radius also ends here, with a window of one cell.
    if (!(radius > 0.0f))
        return 0;
    if (!(m_fSpacing > 0.0f) || !std::isfinite(m_fSpacing))
        return whole;
    // Rounded up so that a partly covered cell is included: radius 2.5 at spacing 1 gives 3. The
    // comparison is made in double before the cast, as a huge quotient would not fit an int.
    const double k = std::ceil(static_cast<double>(radius) / m_fSpacing);
    return k < whole ? static_cast<int>(k) : whole;
}

// The square window only preselects; the distance test then decides, strictly below the radius.
// The centre point itself is among the results for a positive radius. An empty or outside centre
// cell adds nothing.
int CORVAPixelArray::GetPointsInRadius(int column, int row, std::vector<CORVAPt*>& out, float radius) const
{
    const CORVAPt* centre = GetCell(column, row);
    if (!centre)
        return static_cast<int>(out.size());
    const int k = WindowHalfSize(radius);
    const float r2 = radius * radius;
    // Only entries from here on are filtered, so points collected by earlier calls survive. The
    // returned count includes them.
    const size_t start = out.size();
    GetPointsInWindow(out, column, row, k);
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                             [centre, r2](const CORVAPt* q) {
                                 return !(orvena::pointcloud::SquaredDistance(*q, *centre) < r2);
                             }),
              out.end());
    return static_cast<int>(out.size());
}

// ---- normals --------------------------------------------------------------------------------

int CORVAPixelArray::ComputePointNormal(const CORVAPt* point, const CORVAPt* previousColumn, const CORVAPt* nextColumn,
                                        const CORVAPt* nextRow, const CORVAPt* previousRow, float* normal) const
{
    // A normal needs a tangent in both raster directions, so at least one neighbour along the row
    // and one along the column must exist. On failure `normal` is left unwritten.
    if ((!previousColumn && !nextColumn) || (!nextRow && !previousRow))
        return -1;
    // Tangent from the neighbours of one direction: the half difference of
    // both, else the one-sided difference.
    auto tangent = [point](const CORVAPt* previous, const CORVAPt* next, float* t) {
        const CORVAPt* a = previous ? previous : point;
        const CORVAPt* b = next ? next : point;
        // The scale makes both cases a step of one cell: with x = 1, 2, 3 in a row, both
        // neighbours give 0.5 x 2 = 1 and the next one alone gives 3 - 2 = 1.
        const float scale = previous && next ? 0.5f : 1.0f;
        t[0] = scale * (b->x - a->x);
        t[1] = scale * (b->y - a->y);
        t[2] = scale * (b->z - a->z);
    };
    float u[3], v[3], n[3];
    tangent(previousColumn, nextColumn, u);
    tangent(previousRow, nextRow, v);
    // The operand order decides which side the normals point to; swapping it would flip them all.
    m_MathCore.CrossProduct(v, u, n);
    m_MathCore.Normalize(n[0], n[1], n[2]);
    std::copy(n, n + 3, normal);
    return 0;
}

// Positions are only read, so the visiting order does not matter. With `onlyValid` points of
// negative tag are passed over; without it the tags of all raster points are overwritten with 0 or
// -1, which ends their use as grid positions.
int CORVAPixelArray::ComputeNormalsImpl(bool onlyValid)
{
    m_nNormalCount = 0;
    for (int r = 0; r < m_nHeight; ++r)
        for (int c = 0; c < m_nWidth; ++c) {
            CORVAPt* p = GetCell(c, r);
            if (!p || (onlyValid && p->tag < 0))
                continue;
            float n[3];
            if (ComputePointNormal(p, GetCell(c - 1, r), GetCell(c + 1, r), GetCell(c, r + 1), GetCell(c, r - 1), n) !=
                0) {
                p->tag = -1;
                continue;
            }
            p->nx = n[0];
            p->ny = n[1];
            p->nz = n[2];
            if (!onlyValid)
                p->tag = 0;
            ++m_nNormalCount;
        }
    return m_nNormalCount;
}

int CORVAPixelArray::ComputeNormals() { return ComputeNormalsImpl(false); }

int CORVAPixelArray::ComputeNormalsOfValidPoints() { return ComputeNormalsImpl(true); }

void CORVAPixelArray::SmoothNormals(float radius)
{
    const int k = WindowHalfSize(radius);
    const float r2 = radius * radius;
    std::vector<CORVAPt*> window;
    window.reserve(100);
    // Holds three floats for each point that has a normal, in raster order and without gaps for
    // skipped cells.
    std::vector<float> smoothed;
    // One pass over the unsmoothed normals into the buffer, then the write
    // back in the same raster order.
    for (int r = 0; r < m_nHeight; ++r)
        for (int c = 0; c < m_nWidth; ++c) {
            const CORVAPt* p = GetCell(c, r);
            if (!p || p->tag < 0)
                continue;
            window.clear();
            GetPointsInWindow(window, c, r, k);
            float n[3] = {0.0f, 0.0f, 0.0f};
            for (const CORVAPt* q : window)
                if (q->tag >= 0 && orvena::pointcloud::SquaredDistance(*q, *p) < r2) {
                    n[0] += q->nx;
                    n[1] += q->ny;
                    n[2] += q->nz;
                }
            m_MathCore.Normalize(n[0], n[1], n[2]);
            smoothed.insert(smoothed.end(), n, n + 3);
        }
    size_t next = 0;
    for (int r = 0; r < m_nHeight; ++r)
        for (int c = 0; c < m_nWidth; ++c) {
            CORVAPt* p = GetCell(c, r);
            // Must be the same test as in the first pass: `next` advances only for accepted
            // points, and a differing condition would hand normals to the wrong points.
            if (!p || p->tag < 0)
                continue;
            p->nx = smoothed[next];
            p->ny = smoothed[next + 1];
            p->nz = smoothed[next + 2];
            next += 3;
        }
}

// Sums the normals with equal weight, skipping null entries and negative tags, and passes on the
// result code of the normalisation.
int CORVAPixelArray::GetMeanNormal(const std::vector<CORVAPt*>& points, float* normal) const
{
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt* q : points)
        if (q && q->tag >= 0) {
            n[0] += q->nx;
            n[1] += q->ny;
            n[2] += q->nz;
        }
    const int result = m_MathCore.Normalize(n[0], n[1], n[2]);
    std::copy(n, n + 3, normal);
    return result;
}

// Tags are not looked at, so points without a normal count too. Null entries are skipped, and a
// list without points gives 0.
float CORVAPixelArray::GetMeanHeight(const std::vector<CORVAPt*>& points) const
{
    double sum = 0.0;
    int count = 0;
    for (const CORVAPt* q : points)
        if (q) {
            sum += q->z;
            ++count;
        }
    return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

// Needs tags that still hold packed grid positions, so it has to run before normals are computed
// for all points. With k = 1 the mean is taken over up to 9 cells.
void CORVAPixelArray::SmoothHeights(std::vector<CORVAPt>& points, int k)
{
    // The new heights are buffered because the windows may contain the very points being smoothed;
    // writing at once would mix smoothed and original heights.
    std::vector<float> heights(points.size());
    std::vector<CORVAPt*> window;
    window.reserve(100);
    for (size_t i = 0; i < points.size(); ++i) {
        const CORVAPt& p = points[i];
        window.clear();
        const int column = PackedColumn(p.tag), row = PackedRow(p.tag);
        if (column < m_nWidth && row < m_nHeight)
            GetPointsInWindow(window, column, row, k);
        // A point outside the raster, or one whose window holds no points, keeps its own height
        // instead of the 0 that the mean of nothing would give.
        heights[i] = window.empty() ? p.z : GetMeanHeight(window);
    }
    for (size_t i = 0; i < points.size(); ++i)
        points[i].z = heights[i];
}
