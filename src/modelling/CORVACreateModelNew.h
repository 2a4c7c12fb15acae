#pragma once
// Model construction on a horizontal plane: z-level unification gives an open
// scanned model (jaw, stump, block-out) a clean lower end at z = level. The
// model is cut at the level, every hole but the lower opening is closed, the
// opening is pulled exactly onto the plane, and then, by mode, left open,
// closed by a flat bottom, or turned into a hollow shell whose inner and outer
// walls meet in a ring on the plane.
//
// Border polylines here come from the boundary tracer: each point's tag holds
// the corner reference 3 · triangle + corner of a triangle corner at that
// border vertex; every weld of new triangles onto the model goes through it.
// Triangle tag -1 marks a triangle for deletion.
//
// An algorithm object without data: create it on the stack for one call, on
// the user-interface thread. All results are 0 on success, -1 on failure.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVACreateModelNew : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failure = -1;

    // Modes of UnifyZLevel; any other value behaves as ModeClosedBase.
    static constexpr int ModeNoBase = -1;
    static constexpr int ModeClosedBase = 0;
    static constexpr int ModeHollowBase = 1;

    // A lower opening of this many points or fewer is neither flattened nor
    // capped.
    static constexpr int SmallOpeningPoints = 10;
    // Depth (mm) of the skirt strip below the flattened border while the
    // gaps of the band are filled.
    static constexpr float SkirtDepth = 0.5f;
    // A border within this distance (mm) of the level is already flat.
    static constexpr float OnLevelTolerance = 1e-4f;
    // Border points and their flat copies are matched within this (mm).
    static constexpr float MatchDistance = 0.01f;
    // The cap is refined to this many average edge lengths of the model.
    static constexpr float CapEdgeFactor = 5.0f;
    // The cut collapses edges shorter than this many average edge lengths.
    static constexpr float CutCollapseFactor = 2.0f;
    // Triangles entirely within this height (mm) above the bottom are the cap.
    static constexpr float NearLevelHeight = 0.05f;
    // Cell size (mm) of the offset grid of the hollow base.
    static constexpr float ShellResolution = 0.2f;
    // Holes up to this area (mm²) are filled by the final clean-up.
    static constexpr float CleanUpHoleArea = 5.0f;
    // The base plate reaches from this far above the level ...
    static constexpr float PlateTop = 0.05f;
    // ... to this far below it (mm).
    static constexpr float PlateDepth = 8.5f;

    CORVACreateModelNew();
    ~CORVACreateModelNew() override;
    CORVACreateModelNew(const CORVACreateModelNew&) = delete;
    CORVACreateModelNew& operator=(const CORVACreateModelNew&) = delete;

    // Gives `model` its flat lower end at the z of the level object's first
    // point (see the mode constants; thickness in mm for ModeHollowBase;
    // basePlate exactly 1 unites a plate extruded from the level object's
    // triangles). Shows the wait cursor. -1 with the model unchanged when the
    // model has no triangles, the level object no point, or the cut leaves
    // nothing; a failure after the cut leaves the model where it got to (cut,
    // holes closed, possibly flattened). A model without border, or with a
    // lower opening of SmallOpeningPoints or fewer, is only cleaned up.
    int UnifyZLevel(CObjTriMesh& model, int mode, float thickness, int basePlate, CObjTriMesh& levelObject);

    // ---- steps, each also usable on its own ------------------------------------------

    // out = mesh without every triangle with a vertex strictly below the
    // level, without multi-edges, with the short edges at its border
    // collapsed (border mode, 2 × the input's average edge length). No
    // triangle is split. -1 when nothing is left.
    int CutBelowLevel(CObjTriMesh& mesh, float level, CObjTriMesh& out);
    // The border loop of most points (the first on a tie), tags as corner
    // references. -1 when the mesh has no border.
    int GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& polyline);
    // Pulls the longest border onto z = level: a band from the border to its
    // flat copy (without the loops its projection makes), gaps filled as flat
    // patches over a skirt strip that is removed afterwards. The mesh's
    // border ends as the flat polyline. A border already within
    // OnLevelTolerance of the level is only snapped onto it.
    int FlattenBorder(CObjTriMesh& mesh, float level);
    // The band and gap filling of FlattenBorder. border's tags become vertex
    // indices and clean's tags the indices of its points in the mesh.
    int ConnectBorderToFlatBorder(CObjTriMesh& mesh, CObjPtCloud& border, CObjPtCloud& flat, CObjPtCloud& clean);
    // The strip from the closed polyline down by SkirtDepth: vertices 0 to
    // m - 1 the polyline, m to 2m - 1 the lowered copy; 2m triangles.
    void BuildSkirtStrip(const CObjPtCloud& polyline, CObjTriMesh& strip);
    // Tags -1 the band triangles that have exactly two corners on border
    // points that are not neighbours along the border; all others 0.
    void MarkBorderChords(CObjTriMesh& band, CObjPtCloud& border);
    // Appends the patch: vertices with a tag of 0 or more are the mesh
    // vertices of their corner references, the others are added on first
    // use. Triangles keep their normal and take the patch's index value as
    // tag. Adjacency and grid dropped, box recomputed.
    void AppendPatch(CObjTriMesh& mesh, CObjTriMesh& patch);
    // Base plate variant 0: the level object extruded (ExtrudeLevelObject)
    // and united with the mesh. -1, mesh unchanged, when the union fails or
    // the variant is another one.
    int AddLevelObjectBase(CObjTriMesh& mesh, int variant, float thickness, CObjTriMesh& levelObject,
                           CObjPtCloud& border);
    // out = the level object's surface raised by PlateTop, its copy at
    // PlateDepth below the first vertex reversed, and the side wall along its
    // longest border. -1 when the level object has no triangles or border.
    int ExtrudeLevelObject(CObjTriMesh& levelObject, CObjTriMesh& out);
    // Deletes every triangle whose three vertices lie below z + NearLevelHeight.
    void DeleteTrianglesNearLevel(CObjTriMesh& mesh, float z);
    // out = mesh with the border's vertices moved to the border's points and
    // a vertical skirt from them down to z. border's tags are corner
    // references into mesh. -1 when a tag is not one.
    int DropBorderToLevel(CObjTriMesh& mesh, CObjPtCloud& border, float z, CObjTriMesh& out);
    // Single-vertex connections split, only the largest part kept, small
    // holes closed and multi-edges removed, in place.
    void CleanUpModel(CObjTriMesh& mesh);

    // ---- model creation with caps ----------------------------------------------------

    // The ring layout a cloud carries in its object tag: columns + 65536 × rows.
    static int32_t RingLayout(int columns, int rows) { return columns + 65536 * rows; }
    // mesh = the ring cloud's points (row r of column c at c × R + r, then
    // one tip point) joined into a tube, column c to column (c + 1) mod C,
    // closed by a fan from the last rows to the tip; adjacency, normals and
    // box built. The first rows stay the open border. A layout that does not
    // match the point count, or of fewer than 3 columns or 1 row, leaves
    // mesh empty.
    void MeshRings(const CObjPtCloud& ringPoints, CObjTriMesh& mesh);
    // Per root border point i (indices modulo n): the flank direction d_i,
    // -axis turned by rootAngle degrees right-handedly about the unit vector
    // p(i+1) - p(i-1), as the point's position, and the side normal
    // (p(i-1) - p(i+1)) × d_i, normalised, as its normal. Always 0.
    int ComputeRootDirections(const CObjPtCloud& rootBorder, const float axis[3], float rootAngle,
                              CObjPtCloud& directions);
    // The root below the border: per border point a column of 5 rows (6
    // with enlargement > 0): the border, max(distance - 0.3, 0.1) along the
    // flank, enlargement along the side normal, down the flank to 1 above
    // the base plane (root length - 0.3 below the lowest border point along
    // the axis), 1 further, and back by the side normal; then the tip at the
    // centroid of the last rows, meshed by MeshRings into root. Per column
    // the upper socket point (after the enlargement) and the lower one
    // (after the last flank step) are appended to ringCloud. Always 0; root
    // stays empty for fewer than 3 border points or a directions cloud of
    // another size.
    int BuildRootRings(const CObjPtCloud& rootBorder, const CObjPtCloud& directions, CObjPtCloud& ringCloud,
                       const float axis[3], float rootLength, float distance, float enlargement, CObjTriMesh& root);
    // The stump's cone axis: (0, 0, 1) for choice 1 ("Z"); otherwise the unit
    // direction of the document's line named like the stump whose status is
    // "axis" in any case, else (0, 0, 1).
    void GetConeAxis(const CObjTriMesh& stump, int coneAxisChoice, float axis[3]);
    // border = the stump part's longest border; rootBorder = it resampled
    // to 100 points, smoothed as a closed polyline (a median, then a mean
    // pass over 5 points) and moved 0.3 along -axis. -1 without a border.
    int GetRootBorder(CObjTriMesh& stumpPart, const float axis[3], CObjPtCloud& border, CObjPtCloud& rootBorder);

    // Tags -1 and removes both triangles of every edge whose face normals
    // point apart (dot product below 0), logs "Spike Removal: Deleted %d
    // triangles" and runs CleanUpModel when any went. Triangle tags end 0.
    // The number of triangles deleted.
    int RemoveSpikes(CObjTriMesh& mesh);
    // The drain hole of a hollow cap leaves sideways from
    // tip + (radius + 1.1) × axis along a unit vector perpendicular to the
    // axis, for the larger of the cap's x and y extents. HoleStart and
    // HoleSide give that start and side, HoleLength the length.
    static void HoleStart(const float axis[3], const float tip[3], float radius, float start[3]);
    static void HoleSide(const float axis[3], float side[3]);
    static float HoleLength(const CObjTriMesh& cap);
    // Narrows radius by half the largest overlap of a stump border point with
    // the hole (SegmentProximity within radius + 0.5 of the hole's axis);
    // unchanged when no border point is that near.
    void FitHoleRadius(const CObjTriMesh& cap, const CObjPtCloud& border, const float axis[3], const float tip[3],
                       float& radius);
    // cylinder = the closed drain-hole cylinder of 100 sides and the given
    // radius, from the hole's start along its side for HoleLength(cap).
    void BuildHoleCylinder(const CObjTriMesh& cap, const float axis[3], const float tip[3], float radius,
                           CObjTriMesh& cylinder);
    // out = the border loop of mesh nearest to loop: the smallest mean, over
    // loop's points 0, 10, 20, ..., of the squared distance to the nearest
    // point of a border loop (the first on a tie). -1 without a border.
    int FindNearestBorder(CObjTriMesh& mesh, const CObjPtCloud& loop, CObjPtCloud& out);

    // Manufacturing types of the caps.
    static constexpr int Milling = 0;
    static constexpr int RapidPrototyping = 1;
    // cap = the stump (edges under half its average length collapsed at the
    // border, spikes removed) closed below its border by the conical root;
    // for RapidPrototyping hollowed to thickness (an inner surface that does
    // not form leaves it solid) and, with holeRadius > 0, drilled sideways
    // above the root tip (a failed difference leaves it undrilled). The
    // column's socket points go to ringCloud. The stump stays unchanged. -1
    // when the stump has no border or the root does not join it.
    int CreateStumpCap(CObjTriMesh& stump, CObjTriMesh& cap, CObjPtCloud& ringCloud, float rootLength, float rootAngle,
                       float distance, float enlargement, int coneAxisChoice, int manufacturingType, float thickness,
                       float holeRadius);

    // The jaw opened for each stump's root and given its socket: a copy of
    // the jaw cut open along each ring cloud's opening (CutStumpOpening),
    // short edges collapsed at the border, spikes removed, then one socket
    // per ring cloud (BuildSocket). The jaw stays unchanged. -1 when a cut or
    // a socket fails.
    int CreateJawModel(CObjTriMesh& jaw, CObjTriMesh& jawModel, std::vector<CObjPtCloud>& ringClouds);
    // Rays from each column's lower socket point towards its upper one; the
    // hits form the opening curve (each point's tag the number of its
    // column, so a column whose ray missed is known), along which the jaw
    // model is clipped, keeping the part of more triangles (the second on a
    // tie). -1 when fewer than 3 rays hit or the clip fails.
    int CutStumpOpening(CObjTriMesh& jawModel, CObjPtCloud& ringCloud, CObjPtCloud& openingCurve, float length);
    // The socket wall from 0.3 below the opening down to the lower socket
    // points, with its floor, joined to the nearest border of the jaw model.
    // A column whose ray missed keeps its upper socket point. -1 when the
    // socket has other than one border loop or the join fails.
    int BuildSocket(CObjTriMesh& jawModel, CObjPtCloud& ringCloud, CObjPtCloud& openingCurve);

    // "Create Model": the parameters from CCreateModelNewDlg, the caps and the
    // jaw model built, the caps added with their stumps as source objects
    // ("ModelCap", display mode 12, colour 0xFFE8E8), and the clipping-plane
    // tool opened on the jaw model with the base-plane bounds. Cancel changes
    // nothing; a failure shows "Error creating model" and changes nothing
    // either, the previous undo step included: "Create Model" begins only
    // when the first cap is added.
    void CreateModel(const std::vector<CObjTriMesh*>& stumps, CObjTriMesh& jaw);
    // The parameters of CreateModel with a result: caps (new meshes, stump
    // order, owned by the caller even on failure) and jawModel. -1 when a
    // cap or the jaw model fails.
    int BuildModelParts(const std::vector<CObjTriMesh*>& stumps, CObjTriMesh& jaw, float rootLength, float rootAngle,
                        float distance, float enlargement, int coneAxisChoice, int manufacturingType, float thickness,
                        float holeRadius, std::vector<CObjTriMesh*>& caps, CObjTriMesh& jawModel);
    // The bounds of the base plane: upper = lowest cap minimum z - 1, plane =
    // min(upper, jaw model minimum z), lower = plane - 10.
    static void BasePlaneBounds(const std::vector<CObjTriMesh*>& caps, const CObjTriMesh& jawModel, float& lower,
                                float& upper, float& plane);
};
