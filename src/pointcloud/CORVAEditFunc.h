#pragma once
// Edit functions on clouds and meshes: the edit commands on the document's
// selection and the small helpers on clouds and meshes that code all over
// the program calls (mirror copies, copies of mesh vertices, merging,
// thinning, random samples, planar sections of clouds), and the turning of
// the active view to look along a direction.
//
// Object kinds: 1 point cloud (CObjPtCloud), 2 mesh (CObjTriMesh), 15
// triangle cloud, 17 indexed point cloud. The helpers run on the caller's
// thread, open no dialog and touch neither the document nor the undo step;
// they do not test the kinds of their arguments. Every helper appends: points
// already in the output stay in front. An output that receives points drops
// its search grids and cached average point distance.
//
// The commands follow the edit command pattern of ObjectCommand.h
// (AskEditParameters, then RunObjectCommand); CreateEmptyResult gives the
// result object for a source kind.
//
// Stack object; one thread at a time (the random samplers share a scratch
// index list).
//
// Members live in three libraries, so that the fits and detectors below the
// mesh library can use the cloud helpers. The pointcloud library, in
// src/pointcloud/: CORVAEditFunc_Clouds.cpp (vertex copies, merging, random
// samples, thinning, plane sections, the conversion between the two cloud
// classes, the empty result objects), CORVAEditFunc_Sections.cpp (the
// sections, merging and samples of indexed and triangle clouds),
// CORVAEditFunc_Polylines.cpp (joined polylines, turned clouds, tagged
// samples) and CORVAEditFunc_Split.cpp (the splitting of an indexed cloud
// into its connected parts). The mesh library, in src/mesh/repair/:
// CORVAEditFunc.cpp (the mirror copies of clouds and meshes, which rebuild a
// mesh's adjacency), CORVAEditFunc_View.cpp (the view alignment),
// CORVAEditFunc_Commands.cpp (the section, thinning, merging and sampling
// commands), CORVAEditFunc_Smoothing.cpp (the smoothing, deletion and
// orthogonal-plane commands), CORVAEditFunc_Conversions.cpp (the copies
// between the two mesh classes and the four conversion commands),
// CORVAEditFunc_Transforms.cpp (scaling, unpolygonizing, noise and match data
// with their commands) and CORVAEditFunc_Parts.cpp (splitting, reversing,
// copying and series rotation commands); a program without the mesh library
// cannot call them. The import of Velkor raw scans, which needs the document's
// reader and the point-pair registration, lives in the registration library
// (src/registration/matching/CORVAEditFunc_VelkorImport.cpp).
// CORVAEditFunc_Fence.cpp in src/mesh/repair/ holds the cuts by a fence.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAPoint;
class CObjPointCloud;
class CObjLine;
class CObjPointCloudHashGrid;
class CObjPointCloudGrid;
class CObjPtCloud;
class CObjTriMesh;
class CObjTriangCloud;

// A point ordered by a key: its position, the sort key (the parameter of
// the point along the polyline segment it is sorted onto) and the used flag
// that marks it visited (0 not yet, 1 visited).
struct CORVAKeyedPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float sortKey = 0.0f;
    int32_t used = 0;
};

class CORVAEditFunc : public CORVABase {
public:
    // Sample sizes from this value on copy every point in source order.
    static constexpr int CopyAllSampleSize = 1073741824;   // 2^30

    CORVAEditFunc() = default;
    ~CORVAEditFunc() override = default;
    CORVAEditFunc(const CORVAEditFunc&) = delete;
    CORVAEditFunc& operator=(const CORVAEditFunc&) = delete;

    // ---- helpers on clouds and meshes --------------------------------------------------

    // Negates the flagged coordinates of every point; normals, colours and
    // tags are copied unchanged. target may be source (in place); otherwise
    // the points are appended to it. The target's centre is marked invalid
    // and its bounding box recomputed.
    //
    // A flag equal to 1 negates that coordinate (the sign bit flips, so 0
    // becomes -0); any other value leaves it.
    void FlipCoordinates(CObjPtCloud& source, CObjPtCloud& target, int32_t flipX, int32_t flipY, int32_t flipZ);
    // target (emptied first; may be source) = source with the flagged
    // coordinates of positions and of vertex and triangle normals negated;
    // point i and triangle j stay point i and triangle j, colours and tags
    // stay. A mirror in an odd number of planes reverses handedness: then
    // every triangle's orientation is inverted (second and third corner
    // swapped) and the adjacency and normals are rebuilt, so an outward
    // oriented mesh stays outward oriented. The bounding box is recomputed.
    void FlipMeshCoordinates(CObjTriMesh& source, CObjTriMesh& target, int32_t flipX, int32_t flipY, int32_t flipZ);

    // Appends a copy of every vertex (position, normal, colour, tag) in
    // vertex order, so that point i of a cloud that was empty is vertex i;
    // sets the cloud's has-normals flag and recomputes its bounding box. The
    // mesh's adjacency is built when missing.
    void CopyMeshPointsToCloud(CObjTriMesh& mesh, CObjPtCloud& cloud);
    // Appends copies of the points of every input, inputs in list order (null
    // entries passed over). The output's has-normals flag becomes 1 when every
    // input has it (an empty list included), else 0; its bounding box is
    // recomputed. The output must not be one of the inputs.
    void MergeClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output);
    // Copies the source's has-normals flag to the output, then appends copies
    // of min(n, m) distinct source points drawn at random (m source points);
    // n at or above CopyAllSampleSize appends all points in source order, n of
    // 0 or less none. The generator is seeded with m, so clouds of one size
    // always give the same indices. The output's bounding box is recomputed.
    void SampleCloudRandomly(const CObjPtCloud& source, CObjPtCloud& output, int sampleSize);
    // The same on the mesh's vertices; the output's has-normals flag stays.
    void SampleMeshPointsRandomly(const CObjTriMesh& mesh, CObjPtCloud& output, int sampleSize);
    // Appends a new point at every source point whose index is a multiple of
    // step (0, step, 2 step, ...), then sets the output's bounding box from
    // its points ((0, 0, 0) for none). A step below 1 appends nothing.
    void ThinPointCloud(const CObjPointCloud& source, CObjPointCloud& output, int step);
    // Appends a point at every source position, in order (normal 0, default
    // colour, tag 0), and gives the target the source's object colour,
    // mosaic index, point size, display mode and visibility, its stored
    // bounding box and its average point distance (computed first when the
    // source has none cached), which is also returned (-1 below two points).
    // The target's has-normals flag stays as it was.
    float ConvertPointCloudToPtCloud(CObjPointCloud& source, CObjPtCloud& target);
    // Appends a new point at every source position, in order, and gives the
    // target the source's object colour, mosaic index, point size and display
    // mode; the target's bounding box is recomputed. Visibility stays.
    void ConvertPtCloudToPointCloud(const CObjPtCloud& source, CObjPointCloud& target);
    // The section of the cloud with the plane through P with normal N (any
    // length): the points inside the slab |(P - p) . N| < halfWidth are split
    // by side; each point pairs with its nearest point of the other side
    // within 2 x halfWidth, and the segment's crossing with the plane is
    // appended (position only), as is every point exactly on the plane.
    // Returns 1 when the output holds points afterwards, else 0; with no
    // point in the slab the output is left as it was, bounding box included.
    int SectionCloudByPlane(const CObjPtCloud& cloud, CObjPtCloud& output, const float P[3], const float N[3],
                            float halfWidth);

    // ---- connected parts of indexed clouds -----------------------------------------------

    // Splits the cloud into the parts that chains of points closer than
    // `radius` (strictly) connect: parts in the order of their first point in
    // the cloud, each one's points (new points at the same positions) in
    // depth-first visiting order, with their bounding boxes. The list is
    // appended to. The cloud's points are unchanged but for their marks,
    // which are all 0 afterwards; the cloud gets a hash grid when it had none.
    // A negative or NaN radius connects nothing; an empty cloud gives no part.
    void SplitCloudIntoParts(CObjPointCloud& cloud, std::vector<std::unique_ptr<CObjPointCloud>>& parts, float radius);
    // The growing loop of SplitCloudIntoParts on its own: empties the stack
    // (points of the grid's cloud whose marks the caller already set to 0)
    // into `output`, pushing every neighbour within `radius` whose mark is 1
    // after setting it to 0, then recomputes the output's bounding box.
    void CollectConnectedPoints(CObjPointCloud& output, std::vector<CORVAPoint*>& stack, CObjPointCloudHashGrid& grid,
                                float radius);

    // ---- commands on the selection (src/mesh) -----------------------------------------

    // "Rotate Clouds": every selected record cloud named "ducks<k>-3d" is
    // replaced by its copy turned by (k - 1) times the asked angle step about
    // the vertical axis through the asked X and Z (the copies carry no
    // normals). A name without an index takes the previous cloud's (1 for the
    // first). Other kinds stay as they are.
    void OnRotateClouds(const std::vector<CORVAObject*>& selection);
    // "Split Clouds": every selected indexed cloud with at least two parts at
    // the asked multiple of its average point distance is replaced by its
    // parts ("Part 1", "Part 2", ...; the cloud stays with "Keep old data").
    // A cloud of one part, and objects of other kinds, stay as they are.
    void OnSplitClouds(const std::vector<CORVAObject*>& selection);
    // "Reverse Direction": cylinders with base and top swapped and lines with
    // start and end swapped; other kinds are passed over.
    void OnReverseDirection(const std::vector<CORVAObject*>& selection);
    // "Copy Objects": every object that can be copied adds its copy to the
    // document in one undo step. Returns 0.
    int CopyObjects(const std::vector<CORVAObject*>& selection);

    // ---- polylines and planes ----------------------------------------------------------

    // The target (emptied first) receives the polyline's points with points
    // spacing apart inserted along every segment at least `spacing` long
    // (the last inserted point less than `spacing` before the segment's end),
    // then its bounding box is recomputed. A polyline of fewer than two points
    // leaves the target as it was; a spacing that is not a positive number
    // inserts nothing.
    void ResamplePolyline(const CObjPointCloud& polyline, CObjPointCloud& target, float spacing);
    // Appends a copy of every source point moved onto the nearest of the
    // document's planes whose centre lies within 20 mm of it (the first on
    // ties); -1 as soon as a point has no such plane (its copy appended
    // unmoved), else 0 with the target's bounding box recomputed.
    int ProjectCloudOntoNearestPlanes(const CObjPtCloud& source, CObjPtCloud& target);

    // ---- ordering into a polyline (CORVAEditFunc_Sort.cpp) --------------------------

    // Orders a cloud lying in the plane z = const: its grid-cell means (cell
    // gridSize) are chained to their nearest free neighbour within
    // maxDistance, chain after chain, and the chains joined into one
    // polyline. With useAllPoints every source point, sorted along that
    // polyline (within sqrt(3) gridSize of a vertex), is appended to the
    // target as a new point; else the polyline's vertices are. Points that
    // all fall into one cell are appended in their own order. The source's
    // grids are dropped. An empty source leaves the target as it was.
    void SortPlanarCloudByNearest(CObjPointCloud& source, CObjPointCloud& target, float maxDistance, float gridSize,
                                  int useAllPoints);
    // Appends the source's points (new points) in polyline order: chains of
    // nearest free neighbours within maxDistance (the search grid's cell
    // gridSize) that end where the next step would be longer than the one
    // before, joined into one polyline. Every source point is appended once.
    void SortCloudByNearest(const CObjPointCloud& source, CObjPointCloud& target, float maxDistance, float gridSize);
    // "Sort By Nearest" (maximum distance 15 and grid size 5 average point
    // distances, "Use all points" on), then, in the undo step "Sort", every
    // selected indexed cloud is replaced by its points in polyline order
    // ("Sorted", shown as a polyline); a planar cloud is sorted in its own
    // plane. The source's points are not moved. Other kinds stay.
    void OnSortByNearest(const std::vector<CORVAObject*>& selection);

    // ---- the polygon cut (src/mesh) ----------------------------------------------------

    // Cuts the mesh by the polygon (its points read in the active view's
    // screen plane): mode 0 keeps the triangles whose three corners lie
    // outside, mode 1 those whose three corners lie inside; the others and
    // the vertices no triangle uses any more are removed. Other modes, and the
    // lack of an active view or of polygon points, leave the mesh as it was.
    // Triangle tags become 0; vertex tags stay. Returns 0.
    int CutMeshByViewPolygon(CObjTriMesh& mesh, int mode, const CObjPtCloud& polygon);
    // "Cut" (the mode preset "Inside"), then, in the undo step "Cut", every
    // selected mesh is replaced by its cut by the polygon in the active
    // view's plane (status "Cut"); other kinds stay as they are. The mesh is
    // never kept beside its cut. "Split" keeps both sides: the mesh is
    // replaced by its outside part and its inside part (the triangles that
    // cross the polygon belong to neither). Without an active
    // view or polygon points the command ends before its dialog.
    void OnCutMeshesByPolygon(const std::vector<CORVAObject*>& selection, const CObjPtCloud& polygon);

    // ---- developer timing runs (src/mesh) ----------------------------------------------

    // target = source; its adjacency rebuilt on one thread and then on all
    // processors, each under a stopwatch. The OpenMP thread count stays at
    // the number of processors. Returns 0.
    int TimeMeshEdges(const CObjTriMesh& source, CObjTriMesh& target);
    // Appends the crossings of gridCount x gridCount vertical segments over
    // the mesh's bounding box (at the interior points of a grid of
    // gridCount + 1 steps per side, from the box's bottom to its top) with
    // the mesh, found through the mesh's current grid, as point records:
    // threads 0 on the calling thread, else in a parallel loop of that many
    // threads (at least 1). The crossings come segment by segment in grid
    // order, whatever the thread count. `seconds` gets the run's time.
    // -1 (result untouched) without a mesh grid, with gridCount below 1 or
    // when an exception ended the loop, else 0.
    int CastRayGrid(CObjTriMesh& mesh, int threads, CObjPtCloud& result, double& seconds, int gridCount = 1000);
    // CastRayGrid on 0, 1, 6 and 12 threads (the grid built at the average
    // edge length, the result emptied before each run), their times in a
    // message box (-1 for a failed run). Returns the last run's result.
    int TimeRayGrid(CObjTriMesh& mesh, CObjPtCloud& result);
    // A check of the double-precision arithmetic the geometric predicates
    // rest on, logged as two counts. First, for every triangle edge (A to B,
    // B to C, C to A), the cross product and the difference of its two end
    // positions taken in both orders: an edge counts when a component of the
    // one is not exactly the negation of the other ("%d of %d edges not
    // antisymmetric!"). Second, for every edge of each of the first
    // min(triangle count, 10000) triangles against every one of those
    // triangles, the orientation product of the edge with each of the
    // triangle's three edges, det(b - a, c - a, d - a) for the edge a-b and the
    // triangle edge c-d, is evaluated a second time with the two segments
    // exchanged, det(d - c, a - c, b - c); exactly both have one sign, and a
    // pair whose signs differ counts ("%d of %d products not symmetric!").
    // The mesh is not changed. Returns -1.
    int CheckOrientationSymmetry(const CObjTriMesh& mesh);

    // ---- the Gaussian sphere (src/mesh) ------------------------------------------------

    // "Gaussian Sphere": every selected record cloud and mesh is replaced by
    // the cloud of its unit normals (4 average point distances or edge
    // lengths for the estimates). Other kinds are passed over.
    void OnGaussianSphere(const std::vector<CORVAObject*>& selection);
    // Appends the estimated, consistently oriented normal (radius) of every
    // cloud point that has one as a point of the result. The cloud keeps its
    // own normals and tags.
    void CloudNormalsToSphere(const CObjPtCloud& cloud, CObjPtCloud& result, float radius);
    // The mesh's normal cloud (radius) with each point moved to its normal.
    void MeshNormalsToSphere(CObjTriMesh& mesh, CObjPtCloud& result, float radius);

    // ---- Velkor raw scans (src/registration/matching/CORVAEditFunc_VelkorImport.cpp) ----
    // Above the mesh library: the reader of the document library and the
    // point-pair registration; a program without the registration library
    // cannot call them.

    // "Import Velkor Rohdaten" (several files, starting in the "DataPath"
    // folder), then the "Preprocess Pixelarray" values (mask 3, skip 2), then,
    // in the undo step "Make Meshes", every chosen file meshed by
    // MeshVelkorRawData and added with its cloud as source ("Meshed", shown
    // as a mesh; the cloud stays with "Keep old data"). A file that gives no
    // mesh shows "<path> kann nicht zugeordnet werden" and adds nothing.
    // Cancel in either dialog changes nothing.
    void OnImportVelkorRawData();
    // Reads the raw file as a height grid, finds the document's first
    // unlocked object named as the file without its last four characters
    // (".dat"), which must be a point cloud (kind 1) of as many points,
    // preprocesses the grid (mask, skip) and meshes it into `mesh`, then
    // registers the mesh onto the cloud by up to 100 distinct point pairs
    // (indices drawn in 0 .. m - 2 by a generator seeded with the point count
    // m, at most m - 1 of them): vertices, vertex and triangle normals moved,
    // box recomputed, mesh grid dropped. Returns the cloud, or null when
    // the file cannot be read, no cloud matches or meshing or registration
    // fails (the mesh then holds no registered result).
    CORVAObject* MeshVelkorRawData(const std::string& path, CObjTriMesh& mesh, int smoothingMask, int skipPixels);

    // ---- scanner calibration values (src/mesh) -----------------------------------------

    // "Registrydaten laden": reads the Velkor calibration values of a
    // registry export chosen in an open-file dialog into
    // GetVelkorCalibration() and keeps the file's folder as the "DataPath"
    // setting. A file that cannot be read gives "Fehler beim Laden der
    // Registrydaten" and changes nothing.
    void OnLoadVelkorRegistryData();
    // The value of the line "<name>"="<value>" of a registry export whose
    // name equals `name` (letter case ignored), lower-cased and without its
    // quotes, searched from the start of the stream: 0, or -1 (output empty)
    // when no line has that name. Lines too short to hold both pairs of
    // quotes are passed over; line ends (LF or CR LF) are not part of a value.
    int FindRegistryValue(std::istream& file, const std::string& name, std::string& value);
    // Reads `count` numbers separated by ";" from a registry value, in the
    // numeric locale of files; true with every number in `out` when all of
    // them were read, else false with `out` untouched.
    static bool ParseRegistryFloats(const std::string& value, float* out, int count);

    // ---- sections, merging and sampling of indexed and triangle clouds ----------------
    // (CORVAEditFunc_Sections.cpp)

    // SectionCloudByPlane for indexed clouds: new points in the output for
    // the points exactly on the plane and for the crossings of the pairs.
    // Returns 1 when the output holds points afterwards, else 0; an empty
    // slab returns before any grid is built.
    int SectionIndexedCloudByPlane(const CObjPointCloud& cloud, CObjPointCloud& output, const float P[3],
                                   const float N[3], float halfWidth);
    // Appends, per triangle, the crossings of its edges BA, CA and CB whose
    // corners lie strictly on opposite sides of the plane (an edge shared by
    // two triangles gives its crossing twice; a corner on the plane gives
    // nothing), then recomputes the output's box. 1 when the output holds
    // points, else 0.
    int SectionTriangCloudByPlane(const CObjTriangCloud& cloud, CObjPointCloud& output, const float P[3],
                                  const float N[3]);
    // In a section's scratch cloud (marks: the sides, +-1 not yet paired,
    // +-2 taken as a partner), whose grid is built: the nearest point of the
    // other side within `radius` of point `index` (first found on ties).
    // Returns 1 with its position (its mark becomes +-2), 255 when there is
    // none or the point's mark is not +-1.
    int FindCrossingPartnerIndexed(CObjPointCloud& scratch, CObjPointCloudGrid& grid, int index, float radius,
                                   float position[3]);
    // Appends the mean of every occupied cell of the source's hash grid (the
    // existing one, else one built with this cell size), then sets the
    // output's box from its points.
    void SampleIndexedCloudByGrid(CObjPointCloud& source, CObjPointCloud& output, float cellSize);
    // n random source points as new points (seeded with the point count m,
    // index = (first x 32768 + second draw) mod m); n >= m or >= 2^30 copies
    // every point in order. Without repetition the source's marks end -1
    // for the points not drawn and 1 for the drawn ones. The box is recomputed.
    void SampleIndexedCloudRandomly(CObjPointCloud& source, CObjPointCloud& output, int sampleSize, bool repetition);
    // A new point for every point of every cloud, clouds in list order; the
    // output's box becomes the union of the clouds' stored boxes (the
    // output's own when the list is empty).
    void MergeIndexedClouds(CObjPointCloud& output, const std::vector<CObjPointCloud*>& clouds);

    // ---- the edit command pattern ------------------------------------------------------

    // ---- operations on polylines and tagged clouds (CORVAEditFunc_Polylines.cpp) -------

    // The random sample of SampleCloudRandomly restricted to the source
    // points whose tag exceeds 10 (at most their number is drawn; the draws
    // are seeded with the source's point count); a size from
    // CopyAllSampleSize on copies every point, tagged or not. The output
    // takes the source's has-normals flag; its box is recomputed.
    void SampleTaggedPointsRandomly(const CObjPtCloud& source, CObjPtCloud& output, int sampleSize);
    // Turns the points in place so that the unit direction D becomes the z
    // axis (new x: (Dx Dz, Dy Dz, -(Dx^2 + Dy^2)) normalised, new y: (-Dy,
    // Dx, 0) normalised); a D within 1e-5 of +-z leaves the coordinates.
    // Sets the bounding box. RotateCloudFromDirection is the inverse turn.
    void RotateCloudToDirection(CObjPointCloud& cloud, const float D[3]);
    void RotateCloudFromDirection(CObjPointCloud& cloud, const float D[3]);
    // Joins the polylines into one: while more than one is left, the two
    // whose ends lie nearest (start or end of the one to start or end of the
    // other, squared distance, first found on ties) become one new polyline
    // (one of them reversed where needed) that goes to the end of the list;
    // the two are deleted. The list owns its polylines; null entries are
    // dropped.
    void JoinPolylines(std::vector<CObjPointCloud*>& polylines);
    // -1 when the first point's sort key is smaller, 1 when it is larger, 0
    // otherwise (equal keys, or a key that is not a number): points of equal
    // keys have no defined order between them. Null pointers are not allowed.
    static int CompareSortKeys(const CORVAKeyedPoint* first, const CORVAKeyedPoint* second);
    // Writes the cloud's points as new points to the output in the order of
    // the guide polyline: each point goes with its nearest guide vertex
    // within `radius` (points without one are dropped), then with the
    // nearest guide segment around it in x and y, deciding at corners
    // between the incoming and the outgoing one, and is ordered by its
    // parameter along that segment (CORVASortPoints::AssignInputPoints on
    // copies of the points). Nothing for a guide of fewer than two vertices
    // or a radius that is not positive. The output's box is recomputed.
    void SortPointsAlongPolyline(const CObjPointCloud& guide, const CObjPointCloud& cloud, CObjPointCloud& output,
                                 float radius);
    // Replaces q by the crossing of the segment p-q with the plane through P
    // with normal N. False, q unchanged, for a segment parallel to the plane
    // (no crossing to give).
    bool IntersectSegmentWithPlane(const float p[3], const float P[3], const float N[3], float q[3]);
    // Fits a plane to the points (src/mesh/repair/CORVAEditFunc.cpp): 1 with
    // its unit normal when every point lies within 1e-4 of it, else 0 (the
    // normal then as fitted, or untouched when no plane could be fitted).
    int ArePointsCoplanar(const CObjPointCloud& cloud, float normal[3]);

    // Commands on the selection (src/mesh/repair/CORVAEditFunc_Commands.cpp).
    // Each asks for its parameters first (Cancel: nothing changes, no undo
    // step) and runs in one undo step.

    // Cuts every selected cloud (1), mesh (2), triangle cloud (15) and
    // indexed cloud (17) with every plane (kind 4) in list order: one result
    // per object and plane with a section ("Intersection"; a mesh gives one
    // polyline per section curve, "Cross section %d" counted from 1). Without
    // "Keep old data" every selected object leaves, cut or not.
    void OnCrossSection(const std::vector<CORVAObject*>& objects, const std::vector<CORVAObject*>& planes);
    // Every step-th point of each indexed cloud ("Thinned"); other kinds are
    // passed over.
    void OnThin(const std::vector<CORVAObject*>& objects);
    // All selected clouds (all of kind 1, or all of kind 17) into one
    // ("Merged"); mixed kinds end at "Incompatible types" before any undo step.
    void OnMergeClouds(const std::vector<CORVAObject*>& objects);
    // The mean of every occupied grid cell of each cloud (1, 17), the cell a
    // multiple of the average point distance ("Grid Sampled").
    void OnGridSampling(const std::vector<CORVAObject*>& objects);
    // Each polyline (1) resampled to a point count ("Sampled"), closed ones
    // as closed.
    void OnSamplePolyline(const std::vector<CORVAObject*>& objects);
    // A random subset of each cloud (1, 17) or of a mesh's vertices (2)
    // ("Random Sampled").
    void OnRandomSampling(const std::vector<CORVAObject*>& objects);

    // The empty result for a source kind: 1 a CObjPtCloud, 2 a CObjTriMesh,
    // 15 a CObjTriangCloud and 17 a CObjPointCloud, both with id 0 and
    // owning their points; null for every other kind.
    static std::unique_ptr<CORVAObject> CreateEmptyResult(int kind);

    // ---- smoothing, deletion and orthogonal planes (CORVAEditFunc_Smoothing.cpp) -------

    // "Smooth Laplace", then, in the undo step "Smoothing", per object:
    // clouds along their fitted normals (radius = factor x average point
    // distance), meshes and triangle clouds by HC smoothing (the iterations
    // as pass limit), indexed clouds by plane fits; other kinds are passed
    // over. The radius field is disabled unless a cloud is selected.
    void OnLaplacianSmoothing(const std::vector<CORVAObject*>& objects);
    // The Gaussian dialog, then, in the undo step "Smooth": indexed clouds by
    // Taubin smoothing with the dialog's values, triangle clouds by HC
    // smoothing of 20 passes whatever the dialog holds; every other kind gets
    // "Error in Smooth Object <name>" and stays.
    void OnGaussianSmoothing(const std::vector<CORVAObject*>& objects);
    // Takes the objects out into the undo step "Delete Objects", a
    // "RetentionArea" with the "RetentionOffset" of its tag, a "Telescopic
    // Crown" with the "MinWallThicknessDone" and "GapNoGo" of its tag.
    // Nothing is destroyed: Undo brings every object back.
    void OnDeleteObjects(const std::vector<CORVAObject*>& objects);
    // Planes (named "Plane", status "XY1", "XZ2", ...) evenly spaced through
    // the bounding box of the visible objects, as many of each family as the
    // dialog asks, in the undo step "Orthogonal Planes". With no visible
    // object it ends without dialog or undo step.
    void OnOrthogonalPlanes();

    // ---- conversions between the cloud classes and the mesh classes -------------------

    // Appends a vertex per triangle-cloud point in list order (position only,
    // normal 0, default colour, tag 0) and a triangle per source triangle in
    // list order on those vertices; each source point's state is left holding
    // its list index. The mesh takes the source's stored bounding box, its
    // adjacency is built and its normals computed without creases.
    void ConvertTriangCloudToTriMesh(CObjTriangCloud& source, CObjTriMesh& target);
    // Appends a point per vertex and a triangle per mesh triangle (in order,
    // with the triangle's stored normal), each registered with its three
    // corners; the cloud takes the mesh's stored bounding box and computes
    // its shortest side.
    void ConvertTriMeshToTriangCloud(const CObjTriMesh& source, CObjTriangCloud& target);

    // The commands put, for every listed object of their source kind in list
    // order, a converted object at the end of the document's list in its
    // place: the new object (a new id) takes the old one's name, status
    // text, colour, mosaic index, point size, display mode and visibility,
    // and the old object is destroyed, not kept. Other kinds are passed over
    // silently. A conversion cannot be undone: the undo step is emptied,
    // whether anything was converted or not. The destroyed objects leave the
    // document's selections.
    void OnOldToNewCloud(const std::vector<CORVAObject*>& objects);   // indexed cloud to point cloud
    void OnNewToOldCloud(const std::vector<CORVAObject*>& objects);   // point cloud to indexed cloud
    void OnOldToNewMesh(const std::vector<CORVAObject*>& objects);    // triangle cloud to mesh
    void OnNewToOldMesh(const std::vector<CORVAObject*>& objects);    // mesh to triangle cloud

    // ---- scaling, unpolygonizing, noise and match data ---------------------------------

    // The source's positions scaled component by component about its
    // centroid c (the mean of its points): c + (sx (x - cx), sy (y - cy),
    // sz (z - cz)). A source without points leaves the result as it was.
    // Clouds: appended points with the source normals, the default colour
    // and tag 0 (the has-normals flag stays). Meshes: the same vertices and
    // the triangles unchanged, stored face normals included. Triangle clouds:
    // a deep copy moved point by point. Indexed clouds: new points. Each
    // result's bounding box is recomputed.
    void ScaleCloud(const CObjPtCloud& source, CObjPtCloud& result, float sx, float sy, float sz);
    void ScaleMesh(const CObjTriMesh& source, CObjTriMesh& result, float sx, float sy, float sz);
    void ScaleIndexedCloud(const CObjPointCloud& source, CObjPointCloud& result, float sx, float sy, float sz);
    void ScaleTriangCloud(CObjTriangCloud& source, CObjTriangCloud& result, float sx, float sy, float sz);
    // Appends a plain point (normal 0, default colour, tag 0) per triangle
    // cloud point in list order and recomputes the bounding box; the
    // has-normals flag stays.
    void CopyTriangCloudPointsToCloud(const CObjTriangCloud& source, CObjPtCloud& cloud);
    // Seeds the random generator with the clock's seconds, then: result =
    // the source's points, each coordinate of an axis whose flag is 1 moved
    // by distance x (r - 16383.5) / 16383.5 for the next draw r (axes in the
    // order x, y, z), so never by more than the distance. The cloud variant
    // empties the result first and keeps colours and tags; the mesh variant
    // copies the mesh, zeroes vertex normals, colours and tags, and rebuilds
    // the adjacency and normals. Neither recomputes the bounding box. Calls
    // within one second draw the same offsets.
    void AddNoiseToCloud(const CObjPtCloud& source, CObjPtCloud& result, float distance, int32_t x, int32_t y,
                         int32_t z);
    void AddNoiseToMesh(const CObjTriMesh& source, CObjTriMesh& result, float distance, int32_t x, int32_t y,
                        int32_t z);
    // A copy of the source moved by a random translation T (u1, u2, u3) and
    // turned by the random angle u4 0.75 A + 0.25 A degrees (between -A/2 and
    // A) about the axis through the source's centroid c and c + (u5, u6, u7),
    // u(r) = (r - 16383) / 16383 for the next draws of the generator as it
    // stands (the caller seeds it). A cloud without points or a mesh without
    // triangles leaves the result empty. The point-cloud copies carry zero
    // normals; the mesh copy has fresh normals and adjacency.
    void MakeMatchDataCloud(const CObjPtCloud& source, CObjPtCloud& result, float T, float A);
    void MakeMatchDataMesh(const CObjTriMesh& source, CObjTriMesh& result, float T, float A);
    void MakeMatchDataIndexedCloud(const CObjPointCloud& source, CObjPointCloud& result, float T, float A);

    // The edit commands on every listed object, each one undo step:
    // "Scale" (dialog "Scale", every kind above, status "Scaled"; no menu
    // command reaches it), "Unpolygonize" (meshes and triangle clouds to
    // plain clouds, status "Unpolygonized"), "Add Noise" (clouds and meshes,
    // other kinds passed over silently, status "Noisy") and "Create Match
    // Data" (dialog "Generate Match Data": translation in average point
    // distances or edge lengths and an angle in degrees; clouds, meshes and
    // indexed clouds; status "Match Data"; the generator seeded once with the
    // clock's seconds). Scale, Unpolygonize and Create Match Data report
    // every other kind with "Error in <undo text> Object <name>".
    void OnScale(const std::vector<CORVAObject*>& objects);
    void OnUnpolygonize(const std::vector<CORVAObject*>& objects);
    void OnAddNoise(const std::vector<CORVAObject*>& objects);
    void OnGenerateMatchData(const std::vector<CORVAObject*>& objects);

    // ---- view alignment ----------------------------------------------------------------

    // Turns the active view to look along the object's axis: cylinder and
    // cone from base to top centre, plane, circle and ellipse along the
    // normal, line from start to end. Other kinds, and an axis of no length,
    // leave the view unchanged.
    void OnAlignView(CORVAObject& object);
    // Turns the active view by the rotation that takes its toward-eye vector
    // into the direction, so that the direction points from the scene toward
    // the viewer; screen right and up turn with it, and the view redraws. The
    // exact opposite of the current direction turns the view half-way round
    // about an axis in the screen plane. The direction is used at unit
    // length; a direction of no length or with a component that is not finite
    // leaves the view unchanged, as does the lack of an active view.
    void AlignViewToDirection(const float direction[3]);

    // ---- flipping, circle cuts, the test function and visible parts (src/mesh) --------

    // "Flip" (X and Y clear, Z set, keep-old-data preset), then, in the undo
    // step "Flip", every selected point cloud, mesh and line gets a mirrored
    // copy ("Flipped", the source's display mode); other kinds pass.
    void OnFlipCoordinates(const std::vector<CORVAObject*>& selection);
    // The target line gets the source's start and end with the flagged
    // coordinates negated; its bounding box is recomputed.
    void FlipLineCoordinates(const CObjLine& source, CObjLine& target, int32_t flipX, int32_t flipY, int32_t flipZ);

    // Cut result code: bit 0 set when the first result is empty, bit 1 when
    // the second is. Modes: 0 removes what lies inside the cylinder (squared
    // axis distance at most r^2), 1 keeps only that, 2 splits into inside
    // (first) and outside (second).
    // Points are copied whole; both targets take the source's has-normals
    // flag. Other modes give two empty results (code 3).
    int CutCloudByCylinder(const CObjPtCloud& source, CObjPtCloud& first, CObjPtCloud& second, int mode,
                           const float axisPoint[3], const float axisDirection[3], float radius);
    // Whole triangles only: mode 0 keeps those with three outside corners,
    // mode 1 those with three inside corners, mode 2 puts those into the
    // first result and every other triangle into the second. Extracted
    // vertices keep the source tags, which are as they were afterwards.
    int CutMeshByCylinder(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                          const float axisPoint[3], const float axisDirection[3], float radius);
    // "Cut" (mode "&Inside", keep-old-data preset), then, in the undo step
    // "Cut", every listed point cloud and mesh is cut by the cylinder: both
    // parts of a split as "Split" and "Split_2", a single part as "Split"
    // (mode 2) or "Cut"; a source is kept only with "Keep old data", and one
    // that leaves nothing disappears into the undo step. Equal display names
    // are numbered and the views redrawn.
    void CutObjectsByCircle(const std::vector<CORVAObject*>& objects, const float axisPoint[3],
                            const float axisDirection[3], float radius);

    // "Test function" (keep preset on), undo step "Function": point clouds
    // become closed interpolating polylines sampled every 0.1, meshes are
    // re-indexed from their triangle corners; results "Altered", point size
    // 3, colour 255. Other kinds pass.
    void OnTestFunction(const std::vector<CORVAObject*>& selection);
    // The cloud as a closed polyline through its points (tangents from the
    // two neighbours), resampled every 0.1 into the target. Returns 0.
    int InterpolateClosedPolyline(const CObjPtCloud& source, CObjPtCloud& target);
    // target (emptied first; may be the source) = the source's triangles with
    // corners of exactly equal coordinates welded (-0 equals +0; a corner
    // that is not a number never welds): vertices in order of first use
    // (normal 0, default colour, tag 0), triangles in order (tag 0), then
    // adjacency, normals without creases and the bounding box. A triangle
    // with a corner outside the source's vertices is dropped. Returns 0.
    int RebuildMeshFromTriangleSoup(const CObjTriMesh& source, CObjTriMesh& target);

    // The tags the triangles had on entry (callers store source indices in
    // them), for the triangles of the edge-connected parts the active view's
    // eye sees (IsPartVisible), part after part, appended. The mesh's tags are
    // left as CORVAMeshFunc::GetConnectedParts leaves them. Throws
    // CCancelException when the visibility test was cancelled or failed.
    void CollectVisiblePartTriangles(CObjTriMesh& mesh, std::vector<int32_t>& triangles);
    // 1 when more than a tenth of the part's vertices (border vertices
    // counted, not cast) see past the mesh: a ray from 0.05 along the eye
    // direction, toward it, through the mesh's grid hits nothing; else 0. The
    // part's vertex tags end 0, border -1. Logs and throws CCancelException
    // when a task was cancelled (Escape) or failed.
    int IsPartVisible(CObjTriMesh& mesh, CObjTriMesh& part, const float eyeDirection[3]);
    // Builds the part's adjacency, sets every vertex tag to 0 and the tags of
    // both ends of every border edge to -1.
    void MarkPartBorderVertices(CObjTriMesh& part);
    // The entry tags of the triangles of the part lying farthest toward the eye (the
    // largest signed distance of a vertex from the plane through the origin
    // normal to the active view's eye direction; the first on ties).
    void CollectFrontmostPartTriangles(CObjTriMesh& mesh, std::vector<int32_t>& triangles);
    // That largest signed distance for one mesh (0 without vertices).
    float GetFrontDepth(const CObjTriMesh& mesh);

    // Reads both clouds as closed polylines in the xy plane; for each segment
    // of the first (the last point joined to the first) logs "%d
    // intersections" with its crossings of the second's segments and
    // "Isec %d = %f  %f  %f" per crossing (its number among them from 0, then
    // x, y, z), and marks each crossing in the active view (point size 3,
    // palette colour 0). Fewer than two points in either cloud give nothing.
    void IntersectPolylines2D(const CObjPtCloud& first, const CObjPtCloud& second);

    // ---- cutting and splitting by a fence (src/mesh, CORVAEditFunc_Fence.cpp) ----------

    // The fence is a closed polygon of world points in drawing order (closed
    // from the last point to the first). Inside and outside are decided in
    // the active view: clouds and meshes in the view plane (right . p,
    // up . p), indexed and triangle clouds in the view's window pixels; the
    // even-odd rule after a test against the fence's bounding rectangle.
    //
    // Split result code: bit 0 set when the first result is empty, bit 1 when
    // the second is. Modes: 0 removes what lies inside, 1 what lies outside,
    // 2 splits (inside into the first result, outside into the second for
    // clouds). The results are empty objects of the source's class. Without
    // an active view, another mode or an empty fence both results stay empty
    // (code 3).

    // "Cut" (mode "&Inside", keep-old-data preset); then, in the undo step
    // "Cut", every listed point cloud, indexed cloud, triangle cloud and mesh
    // is split (other kinds and null entries pass): both parts as "Split"
    // and "Split_2" (the second kept with "Keep old data" only, its mosaic
    // index its id), a single part as "Split" (mode 2) or "Cut", each with
    // its source's display mode; a source that yields nothing stays. Equal
    // display names are numbered and the views redrawn. All objects are cut
    // before the undo step begins: when the visibility test is cancelled
    // (or fails) the command ends with the document, the undo step and the
    // views as they were, and without a message. A fence of fewer than three
    // points cuts nothing and asks nothing; an answer without a mode changes
    // nothing either.
    void CutObjectsByFence(const std::vector<CORVAObject*>& objects, const CObjPtCloud& fence);
    // Whole point records are copied; both results take the source's
    // has-normals flag; bounding boxes recomputed.
    int SplitCloudByFence(const CObjPtCloud& source, CObjPtCloud& first, CObjPtCloud& second, int mode,
                          const CObjPtCloud& fence);
    // New points at the positions (AddNewPoint); bounding boxes recomputed.
    int SplitIndexedCloudByFence(const CObjPointCloud& source, CObjPointCloud& first, CObjPointCloud& second, int mode,
                                 const CObjPtCloud& fence);
    // Each source point's state becomes its inside flag (1 inside, 0 outside)
    // and stays so. Mode 0 takes the triangles with three outside corners,
    // mode 1 those with three inside corners, mode 2 the all-inside
    // triangles into the first part and all others into the second; each
    // part is rebuilt with corners of its own and the source's normals, then
    // welded (CORVASTLStuff::MergeCoincidentPoints at the source's minimum
    // side length) into its result; -1 when a part could not be welded (the
    // weld has said why), and the command then passes the object over.
    int SplitTriangCloudByFence(CObjTriangCloud& source, CObjTriangCloud& first, CObjTriangCloud& second, int mode,
                                const CObjPtCloud& fence);
    // Whole triangles only: the seeds (three inside corners in mode 0, three
    // outside corners in modes 1 and 2) that lie in edge-connected parts of
    // the seeds' mesh that the eye sees (CollectVisiblePartTriangles) are
    // marked. Modes 0 and 1 put the unmarked triangles into the first result;
    // mode 2 the unmarked into the first, the marked into the second; source
    // order, vertex tags as they were (and so they are afterwards). A
    // triangle with a corner outside the vertex list is dropped. Throws
    // CCancelException when the visibility test was cancelled or failed.
    int SplitMeshByFence(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                         const CObjPtCloud& fence);
    // The whole-triangle split without the visibility test: mode 0 keeps the
    // all-outside triangles, mode 1 the all-inside ones, mode 2 puts the
    // all-inside triangles into the first result and all others into the
    // second. Vertex tags as they were.
    int SplitMeshByFenceSimple(CObjTriMesh& source, CObjTriMesh& first, CObjTriMesh& second, int mode,
                               const CObjPtCloud& fence);
    // Casts a ray from every fence point but the last along the reversed
    // view direction through the mesh's triangle grid (cell 3 x the average
    // edge length), gathers the hits as a curve with the hit triangles'
    // normals and cuts the mesh along it into the two results
    // (CORVAMeshFunc::TraceCurveOnMeshBySections).
    int CutMeshAlongProjectedFence(CObjTriMesh& mesh, CObjTriMesh& first, CObjTriMesh& second,
                                   const CObjPtCloud& fence);

    // For tests: a fault thrown from IsPartVisible's loop at the given vertex
    // (kind 2 a CCancelException, 3 another exception; 0 none).
    static void SetVisibilityFaultForTests(int kind, int vertex);

private:
    // The frame of the four conversion commands.
    void ConvertSelection(const std::vector<CORVAObject*>& objects, int sourceKind,
                          const std::function<std::unique_ptr<CORVAObject>(CORVAObject&)>& convert);
    // In the scratch cloud of a section, whose tags hold the sides (+-1 not
    // yet paired, +-2 taken as a partner): the point of the other side
    // within `radius` of point `index` nearest to it (first found on ties),
    // or -1. The partner's side becomes +-2.
    int FindCrossingPartner(CObjPtCloud& scratch, int index, float radius);
    // The random draw of the samplers over `count` points; appends
    // copies of points[index] through `append`.
    template <class Append>
    void DrawRandomSample(int count, int sampleSize, Append&& append);

    // Scratch index list of the random samplers; its content means nothing between calls.
    std::vector<int32_t> m_vIndices;
};
