#pragma once
// The working data of one run of the two-level range-scan matcher
// (CQRXMatching): one record per object with its random sample and its
// accumulated rigid transform, the corresponding points of every pair of
// clouds (the sample of cloud r projected onto the tangent planes of cloud c,
// stored at (r, c) for r > c only), the grouping of the clouds into parts
// connected by such pairs, and per part the pair matrix that
// CORVAMatchingFunc::AdjustPartTransforms reads.
//
// Frames: a record's transform maps the cloud's stored coordinates into the
// matching frame, matched = R·p + t. Every list handed to the adjustment has
// the run's centre subtracted, so that its rotations turn about that centre.
// Distances are millimetres; search radii are multiples of the target
// cloud's average point distance.
//
// Objects that are not point clouds get an identity record and no sample,
// and take part in no pair. No operation reports an error.
//
// Order of use: PrepareClouds once; SetSearchRadii at the start of each
// level; per iteration ComputeProjections, BuildParts, and per part
// GetPartMatrix and ApplyPartParameters; GetTransforms at the end.
//
// Threads: ComputeProjections may project pairs on several threads; results
// are the same for any thread count. Everything else on the calling thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CORVAObject;
class CObjPtCloud;

class CQRXMatchingData : public CORVABase {
public:
    // The smallest overlap minimum: fewer points say nothing about a pose.
    static constexpr int32_t MinOverlap = 3;

    class OneMatchRecord {
    public:
        OneMatchRecord();
        virtual ~OneMatchRecord();

        CObjPtCloud* m_pCloud = nullptr;   // not owned; null for another kind
        std::unique_ptr<CObjPtCloud> m_pSample;
        float m_fAvgPtDist = -1.0f;   // mm
        // -1 outside every part, else the position within its part.
        int32_t m_nPart = -1;
        std::unique_ptr<CMathFloatMatrix> m_pRotation;      // 3 × 3
        std::unique_ptr<CMathFloatVector> m_pTranslation;   // 3
    };

    // Foot points on the column cloud and the row cloud's sample points, in
    // the same order, x, y, z per point, both in the matching frame.
    class ProjMatrixElement {
    public:
        ProjMatrixElement(std::vector<float>&& foot, std::vector<float>&& sample);
        virtual ~ProjMatrixElement();
        // Number of points.
        int32_t GetNumPoints() const { return static_cast<int32_t>(m_vFoot.size() / 3); }

        std::vector<float> m_vFoot;
        std::vector<float> m_vSample;
    };

    class OnePart {
    public:
        OnePart();
        virtual ~OnePart();

        // m × m: entry (r, c) holds the centred foot points (first) of member
        // r's sample on member c, and those sample points (second).
        CStorePtrMatrix<CORVAMatchMatrixElement> m_PairMatrix;
        // Cloud indices, ascending; the first stays fixed.
        std::vector<int32_t> m_vMembers;
    };

    CQRXMatchingData();
    ~CQRXMatchingData() override;

    // Records, samples of sampleSize points (CORVAEditFunc::SampleCloudRandomly),
    // the matrices, the centre (mean of the bounding-box centres) and the
    // clouds' search grids (cells of 10 average point distances).
    void PrepareClouds(const std::vector<CORVAObject*>& objects, int32_t sampleSize, int32_t overlapMinimum,
                       uint8_t log);
    // Radius (r, c) = factor × average point distance of cloud c.
    void SetSearchRadii(float factor);
    // Projects every pair (r > c) of a full pass, or only the pairs flagged in
    // the last full pass; returns the mean number of points per stored pair.
    uint32_t ComputeProjections(uint8_t incremental);
    // Cloud r's sample onto cloud c; true when at least the overlap minimum
    // of points was found.
    bool ProjectCloudOnto(int32_t r, int32_t c, std::vector<float>& foot, std::vector<float>& sample);
    // The parts of the current projections (flood fill); returns their number.
    int32_t BuildParts();
    // Flood fill from one cloud; counter is increased when a part was formed.
    void CollectPart(int32_t start, int32_t& counter);
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPartMatrix(int32_t part);
    // parameters: 6 (m − 1) floats, (tx, ty, tz, α, β, γ) of members 1 … m − 1.
    void ApplyPartParameters(int32_t part, const CMathFloatVector& parameters);
    // 12 floats per record: rotation column by column, then translation.
    void GetTransforms(float* transforms) const;
    void DumpProjections();
    void DumpParts();

    // Single steps of the operations above.
    void CenterPointLists(const std::vector<float>& foot, const std::vector<float>& sample, CMathFloatVector& first,
                          CMathFloatVector& second) const;
    // t ← t + centre − M × centre.
    void CenterTranslation(const CMathFloatMatrix& M, float* t) const;
    // Foot point of q (cloud c's stored frame) on cloud c within the search
    // radius, rejected when farther than sqrt(limit2) from its nearest point.
    bool FindFootPoint(int32_t c, const float* q, float radius, float limit2, float* foot) const;

    int32_t GetNumRecords() const { return static_cast<int32_t>(m_vRecords.size()); }
    int32_t GetNumParts() const { return static_cast<int32_t>(m_vParts.size()); }
    const OneMatchRecord& GetRecord(int32_t i) const { return *m_vRecords[static_cast<size_t>(i)]; }
    const OnePart& GetPart(int32_t i) const { return *m_vParts[static_cast<size_t>(i)]; }
    const ProjMatrixElement* GetProjection(int32_t r, int32_t c) const { return m_ProjMatrix.Get(r, c); }
    float GetSearchRadius(int32_t r, int32_t c) const { return m_SearchRadii.At(r, c); }
    int32_t GetPairFlag(int32_t r, int32_t c) const { return m_PairFlags.At(r, c); }
    int32_t GetOverlapMinimum() const { return m_nOverlapMinimum; }
    int32_t GetPairThreshold() const { return m_nPairThreshold; }
    const float* GetCenter() const { return m_fCenter; }

private:
    float m_fCenter[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nOverlapMinimum = MinOverlap;
    uint8_t m_cLog = 0;
    std::vector<std::unique_ptr<OneMatchRecord>> m_vRecords;
    std::vector<std::unique_ptr<OnePart>> m_vParts;
    CStorePtrMatrix<ProjMatrixElement> m_ProjMatrix;
    CStoreMatrix<float> m_SearchRadii;
    CStoreMatrix<int32_t> m_PairFlags;
    // Coordinates (three per point) a pair needs to be projected again.
    int32_t m_nPairThreshold = 0;
};
