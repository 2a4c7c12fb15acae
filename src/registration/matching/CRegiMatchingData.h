#pragma once
// Working data of one registration of measured objects onto a nominal: one
// record per measured object with its random sample points (kept at their
// current, registered position) and the rigid transform accumulated since
// preparation, and the pairs of the last correspondence search in a pair
// matrix of (n + 1) x (n + 1) parts (part 0 the nominal, part i + 1 record i;
// the pairs of record i at row i + 1, column 0: first the nominal feet,
// second the sample points, each coordinate minus the nominal's box centre).
//
// Transforms map measured coordinates into nominal ones, x' = R·x + t;
// GetTransforms hands out 12 floats per record, the columns of R, then t.
//
// A nominal point cloud is searched through its cached point grid; each
// sample pairs with its foot on the tangent plane of its nearest nominal
// point. The normals of those planes are estimated here from the nominal's
// own points (radius 3.5 x its spacing, the first time a point serves) and
// kept in this object's per-point store: the nominal's points, normals and
// tags are never written, so a run leaves the document's cloud as it was.
// A nominal mesh is searched through its cached mesh grid; only feet inside
// a triangle (not on an edge or corner) pair. The searches of a record run
// on all processors from 64 samples on; the pairs keep the sample order, so
// the results do not depend on the thread count.
//
// The nominal's caches (grids, spacing, bounding box) are filled as needed;
// the nominal must not change while the data lives. Stack object of one run,
// user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CMathFloatMatrix;
class CMathFloatVector;
class CObjPtCloud;
class CORVAObject;

class CRegiMatchingData : public CORVABase {
public:
    class OneMatchRecord {
    public:
        OneMatchRecord();
        virtual ~OneMatchRecord();
        OneMatchRecord(OneMatchRecord&&) noexcept;
        OneMatchRecord& operator=(OneMatchRecord&&) noexcept;

        std::unique_ptr<CObjPtCloud> m_pSample;
        // Average point distance of a measured cloud, mean edge length of a
        // measured mesh (mm); -1 until prepared.
        float m_fSpacing = -1.0f;
        std::unique_ptr<CMathFloatMatrix> m_pRotation;      // 3 x 3
        std::unique_ptr<CMathFloatVector> m_pTranslation;   // 3
    };

    CRegiMatchingData();
    ~CRegiMatchingData() override;
    CRegiMatchingData(const CRegiMatchingData&) = delete;
    CRegiMatchingData& operator=(const CRegiMatchingData&) = delete;

    // One record per measured object (clouds and meshes get a random sample
    // of sampleCount points; other kinds none), the centre, and the search
    // structure of the nominal (a cloud or a mesh).
    void Prepare(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, int sampleCount, int minimumPairs,
                 bool log);
    // One record of the given spacing without a sample (SetSampleCloud gives
    // it one); the stopwatch line is written whatever the log flag.
    void PrepareSingle(CORVAObject* nominal, float spacing, int minimumPairs, bool log);
    // Radius of record i = its spacing x factor.
    void SetSearchRadii(float factor);
    // The pairs of every record into the pair matrix; the total number of
    // pairs of the records that reached the minimum, or -1 when that is 0.
    int FindCorrespondences();
    // The pairs of one record, appended to the two lists (x, y, z each, in
    // sample order); true when they reach the minimum.
    bool FindPairs(int record, std::vector<float>& measured, std::vector<float>& nominal);
    // Six parameters per record (tx, ty, tz, ax, ay, az; turning about the
    // centre): moves the sample positions and accumulates the transform.
    void ApplyUpdate(const CMathFloatVector& parameters);
    // 12 floats per record.
    void GetTransforms(float* out) const;
    CStorePtrMatrix<CORVAMatchMatrixElement>& GetPairMatrix() { return m_PairMatrix; }
    // Record 0's sample becomes a copy of the cloud, its transform the identity.
    void SetSampleCloud(const CObjPtCloud& cloud);
    // Marker points of every sample (colour index = record index), then a redraw.
    void ShowSamplePoints();
    // first = nominal coordinates - centre, second = measured - centre.
    void CopyCentredCoordinates(const std::vector<float>& nominal, const std::vector<float>& measured,
                                CORVAMatchMatrixElement& element) const;
    // t := t + c - R·c (R column-major 3 x 3).
    void ShiftTranslationToCentre(const float* R, float* t) const;

    int GetNumRecords() const { return static_cast<int>(m_vRecords.size()); }
    const OneMatchRecord& GetRecord(int i) const { return m_vRecords[static_cast<size_t>(i)]; }
    float GetSearchRadius(int i) const { return m_vSearchRadii[static_cast<size_t>(i)]; }
    int GetMinimumPairs() const { return m_nMinimumPairs; }
    const float* GetCentre() const { return m_fCentre; }

    float m_fNormalRadius = 0.0f;
    float m_fFootLimit = 0.0f;

private:
    void ResetRecords(int count);
    void PrepareNominal(CORVAObject* nominal);
    bool FindPairsOnCloud(const OneMatchRecord& record, float radius, std::vector<float>& measured,
                          std::vector<float>& nominal);
    bool FindPairsOnMesh(OneMatchRecord& record, int index, float radius, std::vector<float>& measured,
                         std::vector<float>& nominal);

    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    int m_nMinimumPairs = 3;
    bool m_bLog = false;
    std::vector<OneMatchRecord> m_vRecords;
    CORVAObject* m_pNominal = nullptr;
    CStorePtrMatrix<CORVAMatchMatrixElement> m_PairMatrix;
    std::vector<float> m_vSearchRadii;

    // Normals estimated at nominal cloud points, three floats per point, and
    // the state of each point: 0 not estimated yet, 2 queued for estimation
    // within a search, 1 estimated, -1 too few neighbours or a failed fit
    // (no pair through that point).
    std::vector<float> m_vNominalNormals;
    std::vector<int8_t> m_vNormalState;
    // Per record and sample: the nominal triangle of the last search (-1
    // none), the start of the next search of that sample.
    std::vector<std::vector<int32_t>> m_vTriangleHints;
};
