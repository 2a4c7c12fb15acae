#pragma once
// The advancing-front mesher of point clouds: every cloud point can become a
// vertex, none is moved or created. Parts grow from seed triangles across the
// cloud; the front is worked through smallest front angle first (flat
// continuations before folds, edges without a candidate last), each front
// edge closed by the point that sees it under the largest angle, provided the
// smallest sphere through the new triangle holds no other point (a ball-pivot
// style empty-sphere test). One cloud gives one mesh on every run: all
// orders are fixed (seeds by point index, front by (angle, from, to), ties to
// the first point met in the grid's visiting order).
//
// The same front closes the borders a meshing leaves (CloseBorders), grows
// a mesh's borders over a sample cloud (PatchMeshWithCloud) and stitches
// meshes that lie side by side along x at the planes between them
// (MergeMeshList).
//
// Tags during and after MeshCloud: a cloud point's tag is -1 while free, the
// index of the mesh vertex made from it while its part grows, and -2 once
// used up (its part is finished, or it was a seed without any neighbour).
// A growing mesh vertex's tag is its vertex counter: the number of front
// edges at it (0: inside the mesh, it takes no further triangle). When a
// part is finished each of its vertices is tagged with its cloud index.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshTri;
class CORVACloudGrid;
class CORVAObject;

class CORVAMeshing : public CORVABase {
public:
    // The stitching of a mesh list searches within this many average edge
    // lengths of the first mesh and joins up to this angle (degrees) at the
    // base of its triangles.
    static constexpr float MergeDistanceFactor = 4.0f;
    static constexpr float MergeAngleLimitDeg = 120.0f;

    // Point tags of the cloud being meshed.
    static constexpr int32_t TagFree = -1;
    static constexpr int32_t TagUsedUp = -2;
    // Candidates of edge records.
    static constexpr int32_t NoCandidate = -1;   // searched, none found
    static constexpr int32_t NotSearched = -2;
    // Front angle (degrees) of an edge without a candidate.
    static constexpr int32_t AngleNone = 180;
    // Parts with fewer triangles are removed again.
    static constexpr int MinPartTriangles = 3;

    // The front-edge set: the ordered front the mesher works through, and a
    // table of directed edges chained per start point. Point indices are
    // indices of the cloud being meshed.
    //
    // A record describes the directed edge from the point whose chain holds
    // it to `target`. Its `mark` is the triangle code: t (0 or above) when
    // the directed edge belongs to output triangle t (an inner record), ~t
    // (below 0) when it is a front edge whose triangle t holds the reversed
    // edge. `opposite` is the edge's candidate point: an index, NoCandidate
    // or NotSearched. Inner records are made with NotSearched and AngleNone.
    // Records are named by their index in EdgeRecords: the vector grows, so
    // references die at the next insertion, indices never.
    class CEdges : public CORVABase {
    public:
        struct CRecord {
            int32_t target;
            int32_t opposite;
            int32_t mark;
            int32_t angle;
            int32_t next;   // next record of the same start point, -1 at the end
        };

        // A front edge from -> to with its candidate and triangle code; the
        // front is ordered by (angle, from, to), the smallest taken first.
        struct CFrontEntry {
            int32_t from;
            int32_t to;
            int32_t candidate;
            int32_t code;
            int32_t angle;
        };
        struct FrontOrder {
            bool operator()(const CFrontEntry& a, const CFrontEntry& b) const
            {
                if (a.angle != b.angle)
                    return a.angle < b.angle;
                if (a.from != b.from)
                    return a.from < b.from;
                return a.to < b.to;
            }
        };
        using Front = std::set<CFrontEntry, FrontOrder>;

        CEdges() = default;
        ~CEdges() override = default;

        // Empties the front, the triangle list and the records, sets one
        // head -1 per cloud point and reserves 7 records and 7 triangle-list
        // slots per point.
        void Reset(CObjPtCloud* cloud, CObjTriMesh* mesh);
        // Frees the front, the triangle list and the table.
        void Clear();

        // The record of the directed edge (v, w): the existing one with
        // inserted = 0 (the passed values ignored), else a new one
        // {w, opposite, mark, angle, -1} at the end of v's chain with
        // inserted = 1. Returns the record's index.
        int32_t FindOrAddEdge(int32_t v, int32_t w, int32_t opposite, int32_t mark, int32_t angle, uint8_t& inserted);
        // Index of the record (v, w), -1 when there is none.
        int32_t FindEdge(int32_t v, int32_t w) const;
        // The angle in whole degrees (halves away from zero) between the unit
        // normal of the cloud triangle (a, b, c) and the unit `direction`;
        // AngleNone when it cannot be computed (a position not finite).
        int32_t ComputeFrontAngle(int32_t a, int32_t b, int32_t c, const float* direction) const;

        // Enters the seed triangle t = (a, b, c): inner records for its
        // edges, front records and entries for their reversed edges with the
        // candidates hBA (b -> a), hCB (c -> b) and hAC (a -> c).
        void AddSeedTriangle(int32_t a, int32_t b, int32_t c, int32_t hBA, int32_t hCB, int32_t hAC, int32_t t);
        // Enters triangle t = (a, b, c) made on the front edge a -> b (already
        // taken from the front): a -> b becomes inner, b -> c and c -> a are
        // entered with AddEdge (candidates of c -> b and a -> c).
        void AddTriangle(int32_t a, int32_t b, int32_t c, int32_t hCB, int32_t hAC, int32_t t);
        // The edge i -> j of triangle t with unit normal n: a new edge opens
        // its reversed edge j -> i on the front with candidate h; an edge
        // that was a front edge the other way round closes.
        void AddEdge(int32_t i, int32_t j, const float* n, int32_t h, int32_t t);
        // True when i has no record to j or that record is a front edge.
        bool IsFreeEdge(int32_t i, int32_t j) const;
        // Stores candidate h in the record i -> j and rekeys its front entry
        // (when the front holds one).
        void SetCandidate(int32_t i, int32_t j, int32_t h);
        // Takes back the records of the triangles of the list from index t
        // on (the front is not touched).
        void Rollback(int32_t t);

        // Vertex counter of a cloud point that is a mesh vertex: += delta;
        // nothing for a point that is not one.
        void AddToVertexCounter(int32_t point, int32_t delta);

        // ---- the ordered front ----
        bool FrontEmpty() const { return m_Front.empty(); }
        size_t FrontSize() const { return m_Front.size(); }
        // Inserts the entry unless one with its key is there already.
        void InsertFront(const CFrontEntry& entry);
        // Removes the entry with the key (angle, from, to); false when absent.
        bool RemoveFront(int32_t angle, int32_t from, int32_t to);
        // Takes the smallest entry off the front; false when it is empty.
        bool PopFront(CFrontEntry& entry);
        const Front& GetFront() const { return m_Front; }

        // Point indices, three per triangle entered since the last reset
        // (the mesher empties it at the start of every part).
        std::vector<int32_t> m_vTriangleList;
        std::vector<int32_t> EdgeHeads;
        std::vector<CRecord> EdgeRecords;
        // The entry found last by PopFront.
        CFrontEntry m_Cursor = {-1, -1, NoCandidate, 0, AngleNone};
        CObjPtCloud* m_pCloud = nullptr;
        CObjTriMesh* m_pMesh = nullptr;

    private:
        // Unit normal of the cloud triangle (a, b, c).
        void PointNormal(int32_t a, int32_t b, int32_t c, float* n) const;
        // Unlinks record `index` from v's chain.
        void Unlink(int32_t v, int32_t index);

        Front m_Front;
    };

    CORVAMeshing();
    ~CORVAMeshing() override;
    CORVAMeshing(const CORVAMeshing&) = delete;
    CORVAMeshing& operator=(const CORVAMeshing&) = delete;

    // Advancing-front meshing of `cloud` into `mesh` (emptied first): search
    // radius in mm (as a rule 4 x the average point distance), maximum angle
    // in radians (the limit of both base angles of every new triangle, as a
    // rule 120 degrees), relative radius > 0 searches a front edge's
    // candidate within relativeRadius x its length (cut to the search radius
    // when limitRadius is 1), postprocess 1 clears single-vertex connections
    // and closes the borders afterwards (CloseBorders), quiet 1 leaves out
    // the normals and summary lines, status and progress. Parts of fewer
    // than 3 triangles are removed. Returns 0 when the mesh has triangles
    // and points, else -1 with the mesh empty.
    // The cloud's tags are overwritten (see the file comment); its bounding
    // box is recomputed. Escape does not cancel it. Set m_bUseNormals and
    // m_fNormalThreshold before the call when the cloud carries normals.
    int MeshCloud(CObjPtCloud& cloud, float searchRadius, float maxAngle, float relativeRadius, int32_t limitRadius,
                  CObjTriMesh& mesh, int32_t postprocess, uint8_t quiet);

    // ---- the steps of MeshCloud, also used by the border closing ----

    // Grows one part from the seed point; adds nothing when it has no seed
    // triangle.
    void GrowPart(int32_t seed);
    // The seed triangle at p0 into tri (three point indices); false when
    // there is none (p0 is tagged -2 when it has no neighbour at all).
    bool SeedTriangle(int32_t p0, int32_t* tri, int32_t* candidates);
    // The candidate point of the front edge a -> b whose triangle behind it
    // has the unit normal N, or NoCandidate.
    int32_t FindCandidate(int32_t a, int32_t b, const float* N);
    // Appends the triangle (a, b, c) to the output mesh, making vertices of
    // the points that are none yet (vertex counter 2).
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    // Removes what was added since the point and triangle counts.
    void DeletePart(int32_t pointCount, int32_t triangleCount);
    // The cloud grid of the radius queries (set by MeshCloud).
    void SetGrid(CORVACloudGrid* grid) { m_pGrid = grid; }

    // ---- data (in the order the callers rely on) ----

    float m_fSearchRadius = -1.0f;     // mm
    float m_fMaxAngle = -1.0f;         // radians
    float m_fRelativeRadius = -1.0f;   // > 0: candidate radius relative to the edge length
    int32_t m_nLimitRadius = 0;        // 1: the relative radius is cut to the search radius
    // The cloud being meshed (the internal cloud during border closing and
    // patch meshing); not owned.
    CObjPtCloud* m_pCloud = nullptr;
    CObjTriMesh* m_pMesh = nullptr;
    CEdges m_Edges;
    // Cloud points that became mesh vertices since the last reset; drives
    // the progress value.
    int32_t m_nPointsAdded = 0;
    // Reused by every radius query.
    std::vector<CORVAPt*> m_vNeighbours;
    uint8_t m_bQuiet = 0;
    std::vector<CORVAPt*> m_vNeighbours2;
    // Working cloud of the border closing and patch meshing, made from mesh
    // vertices (and sample points).
    CObjPtCloud m_InternalCloud;
    // Deleted by the destructor when set.
    CORVAObject* m_pOwnedObject = nullptr;
    std::vector<int32_t> m_vScratch;
    // The front edge whose quick candidate search writes diagnostic lines;
    // -1 designates none.
    int32_t m_nTraceEdge[2] = {-1, -1};
    // 1: point normals take part in the candidate tests and the orientation
    // of seed triangles. Off in a new mesher.
    uint8_t m_bUseNormals = 0;
    // Least dot product between a point normal and a triangle normal that the
    // normal tests accept.
    float m_fNormalThreshold = 0.0f;
    // Progress range of the patch meshing, per mille.
    int32_t m_nProgressLow = 0;
    int32_t m_nProgressHigh = 100;

    // ---- border closing, patch meshing and stitching ----
    // (CORVAMeshing_Borders.cpp, CORVAMeshing_Patch.cpp, CORVAMeshing_Stitch.cpp)

    // Closes the border loops of the output mesh (m_pMesh) with the front
    // machinery, within the search radius and up to a straight angle; each
    // loop is logged "Border %d: %d points: " and "Filled" or "Not filled".
    // Point normals are not used (m_bUseNormals is left 0).
    void CloseBorders();
    // Binds the mesh as output and makes the internal cloud of its used
    // vertices the cloud being meshed (a vertex's tag holds its cloud index,
    // the cloud point's tag the vertex index); every edge of the mesh enters
    // the front set, so that its border edges are front edges.
    void InitFrontFromMesh(CObjTriMesh& mesh, float radius, float angle);
    // Fills one border loop (points tagged with the edge codes of the loop's
    // open edges), offering the extra points as new vertices. 0 when the
    // patch closes the loop exactly (its open edges are as many as the loop
    // has points); otherwise -1 with the mesh, the records and the internal
    // cloud as before the call.
    int FillBorder(CObjPtCloud& loop, CObjPtCloud& extra);
    // The fill candidate of the front edge a -> b (the triangle behind it
    // has the unit normal N): the point seeing the edge under the largest
    // angle (folded ones ranked below all others) whose triangle crosses no
    // mesh triangle nearby; NoCandidate when there is none.
    int32_t FindFillCandidate(int32_t a, int32_t b, const float* N);
    // The point seeing the edge under the largest angle, without the
    // empty-sphere and crossing tests; NoCandidate when there is none.
    int32_t FindQuickCandidate(int32_t a, int32_t b, const float* n);
    // target = the output mesh's triangles from index `first` on, with their
    // vertices once each; empty when there are none.
    void ExtractTrianglesFrom(int32_t first, CObjTriMesh& target);

    // Grows the open border of `mesh` over the samples into `output` (a copy
    // of the mesh plus the new triangles; output may be mesh): border edges
    // whose two ends have a border-cloud point within 0.001 x the average
    // point distance stay open; samples within half an average edge length
    // of an open edge, and with exclude 1 those whose nearest mesh feature
    // is not on the border, are not used. Search radius in mm, angle in
    // radians; use normals, the normal threshold and the progress range are
    // set by the caller. Returns 0; -1, with everything untouched, for a
    // mesh with a corner outside its points. Escape at a progress step throws
    // CCancelException (output then holds the partial result). The samples'
    // tags end -2 (not used) or -1 (offered).
    int PatchMeshWithCloud(CObjTriMesh& mesh, CObjPtCloud& samples, int32_t exclude, CObjPtCloud& border, float radius,
                           float maxAngle, CObjTriMesh& output);
    // The preparation of PatchMeshWithCloud, with its progress from `from`
    // to `to` (fractions of the bar).
    void InitPatchFront(CObjTriMesh& mesh, CObjPtCloud& samples, int32_t exclude, CObjPtCloud& border,
                        CObjTriMesh& output, float from, float to);

    // The meshes merged into out and stitched at the planes halfway between
    // the sorted lower and the sorted upper x ends of their bounding boxes,
    // within 4 x the first mesh's average edge length, up to 120 degrees.
    // 0; -1 (out untouched) for an empty list or a mesh that cannot be
    // merged (a corner outside its points).
    int MergeMeshList(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out);
    // Merges the meshes into output, then joins the open borders near each
    // plane x = planes[i] with triangles between vertices that were already
    // on open edges. The merged vertices' tags end as border flags (1 on an
    // open edge of the merge, else 0). 0; -1 when the merge fails.
    int MergeMeshesAtNearPlanes(const std::vector<CObjTriMesh*>& meshes, const std::vector<float>& planes, float radius,
                                float maxAngle, CObjTriMesh& output);
    // zone = the merged triangles whose three vertices lie strictly within
    // 2 x the search radius of a plane in x (each copied once, for the first
    // such plane); map[i] = the merged index of zone vertex i.
    void ExtractPlaneZones(CObjTriMesh& merged, const std::vector<float>& planes, std::vector<int32_t>& map,
                           CObjTriMesh& zone);
    // The front of the stitching over the zone (m_pMesh) and its cloud
    // (m_pCloud): only vertices on open edges of the merged mesh may be used.
    void InitStitchFront(CObjTriMesh& merged, const std::vector<int32_t>& map);

    // Border closing and patch meshing: output vertex -> internal-cloud
    // index (-1 for a vertex no triangle uses); stitching: zone vertex ->
    // merged vertex.
    std::vector<int32_t> m_vVertexMap;
    // x of the separating planes of the last stitching.
    std::vector<float> m_vPlanePositions;

private:
    // The vertex counter of a cloud point that is a vertex of the output
    // mesh, -1 for a point that is none.
    int32_t VertexCounterOf(int32_t point) const;
    // Works through the front until it is empty, each front edge closed by
    // FindCandidate's point; beforeEntry (when set) runs before each entry.
    void AdvanceFront(const std::function<void()>& beforeEntry);
    // Progress of the patch meshing as a fraction of the bar; Escape throws
    // CCancelException.
    void ReportPatchProgress(float fraction);
    // For every open edge i -> j of the mesh (adjacency current) that
    // held(i, j) does not keep open: the candidate of the front record
    // j -> i (cloud indices through map, or the vertex indices without one)
    // is searched and the record's front entry rekeyed.
    void SearchOpenEdgeCandidates(CObjTriMesh& mesh, const std::vector<int32_t>* map,
                                  const std::function<bool(int32_t, int32_t)>& held);
    // Corners of tri whose tag is below 0 join the internal cloud (the copy
    // tagged with the vertex index, the vertex with the new cloud index).
    void AddCornersToInternalCloud(CObjTriMesh& mesh, const CORVAMeshTri& tri);
    // Every vertex tag = the number of open edges at the vertex.
    void CountOpenEdgesOnVertexTags(CObjTriMesh& mesh);
    // Unless a record a -> b says the edge was searched without result:
    // fills m_vNeighbours with the points within the search radius of the
    // edge's middle and D, K with the half-space D . q >= K on the open side
    // of the edge (the triangle behind it has the unit normal n).
    bool BeginCandidateSearch(int32_t a, int32_t b, const float* n, float* D, float& K);

    // Vertices whose counter the last fill may have left above 0; all other
    // counters are 0 while m_bFillCountersClean is set.
    std::vector<int32_t> m_vFillTouched;
    bool m_bFillCountersClean = false;
    // Set while a fill searches its loop's first candidates: the counter of
    // a vertex then reads as its cloud index, as if each vertex tag held it.
    bool m_bCountersAreCloudIndices = false;

    // Parts started since the last reset (deleted parts count too).
    int32_t m_nPartNumber = 0;
    CORVACloudGrid* m_pGrid = nullptr;
    // Cloud points made vertices by the part growing now.
    std::vector<int32_t> m_vPartPoints;
};
