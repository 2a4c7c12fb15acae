#pragma once
// The working data of the two height alignments of Velkor scans along one
// fixed direction (the camera movement): CRivIROZAlignData for tiles of the
// XY raster, CRivIRORotZAlignData (CRivIRORotZAlignData.h) for scans taken at
// several angles of the rotary table. Both follow the design of the range-scan
// matching data (CQRXMatchingData): one record per cloud, a matrix of
// projections between cloud pairs (source row j onto destination column i,
// j > i only), the parts of clouds connected by projections, and per part
// the matrix of point-pair elements (CStorePtrMatrix of
// CORVAMatchMatrixElement: hit points first, source points second).
//
// Order of use: Prepare; BuildProjections; LogProjections; BuildParts;
// LogParts; then the alignment reads the part matrices or writes values.
//
// Writes into the document's clouds: Prepare builds each cloud's search grid
// (cells of 10 average point distances); the projections store estimated
// normals into points of the destination clouds. Nothing else of a cloud
// changes.
//
// Threads: BuildProjections projects onto different destination clouds on
// several threads: each destination's grid, scratch lists and normals on one
// thread only, while the sources are only read (positions, tags and radius
// queries of their grids). Samples come from generators seeded per pair,
// logs are kept per pair and written in pair order, so the results and the
// log are the same for any thread count. Everything else on the calling
// thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CMathFloatVector.h"
#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CORVAEditFunc;

// What both alignment data classes share.
class CRivIROZAlignBase : public CORVABase {
public:
    class OneMatchRecord {
    public:
        OneMatchRecord();
        virtual ~OneMatchRecord();

        CObjPtCloud* m_pCloud = nullptr;   // not owned
        float m_fAvgPtDist = -1.0f;        // mm, -1 until Prepare
        // -1 for no part; after BuildParts the position within its part.
        int32_t m_nPart = -1;
        // The result: a factor per cloud (tiles) or the common height (rotary).
        float m_fValue = 0.0f;
    };

    // The pairs of one projection, x, y, z per point: hit k on the
    // destination and the source point k that produced it.
    class ProjMatrixElement {
    public:
        ProjMatrixElement(std::vector<float>&& hits, std::vector<float>&& sources);
        virtual ~ProjMatrixElement();
        int32_t GetNumPairs() const { return static_cast<int32_t>(m_vHits.size() / 3); }

        std::vector<float> m_vHits;
        std::vector<float> m_vSources;
    };

    class OnePart {
    public:
        OnePart();
        OnePart(OnePart&&) noexcept = default;
        OnePart& operator=(OnePart&&) noexcept = default;
        virtual ~OnePart();

        // n × n: entry (row a, column b) holds the pairs of member a (source)
        // onto member b (destination).
        CStorePtrMatrix<CORVAMatchMatrixElement> m_PairMatrix;
        // Record indices, ascending.
        std::vector<int32_t> m_vMembers;
    };

    CRivIROZAlignBase();
    ~CRivIROZAlignBase() override;

    // Records of the clouds (spacing computed where still -1), their search
    // grids, an empty N × N projection matrix; logs per cloud.
    void Prepare(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                 const float* direction);
    // Flood fill of the projections into parts; the number of parts.
    int32_t BuildParts();
    // Starting at one record with the running part count (grown by one when
    // the record has any projection; else the record stays in no part).
    void FloodPart(int32_t index, int32_t& count);
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPartMatrix(int32_t part);
    void LogProjections();
    void LogParts();

    int32_t GetNumRecords() const { return static_cast<int32_t>(m_vRecords.size()); }
    int32_t GetNumParts() const { return static_cast<int32_t>(m_vParts.size()); }
    const OneMatchRecord& GetRecord(int32_t i) const { return m_vRecords[static_cast<size_t>(i)]; }
    const OnePart& GetPart(int32_t i) const { return m_vParts[static_cast<size_t>(i)]; }
    // Source j onto destination i (j > i), or null.
    const ProjMatrixElement* GetProjection(int32_t j, int32_t i) const { return m_ProjMatrix.Get(j, i); }
    int32_t GetSampleCount() const { return m_nSampleCount; }
    float GetRadiusFactor() const { return m_fRadiusFactor; }
    const float* GetDirection() const { return m_fDirection; }

    uint8_t m_cLog = 1;

protected:
    // The scratch of one projection: the thread's own clouds and sampler.
    struct Scratch {
        // The scratch's own clouds, or the given ones.
        Scratch();
        Scratch(CObjPtCloud& sampleCloud, CObjPtCloud& workCloud);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        CObjPtCloud ownSample, ownWork;
        CObjPtCloud& sample;
        CObjPtCloud& work;
        std::unique_ptr<CORVAEditFunc> edit;
        std::vector<CORVAPt*> neighbours;
        CCalcFitPlane planeFit;
        std::string log;
    };

    // Source s onto destination d into the lists (heights too when given).
    virtual bool Project(int32_t s, int32_t d, Scratch& scratch, std::vector<float>& sources, std::vector<float>& hits,
                         std::vector<float>* heights) = 0;
    // The part element of a projection.
    virtual CORVAMatchMatrixElement* MakePartElement(const ProjMatrixElement& projection) = 0;
    // Every pair j > i, destinations on several threads; heights appended in
    // pair order when given.
    void ProjectAllPairs(std::vector<float>* heights);
    void LogText(const std::string& text) const;
    // The source's points that carry every bit of `mask` (all for 0) into the
    // work cloud, then `count` of them at random into the sample cloud.
    // Positions and tags only: another thread may write normals into the
    // source meanwhile.
    void SampleSourcePoints(const CObjPtCloud& source, int32_t mask, int32_t count, Scratch& scratch) const;

    float m_fRadiusFactor = 0.0f;
    int32_t m_nSampleCount = 0;
    float m_fDirection[3] = {0.0f, 0.0f, 0.0f};
    CObjPtCloud m_SampleCloud;
    CObjPtCloud m_WorkCloud;
    std::vector<OneMatchRecord> m_vRecords;
    std::vector<OnePart> m_vParts;
    CStorePtrMatrix<ProjMatrixElement> m_ProjMatrix;
};

// Tiles of the XY raster (scan code column + 256·row, border flags 1, 2, 4, 8
// in the point tags), in scanner coordinates: each cloud gets one factor
// along the direction, the first member of each part 0.
class CRivIROZAlignData : public CRivIROZAlignBase {
public:
    // Not neighbours.
    static constexpr int32_t NoNeighbour = -1;

    CRivIROZAlignData();
    ~CRivIROZAlignData() override;

    void BuildProjections();
    // Source s onto destination d; true when at least one pair was found.
    bool ProjectCloudOnto(int32_t s, int32_t d, std::vector<float>& sources, std::vector<float>& hits);
    // Border flag of the source points that face the destination tile: 4
    // for the source one row after it, 8 one row before, 2 one column after,
    // 1 one column before, 0 for the same tile; NoNeighbour otherwise.
    static int32_t GetNeighbourMask(int32_t sourceCode, int32_t destinationCode);
    // The middle half of P pairs by distance: vectors of F = int(3P/2)
    // floats holding the K = int(F/3) pairs from sorted position int(P/4).
    void SelectMiddlePairs(const ProjMatrixElement& projection, CORVAMatchMatrixElement& element);
    // x: n − 1 factors of the members at positions 1 … n − 1.
    void SetPartValues(int32_t part, const CMathFloatVector& x);
    // One value per record, in record order.
    void GetValues(float* values) const;

protected:
    bool Project(int32_t s, int32_t d, Scratch& scratch, std::vector<float>& sources, std::vector<float>& hits,
                 std::vector<float>* heights) override;
    CORVAMatchMatrixElement* MakePartElement(const ProjMatrixElement& projection) override;
};
