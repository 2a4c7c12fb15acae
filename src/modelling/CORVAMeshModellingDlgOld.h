#pragma once
// The older wax-layer modelling tool: the brush of generation I on a volume
// of the older voxel grid. A material step stamps a sphere of the brush
// radius (scan-converted once per radius) at positions every
// max(0.1 x radius, cell size) along the stroke; "Thickness" adds material at
// a brush position picked on the fixed model; smoothing works on the mesh,
// and switching between smoothing and the material modes rebuilds one
// representation from the other, healing with the full repair. OK subtracts
// the keep-out objects ("RetentionOffset" and the fixed model) on the older
// grid. Fixed defaults (1.5 mm, 0.5 mm, 50 %), nothing stored.
//
// Opening (no command sends it; the creator names the objects):
//   auto* tool = new CORVAMeshModellingDlgOld;
//   tool->m_pModelledObject = mesh;      // required
//   tool->m_pFixedModel = fixed;         // or none
//   tool->Create(CORVAMeshModellingDlgOld::TemplateId);
//   tool->ShowWindow();
// The result mesh takes the modelled object's place under the undo step
// "Finalize Basis"; Cancel undoes it (the modelled object returns exactly),
// OK keeps it for the document's Undo. It notifies no owner when it ends.
//
// Lengths in millimetres. User-interface thread only; the keep-out objects
// are scan-converted in one OpenMP loop, each into its own grid.

#include <cstdint>
#include <string>
#include <vector>

#include "modelling/CORVABrushEngine.h"
#include "objects/CObjPtCloud.h"
#include "volume/grids/CORVAExtMCGridOld.h"

class CORVAObject;

class CORVAMeshModellingDlgOld : public CORVABrushEngine {
public:
    static constexpr int TemplateId = 495;
    static constexpr int IdAddMaterial = 1033;
    static constexpr int IdRemoveMaterial = 1034;
    static constexpr int IdSmoothing = 1035;
    static constexpr int IdThickness = 1036;
    static constexpr int IdRadiusField = 1565;
    static constexpr int IdDepthField = 1487;
    static constexpr int IdValueLabel = 1634;
    static constexpr int IdUnitLabel = 1636;
    static constexpr int IdContactLabel = 1635;
    static constexpr int IdContactField = 1488;
    static constexpr int IdContactUnit = 1637;
    // Mode 3: material added at a position on the fixed model.
    static constexpr int32_t ModeThickness = 3;
    static constexpr float CellSize = VolumeCellSize;
    static constexpr int HealingSmallParts = 100;
    static constexpr int ShadedMode = 6;
    // A radius change above this rebuilds the sphere tool.
    static constexpr float ToolRadiusTolerance = 0.001f;

    CORVAMeshModellingDlgOld();
    ~CORVAMeshModellingDlgOld() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusRadius();
    void OnKillFocusDepth();
    void OnAddMaterial();
    void OnRemoveMaterial();
    void OnSmoothing();
    void OnThickness();

    // ---- the views' protocol ----
    // In "Thickness" the brush position lies on the fixed model (none without one).
    void OnMouseMove(int x, int y, int flags) override;
    float GetMovementThreshold() const override { return m_fModelledEdgeLength; }

    // ---- modelling ----
    // One material step at centre and axis (modes 0, 1 and 3): the sphere
    // stamped from the stroke's last end point to centre + l·axis. Always 0;
    // a failed step logs "Operation failed!" and keeps the previous point.
    int ApplyVolumeTool(const float* centre, const float* axis);
    // The tool volume: a sphere of the brush radius about the origin.
    void BuildSphereTool();
    // The keep-out objects and the fixed model subtracted from the volume and
    // the result mesh made anew from it: 0, or -1 (the mesh then unchanged).
    int SubtractKeepOutObjects();
    int ApplyBrush() override;
    // The disc's flood, then every vertex of a visited triangle facing the view.
    void SelectSmoothingVertices(std::vector<int32_t>& region) override;
    // Before a radio handler changes the mode to newMode.
    void RebuildOnModeChange(int newMode);

    // ---- data ----
    CORVAObject* m_pModelledObject = nullptr;
    int32_t m_nSavedDisplayMode = 0;
    CORVAExtMCGridOld m_Volume;
    CORVAExtMCGridOld m_ToolVolume;
    CORVAExtMCGridOld m_WorkVolume;
    CORVAExtMCGridOld m_ReferenceVolume;
    CORVAExtMCGridOld m_VolumeHistory[2];
    float m_fToolRadius = -1.0f;
    // The sphere positions of the last material step.
    CObjPtCloud m_ToolPositions;
    std::vector<CORVAObject*> m_KeepOut;
    uint8_t m_bAccepted = 0;
    float m_fModelledEdgeLength = 0.6f;

protected:
    int ApplyMaterialStep(const float* centre, const float* axis) override { return ApplyVolumeTool(centre, axis); }
    void StoreHistorySlot(int slot) override;
    void RestoreHistorySlot(int slot) override;
    // The fixed model hides what lies behind it, shown or not.
    bool IsOccluderShown() const override { return m_pFixedModel != nullptr; }

private:
    void SetMode(int mode);
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void CheckRadio(int id);
    int RemeshWholeVolume();
    void HealResultMesh();
    bool m_bInitialised = false;
};
