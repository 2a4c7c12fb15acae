#pragma once
// The preparation check display (empty template 357, no panel): draws the
// stump with every vertex coloured by the class of its taper angle, a legend
// with the share of the surface in each class at the right edge of the view,
// and after a pick that vertex's angle in the banner. While it is open the
// objects of its list are hidden; closing shows them again. The document is
// not changed.
//
// Opening (the undercut analyser's preparation check):
//   auto* dlg = new CPrepCheckDlg(nullptr);
//   dlg->SetObjectList(selection);
//   dlg->SetAngles(angles);              // one per vertex, -1 undercut
//   dlg->SetClassPercentages(classes);   // six entries
//   dlg->Create(CPrepCheckDlg::IDD);     // never shown
// It ends with Escape in the view or the document's close request.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CPrepCheckDlg : public CInteractionDlg {
public:
    static constexpr int IDD = EmptyTemplate;
    // String 129, the prompt in status pane 1 while the tool is open.
    static constexpr int PromptString = 129;
    static constexpr const char* PromptText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
    // The legend in units of the view (0 .. 10 in x and y): box columns and
    // the colour of each angle class.
    static constexpr float LegendBoxLeft = 9.5f;
    static constexpr float LegendBoxRight = 9.75f;
    using Colour = std::array<float, 3>;
    // One line of the legend's text: its height in legend units and the text
    // (degree signs as the single Latin-1 byte 0xB0).
    struct LegendText {
        float y;
        std::string text;
    };

    explicit CPrepCheckDlg(CInteractionDlg* parent = nullptr);
    ~CPrepCheckDlg() override;

    // Copies, before Create.
    void SetAngles(const std::vector<float>& angles);
    void SetClassPercentages(const std::vector<float>& percentages);

    bool OnInitDialog() override;
    void PostNcDestroy() override;

    // A pick on a vertex with an angle reports it and marks the point; a
    // pick outside the angle list leaves report and marker as they were.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The views' drawing pass: DrawOverlay.
    void Draw() override;
    // While active: the coloured meshes of the list, the picked point, the
    // legend and the banner with the pick report.
    void DrawOverlay();
    void DrawAngleColouredMesh(const CObjTriMesh& mesh);
    void DrawLegend();
    // While active: the union of the list's bounding boxes.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // The colour of an angle's class, and setting it as the GL colour.
    static Colour AngleClassColor(float angle);
    static void SetAngleClassColor(float angle);
    // The legend's texts from the class percentages, bottom to top as drawn.
    std::vector<LegendText> GetLegendTexts() const;

    const std::vector<float>& GetAngles() const { return m_vAngles; }
    const std::vector<float>& GetClassPercentages() const { return m_vClassPercentages; }
    const std::string& GetPickReport() const { return m_sPickReport; }
    bool IsActive() const { return m_nActive != 0; }
    bool HasPickedPoint() const { return m_bPicked != 0; }
    const float* GetPickedPoint() const { return m_fPickedPoint; }

private:
    std::vector<float> m_vAngles;
    std::vector<float> m_vClassPercentages;
    std::string m_sPickReport;
    int32_t m_nActive = 0;
    uint8_t m_bPicked = 0;
    float m_fPickedPoint[3] = {0.0f, 0.0f, 0.0f};
};
