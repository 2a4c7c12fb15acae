/*
 * Keeps a random sample and a rigid transform for each scan and updates both as the matching
 * proceeds. ProjectSamples pairs one scan's sample points with foot points on another scan, and
 * ApplyPartParameters moves the samples by the motion solved from such pairs. Samples live in the
 * matching frame while the full clouds stay in their stored one, so each motion must reach sample
 * and transform alike.
 */
#include "scanners/range/CQRXMatchingData.h"

#include <algorithm>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/range/ColumnRotation.h"

namespace {

void Rotate(const CMathFloatMatrix& M, const float* v, float* out) { RotateByColumns(M.data, v, out); }

// For a rotation the transpose is the inverse, so this undoes Rotate without solving anything.
void RotateTransposed(const CMathFloatMatrix& M, const float* v, float* out)
{
    RotateByColumnsTransposed(M.data, v, out);
}

}   // namespace

// Constructor and destructor are defined here because the header only declares CObjPtCloud, and
// deleting the sample needs the complete type.
CQRXMatchingData::OneMatchRecord::OneMatchRecord() = default;
CQRXMatchingData::OneMatchRecord::~OneMatchRecord() = default;

CQRXMatchingData::CQRXMatchingData() = default;
CQRXMatchingData::~CQRXMatchingData() = default;

std::unique_ptr<CScanMatchingData::MatchRecord> CQRXMatchingData::NewRecord() const
{
    // The sample pointer stays empty until SampleCloud runs; SampleCount and ApplyPartParameters
    // both allow for that.
    auto record = std::make_unique<OneMatchRecord>();
    record->m_pRotation = std::make_unique<CMathFloatMatrix>(3, 3);
    record->m_pRotation->SetIdentity();
    record->m_pTranslation = std::make_unique<CMathFloatVector>(3);
    return record;
}

int32_t CQRXMatchingData::PairThresholdFor(int32_t sampleSize) const
{
    // The fraction is cut off: 300 points give 90, 55 give 16.
    return static_cast<int32_t>(30.0f * static_cast<float>(sampleSize) / 100.0f);
}

int32_t CQRXMatchingData::SampleCloud(int32_t i, const CObjPtCloud& cloud, int32_t sampleSize)
{
    OneMatchRecord& record = Rec(i);
    record.m_pSample = std::make_unique<CObjPtCloud>();
    // Room for the sample, which never holds more than the cloud: a sample
    // size of a million asks no memory for points that cannot come.
    record.m_pSample->ReservePoints(std::clamp(sampleSize, 0, cloud.GetNumPoints()));
    CORVAEditFunc edit;
    edit.SampleCloudRandomly(cloud, *record.m_pSample, sampleSize);
    return record.m_pSample->GetNumPoints();
}

size_t CQRXMatchingData::SampleCount(int32_t r) const
{
    const CObjPtCloud* sample = GetRecord(r).m_pSample.get();
    return sample ? sample->m_vPoints.size() : 0;
}

bool CQRXMatchingData::FindFootPoint(int32_t c, const float* q, float radius, float limit2, float* foot) const
{
    return FootPointOn(c, q, nullptr, radius, limit2, foot);
}

void CQRXMatchingData::ProjectSamples(int32_t r, int32_t c, float radius, float limit2, std::vector<float>& foot,
                                      std::vector<float>& sample) const
{
    const OneMatchRecord& target = GetRecord(c);
    const CMathFloatMatrix& Rc = *target.m_pRotation;
    const float* tc = target.m_pTranslation->data;
    const size_t count = SampleCount(r);
    for (size_t k = 0; k < count; ++k) {
        const CORVAPt& point = GetRecord(r).m_pSample->m_vPoints[k];
        const float p[3] = {point.x, point.y, point.z};
        // The sample point is in the matching frame, but cloud c is searched in its stored one, so
        // its transform is undone first: q = transposed Rc · (p − tc).
        const float d[3] = {p[0] - tc[0], p[1] - tc[1], p[2] - tc[2]};
        float q[3], f[3], g[3];
        RotateTransposed(Rc, d, q);
        // A point without a foot adds to neither list, which keeps the triples of both lists
        // paired by position.
        if (!FindFootPoint(c, q, radius, limit2, f))
            continue;
        Rotate(Rc, f, g);
        for (int i = 0; i < 3; ++i) {
            foot.push_back(g[i] + tc[i]);
            sample.push_back(p[i]);
        }
    }
}

// Turns a rotation about m_fCenter into one about the origin. With centre (10, 0, 0), a quarter
// turn about z and t = 0, the result is (10, −10, 0), which brings the turned centre (0, 10, 0)
// back to its place.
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
        // Three shifts, then three angles. The first member has no entry, so member 2 reads floats
        // 6 to 11.
        const float* theta = parameters.data + 6 * (k - 1);
        CMathFloatMatrix M(3, 3);
        M.SetRotationXYZ(theta[3], theta[4], theta[5]);
        float t[3] = {theta[0], theta[1], theta[2]};
        CenterTranslation(M, t);

        OneMatchRecord& record = Rec(p.m_vMembers[k]);
        if (record.m_pSample)
            for (CORVAPt& point : record.m_pSample->m_vPoints) {
                const float v[3] = {point.x, point.y, point.z};
                float w[3];
                Rotate(M, v, w);
                point.x = w[0] + t[0];
                point.y = w[1] + t[1];
                point.z = w[2] + t[2];
            }
        // The new motion acts after the old one: M · (R · p + t_old) + t gives rotation M · R and
        // translation M · t_old + t. The product goes through a temporary because the old rotation
        // is still being read.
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
    for (int32_t j = 0; j < GetNumRecords(); ++j) {
        const OneMatchRecord& record = GetRecord(j);
        // Both the matrix and the output hold the rotation column by column.
        std::copy(record.m_pRotation->data, record.m_pRotation->data + 9, transforms + 12 * j);
        std::copy(record.m_pTranslation->data, record.m_pTranslation->data + 3, transforms + 12 * j + 9);
    }
}
