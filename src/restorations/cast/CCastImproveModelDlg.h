#pragma once
// "Improve Model" (template 543): completes the working model "WorkModel" of
// a cast case from separate scans.
// - "Complete Primary Crown" / "Complete Adjacent Teeth" import a scan of
//   crowns or teeth ("PrimCrowns" / "AdjacentTeeth"); the user picks on each
//   crown of the scan (state 1), Enter, then the corresponding points on the
//   model (state 2); the last model pick registers the crowns onto the model
//   (state 3) and Enter merges them into a new work model (undo step
//   "Improve Working Model"), with primary crowns also storing the model
//   picks as the hidden cloud "SegInfoCld".
// - "Pick Complete Crown" lets the user pick crown positions on the model;
//   Enter stores them as a hidden "SegInfoCld".
// - "Add Gingiva Mask" imports a gingiva scan as "GingivaMask"; an existing
//   mask is replaced only once the new one has been read.
// - "Set Crown Extensions" edits the application's crown-extension diameter
//   and angle (CCastCrownExtensionsDlg).
// Scans are read as they are, without the tray import's preprocessing, so a
// scan of several separate crowns keeps all of them. Without "WorkModel" the
// picking buttons do nothing. Escape leaves a picking pass (the imported scan
// is deleted); the idle tool closes only through its window.
//
//   auto* tool = new CCastImproveModelDlg;
//   tool->Create(CCastImproveModelDlg::TemplateId);
//   tool->ShowWindow();
//
// The tool deletes itself when its window is destroyed. Keys are virtual-key
// codes. User-interface thread only.

#include <cstdint>
#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CCastImproveModelDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 543;
    static constexpr int IdAddGingivaMask = 1626;
    static constexpr int IdCompletePrimaryCrown = 1627;
    static constexpr int IdCompleteAdjacentTeeth = 1628;
    static constexpr int IdPickCompleteCrown = 1629;
    static constexpr int IdSetCrownExtensions = 1630;
    static constexpr int KeyEnter = 13;
    static constexpr int KeyEscape = 27;
    static constexpr const char* Caption = "Improve Model";

    enum State : int32_t {
        StateIdle = 0,
        StatePickCrowns = 1,   // on the crown scan, or on the model for crown positions
        StatePickModel = 2,    // the corresponding points on the model
        StateMatched = 3,      // registered, waiting for the merge
    };
    enum Mode : int32_t {
        ModePrimaryCrowns = 0,
        ModeAdjacentTeeth = 1,
        ModeCrownPositions = 2,
    };

    static constexpr const char* WorkModelName = "WorkModel";
    static constexpr const char* PrimaryCrownsName = "PrimCrowns";
    static constexpr const char* AdjacentTeethName = "AdjacentTeeth";
    static constexpr const char* CrownPositionsName = "SegInfoCld";
    static constexpr const char* GingivaMaskName = "GingivaMask";
    static constexpr const char* ImportedStatus = "Imported";
    static constexpr const char* UndoLabel = "Improve Working Model";
    static constexpr const char* MatchingFailedText = "Matching failed!";
    static constexpr const char* MergingFailedText = "Merging failed!";
    // Colour words of a pick (0x00RRGGBB) and of objects (0x00BBGGRR).
    static constexpr uint32_t PickColour = 0x00D0D0C0;
    static constexpr uint32_t GingivaColour = 0x8A8ACD;
    static constexpr uint32_t MatchedColour = 0xCEFF5E;
    static constexpr int DimmedDisplayMode = 11;

    CCastImproveModelDlg();
    ~CCastImproveModelDlg() override;

    // ---- the dialog ----
    // Caption and buttons; the base docks the window.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Enter and Escape pressed in the panel: handled (true), never passed to
    // the dialog's buttons. Other keys: false.
    bool PreTranslateKey(int virtualKey);
    // The crown scan deleted and a picking pass left, then the base.
    void PostNcDestroy() override;

    void OnAddGingivaMask();
    void OnCompletePrimaryCrown();
    void OnCompleteAdjacentTeeth();
    void OnPickCompleteCrown();
    void OnSetCrownExtensions();
    // Enter: the next step of the pass by state and mode.
    void FinishStep();

    // ---- the views' protocol ----
    // A pick on the listed object: appended to the pass's picks; the model
    // pick that evens the counts starts the matching.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The picks and their numbers over everything, in states 1 and 2.
    void Draw() override;
    // Escape: leaves the picking pass; nothing in state 0.
    void Cancel() override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // ---- state, for the panel and tests ----
    int GetState() const { return m_nState; }
    int GetMode() const { return m_nMode; }
    CObjTriMesh* GetWorkModel() const { return m_pWorkModel; }
    CObjTriMesh* GetCrownScan() const { return m_pCrownScan; }
    const CObjPtCloud& GetCrownPicks() const { return m_CrownPicks; }
    const CObjPtCloud& GetModelPicks() const { return m_ModelPicks; }
    const CObjPtCloud& GetPositionCopy() const { return m_PositionCopy; }

private:
    // The shared start of both crown imports (mode 0 or 1).
    void StartCrownImport(int mode, const char* title, const char* name, const char* statusText);
    // Reads a chosen scan into a new mesh; null (nothing added) on failure
    // or when no file is chosen.
    CObjTriMesh* ImportScanFile(const char* title);
    // The document's "WorkModel" mesh, or null.
    CObjTriMesh* FindWorkModel() const;
    void SaveLook(const CORVAObject& object);
    void RestoreLook(CORVAObject& object) const;
    void Dim(CORVAObject& object) const;
    void EnablePickingButtons(bool enable);
    void SetStatus(const std::string& text);
    void RedrawAllViews();
    void EndViewInteraction(bool redraw);
    // Starts state 1 on the given object list (picks emptied, pick mode 1,
    // view interaction mode 2).
    void StartPicking(CORVAObject* pickOn, int mode, const char* statusText);
    // Adds a hidden "SegInfoCld" of the picks with the work model as source (kept).
    void AddCrownPositions(const CObjPtCloud& picks, CORVAObject* source);
    void DeleteCrownScan();
    void StartMatching();
    void MergeCrowns();
    // The steps of Escape (and of the window's end) that leave a pass.
    void LeavePass(bool viewRedraw);

    int32_t m_nState = StateIdle;
    int32_t m_nMode = ModePrimaryCrowns;
    CObjTriMesh* m_pWorkModel = nullptr;
    CObjTriMesh* m_pCrownScan = nullptr;
    uint32_t m_nSavedColour = 0;
    int32_t m_nSavedDisplayMode = 0;
    CObjPtCloud m_CrownPicks;
    CObjPtCloud m_ModelPicks;
    CObjPtCloud m_PositionCopy;
};
