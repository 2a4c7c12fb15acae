#pragma once
// The undercut analyser: which regions of a scanned model a tray seated and
// withdrawn along one direction cannot reach, how deep they are, the best
// insertion direction, their removal, and the 2.5-D hull surfaces these need.
//
// Direction convention: d is a unit vector from the model toward the side the
// tray comes from; the tray is withdrawn along +d. A surface point is free
// when it can be seen from far away along +d. Callers that turn the model so
// that the insertion direction becomes +z pass d = (0, 0, 1).
//
// Create one analyser on the stack for one operation, on the user-interface
// thread. Each entry overwrites the analysed mesh, the directions and the
// work cloud; the work cloud's tags then hold the classification of the last
// call.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshTri;
class CORVAObject;
class CORVAPt;

class CORVAUndercuts : public CORVABase {
public:
    CORVAUndercuts();
    ~CORVAUndercuts() override;
    CORVAUndercuts(const CORVAUndercuts&) = delete;
    CORVAUndercuts& operator=(const CORVAUndercuts&) = delete;

    // The boundary loop of `mesh` with the most points (the first of equal
    // ones) into `border`; each point's tag is the edge id 3·t + k of the
    // border edge that starts there. 0, or -1 when the mesh has no loop.
    int GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& border);

    // --- undercut analysis: classification, depths and classes ---
    // Depth of every vertex of `mesh` below its hull seen along d: 0 free,
    // else minus the depth, averaged over the undercut vertices within twice
    // the mean edge. `depths` gets one value per vertex; `largestBorderDepth`
    // the largest |depth| under the longest border (0 below 10 points). The
    // mesh keeps its vertices and tags and gains a triangle grid and edge
    // tables. 0; -1 with `depths` and the work cloud's tags untouched when
    // the hull cannot be built or is empty.
    int ShowUndercuts(CObjTriMesh& mesh, const float* d, std::vector<float>& depths, float& largestBorderDepth);
    // Classes of a copy turned so that d becomes +z: 0 free, 1 facing away
    // from d, 2 shadowed along d; no growing, no hull. 0.
    int ComputeUndercutPercentage(CObjTriMesh& mesh, const float* d, std::vector<float>& classes);
    // `result` = the mesh without the triangles that touch an undercut vertex
    // (their tags become -1, the others 0). 0.
    int ComputeUndercuts(CObjTriMesh& mesh, const float* d, CObjTriMesh& result);
    // Tags of `cloud` (the mesh's vertices): 0 free or near an exclusion
    // segment of "SegInfoCld", -1 facing away from d, -2 shadowed along d.
    // The mesh's triangle grid must exist. Returns the undercut share (0 for
    // no vertices); throws CCancelException when the loop failed.
    float MarkUndercutPoints(CObjTriMesh& mesh, CObjPtCloud& cloud, const float* d);
    // Every vertex of a triangle with a marked vertex becomes -2.
    void GrowUndercutMarks(CObjTriMesh& mesh, CObjPtCloud& cloud);
    // Depths of the marked points of `cloud` below `hull`, smoothed once.
    void ComputeHullDistances(CObjPtCloud& cloud, CObjTriMesh& hull, std::vector<float>& depths);
    // One simultaneous pass: each point's first normal component becomes the
    // mean (or median) of those within `radius`; the others are cleared.
    // SmoothCloudValuesMean needs the cloud grid of cell 1.1 x radius.
    void SmoothCloudValuesMean(CObjPtCloud& cloud, float radius);
    void SmoothCloudValues(CObjPtCloud& cloud, float radius);
    void SmoothCloudValuesMedian(CObjPtCloud& cloud, float radius);
    // The largest |value| at the vertices under the border's points; 0 for
    // fewer than 10 points.
    float MaxDistanceAtLongestBorder(CObjTriMesh& mesh, const std::vector<float>& values, CObjPtCloud& border);
    // ShowUndercuts of a copy of `object` turned so that d becomes +z.
    int ShowUndercutsForDirection(CObjTriMesh& object, const float* d, std::vector<float>& depths,
                                  float& largestBorderDepth);
    // The start of every analysis entry: `mesh` becomes the analysed mesh,
    // d and -d the directions, the mesh's triangle grid is built at its mean
    // edge length (returned) and its vertices fill the emptied work cloud.
    float StartAnalysis(CObjTriMesh& mesh, const float* d);
    // Hull variants that no command reaches, both over the border-hull
    // samples (SampleBorderHull) and without growing the marks; -1 when the
    // mesh has no boundary loop. The meshed one meshes the samples
    // (advancing front) and measures the signed distance to the nearest hull
    // triangle within 10; with `footPoints` it appends each foot point
    // (tag = vertex index) and draws a marker line to it. It adds the hull
    // (hidden, status "Hull") and returns -1 when the samples give no mesh.
    // The sampled one measures from the tangent plane of the nearest sample
    // within 10 and adds the samples (hidden, status "Hull").
    int ShowUndercutsMeshedHull(CObjTriMesh& mesh, const float* d, std::vector<float>& depths,
                                CObjPtCloud* footPoints = nullptr);
    int ShowUndercutsSampledHull(CObjTriMesh& mesh, const float* d, std::vector<float>& depths);
    // The hull variants' start: StartAnalysis (timed as "Preparation"), then
    // the mesh's longest border; GetLongestBorder's status.
    int StartHullAnalysis(CObjTriMesh& mesh, const float* d, CObjPtCloud& border);
    // Commands that no menu sends, on the selection and the view direction:
    // the depths of the first selected mesh (with a "Direction" line) or its
    // classes in the per-point value display, and every selected mesh
    // without its undercut triangles.
    void ShowUndercutsCommand(const std::vector<CORVAObject*>& selection);
    void ShowUndercutClassesCommand(const std::vector<CORVAObject*>& selection);
    void DeleteUndercutTrianglesCommand(const std::vector<CORVAObject*>& selection);
    // The cloud as a temporary view cloud with a marker line from each point
    // p to p + n.
    void ShowCloudNormals(CObjPtCloud& cloud);
    // The regions of undercut triangles along d (no command reaches it):
    // the classification copied into the mesh's vertex tags, the triangles
    // with a marked vertex split into edge-connected regions, and along each
    // region's boundaries a curtain of marker triangles and lines projected
    // along -d onto the base plane (the mesh's minimum corner, normal +z)
    // where a boundary edge ends near a vertex facing away. `depths` becomes
    // one 0 per vertex. 0.
    int ShowUndercutRegions(CObjTriMesh& mesh, const float* d, std::vector<float>& depths);
    // Splits the region's single-vertex connections and draws the curtain of
    // each of its boundaries; the number of boundaries.
    int ShowRegionBounds(CObjTriMesh& region);
    // The curtain of one boundary loop of `region` (points tagged with edge
    // codes); the number of edges drawn.
    int ShowBoundCurtain(CObjTriMesh& region, CObjPtCloud& bound);

    // --- optimal insertion direction ---

    // One scored candidate direction: tilt angles a, b (radians; the direction
    // is (sin a, cos a sin b, cos a cos b)), score, undercut share and angle
    // to the symmetry direction (radians).
    struct CDirectionRecord {
        float a = 0.0f;
        float b = 0.0f;
        float score = 0.0f;
        float share = 0.0f;
        float angle = 0.0f;
    };

    // The insertion direction of `mesh` with the least undercut share near
    // its symmetry axis, sampled at `resolution` mm, into `result`. Mode 1
    // searches the mesh as it lies; other modes first turn a copy so that its
    // mean sample normal is +z (a closed mesh, whose normals sum to zero, is
    // searched unturned). 0; -1 with `result` untouched when no direction can
    // be found (no samples, a classification that failed). Throws nothing.
    int FindOptimalDirection(CObjTriMesh& mesh, float resolution, int mode, float* result);
    // The raw then fine grid search; `result` is (0, 0, 1) until the search
    // sets it. 0; throws CCancelException when a classification fails.
    int SearchOptimalDirection(CObjTriMesh& mesh, float resolution, float* result);
    // Normal of the plane through the sample normals steeper than 60° to +z,
    // turned to z >= 0; +z when fewer than 3 qualify.
    void FindSymmetryDirection(CObjPtCloud& samples, float* symmetry);
    // Scores every direction of the grid (radians) and appends its record in
    // evaluation order (a outer, b inner).
    void ScoreDirectionGrid(CObjTriMesh& mesh, CObjPtCloud& samples, float lower1, float centre1, float upper1,
                            float lower2, float centre2, float upper2, float step, const float* symmetry, int type,
                            std::vector<CDirectionRecord>& records);
    // The record of the smallest score; of equal scores the first. Null for
    // no records.
    static const CDirectionRecord* BestDirectionRecord(const std::vector<CDirectionRecord>& records);
    // 2 for flat, 1 for steep walls, else 0, from the share of the samples
    // steeper than 45° to `direction` that are steeper than 85° (0 when no
    // sample is steeper than 45°).
    int ClassifySteepness(CObjPtCloud& cloud, const float* direction);
    // `target` becomes `source` turned about its centre so that `direction`
    // becomes +z; p1 and p2 are turned with it in place.
    void AlignCopyToDirection(float* p1, float* p2, const float* direction, CObjTriMesh& source, CObjTriMesh& target);
    // "Find Optimal Direction" on the selection (no menu sends it): for every
    // mesh a line along its direction through its centre, optionally a copy
    // turned so that the direction is +z.
    void OptimalDirectionCommand(const std::vector<CORVAObject*>& objects);

    // --- undercut removal ---

    // The blocked-out form of `mesh` for d (callers turn the mesh so that d is
    // +z): triangles facing away from d or shadowed are cut away and the gap
    // to the 2.5-D hull is re-meshed from hull samples `spacing` mm apart into
    // `result`. Changes the mesh's tags and snaps border vertices by at most
    // 0.04 onto the hull. 0, or -1 when the re-meshing fails or any step
    // throws; `largestDistance` is the largest distance of the longest border
    // from the hull (0 below 10 border points).
    int RemoveUndercuts(CObjTriMesh& mesh, const float* d, float spacing, CObjTriMesh& result, float& largestDistance);
    // Tags triangles -1 (faces away from d) or 0 and vertices -1, -2, 1 or 0
    // (see the removal's tag table); returns (normal + shadow count) divided
    // by the triangle count. Throws CCancelException when the loop fails.
    float MarkUndercutTriangles(CObjTriMesh& mesh, const float* d);
    // Every vertex that starts a border edge, once, tag = its index.
    void CollectBorderPoints(CObjTriMesh& mesh, CObjPtCloud& cloud);
    // Labels the parts of the triangles not tagged -1 (0, 1, ...) and tags -1
    // every part of fewer than `minimum` triangles.
    void RemoveSmallKeptParts(CObjTriMesh& mesh, int minimum);
    // Gives `label` to the unvisited (-2) part reached from the stack.
    void FloodFillPart(CObjTriMesh& mesh, int label, std::vector<CORVAMeshTri*>& stack);
    // Keeps removed triangles at the longest border whose corners lie within
    // 0.04 of the hull samples' tangent planes (moving them onto the planes);
    // returns the largest border distance from the hull.
    float SnapBorderTrianglesToHull(CObjTriMesh& mesh, CObjPtCloud& hullSamples, CObjPtCloud& border);
    // Moves hull samples that lie under the kept surface (seen along +z) to
    // the xy position of the nearest border point above them.
    void CorrectHull(CObjTriMesh& kept, CObjPtCloud& hullSamples, float spacing);
    // The same move, after CorrectHull, for the samples with no kept surface
    // above them but kept surface more than `spacing` below: they stand off a
    // steep kept wall, and the patch meshed through them would hang over it.
    void CorrectHullAboveKeptSurface(CObjTriMesh& kept, CObjPtCloud& hullSamples, float spacing);
    // RemoveUndercuts on a copy of `object` turned so that d is +z; the result
    // is turned back.
    int RemoveUndercutsForDirection(CObjTriMesh& object, const float* d, float spacing, CObjTriMesh& result,
                                    float& largestDistance);
    // The simpler removal that no command of the program reaches: the hull is
    // the border-hull samples at pitch factor 0.25 without the correction, the
    // re-meshing radius twice the mean edge; the samples go into the document
    // as a hidden cloud "Hull". -1 when the mesh has no boundary, the
    // re-meshing fails or any step throws.
    int RemoveUndercutsSimple(CObjTriMesh& mesh, const float* d, CObjTriMesh& result, float& largestDistance);
    // RemoveUndercutsSimple of a turned copy named like `object`; the result
    // is turned back.
    int RemoveUndercutsSimpleForDirection(CObjTriMesh& object, const float* d, CObjTriMesh& result,
                                          float& largestDistance);
    // "Remove Undercuts" on the selected meshes along the view direction (no
    // menu sends it), with the simple removal.
    void RemoveUndercutsCommand(const std::vector<CORVAObject*>& objects);

    // --- 2.5-D height fields and remeshing ---
    // The hull visible from above of a mesh turned so that the insertion
    // direction is +z: rays along `rayDirection` (callers pass (0, 0, -1))
    // from the plane z = zmax of the mesh's box, one per cell of a grid of
    // pitch `pitch` (mm) beginning one pitch before xmin and ymin; accepted
    // hits (first hit on a triangle facing the ray) become a pixel cloud
    // tagged row x 65536 + column, which is triangulated into `out` facing
    // against the rays. A pitch not above 0, or a raster of more than 65535
    // columns or rows, is refused with -1 and `out` unchanged.

    // One ray per cell; with `rimPass`, empty cells beside a hit get a rim
    // point at the height of the nearest point of `border` (more than 10
    // points), else at zmin. 0; -1 for a null border, a refused raster or a
    // failed ray loop (then silently, nothing rethrown).
    int BuildHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection,
                         CObjPtCloud* border, bool rimPass);
    // Only the coarse cells that the mesh's border edges cross, each cast by
    // 6 x 6 rays at a fifth of the pitch, with rim points beside the hits.
    // 0; -1 for a null border or a refused raster; throws CCancelException
    // when a ray loop failed.
    int BuildBorderBandHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection,
                                   CObjPtCloud* border);
    // Appends x, y of the first and of the second vertex of every border edge
    // of the mesh without its deleted triangles (and, with the border-patch
    // flag, of the mesh itself).
    void CollectBorderSegments(CObjTriMesh& mesh, std::vector<float>& segments);
    // Appends column, row of every cell of the columns x rows grid (origin,
    // pitch) that a segment (four floats each) crosses, each cell once, in
    // row-major order. Throws CCancelException when the loop failed.
    void SelectBorderCells(int columns, int rows, float originX, float originY, float pitch,
                           const std::vector<float>& segments, std::vector<int32_t>& cells);
    // Appends column, row of the cells a 2-D walk from `start` to `end` (xy
    // of each) passes; a zero-length segment appends nothing.
    void TraverseGridCells(int columns, int rows, float originX, float originY, float pitch, const float* start,
                           const float* end, std::vector<int32_t>& cells);
    // One ray per cell taking the first hit whatever its facing; with mode
    // 1 a missed ray takes the floor plane z = zmin. 0; -1 for a refused
    // raster.
    int BuildCompleteHeightField(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection, int mode);
    // The object's 2.5-D version seen along `viewDirection` (toward the
    // eye): turned so that it looks down +z, hull built (mode 1: complete
    // region, else the height field over its longest border without rim),
    // turned back. Without a border `out` stays empty.
    void Remesh25D(CObjTriMesh& object, CObjTriMesh& out, float pitch, const float* viewDirection, int mode);
    // BuildHeightField over the mesh's longest border without rim pass; -1
    // when the mesh has no border.
    int RemeshFromLongestBorder(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection);
    // Whether the left, right, lower or upper neighbour of (column, row),
    // clamped into the grid, has mark 1 (marks row-major).
    static bool HasMarkedNeighbour(const std::vector<int32_t>& marks, int column, int row, int columns, int rows);
    // Where the hull's own border strays from the mesh's `border` (more than
    // 0.05 mm away, or running the other way), runs of at least four such
    // points get small vertical height-field patches cast sideways, merged
    // into the hull after the hull vertices (whose count becomes the
    // kept-vertex count) with the hull trimmed under them. 0; -1, hull
    // unchanged, when there is nothing to patch. Runs only with the
    // border-patch flag.
    int PatchHullBorder(CObjTriMesh& mesh, float pitch, CObjPtCloud& border, CObjTriMesh& hull);
    // A height field on the vertical rectangle (centre, horizontal unit
    // direction, horizontal unit normal, width, height) seen along -normal
    // from 1 mm in front of it; no column reaches deeper than its first hit.
    void BuildHeightFieldPatch(CObjTriMesh& mesh, const float* centre, const float* direction, const float* normal,
                               float width, float height, float pitch, CObjTriMesh& out);
    // The largest distance from a border point on a deleted triangle (tag
    // -1) of `mesh` to the hull, then those triangles' corners snapped onto
    // the hull where within 0.04 mm (the triangle's tag 0 again when all
    // three were).
    float SnapDeletedBorderTriangles(CObjTriMesh& mesh, CObjTriMesh& hull, CObjPtCloud& border);
    // "Remesh 2.5D" on the selected meshes: asks the grid resolution and
    // the mode, then adds each mesh's 2.5-D version seen along the active
    // view's direction (status "Remeshed", display mode 6), also when it
    // stays empty. Other objects are passed over.
    void OnRemesh25D(const std::vector<CORVAObject*>& objects);

    // --- 2.5-D smoothing ---
    // Takes the staircase out of a hull's walls: `output` becomes a copy of
    // `input` in which every vertex of a triangle with |nz| <= 0.05 moves
    // toward the mean of the wall vertices within 5 x pitch in xy and 15 x
    // pitch in z, by at most 0.5 x pitch in xy. With a kept-vertex count of
    // 0 or more only vertices below it move. The input's vertex tags end as
    // wall marks (1 wall, 0 other). 0; throws CCancelException when the loop
    // failed.
    int Smooth25D(CObjTriMesh& input, float pitch, CObjTriMesh& output);
    // Hulls of the analysed mesh (m_pMesh) at the factor pitch (mean edge x
    // pitch factor) or at `pitch`, smoothed at that pitch; the results of
    // the height field (-1 for a null border).
    int BuildBorderHull(CObjTriMesh& output, CObjPtCloud* border);
    int BuildRimmedHull(CObjTriMesh& output, CObjPtCloud* border);
    int BuildBorderHullAtPitch(CObjTriMesh& output, CObjPtCloud* border, float pitch);
    // The border hull sampled normal-aware at half the mean edge, or at
    // `pitch`, into `output`.
    int SampleBorderHull(CObjPtCloud& output, CObjPtCloud* border);
    // The border hull's samples meshed by the cloud mesher (radius 4 x their
    // spacing, 120 degrees); the mesher's result.
    int MeshBorderHullSamples(CObjTriMesh& output, CObjPtCloud* border);
    int SampleBorderHullAtPitch(CObjPtCloud& output, CObjPtCloud* border, float pitch);
    // Laplacian smoothing with back-correction (HC, both weights 0) of the
    // input cloud into `output`, each point held on the segment of length
    // 2 x largestMove centred on its input position along its input normal.
    // 0.
    int SmoothCloudNormalConstrained(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations,
                                     float largestMove);
    // "Smooth 2.5D": each selected mesh replaced by its 2.5-D smoothing at
    // its own mean edge length (status "Smoothed"); other objects are passed
    // over.
    void OnSmooth25D(const std::vector<CORVAObject*>& objects);

    // Read by the height fields; nothing sets it, so it stays 0.
    int32_t m_nBorderPatch = 0;
    // Set by every analysis entry; not owned.
    CObjTriMesh* m_pMesh = nullptr;
    // The analysed mesh's vertices in vertex order; each tag holds its
    // classification.
    CObjPtCloud m_WorkCloud;
    // d, and -d along which the height fields cast their rays.
    float m_fDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fRayDirection[3] = {0.0f, 0.0f, 0.0f};
    // Base plane of ShowUndercutRegions only: the minimum corner of the
    // mesh's bounding box and (0, 0, 1).
    float m_fBasePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fBaseNormal[3] = {0.0f, 0.0f, 0.0f};
    // Hull pitch as a multiple of the analysed mesh's mean edge length.
    float m_fPitchFactor = 0.5f;
    // Scratch of the value smoothing, the median smoothing and radius queries.
    std::vector<float> m_vSmoothedValues;
    std::vector<float> m_vNeighbourValues;
    std::vector<CORVAPt*> m_vNeighbours;
    // Written by the height field's remeshing, read by the 2.5-D smoothing.
    int32_t m_nKeptVertices = -1;
    // Status-bar progress range (percent) of the running stage, and whether
    // stages report progress at all.
    int32_t m_nProgressStart = 0;
    int32_t m_nProgressEnd = 100;
    uint8_t m_bProgress = 1;

    // --- preparation check ---
    // Grades a stump turned so that its insertion direction is +z. `angles`
    // gets one taper angle per vertex in degrees, 90 - the angle between its
    // normal and +z, or -1 for an undercut vertex (normal more than 90
    // degrees from +z, or a ray from 0.05 above it along +z hits the mesh).
    // `classes` gets six area percentages: undercut, taper below 8, 8 to
    // below 16, 16 to below 45, 45 and more, and 45 and more with the vertex
    // closer than `lineDistance` to the longest border loop (closed); each
    // triangle gives a third of its area to the class of each corner. A mesh
    // of zero area gives six zeros. Builds the mesh's triangle grid. 0; -1,
    // both vectors untouched, when the mesh has no border loop.
    int CheckPreparation(CObjTriMesh& mesh, float lineDistance, std::vector<float>& angles,
                         std::vector<float>& classes);
    // The angle step of it over `vertices` (the mesh's vertices with their
    // normals, in vertex order) through the mesh's triangle grid (built at
    // the mean edge when missing). Throws CCancelException when the loop
    // failed.
    void ComputePreparationAngles(CObjTriMesh& mesh, const CObjPtCloud& vertices, std::vector<float>& angles);
    // The class step: the percentages from the angles and the border loop.
    void ComputePreparationClasses(const CObjTriMesh& mesh, const std::vector<float>& angles, const CObjPtCloud& border,
                                   float lineDistance, std::vector<float>& classes);
    // The preparation check of the first selected object (a triangle mesh)
    // at the preparation-line distance, shown in the preparation check
    // display; nothing for an empty selection, another kind of object or a
    // mesh without border.
    void OnPrepCheck(const std::vector<CORVAObject*>& selection);
    static constexpr float PrepLineDistance = 1.5f;
    // `samples` becomes the mesh's surface sampled about `resolution` apart
    // (the mesh gains its triangle grid); logs "Sample: %d out of %d
    // points\n".
    void SampleMeshForAnalysis(CObjTriMesh& mesh, CObjPtCloud& samples, float resolution);
};
