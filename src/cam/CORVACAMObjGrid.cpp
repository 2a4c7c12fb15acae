/*
 * Simulates milling on a stock stored as three families of parallel needles along Z, X and Y, each
 * needle holding the stretches of material on its line. InitGrid must succeed first; it sizes the
 * families and fills them through ResetStock. A move is broken into samples from the stored
 * position to the new one, and at each sample a cutter scanned at a third of the needle spacing is
 * laid over the grid and its rays are cut out of the needles. The removed lengths give the
 * cross-section and the removal rates. Cuts also mark the segment ends and record corners of the
 * changed region, from which CollectCutPoints later gathers the new surface points.
 */
#include "cam/CORVACAMObjGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "platform/Services.h"

namespace {

// Round half away from zero into an int without undefined behaviour for huge
// or NaN input (both land far outside every grid).
int64_t RoundIndex(float v)
{
    const double r = std::round(static_cast<double>(v));
    // The negated test also catches NaN, which ends at -2^40. That is far from the 64-bit limits,
    // so the small column offsets added later cannot overflow.
    if (!(r > -1e12 && r < 1e12))
        return r > 0.0 ? int64_t{1} << 40 : -(int64_t{1} << 40);
    return static_cast<int64_t>(r);
}

// Rounds down for negative values too, -0.5 to -1, where a plain cast would give 0. Huge values
// stop at 2e9 in size, which still leaves room in 32 bits for the one that callers add or
// subtract; NaN becomes -2e9.
int32_t FloorIndex(float v)
{
    const double f = std::floor(static_cast<double>(v));
    if (!(f > -2e9 && f < 2e9))
        return f > 0.0 ? 2000000000 : -2000000000;
    return static_cast<int32_t>(f);
}

// The non-negative remainder of a by 3.
int64_t Mod3(int64_t a)
{
    // The remainder in C++ takes the sign of the dividend: -4 % 3 is -1, which becomes 2.
    const int64_t m = a % 3;
    return m < 0 ? m + 3 : m;
}

float Square(float v) { return v * v; }

}   // namespace

CORVACAMObjGrid::CORVACAMObjGrid() = default;

CORVACAMObjGrid::~CORVACAMObjGrid() = default;

// ---- set-up -------------------------------------------------------------------------------

int CORVACAMObjGrid::InitGrid(float x0, float x1, float y0, float y1, float z0, float z1, float resolution,
                              float sampleDistance, int32_t stockShape, float stockDiameter, float secondDimension,
                              float cutterLength)
{
    if (m_pMonitor)
        m_pMonitor->LogFormat("CAM grid: X = %f...%f, Y = %f...%f, Z = %f...%f\n", x0, x1, y0, y1, z0, z1);
    const float box[3][2] = {{x0, x1}, {y0, y1}, {z0, z1}};
    bool valid = std::isfinite(resolution) && resolution > 0.0f && std::isfinite(sampleDistance) &&
                 sampleDistance > 0.0f;
    float centre[3] = {};
    int64_t half[3] = {};
    for (int a = 0; a < 3 && valid; ++a) {
        valid = std::isfinite(box[a][0]) && std::isfinite(box[a][1]) && box[a][0] <= box[a][1];
        if (!valid)
            break;
        // The grid is laid symmetrically about the box centre with a node on it, and half the
        // count is rounded up so that the box is covered. A box from 0 to 10 with resolution 3 has
        // its centre at 5 and half = 2, hence 5 nodes from -1 to 11.
        centre[a] = (box[a][0] + box[a][1]) / 2.0f;
        const double n = std::ceil(static_cast<double>(box[a][1] - centre[a]) / resolution);
        valid = n < 1e9;
        half[a] = valid ? static_cast<int64_t>(n) : 0;
    }
    // Sizes in 64 bits: a fine resolution over a large box must be refused,
    // not end in a failed allocation.
    const int64_t n[3] = {2 * half[0] + 1, 2 * half[1] + 1, 2 * half[2] + 1};
    if (valid && n[0] * n[1] + n[1] * n[2] + n[2] * n[0] > MaxNeedles)
        valid = false;
    if (!valid) {
        if (m_pMonitor)
            m_pMonitor->LogString("CAM grid refused: invalid box, resolution or too many needles\n");
        // No member has been written up to here, so a refused call leaves the previous grid in
        // use.
        return -1;
    }
    m_fResolution = resolution;
    m_fSampleDistance = sampleDistance;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Resolution = %f, sample distance = %f\n", resolution, sampleDistance);
    m_fX0 = x0, m_fX1 = x1, m_fY0 = y0, m_fY1 = y1, m_fZ0 = z0, m_fZ1 = z1;
    m_nStockShape = stockShape;
    m_fStockDiameter = stockDiameter;
    m_fSecondDimension = secondDimension;
    m_fCutterLength = cutterLength;
    // The pointer tables let one loop fill the limits and counts of all three axes in the order X,
    // Y, Z.
    float* mins[3] = {&m_fXMin, &m_fYMin, &m_fZMin};
    float* maxs[3] = {&m_fXMax, &m_fYMax, &m_fZMax};
    int32_t* counts[3] = {&m_nX, &m_nY, &m_nZ};
    for (int a = 0; a < 3; ++a) {
        const float span = static_cast<float>(half[a]) * resolution;
        *mins[a] = centre[a] - span;
        *maxs[a] = centre[a] + span;
        *counts[a] = static_cast<int32_t>(n[a]);
    }
    // The first axis in a family's name runs fastest: XY is indexed i + j * nx, YZ j + k * ny and
    // ZX k + i * nz. All code that addresses needles relies on this.
    const size_t nx = static_cast<size_t>(m_nX), ny = static_cast<size_t>(m_nY), nz = static_cast<size_t>(m_nZ);
    m_vXY.assign(nx * ny, CORVACAMNeedle());
    m_vYZ.assign(ny * nz, CORVACAMNeedle());
    m_vZX.assign(nz * nx, CORVACAMNeedle());
    if (m_pMonitor)
        m_pMonitor->LogFormat("XY: %dx%d=%d, YZ: %dx%d=%d, ZX: %dx%d=%d\n", m_nX, m_nY, m_nX * m_nY, m_nY, m_nZ,
                              m_nY * m_nZ, m_nZ, m_nX, m_nZ * m_nX);
    ResetStock();
    return 0;
}

// Every needle becomes one unmarked segment over the full grid extent, which may reach slightly
// beyond the given box. The round shapes are then cut from this block; for any other shape value
// the block stays.
void CORVACAMObjGrid::ResetStock()
{
    m_vSlabs.clear();
    const auto fill = [](std::vector<CORVACAMNeedle>& family, float lo, float hi) {
        for (CORVACAMNeedle& needle : family) {
            needle.segments.assign(1, CORVACAMSegment{lo, hi, 0});
            needle.changed = 0;
        }
    };
    fill(m_vXY, m_fZMin, m_fZMax);
    fill(m_vYZ, m_fXMin, m_fXMax);
    fill(m_vZX, m_fYMin, m_fYMax);
    // The next move only sets the starting position, so no cut is made from where the tool stood
    // before the reset.
    m_nPrevPos = 0;
    // No valid radius equals -1, so the next tool is scanned again.
    m_fToolRadius = -1.0f;
    m_fToolLift = 0.0f;
    if (m_nStockShape == StockCylinder)
        SetCylinderStock(m_fStockDiameter / 2.0f);
    else if (m_nStockShape == StockDisc)
        SetDiscStock(m_fStockDiameter / 2.0f);
}

namespace {

// A filled needle keeps its single segment with new ends.
void SetNeedle(CORVACAMNeedle& needle, bool empty, float lo, float hi)
{
    // Works on the state right after the fill in ResetStock, with one segment per needle; a needle
    // that is already empty stays empty.
    if (empty)
        needle.segments.clear();
    else if (!needle.segments.empty()) {
        needle.segments[0].lo = lo;
        needle.segments[0].hi = hi;
    }
}

}   // namespace

// The cylinder's axis is the X axis itself, y = z = 0, and not the centre of the box; its ends are
// m_fX0 and m_fX1.
void CORVACAMObjGrid::SetCylinderStock(float r)
{
    const float res = m_fResolution;
    const float r2 = r * r;
    // A needle across the axis at x, `across` from it: the chord of the circle.
    const auto chord = [&](CORVACAMNeedle& needle, float x, float across) {
        // With r = 5 and a distance of 3 from the axis the chord runs from -4 to 4. The root is
        // taken before the needle is tested for being empty, hence the limit at zero.
        const float w = r2 - across * across;
        const float half = std::sqrt(std::max(w, 0.0f));
        SetNeedle(needle, w < 0.0f || x < m_fX0 || x > m_fX1, -half, half);
    };
    for (int32_t j = 0; j < m_nY; ++j)
        for (int32_t i = 0; i < m_nX; ++i)
            chord(m_vXY[static_cast<size_t>(i + j * m_nX)], m_fXMin + static_cast<float>(i) * res,
                  m_fYMin + static_cast<float>(j) * res);
    for (int32_t k = 0; k < m_nZ; ++k)
        for (int32_t j = 0; j < m_nY; ++j) {
            const float y = m_fYMin + static_cast<float>(j) * res;
            const float z = m_fZMin + static_cast<float>(k) * res;
            // These needles run parallel to the axis, so they are either full length or empty; one
            // exactly on the circle is empty.
            SetNeedle(m_vYZ[static_cast<size_t>(j + k * m_nY)], !(y * y + z * z < r2), m_fX0, m_fX1);
        }
    for (int32_t i = 0; i < m_nX; ++i)
        for (int32_t k = 0; k < m_nZ; ++k)
            chord(m_vZX[static_cast<size_t>(k + i * m_nZ)], m_fXMin + static_cast<float>(i) * res,
                  m_fZMin + static_cast<float>(k) * res);
}

// The disc stands along Z between m_fZ0 and m_fZ1, with its axis through the middle of the box in
// X and Y.
void CORVACAMObjGrid::SetDiscStock(float r)
{
    if (m_pMonitor) {
        m_pMonitor->LogFormat("xMin = %f, yMin = %f, zMin = %f\n", m_fXMin, m_fYMin, m_fZMin);
        m_pMonitor->LogFormat("WP: xMin = %f, xMax = %f\n", m_fX0, m_fX1);
        m_pMonitor->LogFormat("WP: yMin = %f, yMax = %f\n", m_fY0, m_fY1);
        m_pMonitor->LogFormat("WP: zMin = %f, zMax = %f\n", m_fZ0, m_fZ1);
    }
    const float res = m_fResolution;
    const float r2 = r * r;
    const float cx = (m_fX0 + m_fX1) / 2.0f;
    const float cy = (m_fY0 + m_fY1) / 2.0f;
    for (int32_t j = 0; j < m_nY; ++j)
        for (int32_t i = 0; i < m_nX; ++i) {
            const float x = m_fXMin + static_cast<float>(i) * res;
            const float y = m_fYMin + static_cast<float>(j) * res;
            SetNeedle(m_vXY[static_cast<size_t>(i + j * m_nX)], r2 < Square(x - cx) + Square(y - cy), m_fZ0, m_fZ1);
        }
    for (int32_t k = 0; k < m_nZ; ++k)
        for (int32_t j = 0; j < m_nY; ++j) {
            const float y = m_fYMin + static_cast<float>(j) * res;
            const float z = m_fZMin + static_cast<float>(k) * res;
            // Needles along X at height y form a chord about cx: with r = 5, cx = 10 and y 3 away
            // from the axis the material runs from 6 to 14.
            const float w = r2 - Square(y - cy);
            const float s = std::sqrt(std::max(w, 0.0f));
            SetNeedle(m_vYZ[static_cast<size_t>(j + k * m_nY)], z < m_fZ0 || z > m_fZ1 || w < 0.0f, cx - s, cx + s);
        }
    for (int32_t i = 0; i < m_nX; ++i)
        for (int32_t k = 0; k < m_nZ; ++k) {
            const float z = m_fZMin + static_cast<float>(k) * res;
            const float x = m_fXMin + static_cast<float>(i) * res;
            const float w = r2 - Square(x - cx);
            const float s = std::sqrt(std::max(w, 0.0f));
            SetNeedle(m_vZX[static_cast<size_t>(k + i * m_nZ)], z < m_fZ0 || z > m_fZ1 || w < 0.0f, cy - s, cy + s);
        }
}

// ---- tools --------------------------------------------------------------------------------

void CORVACAMObjGrid::SetTool3Axis(const float position[3], float toolRadius)
{
    // The position is taken even when the radius is negative, so a negative radius means "move the
    // tool, keep the cutter".
    std::copy(position, position + 3, m_fPos);
    if (toolRadius < 0.0f)
        return;
    // Both values are compared because the 3-axis and the 4-axis cutters share m_fToolRadius. A
    // cutter of 5 followed by a 4-axis cutter of 3 and again by 5 is scanned anew, although
    // m_Cutter still holds 5.
    if (toolRadius == m_fToolRadius && toolRadius == m_Cutter.m_fRadius)
        return;
    m_fToolRadius = toolRadius;
    // Exactly a third of the needle spacing: CutRays steps through the cutter three columns per
    // needle and depends on this ratio.
    m_Cutter.ScanConvert(toolRadius, m_fCutterLength, m_fResolution / 3.0f);
    m_vSlabs.clear();
    // CollectCutPoints searches only the region of the recorded corners. Cuts not collected before
    // the tool changes are found afterwards only where a later region covers them.
    m_vChangedCorners.clear();
}

void CORVACAMObjGrid::SetTool4Axis(const float position[3], float toolRadius)
{
    std::copy(position, position + 3, m_fPos);
    if (toolRadius < 0.0f)
        return;
    // The first cutter stands for the whole set, since all are scanned with one radius. With no
    // set yet, -1 differs from any radius that gets this far.
    const float rotated = m_vRotatedCutters.empty() ? -1.0f : m_vRotatedCutters[0].m_fRadius;
    if (toolRadius == m_fToolRadius && toolRadius == rotated)
        return;
    m_fToolRadius = toolRadius;
    ScanConvertRotatedCutters(toolRadius);
    m_vSlabs.clear();
    m_vChangedCorners.clear();
}

// Scans one cutter for each whole degree of the rotary axis, so entry b is the cutter turned by b
// degrees. This is the slow part of a tool change, hence the progress text; the previous status
// text is put back at the end.
void CORVACAMObjGrid::ScanConvertRotatedCutters(float toolRadius)
{
    std::string saved;
    if (m_pApp)
        m_pApp->GetStatusText(saved, 0);
    orvena::platform::WaitCursor wait;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    m_vRotatedCutters.resize(RotatedCutterCount);
    for (int b = 0; b < RotatedCutterCount; ++b) {
        if (m_pApp) {
            char text[64];
            std::snprintf(text, sizeof(text), "Scan converting cutter: %d %%", (100 * (b + 1)) / RotatedCutterCount);
            m_pApp->SetStatusText(text, 0);
        }
        const float angle = static_cast<float>(b) * std::numbers::pi_v<float> / 180.0f;
        m_vRotatedCutters[static_cast<size_t>(b)].ScanConvertRotated(angle, toolRadius, m_fCutterLength,
                                                                     m_fResolution / 3.0f);
    }
    if (m_pApp)
        m_pApp->SetStatusText(saved, 0);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Cutter scan conversion");
}

// Takes radians and returns the cutter of the nearest whole degree. An angle of -0.1 is first
// raised by a full turn to 6.183, which is 354.3 degrees and gives 354.
int CORVACAMObjGrid::GetRotatedCutter(float angle) const
{
    double a = angle;
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    double degrees = std::round(a * 180.0 / std::numbers::pi);
    // Also true for NaN, which must not reach the conversion to int.
    if (!(degrees >= 0.0))
        degrees = 0.0;
    degrees = std::min(degrees, 360.0);
    return static_cast<int>(degrees) % RotatedCutterCount;
}

// ---- moves --------------------------------------------------------------------------------

void CORVACAMObjGrid::MoveTo3Axis(const float position[3], float toolRadius, int cutFlag, float feed,
                                  float& crossSection, float& lowerRate, float& upperRate)
{
    // The first move after a reset has no starting point, so it cuts nothing and leaves the three
    // figures as the caller passed them.
    if (!m_nPrevPos) {
        std::copy(position, position + 3, m_fPos);
        m_nPrevPos = 1;
        return;
    }
    if (toolRadius != m_fToolRadius || toolRadius != m_Cutter.m_fRadius) {
        m_fToolRadius = toolRadius;
        m_Cutter.ScanConvert(toolRadius, m_fCutterLength, m_fResolution / 3.0f);
    }
    // Samples run from m_fPos to the new position, so m_fPos may be updated only after this call
    // and the cut.
    SamplePath3Axis(position);
    // With any other flag the tool only travels: no needle changes and the figures are not
    // written.
    if (cutFlag == 1)
        RemoveMaterial3Axis(feed, crossSection, lowerRate, upperRate);
    std::copy(position, position + 3, m_fPos);
}

void CORVACAMObjGrid::MoveTo4Axis(const float position[3], float angle, float toolRadius, int cutFlag, float feed,
                                  float& crossSection, float& lowerRate, float& upperRate)
{
    if (!m_nPrevPos) {
        std::copy(position, position + 3, m_fPos);
        m_nPrevPos = 1;
        // The angle belongs to the starting state as well; without it the next move would turn
        // from a stale value.
        m_fAngle = angle;
        return;
    }
    const float rotated = m_vRotatedCutters.empty() ? -1.0f : m_vRotatedCutters[0].m_fRadius;
    if (toolRadius != m_fToolRadius || toolRadius != rotated) {
        m_fToolRadius = toolRadius;
        ScanConvertRotatedCutters(toolRadius);
    }
    SamplePath4Axis(position, angle);
    if (cutFlag == 1)
        RemoveMaterial4Axis(feed, crossSection, lowerRate, upperRate);
    std::copy(position, position + 3, m_fPos);
    m_fAngle = angle;
}

void CORVACAMObjGrid::SamplePath3Axis(const float position[3])
{
    // Cleared before the checks, so a move of zero or invalid length leaves no samples and removes
    // nothing.
    m_vSamples.clear();
    const float delta[3] = {position[0] - m_fPos[0], position[1] - m_fPos[1], position[2] - m_fPos[2]};
    const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!(d > 0.0f) || !std::isfinite(d))
        return;
    const float steps = d / m_fSampleDistance;
    // A move of 10 with sample distance 3 gives steps = 3.33 and three samples at 0, 3.33 and
    // 6.67, while the cells are taken at 0, 3 and 6. The end point is left out because the next
    // move starts with it. A move shorter than one distance still gets a sample at its start.
    const int32_t count = std::max(FloorIndex(steps), 1);
    const float mins[3] = {m_fXMin, m_fYMin, m_fZMin};
    m_vSamples.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CORVACAMSample s;
        const float f = static_cast<float>(i) / static_cast<float>(count);
        // The cells are taken at whole sample distances along the move.
        const float g = static_cast<float>(i) / steps;
        float* p[3] = {&s.x, &s.y, &s.z};
        for (int a = 0; a < 3; ++a) {
            *p[a] = m_fPos[a] + delta[a] * f;
            s.cell[a] = FloorIndex((m_fPos[a] + delta[a] * g - mins[a]) / m_fResolution);
        }
        s.angle = m_fAngle;
        m_vSamples.push_back(s);
    }
}

// The finer of two divisions wins: one sample per sample distance or one per 2 degrees. Distance 1
// at sample distance 0.5 with a turn of 9 degrees asks for 2 and 5 steps and gets 5. Turning on
// the spot is sampled too; only no motion at all gives 0.
int CORVACAMObjGrid::CountSteps4Axis(float distance, float angleChange) const
{
    if (!(distance > 0.0f) && angleChange == 0.0f)
        return 0;
    const int32_t byDistance = FloorIndex(std::ceil(distance / m_fSampleDistance));
    const int32_t byAngle = FloorIndex(std::ceil(std::fabs(angleChange) / 2.0f));
    return std::max({byDistance, byAngle, 1});
}

void CORVACAMObjGrid::SamplePath4Axis(const float position[3], float angle)
{
    m_vSamples.clear();
    // The rotary axis takes the shorter way: from 10 to 350 degrees the difference of 340 becomes
    // -20, and the samples run down through zero to negative angles, which GetRotatedCutter raises
    // by a turn.
    float turn = angle - m_fAngle;
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn <= -180.0f)
        turn += 360.0f;
    const float delta[3] = {position[0] - m_fPos[0], position[1] - m_fPos[1], position[2] - m_fPos[2]};
    const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!std::isfinite(d) || !std::isfinite(turn))
        return;
    const int steps = CountSteps4Axis(d, turn);
    const float mins[3] = {m_fXMin, m_fYMin, m_fZMin};
    m_vSamples.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        CORVACAMSample s;
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        float* p[3] = {&s.x, &s.y, &s.z};
        for (int a = 0; a < 3; ++a) {
            *p[a] = m_fPos[a] + delta[a] * f;
            // Unlike in the 3-axis case, cell and position come from the same fraction of the
            // move.
            s.cell[a] = FloorIndex((*p[a] - mins[a]) / m_fResolution);
        }
        s.angle = m_fAngle + turn * f;
        m_vSamples.push_back(s);
    }
}

// ---- material removal ---------------------------------------------------------------------

float CORVACAMObjGrid::UpdateNeedle(CORVACAMNeedle& needle, float lo, float hi, float g) const
{
    const float res = m_fResolution;
    std::vector<CORVACAMSegment>& segs = needle.segments;
    float removed = 0.0f;
    size_t s = 0;
    while (s < segs.size()) {
        const float a = segs[s].lo;
        const float b = segs[s].hi;
        // A cut that only touches an end removes nothing and does not mark the needle as changed.
        if (lo >= b || hi <= a) {
            ++s;
            continue;
        }
        needle.changed = 1;
        // Three cases follow: the cut begins inside the segment and shortens its top, it covers
        // the segment entirely, or it takes away the lower end.
        if (lo >= a) {
            segs[s].hi = lo;
            segs[s].marks |= CORVACAMSegment::UpperCut;
        } else if (hi > b) {
            removed += b - a;
            segs[s] = segs.back();
            segs.pop_back();
            // The index stays, because the last segment has moved into this place and has yet to
            // be tested.
            continue;
        } else {
            segs[s].lo = hi;
            segs[s].marks |= CORVACAMSegment::LowerCut;
        }
        // A piece holding no node of the needle's cells is dropped whole.
        bool dropped = false;
        // Both ends in the same grid cell mean that no node lies between them. With resolution 1
        // and g = 0 a rest from 0 to 0.4 is dropped and its length counts as removed too.
        if (FloorIndex((segs[s].hi - g) / res) == FloorIndex((segs[s].lo - g) / res)) {
            removed += b - a;
            segs[s] = segs.back();
            segs.pop_back();
            dropped = true;
        } else
            removed += (b - a) - (segs[s].hi - segs[s].lo);
        // The cut lies strictly inside the segment, so an upper piece remains. Cutting 4 to 6 from
        // 0 to 10 leaves 0 to 4 and first counts 6 as removed; adding the piece 6 to 10 takes 4
        // off again, which leaves 2. An upper piece without a node is not added and stays counted.
        if (lo > a && hi < b) {
            if (FloorIndex((b - g) / res) > FloorIndex((hi - g) / res)) {
                segs.push_back(CORVACAMSegment{hi, b, 0});
                removed -= b - hi;
            }
            // Segments do not overlap, so a cut that ends inside this one cannot reach another.
            break;
        }
        if (!dropped)
            ++s;
    }
    return removed;
}

// Cuts all rays of a placed cutter that fall on needles. The cutter's columns are three times
// denser than the needles, so only every third one is used, starting at column first, which lies
// on needle needle0. The caller must have snapped the cutter to the fine lattice with the same
// rounding, or rays and needles would not line up. The account callback receives the family,
// removed length, column and entry of each ray cut, including those that removed nothing.
template <class Account>
void CORVACAMObjGrid::CutRays(const CORVACAMCutter& c, const float snapped[3], const int64_t first[3],
                              const int64_t needle0[3], Account&& account)
{
    const int64_t counts[3] = {m_nX, m_nY, m_nZ};
    const int64_t columns[3] = {c.m_nX, c.m_nY, c.m_nZ};
    const float mins[3] = {m_fXMin, m_fYMin, m_fZMin};
    // Per family: the needles' axis and the two axes across it (u, v); the
    // rays of column (u, v) sit at u + v * columns[u].
    struct Family {
        int axis, u, v;
        std::vector<CORVACAMNeedle>* needles;
        const std::vector<float>* entries;
        const std::vector<float>* exits;
    };
    const Family families[3] = {{2, 0, 1, &m_vXY, &c.m_vZEntry, &c.m_vZExit},
                                {0, 1, 2, &m_vYZ, &c.m_vXEntry, &c.m_vXExit},
                                {1, 0, 2, &m_vZX, &c.m_vYEntry, &c.m_vYExit}};
    for (int f = 0; f < 3; ++f) {
        const Family& fam = families[f];
        int64_t col[3] = {0, 0, 0};
        for (col[fam.v] = first[fam.v]; col[fam.v] < columns[fam.v]; col[fam.v] += 3) {
            // Columns m, m + 3, ... lie on consecutive needles.
            const int64_t nv = needle0[fam.v] + (col[fam.v] - first[fam.v]) / 3;
            if (nv < 0 || nv >= counts[fam.v])
                continue;
            for (col[fam.u] = first[fam.u]; col[fam.u] < columns[fam.u]; col[fam.u] += 3) {
                const int64_t nu = needle0[fam.u] + (col[fam.u] - first[fam.u]) / 3;
                const size_t ray = static_cast<size_t>(col[fam.u] + col[fam.v] * columns[fam.u]);
                // Entries below m_fEmpty mark columns where the ray misses the cutter.
                const float entry = (*fam.entries)[ray];
                if (nu < 0 || nu >= counts[fam.u] || entry < c.m_fEmpty)
                    continue;
                // XY at i + j nx, YZ at j + k ny, ZX at k + i nz.
                const int64_t index = f == 2 ? nv + nu * counts[fam.v] : nu + nv * counts[fam.u];
                const float removed = UpdateNeedle((*fam.needles)[static_cast<size_t>(index)],
                                                   snapped[fam.axis] + entry, snapped[fam.axis] + (*fam.exits)[ray],
                                                   mins[fam.axis]);
                account(f, removed, col, entry);
            }
        }
    }
}

void CORVACAMObjGrid::CutSample3Axis(const CORVACAMSample& sample, double sums[3], double lower[3], double upper[3])
{
    const CORVACAMCutter& c = m_Cutter;
    const float r = c.m_fRadius;
    const float t = c.m_fResolution;
    const float len = m_fCutterLength;
    // The region reaches from one radius below the sample to the cutter length above it, and one
    // radius to each side.
    AddChangedCorner(sample.x - r, sample.y - r, sample.z - r);
    AddChangedCorner(sample.x + r, sample.y + r, sample.z + len);
    if (c.m_nX <= 0 || !(t > 0.0f))
        return;
    // The middle column, which sits on the sample position.
    const int64_t k = (c.m_nX - 1) / 2;
    const float pos[3] = {sample.x, sample.y, sample.z};
    const float mins[3] = {m_fXMin, m_fYMin, m_fZMin};
    float snapped[3];
    int64_t first[3], needle0[3];
    for (int a = 0; a < 3; ++a) {
        // The position is rounded to the lattice of a third of the needle spacing, which moves the
        // cutter by at most half a fine step per axis. Needles lie at the multiples of 3 on this
        // lattice.
        const int64_t h = RoundIndex((pos[a] - mins[a]) / t);
        snapped[a] = mins[a] + static_cast<float>(h) * t;
        // Column m lies on fine node h + m - k. With h = 11 and k = 4 the first column on a needle
        // is 2, at node 9, and needle0 is (11 + 2 - 4) / 3 = 3. The division has no remainder, so
        // it is exact for negative nodes too.
        first[a] = Mod3(k - h);
        needle0[a] = (h + first[a] - k) / 3;
    }
    // The border between the lower and upper share is half a radius below the sample: for r = 4,
    // everything under -2 counts as lower.
    const float half = -r / 2.0f;
    // XY needles by the Z ray's entry; YZ and ZX by the height of their column.
    CutRays(c, snapped, first, needle0, [&](int family, float removed, const int64_t col[3], float entry) {
        const bool isLower = family == 0 ? entry < half : static_cast<float>(col[2] - k) * t < half;
        sums[family] += removed;
        (isLower ? lower : upper)[family] += removed;
    });
}

void CORVACAMObjGrid::ScaleFigures(float feed, float& crossSection, float& lowerRate, float& upperRate) const
{
    if (crossSection == 0.0f)
        return;
    const float area = m_fResolution * m_fResolution;
    // Removed needle length times the area one needle stands for is a volume; divided by the
    // sample distance it is a cross-section, and times the feed a rate. A length of 50 at
    // resolution 0.2 and sample distance 0.5 gives 50 * 0.04 / 0.5 = 4, and with feed 100 a rate
    // of 400.
    crossSection = crossSection * area / m_fSampleDistance;
    lowerRate = lowerRate * area * feed / m_fSampleDistance;
    upperRate = upperRate * area * feed / m_fSampleDistance;
}

void CORVACAMObjGrid::RemoveMaterial3Axis(float feed, float& crossSection, float& lowerRate, float& upperRate)
{
    crossSection = lowerRate = upperRate = 0.0f;
    for (const CORVACAMSample& sample : m_vSamples) {
        double sums[3] = {}, lower[3] = {}, upper[3] = {};
        CutSample3Axis(sample, sums, lower, upper);
        // Each family measures the same removed volume by itself, so the three sums are averaged
        // and not added. The largest sample of the move counts; the lower and upper maxima may
        // come from different samples and need not add up to the total.
        crossSection = std::max(crossSection, static_cast<float>((sums[0] + sums[1] + sums[2]) / 3.0));
        lowerRate = std::max(lowerRate, static_cast<float>((lower[0] + lower[1] + lower[2]) / 3.0));
        upperRate = std::max(upperRate, static_cast<float>((upper[0] + upper[1] + upper[2]) / 3.0));
    }
    ScaleFigures(feed, crossSection, lowerRate, upperRate);
}

void CORVACAMObjGrid::CutSample4Axis(const CORVACAMSample& sample, double& sum, double& lower, double& upper)
{
    if (m_vRotatedCutters.empty())
        return;
    const float rad = sample.angle * std::numbers::pi_v<float> / 180.0f;
    const CORVACAMCutter& c = m_vRotatedCutters[static_cast<size_t>(GetRotatedCutter(rad))];
    const float t = c.m_fResolution;
    if (c.m_nX <= 0 || !(t > 0.0f))
        return;
    // The cutter's own whole-degree angle is used instead of the sample's, so that the position is
    // turned by the same angle as the scanned shape.
    const float ct = std::cos(c.m_fAngle);
    const float st = std::sin(c.m_fAngle);
    // The offset leads from the tool position to the cutter's column 0. The sum is then turned
    // about the X axis into the stock's frame: at 90 degrees py = 0 and pz = 5 become y = 5 and z
    // = 0.
    const float py = sample.y + c.m_fOY;
    const float pz = sample.z + c.m_fOZ;
    const float stock[3] = {sample.x + c.m_fOX, ct * py + st * pz, ct * pz - st * py};
    const float mins[3] = {m_fXMin, m_fYMin, m_fZMin};
    const int64_t columns[3] = {c.m_nX, c.m_nY, c.m_nZ};
    float snapped[3];
    int64_t first[3], needle0[3];
    for (int a = 0; a < 3; ++a) {
        const int64_t h = RoundIndex((stock[a] - mins[a]) / t);
        snapped[a] = static_cast<float>(h) * t + mins[a];
        // Here h is the node of column 0 and not of the middle one, so no k enters. For h = 10 the
        // first column on a needle is 2, and needle0 is 12 / 3 = 4.
        first[a] = Mod3(-h);
        needle0[a] = (h + first[a]) / 3;
    }
    float corner[3];
    // The recorded region begins one needle before the first one met and is given in the stock's
    // frame, as the needles are.
    for (int a = 0; a < 3; ++a)
        corner[a] = mins[a] + static_cast<float>(needle0[a] - 1) * m_fResolution;
    AddChangedCorner(corner[0], corner[1], corner[2]);
    AddChangedCorner(corner[0] + static_cast<float>(columns[0] + 1) * t,
                     corner[1] + static_cast<float>(columns[1] + 1) * t,
                     corner[2] + static_cast<float>(columns[2] + 1) * t);
    const float half = -c.m_fRadius / 2.0f;
    // Only the needles along the rotary axis are measured.
    CutRays(c, snapped, first, needle0, [&](int family, float removed, const int64_t col[3], float) {
        if (family != 1)
            return;
        sum += removed;
        if (removed != 0.0f) {
            // Turns the column back by the cutter's angle to get its height relative to the tool
            // position, because the lower and upper shares refer to the tool and not to the turned
            // stock.
            const float height = c.m_fOZ + t * (static_cast<float>(col[2]) * ct + static_cast<float>(col[1]) * st);
            (height < half ? lower : upper) += removed;
        }
    });
}

void CORVACAMObjGrid::RemoveMaterial4Axis(float feed, float& crossSection, float& lowerRate, float& upperRate)
{
    crossSection = lowerRate = upperRate = 0.0f;
    for (const CORVACAMSample& sample : m_vSamples) {
        double sum = 0.0, lower = 0.0, upper = 0.0;
        CutSample4Axis(sample, sum, lower, upper);
        // The sum comes from one family alone, so it is not divided by three as in the 3-axis
        // case.
        crossSection = std::max(crossSection, static_cast<float>(sum));
        lowerRate = std::max(lowerRate, static_cast<float>(lower));
        upperRate = std::max(upperRate, static_cast<float>(upper));
    }
    ScaleFigures(feed, crossSection, lowerRate, upperRate);
}

// ---- stock turning, changed region, cut points --------------------------------------------

void CORVACAMObjGrid::TurnStock()
{
    // Negating a stretch exchanges its ends: 2 to 5 becomes -5 to -2, so that lo stays the smaller
    // one.
    const auto negate = [](std::vector<CORVACAMNeedle>& family) {
        for (CORVACAMNeedle& needle : family)
            for (CORVACAMSegment& s : needle.segments)
                s = CORVACAMSegment{-s.hi, -s.lo, s.marks};
    };
    const auto swapNeedles = [](CORVACAMNeedle& a, CORVACAMNeedle& b) {
        std::swap(a.segments, b.segments);
        std::swap(a.changed, b.changed);
    };
    // Turns the stock by half a turn about the X axis, y to -y and z to -z. Row j goes to ny - 1 -
    // j, which matches -y only if the grid is centred on y = 0, and likewise for z. The loop stops
    // at half the rows, as going on would swap them back; the middle row stays in place.
    for (int32_t j = 0; j < m_nY / 2; ++j)
        for (int32_t i = 0; i < m_nX; ++i)
            swapNeedles(m_vXY[static_cast<size_t>(i + j * m_nX)],
                        m_vXY[static_cast<size_t>(i + (m_nY - 1 - j) * m_nX)]);
    negate(m_vXY);
    // (j, k) -> (ny - 1 - j, nz - 1 - k) reverses the whole family's order.
    for (size_t p = 0, q = m_vYZ.size(); p + 1 < q; ++p, --q)
        swapNeedles(m_vYZ[p], m_vYZ[q - 1]);
    for (int32_t i = 0; i < m_nX; ++i)
        for (int32_t k = 0; k < m_nZ / 2; ++k)
            swapNeedles(m_vZX[static_cast<size_t>(k + i * m_nZ)], m_vZX[static_cast<size_t>(m_nZ - 1 - k + i * m_nZ)]);
    negate(m_vZX);
    m_vSlabs.clear();
}

void CORVACAMObjGrid::AddChangedCorner(float x, float y, float z)
{
    // Corners are stored as flat triples in no particular order; GetChangedBox sorts out the
    // minima and maxima.
    m_vChangedCorners.push_back(x);
    m_vChangedCorners.push_back(y);
    m_vChangedCorners.push_back(z);
}

int CORVACAMObjGrid::GetChangedBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const
{
    // Without any recorded corner the outputs are not written, so callers have to test the return
    // value.
    if (m_vChangedCorners.size() < 3)
        return -1;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = m_vChangedCorners[static_cast<size_t>(a)];
    for (size_t p = 0; p + 2 < m_vChangedCorners.size(); p += 3)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], m_vChangedCorners[p + static_cast<size_t>(a)]);
            hi[a] = std::max(hi[a], m_vChangedCorners[p + static_cast<size_t>(a)]);
        }
    xmin = lo[0], xmax = hi[0], ymin = lo[1], ymax = hi[1], zmin = lo[2], zmax = hi[2];
    return 0;
}

void CORVACAMObjGrid::CollectCutPoints(std::vector<float>& points)
{
    points.clear();
    float box[6];
    if (GetChangedBox(box[0], box[1], box[2], box[3], box[4], box[5]) != 0)
        return;
    // Gives a half-open index range, widened by a cell and limited to the grid. With resolution 1,
    // gmin = 0 and 10 nodes, 2.5 to 4.2 gives from = 1 and to = 5, so nodes 1 to 4 are visited.
    const auto range = [&](float lo, float hi, float gmin, int32_t n, int32_t& from, int32_t& to) {
        from = std::clamp(FloorIndex((lo - gmin) / m_fResolution) - 1, 0, n);
        to = std::clamp(FloorIndex((hi - gmin) / m_fResolution) + 1, 0, n);
    };
    int32_t i0, i1, j0, j1;
    range(box[0], box[1], m_fXMin, m_nX, i0, i1);
    range(box[2], box[3], m_fYMin, m_nY, j0, j1);
    for (int32_t j = j0; j < j1; ++j)
        for (int32_t i = i0; i < i1; ++i) {
            // Only the needles along Z supply points; cuts seen just by the other two families do
            // not appear in the result.
            CORVACAMNeedle& needle = m_vXY[static_cast<size_t>(i + j * m_nX)];
            if (!needle.changed)
                continue;
            const float x = m_fXMin + static_cast<float>(i) * m_fResolution;
            const float y = m_fYMin + static_cast<float>(j) * m_fResolution;
            for (CORVACAMSegment& s : needle.segments) {
                if (s.marks & CORVACAMSegment::LowerCut)
                    points.insert(points.end(), {x, y, s.lo});
                if (s.marks & CORVACAMSegment::UpperCut)
                    points.insert(points.end(), {x, y, s.hi});
                // Marks and the changed flag are used up here, so a second call without a new cut
                // between them finds no points. Needles outside the region keep theirs.
                s.marks = 0;
            }
            needle.changed = 0;
        }
}
