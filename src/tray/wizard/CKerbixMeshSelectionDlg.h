#pragma once
// The brush of the tray wizard's block-out step ("Manual Block Out"): the
// technician paints, on the material model and the wax model, the regions to
// be blocked out by hand. Painted vertices show red; the brush is a
// translucent disc at the cursor. Painting marks the vertices under the
// brush facing the viewer; the second mode erases marks with its own,
// smaller brush. OK turns the wax model's marks into triangle tags (1 where
// all three corners are marked, else -1) and the wizard then blocks out the
// tagged triangles of "WaxModel".
//
//   auto* tool = new CKerbixMeshSelectionDlg;
//   tool->SetObjectList({matModel, waxModel});
//   tool->parentTool = wizard;        // hears OnChildToolEnded(1, accepted)
//   tool->Create(CInteractionDlg::EmptyTemplate);
//
// The marks live in the tool's own arrays and die with it: the document's
// objects keep their tags, except the wax triangle tags that OK writes. The
// material model is drawn and marked as the tool's own copy.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CKerbixMeshSelectionDlg : public CStepToolDlg {
public:
    static constexpr int KeyReturn = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeySpace = 32;
    // Tool commands of the wizard's panel: OK, "Invert Selection", Cancel.
    static constexpr int CommandOk = 1;
    static constexpr int CommandToggle = 2;
    static constexpr int CommandCancel = -1;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 1;
    static constexpr int ModeDeselect = 0;
    static constexpr int ModeSelect = 1;
    static constexpr float SelectRadius = 7.0f;
    static constexpr float DeselectRadius = 2.0f;
    static constexpr float MinRadius = 2.0f;
    static constexpr float MaxRadius = 15.0f;
    // Wheel units per millimetre of radius (0.2 per notch of 120).
    static constexpr float WheelUnitsPerMm = 600.0f;
    static constexpr int WheelWindowMs = 1000;
    // The brush follows the cursor only once its hit moved this far.
    static constexpr float MinBrushMove = 0.3f;
    static constexpr int DiscPoints = 50;
    static constexpr uint32_t DiscColour = 0xD0D0C0u;
    static constexpr double CursorDepth = 0.1;

    CKerbixMeshSelectionDlg();
    ~CKerbixMeshSelectionDlg() override;

    // Opens the tool as the wizard's "Manual Block Out" does: on the material
    // and the wax model, owner as the tool that hears the end, the
    // never-shown template 357. Null when the tool ended at once (then the
    // owner has heard it).
    static CKerbixMeshSelectionDlg* Open(CInteractionDlg* owner, CORVAObject* materialModel, CORVAObject* waxModel);

    // ---- the dialog ----
    // Without a material and a wax mesh in the object list the tool ends at
    // once, not accepted.
    bool OnInitDialog() override;
    // Return accepts, Escape ends, Space toggles the mode; true when the key acted.
    bool PreTranslateKey(int virtualKey);
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    // 1 OK, 2 toggle, -1 end; other codes do nothing.
    void HandleToolCommand(int code);
    // The wheel window's timer.
    void OnTimer();

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    bool OnMouseDrag(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void OnWizardMessage(int code, void* pointer) override;

    // ---- tool operations ----
    // Marks of both meshes := mode under the brush; nothing off the wax model.
    void ApplyBrush();
    void ApplyBrushAndRedraw();
    // ApplyBrush without the test that the brush lies on the wax model.
    void ApplyBrushUnchecked();
    // Vertices under the brush point P (its tag the triangle under the
    // cursor, its normal toward the eye) that are edge-connected to it
    // through front-facing triangles inside the brush cylinder and face the
    // viewer, ascending. Empty when P's tag is -1.
    std::vector<int32_t> SelectUnderBrush(CObjTriMesh& mesh, const CORVAPt& brush);
    // From the seed triangles on the stack, through edge neighbours whose
    // three corners have the inside flag 1 (one flag per vertex: within the
    // brush cylinder) and whose face normal does not face away from
    // `facing`; visited flags (one per triangle) := 1. The seed counts even
    // when it is not inside. Returns the visited triangles in visiting order.
    std::vector<int32_t> FloodFillFacingTriangles(CObjTriMesh& mesh, const float facing[3], std::vector<int32_t>& stack,
                                                  std::vector<int8_t>& visited, const std::vector<int8_t>& inside);
    void DrawMeshWithSelection(CObjTriMesh& mesh, const std::vector<int32_t>& marks);
    void DrawBrushDisc();
    void ToggleSelectionMode();
    // The wheel's step and clamp without the window's timer.
    void ChangeBrushRadius(float step);
    // The triangle under the window point, or -1.
    int PickOnMesh(int x, int y, CObjTriMesh& mesh);
    void BuildUnitDisc();
    // The colour rule of DrawMeshWithSelection for one vertex.
    void SetVertexDrawColor(const CObjTriMesh& mesh, int vertex, int32_t mark, float rgb[3]) const;

    // ---- queries ----
    bool IsAccepted() const { return m_bAccepted; }
    bool IsPainting() const { return m_bPainting; }
    bool IsInactive() const { return m_bInactive; }
    bool IsWheelWindowOpen() const { return m_bWheelWindow; }
    int GetMode() const { return m_nMode; }
    float GetSelectRadius() const { return m_fSelectRadius; }
    float GetDeselectRadius() const { return m_fDeselectRadius; }
    const CORVAPt& GetWaxBrush() const { return m_WaxBrush; }
    const CORVAPt& GetMaterialBrush() const { return m_MaterialBrush; }
    const std::vector<int32_t>& GetWaxMarks() const { return m_vWaxMarks; }
    const std::vector<int32_t>& GetMaterialMarks() const { return m_vMaterialMarks; }
    const CObjTriMesh& GetMaterialCopy() const { return m_MaterialCopy; }
    CObjTriMesh* GetWaxModel() const { return m_pWaxModel; }
    const CObjPtCloud& GetDisc() const { return m_Disc; }

private:
    float& CurrentRadius() { return m_nMode == ModeSelect ? m_fSelectRadius : m_fDeselectRadius; }
    void RedrawView();
    // The cursor ray against the mesh's triangle grid: the triangle or -1.
    int CastRay(CObjTriMesh& mesh, int x, int y, float hit[3], float eye[3]);
    void StopWheelTimer();

    bool m_bAccepted = false;
    bool m_bInactive = true;
    bool m_bPainting = false;
    int m_nMode = ModeSelect;
    float m_fSelectRadius = SelectRadius;
    float m_fDeselectRadius = DeselectRadius;
    CORVAPt m_WaxBrush;
    CORVAPt m_MaterialBrush;
    float m_fLastBrush[3] = {0.0f, 0.0f, 0.0f};
    bool m_bLastBrushSet = false;
    CObjPtCloud m_Disc;
    CObjTriMesh m_MaterialCopy;
    CObjTriMesh* m_pWaxModel = nullptr;
    std::vector<int32_t> m_vMaterialMarks;
    std::vector<int32_t> m_vWaxMarks;
    bool m_bWheelWindow = false;
    int m_nWheelTimer = 0;
    int m_nSavedNavigationMode = 0;
    bool m_bStarted = false;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
