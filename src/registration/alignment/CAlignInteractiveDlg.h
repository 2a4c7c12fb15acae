#pragma once
// "Interactive Transformation" (command 33273): the user turns and shifts
// the chosen meshes and point clouds by hand in the main view; Enter keeps
// the new pose, Escape throws it away. The tool works on copies: on opening
// every chosen mesh (kind 2) and cloud (kind 1) is replaced in the document
// by a copy (status "Orientated", or "Aligned" outside orientate mode) whose
// source waits in the tool's undo step ("Orientate Mesh" or "Aligning");
// each drag step moves the copies by one incremental rigid transform about
// the pivot, the mean centre of the chosen objects.
//
//   auto* tool = new CAlignInteractiveDlg;
//   tool->m_bHideOthers = 0;
//   tool->SetObjectList(selection);
//   tool->m_bOrientateMode = 1;
//   tool->Create(CAlignInteractiveDlg::IDD);   // the never-shown template 357
//
// Mouse input comes through the object-drag slots: OnDragMove / OnDragEnd
// turn (trackball, or about a screen axis by the view's navigation mode; with
// Ctrl about the view direction), OnDrag2Move / OnDrag2End shift (in the
// screen plane; with Ctrl along the view direction). Every angle and shift
// is multiplied by the setting "AlignFactor". The views of this edition send
// nothing to these slots: while the tool runs the mouse keeps navigating the
// view, and the tool ends on Enter or Escape.
//
// While the tool runs the auxiliary integer (m_nScanGridSize) of every
// document object marks its role: 0 other object, 1 moved copy, 2 reference
// object (drawn with every colour channel divided by 3); with m_bHideOthers
// the others are hidden. The end gives every object, the sources in the
// undo step included, its own auxiliary integer back (a copy its source's),
// and the references their colours and the others their visibility.
// Enter after at least one step keeps the copies (Edit/Undo brings the
// sources back); Escape, and Enter without a step, cancel the tool's undo
// step, so the sources come back untouched and the previous undo step is
// kept when the tool recorded nothing.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CAlignInteractiveDlg : public CInteractionDlg {
public:
    static constexpr int IDD = EmptyTemplate;
    static constexpr int KeyReturn = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyInfo = 73;
    static constexpr int KeyNumpad9 = 105;
    // Drag states.
    static constexpr int DragIdle = 0;
    static constexpr int DragMoving = 1;
    static constexpr int DragRotating = 2;
    // Roles in the auxiliary integer while the tool runs.
    static constexpr int32_t RoleOther = 0;
    static constexpr int32_t RoleCopy = 1;
    static constexpr int32_t RoleReference = 2;
    static constexpr double CursorDepth = 0.1;
    static constexpr int ViewInteractionMode = 5;
    static constexpr int HintString = 130;
    static constexpr const char* HintText =
        "LMB to rotate object, +SHIFT to transform view, ENTER to finish, ESC to abort";
    static constexpr const char* OrientateLabel = "Orientate Mesh";
    static constexpr const char* AligningLabel = "Aligning";
    static constexpr const char* OrientatedStatus = "Orientated";
    static constexpr const char* AlignedStatus = "Aligned";

    CAlignInteractiveDlg();
    ~CAlignInteractiveDlg() override;

    // The frame's side views are Qt's: the application installs the switch
    // that shows (true) or hides (false) them. Returns the switch it replaces.
    using SideViewSwitch = std::function<void(bool show)>;
    static SideViewSwitch SetSideViewSwitch(SideViewSwitch sideViews);

    // Opens the tool as the dispatcher does for command 33273: hide others
    // off, orientate mode on, the selection as the objects to move.
    static CAlignInteractiveDlg* OpenForSelection(const std::vector<CORVAObject*>& selection);

    // ---- the dialog ----
    bool OnInitDialog() override;
    // Key-down messages to the dialog: Return finishes, Escape aborts, I and
    // numeric 9 toggle the info; true when the key acted.
    bool PreTranslateMessage(int virtualKey);
    void PostNcDestroy() override;

    // ---- the views' protocol ----
    // The info lines in the active view while the info flag is set.
    void Draw() override;
    // Turning: the rotate drag and its end.
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    // Shifting: the move drag and its end.
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    // Escape: the pose is thrown away.
    void Cancel() override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // ---- steps (each moves the copies and redraws) ----
    // About the screen axis across the drag (dx, dy) through the pivot, by
    // |(dx, dy)|·π / min(width, height)·f.
    void RotateTrackball(int dx, int dy);
    // About the view direction by the larger of dy·π/h and -dx·π/w, times f.
    void RotateAboutViewDirection(int dx, int dy);
    // About the view's right vector by dy·π/h·f, about its up vector by dx·π/w·f.
    void RotateAboutRightVector(int dy);
    void RotateAboutUpVector(int dx);
    // Shift by (to - from)·f; the pivot follows.
    void TranslateBetweenPoints(const float from[3], const float to[3]);
    // Shift along the view direction (toward the eye) by |to - from|·f,
    // away from it when `negative`; the pivot follows.
    void TranslateAlongViewDirection(const float from[3], const float to[3], bool negative);
    // The step transform to every copy.
    void ApplyIncrement();
    // Boxes recomputed and cached centres dropped after a drag.
    void FinishDrag();
    // As Enter.
    void Finish();

    // ---- set by the creator before Create ----
    std::vector<CORVAObject*> m_vReferenceObjects;
    uint8_t m_bHideOthers = 1;
    uint8_t m_bOrientateMode = 0;

    // ---- queries ----
    bool HasMoved() const { return m_bMoved != 0; }
    bool IsFinished() const { return m_bFinish != 0; }
    int GetDragState() const { return m_nDragState; }
    const float* GetPivot() const { return m_fPivot; }
    const std::vector<CORVAObject*>& GetCopies() const { return m_vCopies; }
    const CORVAQTrafo& GetStepTransform() const { return m_StepTrafo; }

private:
    double AlignFactor() const;
    void RedrawAllViews();
    // Rotation by `angle` about the axis through the pivot, applied.
    void RotateAboutPivot(const float axis[3], double angle);
    void ShiftBy(const double t[3]);
    bool ClientSize(int& width, int& height) const;
    bool Unproject(int x, int y, float world[3]);

    uint8_t m_bMoved = 0;
    uint8_t m_bFinish = 0;
    int32_t m_nDragState = DragIdle;
    int32_t m_nLastX = 0;
    int32_t m_nLastY = 0;
    float m_fAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fPivot[3] = {0.0f, 0.0f, 0.0f};
    CORVAQTrafo m_StepTrafo;
    std::vector<CORVAObject*> m_vCopies;
    // The source of each copy, in the copies' order.
    std::vector<CORVAObject*> m_vSources;
    std::vector<std::pair<CORVAObject*, int32_t>> m_vSavedVisibility;
    std::vector<uint32_t> m_vSavedColours;
    std::vector<std::pair<CORVAObject*, int32_t>> m_vSavedAuxiliary;
    bool m_bStarted = false;
    bool m_bSideViewsShown = false;
};
