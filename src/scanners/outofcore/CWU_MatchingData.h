#pragma once
// The working data of one run of the out-of-core matcher (CWU_Matching): the
// pair tables and parts of CScanMatchingData, with every record's random
// sample in one shared cloud, the records' transforms as CORVAQTrafo
// (double precision), a nearest-point search that also demands a normal
// within 60° of the query direction, and a pair threshold of three times
// the overlap minimum (so every pair that overlaps in a full pass is
// projected again until the next one).
//
// Frames: a record's transform maps the cloud's stored coordinates into the
// matching frame, matched = R·p + t. The sample points and their normals are
// kept in the matching frame.
//
// Threads: as CScanMatchingData.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CScanMatchingData.h"

class CORVAObject;

class CWU_MatchingData : public CScanMatchingData {
public:
    class OneMatchRecord : public MatchRecord {
    public:
        OneMatchRecord();
        ~OneMatchRecord() override;

        CORVAQTrafo m_Trafo;   // identity at construction
        // The record's points in the shared sample cloud; null and 0 for an
        // object that is not a point cloud.
        CORVAPt* m_pFirstSample = nullptr;
        int32_t m_nSampleCount = 0;
    };

    CWU_MatchingData();
    ~CWU_MatchingData() override;

    // The increment of each member becomes a unit quaternion (through
    // CORVAQTrafo::SetFromMatrix) that is multiplied onto the member's
    // quaternion from the left.
    void ApplyPartParameters(int32_t part, const CMathFloatVector& parameters) override;
    // The records' doubles rounded to single precision.
    void GetTransforms(float* transforms) const override;

    // Foot point of q (cloud c's stored frame) on the nearest point of cloud c
    // within the radius whose normal has a dot product of at least 0.5 with
    // the direction; rejected when farther than sqrt(limit2) from that point.
    bool FindFootPoint(int32_t c, const float* q, const float* direction, float radius, float limit2,
                       float* foot) const;

    const OneMatchRecord& GetRecord(int32_t i) const { return static_cast<const OneMatchRecord&>(Record(i)); }
    const CObjPtCloud& GetSampleCloud() const { return m_SampleCloud; }

protected:
    std::unique_ptr<MatchRecord> NewRecord() const override;
    // 3 × the overlap minimum.
    int32_t PairThresholdFor(int32_t sampleSize) const override;
    void BeginSamples(const std::vector<CORVAObject*>& objects, int32_t sampleSize) override;
    int32_t SampleCloud(int32_t i, const CObjPtCloud& cloud, int32_t sampleSize) override;
    void EndSamples() override;
    size_t SampleCount(int32_t r) const override;
    void ProjectSamples(int32_t r, int32_t c, float radius, float limit2, std::vector<float>& foot,
                        std::vector<float>& sample) const override;

private:
    OneMatchRecord& Rec(int32_t i) { return static_cast<OneMatchRecord&>(Record(i)); }

    // The samples of all clouds one after the other.
    CObjPtCloud m_SampleCloud;
    // Index of each record's first sample point while the samples are drawn.
    std::vector<size_t> m_vSampleStart;
};
