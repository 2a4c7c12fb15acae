#pragma once
// The preparation-line correction tool: finds the preparation line of one
// object (a stump or inlay cavity, as a point cloud or a mesh), shows it in
// the view, lets the user correct it with strokes, redraw it freehand on the
// surface or pick an alternative track of the stump detection, steps back
// and forth through the versions, and on Accept cuts the object along the
// line into "Jaw" and "Cap" and adds the line ("Prepline"; for a mesh a
// hidden "Prepline" and the cut's "New Prepline").
//
// Opening (the preparation-line commands):
//   auto* tool = new CPLInlayCorrectionDlg;
//   tool->m_nMode = 1;                    // -1 none, 0 stump, 1 inlay, 2 curve-aligned inlay
//   tool->m_bExtendedTracking = 1;        // mode 0: black tracking first
//   tool->SetObjectList(selection);       // the first object is worked on
//   tool->Create(CPLInlayCorrectionDlg::TemplateId);
//   tool->ShowWindow();
// The tool deletes itself when its window is destroyed (Accept, Cancel).
//
// Only a point cloud or a triangle mesh can carry a line: any other object
// fails the detection, its freehand picks find nothing and Accept fails.
//
// States: 0 constructed or closed, 1 line shown, 2 correction stroke running,
// 3 stroke just computed, 4 freehand drawing, 5 freehand segment committed
// (button still down), 6 choosing an alternative.
//
// Client pixels with y downward; lengths in millimetres. User-interface
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "prepline/detection/CORVAPLCorrectionInlay.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

class CObjTriMesh;

class CPLInlayCorrectionDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 358;

    // Controls of template 358.
    static constexpr int IdAccept = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdStepBack = 1301;
    static constexpr int IdStepForward = 1302;
    static constexpr int IdCorrect = 1363;
    static constexpr int IdFreehand = 1364;
    static constexpr int IdAlternatives = 1365;

    // Pane-1 prompts (string ids).
    static constexpr int PromptPickView = 129;
    static constexpr int PromptPick = 134;
    static constexpr int PromptLine = 139;
    static constexpr int PromptNoLine = 140;

    static constexpr int DetectionSlices = 200;
    // Tags of the candidate points: slice * CandidateTagSlice + index.
    static constexpr int CandidateTagSlice = 65536;

    enum : int32_t {
        StateClosed = 0,
        StateLine = 1,
        StateCorrecting = 2,
        StateComputed = 3,
        StateFreehand = 4,
        StateFreehandSegment = 5,
        StateAlternatives = 6,
    };

    CPLInlayCorrectionDlg();
    ~CPLInlayCorrectionDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    // Accept: cuts the object along the line and adds the parts; the window goes.
    void OnOK() override;
    // Discards the working line; the window goes.
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Escape in the panel (its key filter passes it here instead of closing).
    bool PreTranslateKey(int key);

    void OnFreehand();
    void OnCorrect();
    void OnAlternatives();
    void OnStepBack();
    void OnStepForward();

    // ---- the views' protocol ----
    void OnClick(int x, int y, int flags) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnEnd(bool redraw) override;
    // The cancel request: ends a stroke or the choice of an alternative.
    void Cancel() override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    bool HasCommittedSegment() const { return m_bSegmentCommitted != 0; }

    // ---- steps (public for the tests and the benchmark) ----
    // The automatic detection of the mode into a new working line, which
    // becomes history entry 0. 0, or non-zero after a failure.
    int DetectInitialLine();
    int AddCorrectionPoint();
    int AddFreehandPoint();
    int FinishFreehandLine();
    void StepBackFreehandSegment(int x, int y);
    // Cuts the object along the working line and adds the results under the
    // undo step "Detect Prepline". 0, or -1 (nothing added).
    int AcceptLine();

    int GetState() const { return m_nState; }
    CORVAObject* GetTarget() const { return m_pObject; }
    const CObjPtCloud* GetWorkingLine() const { return m_pWorkingLine.get(); }
    int GetHistoryIndex() const { return m_nHistoryIndex; }
    int GetHistorySize() const { return static_cast<int>(m_History.size()); }
    const CObjPtCloud& GetHistoryEntry(int index) const { return *m_History[static_cast<size_t>(index)]; }
    const CObjPtCloud& GetCandidates() const { return m_Candidates; }
    const CObjPtCloud& GetStroke() const { return m_Stroke; }
    const CObjPtCloud& GetPreview() const { return m_Preview; }
    const CObjPtCloud& GetFreehandLine() const { return m_FreehandLine; }
    bool IsItemEnabled(int id) const;

    // -1 none, 0 stump detection, 1 inlay detection, 2 curve-aligned inlay detection.
    int32_t m_nMode = -1;
    // Copied into the stump detection's black-tracking switch (mode 0).
    uint8_t m_bExtendedTracking = 0;

    CORVAPLDetection m_StumpDetector;
    CORVAPLDetectionInlay3 m_CurveAlignedDetector;
    CORVAPLDetectionInlay m_InlayDetector;
    CORVAPLCorrectionInlay m_LineCorrector;

private:
    CObjPtCloud* TargetCloud() const;
    CObjTriMesh* TargetMesh() const;
    std::string TargetName() const;
    std::string Text(int id, const char* english) const;
    void Prompt(int id);
    void LinePrompt();
    // Empties the stroke and its preview, turns the view to drawing and asks
    // for the first pick (shared by Correct and Freehand).
    void BeginStroke();
    void EnableItem(int id, bool enable);
    void RedrawView();
    void RedrawAllViews();
    void ShowMessage(const std::string& text) const;
    // The working line becomes a copy of history entry `index`.
    void LoadHistoryEntry(int index);
    void CommitWorkingLine();
    // Current point at depth 0.1, the ray into the scene and the tolerance.
    bool ComputeCurrentPoint(int x, int y);
    bool RayAt(int x, int y, float origin[3], float direction[3]) const;
    void ComputePickTolerance(int x, int y);
    void ProjectOntoRayPlane(const float point[3], int x, int y, float out[3]) const;
    void MoveCursorToWorld(const float point[3]);
    void CaptureFrame();
    void FreeFrame();
    void SetLook(CObjPtCloud& cloud, int flags) const;
    void DrawCloud(CObjPtCloud& cloud, float r, float g, float b);
    void DrawWorkingLine();
    void DrawStrokePreview();

    std::unique_ptr<CObjPtCloud> m_pWorkingLine;
    CORVAObject* m_pObject = nullptr;
    std::vector<std::unique_ptr<CObjPtCloud>> m_History;
    int32_t m_nHistoryIndex = -1;
    CObjPtCloud m_Stroke;
    CObjPtCloud m_Preview;
    CObjPtCloud m_FreehandLine;
    CObjPtCloud m_Candidates;
    // The object's vertices when a mesh goes to the cloud detection.
    CObjPtCloud m_VertexCloud;
    float m_fCurrentPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fFreehandStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fRayOrigin[3] = {0.0f, 0.0f, 0.0f};
    float m_fRayDirection[3] = {0.0f, 0.0f, -1.0f};
    int32_t m_nState = StateClosed;
    uint32_t m_nSavedColour = 0;
    float m_fPickTolerance = 0.0f;
    int32_t m_nStrokeStart = -1;
    int32_t m_nStrokeEnd = -1;
    uint8_t m_bSegmentCommitted = 0;
    uint8_t m_bFreehand = 0;
    // From "Correct" or "Freehand" until the view's interaction mode ends.
    bool m_bDrawing = false;
    bool m_bHasObject = false;
    std::vector<int32_t> m_SegmentStack;
};
