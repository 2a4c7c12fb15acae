/*
 * Turns pairs of rotary scans into height estimates. For scans at neighbouring angles, Project
 * samples the source cloud, carries each sample into the destination frame and looks for the
 * destination surface along ±u, the direction in which a common height error shows. Each hit
 * yields one height for the caller's list and one hit/source point pair for the matching parts.
 * The records, direction and sample settings have to be filled before a pair is projected. Working
 * lists and log text live in a Scratch passed along with the pair, so that pairs can run on
 * several threads.
 */
#include "scanners/velkor/CRivIRORotZAlignData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "objects/PrimitiveObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIRORotScanning.h"

using orvena::objects::StrPrintfC;

namespace {

// Many samples fail the normal or the surface test, so 200 candidates are drawn for each
// projection wanted: 100 wanted means up to 20000 candidates.
constexpr int32_t kSampleFactor = 200;
// CObjPtCloud::EstimateNormalAtPosition's least number of neighbours.
constexpr size_t kMinNormalNeighbours = 5;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// `out` must not be the same array as `p`: out[0] is written while p[0] is still needed for the
// next two rows.
void RotateRowMajor(const float* R, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2];
}

// The per-pair line of heights: "%d projections", then the pair's plain and
// trimmed (positions int(0.33 n) … int(0.67 n) − 1) averages and its heights.
std::string PairHeightsLog(int32_t s, int32_t sourceCode, int32_t d, int32_t destinationCode,
                           std::vector<float> heights)
{
    const auto count = static_cast<int32_t>(heights.size());
    std::string text = StrPrintfC("%d projections\n", count);
    std::sort(heights.begin(), heights.end());
    std::string values;
    float sum = 0.0f;
    for (float h : heights) {
        values += StrPrintfC("%5.4f  ", static_cast<double>(h));
        sum += h;
    }
    // The divisor is at least 1, so a pair without heights logs an average of 0 instead of
    // dividing by zero.
    const float avg = sum / static_cast<float>(std::max(1, count));
    // For 10 heights the positions 3, 4 and 5 are averaged. The result goes to the log only; the
    // alignment takes its value from the heights of all pairs together.
    const auto i0 = static_cast<int32_t>(count * 0.33);
    const auto i1 = static_cast<int32_t>(count * 0.67);
    float middle = 0.0f;
    for (int32_t i = i0; i < i1; ++i)
        middle += heights[static_cast<size_t>(i)];
    const float filtered = middle / static_cast<float>(std::max(1, i1 - i0));
    text += StrPrintfC("src = %d (%d\xC2\xB0), dest = %d (%d\xC2\xB0),\n avg = %f, filtered avg = %f\n", s, sourceCode,
                       d, destinationCode, static_cast<double>(avg), static_cast<double>(filtered));
    return text + values + "\n\n";
}

}   // namespace

CRivIRORotZAlignData::CRivIRORotZAlignData() : m_pCalibration(&GetVelkorCalibration()) {}
CRivIRORotZAlignData::~CRivIRORotZAlignData() = default;

// Codes 0 and 315 differ by 315, but 360 − 315 = 45 the other way round, so they are neighbours; 0
// and 90 give 90 and 270 and are not. The difference is folded once only, so codes must lie within
// one turn of each other.
bool CRivIRORotZAlignData::AreNeighbourAngles(int32_t sourceCode, int32_t destinationCode)
{
    const int32_t D = std::abs(sourceCode - destinationCode);
    if (D == 0 || D == 360)
        return false;
    return D <= MaxNeighbourDegrees || 360 - D <= MaxNeighbourDegrees;
}

void CRivIRORotZAlignData::BuildProjections(std::vector<float>& heights) { ProjectAllPairs(&heights); }

// Pass empty lists: Project appends to them, and its result tells whether `hits` holds anything at
// the end, not whether this call added something.
bool CRivIRORotZAlignData::ProjectCloudOnto(int32_t s, int32_t d, std::vector<float>& sources, std::vector<float>& hits,
                                            std::vector<float>& heights)
{
    Scratch scratch(m_SampleCloud, m_WorkCloud);
    const bool projected = Project(s, d, scratch, sources, hits, &heights);
    LogText(scratch.log);
    return projected;
}

// Turning by +sourceCode brings a scan back to 0 and turning by −destinationCode takes it on, so
// one turn by the difference does both: 90 onto 45 turns by +45°. For a unit v at right angles to
// the axis, w then has the length 2·sin(22.5°) ≈ 0.765.
void CRivIRORotZAlignData::ComputeRelativeRotation(int32_t sourceCode, int32_t destinationCode, float* R, float* T,
                                                   float* w) const
{
    CRivIRORotScanning rotary;
    rotary.calibration = m_pCalibration;
    rotary.ComputeRotation(CRivIRORotScanning::ScanCodeToAngle(sourceCode - destinationCode), R, T);
    RotateRowMajor(R, m_fDirection, w);
    for (int k = 0; k < 3; ++k)
        w[k] -= m_fDirection[k];
}

int CRivIRORotZAlignData::EstimateSourceNormal(const CObjPtCloud& source, const float* p, float radius,
                                               Scratch& scratch, float* normal) const
{
    // Without a cached grid there is no normal, and Project passes over the point.
    const CORVACloudGrid* grid = source.GetCachedCloudGrid();
    if (!grid)
        return -1;
    scratch.neighbours.clear();
    grid->GetPointsInRadius(p[0], p[1], p[2], scratch.neighbours, radius);
    if (scratch.neighbours.size() < kMinNormalNeighbours)
        return -1;
    float centre[3];
    return scratch.planeFit.FitPlaneToPointList(scratch.neighbours, centre, normal);
}

// Searches the line once along u and once along −u and keeps the nearer accepted hit. With squared
// distances 0.04 along u and 0.01 along −u the second one wins.
bool CRivIRORotZAlignData::FindSurfaceHit(int32_t d, const float* p, const float* n, const float* u, float limit2,
                                          float radius, float* hit)
{
    CObjPtCloud* destination = m_vRecords[static_cast<size_t>(d)].m_pCloud;
    CORVACloudGrid* grid = destination ? destination->GetCachedCloudGrid() : nullptr;
    if (!grid)
        return false;
    const float minCos = std::cos(MaxNormalAngle);
    // One side of the line: the candidate's hit and squared distance, and
    // whether the candidate faces the source normal.
    auto search = [&](const float* direction, float* h, float& distance2) {
        const CORVAPt* c = grid->FindNearestPointOnSurfaceAlongLine(p, n, direction, limit2, radius, minCos, h);
        if (!c)
            return false;
        const float e[3] = {h[0] - p[0], h[1] - p[1], h[2] - p[2]};
        distance2 = std::max(0.0f, Dot(e, e));
        // The candidate's normal is flipped to z ≥ 0, the convention Project applies to the source
        // normal. The dot product then rejects a surface that faces the other way, such as the far
        // side of a thin wall.
        const float sign = c->nz < 0.0f ? -1.0f : 1.0f;
        const float cn[3] = {sign * c->nx, sign * c->ny, sign * c->nz};
        return Dot(cn, n) >= 0.0f;
    };
    const float back[3] = {-u[0], -u[1], -u[2]};
    float h1[3], h2[3], d1 = 0.0f, d2 = 0.0f;
    const bool first = search(u, h1, d1);
    const bool second = search(back, h2, d2);
    // A rejected candidate is no hit, however near; ties go to −u.
    const float* chosen = first && (!second || d1 < d2) ? h1 : (second ? h2 : nullptr);
    if (!chosen)
        return false;
    std::copy(chosen, chosen + 3, hit);
    return true;
}

// Shifting both scans by h·v moves the turned source by h·R·v and the destination by h·v. For the
// two to meet, hit − q must equal h·(R·v − v) = h·w, and this is what each projection solves for
// h.
bool CRivIRORotZAlignData::Project(int32_t s, int32_t d, Scratch& scratch, std::vector<float>& sources,
                                   std::vector<float>& hits, std::vector<float>* heights)
{
    const OneMatchRecord& src = m_vRecords[static_cast<size_t>(s)];
    const OneMatchRecord& dst = m_vRecords[static_cast<size_t>(d)];
    if (!src.m_pCloud || !dst.m_pCloud)
        return false;
    const int32_t sourceCode = src.m_pCloud->m_nScanGridSize;
    const int32_t destinationCode = dst.m_pCloud->m_nScanGridSize;
    if (!AreNeighbourAngles(sourceCode, destinationCode))
        return false;
    const float g = dst.m_fAvgPtDist;
    // The search limit is a squared distance of two average point distances of the destination: g
    // = 0.1 gives 0.04.
    const float limit2 = (2.0f * g) * (2.0f * g);
    const float radius = g * m_fRadiusFactor;
    const int32_t wanted = std::max(m_nSampleCount, 0);
    // The product is formed in 64 bits and capped at INT32_MAX, since 200 times the wanted count
    // leaves 32 bits from about 10.7 million on.
    const int64_t count = int64_t{kSampleFactor} * wanted;
    SampleSourcePoints(*src.m_pCloud, 0, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), scratch);
    if (m_cLog)
        scratch.log += StrPrintfC("%s (%d->%d Pts) onto %s (%d Pts): ", src.m_pCloud->GetName().c_str(),
                                  src.m_pCloud->GetNumPoints(), scratch.sample.GetNumPoints(),
                                  dst.m_pCloud->GetName().c_str(), dst.m_pCloud->GetNumPoints());
    sources.reserve(3 * static_cast<size_t>(wanted));
    hits.reserve(3 * static_cast<size_t>(wanted));

    float R[9], T[3], w[3];
    ComputeRelativeRotation(sourceCode, destinationCode, R, T, w);
    const float t = std::sqrt(Dot(w, w));
    std::vector<float> pairHeights;
    // Without a displacement direction (the camera moves along the axis) a
    // common height shows nowhere: the pair says nothing.
    const bool measurable = t >= MinDisplacement && g > 0.0f;
    const float u[3] = {measurable ? w[0] / t : 0.0f, measurable ? w[1] / t : 0.0f, measurable ? w[2] / t : 0.0f};
    const float minCos = std::cos(MaxLineAngle);
    for (size_t k = 0;
         measurable && k < scratch.sample.m_vPoints.size() && static_cast<int32_t>(pairHeights.size()) < wanted; ++k) {
        const CORVAPt& sp = scratch.sample.m_vPoints[k];
        const float p[3] = {sp.x, sp.y, sp.z};
        float n[3];
        if (EstimateSourceNormal(*src.m_pCloud, p, radius, scratch, n) != 0)
            continue;
        // The sign of a fitted plane's normal is arbitrary. It is settled here, before the turn
        // into the destination frame.
        if (n[2] < 0.0f)
            for (float& c : n)
                c = -c;
        float q[3], m[3], hit[3];
        RotateRowMajor(R, p, q);
        for (int i = 0; i < 3; ++i)
            q[i] += T[i];
        // The normal is a direction, so it gets the rotation but not the translation T.
        RotateRowMajor(R, n, m);
        // cos 70° is about 0.342. A line at a flatter angle to the surface would meet it at a
        // poorly defined place, so small errors would become large height errors. The absolute
        // value is taken because both directions of u are searched.
        if (std::fabs(Dot(m, u)) < minCos || !FindSurfaceHit(d, q, m, u, limit2, radius, hit))
            continue;
        // Both lists grow by three floats together, so equal indices belong to the same
        // projection; both points are in the destination frame.
        hits.insert(hits.end(), hit, hit + 3);
        sources.insert(sources.end(), q, q + 3);
        const float e[3] = {hit[0] - q[0], hit[1] - q[1], hit[2] - q[2]};
        // With t = 0.765, a displacement of 0.153 along u gives h = 0.2; a hit on the −u side
        // gives a negative height.
        pairHeights.push_back(Dot(e, u) / t);
    }
    if (heights)
        heights->insert(heights->end(), pairHeights.begin(), pairHeights.end());
    // The pair's heights are moved into the log text, so this has to follow the append to the
    // caller's list.
    if (m_cLog)
        scratch.log += PairHeightsLog(s, sourceCode, d, destinationCode, std::move(pairHeights));
    return !hits.empty();
}

// The hits on the destination become m_First and the turned source points m_Second. The vector
// sizes count floats, three to a point. The caller receives a newly allocated element.
CORVAMatchMatrixElement* CRivIRORotZAlignData::MakePartElement(const ProjMatrixElement& projection)
{
    auto* element = new CORVAMatchMatrixElement;
    auto copy = [](const std::vector<float>& from, CMathFloatVector& to) {
        to = CMathFloatVector(static_cast<int>(from.size()));
        std::copy(from.begin(), from.end(), to.data);
    };
    copy(projection.m_vHits, element->m_First);
    copy(projection.m_vSources, element->m_Second);
    return element;
}

void CRivIRORotZAlignData::SetAllValues(float value)
{
    for (OneMatchRecord& record : m_vRecords)
        record.m_fValue = value;
}

float CRivIRORotZAlignData::GetFirstValue() const { return m_vRecords.empty() ? 0.0f : m_vRecords.front().m_fValue; }
