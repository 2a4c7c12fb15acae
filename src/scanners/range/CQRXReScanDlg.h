#pragma once
// "Re-Scan" (command 33189, template 369): completes a scanned surface scan
// by scan. The selected range scans are hidden while the tool lives; its
// planner (CQRXReScan) proposes a scanner position (tilt, rotation) that sees
// a remaining hole, the tool shows the planner's fast mesh, the hole's border
// and the visibility of its samples, "Add Scan" imports the scan taken there
// ("tilt_%02d_rot_%03d.3d" or ".3dv" from the data folder, else a file the
// user chooses) and the next proposal follows, until the planner finds the
// surface complete ("Surface completed"). "Skip Scan" asks for another
// position, "Align View" looks from the proposed position, "<--" shows the
// previous proposal. OK hands the imported scans to the document
// ("Re-Scanned"); Cancel deletes them.
//
// The tool's object list follows the planner's scans: the selected scans
// first, then every scan the planner took (selected objects that are no
// point clouds are hidden with the scans but not planned from). The imported scans belong to the
// tool until OK or Cancel (or, when the tool is ended from outside, until it
// is deleted, which deletes them too).
//
//   auto* tool = new CQRXReScanDlg;
//   tool->SetObjectList(doc.m_Selection1);
//   tool->Create(CQRXReScanDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CQRXReScan;

class CQRXReScanDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 369;
    static constexpr int IDC_TOGGLE_VIEW = 1301;
    static constexpr int IDC_ADD_SCAN = 1302;
    static constexpr int IDC_DIRECTIONS_OFF = 1033;
    static constexpr int IDC_DIRECTIONS_CENTER = 1034;
    static constexpr int IDC_DIRECTIONS_POINTS = 1035;
    static constexpr int IDC_STATUS = 1366;
    static constexpr int IDC_ALIGN_VIEW = 1378;
    static constexpr int IDC_SKIP_SCAN = 1387;
    static constexpr const char* Caption = "Re-Scan";
    static constexpr const char* ImportedStatus = "Imported";
    static constexpr const char* HandedOverStatus = "Re-Scanned";
    static constexpr const char* CompletedText = "Surface completed";
    static constexpr const char* CalculationFailedText = "Calculation failed";
    static constexpr const char* StartFailedText = "Error processing scans";
    static constexpr const char* PositioningErrorText = "Positioning Error!";
    static constexpr const char* PreviousText = "<--";
    static constexpr const char* LatestText = "-->";
    // Length of the direction lines of the overlay (mm).
    static constexpr float DirectionLength = 10.0f;

    // What the tool shows of one proposal: the fast mesh, the chosen hole's
    // border and samples (tags: visibility classes), the viewing and the
    // second direction, the hole's centre and normal.
    struct DisplaySet {
        CObjTriMesh mesh;
        CObjPtCloud border;
        CObjPtCloud samples;
        float direction[3] = {0, 0, 0};
        float second[3] = {0, 0, 0};
        float centre[3] = {0, 0, 0};
        float normal[3] = {0, 0, 0};
    };

    CQRXReScanDlg();
    // Deletes imported scans that were never handed over.
    ~CQRXReScanDlg() override;

    // Hides the selected scans, runs the first planning and sets the
    // buttons, the status and the display by its result.
    bool OnInitDialog() override;
    // Binds the controls: false writes the status text and the toggle text,
    // true reads nothing back (the radio buttons are read where used).
    void DoDataExchange(bool saveAndValidate);
    void OnCommand(int id, int notifyCode) override;
    // Imports the scan at the proposal and hands it to the planner.
    void OnAddScan();
    // Shows the previous proposal, or the latest again.
    void OnToggleView();
    void OnAlignView();
    void OnDirections();
    void OnSkipScan();
    // Every imported scan into the document ("Re-Scanned", first selected
    // scan as its source), then closes.
    void OnOK() override;
    // Deletes every imported scan, then closes.
    void OnCancel() override;
    // The selected scans' visibility back, then the base.
    void PostNcDestroy() override;

    // The shown display set, in the overlay.
    void Draw() override;
    // Display set A's mesh when it has points; else no extent.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // Prepares the scan at (tilt, rotation) into the empty cloud: 0, or -1
    // when no file is found or chosen or the file fails to import.
    int ImportScan(int tilt, int rotation, CObjPtCloud& cloud);
    // The data folder's "tilt_%02d_rot_%03d.3d", else its ".3dv": 0 and the
    // path, or -1 when neither exists.
    int FindScanFile(int tilt, int rotation, std::string& path) const;
    // Copies the planner's display members into the next display set.
    void UpdateDisplay();
    void DrawDisplaySet(DisplaySet& set);
    // The active view looks from the set's viewing direction.
    void AlignViewTo(const DisplaySet& set);

    // The set the overlay shows: the one written last, or the other while
    // the previous proposal is shown.
    const DisplaySet& ShownSet() const { return ShowsSetA() ? m_SetA : m_SetB; }
    const DisplaySet& SetA() const { return m_SetA; }
    const DisplaySet& SetB() const { return m_SetB; }
    int GetDisplayCount() const { return m_nDisplays; }
    bool IsShowingPrevious() const { return m_bShowPrevious; }
    int GetProposalTilt() const { return m_nTilt; }
    int GetProposalRotation() const { return m_nRotation; }
    // How many objects were selected: the ones after them are the imported scans.
    int GetSelectedCount() const { return m_nSelected; }
    std::vector<CORVAObject*> GetImportedScans() const;
    CQRXReScan& GetPlanner() { return *m_pPlanner; }

private:
    bool ShowsSetA() const;
    // Buttons, display and status by a result of the planner's AddScan or
    // SkipPosition; false for a positioning error (nothing changed).
    bool HandleResult(int result);
    void SetStatusText(const std::string& text);
    void EnableControls(bool ok, bool toggle, bool addScan, bool alignView, bool skipScan);
    // Deletes the scans after the selected ones and shortens the lists.
    void DeleteImportedScans();
    // The object list: the selection, then the scans the planner took.
    void SyncObjectList();

    std::vector<int> m_SavedVisibility;
    std::unique_ptr<CQRXReScan> m_pPlanner;
    // The planner's scans: the selected point clouds, then its takings.
    std::vector<CObjPtCloud*> m_vScans;
    int m_nSelectedScans = 0;
    // The selection has been taken over (OnInitDialog ran).
    bool m_bStarted = false;
    DisplaySet m_SetA;
    int m_nTilt = -1;
    int m_nRotation = -1;
    int m_nSelected = 0;
    DisplaySet m_SetB;
    int m_nDisplays = 0;
    bool m_bShowPrevious = false;
    std::string m_strStatus;
};
