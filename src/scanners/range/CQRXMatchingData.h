#pragma once
// The working data of one run of the two-level range-scan matcher
// (CQRXMatching): the pair tables and parts of CScanMatchingData, with one
// sample cloud per record and the records' transforms as float matrices.
//
// Frames: a record's transform maps the cloud's stored coordinates into the
// matching frame, matched = R·p + t. Distances are millimetres.
//
// Threads: as CScanMatchingData.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "scanners/range/CScanMatchingData.h"

class CORVAObject;
class CObjPtCloud;

class CQRXMatchingData : public CScanMatchingData {
public:
    class OneMatchRecord : public MatchRecord {
    public:
        OneMatchRecord();
        ~OneMatchRecord() override;

        std::unique_ptr<CObjPtCloud> m_pSample;
        std::unique_ptr<CMathFloatMatrix> m_pRotation;      // 3 × 3
        std::unique_ptr<CMathFloatVector> m_pTranslation;   // 3
    };

    CQRXMatchingData();
    ~CQRXMatchingData() override;

    void ApplyPartParameters(int32_t part, const CMathFloatVector& parameters) override;
    void GetTransforms(float* transforms) const override;

    // t ← t + centre − M × centre.
    void CenterTranslation(const CMathFloatMatrix& M, float* t) const;
    // Foot point of q (cloud c's stored frame) on cloud c within the search
    // radius, rejected when farther than sqrt(limit2) from its nearest point.
    bool FindFootPoint(int32_t c, const float* q, float radius, float limit2, float* foot) const;

    const OneMatchRecord& GetRecord(int32_t i) const { return static_cast<const OneMatchRecord&>(Record(i)); }

protected:
    std::unique_ptr<MatchRecord> NewRecord() const override;
    // 30 % of the sample size.
    int32_t PairThresholdFor(int32_t sampleSize) const override;
    int32_t SampleCloud(int32_t i, const CObjPtCloud& cloud, int32_t sampleSize) override;
    size_t SampleCount(int32_t r) const override;
    void ProjectSamples(int32_t r, int32_t c, float radius, float limit2, std::vector<float>& foot,
                        std::vector<float>& sample) const override;

private:
    OneMatchRecord& Rec(int32_t i) { return static_cast<OneMatchRecord&>(Record(i)); }
};
