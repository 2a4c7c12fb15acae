#pragma once
// The wax-layer modelling tool of the tray wizard: the brush engine working
// on the mesh itself. "Add Material" and "Remove Material" move the vertices
// under the brush along the brush axis with a smooth falloff (at most the
// depth per stroke however often the brush passes), then even them out with
// one Laplacian pass; "Smoothing" fairs them. The tool's window (template 495
// "Alter Wax Layer") stays hidden in the wizard, which shows its own panel,
// passes the panel's actions through OnHostCommand and mirrors the tool's
// state with GetSettings.
//
// Opening (the tray wizard):
//   auto* tool = new CORVAMeshModellingIIDlg;
//   tool->m_pModelledObject = doc.GetObjects().FindByName("WaxModel");
//   tool->parentTool = wizard;          // a CModellingToolHost as well
//   tool->Create(CORVAMeshModellingIIDlg::TemplateId);   // not shown
//   wizard->ShowModellingToolState();
// The modelled object leaves the document for a result mesh under its name;
// Cancel brings it back exactly, OK keeps the result (the document's Undo can
// still bring it back). The tool deletes itself when its window is destroyed.
//
// Lengths in millimetres, intensity in percent. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "modelling/CORVABrushEngine.h"

class CModellingToolHost;

class CORVAMeshModellingIIDlg : public CORVABrushEngine {
public:
    static constexpr int TemplateId = 495;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdRadiusField = 1565;
    static constexpr int IdDepthField = 1487;
    static constexpr int IdAddMaterial = 1033;
    static constexpr int IdRemoveMaterial = 1034;
    static constexpr int IdSmoothing = 1035;
    static constexpr int IdValueLabel = 1634;
    static constexpr int IdUnitLabel = 1636;
    // Host command codes (the wizard's panel).
    enum : int {
        HostCancel = -1,
        HostOk = 1,
        HostAddMaterial = 2,
        HostRemoveMaterial = 3,
        HostSmoothing = 4,
        HostStepBack = 5,
        HostStepForward = 6,
        HostRadiusText = 7,
        HostDepthText = 8,
    };
    static constexpr float MinRadius = 1.0f;
    static constexpr float MaxRadius = 15.0f;
    static constexpr float MinDepth = 0.1f;
    static constexpr int MinIntensity = 10;
    static constexpr int MaxIntensity = 100;
    static constexpr int ShadedMode = 6;

    CORVAMeshModellingIIDlg();
    ~CORVAMeshModellingIIDlg() override;

    // Appends the radius text, the depth field's text, the value label and
    // the unit label; then the mode (0 add, 1 remove, else 2), "<--" enabled
    // and "-->" enabled as 0 or 1.
    void GetSettings(std::vector<std::string>& texts, std::vector<int>& values) const;
    // The wizard's panel actions (codes above); any other code does nothing.
    void OnHostCommand(int code, const std::string& text);

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Field validations (the fields' loss of focus).
    void OnRadiusKillFocus();
    void OnDepthKillFocus();
    // Radio buttons.
    void OnAddMaterial();
    void OnRemoveMaterial();
    void OnSmoothing();

    // ---- the views' protocol ----
    // With the middle button the view navigates only while no wheel change
    // of the radius happened within the last second.
    bool OnMouseDrag(int x, int y, int flags) override;
    bool CanClose(bool closing) override;
    void OnWizardMessage(int code, void* pointer) override;
    void Reposition() override;

    // ---- the material step ----
    int ApplySurfaceBrush(const float* centre, const float* axis);
    // Moves the region's vertices by h (signed depth) along the axis n,
    // weighted by 2t³ − 3t² + 1 of their distance (on the pick mesh) to the
    // swept segment, without exceeding the stroke's weight per vertex.
    void DisplaceVertices(CObjTriMesh& mesh, const std::vector<int32_t>& region, float r, float h, const float* p,
                          const float* n);

    // ---- data ----
    CORVAObject* m_pModelledObject = nullptr;
    uint8_t m_bAccepted = 0;
    int32_t m_nSavedDisplayMode = 0;
    // Largest falloff weight each result vertex has received in the stroke.
    std::vector<float> m_DisplacementWeights;
    std::vector<CORVAPt*> m_RegionPointers;

protected:
    int ApplyMaterialStep(const float* centre, const float* axis) override { return ApplySurfaceBrush(centre, axis); }
    // The surface brush and its smoothing move result-mesh vertices alone.
    bool StrokeChangesOnlyTheResultMesh() const override { return true; }
    void OnStrokeEnding() override;
    void OnStrokeEnded() override;
    void OnWheelRadiusChanged() override;

private:
    CModellingToolHost* Host() const;
    void SetMaterialMode(int mode);
    void CheckRadio(int id);
    // One umbrella pass over the region (each vertex to the mean of its
    // neighbours before the pass), with the normals of the touched triangles.
    void SmoothRegionOnce(CObjTriMesh& mesh, const std::vector<int32_t>& region);
    bool m_bInitialised = false;
};
