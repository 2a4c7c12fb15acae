/*
 * Keeps the random samples and the transforms of a matching run and moves both step by step.
 * BeginSamples, SampleCloud for the objects and EndSamples must run in this order, because the
 * records end up pointing into one shared cloud. ProjectSamples pairs the samples of one record,
 * held in the matching frame, with foot points on another record's cloud, which stays in its own
 * frame. ApplyPartParameters turns a parameter step into a motion of samples and transforms alike,
 * and GetTransforms hands out the accumulated result.
 */
#include "scanners/outofcore/CWU_MatchingData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "objects/CORVAObject.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/range/ColumnRotation.h"

CWU_MatchingData::OneMatchRecord::OneMatchRecord() = default;
CWU_MatchingData::OneMatchRecord::~OneMatchRecord() = default;

CWU_MatchingData::CWU_MatchingData() = default;
CWU_MatchingData::~CWU_MatchingData() = default;

std::unique_ptr<CScanMatchingData::MatchRecord> CWU_MatchingData::NewRecord() const
{
    return std::make_unique<OneMatchRecord>();
}

// A pair adds three coordinates to a list, so an overlap minimum of 5 gives a threshold of 15. The
// argument plays no part.
int32_t CWU_MatchingData::PairThresholdFor(int32_t) const
{
    // Held to the int range: a pair never stores more coordinates anyway.
    return static_cast<int32_t>(std::min<int64_t>(3 * static_cast<int64_t>(m_nOverlapMinimum), INT32_MAX));
}

void CWU_MatchingData::BeginSamples(const std::vector<CORVAObject*>& objects, int32_t sampleSize)
{
    m_SampleCloud.Clear();
    // Room for every sample, none larger than its cloud: a huge sample size
    // asks no memory for points that cannot come.
    size_t room = 0;
    // With a sample size of 200, clouds of 1000 and 50 points ask for room for 250. Null objects
    // and other kinds add nothing, and a negative sample size counts as 0.
    for (CORVAObject* object : objects)
        if (object && object->GetKind() == kindPtCloud)
            room +=
                static_cast<size_t>(std::clamp(sampleSize, 0, static_cast<const CObjPtCloud*>(object)->GetNumPoints()));
    m_SampleCloud.ReservePoints(static_cast<int>(std::min<size_t>(room, INT32_MAX)));
    m_vSampleStart.assign(objects.size(), 0);
}

int32_t CWU_MatchingData::SampleCloud(int32_t i, const CObjPtCloud& cloud, int32_t sampleSize)
{
    // An index, not an address, is kept here, because later samples may make the shared vector
    // move. Clouds that yield 200 and 50 samples start at 0 and 200.
    const size_t start = m_SampleCloud.m_vPoints.size();
    CORVAEditFunc edit;
    edit.SampleCloudRandomly(cloud, m_SampleCloud, sampleSize);
    m_vSampleStart[static_cast<size_t>(i)] = start;
    // Counted from the growth of the cloud, so it holds what the sampler delivered, which need not
    // be sampleSize.
    Rec(i).m_nSampleCount = static_cast<int32_t>(m_SampleCloud.m_vPoints.size() - start);
    return Rec(i).m_nSampleCount;
}

void CWU_MatchingData::EndSamples()
{
    // Addresses only now: the shared cloud no longer grows.
    for (int32_t i = 0; i < GetNumRecords(); ++i) {
        OneMatchRecord& record = Rec(i);
        record.m_pFirstSample = record.m_nSampleCount > 0
                                    ? m_SampleCloud.m_vPoints.data() + m_vSampleStart[static_cast<size_t>(i)]
                                    : nullptr;
    }
    // The starts are used up, so a further EndSamples needs a new BeginSamples and sampling first.
    m_vSampleStart.clear();
}

size_t CWU_MatchingData::SampleCount(int32_t r) const
{
    // A negative count would turn into a huge size_t, so it is raised to 0 before the cast.
    return static_cast<size_t>(std::max(GetRecord(r).m_nSampleCount, 0));
}

bool CWU_MatchingData::FindFootPoint(int32_t c, const float* q, const float* direction, float radius, float limit2,
                                     float* foot) const
{
    return FootPointOn(c, q, direction, radius, limit2, foot);
}

void CWU_MatchingData::ProjectSamples(int32_t r, int32_t c, float radius, float limit2, std::vector<float>& foot,
                                      std::vector<float>& sample) const
{
    const OneMatchRecord& source = GetRecord(r);
    const OneMatchRecord& target = GetRecord(c);
    const size_t count = SampleCount(r);
    const CORVAQTrafo& T = target.m_Trafo;
    const double tc[3] = {T.m_dTx, T.m_dTy, T.m_dTz};
    for (size_t k = 0; k < count; ++k) {
        const CORVAPt& point = source.m_pFirstSample[k];
        // Undoes p = R·q + t as q = Rᵀ·(p − t), the transpose being the inverse of a rotation.
        // With no rotation and t = (10, 0, 0), a sample at x = 12 is searched at x = 2, and a foot
        // point at 2.5 goes back to 12.5.
        const double shifted[3] = {point.x - tc[0], point.y - tc[1], point.z - tc[2]};
        const double normal[3] = {point.nx, point.ny, point.nz};
        double qd[3], dd[3];
        RotateByColumnsTransposed(T.m_dR, shifted, qd);
        // A normal is a direction, so it is turned but not shifted.
        RotateByColumnsTransposed(T.m_dR, normal, dd);
        const float q[3] = {static_cast<float>(qd[0]), static_cast<float>(qd[1]), static_cast<float>(qd[2])};
        const float d[3] = {static_cast<float>(dd[0]), static_cast<float>(dd[1]), static_cast<float>(dd[2])};
        float f[3];
        // A sample without a foot point is left out of both lists, which keeps them in step: the
        // same offset in each belongs to the same pair. Both lists are appended to, not cleared.
        if (!FindFootPoint(c, q, d, radius, limit2, f))
            continue;
        const double fd[3] = {f[0], f[1], f[2]};
        double g[3];
        RotateByColumns(T.m_dR, fd, g);
        foot.insert(foot.end(), {static_cast<float>(g[0] + tc[0]), static_cast<float>(g[1] + tc[1]),
                                 static_cast<float>(g[2] + tc[2])});
        sample.insert(sample.end(), {point.x, point.y, point.z});
    }
}

void CWU_MatchingData::ApplyPartParameters(int32_t part, const CMathFloatVector& parameters)
{
    const OnePart& p = *m_vParts[static_cast<size_t>(part)];
    const double centre[3] = {m_fCenter[0], m_fCenter[1], m_fCenter[2]};
    // Member 0 stays fixed as the reference of its part, so a part of one member does not move.
    // Member k reads six values from 6·(k − 1), member 2 from index 6: three shifts, then the
    // angles about x, y and z in radians.
    for (size_t k = 1; k < p.m_vMembers.size(); ++k) {
        const float* theta = parameters.data + 6 * (k - 1);
        const double ca = std::cos(static_cast<double>(theta[3])), sa = std::sin(static_cast<double>(theta[3]));
        const double cb = std::cos(static_cast<double>(theta[4])), sb = std::sin(static_cast<double>(theta[4]));
        const double cc = std::cos(static_cast<double>(theta[5])), sc = std::sin(static_cast<double>(theta[5]));
        // Rz(γ)·Ry(β)·Rx(α), column by column.
        CORVAQTrafo increment;
        increment.SetFromMatrix(cc * cb, sc * cb, -sb,                                     // column 0
                                cc * sb * sa - sc * ca, sc * sb * sa + cc * ca, cb * sa,   // column 1
                                cc * sb * ca + sc * sa, sc * sb * ca - cc * sa, cb * ca,   // column 2
                                theta[0], theta[1], theta[2]);
        // Turn about the centre: t′ = t + centre − R·centre, R the matrix of
        // the unit quaternion.
        const double* R = increment.m_dR;
        // A quarter turn about z takes the centre (10, 0, 0) to (0, 10, 0); the correction (10,
        // −10, 0) brings it back, so a pure turn leaves the centre in place.
        double turned[3];
        RotateByColumns(R, centre, turned);
        increment.m_dTx += centre[0] - turned[0];
        increment.m_dTy += centre[1] - turned[1];
        increment.m_dTz += centre[2] - turned[2];
        const double t[3] = {increment.m_dTx, increment.m_dTy, increment.m_dTz};

        OneMatchRecord& record = Rec(p.m_vMembers[k]);
        // Samples are moved in place and so stay in the matching frame; ProjectSamples uses them
        // without applying their own record's transform.
        for (int32_t s = 0; s < record.m_nSampleCount; ++s) {
            CORVAPt& point = record.m_pFirstSample[s];
            const double v[3] = {point.x, point.y, point.z};
            const double n[3] = {point.nx, point.ny, point.nz};
            double w[3], m[3];
            RotateByColumns(R, v, w);
            RotateByColumns(R, n, m);
            // R·p rounded to single precision first, then t′ added in double.
            point.x = static_cast<float>(static_cast<double>(static_cast<float>(w[0])) + t[0]);
            point.y = static_cast<float>(static_cast<double>(static_cast<float>(w[1])) + t[1]);
            point.z = static_cast<float>(static_cast<double>(static_cast<float>(w[2])) + t[2]);
            // The normals turn with the points: the normal test compares them
            // with the target's normals in the matching frame.
            point.nx = static_cast<float>(m[0]);
            point.ny = static_cast<float>(m[1]);
            point.nz = static_cast<float>(m[2]);
        }
        // Quaternion ← increment ⊗ quaternion, translation ← R·t + t′.
        record.m_Trafo.CopyFrom(increment.Compose(record.m_Trafo));
        // ProjectSamples and GetTransforms read m_dR, so the matrix has to follow the new
        // quaternion before either runs.
        record.m_Trafo.UpdateMatrix();
    }
}

// The caller provides 12 floats per record; record 2 fills 24 to 35. Narrowing happens only on
// this copy, so the stored transforms keep double precision from step to step.
void CWU_MatchingData::GetTransforms(float* transforms) const
{
    for (int32_t j = 0; j < GetNumRecords(); ++j) {
        const CORVAQTrafo& T = GetRecord(j).m_Trafo;
        float* out = transforms + 12 * static_cast<size_t>(j);
        for (int i = 0; i < 9; ++i)
            out[i] = static_cast<float>(T.m_dR[i]);
        out[9] = static_cast<float>(T.m_dTx);
        out[10] = static_cast<float>(T.m_dTy);
        out[11] = static_cast<float>(T.m_dTz);
    }
}
