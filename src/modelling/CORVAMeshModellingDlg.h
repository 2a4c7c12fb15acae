#pragma once
// The wax-layer modelling tool for casts and contact points (generation I):
// the brush adds and removes wax on a voxel volume of the modelled object or
// smooths its mesh; OK cuts the keep-out objects ("RetentionOffset",
// "GapNoGo") and the fixed model out of the result and checks the minimum
// wall thickness. In contact-point mode the fixed model (the adjacent teeth)
// is cut out offset inward by the contact distance, so that the contact
// points keep that much overlap.
//
// Opening (commands 33648 "finalise" and 33691 "Edit Contact Points", and the
// voxel subsystem's entry on one closed mesh):
//   auto* tool = new CORVAMeshModellingDlg;
//   tool->m_bContactMode = 1;                    // 33691 only
//   tool->m_pModelledObject = selection[0];
//   tool->m_pFixedModel = doc.FindFixedModel(true);   // or none
//   tool->Create(CORVAMeshModellingDlg::TemplateId);
//   tool->ShowWindow();
// The result mesh takes the modelled object's place under the undo step
// "Finalize Basis"; Cancel undoes that step, so the modelled object returns
// exactly; OK keeps it for the document's Undo. The tool deletes itself once
// its window is gone.
//
// Radius, depth and intensity start at 1.5 mm, 0.5 mm and 50 %, or at the
// values of the last OK when "Remember Dimensions" is on. Lengths in
// millimetres. User-interface thread only.

#include <cstdint>
#include <string>

#include "modelling/CORVAWaxVolumeModel.h"

class CObjTriMesh;

class CORVAMeshModellingDlg : public CORVAVolumeBrushTool {
public:
    static constexpr int TemplateId = 495;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdAddMaterial = 1033;
    static constexpr int IdRemoveMaterial = 1034;
    static constexpr int IdSmoothing = 1035;
    static constexpr int IdThickness = 1036;
    static constexpr int IdRadiusField = 1565;
    static constexpr int IdDepthField = 1487;
    static constexpr int IdValueLabel = 1634;
    static constexpr int IdUnitLabel = 1636;
    // The contact-distance row: label, field, unit.
    static constexpr int IdContactLabel = 1635;
    static constexpr int IdContactField = 1488;
    static constexpr int IdContactUnit = 1637;
    static constexpr float DefaultRadius = 1.5f;
    static constexpr float DefaultDepth = 0.5f;
    static constexpr int DefaultIntensity = 50;
    static constexpr int ShadedMode = 6;
    static constexpr float ReducedMeshTolerance = 0.02f;

    CORVAMeshModellingDlg();
    ~CORVAMeshModellingDlg() override;

    // Opens the tool in finishing mode on one closed mesh without fixed model
    // (the voxel subsystem's entry): made from template 495 and shown.
    static CORVAMeshModellingDlg* OpenOnMesh(CObjTriMesh& mesh);

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Field validations (the fields' loss of focus).
    void OnKillFocusRadius();
    void OnKillFocusDepth();
    // Radio buttons: the rebuild, then the mode with its labels.
    void OnAddMaterial();
    void OnRemoveMaterial();
    void OnSmoothing();

    // 1 for command 33691.
    uint8_t m_bContactMode = 0;
    int32_t m_nSavedDisplayMode = 0;

private:
    void SetMaterialMode(int mode);
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void CheckRadio(int id);
};
