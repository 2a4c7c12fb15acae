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
    // p1 and +z turned towards p2. -1 with `result` untouched when the
    // element has no x or z extent or the points coincide.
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
    static ITrayUndercutAnalysis& Analysis();
    static void MakeLevelObject(float z, CObjTriMesh& level);
};
