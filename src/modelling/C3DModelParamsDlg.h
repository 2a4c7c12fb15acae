#pragma once
// The modelling parameter dialog (template 346, "2D Modeling" or "3D
// Modeling"): asks for the largest area radius and the largest amount of
// material a modelling tool may use, and lets the user choose boundary
// meshes the modelled surface must not cross, in a list shown after
// "More >>" (filtered by kind and visibility) or by clicking them in the view
// (Ctrl toggles). OK opens the 2D or the 3D modelling tool through the
// modelling dialog openers once the window is gone; Cancel opens nothing.
//
// A maximum that is not above 0 refuses OK with the range message and the
// dialog stays open: the tools divide by both maxima. A text that does not
// read as a number leaves that maximum as it was.
//
//   C3DModelParamsDlg::OpenForMesh(CORVA3DModelling::Mode, mesh);
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjTriMesh;

class C3DModelParamsDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 346;
    static constexpr int IDC_MAX_RADIUS = 1351;
    static constexpr int IDC_MAX_MATERIAL = 1352;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_BOUNDARY_GROUP = 1317;
    static constexpr int IDC_OBJECTS = 1138;
    static constexpr int IDC_FILTER_GROUP = 1318;
    static constexpr int IDC_IGNORE_HIDDEN = 1019;
    static constexpr int IDC_SHOW_LABEL = 1319;
    static constexpr int IDC_SHOW = 1306;

    static constexpr int kCtrlFlag = 8;
    // Accepted maxima: above 0 and at most this (mm).
    static constexpr float MaxValue = 1000000.0f;
    // The bounds the range message names.
    static constexpr float MessageMinimum = 0.001f;

    // Pick mode 1, collapsed, filter 0.
    C3DModelParamsDlg();
    ~C3DModelParamsDlg() override;

    // What commands 33118 (mode 1) and 33119 (mode 2) do: the dialog on the
    // mesh, both maxima 100 x its average edge length, every other triangle
    // mesh of the document (document order) as candidate, window created
    // and shown. Returns the dialog (it deletes itself when it ends).
    static C3DModelParamsDlg* OpenForMesh(int mode, CObjTriMesh& mesh);

    void SetMode(int mode) { m_nMode = mode; }
    void SetMeshToModel(CObjTriMesh* mesh) { m_pMeshToModel = mesh; }
    void SetMaxRadius(float value) { m_fMaxRadius = value; }
    void SetMaxMaterial(float value) { m_fMaxMaterial = value; }
    void SetCandidates(const std::vector<CORVAObject*>& candidates) { m_Candidates = candidates; }

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;

    // The handlers.
    void OnIgnoreHidden();
    void OnFilterChange();
    void OnListSelChange();
    void OnMoreLess();
    // A click on an object in the view (key flags: Ctrl keeps the others).
    void OnPickObject(CORVAObject* object, int keyFlags);

    int GetMode() const { return m_nMode; }
    CObjTriMesh* GetMeshToModel() const { return m_pMeshToModel; }
    float GetMaxRadius() const { return m_fMaxRadius; }
    float GetMaxMaterial() const { return m_fMaxMaterial; }
    const std::vector<CORVAObject*>& GetCandidates() const { return m_Candidates; }
    const std::vector<CObjTriMesh*>& GetBoundaryMeshes() const { return m_Boundaries; }
    bool IsExpanded() const { return m_nExpanded == 1; }
    int GetFilter() const { return m_nFilter; }
    bool IsAccepted() const { return m_bOK; }

private:
    void ShowLess();
    void ShowMore();
    void FillFilterCombo();
    void FillObjectList();
    // Reads one maximum: false, after the range message, for a value that
    // is not above 0 (or beyond MaxValue).
    bool ReadMaximum(int id, float& value);

    int m_nMode = 1;
    CObjTriMesh* m_pMeshToModel = nullptr;
    float m_fMaxRadius = 0.0f;
    float m_fMaxMaterial = 0.0f;
    std::vector<CORVAObject*> m_Candidates;
    std::vector<CObjTriMesh*> m_Boundaries;
    int m_nExpanded = 0;
    int m_nFullHeight = 0;
    int m_nCollapsedHeight = 0;
    int m_nFilter = 0;
    bool m_bOK = false;
};
