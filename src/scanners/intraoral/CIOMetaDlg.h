#pragma once
// The intraoral merge tool (template 403): a bar of seven picture buttons over
// the main view with which the user builds one intraoral model from several
// partial scans. Each scan is imported, smoothed and laid onto the scans
// placed before it by its curvature feature patterns (CIOMeshFeatures); a
// placement that is not good enough is corrected by dragging the scan, by a
// shift along the viewing direction (Return while dragging is possible), by
// picked point pairs or by a best fit; Merge And Exit fuses all placed scans
// into the document's mesh "Intraoral Scan".
//
//   auto* tool = new CIOMetaDlg;
//   tool->Create(CIOMetaDlg::IDD);
//   tool->ShowWindow();
//   ... the user's buttons, drags, picks and keys ...
//
// Modes: -1 idle, 0 interactive alignment (view interaction mode 5; left drag
// turns, right drag shifts, Shift at the press leaves the drag to the view's
// navigation), 1 shifting and 2 turning during a drag, 3 picking points on
// the current scan, 4 picking their counterparts on the placed scans, -2
// closed. Escape ends modes 0, 3 and 4 and does nothing in any other.
//
// The tool owns every scan it imported until Merge And Exit has built the
// merged mesh (which the document then owns); closing it any other way
// deletes them all. A merge that fails shows "Error merging scans", adds
// nothing and leaves the tool open with its scans.
//
// Nothing in the program opens the tool. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "scanners/intraoral/CIOMeshFeatures.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"

class CORVAQTrafo;
class CORVAScanTransform;

class CIOMetaDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 403;

    // The buttons, left to right; each takes its pictures from the
    // resources named after its caption and its tooltip from the string
    // table entry of its id.
    static constexpr int IDC_ADD_SCAN = 1438;
    static constexpr int IDC_DELETE_LAST_SCAN = 1437;
    static constexpr int IDC_INTERACTIVE_ALIGNMENT = 1445;
    static constexpr int IDC_PICK_POINT_ALIGNMENT = 1436;
    static constexpr int IDC_BEST_FIT_REGISTRATION = 1389;
    static constexpr int IDC_MERGE_AND_EXIT = 1391;
    static constexpr int IDC_ABORT = 1390;
    struct ButtonInfo {
        int id;
        const char* caption;   // the pictures' resource name
        const char* toolTip;   // English text of the string table entry
        bool enabledAtStart;
    };
    static constexpr ButtonInfo Buttons[] = {
        {IDC_ADD_SCAN, "ADDIOSCAN", "Add Scan", true},
        {IDC_DELETE_LAST_SCAN, "DELETE", "Delete Last Scan", false},
        {IDC_INTERACTIVE_ALIGNMENT, "TRAFO", "Interactive Alignment", false},
        {IDC_PICK_POINT_ALIGNMENT, "PTSREG", "Pick Point Alignment", false},
        {IDC_BEST_FIT_REGISTRATION, "BFREG", "Best Fit Registration", false},
        {IDC_MERGE_AND_EXIT, "MERGE", "Merge And Exit", false},
        {IDC_ABORT, "EXIT", "Abort", true},
    };

    enum Mode : int32_t {
        ModeClosed = -2,
        ModeIdle = -1,
        ModeAlign = 0,
        ModeMoving = 1,
        ModeRotating = 2,
        ModePickMeasured = 3,
        ModePickNominal = 4,
    };

    static constexpr int KeyReturn = 13;
    static constexpr int KeyEscape = 27;
    // The view's interaction modes the tool sets.
    static constexpr int ViewModeDrag = 5;
    static constexpr int ViewModePick = 2;
    static constexpr double CursorDepth = 0.1;
    // y shift of every scan after the first, before its placement (mm).
    static constexpr float NewScanOffsetY = 30.0f;
    static constexpr int ViewSamples = 500;
    static constexpr uint8_t LockRotations = 56;

    static constexpr const char* ScanName = "Intraoral Scan";
    static constexpr const char* MergedStatus = "Merged";
    static constexpr const char* AlignHint =
        "LMB to rotate object, RMB to move object, +SHIFT to transform view, RETURN to z-align, ESC to abort";
    static constexpr const char* AlignedHint =
        "LMB to rotate object, RMB to move object, +STRG to transform view, RETURN to z-align, ESC to abort";
    static constexpr const char* PickMeasuredHint =
        "LMB to move/rotate/zoom, RMB to pick on measured objects, ENTER to finish, ESC to abort";
    static constexpr const char* PickNominalHint =
        "LMB to move/rotate/zoom, RMB to pick %d points on nominal objects, ESC to abort";
    static constexpr const char* AutoAlignFailed = "Auto-Alignment inaccurate, use manual correction";
    static constexpr const char* BestFitFailed = "Best-fit registration failed!";
    static constexpr const char* MergeFailed = "Error merging scans";
    static constexpr const char* AbortQuestion = "Do you really want to quit without merging scans?";

    CIOMetaDlg();
    ~CIOMetaDlg() override;

    // ---- the dialog ----
    // Buttons as the table, "None" as the first scan name, status pane 1
    // "Current Scan: None", the window docked.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Keys of the bar: Return runs OnReturn, Escape the cancel operation;
    // true (consumed) for both.
    bool PreTranslateMessage(int virtualKey);
    // Return does not end the tool; the window's close box is Abort.
    void OnOK() override;
    void OnCancel() override;
    // The document closes: the tool ends without asking, its scans deleted.
    void Close() override;
    // Deletes the scans the tool still owns, mode -2, the view's
    // interaction mode ended, status "Ready", then the base.
    void PostNcDestroy() override;

    // ---- the buttons ----
    void OnAddScan();
    void OnDeleteLastScan();
    void OnInteractiveAlignment();
    void OnPickPointAlignment();
    void OnBestFitRegistration();
    void OnMergeAndExit();
    void OnAbort();

    // ---- steps ----
    // The current scan joins the placed mesh and its features the placed ones.
    void CommitCurrentScan();
    // Return: in mode 0 the shift along the viewing direction, in mode 3 the
    // end of the picks on the current scan.
    void OnReturn();
    // Pairs of the samples (on the current scan) with the placed mesh's
    // surface along the viewing direction, into m_SrcPts and m_DestPts.
    void FindViewCorrespondences(CObjTriMesh& placed, CObjPtCloud& samples);
    // The shift along the viewing direction in one step: the pairs, then the
    // registration with the rotations locked. 0 or its negative code.
    int AlignAlongViewDirection();
    // The pairs alone: 500 random vertices of the current scan paired along
    // the viewing direction (m_SrcPts, m_DestPts).
    void CollectViewPairs();
    // The fixed-point registration of m_SrcPts onto m_DestPts applied to the
    // current scan; with `lockRotations` only shifted. 0, or the negative
    // code of the registration (nothing moved).
    int ApplyFixPointAlignment(bool lockRotations);
    // Without locks, 0 or -1.
    int FixPointAlignment();
    void FinishMeasuredPicks();
    void ApplyPickAlignment();
    // Moves the current scan, its features and m_SrcPts.
    void ApplyToCurrentScan(const CORVAScanTransform& transform);
    void ApplyToCurrentScan(const CORVAQTrafo& trafo);
    // The current scan's box recomputed and its centre marked stale.
    void RefreshCurrentScanBox();
    // Turns the current scan about the viewing direction through the
    // rotation centre by dx·π / client width.
    void RotateAboutViewDirection(int dx);

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    int ClaimedDragButtons() const override { return MouseKeyLeft | MouseKeyRight; }
    // Left drag turns the scan (Shift held: about the viewing direction).
    void OnDragBegin(int x, int y) override;
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    // Right drag shifts it in the screen plane.
    void OnDrag2Begin(int x, int y) override;
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    // Escape: ends modes 0, 3 and 4 (buttons back, status "Ready"); nothing
    // in the others.
    void Cancel() override;
    void Redock() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // ---- queries ----
    int GetMode() const { return m_nMode; }
    CObjTriMesh* GetCurrentScan() const { return m_pCurrentScan; }
    const std::vector<CObjTriMesh*>& GetPlacedScans() const { return m_vPlacedScans; }
    const std::vector<std::string>& GetScanNames() const { return m_vScanNames; }
    const CObjTriMesh& GetPlacedMesh() const { return m_PlacedMesh; }
    const CObjTriMesh& GetFeatureMesh() const { return m_FeatureMesh; }
    const float* GetRotationCentre() const { return m_fRotationCentre; }
    bool IsButtonEnabled(int id) const;

    CObjPtCloud m_SrcPts;
    CObjPtCloud m_DestPts;
    CIOMeshFeatures m_SrcFeatures;
    CIOMeshFeatures m_PlacedFeatures;

protected:
    // The import of the next scan (the caller owns it; null for none) and
    // the merge of the placed scans (0 or -1): the scan functions' own.
    virtual CObjTriMesh* ImportScan();
    virtual int MergeScans(const std::vector<CObjTriMesh*>& scans, CObjTriMesh& result);

private:
    void EnableButton(int id, bool enable);
    // Add Scan, Delete Last Scan, Interactive Alignment, Pick Point
    // Alignment, Best Fit Registration and Merge And Exit.
    void EnableSixButtons();
    // Status pane 0.
    void SetStatus(const std::string& text);
    void RedrawViews();
    void ToIdle(bool redraw);
    bool ClientSize(int& width, int& height) const;
    bool Unproject(int x, int y, float world[3]);
    // The normal at a pick on a mesh or a cloud, turned toward the eye;
    // false when the pick is to be ignored.
    bool PickNormal(CORVAObject* object, int elementIndex, const float point[3], float normal[3]);
    void RotateAboutCentre(const float axis[3], double angle);
    void RotateByDrag(int dx, int dy, bool aboutViewDirection);
    void ShiftByDrag(int x, int y);
    void EndDrag();
    void DrawScans();
    // The placed scans, then the current one.
    void DrawPlacedThenCurrent();
    void DrawPlacedScans();
    void DrawCurrentScan();
    void DrawPickMarkers();
    void DrawFeatures();
    void DeleteScans();

    int32_t m_nWindowWidth = 0;
    int32_t m_nWindowHeight = 0;
    std::vector<std::string> m_vScanNames;
    CORVAIntraOralFunc m_ScanFunc;
    std::vector<CObjTriMesh*> m_vPlacedScans;
    CObjTriMesh* m_pCurrentScan = nullptr;
    CObjTriMesh m_FeatureMesh;
    CObjTriMesh m_PlacedMesh;
    int32_t m_nMode = ModeIdle;
    int32_t m_bMerged = 0;
    int32_t m_nLastX = 0;
    int32_t m_nLastY = 0;
    float m_fLastDragPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fRotationCentre[3] = {0.0f, 0.0f, 0.0f};
};
