#pragma once
// The nine-step tray wizard: the window in which a technician runs an
// impression-tray order from the order data through import, insertion
// direction, block-out, contour, design, attachments and modifications to the
// finished tray. The step is held as 0 to 8 and shown as "Step 1/9" to
// "Step 9/9". The wizard is a modeless tool dialog on template 642 and, while
// no step tool runs, the views' current element; it keeps the document busy
// and is registered in the document (CORVADoc::m_pWorkflowDlg) from its
// initialisation until its window is gone.
//
// The wizard holds little geometry of its own: every intermediate result is a
// named object of the document ("ImportedModel", "OptDir", "WaxModel",
// "WorkModel", "TrayBoundaryCurve", "InitialTray", "MergedTray", ...). Next
// computes a step's result only while that object is missing, and every change
// that invalidates results deletes the objects of the affected stage and of
// every later one (DeleteObjectsFromStage). The computations run on the tray
// core through IKerbixStepCore (the embedded core unless a test installs a
// substitute).
//
// The work model, the initial tray and the merged tray that Next keeps are
// inspected (tray/core/TrayFlaws.h): a result with flaws is still kept and
// the order moves on, but one message names each flaw, how many and where.
// "Export Object" asks before it writes a flawed tray, and writes the full
// tray when its reduced copy has a flaw where the tray has none.
//
// Order state stored with every save: the step at which the order continues
// (low four bits) + 16 once the merged tray has been exported.
//
// Opening (OpenKerbixWizard, which the application's wizard opener calls):
//   auto* wizard = new CKerbixWizardDlg;
//   wizard->m_nResumeStep = state & 15;      // reopened orders only
//   wizard->m_bExported = state > 15;
//   wizard->m_bOpenedAtStartUp = jobFile;    // first idle with a job file
//   wizard->Create(CKerbixWizardDlg::TemplateId);
//   wizard->ShowWindow();
// The wizard deletes itself when its window is destroyed ("Finish", the close
// box, the document closing).
//
// Files: CKerbixWizardDlg.cpp (dialog, steps and navigation, closing),
// CKerbixWizardDlg_Order.cpp (job data, order storage, autosave, the opener),
// CKerbixWizardDlg_Steps.cpp (the work of Next, stage objects),
// CKerbixWizardDlg_Layout.cpp (step panels and control layout),
// CKerbixWizardDlg_Panels.cpp (sub-panels and their controls),
// CKerbixWizardDlg_ViewHelpers.cpp (view helpers, occlusal plane, base
// elements), CKerbixWizardDlg_Values.cpp (value fields),
// CKerbixWizardDlg_Interaction.cpp (tool hand-back, keys, view interaction),
// CKerbixWizardDlg_Commands.cpp (the step commands, import and export).
//
// Lengths in millimetres. User-interface thread only.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "core/CORVAApp.h"
#include "modelling/CModellingToolHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/document/CStorableVP.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CRetentionAreaHost.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/KerbixWizardTemplate.h"

class CORVAObject;
class CORVAQTrafo;

// The core operations that Next runs, as the wizard calls them. The wizard's
// default forwards to its embedded CORVAKerbixCore; tests install a
// substitute that scripts results and failures (SetStepCore). Results as the
// core's: 0 or more success, negative failure.
class IKerbixStepCore {
public:
    virtual ~IKerbixStepCore() = default;
    virtual int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction) = 0;
    virtual int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material,
                                CObjTriMesh& wax) = 0;
    virtual int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                                      std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                                      std::vector<std::unique_ptr<CObjTriMesh>>& previews) = 0;
    virtual int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                        const std::vector<std::unique_ptr<CObjTriMesh>>& replacements) = 0;
    virtual int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders,
                                    CObjTriMesh& result) = 0;
    virtual int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result) = 0;
    virtual int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary,
                                 const std::vector<CObjPtCloud*>& localCurves, float spacer, float thickness,
                                 float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& innerBorder,
                                 CObjPtCloud& outerBorder) = 0;
    virtual int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                        CObjPtCloud& innerBorder, float innerThickness, float innerHeight,
                                        float outerSize, CObjTriMesh& result, CObjTriMesh& beadingNoGo) = 0;
    virtual int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray,
                               const std::vector<CORVAObject*>& attachments, CObjTriMesh& result) = 0;
    virtual int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels) = 0;
    // What keeps a step's result or the tray to be exported from being a
    // sound solid (tray/core/TrayFlaws.h); `openings` handles are expected.
    virtual TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks)
    {
        return InspectTray(mesh, openings, checks);
    }
};

// The step core that hands every call to `Target` (the tray core, or another
// step core a test wraps to change one answer).
template <class Target>
class StepCoreForwarder : public IKerbixStepCore {
public:
    explicit StepCoreForwarder(Target& target) : m_target(target) {}
    int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction) override
    {
        return m_target.ComputeOptimalDirection(model, result, direction);
    }
    int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material, CObjTriMesh& wax) override
    {
        return m_target.ComputeBlockOut(model, direction, material, wax);
    }
    int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews) override
    {
        return m_target.CheckImplantCylinders(direction, cylinders, replacements, previews);
    }
    int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                const std::vector<std::unique_ptr<CObjTriMesh>>& replacements) override
    {
        return m_target.ReplaceImplantCylinders(cylinders, replacements);
    }
    int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders, CObjTriMesh& result) override
    {
        return m_target.AddImplantCylinders(wax, cylinders, result);
    }
    int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result) override
    {
        return m_target.MergeWorkModel(material, wax, result);
    }
    int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary, const std::vector<CObjPtCloud*>& localCurves,
                         float spacer, float thickness, float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder) override
    {
        return m_target.BuildInitialTray(workModel, boundary, localCurves, spacer, thickness, localSpacer, tray, noGo,
                                         innerBorder, outerBorder);
    }
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                CObjPtCloud& innerBorder, float innerThickness, float innerHeight, float outerSize,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo) override
    {
        return m_target.FinishInitialTrayBorder(tray, noGo, outerBorder, innerBorder, innerThickness, innerHeight,
                                                outerSize, result, beadingNoGo);
    }
    int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray, const std::vector<CORVAObject*>& attachments,
                       CObjTriMesh& result) override
    {
        return m_target.MergeTrayParts(workModel, initialTray, attachments, result);
    }
    int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels) override
    {
        return m_target.AddChannelCylinders(tray, channels);
    }
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) override
    {
        return m_target.InspectResult(mesh, openings, checks);
    }

private:
    Target& m_target;
};

class CKerbixWizardDlg : public CInteractionDlg,
                         public CORVAWorkflowState,
                         public CModellingToolHost,
                         public CRetentionAreaHost {
public:
    static constexpr int TemplateId = 642;
    static constexpr int StepCount = 9;
    static constexpr int LastStep = 8;
    // Added to the order state once the merged tray has been exported.
    static constexpr int ExportedStateFlag = 16;
    static constexpr int StepStateMask = 15;
    // The contour's spare field: edge thickness still to be written / written.
    static constexpr int32_t EdgeThicknessPending = -1893;
    static constexpr int32_t EdgeThicknessWritten = 1893;
    // Selected curve: none.
    static constexpr int32_t NoCurveSelected = -1893;
    static constexpr int SavedRectangleCount = 33;

    // Navigation and order-data controls of template 642.
    static constexpr int IdBack = 1663;
    static constexpr int IdNext = 1664;
    static constexpr int IdJobId = 1789;
    static constexpr int IdPatient = 1790;
    static constexpr int IdDentist = 1791;
    static constexpr int IdTechnician = 1792;
    static constexpr int IdDate = 1793;
    static constexpr int IdComment = 1794;
    static constexpr int IdSpacer = 1798;
    static constexpr int IdThickness = 1799;
    static constexpr int IdLocalSpacer = 1800;
    static constexpr int IdEdgeThickness = 1804;
    static constexpr int IdIndication = 1842;
    static constexpr int IdMaterial = 1846;
    static constexpr int IdImplantSystem = 1968;
    static constexpr int IdImplantType = 1967;
    static constexpr int IdTrayKind = 1988;
    static constexpr int IdImplantLength = 1969;
    static constexpr int IdNotchType = 1963;
    // "Show Flaws": the view turns to the next flawed place of the result
    // the step shows.
    static constexpr int IdShowFlaws = 1996;
    // With a library material: why the design values are fixed (step 6/9)
    // and why there is no bite rim (step 7/9).
    static constexpr int IdDesignNote = 1997;
    static constexpr int IdRimNote = 1998;
    // Icons of the navigation buttons (24 x 24).
    static constexpr int BackIcon = 723;
    static constexpr int BackIconPressed = 724;
    static constexpr int NextIcon = 722;
    static constexpr int NextIconPressed = 725;
    static constexpr int FinishIcon = 726;
    static constexpr int FinishIconPressed = 727;
    static constexpr int NavigationIconSize = 24;

    // A rectangle of client pixels (left, top, right, bottom).
    struct ControlRect {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
    };

    CKerbixWizardDlg();
    ~CKerbixWizardDlg() override;

    // ==== W: dialog, steps and navigation (CKerbixWizardDlg.cpp) ===========================
    // ---- dialog --------------------------------------------------------------------------
    bool OnInitDialog() override;
    // Enter never closes the wizard.
    void OnOK() override;
    // The close box: CanClose(false); unless vetoed a running tool gets -1,
    // then the window goes.
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // ---- navigation ----------------------------------------------------------------------
    // Leaves the current step (button 1664, PageDown).
    void OnNext();
    // One step back (button 1663, PageUp); deletes nothing.
    void OnBack();
    // The end of a wheel movement of the occlusal plane: acts only on the
    // wheel timer (m_nWheelTimer, which the wheel handler starts with
    // orvena::platform::Timers() for 500 ms), stops it and gives the plane
    // its resting colours unless the mouse is on its arrow.
    void OnTimer(int timerId);
    // ---- the views' protocol and the workflow state ------------------------------------
    bool CanClose(bool closing) override;
    int GetCurrentStep() const override { return m_nStep; }
    CORVAInteractionElement* GetInteractionElement() override { return this; }
    // Docks at the lower left of the main view, 10 pixels inside its left
    // and bottom edges (also when the view changes size).
    void Reposition() override;
    void Redock() override { Reposition(); }
    // ---- the step core -------------------------------------------------------------------
    // Replaces the core that Next calls (null: the embedded core); returns the
    // previous one (null for the embedded core). Not owned.
    IKerbixStepCore* SetStepCore(IKerbixStepCore* core);
    IKerbixStepCore& StepCore();
    // The embedded core behind the interface (substitutes that measure or
    // watch the real calls forward to it).
    IKerbixStepCore& EmbeddedStepCore() { return *m_pEmbeddedCore; }
    // ---- flawed places ---------------------------------------------------------------------
    // The flawed places of the result the current step shows ("WorkModelFlaws"
    // in steps 5 and 6, "InitialTrayFlaws" in 7, "MergedTrayFlaws" in 8 and 9),
    // or null when that result is sound.
    CObjPtCloud* ShownFlawPlaces() const;
    // Turns the view to the next of those places, the first after the last:
    // looking at it from outside the result, centred and closer, marked on
    // top of everything; the status bar tells which of how many it is.
    // Nothing without places.
    void ShowNextFlawPlace();
    // The marked place (index into ShownFlawPlaces), -1 when none is marked.
    int GetMarkedFlawPlace() const { return m_nFlawPlace; }
    // The core's operations the step tools use as well.
    CORVAKerbixCore& GetKerbixCore() { return m_KerbixCore; }
    // ---- the window's controls -----------------------------------------------------------
    // A control's text, set with an immediate redraw (the retention tool).
    void SetPanelText(int id, const std::string& text) override;
    void EnablePanelControl(int id, bool enable) override;
    std::string GetControlText(int id) const;

    // ==== W: job data, order storage and autosave (CKerbixWizardDlg_Order.cpp) ============
    // The ten fields into the order record, the material code as "%d", the
    // record's texts trimmed.
    void StoreJobData();
    // The ten fields from the order record; indication and material selected
    // from the stored code (a code outside the library falls back to 0, 0).
    void LoadJobData();
    // With "AutoSave" on: the job data and the state step + increment (+ 16
    // exported) into the record and "autosave.tmp" written; 221 on failure.
    // The file is written in the background from a snapshot of the order
    // (CCastIO::StartAutosave): a write that cannot start is reported at
    // once, one that fails later at the next chance (the next autosave, Next,
    // the order archive, closing or WaitForPendingAutosave). An autosave
    // still being written is waited for first.
    void AutosaveProgress(int increment) override;
    // Waits until "autosave.tmp" is written; 221 when that failed.
    void WaitForPendingAutosave();
    // Message 221 with the reason the order I/O gave, on a line of its own.
    void ReportAutosaveFailure(const std::string& reason);
    // 221 for a background write that has ended in failure; waits for none.
    void ReportFinishedAutosave();
    // The job data and state into the record and the order archive saved
    // (after any autosave still being written); false after message 190
    // (modified stays set).
    bool StoreOrder(int increment);
    bool SaveOrderNow() { return StoreOrder(0); }
    // The end of "Finish": the user-defined defaults kept when
    // "StoreDimensions" is 1, then the window goes, keeping "WorkModel" and
    // "MergedTray".
    void FinishWizard();
    // The order record's material code ("%d"); false, `code` untouched, when
    // the record holds no number (a new order).
    bool ReadOrderMaterialCode(int& code) const;
    // Step 1's automatic import of the job's first scan as "ImportedModel"
    // (opened at start-up with a scan path and no "ImportedModel" yet); a
    // scan that cannot be read is reported with "Unable to load %s!". True
    // when a model was imported now.
    bool ImportJobScan();

    // ==== W: step computations and order objects (CKerbixWizardDlg_Steps.cpp) =============
    enum class StepOutcome {
        MoveOn,
        // Failed, or the cylinder question cancelled: stay.
        Failed,
        // As Failed, and the progress bar goes back to 0 as well.
        FailedResetProgress,
        // The user pressed Escape: stay without a message, the order as it was.
        Cancelled,
    };
    // The work of Next for the current step (step 8: "Finish", which closes
    // the wizard). Whatever the core throws counts as the step's failure.
    StepOutcome RunStepWork();
    // Deletes the objects of `stage` (1 to 6) and of every later stage; always
    // marks the order modified; always true.
    bool DeleteObjectsFromStage(int stage) override;
    // Visibility and display of the named objects for the current step (1 to 8).
    void ShowStageObjects();

    // ==== X: step panels and control layout (CKerbixWizardDlg_Layout.cpp) =================
    // ---- X ----
    // Lays out the panel of the current step: caption, Back and Next, the
    // step's controls, focus, stage objects. Every move starts from the saved
    // rectangles, so repeated calls give the same layout.
    void ShowStep();
    // Template 642's shown controls, rectangles (client pixels) and focus;
    // the wizard's window follows it. SaveControlRectangles copies
    // Controls().GetRect(id) of kerbix_template::SavedRectangleIds into
    // m_SavedRects in that order.
    CKerbixWizardControls& Controls() { return m_Controls; }
    const CKerbixWizardControls& Controls() const { return m_Controls; }
    // The saved rectangle of one of the 33 captured controls (empty for any other id).
    KerbixRect SavedRect(int id) const;
    // ---- end X ----

    // ==== Y: sub-panels, view helpers, value fields (CKerbixWizardDlg_Panels.cpp,
    //      CKerbixWizardDlg_ViewHelpers.cpp, CKerbixWizardDlg_Values.cpp) ===================
    // ---- Y ----
    // ---- order data and design values (CKerbixWizardDlg_Panels.cpp) ----
    // The list handlers of 1842 and 1846: a repeated notification with the
    // same selection does nothing. The user-defined indication always takes
    // its four values, also when the material list was empty before.
    void OnSelChangeIndication();
    void OnSelChangeMaterial();
    // Edits 1789 to 1794: the order is modified (not while initialising).
    void OnChangeJobData();
    // Edits 1798, 1799, 1800 (`id`): the results from stage 5 on are stale.
    void OnChangeDesignValue(int id);
    // Edit 1804: every point of "TrayBoundaryCurve" gets the normal (value,
    // 0, 0), the curve is marked written and stage 5 deleted. A text that is
    // no number or out of bounds (DesignValueBounds) marks the curve pending
    // instead, for Next to refuse with the field's name; nothing is shown
    // while the user types.
    void OnChangeEdgeThickness();
    // A change of design field `id` while attachments sit on the tray
    // drops them with the tray: the user is asked first (ConfirmDroppingWork).
    // Yes: true, the change stands. No: false, the field gets back the text
    // it showed when the design step was entered, and every object stays.
    // Without attachments: true at once.
    bool ConfirmDroppingAttachments(int id);
    // What the technician made that the tray's recomputation would remove,
    // one line each (the gingiva stops, the other attached elements, the
    // finished tray's holes, engravings and other changes); empty when
    // nothing.
    std::vector<std::string> WorkToDrop() const;
    // Asks before a change that removes WorkToDrop (string 5371 with the
    // list): true when there is nothing to drop or the answer is Yes.
    bool ConfirmDroppingWork();
    // The design fields' texts as the design step is shown: the values the
    // present tray was built from.
    void RememberDesignTexts();
    // ---- the design values of step 6 ----
    // The millimetres a design field (1798, 1799, 1800, 1804) may hold.
    struct DesignValueBounds {
        int id;
        // The panel's group box and label that name the field (English).
        const char* group;
        const char* label;
        float minimumMm;
        float maximumMm;
    };
    static const DesignValueBounds* FindDesignValueBounds(int id);
    // The field's number when it parses and lies within its bounds; otherwise
    // false after a message that names the field (5366 or 5367).
    bool ReadDesignValue(int id, float& value);
    // The panels' controls (OnCommand passes every id but Back and Next).
    void RoutePanelCommand(int id, int notifyCode);
    // ---- the running tool's sub-panels ----
    void ShowModellingToolState() override;
    void ShowRetentionAreaPanel(CCastRetentionAreaDlg& tool) override;
    void ShowHoleAreaPanel(CCastRetentionAreaDlg& tool) override;
    // The occlusal rim's value panel of step 6 from the running rim tool's
    // own fields (its template 727), after the curve tool has opened it.
    void ShowOcclusalRimPanel();
    // ---- the implant panel and the locate-implant tool ----
    struct ImplantParameters {
        // System (-1: the user-defined system entry), type, tray kind, length.
        int32_t indices[4] = {-1, -1, -1, -1};
        float postDiameter = 0.0f;
        float capHeight = 0.0f;
        float channelHeight = 0.0f;
        float postHeight = 0.0f;
        float remainingHeight = 0.0f;
        int32_t withChannel = 0;
    };
    ImplantParameters GetImplantParameters();
    void SetImplantParameters(const ImplantParameters& parameters);
    // 0 when the value changed, -1 when it did not (the wheel of the
    // locate-implant tool).
    int StepPostDiameter(float delta);
    int StepImplantHeight(float delta);

    // ---- view helpers, material code, implant defaults (CKerbixWizardDlg_ViewHelpers.cpp) ----
    void SaveControlRectangles();
    void MoveControlToRect(int id, const KerbixRect& rect, bool repaint);
    // Return: the focused value field's kill-focus handler runs at once.
    void CommitFocusedValueField();
    // -1 the contour editor took the pick, 0 or more the local-curve editor,
    // NoCurveSelected none. A change of the editors' selection (their markers,
    // drawn in the overlay) asks the views for an overlay paint.
    int PickContourControlPoint(int x, int y);
    // "TrayBoundaryCurve" in segments between its marked points (normal y
    // above 0.9), each in its palette colour with its value as "%.2f".
    void DrawBoundarySegments(CObjPtCloud& curve);
    // What DrawBoundarySegments draws: one segment per marked point, from it
    // to the next (the last back to the first), in palette entries 3, 0, 1,
    // 2, 11, 12, 6, 8 in turn, labelled at its middle point; none without
    // marked points (the curve is then drawn closed in its own colour).
    struct BoundarySegment {
        int first = 0;
        int end = 0;
        uint32_t colour = 0;
        int label = 0;
        std::string text;
    };
    static std::vector<BoundarySegment> PlanBoundarySegments(const CObjPtCloud& curve);
    // 1 when the client point lies on the occlusal plane's arrow, else -1.
    int HitOcclusalPlaneHandle(CObjPtCloud& arrow, int x, int y);
    // Step 4 with the arrow hovered or a wheel move running: the plane moves
    // 0.1 mm per notch and the wheel is consumed.
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void MoveOcclusalPlane(float offset);
    void TiltOcclusalPlane(int dx, int dy, const float normal[3]);
    void TransformOcclusalPlane(const CORVAQTrafo& transform);
    void DrawFoldDistance();
    void DrawFoldDistanceNoDepth();
    // Indication selection x 100, plus the material selection unless the
    // indication is the user-defined entry (a list without selection counts
    // as entry 0).
    int GetMaterialCode();
    // Codes the library does not hold give 0, 0.
    void SplitMaterialCode(int code, int& indication, int& material) const;
    void FillIndicationCombo();
    void SetImplantPanelDefaults(int materialCode);
    // Logs the library's names of a choice; a negative system becomes the
    // user-defined entry. Stops at the first index out of range.
    void LogImplantChoice(int32_t choice[4]);
    // Code 2 to the running tool unless the wizard itself is current.
    void NotifyToolValuesChanged();
    // The text background of a control when the wizard colours it (the cap
    // height field without a number: 0x0080FF, red 255 green 128 blue 0).
    bool GetControlBackground(int id, uint32_t& colour) const;
    static constexpr uint32_t InvalidFieldBackground = 0x0080FF;
    // Base element meshes ("BaseCone.ois", "BaseDisc.ois", "BaseCube.ois")
    // written into `folder`; false when the file cannot be written.
    static bool BuildBaseConeMesh(const std::string& folder);
    static bool BuildBaseDiscMesh(const std::string& folder);
    static bool BuildBaseCubeMesh(const std::string& folder);

    // ---- value fields and small commands (CKerbixWizardDlg_Values.cpp) ----
    // The implant lists 1968, 1967, 1988, 1969.
    void OnSelChangeImplantSystem();
    void OnSelChangeImplantType();
    void OnSelChangeImplantTray();
    void OnSelChangeImplantLength();
    // Field 1970 lost the focus / changed its text.
    void OnKillFocusCapHeight();
    void OnChangeCapHeight();
    // A tray-kind name that means an open tray: "offen" (and with
    // `acceptEnglish` "open") in any letter case with blanks around it.
    static bool IsOpenTrayName(const std::string& name, bool acceptEnglish);
    // Fields 1971, 1972, 1990.
    void OnKillFocusChannelHeight();
    void OnKillFocusPostDiameter();
    void OnKillFocusPostHeight();
    // A forwarded value field lost the focus (visible fields only).
    void OnKillFocusValueField(int id);
    // PageDown / PageUp: as the button, only while it is enabled.
    void NextByKey();
    void BackByKey();
    // ---- end Y ----

    // ==== AB: tool hand-back, keys and view interaction (CKerbixWizardDlg_Interaction.cpp) ====
    // ---- AB ----
    // Window messages and virtual keys of PreTranslateMessage.
    static constexpr int WmKeyDown = 0x0100;
    static constexpr int WmKeyUp = 0x0101;
    static constexpr int KeyTab = 9;
    static constexpr int KeyReturn = 13;
    static constexpr int KeyControl = 17;
    static constexpr int KeyEscape = 27;
    static constexpr int KeyPageUp = 33;
    static constexpr int KeyPageDown = 34;
    static constexpr int KeyDelete = 46;
    // Colours of the objects under the mouse.
    static constexpr uint32_t HighlightColour = 0xA6F9FF;
    static constexpr uint32_t DeleteHighlightColour = 0x3E9EFF;
    static constexpr uint32_t ElementColour = 0xFFE2A6;
    static constexpr uint32_t CurveColour = 0x00FFFF;
    // What a row of the hand-back table does (CKerbixWizardDlg_Interaction.cpp).
    enum class HandBackAction;
    // A step tool ended (its code, 1 when it ended with its OK): the wizard
    // takes the views back and restores the panel of the current step.
    void OnChildToolEnded(int code, int result) override;
    // A key message of the wizard's window (WmKeyDown, WmKeyUp) with the
    // control that has the keyboard focus (-1: the control model's focus).
    // True when the key is consumed. Not consumed outside the edit fields,
    // the window passes the key on to its standard handling only, so that
    // Enter and Escape never reach the dialog's OK or Cancel; inside an edit
    // field every key but Return gets the dialog's handling (Escape: OnCancel).
    bool PreTranslateMessage(int message, int virtualKey, int focusedControl = -1);
    // The edit fields in which Return commits the field.
    static bool IsKeyEditField(int id);
    // Deletes the highlighted cylinder (step 3) or attachment (step 6), or in
    // step 4 the highlighted curve or the selected control point.
    bool DeleteSelectedElement();
    // Escape: ends step 4's pick mode, or cancels the tool of step 4 or 7.
    void CancelPickMode();
    // Display keys: 0 when they acted, -1 when their object is missing (the
    // wax key also while the wax model is hidden).
    int ToggleWaxTransparency();
    int CycleWorkModelDisplay();
    int CycleTrayDisplay();
    int ToggleOcclusalPlane();
    // The "Attachment" (step 6) or "ImpCyl" (other steps) under a client
    // point; null when none is hit. Equal distances keep the earlier object.
    CORVAObject* FindElementAt(int x, int y);
    // Turns the active view to look along the normal of the object's first point.
    void AlignViewToObject(CORVAObject* object);
    // Opens the locate-implant tool on an existing implant cylinder.
    void EditImplant(CORVAObject* cylinder);
    // ---- the views' element ----
    void Draw() override;
    void DrawLate() override;
    // What the highlights recolour: the cylinders (step 3), the occlusal
    // plane, its arrow and the edited curves (step 4), the attachments (step 6).
    std::vector<CORVAObject*> GetMovingObjects() const override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // ---- end AB ----

    // ==== AJ: step commands (CKerbixWizardDlg_Commands.cpp) ================================
    // ---- AJ ----
    // The command buttons of the nine steps. A tool command shows its group,
    // disables the step's buttons, Back and Next and opens its tool on the
    // named objects; while one of those objects is missing it does nothing.
    void OnImportModel();
    void OnManualAxis();
    void OnManualBlockOut();
    void OnAddWaxGeometry();
    void OnAdjustWax();
    void OnLocateImplant();
    void OnDefineContour();
    void OnDefineLocalArea();
    void OnDefineVestibularFold();
    void OnDefineOcclusalPlane();
    void OnLocalEdgeThinning();
    void OnAttachElements();
    void OnAttachOcclusalRim();
    void OnAddGingivaStops();
    void OnAddHoles();
    void OnAddImplantHole();
    void OnAddHoleArea();
    void OnAddRetentionArea();
    void OnAddEngraving();
    void OnAddBeading();
    void OnFinalizeObject();
    void OnExportObject();
    // The attach-handle tool on "InitialTray" in its own window, the wizard
    // hidden; no button calls it.
    void AttachElementsWithoutPanel();
    // The command of a button; false for an id that is no command button.
    bool RunStepCommand(int id);
    // The contour commands' check box 1936 for the curve tool's first click.
    int GetIgnoreColorMarking() const override;
    void DisableIgnoreColorMarking() override;
    // One row of the command table (CKerbixWizardDlg_Commands.cpp).
    struct StepCommand;
    // ---- end AJ ----

    // ==== data (in the order of the wizard's data model) ===================================
    // 1. Step at which a reopened order continues; -1 a new order.
    int32_t m_nResumeStep = -1;
    // 2. 0 to 8; -1 once "Finish" has run.
    int32_t m_nStep = 0;
    // 3. The merged tray has been exported (+ 16 in the order state).
    bool m_bExported = false;
    // 4. The order has changes its archive does not hold.
    bool m_bModified = false;
    // 5. Field 1970 holds no number (drawn on 0x0080FF).
    bool m_bCapHeightInvalid = false;
    // 6. Opened by the first idle with a job file.
    bool m_bOpenedAtStartUp = false;
    // 7. Closing empties the document (true) or removes only the
    //    intermediate objects (false, after "Finish").
    bool m_bDiscardOnClose = true;
    // The document's close has had its answer (saved, or not to be saved):
    // the rest of that close asks nothing, whatever a tool that ends on the
    // way marks as modified.
    bool m_bCloseAnswered = false;
    // Reopened from the autosave file rather than from the order's archive.
    bool m_bRecovered = false;
    // The edge field was typed out of its bounds or as no number while the
    // design step showed: the next Next reads it again before the tray.
    bool m_bEdgeThicknessRefused = false;
    // The texts of 1798, 1799, 1800 and 1804 when the design step was last
    // shown (RememberDesignTexts); empty before.
    std::vector<std::pair<int, std::string>> m_ShownDesignTexts;
    // 8. The tray core.
    CORVAKerbixCore m_KerbixCore;
    // 9. Loading and the material handler's own writes are no user changes.
    bool m_bInitialising = true;
    // 10. Set at the start of PostNcDestroy.
    bool m_bClosing = false;
    // 11. Icons of Back and Next (control ids IdBack, IdNext); placement
    //     0 left of the text, 1 right of it.
    int32_t m_nBackIcon = BackIcon;
    int32_t m_nBackIconPressed = BackIconPressed;
    int32_t m_nNextIcon = NextIcon;
    int32_t m_nNextIconPressed = NextIconPressed;
    int32_t m_nBackIconPlacement = 0;
    int32_t m_nNextIconPlacement = 1;
    // 12. Control-point editor of "TrayBoundaryCurve" on "WorkModel".
    CORVAControlPointCorrection m_ContourEditor;
    // The finished contour while "Define Contour" draws its successor: out of
    // the document, deleted once the tool gives a new one, put back when it
    // gives none (Cancel).
    std::unique_ptr<CORVAObject> m_pReplacedContour;
    // 13. -1893 none, -1 the contour, 0 or more a local-curve editor.
    int32_t m_nSelectedCurve = NoCurveSelected;
    // 14. Curves (contour and local curves) with an editor.
    int32_t m_nCurveCount = 0;
    // 15. The view restored after the insertion-direction tool.
    CStorableVP m_StoredViewpoint;
    // 16. The cylinder, curve or attachment under the mouse.
    CORVAObject* m_pHighlighted = nullptr;
    // The highlighted object's own colour, given back when the highlight leaves it.
    uint32_t m_nHighlightOwnColour = 0;
    // 17. Step 4: 0 none, 1 fold point, 2 occlusal-plane points.
    int32_t m_nContourPickMode = 0;
    // 18. One editor per "TrayLocBoundaryCurve".
    std::vector<std::unique_ptr<CORVAControlPointCorrection>> m_LocalCurveEditors;
    // 19. Points picked for the occlusal plane.
    CObjPtCloud m_PickedPoints;
    // 20. The combo boxes are the controls IdIndication, IdMaterial,
    //     IdImplantSystem, IdImplantType, IdTrayKind, IdImplantLength.
    // 21. Layout state of the step panels.
    int32_t m_nEdgeThinningShift = 0;
    ControlRect m_SavedRects[SavedRectangleCount];
    // 22. Occlusal-plane interaction.
    int32_t m_nPlaneHover = -1;
    int32_t m_nWheelTimer = 0;
    bool m_bWheelMoving = false;
    bool m_bTilting = false;
    int32_t m_TiltStart[2] = {0, 0};
    float m_PlaneCentre[3] = {0.0f, 0.0f, 0.0f};
    // 23. Implant selection.
    float m_fPostDiameter = -1.0f;
    float m_fLibraryHeight = -1.0f;
    int32_t m_nImplantSystem = -1;
    int32_t m_nImplantType = -1;
    int32_t m_nTrayKind = -1;
    int32_t m_nImplantLength = -1;
    int32_t m_nUserDefinedSystem = -1;
    int32_t m_nPanelMaterialCode = 0;
    bool m_bImplantPlacement = false;
    float m_fChannelHeight = 0.0f;
    float m_fCapHeight = 0.0f;
    float m_fPostHeight = 0.0f;
    // 24. Cylinders shown while the user is asked about insertion problems.
    std::vector<CObjTriMesh> m_ImplantPreview;
    // 25. Last selections of the indication and material combos.
    int32_t m_nLastIndication = -1;
    int32_t m_nLastMaterial = -1;
    // The "MergedTray" as the attachment step built it, and its triangles:
    // a tray of another id or size has been changed since (holes, an
    // engraving); 0 when not built in this run (an order opened at a later
    // step), so its changes are unknown.
    int32_t m_nBuiltMergedTrayId = 0;
    int32_t m_nBuiltMergedTrayTriangles = -1;

private:
    // ---- W ----
    // The application the wizard was made for, else the running one.
    CORVAApp* App() const { return m_pApp ? m_pApp : CORVAApp::GetCurrent(); }
    // The common end of a step that failed: "Ready", normal cursor; the
    // progress reset when asked.
    void EndFailedStep(bool resetProgress);
    // A reopened order's contour and local curves get their editors.
    void AttachCurveEditors();
    // After "Finish": every named object but "WorkModel" and "MergedTray".
    void DeleteIntermediateObjects();
    // Each step's work (CKerbixWizardDlg_Steps.cpp).
    StepOutcome LeaveImport();
    StepOutcome LeaveInsertionDirection();
    StepOutcome LeaveBlockOut();
    StepOutcome LeaveContour();
    // The edge thickness field into a contour still marked pending (written
    // tells whether it was); false after ReadDesignValue refused the field.
    bool WritePendingEdgeThickness(bool& written);
    StepOutcome LeaveDesign();
    StepOutcome LeaveAttachments();
    StepOutcome LeaveFinalising();
    // A result that Next keeps although it has flaws: one message with the
    // heading (string id, English text) and a line per flaw; nothing for a
    // clean result.
    void ShowResultFlaws(const TrayFlaws& flaws, int headingId, const char* heading);
    // The flawed places of a result as the hidden cloud `name` (one point per
    // flawed element, tag = the kind) for the view to show; an earlier cloud
    // of that name goes, and a clean result gets none.
    void AddFlawPlaces(const TrayFlaws& flaws, const char* name);
    // The marker of the place shown and the dots of the others, over the scene.
    void DrawFlawMarkers();
    int m_nFlawPlace = -1;
    // The technician asked, in a step's flaw message, to see the places.
    bool m_bShowFlawsAfterStep = false;
    // One line per flaw (what, how many, where), each ending in a newline.
    std::string DescribeFlaws(const TrayFlaws& flaws);
    // The step core's inspection of a tray, answered from the last one when
    // the tray's points and triangles are the same and it asked for as much
    // (a merged tray without attachments is the initial tray, an unmodified
    // one is exported).
    TrayFlaws InspectTrayOnce(const CObjTriMesh& tray, int openings, TrayFlawChecks checks);
    // Adds a result of Next under its name with the status "Calculated".
    void AddCalculated(CORVAObject* object, const std::string& name);
    void DeleteNamed(const std::string& name);
    void DeleteAllNamed(const std::string& name, bool includingLocked);
    IKerbixStepCore* m_pStepCore = nullptr;
    std::unique_ptr<IKerbixStepCore> m_pEmbeddedCore;
    TrayInspection m_LastInspection;
    // ---- end W ----
    // ---- X (private) ----
    // Shows exactly the controls in `shown` (sorted ids); Back and Next stay as they are.
    void ShowOnlyControls(const std::vector<int>& shown);
    // An unlocked object of this name is in the document.
    bool HasNamedObject(const char* name) const;
    // The order is in the user-defined material case.
    bool IsUserDefinedMaterial() const;
    // The indication list's last entry, "* User-defined *".
    std::string UserDefinedEntry() const;
    // Step 5's groups at their template places (a library material's values
    // shown but fixed, and a note that says so), and step 6's shift of its
    // second button and its sub-panels; each adds the controls it shows.
    void LayoutDesignStep(std::vector<int>& shown);
    // Thickness, edge and spacer can be typed only with the user-defined material.
    void EnableDesignValues();
    void LayoutAttachmentStep(std::vector<int>& shown);
    // "Attach Occlusal Rim" 1841 is usable only with an occlusal plane; while
    // there is none, its tool tip says so.
    void UpdateOcclusalRimButton();
    // Steps 7 and 8: the Next button's text and icons.
    void SetNextButtonLook(int textId, const char* text, int icon, int iconPressed);
    CKerbixWizardControls m_Controls;
    // ---- end X (private) ----
    // ---- AB (private) ----
    void RunHandBackAction(HandBackAction action, int code, bool accepted);
    void RestoreViewAfterManualAxis(bool accepted);
    void EndContourTool(int code, bool accepted);
    // The highlighted object while it is still in the document, else null.
    CORVAObject* LiveHighlight();
    // The highlight of steps 4 and 6 while their delete mode lasts, else null.
    CORVAObject* DeleteModeHighlight();
    // Moves the highlight to `found` in `newColour`; the object it leaves
    // takes `oldColour`, or in step 7 its own colour back. Redraws on a change.
    void MoveHighlight(CORVAObject* found, uint32_t oldColour, uint32_t newColour);
    // Step 7's "Delete Elements": enters or leaves the mode in which a click
    // deletes the element under the mouse, with its hint in the status bar.
    void SetAttachmentDeleteMode(bool on);
    // Step 7's delete group shown while attachments exist (an undone delete
    // brings one back).
    void SyncAttachmentDeleteGroup();
    // The editor of the selected curve (the contour for -1), or null.
    CORVAControlPointCorrection* SelectedEditor();
    void HoverOcclusalPlane(int x, int y, bool& handled);
    void EnableControls(std::initializer_list<int> ids, bool enable);
    // ---- end AB (private) ----
    // ---- AJ (private) ----
    // Opens the command's tool as the table row says (the generic opener).
    // `edited`: the implant cylinder the locate-implant tool reopens (null: a new one).
    void RunCommand(const StepCommand& command, CORVAObject* edited = nullptr);
    // The row's tool on its objects; null when it ended at once or cannot be made.
    CInteractionDlg* OpenCommandTool(const StepCommand& command, const std::vector<CORVAObject*>& objects,
                                     CORVAObject* edited);
    void MirrorToolValues(const StepCommand& command, CInteractionDlg& tool);
    void PlaceHolesGroup(bool userDefinedLayout);
    void ApplyImplantLengthRule();
    void StartContourPick(int mode, int statusString, const char* statusText);
    // AttachElementsWithoutPanel hid the window; the tool's end shows it again.
    bool m_bHiddenForTool = false;
    // ---- end AJ (private) ----
    // ---- Y (private) ----
    // The main view's current element: the running tool, or the wizard.
    CORVAInteractionElement* RunningElement() const;
    // The tool command to the running tool (text null: none).
    void SendToTool(int code, const std::string* text = nullptr);
    // The panel is prepared for the user-defined material.
    bool IsUserDefinedPanel() const;
    void TakeMaterialSelection(bool force);
    // Shows or hides a list of controls.
    void ShowControls(std::initializer_list<int> ids, bool show);
    // One implant value field's kill focus: parsed, checked against the
    // range, stored and told to the tool.
    void CommitImplantValue(int id, float& member, float low, float high);
    // The list emptied and filled with the library children of `entry`
    // (item data: the entry index); stays empty outside the library.
    void FillImplantList(int id, int entry);
    // The hole-area or retention-area group with its value rows (user-defined
    // material) or as a bare frame at the drawing frame's place.
    void PlaceAreaPanel(int group, const std::vector<int>& rows, int ok, int cancel);
    // The tray entries of a type in 1988 ("Open" for "offen", else "Closed").
    void FillTrayKinds(int typeEntry);
    // Cancel of the step-4 "Define Stuff" frame while the wizard itself picks:
    // the pick mode ends as after a pick.
    void EndContourPickMode();
    // The small commands beside the value fields (deletion modes, the
    // implant panel's OK, Cancel and "X").
    void OnSmallCommand(int id);
    // ---- end Y (private) ----
};

// Opens a wizard for a start of the application (first idle with a job
// file, New Order, Open Order at the stored step, recovery): creates it with
// the start's flags, creates its window and shows it. The application's
// wizard opener (CORVAQtApp::SetWizardOpener) calls it.
void OpenKerbixWizard(const WizardStart& start);
