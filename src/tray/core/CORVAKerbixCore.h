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
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "tray/core/TrayFlaws.h"

class CObjCylinder;
class CObjPtCloud;
class CObjTriMesh;
class CORVABoole;
class CORVAExtMCGrid;
class CORVAMonitor;
class CORVAObject;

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
    // The undercuts of `turned` (insertion direction +z) removed into `wax`,
    // and the wax's level L. `turned` is changed by the removal. 0, or -1
    // with `level` unset.
    int RemoveWaxUndercuts(CObjTriMesh& turned, float& level, CObjTriMesh& wax);
    // The removal's result cut open below L - WaxPreCutDepth, moved inward
    // and closed flat at L. 0, or -1 when a cut fails.
    int CutWaxModel(CObjTriMesh& wax, float level);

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
    // The grid emptied, then the mesh scan-converted into it at
    // VolumetricCellSize.
    static void ScanConvertOnGrid(CORVAExtMCGrid& grid, CObjTriMesh& mesh);
    // `result` cleared, the grid meshed into it by dual marching cubes (quad
    // split on), box and normals, then healed in the short mode. 0 or -1.
    static int MeshGridAndHeal(CORVAExtMCGrid& grid, CObjTriMesh& result);

    // ---- work model with implant cylinders (CORVAKerbixCore_WorkModel.cpp) --------------

    // Implant cylinders and their extension (mm).
    static constexpr int ImplantRimPoints = 50;
    static constexpr int ImplantPathSamples = 50;
    static constexpr float ImplantSearchDistance = 5.0f;
    static constexpr float ImplantBasePlaneDrop = 1.5f;
    static constexpr int ImplantSectionPoints = 100;
    static constexpr float ImplantUnionCell = 0.1187f;
    static constexpr float ImplantPreviewShift = 0.01f;
    // The work model's grid cell, colour radius and decimation tolerance.
    static constexpr float WorkModelCellSize = 0.2183f;
    static constexpr float WorkModelColourRadius = 5.0f;
    static constexpr float WorkModelDecimationTolerance = 0.01f;
    // Progress of the work-model merge, per mille.
    static constexpr int WorkModelProgressUnited = 154;
    static constexpr int WorkModelProgressMeshed = 320;
    static constexpr int WorkModelProgressHealed = 870;
    // Strings of the wizard's messages after the block-out step.
    static constexpr int ImplantCylindersFailedString = 481;
    static constexpr int WorkModelFailedString = 394;

    // The implant location of an object's type-11 record: position P, unit
    // axis A (towards the cylinder's top), diameter D and length H (P to the
    // top along A). 0, or -1 when the object holds no such record or one
    // without a finite place, a nonzero axis and a positive diameter.
    static int ReadImplantLocation(const CORVAObject& object, float position[3], float axis[3], float& diameter,
                                   float& length);
    // Empties both vectors; for each cylinder that could not be pulled out
    // along the direction of `direction` adds its extended replacement (its
    // auxiliary integer the cylinder's index) and a preview 0.01 outside it.
    // The spacer is the library material's third value; the cylinders are
    // tested against the document's "WaxModel". 0 no conflict, -1 at least
    // one (also for a conflict whose extension could not be built: it then
    // has no replacement).
    int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews);
    // One cylinder against the wax model (triangle grid built): -1.0 when a
    // sample path from the top rim along d meets wax more than `spacer` away
    // from the wall, 0.0 when it is free (or holds no implant location). A
    // conflict fills both meshes when its extension can be built and leaves
    // them empty otherwise.
    float BuildImplantCylinderMeshes(CORVAObject& cylinder, const float* direction, CObjTriMesh& wax, float spacer,
                                     CObjTriMesh& replacement, CObjTriMesh& preview);
    // Entry k of the list becomes the replacement whose auxiliary integer is
    // k (the replacements stay owned by their vector). 0.
    int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                const std::vector<std::unique_ptr<CObjTriMesh>>& replacements);
    // The cylinders united among themselves (no fallback), then with the wax
    // model (volumetric fallback). 0, or -1.
    int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders, CObjTriMesh& result);
    // The closed work model: both meshes on grids of WorkModelCellSize,
    // united, meshed, healed (full mode), coloured from the material model
    // when it carries a colour marking, decimated. 0, or -1.
    int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result);
    // Each target vertex takes the colour of the nearest source vertex within
    // `radius`; others keep theirs.
    void TransferVertexColours(CObjTriMesh& source, CObjTriMesh& target, float radius);
    // A cylinder (display mode 13) from P - 2.5 A to P + H A of radius
    // diameters[i] / 2 for each cylinder i whose entry is not negative.
    void CreateImplantCylinderObjects(const std::vector<CORVAObject*>& cylinders, const std::vector<float>& diameters,
                                      std::vector<std::unique_ptr<CObjCylinder>>& objects);
    // `result` = `mesh` with its border brought to z - 0.05. 0, or -1.
    int CutModelAtLevel(CObjTriMesh& mesh, float z, CObjTriMesh& result);
    // Each cloud point takes the tag of the nearest mesh vertex within
    // `radius` (3 x the vertices' average distance when negative), else -1.
    void CopyNearestVertexTags(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius);

    // ---- merged tray, element unions, seam smoothing (CORVAKerbixCore_Merge.cpp,
    //      CORVAKerbixCore_Seams.cpp) ---------------------------------------------------------

    // Elements with fewer triangles take no part in the merged tray.
    static constexpr int MinAttachmentTriangles = 10;
    // Channel bodies start this far out along the implant axis.
    static constexpr float ChannelStartDistance = 40.0f;
    // The element trim offsets the tray by this much, at this resolution.
    static constexpr float TrimTrayOffset = -0.1f;
    static constexpr float TrimOffsetResolution = 0.15f;
    // Seam points mark a mesh vertex this close; the region grows by so many rings.
    static constexpr float SeamMatchDistance = 0.01f;
    static constexpr int SeamRegionRings = 5;
    // Strings of the messages.
    static constexpr int MergedTrayFailedString = 395;
    static constexpr int WaxGeometryFailedString = 405;
    static constexpr int WaxGeometryUndoString = 406;
    static constexpr int ElementFailedString = 425;

    // a ∪ b (CORVAIntersection::ModeUnion) or a - b (ModeAMinusB) by the mesh
    // Boolean at BooleanAttempts attempts, its progress from progressStart to
    // progressEnd per cent (start -1: none). 0, or -1 for any other result.
    static int MeshBoolean(int mode, CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result, int progressStart,
                           int progressEnd);
    // The seam of a Boolean result: its vertices whose tag is not negative,
    // copied with position, normal, colour and tag, appended to `seam`.
    static void CollectSeamPoints(const CObjTriMesh& mesh, CObjPtCloud& seam);
    // The tray's geometry replaced by the cut's with its self-intersections
    // removed (only the largest part stays), box and normals renewed; the
    // tray keeps its own attributes. The cut is used up.
    static void ReplaceWithRepairedCut(CObjTriMesh& tray, CObjTriMesh& cut);
    // "MergedTray": the initial tray united with the attachments of at least
    // MinAttachmentTriangles triangles (volumetric fallback), largest part
    // kept. The work model is not read. -1 also when an attachment would not
    // end up in the result.
    int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray, const std::vector<CORVAObject*>& attachments,
                       CObjTriMesh& result);
    // The elements united one by one, then with the base; seams smoothed. A
    // result without any seam is a copy of the base. 0, or -1.
    int UniteParts(CObjTriMesh& base, CObjTriMesh& result, const std::vector<CObjTriMesh*>& elements);
    int UnitePartsVolumetric(CObjTriMesh& base, CObjTriMesh& result, const std::vector<CObjTriMesh*>& elements);
    // The channel bodies united, freed of "BeadingNoGo", cut out of the tray
    // (changed in place); no fallback. The seam is smoothed unless that would
    // bring material within D/2 - 0.05 of a channel's axis. 0, or -1.
    int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels);
    // The body of one channel through the tray's wall, from P + 40 A along
    // -A with radius D / 2. 0, or -1 without an implant location.
    int BuildChannelCylinder(CObjTriMesh& tray, CORVAObject& channel, CObjTriMesh& result);
    // Wax geometry: the element united with the target; the union takes the
    // target's place in the document (undo step "Add Wax Geometry") and the
    // element leaves it. 0, or -1 with message 405 and the document unchanged.
    int UniteElement(CObjTriMesh& target, CObjTriMesh& element);
    int UniteMeshes(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);
    int UniteMeshesVolumetric(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result);
    // The element cut at the tray offset by -0.1 (and the no-go mesh), the
    // piece chosen along d by `choice`. 0, or -1 with message 425 and the
    // element unchanged when the offset or both trims fail.
    int TrimElementAtTray(CObjTriMesh& tray, CObjTriMesh& element, CObjTriMesh* noGo, uint8_t choice);
    // Whether the element reaches into the tray (a vertex of either inside
    // the other), so that the merge can join them.
    static bool ElementMeetsTray(CObjTriMesh& tray, CObjTriMesh& element);
    int SubtractElement(CObjTriMesh& offsetTray, CObjTriMesh& element, CObjTriMesh* noGo, uint8_t choice);
    int SubtractElementVolumetric(CObjTriMesh& offsetTray, CObjTriMesh& element, CObjTriMesh* noGo, uint8_t choice);
    // `target` = the part of `mesh` reaching highest along d (choice 1) or
    // whose lowest point is highest (other values); first on ties.
    void SelectPartAlongDirection(CObjTriMesh& mesh, CObjTriMesh& target, uint8_t choice);

    // Replaces the triangles around the seam (mesh vertices within 0.01 of a
    // seam point) by a reduced, smoothed patch. 0, or -1 with the mesh's
    // geometry unchanged (the sharp seam kept); callers may ignore it.
    int SmoothIntersections(CObjTriMesh& mesh, CObjPtCloud& seam);
    // The seam vertices (tag >= 0) grown by five rings, cut out, reduced,
    // smoothed and sewn back; commits only when the result has no border edge
    // the input did not have. 0, or -1 with the geometry unchanged.
    int ReduceIntersectionArea(CObjTriMesh& mesh);
    // One ring, on-surface smoothing before a finer reduction, no Laplacian.
    int ReduceIntersectionAreaOnSurface(CObjTriMesh& mesh);
    // mesh - "BeadingNoGo" when that exists and the difference succeeds.
    void SubtractBeadingNoGo(CObjTriMesh& mesh);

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
    // InspectTray(mesh, openings, checks), answered without a new inspection
    // when `mesh` is the tray the last BuildInitialTray handed on, unchanged
    // (its mends inspect it whole at their end).
    // The same on the work model the last MergeWorkModel handed on,
    // unchanged, reads the triangle grid its crossing search left on it.
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks);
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
    // nothing at its rim over "TrayTransDist"; vertex order and colours kept,
    // each vertex tagged with its index.
    void SmoothOuterSurface(CObjTriMesh& mesh);
    // Vertex firstInner + i of the tray takes the position of vertex i of the
    // spacer surface; normals and box recomputed.
    void RestoreInnerSurface(CObjTriMesh& tray, const CObjTriMesh& spacerSurface, int firstInner);
    // Tags the tray's inner triangles [firstInnerTriangle, + innerTriangles)
    // 0 and the rest -1, and builds the no-go area from the inner surface.
    // 0, or -1 (also when the inner offset fails or is empty).
    int BuildNoGoArea(CObjTriMesh& tray, int innerTriangles, int firstInnerTriangle, CObjTriMesh& noGo);
    // BuildNoGoArea in its two parts, for a caller that runs the second
    // beside other work: the offset over the tray's inner surface (the tags
    // as BuildNoGoArea gives them), then the area shaped from that offset.
    // Each 0, or -1; the second reads only `offset`.
    struct NoGoInnerOffset;
    int OffsetNoGoInnerSurface(CObjTriMesh& tray, int innerTriangles, int firstInnerTriangle, NoGoInnerOffset& offset);
    int ShapeNoGoArea(NoGoInnerOffset& offset, CObjTriMesh& noGo);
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
    // Wall-clock seconds of the stages of the last FinishInitialTrayBorder,
    // in order (the benchmarks print them).
    struct StageTime {
        const char* label = "";
        double seconds = 0.0;
    };
    std::vector<StageTime> m_vBorderStageTimes;
    // Beads along the given curves (either may be null) and the rim-zone
    // repair; with neither curve the result is a repaired copy of the tray.
    // `flaws` (optional) gets the result's InspectTray (no openings, every
    // check), which the repair makes anyway.
    int RepairBorderZone(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud* outerBorder, CObjPtCloud* innerBorder,
                         float outerDistance, float innerDistance, CObjTriMesh& result, TrayFlaws* flaws = nullptr);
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

    // Candidate orientations of an element: 36 plane normals in 5° steps over
    // half a turn about the placement direction.
    static constexpr int ElementOrientationSteps = 36;
    // Strings of the manual block-out: its failure message and undo step.
    static constexpr int BlockOutManuallyFailedString = 402;
    static constexpr int BlockOutManuallyUndoString = 407;
    static constexpr float WaxModelTransparency = 0.75f;
    // The occlusal plane: a grid of PlaneGridSide² vertices over the model's
    // outline in the picks' plane, grown by PlaneMargin (mm) along each side;
    // its direction line runs from 3 to 28 mm beyond the plane's centre.
    static constexpr int PlaneGridSide = 100;
    static constexpr float PlaneMargin = 15.0f;
    static constexpr float PlaneDirNearDistance = 3.0f;
    static constexpr float PlaneDirFarDistance = 28.0f;
    static constexpr uint32_t PlaneColour = 0xD0D0C0;

    // The unit vector perpendicular to `direction` (unit) towards the side on
    // which the tray reaches least far beyond the plane through `point`: of
    // the 36 plane normals n(i) = (cos i·5°, sin i·5°, 0) in the frame where
    // the direction is +z, the one with the smallest min(|most negative|,
    // largest non-negative distance) of the tray's vertices (the first on
    // ties), as n when the positive side is not the larger, else as -n.
    void FindElementOrientation(CObjTriMesh& tray, const float* point, const float* direction, float* orientation);
    // Leaving the manual block-out tool: the wax model's triangles tagged 1
    // are filled (CORVAMeshFunc::RemoveConcaveAreas) and the result takes the
    // wax model's place in the document in the undo step "Blockout manual";
    // the wizard autosaves with increment 0. -1 after message 402 with the
    // document unchanged.
    int BlockOutManually(CObjTriMesh& waxModel);
    // Most negative (N) and largest non-negative (P) signed distance of the
    // cloud's points from the plane (0 when there is none): flag 1 and |N|
    // when P > |N|, else flag 0 and P.
    float MeasurePlaneSides(const CObjPtCloud& cloud, const float* planePoint, const float* planeNormal,
                            unsigned char* flag);
    // `result` = the element scaled to width `width` across (x and y) and to
    // the length |p2 - p1| along z, its lowest point on the z axis moved to
    // p1 and +z turned towards p2 (extents as the bounding box holds them).
    // -1 with `result` untouched when the points coincide.
    int FitElementBetweenPoints(const CObjTriMesh& element, const float* p1, const float* p2, float width,
                                CObjTriMesh& result);
    // Mean of records[i]->*member for i = a .. b - 1; 0 when a >= b. The range
    // is cut to the list (null entries are skipped).
    template <class Record>
    static float AverageRecordValue(const std::vector<Record*>& records, float Record::*member, int a, int b)
    {
        const int first = a < 0 ? 0 : a;
        const int last = b > static_cast<int>(records.size()) ? static_cast<int>(records.size()) : b;
        double sum = 0.0;
        int count = 0;
        for (int i = first; i < last; ++i)
            if (records[static_cast<size_t>(i)]) {
                sum += static_cast<double>(records[static_cast<size_t>(i)]->*member);
                ++count;
            }
        return count > 0 ? static_cast<float>(sum / count) : 0.0f;
    }
    // The occlusal plane of the picked points: `plane` = a 100 × 100 grid
    // (19 602 triangles) over the WorkModel's outline in the picks' plane,
    // facing like "OptDir" and, when "FoldPoint" exists, with its centre
    // DefFoldDistance beyond the fold point along its normal; `direction` =
    // the two points 3 and 28 mm beyond the centre along the normal. 0, or -1
    // with both outputs untouched when "OptDir" or "WorkModel" is missing or
    // the picks span no plane.
    int BuildOcclusalPlane(CObjPtCloud& picks, CObjTriMesh& plane, CObjPtCloud& direction);

    // Replaces the analyser calls of the steps (null: the analyser itself);
    // returns the previous stand-in.
    static ITrayUndercutAnalysis* SetUndercutAnalysisForTests(ITrayUndercutAnalysis* analysis);

private:
    // The last initial tray's inspection by its mends.
    TrayInspection m_InitialTrayInspection;
    // The work model the last MergeWorkModel handed on with the triangle
    // grid its crossing search left on it, and the fingerprint of the work
    // model then: while both are unchanged, InspectResult reads that grid.
    struct {
        const CObjTriMesh* mesh = nullptr;
        const CORVAMeshGrid* grid = nullptr;
        uint64_t fingerprint = 0;
    } m_WorkModelGrid;
    static ITrayUndercutAnalysis& Analysis();
    static void MakeLevelObject(float z, CObjTriMesh& level);
};
