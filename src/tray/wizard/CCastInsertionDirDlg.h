#pragma once
// The insertion direction tool of the tray wizard's step 2 ("Manual Axis"):
// the model ("OptDirModel") is shown turned so that the current insertion
// direction ("OptDir") points along +z, toward the viewer of the main view;
// the left button turns it, the undercuts the vertical direction leaves are
// coloured on it (green, yellow at 0.5 mm, red from 1 mm) and the undercut
// depth under the cursor is read out in the side views. Return accepts: the
// direction now pointing along +z, in the model's own coordinates, goes into
// "OptDir" (tip 25 mm out) and into the application's insertion frame, and
// the model keeps the undercut depths of that direction as vertex tags (µm).
// Escape leaves the document as it was.
//
//   auto* tool = new CCastInsertionDirDlg;
//   tool->parentTool = wizard;        // hears OnChildToolEnded(0, accepted)
//   tool->Create(CInteractionDlg::EmptyTemplate);
//
// While the tool runs the document holds a turned copy under the name
// "OptDirModel" (status "OrientatedNew") and the model itself waits in the
// tool's undo step; on the end, in both outcomes, that step is undone and
// cleared, so the document holds the model again and no undo step remains.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CORVAView;

// Each vertex of the mesh takes the colour of the nearest cloud point
// within maxDistance (the cloud's grid at 3 times its average point
// distance), else the integer mean colour of the cloud; the top byte of the
// colour word is 0. False, with the mesh unchanged, for an empty cloud.
bool TransferPointColors(CObjTriMesh& mesh, CObjPtCloud& cloud, float maxDistance);

class CCastInsertionDirDlg : public CStepToolDlg {
public:
    static constexpr int KeyReturn = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyInfo = 73;
    static constexpr int KeyNumpad9 = 105;
    // Tool commands of the wizard's "OK" and "Cancel".
    static constexpr int CommandOk = 1;
    static constexpr int CommandCancel = -1;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 0;
    static constexpr float TipLength = 25.0f;
    static constexpr double CursorDepth = 0.1;
    static constexpr int ViewInteractionMode = 3;
    static constexpr const char* OrientedStatus = "OrientatedNew";

    CCastInsertionDirDlg();
    ~CCastInsertionDirDlg() override;

    // Opens the tool as the wizard's "Manual Axis" does: owner as the tool
    // that hears the end, the never-shown template 357. Null when the tool
    // ended at once (then the owner has heard it).
    static CCastInsertionDirDlg* Open(CInteractionDlg* owner);

    // The frame's side views are Qt's: the application installs the switch
    // that shows (true) or hides (false) them. Returns the switch it replaces.
    using SideViewSwitch = std::function<void(bool show)>;
    static SideViewSwitch SetSideViewSwitch(SideViewSwitch sideViews);

    // Colour of a vertex with undercut tag `tag` (µm): false for no undercut
    // (tag <= 0: the vertex keeps its own or the model's colour), else true
    // with the ramp colour in rgb.
    static bool UndercutColour(int32_t tag, float rgb[3]);

    // ---- the dialog ----
    // Start-up; without "OptDirModel" or "OptDir" the tool ends at once, not accepted.
    bool OnInitDialog() override;
    // Return, Escape, I and numeric 9; true when the key acted.
    bool PreTranslateKey(int virtualKey);
    void PostNcDestroy() override;
    // 1 accepts and ends, -1 cancels; other codes do nothing.
    void HandleToolCommand(int code);

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void Cancel() override;
    void OnWizardMessage(int code, void* pointer) override;

    // ---- steps ----
    // The step rotation about the axis through the rotation centre, applied
    // to the oriented model and "SegInfoCld" and composed into the total.
    void RotateAboutAxis(const float axis[3], double angle);
    // Free rotation by a drag of (dx, dy): about the screen axis across it.
    void RotateFree(int dx, int dy);
    // About the view axis by the larger of dy·π/h and -dx·π/w.
    void RotateAboutViewAxis(int dx, int dy);
    // Undercuts of the oriented model for +z into the tags; the
    // analyser's result (0 when the tags were written).
    int AnalyseUndercuts();
    // The depth label of a side view at the last cursor point.
    void UpdateDepthLabel(CORVAView& view, int flags);

    // ---- queries ----
    bool IsAccepted() const { return m_bAccepted; }
    bool IsActive() const { return m_bActive; }
    CObjTriMesh* GetOrientedModel() const { return m_pOrientedModel; }
    const CORVAQTrafo& GetTotalRotation() const { return m_TotalRotation; }
    const std::string& GetLabelText() const { return m_strLabel; }
    const CORVAView* GetLabelView() const { return m_pLabelView; }
    const std::vector<float>& GetUndercutValues() const { return m_vUndercuts; }
    int GetAnalysisCount() const { return m_nAnalyses; }

private:
    void SetStatus(int id, const char* english);
    void ApplyStep();
    bool IsSideView(const CORVAView* view) const;
    bool FromMainView() const;
    void DrawModel();
    void WriteAcceptedDirection();

    bool m_bAccepted = false;
    int32_t m_nDrag = 0;
    float m_fRotationCentre[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nLast[2] = {0, 0};
    int32_t m_nCursor[2] = {0, 0};
    CObjTriMesh* m_pOrientedModel = nullptr;
    CObjTriMesh m_PickCopy;
    CObjTriMesh* m_pSourceModel = nullptr;
    CObjPtCloud* m_pDirection = nullptr;
    CORVAQTrafo m_StepRotation;
    CORVAQTrafo m_TotalRotation;
    bool m_bActive = false;
    int32_t m_nSavedVisibility = 1;
    uint32_t m_nModelColour = 0;
    float m_fLabelPosition[3] = {0.0f, 0.0f, 0.0f};
    std::string m_strLabel;
    CORVAView* m_pLabelView = nullptr;
    std::vector<float> m_vUndercuts;
    CObjPtCloud m_SavedDirection;
    bool m_bStarted = false;
    bool m_bSideViewsShown = false;
    int m_nAnalyses = 0;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
