#include "scanners/range/CQRXMatchingData.h"

#include <algorithm>

#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Below this many sample points in all pairs of a pass the threads cost more
// than they save.
constexpr size_t kParallelMinQueries = 2048;

float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// out = M · v for a 3 × 3 matrix stored column by column.
void Rotate(const CMathFloatMatrix& M, const float* v, float* out)
{
    const float* m = M.data;
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

// out = Mᵀ · v.
void RotateTransposed(const CMathFloatMatrix& M, const float* v, float* out)
{
    const float* m = M.data;
    for (int c = 0; c < 3; ++c)
        out[c] = m[3 * c] * v[0] + m[3 * c + 1] * v[1] + m[3 * c + 2] * v[2];
}

}   // namespace

CQRXMatchingData::OneMatchRecord::OneMatchRecord() = default;
CQRXMatchingData::OneMatchRecord::~OneMatchRecord() = default;

CQRXMatchingData::ProjMatrixElement::ProjMatrixElement(std::vector<float>&& foot, std::vector<float>&& sample)
    : m_vFoot(std::move(foot)), m_vSample(std::move(sample))
{
}
CQRXMatchingData::ProjMatrixElement::~ProjMatrixElement() = default;

CQRXMatchingData::OnePart::OnePart() = default;
CQRXMatchingData::OnePart::~OnePart() = default;

CQRXMatchingData::CQRXMatchingData() = default;
CQRXMatchingData::~CQRXMatchingData() = default;

void CQRXMatchingData::PrepareClouds(const std::vector<CORVAObject*>& objects, int32_t sampleSize,
                                     int32_t overlapMinimum, uint8_t log)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    m_nOverlapMinimum = std::max(overlapMinimum, MinOverlap);
    m_cLog = log;
    m_nPairThreshold = static_cast<int32_t>(30.0f * static_cast<float>(sampleSize) / 100.0f);

    const auto n = static_cast<int32_t>(objects.size());
    m_vParts.clear();
    m_vRecords.clear();
    m_vRecords.reserve(objects.size());
    for (int32_t i = 0; i < n; ++i)
        m_vRecords.push_back(std::make_unique<OneMatchRecord>());
    m_ProjMatrix.Resize(n, n);
    m_SearchRadii.Resize(n, n);
    m_PairFlags.Resize(n, n);

    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        float box[6];
        object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        for (int k = 0; k < 3; ++k)
            sum[k] += (box[2 * k] + box[2 * k + 1]) / 2.0f;
    }
    for (int k = 0; k < 3; ++k)
        m_fCenter[k] = n > 0 ? sum[k] / static_cast<float>(n) : 0.0f;

    CORVAEditFunc edit;
    for (int32_t i = 0; i < n; ++i) {
        OneMatchRecord& record = *m_vRecords[static_cast<size_t>(i)];
        CORVAObject* object = objects[static_cast<size_t>(i)];
        if (object && object->GetKind() == kindPtCloud) {
            auto* cloud = static_cast<CObjPtCloud*>(object);
            record.m_fAvgPtDist = cloud->GetAveragePointDistance();
            if (m_cLog && m_pMonitor)
                m_pMonitor->LogFormat("\n* Cloud %d, %d points\n- AvgPtDist: %f\n", i + 1, cloud->GetNumPoints(),
                                      static_cast<double>(record.m_fAvgPtDist));
            record.m_pSample = std::make_unique<CObjPtCloud>();
            // Room for the sample, which never holds more than the cloud: a
            // sample size of a million asks no memory for points that cannot come.
            record.m_pSample->ReservePoints(std::clamp(sampleSize, 0, cloud->GetNumPoints()));
            edit.SampleCloudRandomly(*cloud, *record.m_pSample, sampleSize);
            if (m_cLog && m_pMonitor)
                m_pMonitor->LogFormat("- Random sample: %d points\n", record.m_pSample->GetNumPoints());
            record.m_pCloud = cloud;
            // A cloud of fewer than two points has no spacing: it gets no grid
            // and no pair.
            if (record.m_fAvgPtDist > 0.0f)
                cloud->GetCloudGrid(10.0f * record.m_fAvgPtDist);
        }
        record.m_pRotation = std::make_unique<CMathFloatMatrix>(3, 3);
        record.m_pRotation->SetIdentity();
        record.m_pTranslation = std::make_unique<CMathFloatVector>(3);
    }
    if (m_cLog && m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Preparing clouds");
}

void CQRXMatchingData::SetSearchRadii(float factor)
{
    const int32_t n = GetNumRecords();
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r < n; ++r)
            m_SearchRadii.At(r, c) = m_vRecords[static_cast<size_t>(c)]->m_fAvgPtDist * factor;
}

bool CQRXMatchingData::FindFootPoint(int32_t c, const float* q, float radius, float limit2, float* foot) const
{
    const OneMatchRecord& target = *m_vRecords[static_cast<size_t>(c)];
    const CORVACloudGrid* grid = target.m_pCloud ? target.m_pCloud->GetCachedCloudGrid() : nullptr;
    if (!grid)
        return false;
    const CORVAPt* nearest = grid->FindNearestPoint(q[0], q[1], q[2], radius);
    if (!nearest)
        return false;
    const float P[3] = {nearest->x, nearest->y, nearest->z};
    const float N[3] = {nearest->nx, nearest->ny, nearest->nz};
    m_MathCore.ProjectPointOnPlane(q, P, N, foot);
    // A foot exactly at the limit is still taken.
    return SquaredDistance(P, foot) <= limit2;
}

bool CQRXMatchingData::ProjectCloudOnto(int32_t r, int32_t c, std::vector<float>& foot, std::vector<float>& sample)
{
    const OneMatchRecord& source = *m_vRecords[static_cast<size_t>(r)];
    const OneMatchRecord& target = *m_vRecords[static_cast<size_t>(c)];
    const float radius = m_SearchRadii.At(r, c);
    const float limit2 = (2.0f * target.m_fAvgPtDist) * (2.0f * target.m_fAvgPtDist);
    const size_t count = source.m_pSample ? source.m_pSample->m_vPoints.size() : 0;
    foot.reserve(foot.size() + 3 * count);
    sample.reserve(sample.size() + 3 * count);
    if (target.m_pCloud) {
        const CMathFloatMatrix& Rc = *target.m_pRotation;
        const float* tc = target.m_pTranslation->data;
        for (size_t k = 0; k < count; ++k) {
            const CORVAPt& point = source.m_pSample->m_vPoints[k];
            const float p[3] = {point.x, point.y, point.z};
            const float d[3] = {p[0] - tc[0], p[1] - tc[1], p[2] - tc[2]};
            float q[3], f[3], g[3];
            RotateTransposed(Rc, d, q);
            if (!FindFootPoint(c, q, radius, limit2, f))
                continue;
            Rotate(Rc, f, g);
            for (int i = 0; i < 3; ++i) {
                foot.push_back(g[i] + tc[i]);
                sample.push_back(p[i]);
            }
        }
    }
    return foot.size() >= 3 * static_cast<size_t>(m_nOverlapMinimum);
}

uint32_t CQRXMatchingData::ComputeProjections(uint8_t incremental)
{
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
    for (int32_t c = 0; c + 1 < n; ++c)
        for (int32_t r = c + 1; r < n; ++r)
            if (!incremental || m_PairFlags.At(r, c)) {
                jobs.push_back(Job{r, c, false, {}, {}});
                const CObjPtCloud* s = m_vRecords[static_cast<size_t>(r)]->m_pSample.get();
                queries += s ? s->m_vPoints.size() : 0;
            }
    const int jobCount = static_cast<int>(jobs.size());
#pragma omp parallel for schedule(dynamic, 1) if (queries >= kParallelMinQueries)
    for (int k = 0; k < jobCount; ++k) {
        Job& job = jobs[static_cast<size_t>(k)];
        job.overlaps = ProjectCloudOnto(job.r, job.c, job.foot, job.sample);
    }

    uint64_t points = 0;
    uint32_t stored = 0;
    for (Job& job : jobs) {
        if (!job.overlaps)
            continue;
        if (!incremental && job.foot.size() >= static_cast<size_t>(std::max(m_nPairThreshold, 0)))
            m_PairFlags.At(job.r, job.c) = 1;
        points += job.foot.size() / 3;
        ++stored;
        m_ProjMatrix.Set(job.r, job.c, new ProjMatrixElement(std::move(job.foot), std::move(job.sample)));
    }
    return stored ? static_cast<uint32_t>(points / stored) : 0;
}

void CQRXMatchingData::CollectPart(int32_t start, int32_t& counter)
{
    const int32_t n = GetNumRecords();
    m_vRecords[static_cast<size_t>(start)]->m_nPart = counter;
    std::vector<int32_t> stack{start};
    bool joined = false;
    while (!stack.empty()) {
        const int32_t b = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < n; ++i) {
            OneMatchRecord& record = *m_vRecords[static_cast<size_t>(i)];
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
        m_vRecords[static_cast<size_t>(start)]->m_nPart = -1;
}

int32_t CQRXMatchingData::BuildParts()
{
    const int32_t n = GetNumRecords();
    for (auto& record : m_vRecords)
        record->m_nPart = -1;
    m_vParts.clear();
    int32_t counter = 0;
    for (int32_t i = 0; i < n; ++i)
        if (m_vRecords[static_cast<size_t>(i)]->m_nPart == -1)
            CollectPart(i, counter);

    for (int32_t p = 0; p < counter; ++p)
        m_vParts.push_back(std::make_unique<OnePart>());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t part = m_vRecords[static_cast<size_t>(i)]->m_nPart;
        if (part != -1)
            m_vParts[static_cast<size_t>(part)]->m_vMembers.push_back(i);
    }
    for (auto& part : m_vParts)
        for (size_t k = 0; k < part->m_vMembers.size(); ++k)
            m_vRecords[static_cast<size_t>(part->m_vMembers[k])]->m_nPart = static_cast<int32_t>(k);

    for (auto& part : m_vParts) {
        const auto m = static_cast<int32_t>(part->m_vMembers.size());
        part->m_PairMatrix.Resize(m, m);
        for (int32_t a : part->m_vMembers)
            for (int32_t l = a; l < n; ++l) {
                const ProjMatrixElement* projection = m_ProjMatrix.Get(l, a);
                if (!projection)
                    continue;
                auto* element = new CORVAMatchMatrixElement;
                CenterPointLists(projection->m_vFoot, projection->m_vSample, element->m_First, element->m_Second);
                part->m_PairMatrix.Set(m_vRecords[static_cast<size_t>(l)]->m_nPart,
                                       m_vRecords[static_cast<size_t>(a)]->m_nPart, element);
            }
    }
    return counter;
}

void CQRXMatchingData::CenterPointLists(const std::vector<float>& foot, const std::vector<float>& sample,
                                        CMathFloatVector& first, CMathFloatVector& second) const
{
    auto centred = [this](const std::vector<float>& points, CMathFloatVector& out) {
        out = CMathFloatVector(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            out.data[i] = points[i] - m_fCenter[i % 3];
    };
    centred(foot, first);
    centred(sample, second);
}

CStorePtrMatrix<CORVAMatchMatrixElement>& CQRXMatchingData::GetPartMatrix(int32_t part)
{
    return m_vParts[static_cast<size_t>(part)]->m_PairMatrix;
}

void CQRXMatchingData::CenterTranslation(const CMathFloatMatrix& M, float* t) const
{
    float turned[3];
    Rotate(M, m_fCenter, turned);
    for (int k = 0; k < 3; ++k)
        t[k] = t[k] + m_fCenter[k] - turned[k];
}

void CQRXMatchingData::ApplyPartParameters(int32_t part, const CMathFloatVector& parameters)
{
    const OnePart& p = *m_vParts[static_cast<size_t>(part)];
    for (size_t k = 1; k < p.m_vMembers.size(); ++k) {
        const float* theta = parameters.data + 6 * (k - 1);
        CMathFloatMatrix M(3, 3);
        M.SetRotationXYZ(theta[3], theta[4], theta[5]);
        float t[3] = {theta[0], theta[1], theta[2]};
        CenterTranslation(M, t);

        OneMatchRecord& record = *m_vRecords[static_cast<size_t>(p.m_vMembers[k])];
        if (record.m_pSample)
            for (CORVAPt& point : record.m_pSample->m_vPoints) {
                const float v[3] = {point.x, point.y, point.z};
                float w[3];
                Rotate(M, v, w);
                point.x = w[0] + t[0];
                point.y = w[1] + t[1];
                point.z = w[2] + t[2];
            }
        CMathFloatMatrix rotation(3, 3);
        rotation.Multiply(&M, record.m_pRotation.get());
        record.m_pRotation->Copy(&rotation);
        float* translation = record.m_pTranslation->data;
        float turned[3];
        Rotate(M, translation, turned);
        for (int i = 0; i < 3; ++i)
            translation[i] = turned[i] + t[i];
    }
}

void CQRXMatchingData::GetTransforms(float* transforms) const
{
    for (size_t j = 0; j < m_vRecords.size(); ++j) {
        const OneMatchRecord& record = *m_vRecords[j];
        // Both the matrix and the output hold the rotation column by column.
        std::copy(record.m_pRotation->data, record.m_pRotation->data + 9, transforms + 12 * j);
        std::copy(record.m_pTranslation->data, record.m_pTranslation->data + 3, transforms + 12 * j + 9);
    }
}

void CQRXMatchingData::DumpProjections()
{
    if (!m_pMonitor)
        return;
    const int32_t n = GetNumRecords();
    m_pMonitor->Log("\nProjections:\n");
    for (int32_t i = 0; i < n; ++i) {
        m_pMonitor->LogFormat("Onto %d: ", i + 1);
        for (int32_t j = 0; j < n; ++j)
            if (const ProjMatrixElement* e = m_ProjMatrix.Get(j, i))
                m_pMonitor->LogFormat("%d (%d Pts) ", j + 1, e->GetNumPoints());
        m_pMonitor->Log("\n");
    }
}

void CQRXMatchingData::DumpParts()
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log("\nParts:\n");
    for (size_t p = 0; p < m_vParts.size(); ++p) {
        const OnePart& part = *m_vParts[p];
        m_pMonitor->LogFormat("Part %d: ", static_cast<int>(p));
        for (int32_t member : part.m_vMembers)
            m_pMonitor->LogFormat("%d ", member + 1);
        m_pMonitor->Log("\n\nMatrix:\n");
        const auto m = static_cast<int32_t>(part.m_vMembers.size());
        for (int32_t j = 0; j < m; ++j) {
            for (int32_t k = 0; k < m; ++k) {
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
