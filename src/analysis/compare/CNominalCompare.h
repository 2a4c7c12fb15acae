#pragma once
// Signed distances of measured data to nominal geometry: the comparison state
// and the distance computation that both compare tools run once when they
// open (CCompareNewDlg and CComparePointSTLDlg hold one each and forward their
// ComputeDistances to it). For every point of each measured object (kind 17
// indexed cloud, kind 1 cloud, kind 2 mesh by its vertices) it stores one
// value in mm, positive on the side the nominal normals face, within the
// search radius R.
//
// Value encoding of a distance list: every entry starts at R + 2 and an entry
// greater than R + 1 has no value (no nominal element within R). Real values
// lie in [-R, R]; nominal cloud and quadric values in [0, R]. With several
// nominal elements within R the most negative value wins, and the statistics
// count every (point, element) pair that gave a value.
//
// Nominal groups, taken in this order whatever order the caller gave (order
// kept within a group): meshes (kind 2, two or more merged into one temporary
// mesh), cylinders (3), spheres (7), clouds (1, two or more merged), quadrics
// (13), planes (4); other kinds are ignored. Pairs that are computed:
//
//   measured \ nominal   mesh  cylinder  sphere  cloud  quadric  plane
//   17 indexed cloud     yes   yes       yes     -      -        -
//   1 point cloud        yes   yes       yes     yes    yes      yes
//   2 mesh vertices      yes   yes       yes     yes    -        yes
//
// Side effects on document objects: each measured object's tool index is its
// position in the measured list; a single nominal cloud has every point tag
// reset to 7 and the points used as nearest points get an estimated normal
// (tag 8); a single nominal mesh keeps its adjacency and grid cached.
//
// Threads: ComputeDistances runs on the user-interface thread and computes
// the values of one (measured object, nominal element) pair on the OpenMP
// team, each point writing its own slot; the entries and statistics are then
// updated on the calling thread in point order, so every result equals the
// one-thread run bit for bit. Nominal cloud normals are estimated once per
// cloud point: a thread claims a point by an atomic exchange on its tag.
// Progress is reported from OpenMP thread 0 only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAMeshTri;
class CObjPtCloud;
class CObjPointCloud;
class CObjTriMesh;

// The global statistics of one comparison. The sums and the count run over
// (point, nominal element) pairs.
struct CCompareStatistics {
    float maxPositive = 0.0f;   // largest value seen; stays 0 when none is positive
    float maxNegative = 0.0f;   // smallest value seen; stays 0 when none is negative
    double sumAbs = 0.0;        // sum of |d|
    int32_t count = 0;          // number of values
    double sumSquares = 0.0;    // sum of d²

    bool HasValues() const { return count > 0; }
    // sumAbs / count; 0 without values (callers that print show "n/a" then).
    double MeanAbsolute() const;
    // sqrt(|sumSquares| / count); 0 without values.
    double Rms() const;
    // Adds one value d.
    void Add(float d);
};

class CNominalCompare : public CORVABase {
public:
    // The one rule in which the two tools differ: the compare-with-nominal
    // tool gives no value where the foot on the nominal mesh lies on its
    // border (an edge without neighbour triangle), the scanner-data tool
    // accepts every foot.
    enum class BorderRule { RejectBorderFeet, AcceptAllFeet };

    // Foot location codes of the nominal-mesh search.
    enum FootRegion : int {
        FootInside = 0,
        FootEdgeAB = 1,
        FootEdgeBC = 2,
        FootEdgeCA = 3,
        FootCornerA = 4,
        FootCornerB = 5,
        FootCornerC = 6,
    };

    explicit CNominalCompare(BorderRule rule = BorderRule::RejectBorderFeet);
    ~CNominalCompare() override;
    CNominalCompare(const CNominalCompare&) = delete;
    CNominalCompare& operator=(const CNominalCompare&) = delete;

    // ---- input (set before ComputeDistances; none of the objects is owned) ----

    void SetMeasuredList(const std::vector<CORVAObject*>& measured) { m_vMeasured = measured; }
    void SetNominalList(const std::vector<CORVAObject*>& nominal) { m_vNominal = nominal; }
    // mm; the largest distance that counts.
    void SetSearchRadius(float radius) { m_fSearchRadius = radius; }
    const std::vector<CORVAObject*>& GetMeasuredList() const { return m_vMeasured; }
    const std::vector<CORVAObject*>& GetNominalList() const { return m_vNominal; }
    float GetSearchRadius() const { return m_fSearchRadius; }
    BorderRule GetBorderRule() const { return m_eBorderRule; }

    // ---- the computation ----

    // Builds and fills the distance lists and the statistics from the two
    // lists and R (wait cursor, status texts "Preparing data...",
    // "Calculating distances..." and "Ready", progress and log lines of each
    // mesh or cloud projection). Replaces the results of an earlier run.
    void ComputeDistances();

    // The projections of one measured object onto the prepared nominal mesh
    // (adjacency and grid built, border bits marked for RejectBorderFeet) and
    // onto the prepared nominal cloud (grid built at 3 x its average point
    // distance). Each updates the list's entries and the statistics, sets the
    // progress per mille and logs the timing and the counts.
    void ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjPointCloud& measured, float radius,
                                std::vector<float>& distances);
    void ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjPtCloud& measured, float radius,
                                std::vector<float>& distances);
    void ProjectOntoNominalMesh(CObjTriMesh& nominal, CObjTriMesh& measured, float radius,
                                std::vector<float>& distances);
    void ProjectOntoNominalCloud(CObjPtCloud& nominal, CObjPtCloud& measured, float radius,
                                 std::vector<float>& distances);
    void ProjectOntoNominalCloud(CObjPtCloud& nominal, CObjTriMesh& measured, float radius,
                                 std::vector<float>& distances);

    // Sizes the border bits to the mesh's vertex count and sets those of both
    // ends of every edge without neighbour triangle (builds the adjacency
    // when the mesh has none).
    void MarkNominalBorderVertices(CObjTriMesh& mesh);
    // Region 1-3 with both end vertices on the border, or 4-6 with the corner
    // on the border; region 0 never. Reads the bits of the last
    // MarkNominalBorderVertices.
    bool IsFootOnBorder(const CORVAMeshTri& triangle, int region) const;
    const std::vector<bool>& GetBorderBits() const { return m_vBorderBits; }

    // ---- results ----

    // One list per measured object, in list order: one float per point
    // pointer (kind 17), point record (kind 1) or vertex (kind 2); empty for
    // an object of another kind.
    const std::vector<std::vector<float>>& GetDistanceLists() const { return m_vDistanceLists; }
    // The list of measured object `index`, or null out of range.
    const std::vector<float>* GetDistanceList(int index) const;
    const CCompareStatistics& GetStatistics() const { return m_Statistics; }
    // Measured meshes compared so far (the scanner-data tool enables its
    // shading switch with it).
    int GetMeasuredMeshCount() const { return m_nMeasuredMeshes; }

    // True for an entry without value (greater than R + 1).
    static bool IsUndefined(float value, float radius) { return value > radius + 1.0f; }
    // The value every entry starts with.
    static float UndefinedValue(float radius) { return radius + 2.0f; }

    // Frees the distance lists, the border bits and the statistics.
    void Clear();

private:
    struct CProjectionCounts {
        int visited = 0;
        int found = 0;
    };

    void ComparePrimitive(const CORVAObject& nominal, const CORVAObject& measured, float radius,
                          std::vector<float>& distances);
    void MergeEntries(const std::vector<float>& values, std::vector<float>& distances);
    void LogProjection(int timer, int n, const CProjectionCounts& counts, float radius);
    template <class PointAt>
    void ProjectPointsOntoMesh(CObjTriMesh& nominal, int n, PointAt pointAt, float radius,
                               std::vector<float>& distances);
    template <class PointAt>
    void ProjectPointsOntoCloud(CObjPtCloud& nominal, int n, PointAt pointAt, float radius,
                                std::vector<float>& distances);

    BorderRule m_eBorderRule;
    std::vector<CORVAObject*> m_vMeasured;
    std::vector<CORVAObject*> m_vNominal;
    float m_fSearchRadius = 0.0f;
    std::vector<std::vector<float>> m_vDistanceLists;
    std::vector<bool> m_vBorderBits;
    CCompareStatistics m_Statistics;
    int m_nMeasuredMeshes = 0;
    // Values of the pair being computed (one slot per point, NaN: none).
    std::vector<float> m_vPairValues;
};
