/*
 * Provides the Qt windows of the interactive tools. A tool asks the registered factory for its
 * template; BuildToolPanel creates the CToolPanel, and a CQtToolWindow wraps it as the window the
 * tool works with. User input travels from a control through Notify to the tool's OnCommand, while
 * the tool reads and writes controls by id through the wrapper. Most writes to values and lists
 * block the control's signals, so that a tool's own changes do not come back to it as commands.
 * Finished tools and panels are deleted later from the event loop, since they may still be running
 * a handler.
 */
#include "dialogs/CToolPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "analysis/compare/CCompareNewDlg.h"
#include "analysis/compare/CComparePointSTLDlg.h"
#include "analysis/curves/CCurvPlot2Dlg.h"
#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/CSliderPLDlg.h"
#include "analysis/inspection/CAnaSliceObjDlg.h"
#include "core/CFloatHistogram.h"
#include "dialogs/CKerbixWizardPanel.h"
#include "dialogs/CMyListBox.h"
#include "dialogs/CShowHistogramWnd.h"
#include "document/CGingivaPressureDlg.h"
#include "modelling/C2DModellingDlg.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/KeyState.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"
#include "prepline/dialogs/CPLViewerFrame.h"
#include "restorations/cast/CCastImproveModelDlg.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using orvena::ui::ToQString;
using orvena::ui::ToStd;

// ---- the panel ----------------------------------------------------------------------------

CToolPanel::CToolPanel(int templateId, QWidget* parent) : DialogBase(templateId, parent) {}

// The panel is a child of the main window and is not shown here; that happens through
// CQtToolWindow::ShowWindow.
CToolPanel* CToolPanel::Create(int templateId, const QString& caption)
{
    auto* p = new CToolPanel(templateId, MainWindow());
    p->setWindowTitle(caption);
    p->MakeToolWindow();
    return p;
}

QWidget* CToolPanel::AddForwarded(const orvena::ui::ControlSpec& spec)
{
    QWidget* widget = AddControl(spec);
    // Id 0 stands for a control nobody refers to, so there is nothing to look up or report.
    if (spec.id != 0)
        ForwardControl(spec.id);
    return widget;
}

// With a tool attached, the panel stays open until the tool itself ends or hides it. Without one
// the button simply hides the panel.
void CToolPanel::OnOK()
{
    if (m_pTool)
        m_pTool->OnOK();
    else
        hide();
}

void CToolPanel::OnCancel()
{
    if (m_pTool)
        m_pTool->OnCancel();
    else
        hide();
}

// Once the tool has been detached by SetTool(nullptr), late signals of the controls end here
// without effect.
void CToolPanel::Notify(int id, int notifyCode)
{
    if (m_pTool)
        m_pTool->OnCommand(id, notifyCode);
}

// For widgets the builder creates and places itself. Registering has to come first, because
// ForwardControl finds the widget by its id.
void CToolPanel::AddToolControl(int id, QWidget* widget)
{
    RegisterControl(id, widget);
    ForwardControl(id);
}

// Chooses the notification code by widget type, so that tools receive the codes they handle in
// OnCommand. Anything that is not a combo box, slider, line edit or list counts as clicked.
void CToolPanel::ForwardControl(int id)
{
    QWidget* w = FindControl(id);
    // OK and Cancel already arrive through OnOK and OnCancel; forwarding them would report them to
    // the tool a second time.
    if (!w || id == orvena::ui::IDOK || id == orvena::ui::IDCANCEL)
        return;
    int code = NotifyClicked;
    if (qobject_cast<QComboBox*>(w))
        code = NotifySelChange;
    else if (qobject_cast<QSlider*>(w))
        code = NotifyScroll;
    else if (qobject_cast<QLineEdit*>(w)) {
        code = NotifyEditChange;
        // Lost focus is not covered by the command below, so the edit is remembered with its id
        // and eventFilter reports it separately.
        m_FocusReporters[w] = id;
        w->installEventFilter(this);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        code = NotifySelChange;
        // An additional connection: a double click reports its own code besides the selection
        // change.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { Notify(id, NotifyDblClk); });
    }
    if (auto* box = qobject_cast<QCheckBox*>(w))
        // A box shown highlighted for a mixed selection is an ordinary
        // two-state box again once the user clicks it: it becomes set.
        connect(box, &QAbstractButton::pressed, this, [box] {
            // pressed comes before the click toggles the box. Clearing it here lets the release
            // toggle it from unchecked to checked, whereas a box still in three states would go
            // through its own cycle.
            if (box->checkState() == Qt::PartiallyChecked) {
                box->setTristate(false);
                box->setCheckState(Qt::Unchecked);
            }
        });
    OnCommand(id, [this, id, code] { Notify(id, code); });
}

// Call this when all controls exist, because only the present children are covered. Line edits
// already have the panel as their filter; Qt does not install the same filter twice, so they still
// see each key once.
void CToolPanel::SetKeyFilter(KeyFilter filter)
{
    m_KeyFilter = std::move(filter);
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool CToolPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_KeyFilter) {
        const int key = orvena::platform::VirtualKeyFromQtKey(static_cast<QKeyEvent*>(event)->key());
        // Returning true swallows the key, so the focused control never sees it. Keys without a
        // virtual key code are passed on.
        if (key != 0 && m_KeyFilter(key))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // A context menu of the field takes the focus only for a moment.
        const auto it = m_FocusReporters.find(watched);
        if (it != m_FocusReporters.end() && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            Notify(it->second, NotifyKillFocus);
    }
    return DialogBase::eventFilter(watched, event);
}

// Records the panel's height and the position of each direct child while everything is still laid
// out. It runs just once, because after ShowAbove has hidden rows the positions would no longer be
// those of the full panel.
void CToolPanel::MeasureFullLayout()
{
    // Without a layout the flag stays unset, so a later call can still measure.
    if (m_bMeasured || !layout())
        return;
    m_bMeasured = true;
    ensurePolished();
    layout()->activate();
    resize(sizeHint());
    layout()->activate();
    m_nFullHeight = height();
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            m_FullTops[w] = w->y();
}

int CToolPanel::FullHeight()
{
    MeasureFullLayout();
    return m_nFullHeight;
}

// Controls nested in a group are not direct children and therefore not in the table; their
// position is taken from the current layout. An unknown id gives 0.
int CToolPanel::FullTop(int id)
{
    MeasureFullLayout();
    QWidget* w = FindControl(id);
    if (!w)
        return 0;
    const auto it = m_FullTops.find(w);
    return it != m_FullTops.end() ? it->second : w->mapTo(this, QPoint(0, 0)).y();
}

// Shows the controls that begin above the given height in the full layout and hides the rest. For
// a height of 200, one with its top at 180 stays and one at 200 goes. Passing FullHeight brings
// everything back, including direct children that were hidden singly through ShowControl.
void CToolPanel::ShowAbove(int height)
{
    MeasureFullLayout();
    for (const auto& [widget, top] : m_FullTops)
        if (widget)
            widget->setVisible(top < height);
    // The layout must take in the changed visibility before adjustSize can shrink or grow the
    // panel to fit.
    if (layout())
        layout()->activate();
    adjustSize();
}

// ---- panels of the templates ------------------------------------------------------------

namespace {

QWidget* Owner() { return orvena::ui::DialogBase::MainWindow(); }

CToolPanel* NewPanel(int templateId, const char* caption)
{
    return CToolPanel::Create(templateId, QString::fromLatin1(caption));
}

void Add(CToolPanel* p, const orvena::ui::ControlSpec& spec) { p->AddForwarded(spec); }

// The collapsible "Filter" group of the selection and information panels.
void AddFilterGroup(CToolPanel* p, int row, bool withSingleObjects)
{
    // This group really contains its controls in a grid of its own, unlike plain heading groups.
    // They therefore disappear together with it, and have to be registered through AddToolControl.
    auto* group = static_cast<QGroupBox*>(p->AddControl({1232, Ctl::Group, "Filter", row, 0, 1, 2}));
    auto* grid = new QGridLayout(group);
    auto* ignore = new QCheckBox(QStringLiteral("Ignore Hidden Objects"), group);
    grid->addWidget(ignore, 0, 0, 1, 2);
    p->AddToolControl(1019, ignore);
    auto* label = new QLabel(QStringLiteral("Show:"), group);
    grid->addWidget(label, 1, 0);
    p->AddToolControl(1307, label);
    auto* combo = new QComboBox(group);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grid->addWidget(combo, 1, 1);
    p->AddToolControl(1306, combo);
    if (withSingleObjects) {
        auto* single = new QCheckBox(QStringLiteral("Show Single Objects"), group);
        grid->addWidget(single, 2, 0, 1, 2);
        p->AddToolControl(1021, single);
    }
}

CToolPanel* BuildPicking()
{
    CToolPanel* p = NewPanel(440, "Open GL Picking");
    Add(p, {1582, Ctl::Radio, "Objects by mouse moving"});
    Add(p, {1583, Ctl::Radio, "Objects and elements by double click"});
    Add(p, {1584, Ctl::Radio, "Objects and elements by mouse stop"});
    Add(p, {1585, Ctl::Radio, "Objects and elements by mouse moving"});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel"});
    return p;
}

// Cancel is the only button; the radius reaches the tool as it is typed or when the field loses
// the focus.
CToolPanel* BuildPrincipalCurvatures()
{
    CToolPanel* p = NewPanel(291, "Principal Curvatures");
    p->AddControl({0, Ctl::Static, "Search radius (x avg. point distance):", 0, 0});
    Add(p, {1245, Ctl::Edit, "", 0, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 1, 1});
    return p;
}

CToolPanel* BuildDisplayFlags()
{
    CToolPanel* p = NewPanel(412, "Display Flags");
    Add(p, {1464, Ctl::Check, "Points num"});
    Add(p, {1465, Ctl::Check, "Line closed"});
    Add(p, {1466, Ctl::Check, "3 D"});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Close"});
    return p;
}

// Serves templates 324 and 398, which differ in the number of objects that can be selected. The
// single version has no "Select All", so a lookup of 1300 finds nothing there.
CToolPanel* BuildObjectSelection(int templateId)
{
    const bool single = templateId == 398;
    CToolPanel* p = NewPanel(templateId, "Delete Object(s)");
    p->AddControl({0, Ctl::Static, single ? "Select Object:" : "Select Object(s):", 0, 0, 1, 2});
    auto* list = static_cast<QListWidget*>(p->AddControl({1138, Ctl::List, "", 1, 0, 1, 2}));
    list->setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    // The list was added with AddControl to set its selection mode, so forwarding is switched on
    // separately.
    p->ForwardControl(1138);
    if (!single)
        Add(p, {1300, Ctl::Button, "Select All", 2, 0});
    Add(p, {1305, Ctl::Button, "Filter >>", 2, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 3, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 1});
    AddFilterGroup(p, 4, false);
    return p;
}

CToolPanel* BuildObjectInformation()
{
    CToolPanel* p = NewPanel(329, "Object Information");
    auto* report = static_cast<QPlainTextEdit*>(p->AddControl({1124, Ctl::MultiLine, "", 0, 0, 1, 2}));
    report->setMinimumSize(260, 260);
    p->AddControl({0, Ctl::Static, "Select Object(s):", 1, 0, 1, 2});
    // This list class is created and placed by hand, at the grid position left free between the
    // label in row 1 and the button in row 3.
    auto* list = new CMyListBox(p);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    p->Grid()->addWidget(list, 2, 0, 1, 2);
    p->AddToolControl(1138, list);
    Add(p, {1305, Ctl::Button, "Filter >>", 3, 1});
    AddFilterGroup(p, 4, true);
    return p;
}

// Looks the text up in the translation context of the tool; without a translation Qt returns the
// English text.
QString PreplineText(const char* english) { return QCoreApplication::translate("CPreplineDlg", english); }

// The curve tool's panel: the buttons down the left, the vertical offset
// slider (0 at the top: the largest outward offset) on the right.
CToolPanel* BuildPrepline()
{
    auto* p = new CToolPanel(CPreplineDlg::TemplateId, Owner());
    p->setWindowTitle(PreplineText("Prepline"));
    p->MakeToolWindow();
    auto button = [p](int id, const char* text, int row, int column, int columnSpan, bool isDefault = false) {
        auto* b = new QPushButton(PreplineText(text), p);
        // Stops Qt from making a focused button the default one; only the button passed as
        // isDefault is marked as such.
        b->setAutoDefault(false);
        b->setDefault(isDefault);
        p->Grid()->addWidget(b, row, column, 1, columnSpan);
        p->AddToolControl(id, b);
    };
    button(CPreplineDlg::IdAccept, "Accept", 0, 0, 2, true);
    button(CPreplineDlg::IdCancel, "Cancel", 1, 0, 2);
    button(CPreplineDlg::IdFreehand, "Freehand", 2, 0, 2);
    button(CPreplineDlg::IdCorrect, "Correct", 3, 0, 2);
    button(CPreplineDlg::IdStepBack, "<--", 4, 0, 1);
    button(CPreplineDlg::IdStepForward, "-->", 4, 1, 1);
    auto* colored = new QCheckBox(PreplineText("Colored"), p);
    p->Grid()->addWidget(colored, 5, 0, 1, 2);
    p->AddToolControl(CPreplineDlg::IdColored, colored);
    auto* offset = new QLineEdit(p);
    offset->setMaximumWidth(80);
    p->Grid()->addWidget(offset, 6, 0, 1, 2);
    p->AddToolControl(CPreplineDlg::IdOffset, offset);
    auto* slider = new QSlider(Qt::Vertical, p);
    slider->setAccessibleName(QStringLiteral("Slider1"));
    slider->setRange(0, CPreplineDlg::SliderMax);
    // As the trackbar it replaces: the minimum at the top, Down moves the thumb down.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setTickPosition(QSlider::TicksRight);
    slider->setTickInterval(CPreplineDlg::SliderMax / 2);
    // Spans rows 0 to 6, the full height of the buttons and the offset field on the left.
    p->Grid()->addWidget(slider, 0, 2, 7, 1);
    p->AddToolControl(CPreplineDlg::IdSlider, slider);
    // Enter, Escape, Delete and I belong to the tool wherever the focus is in
    // the panel; the panel's default button is never pressed by a key.
    p->SetKeyFilter([p](int key) {
        // The tool is looked up at every key, as it is attached after building and may be detached
        // again; in that case the cast gives null. Enter and Escape are swallowed even when the
        // tool does not use them, which keeps the dialog from accepting or closing by itself.
        auto* tool = dynamic_cast<CPreplineDlg*>(p->Tool());
        const bool handled = tool && tool->PreTranslateKey(key);
        return handled || key == CPreplineDlg::KeyEnter || key == CPreplineDlg::KeyEscape;
    });
    return p;
}

// Lets the main loop delete a finished tool: a tool that ends inside one of
// its own handlers (the view's mouse handler, the panel's button) returns
// into code that still runs on it.
void DeleteLater(CInteractionDlg* tool)
{
    // The zero timer fires once control is back in the event loop. Without an application object
    // there is no such loop, and the tool is deleted at once.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [tool] { delete tool; });
    else
        delete tool;
}

}   // namespace

namespace {

std::map<int, ToolPanelBuilder>& AddedToolPanels()
{
    // Created on first use, so a panel can be registered at any time, even during static
    // initialisation.
    static std::map<int, ToolPanelBuilder> builders;
    return builders;
}

}   // namespace

// Returns a new panel for the template, or null if there is none. The fixed cases come first, so a
// builder added through RegisterToolPanel counts only for ids that the switch does not handle.
CToolPanel* BuildToolPanel(int templateId)
{
    switch (templateId) {
    case 291:
        return BuildPrincipalCurvatures();
    case 324:
    case 398:
        return BuildObjectSelection(templateId);
    case 329:
        return BuildObjectInformation();
    case 412:
        return BuildDisplayFlags();
    case CPreplineDlg::TemplateId:
        return BuildPrepline();
    case 440:
        return BuildPicking();
    case 495:
        return BuildWaxLayerPanel();
    case 112:
    case 653:
        return BuildRetentionAreaPanel(templateId);
    case 506:
        return BuildRingRetentionPanel();
    case 601:
        return BuildRetentionBeadsPanel();
    case 505:
        return BuildRetentionOffsetPanel();
    case 502:
        return BuildManualBlockOutPanel();
    case 503:
        return BuildExposeUndercutsPanel();
    case 651:
        return BuildAttachHandlePanel();
    case 285:
        return BuildFitDetectCylPickPanel();
    case 286:
        return BuildFitDetectCylNominalPanel();
    case 182:
        return BuildBestFitPanel();
    case 281:
        return BuildSharpEdgeDetectionPanel();
    case 144:
        return BuildSharpEdgesPanel();
    case 169:
        return BuildDetectTheoEdgePanel();
    case 145:
        return BuildRadBoundPanel();
    case 170:
        return BuildIntersectObjPanel();
    case 178:
        return BuildWallThicknessPanel();
    case 379:
        return BuildInspectionPanel();
    case 204:
        return BuildUniMatchPanel();
    case 431:
        return BuildFillHolesManualPanel();
    case 385:
        return BuildEditTrianglesPanel();
    case 415:
        return BuildCheckMeshPanel();
    case 184:
        return BuildDrawNormalsPanel();
    case 382:
        return BuildFillHolePanel();
    case 472:
        return BuildRepairMeshPanel();
    case CGingivaPressureDlg::IDD:
        return BuildGingivaPressurePanel();
    case 422:
        return BuildRotatePanel();
    case 421:
        return BuildScalePanel();
    case 417:
        return BuildTranslationPanel();
    case CKerbixWizardDlg::TemplateId:
        return BuildKerbixWizardPanel();
    case 433:
        return BuildBoolOpPanel();
    case 331:
        return BuildOffsetPanel();
    case 352:
        return BuildPLUndercutPanel();
    case CPLViewerFrame::TemplateId:
        return BuildPLDebugPanel();
    case CPLInlayCorrectionDlg::TemplateId:
        return BuildPLInlayCorrectionPanel();
    case CSliderPLDlg::IDD:
        return BuildSliderPLPanel();
    case CAnaSliceObjDlg::IDD:
        return BuildAnaSliceObjPanel();
    case 346:
        return BuildModelParamsPanel();
    case CDisplayConfValDlg::IDD:
        return BuildDisplayConfValPanel();
    case CCurvaturePlotDlg::IDD:
        return BuildCurvaturePlotPanel();
    case CCurvPlotDlg::IDD:
        return BuildCurvPlotPanel();
    case CCurvPlot2Dlg::IDD:
        return BuildCurvPlot2Panel();
    case CCompareNewDlg::IDD:
        return BuildCompareNewPanel();
    case CComparePointSTLDlg::IDD:
        return BuildComparePointSTLPanel();
    case C2DModellingDlg::TemplateId:
        return BuildModelling2DPanel();
    case C3DModellingDlg::TemplateId:
        return BuildModelling3DPanel();
    case 278:
        return BuildConstructPickPanel();
    case 341:
        return BuildConstructPlanePanel();
    case CCreateModelClipDlg::TemplateId:
        return BuildCreateModelClipPanel();
    case CCastImproveModelDlg::TemplateId:
        return BuildImproveModelPanel();
    default:
        break;
    }
    // find is used instead of the index operator so that asking for an unknown template does not
    // leave an empty builder in the map.
    const auto& added = AddedToolPanels();
    const auto it = added.find(templateId);
    return it == added.end() ? nullptr : it->second();
}

// A second registration for the same id replaces the first.
void RegisterToolPanel(int templateId, ToolPanelBuilder builder) { AddedToolPanels()[templateId] = std::move(builder); }

void RegisterToolPanels()
{
    // Null is handed on to the tool framework for unknown templates, so no wrapper ever starts out
    // with a missing panel here.
    CInteractionDlg::SetWindowFactory([](int templateId) -> std::unique_ptr<CToolWindow> {
        CToolPanel* panel = BuildToolPanel(templateId);
        if (!panel)
            return nullptr;
        return std::make_unique<CQtToolWindow>(panel);
    });
    // From here on finished tools are deleted through the event loop; the next line gives the
    // core's histograms their window.
    CInteractionDlg::SetDeleteHook(DeleteLater);
    CFloatHistogram::SetWindowFactory(CShowHistogramWnd::MakeForHistogram);
}

// ---- the panel as the tool's window ---------------------------------------------------------

CQtToolWindow::CQtToolWindow(CToolPanel* panel) : CToolWindow(panel ? panel->TemplateId() : 0), m_pPanel(panel) {}

// The tool is detached before anything else, so that hiding the panel cannot call into a tool that
// may be going away. deleteLater is needed because the destructor can run inside a signal of one
// of the panel's own controls.
CQtToolWindow::~CQtToolWindow()
{
    if (m_pPanel) {
        m_pPanel->SetTool(nullptr);
        m_pPanel->hide();
        m_pPanel->deleteLater();
    }
}

// The base class and the panel both need the owner: the panel sends its notifications straight to
// the tool, not through this wrapper.
void CQtToolWindow::SetOwner(CInteractionDlg* owner)
{
    CToolWindow::SetOwner(owner);
    if (m_pPanel)
        m_pPanel->SetTool(owner);
}

// After DestroyWindow a request to show only hides the panel, so a destroyed window does not
// reappear.
void CQtToolWindow::ShowWindow(bool show)
{
    CToolWindow::ShowWindow(show);
    if (!m_pPanel)
        return;
    if (show && !IsDestroyed()) {
        m_pPanel->show();
        m_pPanel->raise();
    } else {
        m_pPanel->hide();
    }
}

bool CQtToolWindow::IsVisible() const { return m_pPanel && m_pPanel->isVisible(); }

// Hides and detaches the panel but does not delete it; that is left to the destructor. Until then
// the tool can still read its controls.
void CQtToolWindow::DestroyWindow()
{
    CToolWindow::DestroyWindow();
    if (m_pPanel) {
        m_pPanel->SetTool(nullptr);
        m_pPanel->hide();
    }
}

void CQtToolWindow::SetCaption(const std::string& caption)
{
    if (m_pPanel)
        m_pPanel->setWindowTitle(ToQString(caption));
}

std::string CQtToolWindow::GetCaption() const { return m_pPanel ? ToStd(m_pPanel->windowTitle()) : std::string(); }

void CQtToolWindow::DockTopRight(CORVAView* view)
{
    // The application's views are widgets too.
    if (auto* widget = dynamic_cast<QWidget*>(view); widget && m_pPanel)
        m_pPanel->DockTo(widget, orvena::ui::DialogBase::Dock::TopRight);
}

void CQtToolWindow::DockBottomLeft(CORVAView* view, int margin)
{
    // A view that is not a widget gives null here, and the panel keeps its place.
    if (auto* widget = dynamic_cast<QWidget*>(view); widget && m_pPanel)
        m_pPanel->DockTo(widget, orvena::ui::DialogBase::Dock::BottomLeft, margin);
}

void CQtToolWindow::DockTopLeft(CORVAView* view)
{
    if (auto* widget = dynamic_cast<QWidget*>(view); widget && m_pPanel)
        m_pPanel->DockTo(widget, orvena::ui::DialogBase::Dock::TopLeft);
}

// The height of the complete layout, even while some controls are hidden. Together with
// GetControlTop it gives a tool the cut-off values for SetWindowHeight.
int CQtToolWindow::GetWindowHeight() const { return m_pPanel ? m_pPanel->FullHeight() : 0; }

// The height is a limit in the full layout and not a size in pixels for the window: controls that
// start below it are hidden, and the panel then fits itself to the rest.
void CQtToolWindow::SetWindowHeight(int height)
{
    if (m_pPanel)
        m_pPanel->ShowAbove(height);
}

int CQtToolWindow::GetControlTop(int id) const { return m_pPanel ? m_pPanel->FullTop(id) : 0; }

void CQtToolWindow::SetItemText(int id, const std::string& text)
{
    if (!m_pPanel)
        return;
    if (QWidget* w = m_pPanel->FindControl(id)) {
        // Without the blocker, text set by the tool would come back as an edit change and could
        // start an endless exchange between the tool and the field.
        const QSignalBlocker block(w);
        m_pPanel->SetItemText(id, text);
    }
}

std::string CQtToolWindow::GetItemText(int id) const { return m_pPanel ? m_pPanel->GetItemText(id) : std::string(); }

void CQtToolWindow::SetCheck(int id, int state)
{
    if (!m_pPanel)
        return;
    // State 2 is the mixed state, which a box with two states cannot show. The pressed handler in
    // ForwardControl makes it an ordinary box again at the next click.
    if (auto* box = m_pPanel->Control<QCheckBox>(id); box && state == 2)
        box->setTristate(true);
    m_pPanel->SetCheck(id, state);
}

int CQtToolWindow::GetCheck(int id) const { return m_pPanel ? m_pPanel->GetCheck(id) : 0; }

void CQtToolWindow::EnableControl(int id, bool enable)
{
    if (m_pPanel)
        m_pPanel->EnableControl(id, enable);
}

bool CQtToolWindow::IsControlEnabled(int id) const
{
    const QWidget* w = m_pPanel ? m_pPanel->FindControl(id) : nullptr;
    // A control that does not exist counts as enabled, and in IsControlShown as shown.
    return w ? w->isEnabled() : true;
}

void CQtToolWindow::ShowControl(int id, bool show)
{
    if (!m_pPanel)
        return;
    m_pPanel->ShowControl(id, show);
    // Recomputes the layout first, so that the panel closes the gap or makes room for the control.
    if (QLayout* layout = m_pPanel->layout())
        layout->activate();
    m_pPanel->adjustSize();
}

bool CQtToolWindow::IsControlShown(int id) const
{
    const QWidget* w = m_pPanel ? m_pPanel->FindControl(id) : nullptr;
    // isHidden looks at the control's own setting. isVisible would also be false whenever the
    // panel itself is not on screen.
    return w ? !w->isHidden() : true;
}

void CQtToolWindow::SetItemToolTip(int id, const std::string& text)
{
    if (QWidget* w = m_pPanel ? m_pPanel->FindControl(id) : nullptr)
        w->setToolTip(QString::fromStdString(text));
}

std::string CQtToolWindow::GetItemToolTip(int id) const
{
    const QWidget* w = m_pPanel ? m_pPanel->FindControl(id) : nullptr;
    return w ? w->toolTip().toStdString() : std::string();
}

void CQtToolWindow::ScrollToEnd(int id)
{
    // Moves the scroll bar only, leaving the text cursor where it was.
    if (auto* text = m_pPanel ? m_pPanel->Control<QPlainTextEdit>(id) : nullptr)
        text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
}

void CQtToolWindow::SetSliderRange(int id, int minimum, int maximum)
{
    if (auto* slider = m_pPanel ? m_pPanel->Control<QSlider>(id) : nullptr) {
        const QSignalBlocker block(slider);
        // Accepts the bounds in either order: 100 and 0 give a range of 0 to 100. The signals are
        // blocked because a new range can move the current value.
        slider->setRange(std::min(minimum, maximum), std::max(minimum, maximum));
    }
}

// Qt limits the position to the current range, so the range has to be set before the position.
void CQtToolWindow::SetSliderPos(int id, int position)
{
    if (auto* slider = m_pPanel ? m_pPanel->Control<QSlider>(id) : nullptr) {
        const QSignalBlocker block(slider);
        slider->setValue(position);
    }
}

int CQtToolWindow::GetSliderPos(int id) const
{
    auto* slider = m_pPanel ? m_pPanel->Control<QSlider>(id) : nullptr;
    return slider ? slider->value() : 0;
}

// Prefers the view the panel is docked to and falls back on the active view.
void CQtToolWindow::FocusView()
{
    QWidget* view = m_pPanel ? m_pPanel->DockView() : nullptr;
    if (!view)
        view = orvena::ui::DialogBase::ActiveView();
    if (!view)
        return;
    // The panel is a window of its own: keys reach the view only once its window is active.
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

// Handles lists and combo boxes alike; for other controls nothing happens. Blocking keeps the lost
// selection from being reported to the tool.
void CQtToolWindow::ResetContent(int id)
{
    if (!m_pPanel)
        return;
    if (auto* list = m_pPanel->Control<QListWidget>(id)) {
        const QSignalBlocker block(list);
        list->clear();
    } else if (auto* combo = m_pPanel->Control<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        combo->clear();
    }
}

// Appends the entry and returns its index, or -1 if the id is neither a list nor a combo box. The
// number is stored with the entry, so that GetItemData can return it.
int CQtToolWindow::AddItem(int id, const std::string& text, int data)
{
    if (!m_pPanel)
        return -1;
    if (auto* list = m_pPanel->Control<QListWidget>(id)) {
        const QSignalBlocker block(list);
        // Constructing the item with the list as parent appends it and makes the list its owner.
        auto* item = new QListWidgetItem(ToQString(text), list);
        item->setData(Qt::UserRole, data);
        return list->count() - 1;
    }
    if (auto* combo = m_pPanel->Control<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        // Qt makes the first entry of an empty combo box the current one; the blocker keeps that
        // from being reported.
        combo->addItem(ToQString(text), data);
        return combo->count() - 1;
    }
    return -1;
}

int CQtToolWindow::GetItemCount(int id) const
{
    if (!m_pPanel)
        return 0;
    if (auto* list = m_pPanel->Control<QListWidget>(id))
        return list->count();
    if (auto* combo = m_pPanel->Control<QComboBox>(id))
        return combo->count();
    return 0;
}

// -1 also stands for a missing control or an index out of range, so it cannot be told apart from a
// stored -1.
int CQtToolWindow::GetItemData(int id, int index) const
{
    if (!m_pPanel || index < 0)
        return -1;
    if (auto* list = m_pPanel->Control<QListWidget>(id))
        return index < list->count() ? list->item(index)->data(Qt::UserRole).toInt() : -1;
    if (auto* combo = m_pPanel->Control<QComboBox>(id))
        return index < combo->count() ? combo->itemData(index).toInt() : -1;
    return -1;
}

std::string CQtToolWindow::GetItemString(int id, int index) const
{
    if (!m_pPanel || index < 0)
        return {};
    if (auto* list = m_pPanel->Control<QListWidget>(id))
        return index < list->count() ? ToStd(list->item(index)->text()) : std::string();
    if (auto* combo = m_pPanel->Control<QComboBox>(id))
        return index < combo->count() ? ToStd(combo->itemText(index)) : std::string();
    return {};
}

// Only lists have selected entries in this sense; for a combo box the answer is always false, and
// GetCurrentItem is the one to use.
bool CQtToolWindow::IsItemSelected(int id, int index) const
{
    auto* list = m_pPanel ? m_pPanel->Control<QListWidget>(id) : nullptr;
    return list && index >= 0 && index < list->count() && list->item(index)->isSelected();
}

void CQtToolWindow::SetItemSelected(int id, int index, bool selected)
{
    auto* list = m_pPanel ? m_pPanel->Control<QListWidget>(id) : nullptr;
    if (!list || index < 0 || index >= list->count())
        return;
    const QSignalBlocker block(list);
    list->item(index)->setSelected(selected);
}

int CQtToolWindow::GetCurrentItem(int id) const
{
    if (!m_pPanel)
        return -1;
    if (auto* list = m_pPanel->Control<QListWidget>(id)) {
        // In a single-selection list the current entry is the selected one.
        if (list->selectionMode() == QAbstractItemView::SingleSelection) {
            // Qt can keep a current row that is not selected, for instance after the selection was
            // cleared. Going by the selection reports -1 in that case.
            const QList<QListWidgetItem*> selected = list->selectedItems();
            return selected.isEmpty() ? -1 : list->row(selected.front());
        }
        return list->currentRow();
    }
    if (auto* combo = m_pPanel->Control<QComboBox>(id))
        return combo->currentIndex();
    return -1;
}

void CQtToolWindow::SetCurrentItem(int id, int index)
{
    if (!m_pPanel)
        return;
    if (auto* list = m_pPanel->Control<QListWidget>(id)) {
        const QSignalBlocker block(list);
        // An index outside the list, usually -1, removes the current entry. In a single-selection
        // list the highlight is cleared explicitly, matching what GetCurrentItem reads.
        if (index < 0 || index >= list->count()) {
            list->setCurrentRow(-1);
            if (list->selectionMode() == QAbstractItemView::SingleSelection)
                list->clearSelection();
            return;
        }
        list->setCurrentRow(index);
        // Selects the entry explicitly, since GetCurrentItem goes by the selection here. In lists
        // with multiple selection no entry is selected by this step.
        if (list->selectionMode() == QAbstractItemView::SingleSelection)
            list->item(index)->setSelected(true);
        list->scrollToItem(list->item(index));
    } else if (auto* combo = m_pPanel->Control<QComboBox>(id)) {
        const QSignalBlocker block(combo);
        // An index of -1 leaves the combo box without a current entry.
        combo->setCurrentIndex(index);
    }
}

}   // namespace orvena::dialogs
