/*
 * Finds matching point pairs between neighbouring tiles and prepares them for the least-squares
 * fit. Prepare has to come first, because it fills the records and builds the search grids that
 * Project only looks up. ProjectAllPairs then projects each later cloud onto each earlier one,
 * with one parallel task per destination, and fills m_ProjMatrix at (source, destination).
 * BuildParts groups the clouds linked by projections and reduces each projection to its middle
 * pairs. After the fit, SetPartValues writes the factors into the records and GetValues hands them
 * out in cloud order.
 */
#include "scanners/velkor/CRivIROZAlignData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/CORVAMonitor.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"

using orvena::objects::StrPrintfC;

namespace {

// Samples per pair: 50·S of a border band, 200·S of a whole tile.
constexpr int32_t kBandSampleFactor = 50;
constexpr int32_t kWholeSampleFactor = 200;

// The low byte is the column and the next byte the row: code 515 = 3 + 256·2 is column 3, row 2.
int32_t TileColumn(int32_t code) { return code & 255; }
int32_t TileRow(int32_t code) { return (code / 256) & 255; }

float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

}   // namespace

// ---- shared design ---------------------------------------------------------

CRivIROZAlignBase::OneMatchRecord::OneMatchRecord() = default;
CRivIROZAlignBase::OneMatchRecord::~OneMatchRecord() = default;

CRivIROZAlignBase::ProjMatrixElement::ProjMatrixElement(std::vector<float>&& hits, std::vector<float>&& sources)
    : m_vHits(std::move(hits)), m_vSources(std::move(sources))
{
}
CRivIROZAlignBase::ProjMatrixElement::~ProjMatrixElement() = default;

CRivIROZAlignBase::OnePart::OnePart() = default;
CRivIROZAlignBase::OnePart::~OnePart() = default;

// The default form binds the two references to clouds of its own, which gives each parallel task
// separate buffers. The other form borrows the caller's clouds, which must outlive it.
CRivIROZAlignBase::Scratch::Scratch() : sample(ownSample), work(ownWork), edit(std::make_unique<CORVAEditFunc>()) {}
CRivIROZAlignBase::Scratch::Scratch(CObjPtCloud& sampleCloud, CObjPtCloud& workCloud)
    : sample(sampleCloud), work(workCloud), edit(std::make_unique<CORVAEditFunc>())
{
}
CRivIROZAlignBase::Scratch::~Scratch() = default;

CRivIROZAlignBase::CRivIROZAlignBase() = default;
CRivIROZAlignBase::~CRivIROZAlignBase() = default;

void CRivIROZAlignBase::LogText(const std::string& text) const
{
    if (m_cLog && m_pMonitor && !text.empty())
        m_pMonitor->Log(text);
}

void CRivIROZAlignBase::Prepare(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                                const float* direction)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    m_nSampleCount = sampleCount;
    m_fRadiusFactor = radiusFactor;
    std::copy(direction, direction + 3, m_fDirection);

    const auto n = static_cast<int32_t>(clouds.size());
    m_vParts.clear();
    // Fresh records also discard the factors and part numbers of an earlier run.
    m_vRecords.assign(static_cast<size_t>(n), OneMatchRecord{});
    m_ProjMatrix.Resize(n, n);
    // No sample holds more points than its cloud: a huge sample count asks
    // no memory for points that cannot come.
    int32_t largest = 0;
    for (const CObjPtCloud* cloud : clouds)
        largest = std::max(largest, cloud ? cloud->GetNumPoints() : 0);
    // The product is formed in 64 bits because 200 times a large sample count would overflow 32. A
    // count of 100 asks for 20000 points, or fewer when the largest cloud is smaller.
    const int64_t wanted = int64_t{kWholeSampleFactor} * std::max(sampleCount, 0);
    m_SampleCloud.ReservePoints(static_cast<int>(std::min<int64_t>(wanted, largest)));

    for (int32_t j = 0; j < n; ++j) {
        CObjPtCloud* cloud = clouds[static_cast<size_t>(j)];
        // A null entry keeps its record, so indices still match the caller's list. Project turns
        // such a record down.
        if (!cloud)
            continue;
        OneMatchRecord& record = m_vRecords[static_cast<size_t>(j)];
        record.m_pCloud = cloud;
        record.m_fAvgPtDist = cloud->GetAveragePointDistance();
        LogText(StrPrintfC("\n* Cloud % d, %d points\n- AvgPtDist: %f\n", j + 1, cloud->GetNumPoints(),
                           static_cast<double>(record.m_fAvgPtDist)));
        // A cloud without spacing (fewer than two points) gets no grid, and
        // with it no projection.
        if (record.m_fAvgPtDist > 0.0f)
            cloud->GetCloudGrid(10.0f * record.m_fAvgPtDist);
    }
    if (m_cLog && m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Preparing clouds");
}

// Copies the points whose tag holds all bits of the mask and draws up to `count` of them at
// random. A mask of 0 lets all points pass. Only positions and tags are read from the source:
// while cloud 1 is a source for destination 0, another task may be writing normals into it as
// destination 1.
void CRivIROZAlignBase::SampleSourcePoints(const CObjPtCloud& source, int32_t mask, int32_t count,
                                           Scratch& scratch) const
{
    scratch.sample.Clear();
    scratch.work.Clear();
    scratch.work.ReservePoints(source.GetNumPoints());
    for (const CORVAPt& p : source.m_vPoints) {
        if ((p.tag & mask) != mask)
            continue;
        const float position[3] = {p.x, p.y, p.z};
        scratch.work.m_vPoints.push_back(CORVAPt::At(position, p.tag));
    }
    scratch.edit->SampleCloudRandomly(scratch.work, scratch.sample, count);
}

// Works in two passes: the tasks store their results per pair, then one thread merges them in row
// order. The order of log text and heights therefore does not depend on which task finished first.
void CRivIROZAlignBase::ProjectAllPairs(std::vector<float>* heights)
{
    m_ProjMatrix.DeleteElements();
    const int32_t n = GetNumRecords();
    struct Pair {
        int32_t source = 0;
        bool projected = false;
        std::vector<float> sources, hits, heights;
        std::string log;
        uint64_t generator = 0;
        bool drew = false;
    };
    // Row i of the destination i; each destination's grid, scratch lists and
    // point normals are touched by its own task only.
    std::vector<std::vector<Pair>> rows(static_cast<size_t>(std::max(n - 1, 0)));
    // Each unordered pair is projected once, the later cloud onto the earlier one. Four clouds
    // give rows of 3, 2 and 1 pairs, and this uneven load is why the loop is scheduled
    // dynamically.
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            Pair pair;
            pair.source = j;
            rows[static_cast<size_t>(i)].push_back(std::move(pair));
        }
    const uint64_t before = CORVARandom::GeneratorState();
    const int tasks = static_cast<int>(rows.size());
#pragma omp parallel for schedule(dynamic, 1) if (tasks > 1)
    for (int i = 0; i < tasks; ++i) {
        Scratch scratch;
        for (Pair& pair : rows[static_cast<size_t>(i)]) {
            scratch.log.clear();
            const uint64_t start = CORVARandom::GeneratorState();
            pair.projected = Project(pair.source, i, scratch, pair.sources, pair.hits,
                                     heights ? &pair.heights : nullptr);
            pair.log = std::move(scratch.log);
            pair.generator = CORVARandom::GeneratorState();
            // A pair that drew nothing, such as two tiles that are not neighbours, only shows the
            // state its thread happened to have. It must not decide the final state.
            pair.drew = pair.generator != start;
        }
    }
    // The calling thread's generator as one thread would have left it.
    uint64_t after = before;
    for (int32_t i = 0; i + 1 < n; ++i)
        for (Pair& pair : rows[static_cast<size_t>(i)]) {
            if (pair.drew)
                after = pair.generator;
            LogText(pair.log);
            if (heights)
                heights->insert(heights->end(), pair.heights.begin(), pair.heights.end());
            if (pair.projected)
                m_ProjMatrix.Set(pair.source, i, new ProjMatrixElement(std::move(pair.hits), std::move(pair.sources)));
        }
    CORVARandom::SetGeneratorState(after);
}

// Spreads part number `count` from one cloud over all clouds reachable through projections,
// whichever of the two was the source. The number is used up only if at least one other cloud
// joined. A cloud left alone goes back to −1, so part numbers stay without gaps.
void CRivIROZAlignBase::FloodPart(int32_t index, int32_t& count)
{
    const int32_t n = GetNumRecords();
    auto linked = [this](int32_t a, int32_t b) { return m_ProjMatrix.Get(a, b) || m_ProjMatrix.Get(b, a); };
    m_vRecords[static_cast<size_t>(index)].m_nPart = count;
    std::vector<int32_t> open{index};
    bool grown = false;
    while (!open.empty()) {
        const int32_t b = open.back();
        open.pop_back();
        for (int32_t i = 0; i < n; ++i) {
            int32_t& part = m_vRecords[static_cast<size_t>(i)].m_nPart;
            if (part < 0 && linked(b, i)) {
                part = count;
                open.push_back(i);
                grown = true;
            }
        }
    }
    if (grown)
        ++count;
    else
        m_vRecords[static_cast<size_t>(index)].m_nPart = -1;
}

// m_nPart has two meanings in turn: first the number of the part, then the cloud's index within
// it. With links 0–2 and 3–4 the parts are {0, 2} and {3, 4}, clouds 2 and 4 both end with index
// 1, and the single cloud 1 keeps −1.
int32_t CRivIROZAlignBase::BuildParts()
{
    const int32_t n = GetNumRecords();
    for (OneMatchRecord& record : m_vRecords)
        record.m_nPart = -1;
    m_vParts.clear();
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
        if (m_vRecords[static_cast<size_t>(i)].m_nPart < 0)
            FloodPart(i, count);

    m_vParts.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < n; ++i)
        if (const int32_t p = m_vRecords[static_cast<size_t>(i)].m_nPart; p >= 0)
            m_vParts[static_cast<size_t>(p)].m_vMembers.push_back(i);
    // Renumbering has to wait until all members are collected, because it overwrites the part
    // numbers used for collecting. Members are in ascending order, so the lowest cloud index
    // becomes member 0, the one the fit holds still.
    for (OnePart& part : m_vParts)
        for (size_t k = 0; k < part.m_vMembers.size(); ++k)
            m_vRecords[static_cast<size_t>(part.m_vMembers[k])].m_nPart = static_cast<int32_t>(k);

    for (OnePart& part : m_vParts) {
        const auto size = static_cast<int32_t>(part.m_vMembers.size());
        part.m_PairMatrix.Resize(size, size);
        for (int32_t k = 0; k < size; ++k) {
            const int32_t m = part.m_vMembers[static_cast<size_t>(k)];
            // Starting at m is enough because projections are stored only with a source index
            // above the destination index. A stored projection also means both clouds are in this
            // part, so the source's m_nPart is a valid row here.
            for (int32_t l = m; l < n; ++l)
                if (const ProjMatrixElement* projection = m_ProjMatrix.Get(l, m))
                    part.m_PairMatrix.Set(m_vRecords[static_cast<size_t>(l)].m_nPart, k, MakePartElement(*projection));
        }
    }
    return count;
}

CStorePtrMatrix<CORVAMatchMatrixElement>& CRivIROZAlignBase::GetPartMatrix(int32_t part)
{
    return m_vParts[static_cast<size_t>(part)].m_PairMatrix;
}

void CRivIROZAlignBase::LogProjections()
{
    const int32_t n = GetNumRecords();
    std::string text = "\nProjections:\n";
    for (int32_t i = 0; i < n; ++i) {
        text += StrPrintfC("Onto %d: ", i + 1);
        for (int32_t j = 0; j < n; ++j)
            if (const ProjMatrixElement* e = m_ProjMatrix.Get(j, i))
                text += StrPrintfC("%d (%d Pts) ", j + 1, e->GetNumPairs());
        text += "\n";
    }
    LogText(text);
}

void CRivIROZAlignBase::LogParts()
{
    std::string text = "\nParts:\n";
    for (size_t q = 0; q < m_vParts.size(); ++q) {
        const OnePart& part = m_vParts[q];
        text += StrPrintfC("Part %d: ", static_cast<int>(q));
        for (int32_t member : part.m_vMembers)
            text += StrPrintfC("%d ", member + 1);
        text += "\n\nMatrix:\n";
        const auto size = static_cast<int32_t>(part.m_vMembers.size());
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t k = 0; k < size; ++k) {
                const CORVAMatchMatrixElement* e = part.m_PairMatrix.Get(k, j);
                text += e ? StrPrintfC("%d\t", e->m_First.length) : std::string("XXX\t");
            }
            text += "\n";
        }
        text += "\n";
    }
    LogText(text);
}

// ---- tiles ------------------------------------------------------------------

CRivIROZAlignData::CRivIROZAlignData() = default;
CRivIROZAlignData::~CRivIROZAlignData() = default;

// Gives the tag bits that select the source's points for a pair of raster positions. Source (3, 2)
// and destination (3, 1) give 4, and swapping them gives 8. Two tiles at the same position give 0,
// which selects the whole tile, while diagonal or more distant tiles are no neighbours.
int32_t CRivIROZAlignData::GetNeighbourMask(int32_t sourceCode, int32_t destinationCode)
{
    const int32_t cs = TileColumn(sourceCode), rs = TileRow(sourceCode);
    const int32_t cd = TileColumn(destinationCode), rd = TileRow(destinationCode);
    if (cs == cd) {
        if (rs == rd + 1)
            return 4;
        if (rs == rd - 1)
            return 8;
        return rs == rd ? 0 : NoNeighbour;
    }
    if (rs != rd)
        return NoNeighbour;
    if (cs == cd + 1)
        return 2;
    return cs == cd - 1 ? 1 : NoNeighbour;
}

void CRivIROZAlignData::BuildProjections() { ProjectAllPairs(nullptr); }

bool CRivIROZAlignData::ProjectCloudOnto(int32_t s, int32_t d, std::vector<float>& sources, std::vector<float>& hits)
{
    Scratch scratch(m_SampleCloud, m_WorkCloud);
    const bool projected = Project(s, d, scratch, sources, hits, nullptr);
    LogText(scratch.log);
    return projected;
}

// Sends a line along the direction through each sampled source point and intersects it with the
// destination's local tangent plane. A sample is dropped when no destination point is near the
// line, no normal can be estimated or the hit is too far away. The caller passes empty lists,
// since the result only tells whether `hits` holds anything.
bool CRivIROZAlignData::Project(int32_t s, int32_t d, Scratch& scratch, std::vector<float>& sources,
                                std::vector<float>& hits, std::vector<float>* /*heights*/)
{
    const OneMatchRecord& src = m_vRecords[static_cast<size_t>(s)];
    const OneMatchRecord& dst = m_vRecords[static_cast<size_t>(d)];
    if (!src.m_pCloud || !dst.m_pCloud)
        return false;
    const int32_t mask = GetNeighbourMask(src.m_pCloud->m_nScanGridSize, dst.m_pCloud->m_nScanGridSize);
    if (mask == NoNeighbour)
        return false;
    const float g = dst.m_fAvgPtDist;
    // The search compares squared distances. A spacing of 0.05 gives a limit of 0.1, squared 0.01,
    // and with the factor 3.5 a normal radius of 0.175.
    const float limit2 = (2.0f * g) * (2.0f * g);
    const float radius = g * m_fRadiusFactor;
    const int32_t wanted = std::max(m_nSampleCount, 0);
    // Many samples may find no partner, so far more are drawn than pairs are wanted. With a sample
    // count of 100, a border band offers up to 5000 samples for at most 100 pairs.
    const int64_t count = int64_t{mask != 0 ? kBandSampleFactor : kWholeSampleFactor} * wanted;
    SampleSourcePoints(*src.m_pCloud, mask, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), scratch);

    CObjPtCloud& destination = *dst.m_pCloud;
    scratch.log += StrPrintfC("%s (%d->%d Pts) onto %s (%d Pts): ", src.m_pCloud->GetName().c_str(),
                              src.m_pCloud->GetNumPoints(), scratch.sample.GetNumPoints(),
                              destination.GetName().c_str(), destination.GetNumPoints());
    sources.reserve(3 * static_cast<size_t>(wanted));
    hits.reserve(3 * static_cast<size_t>(wanted));
    CORVACloudGrid* grid = g > 0.0f ? destination.GetCachedCloudGrid() : nullptr;
    const float* up = m_fDirection;
    const float down[3] = {-up[0], -up[1], -up[2]};
    int32_t made = 0;
    // Without a grid the loop does not run, and the pair counts as not projected.
    for (size_t k = 0; grid && k < scratch.sample.m_vPoints.size() && made < wanted; ++k) {
        const CORVAPt& sp = scratch.sample.m_vPoints[k];
        const float p[3] = {sp.x, sp.y, sp.z};
        float start2 = 0.0f, q1 = 0.0f, q2 = 0.0f;
        CORVAPt* first = grid->FindNearestPointToLine(p, up, limit2, &start2, &q1);
        CORVAPt* second = grid->FindNearestPointToLine(p, down, limit2, &start2, &q2);
        // If both directions find a point, the one with the smaller value in q1 or q2 wins, and a
        // tie goes to the downward one. If only one direction finds a point, that one is taken.
        CORVAPt* chosen = first && second ? (q2 > q1 ? first : second) : (first ? first : second);
        if (!chosen)
            continue;
        float normal[3];
        const auto index = static_cast<int>(chosen - destination.m_vPoints.data());
        if (destination.EstimateNormalAtPoint(index, radius, normal) != 0)
            continue;
        chosen->nx = normal[0];
        chosen->ny = normal[1];
        chosen->nz = normal[2];
        const float q[3] = {chosen->x, chosen->y, chosen->z};
        float hit[3];
        // A plane nearly parallel to the line meets it far from the point that defined the plane.
        // The limit of two spacings rejects such hits, because the plane describes the surface
        // only near that point.
        if (!m_MathCore.IntersectLinePlane(p, up, q, normal, hit) || SquaredDistance(q, hit) > limit2)
            continue;
        // Both lists grow together, so pair k is at offset 3·k in each.
        hits.insert(hits.end(), hit, hit + 3);
        sources.insert(sources.end(), p, p + 3);
        ++made;
    }
    scratch.log += StrPrintfC("%d projections\n", made);
    return !hits.empty();
}

// Sorts the pairs by distance and keeps about the middle half, so that neither the closest nor the
// farthest ones influence the fit. Ten pairs give length 15, kept 5 and first 2, which are ranks 2
// to 6. A single pair gives length 1 and keeps none.
void CRivIROZAlignData::SelectMiddlePairs(const ProjMatrixElement& projection, CORVAMatchMatrixElement& element)
{
    const int32_t pairs = projection.GetNumPairs();
    const int32_t length = 3 * pairs / 2;
    const int32_t kept = length / 3;
    const int32_t first = pairs / 4;
    element.m_First = CMathFloatVector(length);
    element.m_Second = CMathFloatVector(length);
    std::vector<std::pair<float, int32_t>> order(static_cast<size_t>(pairs));
    for (int32_t k = 0; k < pairs; ++k) {
        const float* s = projection.m_vSources.data() + 3 * k;
        const float* h = projection.m_vHits.data() + 3 * k;
        // The pair's index is the second sort key, so equal distances still come out in a fixed
        // order.
        order[static_cast<size_t>(k)] = {std::sqrt(SquaredDistance(s, h)), k};
    }
    std::sort(order.begin(), order.end());
    std::string text;
    for (int32_t k = 0; k < kept; ++k) {
        const auto [distance, pair] = order[static_cast<size_t>(first + k)];
        text += StrPrintfC("%.5f  ", static_cast<double>(distance));
        // Hits go to m_First and sources to m_Second, the order in which SolvePart reads them.
        std::copy_n(projection.m_vHits.data() + 3 * pair, 3, element.m_First.data + 3 * k);
        std::copy_n(projection.m_vSources.data() + 3 * pair, 3, element.m_Second.data + 3 * k);
    }
    LogText(text + "\n\n");
}

CORVAMatchMatrixElement* CRivIROZAlignData::MakePartElement(const ProjMatrixElement& projection)
{
    auto* element = new CORVAMatchMatrixElement;
    SelectMiddlePairs(projection, *element);
    return element;
}

void CRivIROZAlignData::SetPartValues(int32_t part, const CMathFloatVector& x)
{
    const OnePart& p = m_vParts[static_cast<size_t>(part)];
    // x has no entry for member 0, so member k takes x[k − 1] and member 0 keeps the value it has.
    for (size_t k = 1; k < p.m_vMembers.size() && static_cast<int>(k) <= x.length; ++k)
        m_vRecords[static_cast<size_t>(p.m_vMembers[k])].m_fValue = x.data[k - 1];
}

// The caller provides room for one float per cloud given to Prepare, null entries included.
void CRivIROZAlignData::GetValues(float* values) const
{
    for (size_t i = 0; i < m_vRecords.size(); ++i)
        values[i] = m_vRecords[i].m_fValue;
}
