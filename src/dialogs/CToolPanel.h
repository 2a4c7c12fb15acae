#pragma once
// The visible window of a tool dialog: a tool window kept on top of the main
// window, built from the tool's template by control id, that reports what
// the user does to its tool (CInteractionDlg::OnCommand, OnOK, OnCancel) and
// lets the tool set and read its controls through CToolWindow. Changes the
// tool makes itself are not reported back.
//
// RegisterToolPanels() installs, at start-up, the panels of the templates
// below as the tools' window factory, the deferred deletion of finished
// tools and the histogram window factory:
//   291 "Principal Curvatures", 324 and 398 object selection, 329 "Object
//   Information", 412 "Display Flags", 435 "Prepline" (the curve tool),
//   440 "Open GL Picking", 495 "Alter Wax Layer" (the wax-layer tool), 112
//   "Retention Area" and 653 "Hole Area" (the retention area tool), 506
//   "Retention Area" (holes and stops), 601 "Retention Beads", 505
//   "Retention Offset", 502 "Block Out", 503 "Expose Undercuts", 651 "Attach Adapter" (the attach handle tool) and
//   642, the tray wizard (CKerbixWizardPanel.h), and 204 "Match Pointclouds".
//   182 "Best-Fit Registration" and 379 "Inspection" (CRegistrationToolPanels.cpp).
//   431 "Fill Hole" (the manual hole filling tool).
//   385, the triangle editing tools (CMeshEditToolPanels.cpp).
//   415 "Check Mesh", 184 "Check Normals", 382 "Fill Holes" and 472 "Repair
//   Mesh" (CMeshCheckToolPanels.cpp).
//   484 "Gingiva Pressure" (CGingivaPressurePanel.cpp).
//   422 "Rotation", 421 "Scale", 417 "Translate Objects" (CTransformPanels.cpp).
//   281 "Detect Sharp Edges" and 144 "Detect sharp edges" (CSharpEdgeDetectionPanel.cpp).
//   433 "Boolean Operations" and 331 "Offset Mesh" (CVolumeToolPanels.cpp).
//   352 "Display Undercuts" (CPLUndercutPanel.cpp).
//   349 "PL-Debug", the preparation-line slice viewers (CPLDebugPanel.cpp).
//   358, the preparation-line correction tool (CPLInlayCorrectionPanel.cpp).
//   429 "Move PL" (CSliderPLPanel.cpp).
//   339 "Slicing" (CAnaSliceObjPanel.cpp).
//   346, the modelling parameter dialog (CModelParamsPanel.cpp).
//   367 "Display Confidence Values", 401 "Curvatures", 279 "Curvature Plot I" and 299 "Curvature Plot II"
//   (CValueDisplayPanels.cpp).
//   438 and 222 "Compare With Nominal" (CCompareToolPanels.cpp).
//   348 and 347, the 2D and the 3D modelling tool (CModellingPanels.cpp).
//   278, the point collection tools, and 341 "Construct Plane" (CConstructPanels.cpp).
//   543 "Improve Model", the cast model improvement tool (CCastImproveModelPanel.cpp).
// Any other template gets the headless window (tools without a panel).
//
// User-interface thread only.

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "objects/document/CToolWindow.h"
#include "platform_qt/DialogBase.h"

class CInteractionDlg;

namespace orvena::dialogs {

class CToolPanel : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    // An empty panel for the template; BuildToolPanel adds the controls.
    explicit CToolPanel(int templateId, QWidget* parent = nullptr);
    // A new panel for the template with its caption, a tool window on top of
    // the main window.
    static CToolPanel* Create(int templateId, const QString& caption);

    // The tool that hears the panel; null once its window is gone (also
    // while the tool is being destroyed: panels that override it touch only
    // a tool that is set).
    virtual void SetTool(CInteractionDlg* tool) { m_pTool = tool; }
    CInteractionDlg* Tool() const { return m_pTool; }

    // OK, Cancel, Escape and the close box go to the tool.
    void OnOK() override;
    void OnCancel() override;

    // Reports a control's action to the tool (CToolNotify code).
    void Notify(int id, int notifyCode);
    // Registers a control built by the panel itself and forwards its actions.
    void AddToolControl(int id, QWidget* widget);
    // Forwards the actions of a control made with AddControl: clicks,
    // selection and text changes, slider moves (NotifyScroll) and an edit
    // field's loss of the keyboard focus (NotifyKillFocus, after its changes).
    void ForwardControl(int id);
    // AddControl, then ForwardControl for a control with an id.
    QWidget* AddForwarded(const orvena::ui::ControlSpec& spec);

    // Key presses anywhere in the panel go to the filter first (Windows
    // virtual-key code); true keeps the key from the focused control and from
    // the dialog's own Enter and Escape handling. Call once every control
    // exists.
    using KeyFilter = std::function<bool(int virtualKey)>;
    void SetKeyFilter(KeyFilter filter);

    // The layout with every control shown: the panel's height and each
    // control's top below the panel's top.
    int FullHeight();
    int FullTop(int id);
    // Shows the controls that start above `height`, hides the others and
    // shrinks the panel to what is shown.
    void ShowAbove(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MeasureFullLayout();

    CInteractionDlg* m_pTool = nullptr;
    KeyFilter m_KeyFilter;
    // Edit fields that report their loss of focus, by control id.
    std::map<QObject*, int> m_FocusReporters;
    bool m_bMeasured = false;
    int m_nFullHeight = 0;
    // Tops of the panel's own controls with everything shown.
    std::map<QWidget*, int> m_FullTops;
};

// Builds the panel of a template; null for a template without one.
CToolPanel* BuildToolPanel(int templateId);
// A panel its owner adds at start-up, for a template the list above does not
// name (the cast element tools register theirs this way); a second builder
// for one template replaces the first.
using ToolPanelBuilder = std::function<CToolPanel*()>;
void RegisterToolPanel(int templateId, ToolPanelBuilder builder);
// The wax-layer tool's panel, template 495 (CWaxLayerPanel.cpp).
CToolPanel* BuildWaxLayerPanel();
// The wheel over the panel and its controls goes to the tool's view, which
// offers it to the tool first (CWaxLayerPanel.cpp). Call once every control exists.
void InstallWheelToView(CToolPanel* panel);
// The retention area tool's panels, templates 112 and 653 (CRetentionAreaPanel.cpp).
CToolPanel* BuildRetentionAreaPanel(int templateId);
// The cast retention family's panels (CCastRetentionPanels.cpp): 506 the
// holes-and-stops tool, 601 the beads tool, 505 the offset tool.
CToolPanel* BuildRingRetentionPanel();
CToolPanel* BuildRetentionBeadsPanel();
CToolPanel* BuildRetentionOffsetPanel();
// The model improvement tool's panel, template 543 (CCastImproveModelPanel.cpp).
CToolPanel* BuildImproveModelPanel();
// The manual block-out tool's panel, template 502 (CCastBlockOutPanel.cpp).
CToolPanel* BuildManualBlockOutPanel();
// The expose-undercuts tool's panel, template 503 (CCastExposeUCPanel.cpp).
CToolPanel* BuildExposeUndercutsPanel();
// The attach handle tool's panel, template 651 (CKerbixAttachHandlePanel.cpp).
CToolPanel* BuildAttachHandlePanel();
// The registration tools' panels, templates 182 (best fit) and 379
// (inspection) (CRegistrationToolPanels.cpp).
CToolPanel* BuildBestFitPanel();
CToolPanel* BuildSharpEdgeDetectionPanel();
CToolPanel* BuildSharpEdgesPanel();
// The guided edge tools and the wall-thickness tool (CEdgeGuidePanels.cpp):
// 169, 145, 170 and 178.
CToolPanel* BuildDetectTheoEdgePanel();
CToolPanel* BuildRadBoundPanel();
CToolPanel* BuildIntersectObjPanel();
CToolPanel* BuildWallThicknessPanel();
CToolPanel* BuildInspectionPanel();
// The picking detection tool's panel, template 285 (CFitDetectCylPickPanel.cpp).
CToolPanel* BuildFitDetectCylPickPanel();
// The nominal cylinder tool's panel, template 286 (CFitDetectCylNominalPanel.cpp).
CToolPanel* BuildFitDetectCylNominalPanel();
// 204 "Match Pointclouds" (CUniMatchPanel.cpp).
CToolPanel* BuildUniMatchPanel();
// 431 "Fill Hole", the manual hole filling tool (CFillHolesManualPanel.cpp).
CToolPanel* BuildFillHolesManualPanel();
// 385, the triangle editing tools' OK button (CMeshEditToolPanels.cpp).
CToolPanel* BuildEditTrianglesPanel();
// The mesh check and repair tools' panels (CMeshCheckToolPanels.cpp): 415
// "Check Mesh", 184 "Check Normals", 382 "Fill Holes" and 472 "Repair Mesh".
CToolPanel* BuildCheckMeshPanel();
CToolPanel* BuildDrawNormalsPanel();
CToolPanel* BuildFillHolePanel();
CToolPanel* BuildRepairMeshPanel();
// 484 "Gingiva Pressure" (CGingivaPressurePanel.cpp).
CToolPanel* BuildGingivaPressurePanel();
// The transform tools' panels (CTransformPanels.cpp): 422 "Rotation", 421
// "Scale", 417 "Translate Objects".
CToolPanel* BuildRotatePanel();
CToolPanel* BuildScalePanel();
CToolPanel* BuildTranslationPanel();
// The volume library's tools' panels (CVolumeToolPanels.cpp): 433 "Boolean
// Operations", 331 "Offset Mesh".
CToolPanel* BuildBoolOpPanel();
CToolPanel* BuildOffsetPanel();
// 352 "Display Undercuts", the undercut display (CPLUndercutPanel.cpp).
CToolPanel* BuildPLUndercutPanel();
// 349 "PL-Debug", the preparation-line slice viewers (CPLDebugPanel.cpp).
CToolPanel* BuildPLDebugPanel();
// 358, the preparation-line correction tool (CPLInlayCorrectionPanel.cpp).
CToolPanel* BuildPLInlayCorrectionPanel();
// 429 "Move PL", the Move PL tool (CSliderPLPanel.cpp).
CToolPanel* BuildSliderPLPanel();
// 339 "Slicing", the slicing tool (CAnaSliceObjPanel.cpp).
CToolPanel* BuildAnaSliceObjPanel();
// 346, the modelling parameter dialog (CModelParamsPanel.cpp).
CToolPanel* BuildModelParamsPanel();
// The per-point value display and the curvature colour maps (CValueDisplayPanels.cpp): 367, 401, 279, 299.
CToolPanel* BuildDisplayConfValPanel();
CToolPanel* BuildCurvaturePlotPanel();
CToolPanel* BuildCurvPlotPanel();
CToolPanel* BuildCurvPlot2Panel();
// 438 and 222 "Compare With Nominal", the compare tools (CCompareToolPanels.cpp).
CToolPanel* BuildCompareNewPanel();
CToolPanel* BuildComparePointSTLPanel();
// 348 and 347, the 2D and the 3D modelling tool (CModellingPanels.cpp).
CToolPanel* BuildModelling2DPanel();
CToolPanel* BuildModelling3DPanel();
// 278 the point and sphere-centre collection, 341 "Construct Plane" (CConstructPanels.cpp).
CToolPanel* BuildConstructPickPanel();
CToolPanel* BuildConstructPlanePanel();
// 108 "Unify Z-Level", the clipping-plane tool (CCreateModelClipPanel.cpp).
CToolPanel* BuildCreateModelClipPanel();

// The CToolWindow of a panel. Owns the panel: it goes when the tool goes.
class CQtToolWindow final : public CToolWindow {
public:
    explicit CQtToolWindow(CToolPanel* panel);
    ~CQtToolWindow() override;

    CToolPanel* Panel() const { return m_pPanel.data(); }

    void SetOwner(CInteractionDlg* owner) override;
    void ShowWindow(bool show) override;
    bool IsVisible() const override;
    void DestroyWindow() override;
    void SetCaption(const std::string& caption) override;
    std::string GetCaption() const override;
    void DockTopRight(CORVAView* view) override;
    void DockBottomLeft(CORVAView* view, int margin) override;
    void DockTopLeft(CORVAView* view) override;
    int GetWindowHeight() const override;
    void SetWindowHeight(int height) override;
    int GetControlTop(int id) const override;

    void SetItemText(int id, const std::string& text) override;
    std::string GetItemText(int id) const override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    void EnableControl(int id, bool enable) override;
    bool IsControlEnabled(int id) const override;
    void ShowControl(int id, bool show) override;
    bool IsControlShown(int id) const override;
    void SetItemToolTip(int id, const std::string& text) override;
    std::string GetItemToolTip(int id) const override;
    void ScrollToEnd(int id) override;
    void SetSliderRange(int id, int minimum, int maximum) override;
    void SetSliderPos(int id, int position) override;
    int GetSliderPos(int id) const override;
    // The keyboard focus to the view the panel docks at (else the active view).
    void FocusView() override;

    void ResetContent(int id) override;
    int AddItem(int id, const std::string& text, int data) override;
    int GetItemCount(int id) const override;
    int GetItemData(int id, int index) const override;
    std::string GetItemString(int id, int index) const override;
    bool IsItemSelected(int id, int index) const override;
    void SetItemSelected(int id, int index, bool selected) override;
    int GetCurrentItem(int id) const override;
    void SetCurrentItem(int id, int index) override;

private:
    QPointer<CToolPanel> m_pPanel;
};

// Installs the panels, the deferred deletion of finished tools and the
// histogram window factory. Returns nothing; call once at start-up.
void RegisterToolPanels();

}   // namespace orvena::dialogs
