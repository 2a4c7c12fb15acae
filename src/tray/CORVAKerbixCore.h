#pragma once
// The tray construction core: the geometry of the tray wizard's steps. The
// core keeps no state between calls; the order's state is the set of named
// objects in the document ("ImportedModel", "OptDirModel", "OptDir",
// "MatModel", "WaxModel", ...). Each step operation reads the objects it is
// given and fills the empty result objects the caller created; on success the
// caller adds them to the document, on failure it deletes them.
//
// Shared conventions of every operation:
// - results are 0 on success and -1 on failure; no exception leaves an
//   operation;
// - any nonzero result of a mesh Boolean counts as failure;
// - the core's own progress lines go to the monitor with the logging switch
//   on for that line only (KerbixLogSwitch); the Boolean and grid operations
//   between them log nothing, and the caller's switch is back on every exit;
// - the insertion direction of an order is the normal of the first point of
//   "OptDir"; the analyser works in the frame where that direction is +z.
//
// User-interface thread only; any number of cores may exist at once.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVABoole;
class CORVAExtMCGrid;
class CORVAMonitor;

// The undercut analyser's operations as the steps call them, one analyser per
// call (CORVAUndercuts). Tests script them through
// CORVAKerbixCore::SetUndercutAnalysisForTests.
class ITrayUndercutAnalysis {
public:
    virtual ~ITrayUndercutAnalysis() = default;
    // The analyser's progress reporting is off for the search.
    virtual int FindOptimalDirection(CObjTriMesh& mesh, float resolution, int mode, float* direction) = 0;
    virtual int ShowUndercuts(CObjTriMesh& mesh, const float* direction, std::vector<float>& depths,
                              float& largestBorderDepth) = 0;
    virtual int RemoveUndercuts(CObjTriMesh& mesh, const float* direction, float spacing, CObjTriMesh& result,
                                float& largestBorderDistance) = 0;
};

// The logging switch of the core's own lines: saves the monitor's switch at
// construction, switches it on only while Line writes, leaves it off between
// the lines once one was written, and puts the saved value back when
// destroyed (or by Restore), so every exit of an operation restores it. A
// null monitor logs nothing.
class KerbixLogSwitch {
public:
    explicit KerbixLogSwitch(CORVAMonitor* monitor);
    ~KerbixLogSwitch();
    KerbixLogSwitch(const KerbixLogSwitch&) = delete;
    KerbixLogSwitch& operator=(const KerbixLogSwitch&) = delete;

    void Line(const std::string& text);
    // Logging off until the next line (the Boolean and grid work that follows).
    void Off();
    // The saved switch back now; the destructor does it again harmlessly.
    void Restore();

private:
    CORVAMonitor* m_pMonitor;
    bool m_bSaved = true;
};

class CORVAKerbixCore : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failure = -1;

    // ---- insertion direction and block-out (mm) ---------------------------------------
    // Sample resolution of the direction search.
    static constexpr float DirectionSampleResolution = 1.5f;
    // "OptDir" runs from c + 3 d to c + 28 d beyond the model's top point c.
    static constexpr float OptDirNearDistance = 3.0f;
    static constexpr float OptDirFarDistance = 28.0f;
    // Undercut depths are stored in the vertex tags in micrometres.
    static constexpr float DepthTagScale = 1000.0f;
    // The wax level L lies this far below the lowest point of the filled model.
    static constexpr float WaxLevelDrop = 0.3f;
    // The first wax cut (no base) runs this far below L.
    static constexpr float WaxPreCutDepth = 2.0f;
    // The wax model moves this far inward along its normals.
    static constexpr float WaxInwardShift = 0.01f;
    // The material model's level lies 0.01 + 0.05 below L.
    static constexpr float MaterialLevelDrop = 0.01f + 0.05f;
    // A material-model vertex takes the tag of a model vertex this close.
    static constexpr float TagMatchDistance = 0.002f;
    // Cell of the tag search grid, in average point distances of the model.
    static constexpr float TagGridCellFactor = 3.0f;
    // String of the wizard's message after a failed block-out.
    static constexpr int BlockOutFailedString = 196;

    // ---- mesh Booleans and their volumetric fallback -----------------------------------
    static constexpr int BooleanAttempts = 4;
    // Cell (mm) of the fallback's grids; their tolerance is 1 % of it.
    static constexpr float VolumetricCellSize = 0.1797f;
    // A difference with fewer triangles counts as failed.
    static constexpr int MinDifferenceTriangles = 10;

    CORVAKerbixCore();
    ~CORVAKerbixCore() override;
    CORVAKerbixCore(const CORVAKerbixCore&) = delete;
    CORVAKerbixCore& operator=(const CORVAKerbixCore&) = delete;

    // ---- steps 2 and 3 of the wizard (CORVAKerbixCore_Direction.cpp) --------------------

    // Leaving the import step: `result` becomes a copy of the model whose
    // vertex tags hold the undercut depth (µm) for the found direction d, and
    // `direction` the two points c + 3 d, c + 28 d with normal d, c being the
    // model's top point along d above its box centre (the centre when that
    // ray misses). When the depth measurement fails the copy keeps the
    // model's tags. -1 with both outputs emptied when no direction can be
    // found (a model without triangles, a failed or unusable search).
    int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction);
    // Tags of `mesh` = (int)(|depth| · 1000) of each vertex for the
    // direction (made unit), measured on a copy turned so that it is +z. 0,
    // or -1 with the tags unchanged when the measurement fails or the
    // direction has no length.
    int ComputeUndercutTags(CObjTriMesh& mesh, const float* direction);
    // Leaving the insertion-direction step: `wax` = the model with its
    // undercuts along the direction of `direction` filled, moved 0.01 inward
    // and closed flat at L; `material` = the model closed flat at L - 0.06,
    // each vertex tagged as the model vertex within 0.002 or -1. 0, or -1
    // (outputs half filled) when the direction is missing or a removal or
    // level cut fails.
    int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material, CObjTriMesh& wax);
    // The wax model of `turned` (insertion direction +z) and its level L.
    // `turned` is changed by the removal. 0, or -1 with `level` unset.
    int ComputeWaxModel(CObjTriMesh& turned, float& level, CObjTriMesh& wax);

    // ---- volumetric fallback (CORVAKerbixCore_Volumetric.cpp) ---------------------------

    // a ∪ b (mode CORVAIntersection::ModeUnion) or a - b (ModeAMinusB) with
    // the mesh Boolean at BooleanAttempts attempts and no progress, redone on
    // grids (UniteOnGrids / SubtractOnGrids) when it fails. The Boolean is the
    // caller's (tests pass one that fails). 0, or -1 when both fail.
    int BooleanWithFallback(CORVABoole& boole, int mode, CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);
    // Union on voxel grids: meshes[0] in the first grid, each further mesh
    // scan-converted into the emptied second grid and united into the first,
    // then `finalMesh` (when given) the same way. With a final mesh each
    // further mesh is logged "Adding element %d\n" (from 1) and the final one
    // "Final Union: "; two meshes without one log only the fallback's header.
    // `result` is cleared, meshed by dual marching cubes and healed (short
    // mode). 0, or -1 when a grid operation or the meshing fails.
    int UniteOnGrids(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh* finalMesh, CObjTriMesh& result);
    // element - noGo - subtrahend on voxel grids (noGo may be null), meshed
    // and healed as UniteOnGrids. -1 also when fewer than
    // MinDifferenceTriangles triangles are left.
    int SubtractOnGrids(CObjTriMesh& element, CObjTriMesh* noGo, CObjTriMesh& subtrahend, CObjTriMesh& result);
    // Empties a grid for the next mesh: cell VolumetricCellSize, tolerance 1 %
    // of it, no voxels, hash heads -1, normal cloud and work vectors empty.
    static void EmptyGrid(CORVAExtMCGrid& grid);

    // ---- work model with implant cylinders (CORVAKerbixCore_WorkModel.cpp) --------------

    // ---- merged tray, element unions, seam smoothing (CORVAKerbixCore_Merge.cpp,
    //      CORVAKerbixCore_Seams.cpp) ---------------------------------------------------------

    // ---- initial tray and its border zone (CORVAKerbixCore_InitialTray.cpp,
    //      CORVAKerbixCore_BorderZone.cpp) ----------------------------------------------------

    // Lengths in mm. Spacers below this count as none.
    static constexpr float ZeroSpacerThreshold = 0.005f;
    // Spacing of the resampled boundary and local curves.
    static constexpr float TrayCurveSpacing = 0.1f;
    // Offset of the no-go area over the inner surface, its grid resolution,
    // flange width and the drop of its level below its lowest point.
    static constexpr float NoGoOffset = 0.25f;
    static constexpr float NoGoResolution = 0.2f;
    static constexpr float NoGoFlangeWidth = 10.0f;
    static constexpr float NoGoLevelDrop = 10.0f;
    // Thickness offsets never fall below this.
    static constexpr float MinTrayThickness = 0.5f;
    // Outer beads start at this size.
    static constexpr float MinOuterBeadSize = 0.1f;
    // Offset of "BeadingNoGo" over the rim strip.
    static constexpr float BeadingNoGoOffset = 0.2f;
    // String of the wizard's message after a failed design step.
    static constexpr int InitialTrayFailedString = 392;

    // Leaving the design step: from the work model, the closed boundary curve
    // (edge thickness in the first normal component of each point), the
    // local boundary curves and the three values, fills the closed tray
    // (outer vertices first, then inner; triangles outer, inner, band; inner
    // triangles tagged 0, the others -1), the no-go area and the two rim
    // loops (copies of tray vertices, counter-clockwise along "OptDir").
    // 0, or -1 with the outputs half filled; refused before any work when
    // "TrayTransDist" is not positive or "OptDir" is missing.
    int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary, const std::vector<CObjPtCloud*>& localCurves,
                         float spacer, float thickness, float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder);
    // One offset per vertex of `mesh`: the spacer, the local spacer where a
    // vertex lies within 0.05 of a local part's vertex; smoothed 5 times over
    // 5 average edges with zeros kept.
    void ComputeSpacerOffsets(CObjTriMesh& mesh, const std::vector<CObjTriMesh*>& localParts, float spacer,
                              float localSpacer, std::vector<float>& offsets);
    // One offset per vertex of the spacer surface: the edge thickness of the
    // nearest boundary point at the rim, blending linearly to `thickness`
    // over "TrayTransDist", then smoothed 3 times over 3 average edges
    // (values only fall, never below MinTrayThickness).
    void ComputeThicknessOffsets(CObjTriMesh& spacerSurface, CObjPtCloud& boundary, float thickness,
                                 std::vector<float>& offsets);
    // `iterations` rounds of neighbour means within `radius`. Without clamp a
    // value below 0.001 in size stays 0; with clamp a value becomes
    // max(min(value, mean), MinTrayThickness). Always 0.
    int SmoothVertexOffsets(std::vector<float>& offsets, CObjTriMesh& mesh, int iterations, float radius, bool clamp);
    // Normal filtering and general smoothing of the outer surface, fading to
    // nothing at its rim over "TrayTransDist"; tags and vertex order kept.
    void SmoothOuterSurface(CObjTriMesh& mesh);
    // Vertex firstInner + i of the tray takes the position of vertex i of the
    // spacer surface; normals and box recomputed.
    void RestoreInnerSurface(CObjTriMesh& tray, const CObjTriMesh& spacerSurface, int firstInner);
    // Tags the tray's inner triangles [firstInnerTriangle, + innerTriangles)
    // 0 and the rest -1, and builds the no-go area from the inner surface.
    // 0, or -1 (also when the inner offset fails or is empty).
    int BuildNoGoArea(CObjTriMesh& tray, int innerTriangles, int firstInnerTriangle, CObjTriMesh& noGo);
    // The closed polyline offset by `distance` in the XY plane along its
    // outward (for a counter-clockwise loop) normals. Always 0.
    int OffsetOutlineInPlane(CObjPtCloud& polyline, CObjPtCloud& result, float distance);
    // Copies of the listed tray vertices, counter-clockwise along "OptDir".
    void ExtractBorderCurve(CObjTriMesh& tray, const std::vector<int>& indices, CObjPtCloud& cloud);

    // The second pass of the design step with a library material: tags the
    // border curves with the bead sizes (thickness low 16 bits, half the
    // height high 16 bits, µm), adds the inner bead and, from an outer size
    // of MinOuterBeadSize up, the outer one, and builds "BeadingNoGo".
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                CObjPtCloud& innerBorder, float innerThickness, float innerHeight, float outerSize,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo);
    // Beads along the given curves (either may be null) and the rim-zone
    // repair; with neither curve the result is a repaired copy of the tray.
    int RepairBorderZone(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud* outerBorder, CObjPtCloud* innerBorder,
                         float outerDistance, float innerDistance, CObjTriMesh& result);
    // The curve offset on the tray by `distance`, on the side away from
    // (Outward) or towards (Inward) `sideMesh`; tags from the nearest source
    // point (Inward: thickness part × 2 / 3), normals from the tray.
    int OffsetBorderCurveOutward(CObjTriMesh& tray, CObjTriMesh& sideMesh, CObjPtCloud& curve, float distance,
                                 CObjPtCloud& offsetCurve);
    int OffsetBorderCurveInward(CObjTriMesh& tray, CObjTriMesh& sideMesh, CObjPtCloud& curve, float distance,
                                CObjPtCloud& offsetCurve);
    // The bead swept along the offset curve, trimmed to the outside (Outer)
    // or inside (Inner) of the no-go mesh, united with the tray (voxel
    // fallback). `distance` is not used.
    int AddOuterBead(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& offsetCurve, float distance,
                     CObjTriMesh& result);
    int AddInnerBead(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& offsetCurve, float distance,
                     CObjTriMesh& result);
    // The rim strip between the two offset curves closed into a ring and
    // offset by BeadingNoGoOffset. -1 unless the strip has exactly two loops.
    int BuildBeadingNoGo(CObjTriMesh& tray, CObjPtCloud& innerOffset, CObjPtCloud& outerOffset,
                         CObjTriMesh& beadingNoGo);
    // The two offset curves of FinishInitialTrayBorder's first stage.
    int OffsetBorderCurves(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder, CObjPtCloud& innerBorder,
                           float outerSize, float innerHeight, CObjPtCloud& innerOffset, CObjPtCloud& outerOffset);

    // ---- element orientation, manual block-out, occlusal plane
    //      (CORVAKerbixCore_Elements.cpp, CORVAKerbixCore_OcclusalPlane.cpp) -----------------

    // Replaces the analyser calls of the steps (null: the analyser itself);
    // returns the previous stand-in.
    static ITrayUndercutAnalysis* SetUndercutAnalysisForTests(ITrayUndercutAnalysis* analysis);

private:
    static ITrayUndercutAnalysis& Analysis();
    static void MakeLevelObject(float z, CObjTriMesh& level);
};
