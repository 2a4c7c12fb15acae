#pragma once
// The working state of one multi-object matching run (CORVAMultiMatching):
// a record per object with its random sample, kept at its current position
// in the common frame, and its accumulated transform; the pairs found by
// projecting each object's samples onto the others; the parts (groups of
// objects connected by pairs) with the pair matrices their adjustment
// (CORVAMatchingFunc) reads; and the search radii.
//
// The common frame is that of the object held fixed (record 0 of a part is
// its fixed member). A record's transform maps its object's coordinates into
// the common frame: p' = R·p + t. The six motion parameters of an object are
// translation x, y, z and angles ax, ay, az (radians), R = Rz·Ry·Rx turning
// about the run's centre; lock bit k holds parameter k.
//
// Created on the stack for one run; user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVABase.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CORVAObject;
class CORVACloudGrid;
class CORVAMeshGrid;
class CMathFloatVector;

class CORVAMultiMatchingData : public CORVABase {
public:
    struct OneMatchRecord {
        OneMatchRecord() = default;
        OneMatchRecord(OneMatchRecord&&) = default;
        OneMatchRecord& operator=(OneMatchRecord&&) = default;
        virtual ~OneMatchRecord() = default;

        // The cloud or mesh matched (not owned).
        CORVAObject* m_pObject = nullptr;
        // Random sample points, always at their current position in the
        // common frame.
        std::unique_ptr<CObjPtCloud> m_pSample;
        // A cloud's average point distance, a mesh's average edge length.
        float m_fAvgPointDistance = -1.0f;
        // While parts are built the index of the record's part, afterwards
        // its index within the part; -1 in no part.
        int32_t m_nPartSlot = -1;
        // Object frame to common frame, accumulated over the run.
        CORVAQTrafo m_Trafo;
        uint8_t m_nLocks = 0;

        // The run's own store of a cloud's normals while they are estimated
        // (normal factor 0 or more): per point the state (7 not yet, 8
        // estimated, 9 too few neighbours, 10 while a search estimates it)
        // and the normal. The cloud's own normals and tags are never written.
        std::vector<uint8_t> m_vNormalState;
        std::vector<float> m_vNormals;
        // The object's search grid (owned by the object), fetched once.
        CORVACloudGrid* m_pCloudGrid = nullptr;
        CORVAMeshGrid* m_pMeshGrid = nullptr;
    };

    // The pairs of one row object's samples projected onto a column object,
    // both lists in the common frame.
    struct ProjMatrixElement {
        virtual ~ProjMatrixElement() = default;
        // Feet on the column object.
        std::vector<float> m_vTargets;
        // The row object's samples that produced them.
        std::vector<float> m_vSamples;
    };

    struct OnePart {
        OnePart() = default;
        // Copies the member and lock lists, never the matrix.
        OnePart(const OnePart& other) : m_vMembers(other.m_vMembers), m_vLocks(other.m_vLocks) {}
        OnePart& operator=(const OnePart& other)
        {
            m_vMembers = other.m_vMembers;
            m_vLocks = other.m_vLocks;
            return *this;
        }
        OnePart(OnePart&&) = default;
        OnePart& operator=(OnePart&&) = default;
        virtual ~OnePart() = default;

        // members × members; elements only below the diagonal.
        CStorePtrMatrix<CORVAMatchMatrixElement> m_Matrix;
        // Record indices, ascending; member 0 is the part's fixed member.
        std::vector<int32_t> m_vMembers;
        std::vector<uint8_t> m_vLocks;
    };

    CORVAMultiMatchingData();
    ~CORVAMultiMatchingData() override;
    CORVAMultiMatchingData(const CORVAMultiMatchingData&) = delete;
    CORVAMultiMatchingData& operator=(const CORVAMultiMatchingData&) = delete;

    // One record per object (object set, everything else initial), the
    // projection and radius matrices n × n of nulls and zeros.
    void SetObjects(const std::vector<CORVAObject*>& objects);

    // Rebuilds the parts from the projections; returns their number. An
    // object without pairs is in no part.
    int32_t BuildParts();
    // One part grown from record `start` over the projections; the counter
    // grows when the part found a second member, otherwise `start` stays in
    // no part.
    void CollectPart(int32_t start, int32_t& partCounter);
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPartMatrix(int32_t part);
    std::vector<uint8_t>& GetPartLocks(int32_t part);
    int32_t GetNumParts() const { return static_cast<int32_t>(m_vParts.size()); }

    // Applies the parameter steps of members 1 … of a part (6 per member) to
    // their samples and transforms, turning about the run's centre.
    void ApplyUpdate(int32_t part, const CMathFloatVector& parameters);
    // Column c of the radii becomes the spacing of record c × factor.
    void SetSearchRadii(float factor);
    // 12 floats per record: the rotation column by column, then t.
    void GetTransforms(float* out) const;

    void LogProjections();
    void LogParts();
    // View markers of all samples (colour index = record index).
    void ShowSamplePoints();
    // View marker lines from the samples of row object `row` (-1: all) to
    // their feet.
    void ShowPairLines(int32_t row);

    // ---- the run (CORVAMultiMatchingData_Pairs.cpp) ---------------------------

    // Records, centre, lock bits (low byte of each object's auxiliary
    // integer), spacings, samples and search grids of the objects (clouds
    // and meshes; other kinds get no sample). Minimum pairs at least 3.
    void Prepare(const std::vector<CORVAObject*>& objects, float normalFactor, int32_t sampleCount, int32_t minPairs,
                 bool log);
    // Rebuilds the projections: each object onto its predecessor (and the
    // last onto the first from three objects on), or every later object onto
    // every earlier one. Returns the average pairs per stored projection.
    int32_t FindCorrespondences(bool singleProjections);
    // Pairs of record `row`'s samples projected onto object `column`, both
    // lists in the common frame; true when they reach the minimum pairs.
    bool FindPairs(int32_t row, int32_t column, std::vector<float>& samples, std::vector<float>& targets);

    // The steps of FindPairs, in object `column`'s own frame: the foot of q on
    // the tangent plane of its nearest cloud point within the radius, the
    // normal estimated from the points within normalRadius when first needed;
    // false when there is none or the foot lies farther than sqrt(limit2)
    // from that point.
    bool IsNearLocalPlane(int32_t column, const float* q, float radius, float normalRadius, float limit2, float* foot);
    // The same on the nearest point whose own normal has a dot product of at
    // least 0.5 with n.
    bool FindFootWithNormal(int32_t column, const float* q, const float* n, float radius, float limit2, float* foot);
    // The nearest point of the nearest mesh triangle within the radius, when
    // it lies inside the triangle.
    bool FindFootOnMesh(int32_t column, const float* q, float radius, float* foot);

    // Appends the coordinates of `points` minus the run's centre to `out`.
    void CopyCentredCoordinates(const std::vector<float>& points, CMathFloatVector& out) const;

    // Below 0 the clouds' own normals are used; otherwise the radius factor
    // (× spacing) for estimating normals.
    float m_fNormalFactor = -1.0f;
    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    // A projection with fewer pairs is dropped; never below 3.
    int32_t m_nMinPairs = 3;
    bool m_bLog = false;
    std::vector<OneMatchRecord> m_vRecords;
    std::vector<OnePart> m_vParts;
    // Row r, column c: object r's samples projected onto object c.
    CStorePtrMatrix<ProjMatrixElement> m_Projections;
    // Row r, column c: the radius for projecting onto object c.
    CStoreMatrix<float> m_SearchRadii;

private:
    // Scratch of the normal estimates.
    std::vector<CORVAPt*> m_vNeighbours;
    CCalcFitPlane m_PlaneFit;
};

// The two clouds of a pre-registration by corresponding points: part 0 the
// destination (held fixed), part 1 the source; one pair element at row 1,
// column 0, coordinates minus the mean of all points.
class CFixPtMatchingData : public CORVABase {
public:
    CFixPtMatchingData();
    ~CFixPtMatchingData() override;
    CFixPtMatchingData(const CFixPtMatchingData&) = delete;
    CFixPtMatchingData& operator=(const CFixPtMatchingData&) = delete;

    void Prepare(const CObjPtCloud& source, const CObjPtCloud& destination, int32_t log);
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPairMatrix() { return m_PairMatrix; }
    // The source's transform from the adjustment's 6 parameters: 12 floats,
    // the rotation column by column, then t = (θ0, θ1, θ2) + c − R·c.
    void GetTransform(const CMathFloatVector& parameters, float* out) const;

    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nLog = 0;
    CStorePtrMatrix<CORVAMatchMatrixElement> m_PairMatrix;
};
