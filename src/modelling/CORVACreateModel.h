#pragma once
// Dental models from a scanned jaw and the preparation lines of its stumps,
// and stumps brought to one z level.
//
// "Create Model" (33371): for every preparation line (a closed CObjPtCloud)
// a root, a plug tapered toward the line's centre axis by the root angle that
// ends root length below the line's lowest point ("Modelroot"), and the jaw
// with the stump areas cut out ("Modeljaw").
//
// "Unify Z-Level" (33400): every stump mesh is cut at one level below the
// lowest preparation line; unless only clipping is wanted, its cut border is
// cleaned of steep stretches, narrow notches and self-touching loops and a
// wall is built from it straight down to the level and merged into the stump
// ("Z-Unified"). The wall's lower border lies exactly in the level.
//
// Both commands begin their undo step only when the first result is about to
// be added, so a command that creates nothing keeps the user's previous step.
//
// User-interface thread only; no parallel code of its own.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVACreateModel : public CORVABase {
public:
    // The steep filter queues segments whose key (1 - steepness) is at most
    // this in its first pass, and below it afterwards.
    static constexpr double SteepKeyLimit = 0.5;
    // Offset (mm) of the projected border for the concave filter, and the
    // distance (mm) from the offset above which a point is concave.
    static constexpr float ConcaveOffset = 2.0f;
    static constexpr float ConcaveDistance = 2.3f;
    // A concave run whose smallest vertex angle is above this (45 degrees)
    // is a wide concavity and stays.
    static constexpr float ConcaveAngleLimit = 0.7853982f;
    // Edges shorter than this (mm) are collapsed on the cut stump.
    static constexpr float StumpCollapseLength = 0.5f;
    // Mesh and relative collapse factor of the cuts.
    static constexpr float CutCollapseFactor = 0.5f;
    // Search radius of the jaw clip in average edge lengths.
    static constexpr float ClipSearchFactor = 5.0f;
    // Root colour and display mode (shaded).
    static constexpr uint32_t RootColour = 0xFFE8E8u;
    static constexpr int RootDisplayMode = 6;
    // Triangulation mode of the wall's hole patches.
    static constexpr int32_t HolePatchMode = 7;

    CORVACreateModel();
    ~CORVACreateModel() override;

    // ---- model creation from jaw and stumps ------------------------------------------

    // The command: parameter dialog, then roots and the opened jaw into the
    // document. A failure reports "Error creating model" and changes nothing.
    void CreateModel(const std::vector<CORVAObject*>& lines, CORVAObject* jaw);
    // The root of one preparation line into `root` (emptied first). A line
    // of fewer than 3 points gives no root and -1; otherwise 0.
    int BuildRoot(const CObjPtCloud& line, CObjTriMesh& root, float length, float angleDeg);
    // The jaw without the areas inside the lines into `result`; 0 or -1.
    int CutOutStumps(const std::vector<CObjPtCloud*>& lines, CObjTriMesh& jaw, CObjTriMesh& result);
    // The command's work without dialog, undo, messages or document: the
    // roots are appended to `roots` (owned by the caller). 0 or -1; on -1 the
    // roots made so far stay in the list for the caller to delete.
    int BuildModel(const std::vector<CObjPtCloud*>& lines, CObjTriMesh& jaw, float length, float angleDeg,
                   std::vector<CObjTriMesh*>& roots, CObjTriMesh& jawResult);

    // ---- stump z-level unification ---------------------------------------------------

    // The command: parameter dialog, then one "Z-Unified" result per stump
    // that could be processed; the others are skipped silently.
    void UnifyStumpLevels(const std::vector<CORVAObject*>& stumps, const std::vector<CORVAObject*>& lines);
    // One stump cut at `level`, walled down to it unless justClipping is 1.
    // 0 or -1.
    int UnifyStump(CObjTriMesh& stump, float level, int justClipping, CObjTriMesh& result);
    // The mesh without the triangles reaching below the level, short edges
    // collapsed; the mesh itself is left as it was. The collapse's result (0
    // on success).
    int CutBelowLevel(CObjTriMesh& mesh, float level, CObjTriMesh& result);
    // Drops the higher ends of steep segments (45 degrees or more) from both
    // loops. 0 when points remain, else -1 with the loops unchanged.
    int DeleteSteepAreas(CObjPtCloud& loop3D, CObjPtCloud& projected);
    // Drops the points of narrow notches (smallest vertex angle at most 45
    // degrees) from both loops. 0, or -1 when the offset fails.
    int RemoveConcavePoints(CObjPtCloud& loop3D, CObjPtCloud& projected);
    // Cuts off the loops where the projected line touches itself, from both.
    void RemoveBorderLoops(CObjPtCloud& loop3D, CObjPtCloud& projected);
    // The wall between the 3-D loop and its projection into `base`. 0.
    int BuildWallBand(const CObjPtCloud& loop3D, const CObjPtCloud& projected, CObjTriMesh& base);
    // Patches the gaps the filters left between the 3-D loop and the full
    // border into `base`. 0.
    int CloseWallHoles(const CObjPtCloud& border, const CObjPtCloud& loop3D, CObjTriMesh& base);
    // Appends the base to the mesh: a base vertex whose tag names a mesh
    // vertex is that vertex, the others are new; smooth 1 smooths the new
    // vertices off the border.
    void MergeBase(CObjTriMesh& base, int smooth, CObjTriMesh& mesh);
    // Ring of n positions: previous, next per position.
    void InitIndexRing(std::vector<int32_t>& ring, int n);
};
