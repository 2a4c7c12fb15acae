#pragma once
// The volume model of the generation-I wax-layer tools: the modelled object
// kept as a sparse voxel volume beside its triangle mesh. A material step adds
// or cuts a cylinder of the brush radius (chained from the last end point of
// the stroke to the new one) and re-meshes only the changed region of the
// result mesh; smoothing works on the mesh, so switching between smoothing and
// the material modes rebuilds one representation from the other. At the end
// the volume is cleared of the keep-out objects (retention offsets, gap no-go
// areas and the fixed model), the minimum wall thickness is checked and, on
// request, restored.
//
// CORVAVolumeBrushTool is the brush engine in generation I wired to the
// model: material steps, history slots with volumes, rebuilds on mode
// changes and the finishing sequence. The cast tool builds on it.
//
// Cell size 0.1187 mm throughout. User-interface thread only; the two scan
// conversions of independent objects run in OpenMP loops.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "modelling/CORVABrushEngine.h"
#include "volume/grids/CORVAExtMCGrid.h"

class CObjTriMesh;
class CORVAObject;

class CORVAWaxVolumeModel : public CORVABase {
public:
    static constexpr float CellSize = CORVABrushEngine::VolumeCellSize;
    // Violating thickness vertices tolerated before the question is asked.
    static constexpr int MaxThicknessViolations = 50;
    // Distance (mm) beyond which a thickness vertex counts as violating.
    static constexpr float ThicknessSearchRadius = 5.0f;
    static constexpr float ThicknessTolerance = 0.03f;
    // Outward push of the thickness meshes before their scan conversion.
    static constexpr float ThicknessPush = 0.008f;
    static constexpr int HealingSmallParts = 100;

    // The brush whose result mesh, previous point, modes and history the model follows.
    explicit CORVAWaxVolumeModel(CORVABrushEngine& brush);
    ~CORVAWaxVolumeModel() override;

    // The modelled object into the volume, the result mesh made from it,
    // the restriction grid, history slot 0 and the keep-out list.
    void InitialBuild(CObjTriMesh& modelled);
    // Adds (mode 0) or cuts (mode 1) the cylinder from the stroke's last end
    // point to centre + l·axis. Returns 0 also when the voxel step failed.
    int ApplyVolumeTool(const float* centre, const float* axis);
    // The mesh offset by -c per vertex, or the mesh itself when the offset
    // fails, scan-converted into the grid at cell size c.
    void ScanConvertOffset(CObjTriMesh& mesh, CORVAExtMCGrid& grid, float cellSize, float resolution);
    // Before the radio handlers change the mode to newMode.
    void RebuildOnModeChange(int newMode);
    // The history step into slot b (before b flips).
    void RebuildOnHistoryStep(int slot);
    void StoreVolumeSlot(int slot) { m_VolumeHistory[slot] = m_Volume; }
    // 0, or -1 when more than 50 thickness vertices violate.
    int CountMinThicknessViolations();
    int AddMinThicknessVolumes();
    int SubtractKeepOutObjects();
    static std::vector<std::unique_ptr<CORVAExtMCGrid>> CreateGridVector(int count);
    // The finishing sequence of OK.
    void Finish();

    CORVABrushEngine& m_Brush;
    CORVAExtMCGrid m_Volume;
    CORVAExtMCGrid m_ToolGrid;
    CORVAExtMCGrid m_RestrictionGrid;
    CORVAExtMCGrid m_VolumeHistory[2];
    std::vector<CORVAObject*> m_KeepOut;
    // Contact-point mode and the text of its contact distance field.
    bool m_bContactMode = false;
    std::string m_strContactDistance;
    float m_fModelledEdgeLength = 1.0f;

private:
    // The result mesh emptied and made anew from the whole volume; 0 or the mesher's failure.
    int RemeshWholeVolume();
    void HealResultMesh();
    void SetStatus(int id, const char* english);
    void CollectThicknessMeshes(std::vector<CObjTriMesh*>& meshes) const;
    // Scan conversions of independent objects, each into its own grid.
    void ScanConvertAll(const std::vector<CORVAObject*>& objects, std::vector<std::unique_ptr<CORVAExtMCGrid>>& grids,
                        bool parallel);
};

class CORVAVolumeBrushTool : public CORVABrushEngine {
public:
    explicit CORVAVolumeBrushTool(int templateId);
    ~CORVAVolumeBrushTool() override;

    // The result mesh takes the modelled object's place (undo step "label"),
    // the volume is built and the engine initialised; active 0.
    bool OnInitDialog() override;
    // The radio handlers: the rebuild, then the mode.
    void SetBrushMode(int mode);
    // The finishing sequence, then the window goes.
    void OnOK() override;
    // Inactive; without OK the undo step is undone, so that the modelled
    // object returns; companions back, detached; then the base.
    void PostNcDestroy() override;

    CORVAObject* m_pModelledObject = nullptr;
    // The undo step the tool begins before its result takes the modelled
    // object's place (the wrapping tool names it); Cancel undoes it.
    std::string m_strUndoLabel;
    uint8_t m_bAccepted = 0;
    CORVAWaxVolumeModel m_VolumeModel{*this};

protected:
    int ApplyMaterialStep(const float* centre, const float* axis) override
    {
        return m_VolumeModel.ApplyVolumeTool(centre, axis);
    }
    // A stroke carves the volume and remeshes the result mesh, or smooths
    // that mesh: no other document object changes.
    bool StrokeChangesOnlyTheResultMesh() const override { return true; }
    void StoreHistorySlot(int slot) override;
    void RestoreHistorySlot(int slot) override;
    bool IsOccluderShown() const override;

private:
    bool m_bInitialised = false;
};
