// The edge-analysis object: its lifecycle, the loaded points, the uniform
// grid over them and the neighbour queries every other operation rests on.

#include "fitting/CFeatureCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

constexpr int DefaultGridMemoryLimitMiB = 50;
constexpr double DefaultThresholdFraction = 0.84;
// Cells are at least this much wider than the radius, so that a query box of
// side 2r spans at most three cells per axis.
constexpr double CellMargin = 1.01;
// This factor and the next multiply the spacing estimated from the box: at a spacing of 2, a
// radius below 0.1 counts as too small and its replacement is 6.
constexpr double SmallestRadiusFactor = 0.05;
constexpr double FallbackRadiusFactor = 3.0;

// Turns a floored cell coordinate into an index from 0 to cells - 1. The comparisons run on the
// double before the cast, so huge values cannot overflow the int, and the negated test also sends
// NaN to cell 0. A point on the upper box face needs the clamp: extent 10 with cell size 2 gives
// coordinate 5, which becomes the last cell, 4.
int ClampCell(double v, int cells)
{
    if (!(v >= 0.0))
        return 0;
    if (v >= static_cast<double>(cells - 1))
        return cells - 1;
    return static_cast<int>(v);
}

}   // namespace

CFeatureCore::CFeatureCore() = default;

// The owner clears the lists it used; whatever it left is released here so
// that no polyline outlives the object.
CFeatureCore::~CFeatureCore()
{
    ClearPolylineList(&m_pEdgeLines);
    ClearPolylineList(&m_pBoundaryLines);
    ClearPolylineList(&m_pGuide);
    ClearPolylineList(&m_pSamples);
    ClearPolylineList(&m_pSections);
    ClearPolylineList(&m_pFirstFlank);
    ClearPolylineList(&m_pSecondFlank);
    ClearPolylineList(&m_pTheoreticalEdge);
}

// The marker holds the address of this object's own point array, so a value taken from another
// object does not match.
bool CFeatureCore::IsInitialised() const { return m_pMarker == static_cast<const void*>(&m_Points); }

int CFeatureCore::InitEdgeAnalysis()
{
    // Everything from the point array up to the line order starts afresh; the
    // polyline lists, the section state and the progress window keep theirs.
    std::vector<FeaturePoint>().swap(m_Points);
    m_nPoints = 0;
    std::vector<FeatureNeighbour>().swap(m_Neighbours);
    m_nNeighbours = 0;
    m_nNeighbourCapacity = 0;
    m_nFlags = 0;
    m_nValueSlot = 0;
    m_dRadius = m_dInnerRadius = m_dRadius2 = 0.0;
    std::vector<FeaturePoint*>().swap(m_Cells);
    m_nCellsX = m_nCellsY = m_nCellsZ = m_nCellCount = 0;
    std::fill(std::begin(m_Box), std::end(m_Box), 0.0);
    m_dCellSize = m_dInvCellSize = 0.0;
    m_nGridMemoryLimit = 0;
    std::vector<FeaturePoint*>().swap(m_NeighbourPoints);
    std::vector<std::array<double, 3>>().swap(m_NeighbourTriples);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_Scatter[i][j] = m_Eigenvectors[i][j] = 0.0;
    m_dCurvatureThreshold = 0.0;
    m_dThresholdFraction = 0.0;
    std::vector<int>().swap(m_LineOrder);

    m_pMarker = &m_Points;
    if (GrowEdgeAnalysisArrays(MinNeighbourCapacity) != Done)
        return OutOfMemory;
    m_nGridMemoryLimit = DefaultGridMemoryLimitMiB;
    m_dThresholdFraction = DefaultThresholdFraction;
    return Done;
}

// Returns the large arrays but leaves the marker, box, radii and thresholds, so the object still
// counts as initialised and can be loaded again without another InitEdgeAnalysis.
void CFeatureCore::FreeEdgeAnalysis()
{
    if (!IsInitialised())
        return;
    std::vector<FeaturePoint*>().swap(m_Cells);
    m_nCellsX = m_nCellsY = m_nCellsZ = m_nCellCount = 0;
    GrowEdgeAnalysisArrays(0);
    std::vector<FeaturePoint>().swap(m_Points);
    m_nPoints = 0;
    m_nFlags = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_Scatter[i][j] = m_Eigenvectors[i][j] = 0.0;
    std::vector<int>().swap(m_LineOrder);
}

// Sizes the three neighbour arrays together; zero or less releases them, and smaller positive
// requests are raised to the minimum. Entries already found survive a growth, which lets
// QueryNeighbours call this in the middle of a search.
int CFeatureCore::GrowEdgeAnalysisArrays(int n)
{
    if (n <= 0) {
        m_nNeighbours = 0;
        std::vector<FeatureNeighbour>().swap(m_Neighbours);
        std::vector<FeaturePoint*>().swap(m_NeighbourPoints);
        std::vector<std::array<double, 3>>().swap(m_NeighbourTriples);
        m_nNeighbourCapacity = 0;
        return Done;
    }
    if (m_Neighbours.empty())
        m_nNeighbours = 0;
    n = std::max(n, MinNeighbourCapacity);
    try {
        const auto size = static_cast<std::size_t>(n);
        m_Neighbours.resize(size);
        // A request below the present size shortens the list, so the count must follow it down.
        m_nNeighbours = std::min(m_nNeighbours, n);
        m_NeighbourPoints.resize(size, nullptr);
        m_NeighbourTriples.resize(size, std::array<double, 3>{0.0, 0.0, 0.0});
    } catch (const std::bad_alloc&) {
        // What grew stays usable; the capacity is what every array holds.
        m_nNeighbourCapacity =
            static_cast<int>(std::min({m_Neighbours.size(), m_NeighbourPoints.size(), m_NeighbourTriples.size()}));
        m_nNeighbours = std::min(m_nNeighbours, m_nNeighbourCapacity);
        return OutOfMemory;
    }
    m_nNeighbourCapacity = n;
    return Done;
}

// Success replaces the whole flag word. Any failure, rejected arguments included, drops the
// earlier points and resets the settings to their defaults, so a radius must be set again before
// the next attempt; running out of memory is reported as NotReady too.
int CFeatureCore::LoadEdgeAnalysisPoints(int count, const float* x, const float* y, const float* z)
{
    if (!IsInitialised())
        return NotReady;
    if (LoadPointArrays(count, x, y, z) == Done) {
        m_nFlags = FlagPointsLoaded;
        return Done;
    }
    FreeEdgeAnalysis();
    InitEdgeAnalysis();
    return NotReady;
}

int CFeatureCore::LoadPointArrays(int count, const float* x, const float* y, const float* z)
{
    if (count <= 0 || !x || !y || !z)
        return NotReady;
    // The grid threads its chains through the old records and the box is
    // theirs: both go with them.
    std::vector<FeaturePoint*>().swap(m_Cells);
    m_nCellsX = m_nCellsY = m_nCellsZ = m_nCellCount = 0;
    std::fill(std::begin(m_Box), std::end(m_Box), 0.0);
    std::vector<FeaturePoint>().swap(m_Points);
    m_nPoints = 0;
    try {
        m_Points.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    m_nPoints = count;
    for (int i = 0; i < count; ++i) {
        FeaturePoint& p = m_Points[static_cast<std::size_t>(i)];
        p = FeaturePoint{};
        p.pos[0] = x[i];
        p.pos[1] = y[i];
        p.pos[2] = z[i];
    }
    return Done;
}

// Estimates the point distance as the square root of half the box's surface area per point. A 10 x
// 10 x 0.5 box with 100 points gives sqrt((100 + 5 + 5) / 100), about 1.05.
double CFeatureCore::GetEdgeAnalysisSpacing()
{
    if (m_nPoints <= 0)
        return 0.0;
    // Both x bounds at zero mean that no box has been computed yet: BuildPointGrid widens flat
    // axes, so a finished box cannot look like this.
    if (m_Box[3] == 0.0 && m_Box[0] == 0.0)
        BuildPointGrid(0);
    const double dx = m_Box[3] - m_Box[0];
    const double dy = m_Box[4] - m_Box[1];
    const double dz = m_Box[5] - m_Box[2];
    return std::sqrt((dx * dy + dx * dz + dy * dz) / m_nPoints);
}

// A negative or NaN argument leaves the corresponding radius unchanged. The square is stored along
// with the radius because QueryNeighbours takes its cell range from one and its distance test from
// the other. A radius changed after the grid was built still gives correct queries; a larger one
// merely visits more cells.
void CFeatureCore::SetEdgeAnalysisRadius(double radius, double innerRadius)
{
    if (radius >= 0.0) {
        m_dRadius = radius;
        m_dRadius2 = radius * radius;
    }
    if (innerRadius >= 0.0)
        m_dInnerRadius = innerRadius;
}

double CFeatureCore::GetEdgeAnalysisRadius() const { return m_dRadius; }

void CFeatureCore::SetValueSlot(int slot)
{
    if (slot >= 0 && slot <= 2)
        m_nValueSlot = static_cast<std::int8_t>(slot);
}

// Mode 0 computes the box alone and leaves the cells as they are. The other modes also build the
// grid and differ when the radius is too small for the spacing: mode 1 refuses, the rest
// substitute a radius derived from the spacing and clear the inner one.
int CFeatureCore::BuildPointGrid(int mode)
{
    if (m_nPoints <= 0 || m_Points.size() < static_cast<std::size_t>(m_nPoints))
        return NotReady;
    double box[6] = {m_Points[0].pos[0], m_Points[0].pos[1], m_Points[0].pos[2],
                     m_Points[0].pos[0], m_Points[0].pos[1], m_Points[0].pos[2]};
    for (int i = 1; i < m_nPoints; ++i) {
        const double* p = m_Points[static_cast<std::size_t>(i)].pos;
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], p[k]);
            box[k + 3] = std::max(box[k + 3], p[k]);
        }
    }
    // Gives a flat axis some depth, so that its extent is never zero: points all at z = 5 get the
    // range 5 to 5.5.
    for (int k = 0; k < 3; ++k)
        if (box[k] == box[k + 3])
            box[k + 3] += 0.5;
    // The box has to be stored before the spacing is requested below, because
    // GetEdgeAnalysisSpacing reads the member and would call back into this method if it were
    // still zero.
    std::copy(std::begin(box), std::end(box), std::begin(m_Box));
    if (mode == 0)
        return Done;

    const double s = GetEdgeAnalysisSpacing();
    if (m_dRadius < SmallestRadiusFactor * s) {
        if (mode == 1)
            return RadiusTooSmall;
        SetEdgeAnalysisRadius(FallbackRadiusFactor * s, 0.0);
        m_dInnerRadius = 0.0;
    }

    const double extent[3] = {m_Box[3] - m_Box[0], m_Box[4] - m_Box[1], m_Box[5] - m_Box[2]};
    // The limit in MiB becomes a number of cell heads at eight bytes each: 50 gives 6,553,600. The
    // floor of one cell guarantees that the loop below can end.
    const double limit = std::max(1.0, static_cast<double>(m_nGridMemoryLimit) * static_cast<double>(1 << 20) / 8.0);
    double c = CellMargin * m_dRadius;
    double cells[3] = {1.0, 1.0, 1.0};
    double total = 1.0;
    // Enlarges the cells until the grid fits the limit. Eight times too many cells doubles the
    // edge, since cbrt(8) = 2. One pass may not be enough, because counts are rounded up and an
    // axis already down to one cell cannot shrink further.
    for (;;) {
        const double inv = 1.0 / c;
        total = 1.0;
        for (int k = 0; k < 3; ++k) {
            cells[k] = std::max(1.0, std::ceil(extent[k] * inv));
            total *= cells[k];
        }
        if (total <= limit && c > 0.0)
            break;
        // A zero radius starts from a cell of the box's size.
        if (!(c > 0.0) || !std::isfinite(total))
            c = std::max({extent[0], extent[1], extent[2]});
        else
            c *= std::cbrt(total / limit);
    }
    m_dCellSize = c;
    m_dInvCellSize = 1.0 / c;
    m_nCellsX = static_cast<int>(cells[0]);
    m_nCellsY = static_cast<int>(cells[1]);
    m_nCellsZ = static_cast<int>(cells[2]);
    m_nCellCount = static_cast<int>(total);

    std::vector<FeaturePoint*>().swap(m_Cells);
    try {
        m_Cells.assign(static_cast<std::size_t>(m_nCellCount), nullptr);
    } catch (const std::bad_alloc&) {
        m_nCellsX = m_nCellsY = m_nCellsZ = m_nCellCount = 0;
        return OutOfMemory;
    }
    // From the last point to the first, so that each chain lists its points
    // in ascending order.
    for (int i = m_nPoints - 1; i >= 0; --i) {
        FeaturePoint& p = m_Points[static_cast<std::size_t>(i)];
        const int ix = ClampCell(std::floor((p.pos[0] - m_Box[0]) * m_dInvCellSize), m_nCellsX);
        const int iy = ClampCell(std::floor((p.pos[1] - m_Box[1]) * m_dInvCellSize), m_nCellsY);
        const int iz = ClampCell(std::floor((p.pos[2] - m_Box[2]) * m_dInvCellSize), m_nCellsZ);
        // z runs fastest and x slowest; QueryNeighbours must use the same formula. In a 4 x 3 x 5
        // grid, cell (2, 1, 3) is (2 * 3 + 1) * 5 + 3 = 38.
        FeaturePoint*& head = m_Cells[(static_cast<std::size_t>(ix) * m_nCellsY + iy) * m_nCellsZ + iz];
        p.cellNext = head;
        head = &p;
    }
    return Done;
}

// Collects the points within the radius, boundary included, in cell order rather than by distance.
// A loaded point at the query position is itself returned with distance 0. Each call overwrites
// the previous list, and without a grid the list is empty.
int CFeatureCore::QueryNeighbours(double x, double y, double z)
{
    m_nNeighbours = 0;
    if (m_Cells.empty())
        return 0;
    const double r = m_dRadius;
    const double q[3] = {x, y, z};
    const int n[3] = {m_nCellsX, m_nCellsY, m_nCellsZ};
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        // The range follows the current radius, not the one the cells were sized for.
        const double a = std::floor((q[k] - m_Box[k] - r) * m_dInvCellSize);
        const double b = std::floor((q[k] - m_Box[k] + r) * m_dInvCellSize);
        // A query box wholly outside the grid meets no cell.
        if (!(b >= 0.0) || !(a <= n[k] - 1.0))
            return 0;
        lo[k] = ClampCell(a, n[k]);
        hi[k] = ClampCell(b, n[k]);
    }
    const double r2 = m_dRadius2;
    for (int ix = lo[0]; ix <= hi[0]; ++ix)
        for (int iy = lo[1]; iy <= hi[1]; ++iy) {
            const std::size_t row = (static_cast<std::size_t>(ix) * m_nCellsY + iy) * m_nCellsZ;
            for (int iz = lo[2]; iz <= hi[2]; ++iz)
                for (FeaturePoint* p = m_Cells[row + iz]; p; p = p->cellNext) {
                    const double dx = p->pos[0] - x, dy = p->pos[1] - y, dz = p->pos[2] - z;
                    const double d2 = dx * dx + dy * dy + dz * dz;
                    if (d2 > r2)
                        continue;
                    // A list that cannot grow ends the query with what it holds.
                    if (m_nNeighbours >= m_nNeighbourCapacity &&
                        (GrowEdgeAnalysisArrays(m_nNeighbourCapacity + NeighbourGrowth) != Done ||
                         m_nNeighbours >= m_nNeighbourCapacity))
                        return m_nNeighbours;
                    m_Neighbours[static_cast<std::size_t>(m_nNeighbours++)] = {p, d2, 0.0};
                }
        }
    return m_nNeighbours;
}

// Filters the list of the last query in place; points exactly at the inner radius stay. A positive
// inner radius also removes a point at the query position.
int CFeatureCore::DropInnerNeighbours()
{
    if (m_dInnerRadius <= 0.0)
        return m_nNeighbours;
    const double inner2 = m_dInnerRadius * m_dInnerRadius;
    int i = 0;
    while (i < m_nNeighbours) {
        if (m_Neighbours[static_cast<std::size_t>(i)].dist2 < inner2) {
            // The last entry fills the gap, so the order changes, and i stays put because the
            // moved entry is still untested. With squared distances 0, 1, 4 and a squared inner
            // radius of 2.25, the 4 moves to the front and is kept, then the 1 is dropped.
            m_Neighbours[static_cast<std::size_t>(i)] = m_Neighbours[static_cast<std::size_t>(m_nNeighbours - 1)];
            --m_nNeighbours;
        } else {
            ++i;
        }
    }
    return m_nNeighbours;
}

// Points, box and radii remain. After another BuildPointGrid the neighbour arrays grow again on
// the first hit of a query.
void CFeatureCore::ReleasePointGrid()
{
    std::vector<FeaturePoint*>().swap(m_Cells);
    m_nCellsX = m_nCellsY = m_nCellsZ = m_nCellCount = 0;
    GrowEdgeAnalysisArrays(0);
}

// Writes position, normal and values to out[0..2], out[3..5] and out[6..8]; an index out of range
// leaves out untouched.
void CFeatureCore::CopyPointRecord(int index, double out[9]) const
{
    if (index < 0 || index >= m_nPoints)
        return;
    const FeaturePoint& p = m_Points[static_cast<std::size_t>(index)];
    for (int k = 0; k < 3; ++k) {
        out[k] = p.pos[k];
        out[3 + k] = p.normal[k];
        out[6 + k] = p.value[k];
    }
}

// The entry counts within the current neighbour list, so its meaning changes with the next query
// or DropInnerNeighbours.
void CFeatureCore::CopyNeighbourRecord(int entry, double out[9]) const
{
    if (entry < 0 || entry >= m_nNeighbours)
        return;
    // The list holds pointers into the point array, so the points that were queried must still be
    // loaded.
    const FeaturePoint& p = *m_Neighbours[static_cast<std::size_t>(entry)].point;
    for (int k = 0; k < 3; ++k) {
        out[k] = p.pos[k];
        out[3 + k] = p.normal[k];
        out[6 + k] = p.value[k];
    }
}
