/*
 * Reads a voxel model through a sliding slab of slices and turns a search line into grey-value
 * samples that can be merged, differentiated and resampled. ReadHeader comes first, since its grid
 * size, spacing and extents feed the window and the sampling; AllocateWindow then sizes the
 * buffers and MoveWindow fills them from the file left open. The sampling methods take volume
 * slice numbers and subtract m_nFirst to reach m_Volume. MergeCloseSamples belongs between
 * SampleLine and GetProfileSlopes, because a slope divides by the distance between neighbours.
 * ReadWholeVolume and CompareBuffer check the window against a volume read in one go.
 */
#include "ct/contour/CORVACTContour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CORVAMonitor.h"
#include "ct/contour/ContourLog.h"
#include "ct/images/CTVoxelModelFile.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// The smallest power of two from 2 to 2048 not below n; 0 for a larger n.
int PaddedSide(int n)
{
    // A side of 2 or less gives 2 and 1000 gives 1024; GetPaddedSize takes the 0 for a side above
    // 2048 as "leave the output alone".
    for (int t = 2; t <= 2048; t *= 2)
        if (t >= n)
            return t;
    return 0;
}

float Distance(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CORVACTContour::CORVACTContour() = default;

CORVACTContour::~CORVACTContour() { CloseFile(); }

// ---- voxel model file ---------------------------------------------------------------------

int CORVACTContour::ReadHeader(const std::string& path)
{
    CloseFile();
    CTVoxelModelHeader header;
    CTVoxelExtents extents;
    // m_File can be set even when the result reports a failed check, so the open flag follows the
    // pointer and not the result.
    const int result = ReadVoxelModelHeaderLogged(path, m_File, header, extents, m_pMonitor);
    m_bFileOpen = m_File != nullptr;
    if (!m_bFileOpen)
        return -1;
    m_nWidth = header.width;
    m_nHeight = header.height;
    m_nBytesPerValue = header.bytesPerValue;
    m_nNumSlices = header.slices;
    // After a failed check the file stays open and the grid counts are already the new ones, while
    // the spacing and extents still hold their earlier values. The state is only usable after a
    // return of 0.
    if (result != 0)
        return -1;
    m_fPixelSize = header.PixelSizeMm();
    m_fSliceDistance = header.SliceDistanceMm();
    m_fXMin = extents.xMin;
    m_fXMax = extents.xMax;
    m_fYMin = extents.yMin;
    m_fYMax = extents.yMax;
    m_fZMin = extents.zMin;
    m_fZMax = extents.zMax;
    return 0;
}

void CORVACTContour::CloseFile()
{
    if (m_bFileOpen)
        m_File.reset();
    m_bFileOpen = false;
}

void CORVACTContour::GetPaddedSize(int& paddedHeight, int& paddedWidth) const
{
    if (const int th = PaddedSide(m_nHeight))
        paddedHeight = th;
    if (const int tw = PaddedSide(m_nWidth))
        paddedWidth = tw;
}

// ---- slice window ---------------------------------------------------------------------------

int CORVACTContour::GetBufferSlices(float maxMB)
{
    // Counts two bytes per value whatever m_nBytesPerValue says: 1024 x 1024 pixels make 2 MB a
    // slice, so 20 MB hold 10 slices and the default 500 MB hold 250.
    const float sliceMB = (float(m_nWidth) / 1024.0f) * (float(m_nHeight) / 1024.0f) * 2.0f;
    ContourLog(m_pMonitor, "data size of 1 slice = %4.3f MB\n", sliceMB);
    if (maxMB < 0.0f)
        maxMB = 500.0f;
    // An empty slice takes no room (and 0 / 0 has no integer part).
    if (!(sliceMB > 0.0f))
        return m_nNumSlices;
    // The cap is applied while the number is still a float, so a huge quotient from a tiny slice
    // is cut to the slice count before the conversion to int, which would otherwise overflow.
    const float slices = std::min(maxMB / sliceMB, float(m_nNumSlices));
    return int(slices);
}

int CORVACTContour::AllocateWindow(int bufferSlices, int depth)
{
    m_nBufferSlices = bufferSlices;
    m_nDepth = depth;
    // These values stand for "no window yet". MoveWindow raises m_nMoves before using it, so -1
    // makes the first window start at slice 0.
    m_nFirst = -1;
    m_nLast = -1;
    m_nMoves = -1;
    if (m_Volume.Allocate(m_nWidth, m_nHeight, bufferSlices, m_nBytesPerValue) != 0)
        return -1;
    // The scratch volume holds just the overlap: a line's reach below and above a vertex plus the
    // vertex's own slice.
    if (m_Scratch.Allocate(m_nWidth, m_nHeight, 2 * depth + 1, m_nBytesPerValue) != 0)
        return -1;
    return 0;
}

int CORVACTContour::MoveWindow(int vertexIndex, int s)
{
    const int depth = m_nDepth;
    const int overlap = 2 * depth + 1;
    for (;;) {
        // The bottom window needs no margin below, since there is no slice under it. A slice too
        // low for a later window sends the loop on to the top of the volume, where it fails.
        if (m_nFirst != 0 && s < m_nFirst + depth) {
            if (m_nLast == m_nNumSlices - 1)
                return -1;
        } else if (m_nLast == m_nNumSlices - 1 || s < m_nLast - depth) {
            return 0;
        }
        ++m_nMoves;
        // Advancing by the buffer less the overlap leaves no gap: the first slice the old window
        // could not serve has its full margin in the new one.
        const int step = m_nBufferSlices - overlap;
        m_nFirst = step * m_nMoves;
        m_nLast = std::min(m_nFirst + m_nBufferSlices, m_nNumSlices) - 1;
        int imported = 0;
        if (m_Volume.m_nLoadedSlices > 0) {
            // The overlap goes through m_Scratch because its old and new places in m_Volume can
            // intersect: a buffer of 5 with an overlap of 3 would move slices 2...4 onto 0...2.
            if (m_Scratch.CopySlices(m_Volume, step, overlap, 0) != 0)
                return -1;
            m_Volume.m_nLoadedSlices = 0;
            if (m_Volume.CopySlices(m_Scratch, 0, overlap, 0) != 0)
                return -1;
            // Only slices above the overlap are read. Going from 0...9 to 7...16 with depth 1,
            // slices 7...9 are kept and 16 - 2 - 7 = 7 new ones follow, 10...16. The file must
            // still stand right behind the last slice read, so nothing else may move its position.
            imported = m_nLast - 2 * depth - m_nFirst;
            if (imported > 0 && m_Volume.ReadSlices(m_File.get(), overlap, imported) != 0)
                return -1;
        } else {
            imported = m_nLast - m_nFirst + 1;
            if (m_Volume.ReadSlices(m_File.get(), 0, imported) != 0)
                return -1;
        }
        ContourLog(m_pMonitor, "i = %d, cur slice = %d, slices = %d...%d, valid slices = %d, imported: %d\n",
                   vertexIndex, s, m_nFirst, m_nLast, m_Volume.m_nLoadedSlices, imported);
    }
}

void CORVACTContour::GetVoxelIndex(float x, float y, float z, int& i, int& j, int& k) const
{
    // The clamp takes in points outside the grid and those right on the upper wall, where the
    // division gives m_nWidth. With 0.5 mm pixels, a point 1.3 mm from the minimum has index 2.
    i = std::clamp(int(std::floor((x - m_fXMin) / m_fPixelSize)), 0, m_nWidth - 1);
    j = std::clamp(int(std::floor((y - m_fYMin) / m_fPixelSize)), 0, m_nHeight - 1);
    // The inner maximum keeps the upper limit from falling below the lower one when no slice is
    // loaded, as std::clamp requires ordered limits.
    k = std::clamp(int(std::floor((z - m_fZMin) / m_fSliceDistance)), m_nFirst,
                   std::max(m_nFirst, m_nFirst + m_Volume.m_nLoadedSlices - 1));
}

float CORVACTContour::GetFaceValue(const float* point, int i, int j, int k, int axis) const
{
    const float p = m_fPixelSize;
    const float d = m_fSliceDistance;
    // Fractions of the way through the cell, held to 0...1 so that rounding or a point slightly
    // outside cannot turn the interpolation into extrapolation.
    const float fx = std::clamp((point[0] - m_fXMin - float(i) * p) / p, 0.0f, 1.0f);
    const float fy = std::clamp((point[1] - m_fYMin - float(j) * p) / p, 0.0f, 1.0f);
    const float fz = std::clamp((point[2] - m_fZMin - float(k) * d) / d, 0.0f, 1.0f);
    // On the last row, column or loaded slice the upper neighbour is the cell itself, which keeps
    // the reads inside the window.
    const int i1 = std::min(i + 1, m_nWidth - 1);
    const int j1 = std::min(j + 1, m_nHeight - 1);
    const int k1 = std::min(k + 1, m_nFirst + m_Volume.m_nLoadedSlices - 1);
    auto V = [this](int a, int b, int c) { return float(m_Volume.GetValue(a, b, c - m_nFirst)); };
    // Only the two fractions in the plane of the face count; the one along its normal is ignored.
    // The four weights add up to 1: fx = 0.25 and fy = 0.5 on a z face give 0.375, 0.125, 0.125
    // and 0.375.
    switch (axis) {
    case 0:
        return V(i, j, k) * (1 - fx) * (1 - fy) + V(i1, j, k) * fx * (1 - fy) + V(i1, j1, k) * fx * fy +
               V(i, j1, k) * (1 - fx) * fy;
    case 1:
        return V(i, j, k) * (1 - fy) * (1 - fz) + V(i, j1, k) * fy * (1 - fz) + V(i, j1, k1) * fy * fz +
               V(i, j, k1) * (1 - fy) * fz;
    default:
        return V(i, j, k) * (1 - fx) * (1 - fz) + V(i1, j, k) * fx * (1 - fz) + V(i1, j, k1) * fx * fz +
               V(i, j, k1) * (1 - fx) * fz;
    }
}

// Walks the grid from plane to plane, at each step taking the axis whose next plane is nearest
// along the line. As the direction has unit length, the parameter t is a distance in mm from the
// start. The output lists are appended to, not cleared, and a start inside the window adds no
// sample of its own.
void CORVACTContour::SampleLine(const float* start, const float* direction, std::vector<float>& points,
                                std::vector<float>& values) const
{
    const int loaded = m_Volume.m_nLoadedSlices;
    // Nothing loaded, or a grid too small to have a cell: no profile.
    if (loaded <= 0 || m_nWidth < 1 || m_nHeight < 1 || m_nFirst < 0)
        return;
    const float p = m_fPixelSize;
    const float d = m_fSliceDistance;
    const float T = 2.0f * m_fLineHalfLength;
    const int sx = direction[0] < 0.0f ? -1 : 1;
    const int sy = direction[1] < 0.0f ? -1 : 1;
    const int sz = direction[2] < 0.0f ? -1 : 1;
    // In z the box is the loaded slab and not the whole volume, so a line ends where the window
    // does.
    const float zLo = m_fZMin + float(m_nFirst) * d;
    const float zHi = m_fZMin + float(m_nFirst + loaded) * d;
    const int kLast = m_nFirst + loaded - 1;

    float E[3];
    float t0 = 0.0f;
    int i = 0, j = 0, k = 0;
    const bool inside = start[0] >= m_fXMin && start[0] <= m_fXMax && start[1] >= m_fYMin && start[1] <= m_fYMax &&
                        start[2] >= zLo && start[2] <= zHi;
    if (inside) {
        E[0] = start[0];
        E[1] = start[1];
        E[2] = start[2];
        GetVoxelIndex(E[0], E[1], E[2], i, j, k);
    } else {
        int face = 0;
        if (!m_pMathCore->IntersectRayBox(start, direction, m_fXMin, m_fXMax, m_fYMin, m_fYMax, zLo, zHi, E, &face))
            return;
        // The entry point uses up part of the line's length, so t0 is carried into the plane
        // distances below and T still counts from the start.
        t0 = Distance(start, E);
        if (t0 > T)
            return;
        GetVoxelIndex(E[0], E[1], E[2], i, j, k);
        // Translates the face hit into the axis code of GetFaceValue: 1 for an x face, 2 for a y
        // face, 0 for a z face.
        const int axis = (face == CORVAMathCore::FaceXMin || face == CORVAMathCore::FaceXMax)   ? 1
                         : (face == CORVAMathCore::FaceYMin || face == CORVAMathCore::FaceYMax) ? 2
                                                                                                : 0;
        points.insert(points.end(), E, E + 3);
        values.push_back(GetFaceValue(E, i, j, k, axis));
    }
    // A line that begins in a border cell and heads outwards has no further plane to cross; a zero
    // direction component counts as heading up.
    if ((i == 0 && sx < 0) || (i == m_nWidth - 1 && sx > 0) || (j == 0 && sy < 0) || (j == m_nHeight - 1 && sy > 0) ||
        (k == m_nFirst && sz < 0) || (k == kLast && sz > 0))
        return;

    // Keeps a component at least 0.0001 away from zero without changing its sign. A line parallel
    // to a plane then gets a very distant crossing instead of a division by zero, and the sign
    // still matches sx, sy or sz, so the steps stay positive.
    auto divisor = [](float component) {
        return component >= 0.0f ? std::max(0.0001f, component) : std::min(-0.0001f, component);
    };
    const float cx = divisor(direction[0]);
    const float cy = divisor(direction[1]);
    const float cz = divisor(direction[2]);
    // Distance from the start to the next plane on each axis. With 0.5 mm pixels, a minimum of 0,
    // E at x = 0.7 in cell 1 and a component of 0.5, the plane at 1.0 lies 0.6 mm ahead, and later
    // x planes follow every 1 mm.
    float tMaxX = (float(sx > 0 ? i + 1 : i) * p + m_fXMin - E[0]) / cx + t0;
    float tMaxY = (float(sy > 0 ? j + 1 : j) * p + m_fYMin - E[1]) / cy + t0;
    float tMaxZ = (float(sz > 0 ? k + 1 : k) * d + m_fZMin - E[2]) / cz + t0;
    const float tDeltaX = float(sx) * p / cx;
    const float tDeltaY = float(sy) * p / cy;
    const float tDeltaZ = float(sz) * d / cz;
    for (;;) {
        float point[3];
        // On a tie x goes before y and y before z. A line through a grid edge thus yields two
        // samples at the same place, which MergeCloseSamples joins.
        if (tMaxX <= tMaxY && tMaxX <= tMaxZ) {
            if (tMaxX > T)
                return;
            // Computed from the start each time, so rounding does not build up from one plane to
            // the next.
            for (int c = 0; c < 3; ++c)
                point[c] = start[c] + tMaxX * direction[c];
            points.insert(points.end(), point, point + 3);
            // The plane just crossed is i + 1 going up and i going down, so its index replaces the
            // cell's own along the normal.
            values.push_back(GetFaceValue(point, sx > 0 ? i + 1 : i, j, k, 1));
            // Cell m_nWidth - 2 is the last with a grid plane above it; a further step up would
            // leave no plane to sample. The y and z branches stop the same way.
            if ((i == 0 && sx < 0) || (i == m_nWidth - 2 && sx > 0))
                return;
            i += sx;
            tMaxX += tDeltaX;
        } else if (tMaxY <= tMaxZ) {
            if (tMaxY > T)
                return;
            for (int c = 0; c < 3; ++c)
                point[c] = start[c] + tMaxY * direction[c];
            points.insert(points.end(), point, point + 3);
            values.push_back(GetFaceValue(point, i, sy > 0 ? j + 1 : j, k, 2));
            if ((j == 0 && sy < 0) || (j == m_nHeight - 2 && sy > 0))
                return;
            j += sy;
            tMaxY += tDeltaY;
        } else {
            if (tMaxZ > T)
                return;
            for (int c = 0; c < 3; ++c)
                point[c] = start[c] + tMaxZ * direction[c];
            points.insert(points.end(), point, point + 3);
            values.push_back(GetFaceValue(point, i, j, sz > 0 ? k + 1 : k, 0));
            if ((k == m_nFirst && sz < 0) || (k == kLast - 1 && sz > 0))
                return;
            k += sz;
            tMaxZ += tDeltaZ;
        }
    }
}

// Runs are measured from their first sample and do not chain. With a minimum of 0.1 and samples at
// 0, 0.06 and 0.12, the first two become one at 0.03 and the third starts a new run.
int CORVACTContour::MergeCloseSamples(std::vector<float>& points, std::vector<float>& values) const
{
    const int n = static_cast<int>(values.size());
    const float m = m_fMinPointDistance;
    int kept = 0;
    int a = 0;
    while (a < n) {
        const float* Pa = &points[3 * size_t(a)];
        int b = a + 1;
        while (b < n && !(Distance(Pa, &points[3 * size_t(b)]) > m))
            ++b;
        // The last sample alone has no run to merge with.
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int q = a; q < b; ++q) {
            for (int c = 0; c < 3; ++c)
                sum[c] += points[3 * size_t(q) + c];
            sum[3] += values[size_t(q)];
        }
        const double count = double(b - a);
        // Compacting in place works because kept does not exceed a, so no sample is overwritten
        // before it has been read.
        for (int c = 0; c < 3; ++c)
            points[3 * size_t(kept) + c] = b > a + 1 ? float(sum[c] / count) : points[3 * size_t(a) + c];
        values[size_t(kept)] = b > a + 1 ? float(sum[3] / count) : values[size_t(a)];
        ++kept;
        a = b;
    }
    points.resize(3 * size_t(kept));
    values.resize(size_t(kept));
    return n - kept;
}

// Slope j belongs to samples j and j + 1, so both lists are one shorter than the profile. Samples
// at 0, 0.2 and 0.5 mm with values 1, 0.8 and 0.2 give positions 0.1 and 0.35 and slopes -1 and
// -2; a fall towards background is negative. Neighbours must not coincide, or the division has no
// finite result.
int CORVACTContour::GetProfileSlopes(const std::vector<float>& points, const std::vector<float>& values,
                                     std::vector<float>& positions, std::vector<float>& slopes) const
{
    positions.clear();
    slopes.clear();
    const int n = static_cast<int>(values.size());
    if (n < 2)
        return 0;
    float length = 0.0f;
    for (int j = 0; j + 1 < n; ++j) {
        const float s = Distance(&points[3 * size_t(j)], &points[3 * size_t(j + 1)]);
        positions.push_back(float(double(length) + double(s) / 2.0));
        slopes.push_back((values[size_t(j + 1)] - values[size_t(j)]) / s);
        length += s;
    }
    return n - 1;
}

// Treats the profile as a planar curve, x the distance from the first sample and y the grey value,
// and lets the smoother resample that curve. With fewer than 3 samples, or 2 or fewer points back,
// the profile stays as it was.
void CORVACTContour::ResampleProfile(std::vector<float>& points, std::vector<float>& values)
{
    const int n = static_cast<int>(values.size());
    if (n < 3)
        return;
    CObjPtCloud plane;
    const float* first = &points[0];
    for (int q = 0; q < n; ++q) {
        const float xy[3] = {Distance(first, &points[3 * size_t(q)]), values[size_t(q)], 0.0f};
        plane.m_vPoints.push_back(CORVAPt::At(xy));
    }
    CORVAPtCloudFunc func;
    // The length mixes millimetres with grey values, so a steep fall gets extra points even where
    // it spans little distance.
    const float spacing = func.GetPolylineLength(plane, false) / 20.0f;
    CObjPtCloud resampled;
    CORVASmoother().ResamplePolylineBySplineSpacing(plane, nullptr, nullptr, spacing, resampled);
    const int count = resampled.GetNumPoints();
    if (count <= 2)
        return;
    const float* last = &points[3 * size_t(n - 1)];
    const float span = Distance(first, last);
    // Stays zero if the first and last samples coincide, which puts all new points on the first
    // one instead of dividing by zero.
    float axis[3] = {0.0f, 0.0f, 0.0f};
    if (span > 0.0f)
        for (int c = 0; c < 3; ++c)
            axis[c] = (last[c] - first[c]) / span;
    std::vector<float> newPoints;
    std::vector<float> newValues;
    newPoints.reserve(3 * size_t(count));
    newValues.reserve(size_t(count));
    const float origin[3] = {first[0], first[1], first[2]};
    for (const CORVAPt& q : resampled.m_vPoints) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        q.GetCoords(x, y, z);
        for (int c = 0; c < 3; ++c)
            newPoints.push_back(origin[c] + x * axis[c]);
        newValues.push_back(y);
    }
    points.swap(newPoints);
    values.swap(newValues);
}

// Takes the grid size from the last ReadHeader, which must have been for the same file. It opens a
// handle of its own, so the reading position of m_File, on which MoveWindow relies, is left alone.
int CORVACTContour::ReadWholeVolume(const std::string& path, CORVACTVolume& volume)
{
    if (volume.Allocate(m_nWidth, m_nHeight, m_nNumSlices, m_nBytesPerValue) != 0)
        return -1;
    CTFilePtr file = OpenCTFile(path, CTFileMode::read);
    if (!file)
        return -1;
    // Read only to bring the position to the first slice; the contents are not used.
    uint8_t header[HeaderBytes];
    if (!ReadExactly(file.get(), header, HeaderBytes))
        return -1;
    return volume.ReadSlices(file.get(), 0, m_nNumSlices);
}

// Window slice g is set against volume slice m_nFirst + g. The search ends at the first
// difference, and an empty window counts as a match.
int CORVACTContour::CompareBuffer(const CORVACTVolume& volume)
{
    for (int g = 0; g < m_Volume.m_nLoadedSlices; ++g)
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x) {
                const int window = m_Volume.GetValue(x, y, g);
                const int whole = volume.GetValue(x, y, m_nFirst + g);
                if (window != whole) {
                    ContourLog(m_pMonitor, "Compare: failed!\n");
                    ContourLog(m_pMonitor, "  gx = %d, gy = %d, gz = %d\n", x, y, m_nFirst + g);
                    ContourLog(m_pMonitor, "  greval(vol) = %d, greyval(total) = %d\n", window, whole);
                    return -1;
                }
            }
    ContourLog(m_pMonitor, "Compare: ok!\n");
    return 0;
}
