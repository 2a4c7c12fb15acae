#pragma once
// The occlusion plot: the model ("FixedModel", else "BlockedModel", else
// "WorkModel") and every "CastConst" object merged into one mesh that the tool
// draws itself, each vertex coloured by how deep it lies inside "Antagonist"
// (green through yellow to red, red from 0.5). The depth under the pointer is
// shown as a label; Enter steps the antagonist through hidden, three
// transparencies and opaque; Escape ends the tool. The document objects are
// only hidden while the tool lives and shown again at its end; no geometry
// changes. Without "Antagonist" or a model the tool ends at once without
// computing.
//
// Opening (no command opens it):
//   auto* tool = new CCastOcclusionPlotDlg;
//   auto token = tool->LifeToken();
//   tool->Create(CCastOcclusionPlotDlg::TemplateId);   // may end at once
// The tool deletes itself when its window is destroyed. It has no panel.
//
// Depths in millimetres. User-interface thread; the depth loop runs OpenMP
// over the vertices through the shared clearance kernel.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/AntagonistClearance.h"

class CORVAObject;

class CCastOcclusionPlotDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 357;
    static constexpr int KeyEnter = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyInfoUpper = 73;
    static constexpr int KeyInfoLower = 105;
    // Window depth of the unprojected pointer the pick ray starts from.
    static constexpr float RayStartDepth = 0.1f;
    // Straight down, then both ways along y: a vertex counts as inside the
    // antagonist only when it is covered from all three.
    static constexpr std::array<orvena::tray::RayDirection, 3> PenetrationDirections =
        {orvena::tray::RayDirection{0.0f, 0.0f, -1.0f}, orvena::tray::RayDirection{0.0f, 1.0f, 0.0f},
         orvena::tray::RayDirection{0.0f, -1.0f, 0.0f}};

    CCastOcclusionPlotDlg();
    ~CCastOcclusionPlotDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void PostNcDestroy() override;
    // Enter, Escape and the info keys; true when the key was taken.
    bool PreTranslateKey(int virtualKey);

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void ToggleAntagonist() override;

    // ---- steps ----
    // depths: one value per vertex of merged, its penetration depth into
    // the antagonist (0 below the antagonist's lowest point or where a ray
    // misses). The antagonist's grid must be built.
    void ComputePenetrationDepths(CObjTriMesh& merged);
    // The plot colour of one vertex as red, green, blue in 0..1.
    std::array<float, 3> PlotColour(int vertex) const;
    // Sets the GL colour of one vertex.
    void SetPlotColour(int vertex) const;
    void DrawPlotMesh(CObjTriMesh& mesh);
    // The depth under the window point, -1 when no triangle is hit.
    float GetValueAtPoint(int x, int y);
    // The value shown for a ray hit on triangle `triangle` of the plot mesh:
    // the mean depth of its corners.
    float ValueOfTriangle(int triangle) const;

    // The colour ramp of a positive depth (red, green, blue in 0..1).
    static std::array<float, 3> DepthColour(float depth);

    // ---- state (read by tests) ----
    bool IsActive() const { return m_bActive; }
    int GetToggleCount() const { return m_nToggleCount; }
    const std::vector<float>& GetDepths() const { return m_vDepths; }
    const CObjTriMesh& GetPlotMesh() const { return m_PlotMesh; }
    const std::vector<CORVAObject*>& GetElements() const { return m_vElements; }
    const std::vector<int>& GetVertexEnds() const { return m_vVertexEnds; }
    CORVAObject* GetAntagonist() const { return m_pAntagonist; }
    const std::string& GetValueText() const { return m_strValueText; }
    // Expires when the tool is deleted.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

private:
    int ElementOfVertex(int vertex) const;
    void RedrawViews();
    bool CursorRay(int x, int y, float* origin, float* direction);
    void RestoreDocument();

    CORVAObject* m_pAntagonist = nullptr;
    std::vector<CORVAObject*> m_vElements;
    std::vector<uint8_t> m_vSavedVisibility;
    std::vector<int> m_vVertexEnds;
    CObjTriMesh m_PlotMesh;
    std::vector<float> m_vDepths;
    float m_fHitPoint[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strValueText;
    bool m_bActive = false;
    bool m_bSaved = false;
    int m_nToggleCount = 0;
    float m_fAntagonistTransparency = 0.0f;
    int m_nAntagonistDisplayMode = 0;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
