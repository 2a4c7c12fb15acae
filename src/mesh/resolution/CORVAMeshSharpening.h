#pragma once
// Feature-preserving mesh filters. FilterMesh denoises in the two stages of
// Sun et al., "Fast and effective feature-preserving mesh denoising" (2007):
// each triangle normal is pulled, over several passes, towards a weighted mean
// of the normals of the triangles that share a vertex with it, where a
// neighbour counts with (n_i·n_j - cos θ)² and only while its normal lies
// within θ of the triangle's own (so with θ = π every neighbour counts, with a
// small θ the far side of a sharp crease does not); then the vertices move,
// over several passes, so that each triangle takes its filtered normal as far
// as the vertices allow (a least-squares move towards the planes through the
// triangles' centroids). The vertex update can also repair the needles, caps
// and fold-overs such moves leave.
//
// A stack object serves one operation on one mesh at a time: the members hold
// the neighbourhoods and the triangle flags from one step to the next.
//
// Marks on the mesh:
// - point tag: nonzero makes a vertex movable in UpdateVertices; FilterMesh
//   sets every tag of its result to 1;
// - point colour word: carried through unchanged, so that callers can find
//   each output vertex's input vertex by it;
// - triangle tag: 0 after FilterFaceNormals and after UpdateVertices;
// - triangle normal: the filtered (target) normal between the two stages.
//
// Threads: the neighbourhoods, the normal passes and the vertex passes run
// OpenMP loops whose bodies read the positions or normals of the pass before
// and write only their own element, so the result does not depend on the
// thread count. Progress (per mille) comes from OpenMP thread 0 (the calling
// thread) only, status texts and log lines from the calling thread outside
// the loops; the monitor's logging is off while they run. The repairs run on
// the calling thread between the passes.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CHalfEdge;
class CHalfEdgeVertex;
class CORVAHalfEdgeStructure;
class CORVAObject;
class CObjTriMesh;

class CORVAMeshSharpening : public CORVABase {
public:
    // The repairs of UpdateVertices: an edge shorter than NeedleRatio times
    // another edge of its triangle is collapsed; a triangle with an angle of
    // CapAngleRad (150°) or more has the edge opposite it flipped; two
    // neighbours whose normals differ by CapAngleRad or more are flipped.
    static constexpr float NeedleRatio = 0.1f;
    static constexpr float CapAngleRad = 2.6179938f;
    // Repairs run before the first vertex pass, every RepairInterval passes
    // after it and before the last.
    static constexpr int RepairInterval = 4;

    CORVAMeshSharpening();
    ~CORVAMeshSharpening() override;
    CORVAMeshSharpening(const CORVAMeshSharpening&) = delete;
    CORVAMeshSharpening& operator=(const CORVAMeshSharpening&) = delete;

    // The two-stage filter: result becomes a copy of source (source may be
    // result itself), its triangle normals are filtered with the angle
    // (radians) over normalPasses, every point tag is set to 1, and the
    // vertices are moved over vertexPasses, each by at most maxDisplacement
    // (mm) from the surface as it was (0 or less: no limit), without
    // repairs. Afterwards the result has its box, adjacency and normals
    // recomputed, its cached edge lengths and grid dropped. Vertices no
    // triangle uses are dropped; the others keep their colour words.
    // 0, or -1 when a stage failed (the result then holds the copy with the
    // normals the first stage reached) or the source has a corner outside
    // its points (the result then is the unchanged copy).
    int FilterMesh(const CObjTriMesh& source, float angle, int normalPasses, int vertexPasses, float maxDisplacement,
                   CObjTriMesh& result);

    // Filters the triangle normals in place over `passes` (0: unchanged).
    // Leaves each triangle's neighbourhood (the triangles sharing a vertex
    // with it, itself included) in the members and flags every triangle for
    // repair. 0; -1 when a pass failed or a corner lies outside the points.
    int FilterFaceNormals(CObjTriMesh& mesh, float angle, int passes);

    // Moves the vertices with a nonzero tag towards the planes of their
    // triangles' normals over `passes`, limited to maxDisplacement (mm, when
    // positive) from the surface as it was, repairing the flagged triangles
    // when `repair` is set; then rewrites the mesh from the half-edge
    // structure (vertices renumbered in order of first use, unused ones
    // dropped, triangles with tag 0 and their target normal, corners
    // rotated to b, c, a). A mesh without vertices or triangles stays as it
    // is, and so does one with a corner outside its points. 0; -1 when a pass
    // failed (the mesh is then unchanged).
    int UpdateVertices(CObjTriMesh& mesh, int passes, float maxDisplacement, bool repair);

    // Repair steps over a list of half-edges; each returns its count.
    // Collapses the half-edges shorter than `ratio` times another edge of
    // their triangle, in list order, where the link test allows it.
    int RemoveNeedles(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float ratio);
    // Flips the edge of each half-edge whose opposite corner has an angle of
    // at least `angle`; the half-edge's triangle then takes the target
    // normal of the triangle across it.
    int RemoveCaps(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float angle);
    // Flips each edge whose two triangles' normals make an angle of at least
    // `angle` and gives both new triangles the target normal of the
    // neighbour that agrees best with their new shape.
    int RemoveFoldOvers(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float angle);

    // ---- feature detection (CORVAMeshSharpening_Features.cpp) ----
    //
    // A feature triangle lies where the surface bends by more than an angle θ
    // within a search radius: some normal of its radius neighbourhood is θ/2
    // or more off the neighbourhood's mean normal, and two of them are θ or
    // more apart. After DetectFeatureFaces:
    // - m_faceFlags: 1 for the feature triangles (less those of feature parts
    //   dropped for their size), else 0;
    // - neighbourhood lists: the radius neighbourhood (itself first) of every
    //   triangle that passed the test, dropped parts included; an empty range
    //   for the others. Each triangle's range is read through its start and
    //   end; the ranges lie in index order;
    // - point tags: 2 for a vertex whose triangles are all feature triangles,
    //   1 for another corner of a feature triangle, 0 for the rest;
    // - triangle tags: 1 for the triangles that passed the test, else 0.
    // The test runs on all processors, each gathering with marks of its own
    // (never the triangle tags), and gives the same members and tags for
    // any thread count; the dropping of small parts and the classing of the
    // vertices run on the calling thread.

    // Radius in mm, angle in radians, minSize in triangles (compared as an
    // unsigned count: 0 drops no part, a negative value drops them all).
    // 0; -1 when the parallel pass failed or a corner lies outside the
    // points.
    int DetectFeatureFaces(CObjTriMesh& mesh, float radius, float angle, int minSize);
    // Flood over edge neighbours from `triangle`: a neighbour joins when it
    // does not face away from the triangle (dot of the normals >= 0) and one
    // of its corners or its centroid lies closer than sqrt(radius2) to the
    // triangle's centroid. A triangle is marked when it is taken from the
    // stack, so one pushed twice before its first visit is appended twice.
    // `centroids` holds 3 floats per triangle; `marks` (one byte per
    // triangle, all 0) are this gathering's own and come back 0. Needs the
    // mesh's adjacency tables (without them the list holds `triangle` only).
    void GatherNeighbourhood(const CObjTriMesh& mesh, int triangle, float radius2, const std::vector<float>& centroids,
                             std::vector<int32_t>& stack, std::vector<uint8_t>& marks, std::vector<int32_t>& out);
    // Smallest dot product of a listed normal with the normalised sum of the
    // listed normals (duplicates counted as often as listed); 1 for an empty
    // list or a zero sum.
    float MinDotToMeanNormal(const CObjTriMesh& mesh, const std::vector<int32_t>& list);
    // Smallest dot product of the normals of two entries; 1 below two.
    float MinPairwiseDot(const CObjTriMesh& mesh, const std::vector<int32_t>& list);
    // Appends the flagged triangles edge-connected to `triangle` through
    // flagged triangles whose tag is not 1, tagging them 1; nothing when
    // `triangle` is unflagged or tagged 1 already.
    void GatherFeaturePart(CObjTriMesh& mesh, int triangle, std::vector<int32_t>& stack, std::vector<int32_t>& out);
    // Evens out the vertices tagged 2 on the surface (10 passes in place,
    // CORVASmoother::SmoothMeshOnSurface); the other vertices stay. 0.
    int SmoothFeaturePoints(CObjTriMesh& mesh);

    // ---- feature normal sharpening (CORVAMeshSharpening_Features.cpp) ----
    //
    // The steps read the members as DetectFeatureFaces leaves them and give
    // the feature triangles target normals from the settled surface beside
    // them; UpdateVertices then moves the feature vertices onto them. Inside
    // FilterFeatureNormals and RectifyNormals a flag of 0 means settled; both
    // restore m_faceFlags at their end. Their queues keep each queued
    // triangle's entry index in its tag: afterwards a taken triangle's tag is
    // -1, a never queued one's -2. Each step returns -1 only when a corner
    // lies outside the points.

    // The edge neighbour a triangle takes its reference normal from: the
    // cheapest of its neighbours in edge order (cost 1 for a flagged one,
    // else (1 - n_i·n_t) / 2; ties go to the earlier edge). The cost, or -1
    // (neighbour -1) without edge neighbours.
    float BestNeighbour(CObjTriMesh& mesh, int triangle, int& neighbour);
    // Feature triangles, cheapest first, take the (n_j·ref - cos θ)²-weighted
    // mean of the settled normals n_j of their neighbourhood, ref being their
    // best neighbour's normal.
    int FilterFeatureNormals(CObjTriMesh& mesh, float angle);
    // One triangle's replacement in FilterFeatureNormals: true when a
    // settled neighbour counted and the normal was replaced.
    bool FilterFeatureNormal(CObjTriMesh& mesh, int triangle, int source, float cosAngle);
    // Two or more edge neighbours whose normals make a dot below cosAngle.
    bool IsIrregular(CObjTriMesh& mesh, int triangle, float cosAngle);
    // The key of RectifyNormals: 1 - n_src·n_t with src the best neighbour;
    // false (nothing written) without a neighbour or for a negative key.
    bool RectifyKey(CObjTriMesh& mesh, int triangle, int& source, double& key);
    // Irregular feature triangles, least turn first, take their best
    // neighbour's normal; one that has become regular by its turn stays.
    int RectifyNormals(CObjTriMesh& mesh, float angle);
    // Finds sharp-edge points (the corner nearest to each tested triangle's
    // centroid among its neighbours turned by θ or more) and averages, over
    // 10 passes, the normals of the triangles within filletDistance (mm) of
    // one around their corners. Nothing for a distance of 0 or less.
    int AverageFilletNormals(CObjTriMesh& mesh, float angle, float filletDistance);
    // Appends the triangles around the triangle's three corners, in corner
    // order, each once (the triangle itself among them): the averaging
    // neighbourhood of the fillet step.
    void GatherVertexRing(CObjTriMesh& mesh, int triangle, std::vector<int32_t>& out);
    // The whole sequence on a copy of source (which may be result): feature
    // detection, smoothing of the absolute feature points, the two normal
    // steps, the fillet step when filletDistance > 0, and the vertex update
    // of the feature corners with repairs and no limit; the result then has
    // its caches dropped and its box, adjacency and normals recomputed. 0;
    // -1 when the detection or the vertex update failed.
    int SharpenMesh(const CObjTriMesh& source, float radius, float angle, int minSize, float filletDistance,
                    int vertexPasses, CObjTriMesh& result);

    // ---- further variants (CORVAMeshSharpening_Variants.cpp) ----

    // The two-stage filter moving only the listed vertices (all without a
    // list), with no displacement limit and no timer. 0 or -1.
    int FilterMeshOnVertices(const CObjTriMesh& source, const std::vector<int32_t>* vertices, float angle,
                             int normalPasses, int vertexPasses, CObjTriMesh& result);
    // Tags the listed vertices 1 and the others 0 (every vertex 1 without a
    // list; indices outside the points are passed over), then
    // UpdateVertices without repairs.
    int UpdateListedVertices(CObjTriMesh& mesh, int passes, float maxDisplacement,
                             const std::vector<int32_t>* vertices);
    // Tags the corners of the triangles 1 and the other points 0, then
    // UpdateVertices without limit or repairs.
    int UpdateMeshVertices(CObjTriMesh& mesh, int passes);
    // Copy of source whose triangles tagged 1 get normals inpainted from the
    // others (InpaintMarkedNormals), then the triangles' corners moved to
    // them over vertexPasses. 0 or -1.
    int RepairMarkedNormals(const CObjTriMesh& source, int vertexPasses, CObjTriMesh& result);
    // The triangles tagged 1 on entry take, pass by pass from their resolved
    // rim inwards, the area-weighted mean normal of the resolved triangles
    // of their vertex ring (at most 30 passes, five after all are resolved).
    // Flags the marked triangles; triangle tags end 0. 0 (-1 for a corner
    // outside the points).
    int InpaintMarkedNormals(CObjTriMesh& mesh);
    // Appends the triangles within radius (mm) of the point, through the
    // mesh grid of 1.5 × the average edge length (triangles whose tag is not
    // 0 are not reported).
    void GatherTrianglesInRadius(CObjTriMesh& mesh, const float* point, float radius, std::vector<int32_t>& out);

    // ---- commands on the selection (CORVAMeshSharpening_Commands.cpp) ----
    //
    // Each asks for its parameters ("Keep old data" preset from the
    // keep-old-data setting) and after OK runs one undo step: every selected
    // mesh gets its result, added with the mesh as source (replaced unless
    // kept) and the source's display mode; other kinds of object are passed
    // over. A mesh a step failed on stays, with the message naming its place
    // in the selection (from 0). Cancel changes nothing and begins no undo
    // step.

    // "Sharpen mesh": SharpenMesh with the radius and the fillet size in
    // multiples of each mesh's average edge length; status "Sharpened",
    // failure "Error sharpening mesh <i>". Shows "Sharpening mesh..." with
    // progress on, "Ready" at the end.
    void OnSharpenMesh(const std::vector<CORVAObject*>& objects);
    // "Filter Meshes": FilterMesh with the tolerance as the displacement
    // limit; status "Filtered", failure "Error filtering mesh <i>". With
    // progress on it shows "Sharpening mesh..." and "Ready".
    void OnFilterMesh(const std::vector<CORVAObject*>& objects);

    // Neighbourhoods: triangle t's triangle indices are
    // m_neighbours[m_neighbourStart[t] .. m_neighbourEnd[t]).
    std::vector<int32_t> m_neighbours;
    std::vector<int32_t> m_neighbourStart;
    std::vector<int32_t> m_neighbourEnd;
    // One byte per triangle: nonzero where the vertex update may repair.
    std::vector<uint8_t> m_faceFlags;
    // Status texts (pane 0) and progress while set.
    bool m_showProgress = true;

private:
    void ShowStatus(const char* text);
    void ShowProgress(int permille);
    // m_faceFlags[t], 0 beyond its end.
    bool Flagged(size_t t) const { return t < m_faceFlags.size() && m_faceFlags[t] != 0; }
    // The neighbourhood range of t, empty when the lists were not made for
    // a mesh of `triangles` triangles.
    bool NeighbourRange(size_t t, size_t triangles, int32_t& begin, int32_t& end) const;
};
