/*
 * Finds out which point clouds overlap and prepares the point pairs for matching them.
 * PrepareClouds sets up a record, a sample and a search grid per cloud, SetSearchRadii fills the
 * radii, ComputeProjections projects the samples of one cloud onto another, and BuildParts groups
 * the connected clouds and hands out their pairs through GetPartMatrix. The calls depend on each
 * other in this order. All matrices share the index of the object list: the row is the cloud whose
 * samples are projected, the column the cloud they are projected onto.
 */
#include "scanners/range/CScanMatchingData.h"

#include <algorithm>

#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// Below this many sample points in all pairs of a pass the threads cost more
// than they save.
constexpr size_t kParallelMinQueries = 2048;

// The smallest dot product of a found point's normal with the query direction.
constexpr float kMinNormalDot = 0.5f;

// Leaves out the square root, so it has to be compared with a squared limit.
float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

}   // namespace

CScanMatchingData::MatchRecord::MatchRecord() = default;
CScanMatchingData::MatchRecord::~MatchRecord() = default;

// Takes over the two point lists by moving them, which leaves the caller's vectors without their
// points.
CScanMatchingData::ProjMatrixElement::ProjMatrixElement(std::vector<float>&& foot, std::vector<float>&& sample)
    : m_vFoot(std::move(foot)), m_vSample(std::move(sample))
{
}
CScanMatchingData::ProjMatrixElement::~ProjMatrixElement() = default;

CScanMatchingData::OnePart::OnePart() = default;
CScanMatchingData::OnePart::~OnePart() = default;

CScanMatchingData::CScanMatchingData() = default;
CScanMatchingData::~CScanMatchingData() = default;

// Empty defaults of the two hooks that PrepareClouds calls before the first and after the last
// SampleCloud; a derived class can set up and release what its sampling shares there.
void CScanMatchingData::BeginSamples(const std::vector<CORVAObject*>&, int32_t) {}

void CScanMatchingData::EndSamples() {}

// Starts from scratch: records, parts and matrices of an earlier run are discarded or resized. The
// clouds are only pointed to, not owned, so they must outlive the matching.
void CScanMatchingData::PrepareClouds(const std::vector<CORVAObject*>& objects, int32_t sampleSize,
                                      int32_t overlapMinimum, uint8_t log)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    // A requested minimum below MinOverlap is raised to it.
    m_nOverlapMinimum = std::max(overlapMinimum, MinOverlap);
    m_cLog = log;
    m_nPairThreshold = PairThresholdFor(sampleSize);

    const auto n = static_cast<int32_t>(objects.size());
    m_vParts.clear();
    m_vRecords.clear();
    // Every entry of the list gets a record, even a null or an object of another kind, so that
    // record i always belongs to objects[i].
    m_vRecords.reserve(objects.size());
    for (int32_t i = 0; i < n; ++i)
        m_vRecords.push_back(NewRecord());
    m_ProjMatrix.Resize(n, n);
    m_SearchRadii.Resize(n, n);
    m_PairFlags.Resize(n, n);

    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        float box[6];
        object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Adds up the middles of the bounding boxes. Two boxes reaching from 0 to 2 and from 4 to
        // 10 in x have their middles at 1 and 7, which puts the centre at 4.
        for (int k = 0; k < 3; ++k)
            sum[k] += (box[2 * k] + box[2 * k + 1]) / 2.0f;
    }
    // An empty list would divide by zero, so its centre is the origin.
    for (int k = 0; k < 3; ++k)
        m_fCenter[k] = n > 0 ? sum[k] / static_cast<float>(n) : 0.0f;

    BeginSamples(objects, sampleSize);
    for (int32_t i = 0; i < n; ++i) {
        MatchRecord& record = Record(i);
        CORVAObject* object = objects[static_cast<size_t>(i)];
        if (!object || object->GetKind() != kindPtCloud)
            continue;
        auto* cloud = static_cast<CObjPtCloud*>(object);
        record.m_fAvgPtDist = cloud->GetAveragePointDistance();
        if (m_cLog && m_pMonitor)
            m_pMonitor->LogFormat("\n* Cloud %d, %d points\n- AvgPtDist: %f\n", i + 1, cloud->GetNumPoints(),
                                  static_cast<double>(record.m_fAvgPtDist));
        const int32_t drawn = SampleCloud(i, *cloud, sampleSize);
        if (m_cLog && m_pMonitor)
            m_pMonitor->LogFormat("- Random sample: %d points\n", drawn);
        record.m_pCloud = cloud;
        // A cloud of fewer than two points has no spacing: it gets no grid
        // and no pair.
        if (record.m_fAvgPtDist > 0.0f)
            cloud->GetCloudGrid(10.0f * record.m_fAvgPtDist);
    }
    EndSamples();
    if (m_cLog && m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Preparing clouds");
}

// Needs PrepareClouds first, for the matrix size and the point spacings. The radius follows the
// spacing of the column's cloud, the one being searched: a spacing of 0.4 and a factor of 5 give
// 2.0 for every sample looked up there.
void CScanMatchingData::SetSearchRadii(float factor)
{
    const int32_t n = GetNumRecords();
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r < n; ++r)
            m_SearchRadii.At(r, c) = Record(c).m_fAvgPtDist * factor;
}

// Finds the cloud point nearest to q and drops q onto the plane through that point along its
// normal. It fails without a grid, without a point inside the radius, or when the foot lies too
// far from the found point.
bool CScanMatchingData::FootPointOn(int32_t c, const float* q, const float* direction, float radius, float limit2,
                                    float* foot) const
{
    const MatchRecord& target = Record(c);
    // Uses only the grid that PrepareClouds has already built. This method runs in several threads
    // at once, where building one on demand would make them change the same cloud.
    const CORVACloudGrid* grid = target.m_pCloud ? target.m_pCloud->GetCachedCloudGrid() : nullptr;
    if (!grid)
        return false;
    // A direction restricts the search to points whose normal fits it: a dot product of 0.5 means
    // at most 60 degrees between unit vectors. Without a direction only the distance counts.
    const CORVAPt* nearest = direction ? grid->FindNearestPointWithNormal(q[0], q[1], q[2], direction[0], direction[1],
                                                                          direction[2], radius, kMinNormalDot)
                                       : grid->FindNearestPoint(q[0], q[1], q[2], radius);
    if (!nearest)
        return false;
    const float P[3] = {nearest->x, nearest->y, nearest->z};
    const float N[3] = {nearest->nx, nearest->ny, nearest->nz};
    m_MathCore.ProjectPointOnPlane(q, P, N, foot);
    // A foot exactly at the limit is still taken.
    return SquaredDistance(P, foot) <= limit2;
}

bool CScanMatchingData::ProjectCloudOnto(int32_t r, int32_t c, std::vector<float>& foot,
                                         std::vector<float>& sample) const
{
    const MatchRecord& target = Record(c);
    const float radius = m_SearchRadii.At(r, c);
    // The foot may lie up to two point spacings sideways from the found point, which drops samples
    // hanging over the border of the cloud. A spacing of 0.3 gives 0.6, squared 0.36.
    const float limit2 = (2.0f * target.m_fAvgPtDist) * (2.0f * target.m_fAvgPtDist);
    const size_t count = SampleCount(r);
    foot.reserve(foot.size() + 3 * count);
    sample.reserve(sample.size() + 3 * count);
    if (target.m_pCloud)
        ProjectSamples(r, c, radius, limit2, foot, sample);
    // The lists hold three floats per point, so a minimum of 100 points needs 300 entries.
    return foot.size() >= 3 * static_cast<size_t>(m_nOverlapMinimum);
}

// A full pass tries every pair and flags those with enough points; an incremental pass repeats
// only the flagged ones. Returns the average number of points per stored pair, or 0 if no pair
// overlaps.
uint32_t CScanMatchingData::ComputeProjections(uint8_t incremental)
{
    // Comes before the early return, so that projections of an earlier pass never remain.
    m_ProjMatrix.DeleteElements();
    const int32_t n = GetNumRecords();
    if (n <= 1)
        return 0;
    if (!incremental)
        for (int32_t c = 0; c < n; ++c)
            for (int32_t r = 0; r < n; ++r)
                m_PairFlags.At(r, c) = 0;

    // The pairs of this pass in the order they are stored; each is projected
    // into its own slot, so the result does not depend on the threads.
    struct Job {
        int32_t r, c;
        bool overlaps = false;
        std::vector<float> foot, sample;
    };
    std::vector<Job> jobs;
    size_t queries = 0;
    // Visits each pair once, with the higher index projected onto the lower. Three clouds give
    // (1,0), (2,0) and (2,1), so the entries on and above the diagonal stay empty.
    for (int32_t c = 0; c + 1 < n; ++c)
        for (int32_t r = c + 1; r < n; ++r)
            if (!incremental || m_PairFlags.At(r, c)) {
                jobs.push_back(Job{r, c, false, {}, {}});
                queries += SampleCount(r);
            }
    const int jobCount = static_cast<int>(jobs.size());
#pragma omp parallel for schedule(dynamic, 1) if (queries >= kParallelMinQueries)
    for (int k = 0; k < jobCount; ++k) {
        Job& job = jobs[static_cast<size_t>(k)];
        // Each thread writes to its own job only, and the projection itself is const. Everything
        // that touches shared state waits for the serial loop below.
        job.overlaps = ProjectCloudOnto(job.r, job.c, job.foot, job.sample);
    }

    uint64_t points = 0;
    uint32_t stored = 0;
    for (Job& job : jobs) {
        if (!job.overlaps)
            continue;
        // The threshold is raised to 0 first, because a negative number would turn into a huge one
        // as size_t. An incremental pass leaves the flags as the last full pass set them.
        if (!incremental && job.foot.size() >= static_cast<size_t>(std::max(m_nPairThreshold, 0)))
            m_PairFlags.At(job.r, job.c) = 1;
        // Has to be counted before the lists are moved into the matrix element below.
        points += job.foot.size() / 3;
        ++stored;
        m_ProjMatrix.Set(job.r, job.c, new ProjMatrixElement(std::move(job.foot), std::move(job.sample)));
    }
    // Integer division: three pairs with 100, 200 and 301 points return 200.
    return stored ? static_cast<uint32_t>(points / stored) : 0;
}

// Collects everything reachable from start through stored projections, with a stack instead of
// recursion. The counter moves on only if at least one other cloud joined; a lone cloud goes back
// to -1 and its number is used for the next part.
void CScanMatchingData::CollectPart(int32_t start, int32_t& counter)
{
    const int32_t n = GetNumRecords();
    Record(start).m_nPart = counter;
    std::vector<int32_t> stack{start};
    bool joined = false;
    while (!stack.empty()) {
        const int32_t b = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < n; ++i) {
            MatchRecord& record = Record(i);
            // Looks at both orders of the pair, as only one of them is stored. Setting the number
            // before pushing keeps a cloud from entering the stack twice.
            if (record.m_nPart != -1 || (!m_ProjMatrix.Get(i, b) && !m_ProjMatrix.Get(b, i)))
                continue;
            record.m_nPart = counter;
            stack.push_back(i);
            joined = true;
        }
    }
    if (joined)
        ++counter;
    else
        Record(start).m_nPart = -1;
}

// Returns the number of parts. With four clouds and the projections (1,0) and (3,1) there is one
// part with members 0, 1 and 3, while cloud 2 belongs to none.
int32_t CScanMatchingData::BuildParts()
{
    const int32_t n = GetNumRecords();
    for (auto& record : m_vRecords)
        record->m_nPart = -1;
    m_vParts.clear();
    int32_t counter = 0;
    for (int32_t i = 0; i < n; ++i)
        if (Record(i).m_nPart == -1)
            CollectPart(i, counter);

    for (int32_t p = 0; p < counter; ++p)
        m_vParts.push_back(std::make_unique<OnePart>());
    // Running through the records in order keeps the members of each part sorted by index.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t part = Record(i).m_nPart;
        if (part != -1)
            m_vParts[static_cast<size_t>(part)]->m_vMembers.push_back(i);
    }
    // From here m_nPart no longer means the number of the part but the position inside it: cloud 3
    // of the example gets 2. This must wait until the member lists are complete, since they are
    // built from the old meaning.
    for (auto& part : m_vParts)
        for (size_t k = 0; k < part->m_vMembers.size(); ++k)
            Record(part->m_vMembers[k]).m_nPart = static_cast<int32_t>(k);

    for (auto& part : m_vParts) {
        const auto m = static_cast<int32_t>(part->m_vMembers.size());
        part->m_PairMatrix.Resize(m, m);
        // Starting at a is enough because projections are stored only where the row is the higher
        // index. Any l found here is in the same part, as the projection itself connected the two,
        // so its position fits this matrix.
        for (int32_t a : part->m_vMembers)
            for (int32_t l = a; l < n; ++l) {
                const ProjMatrixElement* projection = m_ProjMatrix.Get(l, a);
                if (!projection)
                    continue;
                auto* element = new CORVAMatchMatrixElement;
                // Works on copies, so m_ProjMatrix keeps the original coordinates for the dump.
                CenterPointLists(projection->m_vFoot, projection->m_vSample, element->m_First, element->m_Second);
                part->m_PairMatrix.Set(Record(l).m_nPart, Record(a).m_nPart, element);
            }
    }
    return counter;
}

// Moves both lists by the common centre, which brings the coordinates nearer to the origin.
// Whatever is computed from them is relative to m_fCenter, and that has to be allowed for when it
// is applied to the clouds.
void CScanMatchingData::CenterPointLists(const std::vector<float>& foot, const std::vector<float>& sample,
                                         CMathFloatVector& first, CMathFloatVector& second) const
{
    auto centred = [this](const std::vector<float>& points, CMathFloatVector& out) {
        out = CMathFloatVector(static_cast<int>(points.size()));
        // The lists run x, y, z, x and so on, so i % 3 picks the matching coordinate of the
        // centre.
        for (size_t i = 0; i < points.size(); ++i)
            out.data[i] = points[i] - m_fCenter[i % 3];
    };
    centred(foot, first);
    centred(sample, second);
}

// The number must lie between 0 and one less than what BuildParts returned; it is not checked. The
// reference ends with the next BuildParts or PrepareClouds, which clear the parts.
CStorePtrMatrix<CORVAMatchMatrixElement>& CScanMatchingData::GetPartMatrix(int32_t part)
{
    return m_vParts[static_cast<size_t>(part)]->m_PairMatrix;
}

void CScanMatchingData::DumpProjections()
{
    if (!m_pMonitor)
        return;
    const int32_t n = GetNumRecords();
    m_pMonitor->Log("\nProjections:\n");
    for (int32_t i = 0; i < n; ++i) {
        m_pMonitor->LogFormat("Onto %d: ", i + 1);
        // Walks down column i, so a line lists the clouds projected onto that one. Clouds are
        // counted from 1 in the output.
        for (int32_t j = 0; j < n; ++j)
            if (const ProjMatrixElement* e = m_ProjMatrix.Get(j, i))
                m_pMonitor->LogFormat("%d (%d Pts) ", j + 1, e->GetNumPoints());
        m_pMonitor->Log("\n");
    }
}

void CScanMatchingData::DumpParts()
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log("\nParts:\n");
    for (size_t p = 0; p < m_vParts.size(); ++p) {
        const OnePart& part = *m_vParts[p];
        // Parts are numbered from 0 here, their members from 1 as in the other logs.
        m_pMonitor->LogFormat("Part %d: ", static_cast<int>(p));
        for (int32_t member : part.m_vMembers)
            m_pMonitor->LogFormat("%d ", member + 1);
        m_pMonitor->Log("\n\nMatrix:\n");
        const auto m = static_cast<int32_t>(part.m_vMembers.size());
        for (int32_t j = 0; j < m; ++j) {
            for (int32_t k = 0; k < m; ++k) {
                // Prints the length of the float list, three per point, so a pair of 100 points
                // shows 300 here but 100 in DumpProjections. XXX marks a pair without an element.
                if (const CORVAMatchMatrixElement* e = part.m_PairMatrix.Get(k, j))
                    m_pMonitor->LogFormat("%d\t", e->m_First.length);
                else
                    m_pMonitor->Log("XXX\t");
            }
            m_pMonitor->Log("\n");
        }
        m_pMonitor->Log("\n");
    }
}
