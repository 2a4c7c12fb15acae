#pragma once
// The manual block-out tool (template 502 "Block Out"): a translucent disc,
// the brush, follows the blocked model's surface under the mouse; Shift +
// left click replaces the surface under it by a smooth cap that covers what
// was cut away; Shift + wheel (delta / 1200 mm, delta read as a signed 16-bit
// value) or the radius field sets the radius, held to [2e, 50e] with e the
// blocked model's average edge length and shown with "%3.2f". Radius text
// that is no number keeps the current radius.
//
// The brush edits a working copy, added beside the blocked model (both named
// "BlockedModel") in the undo step "Manual Block Out". OK builds the final
// model, which never lies below the blocked model the tool started from, and
// moves that model into the step; Cancel undoes the step.
//
// Opening (CCastBlockOut::StartManualBlockOut):
//   auto* tool = new CCastBlockOutManualDlg;
//   tool->m_pBlockedModel = blocked;
//   tool->Create(CCastBlockOutManualDlg::TemplateId);
//   tool->ShowWindow();
//
// Brush geometry: the cut region is the set of triangles with all three
// corners strictly inside the infinite cylinder of radius r around the view
// line through the brush point, edge-connected to the hit triangle (which is
// always cut). The hole is filled with a faired patch that is lifted into a
// cap when the cut surface stood at least 0.05 above it.
//
// Millimetres. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CORVAMeshGrid;

class CCastBlockOutManualDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 502;
    static constexpr const char* Caption = "Block Out";
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdRadius = 1565;
    static constexpr float DefaultRadius = 2.5f;
    static constexpr int OutlinePoints = 50;
    // A cap rises only for a peak distance of at least this.
    static constexpr float MinPeakDistance = 0.05f;
    static constexpr float TagDistance = 0.01f;
    static constexpr float MatchDistance = 0.005f;
    static constexpr float PickDepth = 0.1f;
    static constexpr int KeyI = 'I';
    // Wheel units per millimetre of radius.
    static constexpr float WheelDivisor = 1200.0f;

    CCastBlockOutManualDlg();
    ~CCastBlockOutManualDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusRadius();
    // Keys typed in the panel: I toggles the help lines and is swallowed
    // (true); every other key takes the panel's usual way (false).
    bool PreTranslateKey(int virtualKey);

    // ---- the element protocol ----
    // The overlay pass: the brush disc (depth test and writes off), then the
    // help lines when the info flag is set.
    void Draw() override { DrawOverlay(); }
    void DrawOverlay();
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // Consumed (true) with Shift while active; otherwise the view zooms.
    bool OnMouseWheel(int keyFlags, int delta, int, int) override { return OnWheel(keyFlags, delta); }
    bool OnWheel(int keyFlags, int delta);

    // The wheel step on the radius, clamped; the field and view redrawn.
    void ChangeRadius(float step);
    void DrawBrush();
    void BuildBrushOutline();
    // Places the brush at the surface point under (x, y); with minStep the
    // brush stays when the hit is closer than e to its last position. True
    // when the brush is placed afterwards.
    bool PlaceBrush(int x, int y, bool minStep);

    // ---- geometry ----
    // Edits the working copy in place under the placed brush.
    void ApplyBrush();
    // Marks the brush region in the working copy (triangle tags 1 / -1) and
    // copies it into patch.
    void CutBrushRegion(CObjTriMesh& patch);
    // Region growing over edge neighbours tagged 1 from the seeds; marks[i]
    // is 1 for every reached triangle (the seeds whatever their tag).
    static void GrowRegion(CObjTriMesh& mesh, std::vector<int> seeds, std::vector<int>& marks);
    // Raises the hole patch in place toward the cut patch.
    void LiftPatch(CObjTriMesh& hole, CObjTriMesh& cut);
    // Cuts the region out of the working copy and fills its holes with lifted
    // patches.
    // `kept` (optional): the vertex count left after the cut, before the
    // patches' new vertices.
    void FillAndLiftHoles(CObjTriMesh& cut, size_t* kept = nullptr);
    // PurgeDeletedTriangles with the mesh's adjacency carried through it (the
    // tables a build would give) when they were current and no edge of a
    // removed or moved triangle is shared by more than two; true then, with
    // `renew` the vertices whose normals the purge left stale (the surviving
    // corners of the removed triangles and the corners of the moved ones),
    // ascending. False, with the tables dropped, otherwise. With `maps` the
    // purge's numbering (only when true is returned): the new index of every
    // triangle (-1 for the removed ones) and the old index of every vertex
    // left; and the mesh's grid, when it has one, leaves it into
    // `maps->grid`, noted for CORVAMeshGrid::UpdateAfterEdit.
    struct PurgeMaps {
        std::vector<int32_t> newTriangle;
        std::vector<int32_t> oldVertex;
        std::unique_ptr<CORVAMeshGrid> grid;
        // The first triangle place the purge changed.
        size_t firstChanged = 0;
        // Storage kept from one purge to the next (the old tables' among it),
        // so that a large model's purge does not fault in fresh pages.
        std::vector<int32_t> newVertex;
        CORVAMeshEdges::Table<int32_t> offsets;
        CORVAMeshEdges::Table<CORVAMeshTri*> rows;
    };
    static bool PurgeKeepingAdjacency(CObjTriMesh& mesh, std::vector<int32_t>& renew, PurgeMaps* maps = nullptr);
    // Updates after a brush application round the cut and the patches only
    // (on by default); off, every application rebuilds the adjacency, the
    // normals and the grid over the whole working copy. The same mesh either
    // way; the grid carried across keeps the cell size it was built with
    // (see PickingGrid), until the box's low corner moves. OK builds the
    // final model on a grid at the average edge length either way.
    void SetLocalUpdates(bool on) { m_bLocalUpdates = on; }
    // Tags and colour words of the nearest reference vertex within distance,
    // else tag -1 and the colour kept.
    static void TakeOverTagsAndColours(CObjTriMesh& reference, CObjTriMesh& mesh, float distance);
    // 0 when out holds the rebuilt model; -1 when the edited mesh stays.
    int BuildFinalModel(CObjTriMesh& backup, CObjTriMesh& edited, CObjTriMesh& out);
    // Vertices of x with no vertex of y within distance.
    static void CollectUnmatchedVertices(CObjTriMesh& x, CObjTriMesh& y, float distance, std::vector<int>& list);
    // Inside / outside of the closed mesh by crossing parity toward a far point.
    static void SplitInsideOutside(const CObjTriMesh& owner, const std::vector<int>& list, CObjTriMesh& closed,
                                   std::vector<int>& outside, std::vector<int>& inside);
    static void CopyWithoutVertices(CObjTriMesh& mesh, const std::vector<int>& list, CObjTriMesh& out);
    // Re-meshes the open region of mesh with the sample points. 0 or -1.
    static int RemeshWithVertices(CObjTriMesh& mesh, const std::vector<CORVAPt>& samples);
    // The radius field's text: a number clamped to the limits, or the current
    // radius when the text is no number.
    float ReadRadiusText(const std::string& text);

    // ---- read by tests and the panel ----
    float GetRadius() const { return m_fRadius; }
    bool IsBrushPlaced() const { return m_BrushPoint.tag != -1; }
    const CORVAPt& GetBrushPoint() const { return m_BrushPoint; }
    CObjTriMesh* GetWorkingCopy() const { return m_pWorkingCopy; }
    const CObjTriMesh& GetBackup() const { return m_Backup; }
    const CObjPtCloud& GetOutline() const { return m_Outline; }
    int GetState() const { return m_nState; }
    // Radius limits for the blocked model.
    float MinRadius();
    float MaxRadius();
    // Direct setters of the brush for the geometry's own use and tests.
    void SetRadius(float radius) { m_fRadius = radius; }
    void SetBrushPoint(const CORVAPt& point) { m_BrushPoint = point; }

    CObjTriMesh* m_pBlockedModel = nullptr;

private:
    float EdgeLength();
    // The working copy's grid for the brush's picking: with local updates
    // the one carried across the applications, whatever its cell size (a
    // picking answer depends on it only in the last bits of the hit point);
    // built at the average edge length when missing, or without them.
    CORVAMeshGrid* PickingGrid();
    // TakeOverTagsAndColours from the blocked model within TagDistance for
    // the vertices from `first` on and those tagged -1 (the others kept the
    // tags an earlier take-over gave them), through a cloud grid of the
    // blocked model built once: it does not change while the tool runs.
    void TakeOverFromBlocked(CObjTriMesh& mesh, size_t first);
    // At the opening, what lets the first application update locally: the
    // normals' record when the working copy's normals are already those
    // UpdateNormals gives, and the settled marks of the untagged vertices
    // that the take-over would leave as they are. Nothing of the copy changes.
    void PrepareLocalUpdates();
    // The cached average edge length of the working copy as
    // ComputeAverageEdgeLength gives it (the same sum, in triangle order),
    // adding the lengths of the triangles from `from` on to `sum`; the
    // running sums are kept per triangle.
    void SetAverageEdgeLength(CObjTriMesh& mesh, size_t from, float sum);
    void ShowRadius();
    void SetBusy(bool on, int stringId, const char* fallback);

    bool m_bCommitted = false;
    CObjTriMesh* m_pWorkingCopy = nullptr;
    CObjTriMesh m_Backup;
    float m_fLastPosition[3] = {0.0f, 0.0f, 0.0f};
    bool m_bLastPositionSet = false;
    float m_fRadius = -1.0f;
    CORVAPt m_BrushPoint;
    int m_nState = -1;
    CObjPtCloud m_Outline;
    CObjPtCloud m_BlockedCloud;
    bool m_bBlockedCloudBuilt = false;
    bool m_bLocalUpdates = true;
    // The working copy's sizes when its normals were last made as
    // UpdateNormals(false) makes them (0, 0: not known to be).
    size_t m_nNormalsTriangles = 0;
    size_t m_nNormalsPoints = 0;
    // Per vertex of the working copy (local updates only): 1 where the tag
    // -1 is the take-over's own answer for the vertex where it stands, which
    // no later application changes; such vertices are not asked again. Empty
    // while not known.
    std::vector<uint8_t> m_vSettled;
    // ComputeAverageEdgeLength's running sum after the working copy's last
    // triangle, -1 while not known, and after each of its triangles (empty
    // while not known).
    float m_fEdgeLengthSum = -1.0f;
    std::vector<float> m_vEdgeLengthSums;
    PurgeMaps m_PurgeMaps;
    std::vector<float> m_vLengthScratch;
};
