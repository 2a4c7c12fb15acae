#pragma once
// "Expose Undercuts" (template 503): removes block-out material from the
// blocked-out model again. The blocked-out model A and the work model B are
// voxelised at one cell; the user drags a cylinder over the blocked model
// (SHIFT + left button) and every drag segment removes the cylinder from A's
// volume except where B's volume is, so the cut stops at the work model. The
// changed region is re-meshed at once; OK meshes the whole volume again.
//
// While the tool runs, the modelled mesh M1 and the work mesh M2 stand in the
// document in place of A and B (which wait in the tool's undo step); Cancel
// undoes the step, so A and B come back as they were.
//
// Opening (the block-out code, after checking "BlockedModel" has at least 3
// triangles and at most 20 border points):
//   auto* tool = new CCastExposeUCDlg;
//   tool->SetModels(blocked, work);
//   tool->Create(CCastExposeUCDlg::TemplateId);
//   tool->ShowWindow();
// The tool deletes itself when its window is destroyed.
//
// Lengths in millimetres. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "volume/grids/CORVAExtMCGrid.h"

class CCastExposeUCDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 503;
    static constexpr int IdRadius = 1565;
    static constexpr int IdDepth = 1487;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr const char* Caption = "Expose Undercuts";
    static constexpr float CellSize = 0.2183f;
    // Radius limits in cells of the cut volume.
    static constexpr float MinRadiusCells = 2.0f;
    static constexpr float MaxRadiusCells = 50.0f;
    static constexpr float WheelDivisor = 1200.0f;
    static constexpr float StartRadius = 2.5f;
    static constexpr float StartDepth = 0.5f;
    // Window depth of the unprojected cursor point the pick ray starts from.
    static constexpr float RayStartDepth = 0.1f;
    // Moves shorter than this neither pick again nor cut.
    static constexpr float MoveThreshold = 0.5f;
    // Plane-fit radius in average edge lengths of the pick mesh.
    static constexpr float PlaneFitEdges = 2.5f;
    static constexpr float TagDistanceFromWork = 0.05f;
    static constexpr float TagDistanceOntoModel = 0.002f;
    static constexpr float DiscScale = 0.8f;
    static constexpr int DiscPoints = 50;
    static constexpr int KeyInfoUpper = 73;
    static constexpr int KeyInfoLower = 105;

    CCastExposeUCDlg();
    ~CCastExposeUCDlg() override;

    // A (the blocked-out model) and B (the work model), before Create.
    void SetModels(CObjTriMesh* blocked, CObjTriMesh* work);

    // ---- the dialog ----
    bool OnInitDialog() override;
    // Meshes the whole cut volume into M1; when that fails "Finalizing
    // failed!" is shown, nothing is committed and the tool stays open.
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Keys typed in the panel: I toggles the help lines; false lets the
    // panel handle the key as usual afterwards.
    bool PreTranslateKey(int virtualKey);
    // false: the members into both fields ("%3.2f"); true: nothing is read
    // (the fields are read when they lose the focus).
    void DoDataExchange(bool saveAndValidate);
    // A field that is not a number keeps the current value.
    void OnKillFocusRadius();
    void OnKillFocusDepth();
    // The panel's own wheel message, passed on to the main view.
    void OnDialogMouseWheel(int keyFlags, int delta, int x, int y);

    // ---- the views' protocol ----
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void Close() override;
    void Cancel() override;

    // ---- steps ----
    // 0 without a pick, else CutStrokeSegment's result.
    int CutAtPickPoint();
    // 1 (stroke started: the point recorded), 0 (segment cut) or -1 (cut failed).
    int CutStrokeSegment(const float* point, const float* direction);
    void DrawToolDisc();
    // Tags (and colours when the source has vertex colours) of the nearest
    // source triangle within 0.05, barycentrically; 0 where none is near.
    static void TransferTagsAndColours(CObjTriMesh& target, CObjTriMesh& source);
    void StartStroke();
    void ChangeRadius(float step);
    void ProjectOnLocalPlane(const float* point, float* out);
    void RefreshPickMesh();
    void BuildToolSphere();
    void BuildUnitCircle();

    // The pick as the mouse slots would make it from a ray hit h on the pick
    // mesh's triangle `triangle`, seen along `viewDirection` (towards the eye).
    void SetPickFromHit(const float* hit, int triangle, const float* viewDirection);

    // ---- state (read by tests and the panel) ----
    float GetRadius() const { return m_fRadius; }
    float GetDepth() const { return m_fDepth; }
    int GetToolState() const { return m_nToolState; }
    int GetPickTag() const { return m_Pick.tag; }
    int GetStrokeState() const { return m_Stroke.tag; }
    bool IsDragging() const { return m_bDragging != 0; }
    CObjTriMesh* GetModelledMesh() const { return m_pModelled; }
    CObjTriMesh* GetWorkMesh() const { return m_pWork; }
    CObjTriMesh* GetPickMesh() const { return m_pPickMesh; }
    const CORVAExtMCGrid& GetCutGrid() const { return m_G1; }
    const CORVAExtMCGrid& GetProtectedGrid() const { return m_G3; }
    float MinRadius() const;
    float MaxRadius() const;
    std::string GetFieldText(int id) const;
    // Expires when the tool is deleted.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

private:
    struct PickRecord {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 0.0f};
        int32_t tag = -1;
    };

    void SetFieldText(int id, const std::string& text);
    void ShowStatus(int id, const char* english, int pane);
    void RedrawViews();
    // A ray through the cursor: origin at RayStartDepth and the viewing
    // direction from the view centre towards the eye.
    bool CursorRay(int x, int y, float* origin, float* towardsEye);
    void HandleMove(int x, int y, int flags);

    CObjTriMesh* m_pBlocked = nullptr;     // A
    CObjTriMesh* m_pWorkModel = nullptr;   // B
    CObjTriMesh* m_pModelled = nullptr;    // M1
    CObjTriMesh* m_pWork = nullptr;        // M2
    CObjTriMesh* m_pPickMesh = nullptr;
    CObjTriMesh m_PickCopy;
    CORVAExtMCGrid m_G1;
    CORVAExtMCGrid m_G2;
    CORVAExtMCGrid m_G3;
    CORVAExtMCGrid m_G4;
    float m_fRadius = -1.0f;
    float m_fDepth = 0.0f;
    PickRecord m_Pick;
    PickRecord m_Stroke;
    float m_fLastHit[3] = {1e30f, 1e30f, 1e30f};
    uint8_t m_bDragging = 0;
    int32_t m_nSavedNavigation = 0;
    int32_t m_nToolState = -1;
    uint8_t m_bOK = 0;
    uint8_t m_bStepOpen = 0;
    std::vector<const float*> m_vNeighbours;
    CObjPtCloud m_Disc;
    std::string m_strRadius;
    std::string m_strDepth;
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
