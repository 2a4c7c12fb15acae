#pragma once
// What the two-level scan matchers' working data have in common (the range
// scans' CQRXMatchingData and the out-of-core module's CWU_MatchingData):
// one record per object, the corresponding points of every pair of clouds
// (the sample of cloud r projected onto the tangent planes of cloud c,
// stored at (r, c) for r > c only), the grouping of the clouds into parts
// connected by such pairs, and per part the pair matrix that
// CORVAMatchingFunc::AdjustPartTransforms reads.
//
// A derived class owns how the samples are held, how a sample is projected
// onto a cloud, how parameters move a member and how transforms are handed
// out; this class owns the pair tables, the parts and the logs.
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
// Threads: ComputeProjections may project pairs on several threads (the
// derived ProjectSamples must only read); results are the same for any
// thread count. Everything else on the calling thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CORVAObject;
class CObjPtCloud;

class CScanMatchingData : public CORVABase {
public:
    // The smallest overlap minimum: fewer points say nothing about a pose.
    static constexpr int32_t MinOverlap = 3;

    // The part of a record every matcher has.
    class MatchRecord {
    public:
        MatchRecord();
        virtual ~MatchRecord();

        CObjPtCloud* m_pCloud = nullptr;   // not owned; null for another kind
        float m_fAvgPtDist = -1.0f;        // mm
        // -1 outside every part, else the position within its part.
        int32_t m_nPart = -1;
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

    CScanMatchingData();
    ~CScanMatchingData() override;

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
    // Cloud r's sample onto cloud c (ProjectSamples); true when at least the
    // overlap minimum of points was found. May run on several threads.
    bool ProjectCloudOnto(int32_t r, int32_t c, std::vector<float>& foot, std::vector<float>& sample) const;
    // The parts of the current projections (flood fill); returns their number.
    int32_t BuildParts();
    // Flood fill from one cloud; counter is increased when a part was formed.
    void CollectPart(int32_t start, int32_t& counter);
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPartMatrix(int32_t part);
    // parameters: 6 (m − 1) floats, (tx, ty, tz, α, β, γ) of members 1 … m − 1,
    // the rotation Rz(γ)·Ry(β)·Rx(α) about the centre.
    virtual void ApplyPartParameters(int32_t part, const CMathFloatVector& parameters) = 0;
    // 12 floats per record: rotation column by column, then translation.
    virtual void GetTransforms(float* transforms) const = 0;
    void DumpProjections();
    void DumpParts();

    // The two lists with the centre subtracted.
    void CenterPointLists(const std::vector<float>& foot, const std::vector<float>& sample, CMathFloatVector& first,
                          CMathFloatVector& second) const;

    int32_t GetNumRecords() const { return static_cast<int32_t>(m_vRecords.size()); }
    int32_t GetNumParts() const { return static_cast<int32_t>(m_vParts.size()); }
    const OnePart& GetPart(int32_t i) const { return *m_vParts[static_cast<size_t>(i)]; }
    const ProjMatrixElement* GetProjection(int32_t r, int32_t c) const { return m_ProjMatrix.Get(r, c); }
    float GetSearchRadius(int32_t r, int32_t c) const { return m_SearchRadii.At(r, c); }
    int32_t GetPairFlag(int32_t r, int32_t c) const { return m_PairFlags.At(r, c); }
    int32_t GetOverlapMinimum() const { return m_nOverlapMinimum; }
    int32_t GetPairThreshold() const { return m_nPairThreshold; }
    const float* GetCenter() const { return m_fCenter; }

protected:
    // PrepareClouds' steps that differ. A new record with the identity
    // transform and no sample.
    virtual std::unique_ptr<MatchRecord> NewRecord() const = 0;
    // Coordinates (three per point) a pair needs to be projected again; the
    // overlap minimum is already stored.
    virtual int32_t PairThresholdFor(int32_t sampleSize) const = 0;
    // Before the first sample is drawn.
    virtual void BeginSamples(const std::vector<CORVAObject*>& objects, int32_t sampleSize);
    // Draws the sample of point cloud i; returns its number of points.
    virtual int32_t SampleCloud(int32_t i, const CObjPtCloud& cloud, int32_t sampleSize) = 0;
    // After the last sample.
    virtual void EndSamples();
    // Number of sample points of record r.
    virtual size_t SampleCount(int32_t r) const = 0;
    // Appends the foot points of cloud r's sample on point cloud c, found
    // within the radius and at most sqrt(limit2) from their nearest points,
    // and those sample points, both in the matching frame. Reads only.
    virtual void ProjectSamples(int32_t r, int32_t c, float radius, float limit2, std::vector<float>& foot,
                                std::vector<float>& sample) const = 0;

    // Foot point of q (cloud c's stored frame) on cloud c within the radius,
    // rejected when farther than sqrt(limit2) from its nearest point. With a
    // direction, only points whose normal has a dot product of at least 0.5
    // with it are taken.
    bool FootPointOn(int32_t c, const float* q, const float* direction, float radius, float limit2, float* foot) const;

    MatchRecord& Record(int32_t i) { return *m_vRecords[static_cast<size_t>(i)]; }
    const MatchRecord& Record(int32_t i) const { return *m_vRecords[static_cast<size_t>(i)]; }

    float m_fCenter[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nOverlapMinimum = MinOverlap;
    uint8_t m_cLog = 0;
    std::vector<std::unique_ptr<MatchRecord>> m_vRecords;
    std::vector<std::unique_ptr<OnePart>> m_vParts;
    CStorePtrMatrix<ProjMatrixElement> m_ProjMatrix;
    CStoreMatrix<float> m_SearchRadii;
    CStoreMatrix<int32_t> m_PairFlags;
    int32_t m_nPairThreshold = 0;
};
