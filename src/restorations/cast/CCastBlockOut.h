#pragma once
// Block-out of the work model of a cast partial denture: the undercuts of
// "WorkModel" (aligned so that the insertion direction is +Z) filled along +Z
// into the closed "BlockedModel", a closed copy of the work model at the same
// base level, and the work model's block-out depths in its vertex tags.
//
// Tags after BlockOut:
// - "WorkModel": depth below the blocked surface in micrometres (d x 1000
//   truncated) where the input tag was positive, 0 for the other vertices
//   that match the input, -1 where no input vertex lies within 0.001; 10000
//   when no facing blocked triangle lies within 10;
// - "BlockedModel": 0 on the work model (within 0.001), -1 on filled or new
//   surface; draw style 1, and 2 once it is the "FixedModel".
//
// Workflow: BlockOut; any number of StartManualBlockOut / StartExposeUndercuts
// sessions, one at a time; FinalizeBlockOut once. A missing "WorkModel" or
// "BlockedModel" ends an entry with its own message and changes nothing.
//
// Millimetres. Created on the stack for one operation; owns nothing after it.
// User-interface thread only.

#include <vector>

#include "core/CORVABase.h"
#include "objects/CORVAMeshTri.h"
#include "platform/DialogModel.h"

class CObjTriMesh;

// "Block Out" (template 507): the draft angle in degrees. The angle is asked
// and handed on; the undercuts are filled straight along +Z.
class CCastBlockOutDlg {
public:
    static constexpr int IDD = 507;
    static constexpr int IDC_DRAFT_ANGLE = 1631;
    static constexpr const char* Title = "Block Out";

    CCastBlockOutDlg() = default;
    virtual ~CCastBlockOutDlg() = default;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the member then holds the answer); Cancel leaves it.
    bool DoModal();

    float m_fDraftAngle = 0.0f;
};

class CCastBlockOut : public CORVABase {
public:
    static constexpr float DefaultDraftAngle = 2.0f;
    // The base lies this far below the blocked model's lowest point.
    static constexpr float BaseOffset = 0.3f;
    // A closed blocked model has at most this many border vertices.
    static constexpr int MaxBorderVertices = 20;
    static constexpr float CoincidenceDistance = 0.001f;
    // Search range of the depth measurement, and the depth without a hit.
    static constexpr float MaxDepth = 10.0f;
    // Steep surface at the open border: filled triangles whose normal's z is
    // below the first, triangles of the work model below the second.
    static constexpr float SteepFillNz = 0.25f;
    static constexpr float SteepWorkNz = 0.02f;
    // Rings of surface below a steep filled region at most that go with it
    // when it is spanned anew.
    static constexpr int SteepFillRings = 4;
    // How far the foot of a wall built under such a region lies off its top
    // edge seen from above, so that the wall faces up by a hair.
    static constexpr double WallFootOffset = 1e-3;
    // Rounds of edge flips at most on the triangles left facing down.
    static constexpr int FlipRounds = 8;
    // Rings of triangles at most about a triangle left facing down that go
    // with it when it is spanned anew, and how far at most a vertex that
    // goes then may lie above the span.
    static constexpr int FoldRings = 3;
    static constexpr float FoldTolerance = 0.04f;
    // A border edge seen from above longer than this many times the border's
    // mean edge that crosses the border bounds a sliver, which goes where the
    // border crosses itself, instead of the stretch between the crossings.
    static constexpr double LongFoldEdge = 4.0;
    // Rounds at most of putting back the work model's notches in a trim.
    static constexpr int NotchRounds = 4;
    // Rounds of trimming and unfolding at most.
    static constexpr int StraightenRounds = 8;
    // Border loops besides the longest of at most this many vertices are
    // holes, which the straightening fills.
    static constexpr size_t SmallHoleVertices = 16;
    // The collar clears the work model by this much, reaches at most this
    // far out, and runs on this many border vertices each way beyond the
    // ones that need it.
    static constexpr float CollarClearance = 0.02f;
    static constexpr float CollarReach = 1.5f;
    static constexpr size_t CollarWiden = 2;
    // Rounds of evening out the collar where it crosses itself or the border
    // seen from above.
    static constexpr int CollarRounds = 8;
    // In the last of those rounds a run that still crosses gives way whole.
    static constexpr int CollarLastRounds = 3;
    // Where the collar still crosses after those rounds on a border of short
    // edges, it is tried again with this many rounds for each border edge
    // within the reach, in which a run also gives way whole once a round
    // has left the collar as it was.
    static constexpr double CollarRoundsPerReach = 2.0;
    // Border vertices between two pockets' vertices that still keep them
    // apart, the clearance round a pocket's vertices and how far at most its
    // way back may rise above the highest of them (mm).
    static constexpr size_t PocketGap = 6;
    static constexpr float PocketClearance = 0.015f;
    static constexpr float PocketRise = 2.0f;
    static constexpr double PocketTolerance = 1e-4;
    // A work vertex under a pocket less than this share of the way out from
    // the chain to the way back lies over the chain seen from above.
    static constexpr double PocketOnChain = 0.01;
    // Border vertices a pocket's chain may take in beyond its group's ends.
    static constexpr size_t PocketExtend = 6;
    // A work vertex farther than this outside the blocked model is left
    // uncovered.
    static constexpr float UncoveredTolerance = 0.05f;
    // The point cloud that marks the uncovered work vertices after BlockOut.
    static constexpr const char* FlawsName = "BlockOutFlaws";

    CCastBlockOut();
    ~CCastBlockOut() override;
    CCastBlockOut(const CCastBlockOut&) = delete;
    CCastBlockOut& operator=(const CCastBlockOut&) = delete;

    // ---- entry operations (failures end in a message box) ----
    // Asks the draft angle, builds "BlockedModel" and the closed "WorkModel"
    // in the undo step "Block Out". A "BlockedModel" of an earlier run is
    // replaced and kept in that step, so that Undo brings it back with the
    // earlier work model.
    void BlockOut();
    // Opens the manual block-out tool on "BlockedModel".
    void StartManualBlockOut();
    // Opens the expose-undercuts tool on "WorkModel" and "BlockedModel".
    void StartExposeUndercuts();
    // "FixedModel" with its crown segments and gingiva model; deletes
    // "WorkModel", "InsertionDir" and "SegInfoCld"; cannot be undone.
    void FinalizeBlockOut();

    // ---- steps (output meshes are empty meshes owned by the caller) ----
    // 0 or -1; the level (z of the base) is written as soon as it is known,
    // even when a later step fails.
    int ComputeBlockedModel(CObjTriMesh& workModel, float& level, float draftAngle, CObjTriMesh& blocked);
    // A closed copy of the model with its base at the level, the model's
    // tags carried over within 0.001. 0 or -1.
    int CloseAtLevel(CObjTriMesh& model, float level, CObjTriMesh& closed);
    // Each vertex of mesh takes the tag of the nearest reference vertex within
    // distance (negative: 3 x the reference's average point distance), else -1.
    void TransferTags(CObjTriMesh& reference, CObjTriMesh& mesh, float distance);
    // Tag 0 where a reference vertex lies within 0.001, else -1.
    void MarkCoincidentVertices(CObjTriMesh& reference, CObjTriMesh& mesh);
    // Block-out depths (µm) into the closed work mesh's tags.
    void MeasureBlockOutDepth(CObjTriMesh& blocked, CObjTriMesh& closedWork);
    // Adds "CrownPos%d" (numbered from 1 by cloud position) for each point of
    // "SegInfoCld" whose segmentation succeeds; the model's tags are kept.
    void SegmentCrownPositions(CObjTriMesh& fixedModel);
    // Adds "GingivaModel" merged from the model and "GingivaMask".
    void AddGingivaModel(CObjTriMesh& model);

    // Readies the undercut removal's result for walls dropped straight down
    // to the base: the steep surface that falls from its open border goes
    // (the removal re-meshes it from a height field that wobbles and passes
    // inside the model there), and so do the triangles along a border that
    // doubles back on itself seen from above; the largest part is kept, and
    // the steep filled regions left inside it are spanned anew
    // (RemeshSteepFill), and the triangles left facing down are flipped or
    // spanned anew (FlipFoldedTriangles, RespanFoldedTriangles). 0 or -1.
    int StraightenWalls(CObjTriMesh& workModel, CObjTriMesh& blocked);
    // Each region of steep filled surface left inside the surface is spanned
    // anew seen from above, where its outline and holes seen from above do
    // not cross (the removal's re-meshing folds in such narrow steep bands).
    // Where they do, the region takes in the surface below its lower edge
    // ring by ring (SteepFillRings at most) and is rebuilt as a wall down
    // from its upper edge and a span from the wall's feet (SpanBelowWall).
    // Filled triangles between work vertices count as filled. The number of
    // regions spanned anew.
    int RemeshSteepFill(CObjTriMesh& workModel, CObjTriMesh& blocked);
    // A triangle left facing down seen from above (filled, or of the work
    // model where it leans a hair past vertical at its widest) is flipped
    // with a neighbour across their shared edge where both new triangles
    // face up. The number of flips.
    int FlipFoldedTriangles(CObjTriMesh& blocked);
    // A triangle still facing down seen from above after the flips is spanned
    // anew with the triangles about its corners (FoldRings rings at most)
    // seen from above, where their outline allows and every vertex that goes
    // lies on or under the new span. The number of regions spanned anew.
    int RespanFoldedTriangles(CObjTriMesh& blocked);
    // Corners (three a triangle, vertices of mesh) of triangles spanning the
    // region inside the loops seen from above, each turning counter-clockwise
    // seen from above. False when no loop or more than one turns
    // counter-clockwise, or the loops cross seen from above.
    bool SpanFromAbove(const CObjTriMesh& mesh, const std::vector<std::vector<int32_t>>& loops,
                       std::vector<int32_t>& corners);
    // As SpanFromAbove over the outline of `part`, but where a steep triangle
    // (`hanging`, one a triangle) hangs from the outline, a wall goes down
    // from that edge to feet WallFootOffset to the part's side of it seen
    // from above, on the part's lowest surface there, and the span starts at
    // the feet. The feet are added to mesh; false, mesh as it was, when a
    // foot finds no surface below it or the wall or span would fold.
    bool SpanBelowWall(CObjTriMesh& mesh, const std::vector<CORVAMeshTri>& part, const std::vector<char>& hanging,
                       std::vector<int32_t>& corners);
    // Where the work model reaches out beyond the single border of the
    // straightened surface (more than CollarClearance off the wall that will
    // stand there), a collar carries the border out over it: out to clear
    // it by CollarClearance and up to clear its height. False, mesh
    // unchanged, when nothing needs it, the surface has another number of
    // borders, or the collar's edge would double back on itself.
    bool AddCollar(CObjTriMesh& workModel, CObjTriMesh& mesh);
    // Where the collar gave way along its border `loop` (`reach` 0) over
    // work vertices (`uncovered`, by nearest border vertex), a pocket spanned
    // from above between a stretch of the border and the hull of discs round
    // them (joined at its corner nearest to a stretch end that lies inside
    // it), high enough to clear every work vertex under it. A pocket whose
    // outline would cross the border, take in another part of it, or not
    // rise high enough is left out; its group then tries a pocket round each
    // of its border vertices, and then round each work vertex alone.
    void AddPockets(const CObjTriMesh& workModel, CObjTriMesh& mesh, const std::vector<int32_t>& loop,
                    const std::vector<double>& reach, const std::vector<std::vector<int32_t>>& uncovered);
    // Closes a surface seen from above with a single border by walls straight
    // down from the border to the level and a flat base there. -1, mesh
    // unchanged, when it has another number of borders or the base cannot
    // be triangulated.
    int CloseWithWalls(CObjTriMesh& mesh, float level);
    // The closing by UnifyZLevel in mode 0 at a level object (0, 0, level).
    int CloseInPlace(CObjTriMesh& mesh, float level);
    // Vertices on the border of the mesh.
    static int CountBorderVertices(CObjTriMesh& mesh);
    // The work model's vertices (ascending) that lie neither within
    // UncoveredTolerance of the closed blocked model nor inside it, and the
    // farthest distance of one of them off its surface.
    struct Uncovered {
        std::vector<int32_t> vertices;
        float worst = 0.0f;
    };
    static Uncovered FindUncoveredVertices(const CObjTriMesh& workModel, CObjTriMesh& blocked);

private:
    void SetWorking(bool on, int statusString, const char* fallback);
    // After BlockOut: the work vertices the blocked model leaves outside go
    // into a point cloud FlawsName in the undo step, with a message saying
    // how many and how far; the marks of an earlier run go.
    void MarkUncoveredVertices(const CObjTriMesh& work, CObjTriMesh& blocked);
    void ShowMessage(int stringId, const char* fallback);
    // For each vertex of mesh: the reference vertex index nearest within
    // distance, or -1 (negative distance: 3 x the average point distance).
    std::vector<int> NearestReferenceVertices(CObjTriMesh& reference, CObjTriMesh& mesh, float distance);
    // The steep triangles at the border and the steep ones reached from them
    // go, and parts that come loose; `trimmed` tells whether any went. 0 or
    // -1.
    int TrimSteepFall(CObjTriMesh& workModel, CObjTriMesh& blocked, bool& trimmed);
    // Takes away the triangles along a border that doubles back on itself
    // seen from above; `unfolded` tells whether any went. 0 or -1.
    int UnfoldBorder(CObjTriMesh& mesh, bool& unfolded);
    // Takes away the triangles about an edge that more than two of them
    // share, and parts that come loose (the undercut removal leaves such
    // fins on dense models; the border has no single way on from them);
    // `dropped` tells whether any went. 0 or -1.
    int DropNonManifoldTriangles(CObjTriMesh& mesh, bool& dropped);
    // The mesh without its triangles tagged -1, and without the parts that
    // then come loose. 0 or -1.
    int KeepLargestUntagged(CObjTriMesh& mesh);
    // Spans each hole of at most SmallHoleVertices border vertices seen from
    // above (the undercut removal leaves a few on dense models; walls need a
    // single border). The number of holes filled.
    int FillSmallHoles(CObjTriMesh& mesh);
    // AddCollar along the single border `loop` in `rounds` rounds of
    // evening (`stalls`: a round that changes nothing is followed by the
    // last rounds'): 1 with the collar in mesh, 0 when nothing needs it, -1
    // (mesh unchanged) when it still crosses.
    int CollarAlong(CObjTriMesh& workModel, CObjTriMesh& mesh, const std::vector<int32_t>& loop, int rounds,
                    bool stalls);
};
