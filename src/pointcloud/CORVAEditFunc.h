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
// Members live in two libraries, so that the fits and detectors below the
// mesh library can use the cloud helpers. The pointcloud library, in
// src/pointcloud/: CORVAEditFunc_Clouds.cpp (vertex copies, merging, random
// samples, thinning, plane sections, the conversion between the two cloud
// classes, the empty result objects), CORVAEditFunc_Sections.cpp (the
// sections, merging and samples of indexed and triangle clouds) and
// CORVAEditFunc_Polylines.cpp (joined polylines, turned clouds, tagged
// samples). The mesh
// library, in src/mesh/repair/: CORVAEditFunc.cpp (the mirror copies of
// clouds and meshes, which rebuild a mesh's adjacency),
// CORVAEditFunc_Commands.cpp (the commands on the selection) and
// CORVAEditFunc_View.cpp (the view alignment); a program without the mesh
// library cannot call them.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPointCloud;
class CObjPointCloudGrid;
class CObjPtCloud;
class CObjTriMesh;
class CObjTriangCloud;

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

private:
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
