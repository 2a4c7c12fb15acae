// The panel of template 495 "Alter Wax Layer", the wax-layer tool's own
// window: radius and depth fields with their labels, the cast tool's
// contact-distance row, the modes (the older tool's "Thickness" among them),
// the history arrows, OK and Cancel. In the tray wizard it stays hidden (the
// wizard shows its own panel); wherever it is shown, Return and I belong to
// the tool and never press OK.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include "dialogs/CToolPanel.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/document/CORVAView.h"

namespace orvena::dialogs {

namespace {

QString WaxText(const char* english) { return QCoreApplication::translate("CORVAMeshModellingIIDlg", english); }

// The wheel over the panel goes to the tool's view, which offers it to the
// tool first (the radius) and zooms only when the tool leaves it.
class WheelToView : public QObject {
public:
    WheelToView(CToolPanel* panel) : QObject(panel), m_pPanel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        auto* wheel = static_cast<QWheelEvent*>(event);
        CInteractionDlg* tool = m_pPanel->Tool();
        CORVAView* view = tool ? tool->m_pView : nullptr;
        if (!view)
            return false;
        unsigned flags = 0;
        if (wheel->modifiers() & Qt::ShiftModifier)
            flags |= CORVAView::MK_SHIFT;
        if (wheel->modifiers() & Qt::ControlModifier)
            flags |= CORVAView::MK_CONTROL;
        if (wheel->buttons() & Qt::MiddleButton)
            flags |= CORVAView::MK_MBUTTON;
        if (wheel->buttons() & Qt::LeftButton)
            flags |= CORVAView::MK_LBUTTON;
        view->OnMouseWheel(flags, wheel->angleDelta().y(), 0, 0);
        return true;
    }

private:
    CToolPanel* m_pPanel;
};

}   // namespace

void InstallWheelToView(CToolPanel* panel)
{
    auto* wheel = new WheelToView(panel);
    panel->installEventFilter(wheel);
    for (QWidget* child : panel->findChildren<QWidget*>())
        child->installEventFilter(wheel);
}

CToolPanel* BuildWaxLayerPanel()
{
    using Tool = CORVAMeshModellingIIDlg;
    using CastTool = CORVAMeshModellingDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, WaxText("Alter Wax Layer"));
    QGridLayout* grid = p->Grid();
    const auto label = [p, grid](int id, const char* text, int row, int column) {
        auto* l = new QLabel(WaxText(text), p);
        grid->addWidget(l, row, column);
        if (id != 0)
            p->AddToolControl(id, l);
    };
    const auto field = [p, grid](int id, int row) {
        auto* e = new QLineEdit(p);
        e->setMaximumWidth(70);
        grid->addWidget(e, row, 1);
        p->AddToolControl(id, e);
    };
    label(0, "Radius:", 0, 0);
    field(Tool::IdRadiusField, 0);
    label(0, "mm", 0, 2);
    label(Tool::IdValueLabel, "Depth:", 1, 0);
    field(Tool::IdDepthField, 1);
    label(Tool::IdUnitLabel, "mm", 1, 2);
    // The cast tool's contact distance, one row below the depth; the tools
    // without contact points hide it.
    label(CastTool::IdContactLabel, "Contact Distance:", 2, 0);
    field(CastTool::IdContactField, 2);
    label(CastTool::IdContactUnit, "mm", 2, 2);
    int row = 3;
    for (const auto& [id, text] :
         {std::pair{Tool::IdAddMaterial, "Add Material"}, std::pair{Tool::IdRemoveMaterial, "Remove Material"},
          std::pair{Tool::IdSmoothing, "Smoothing"}, std::pair{CastTool::IdThickness, "Thickness"}}) {
        auto* radio = new QRadioButton(WaxText(text), p);
        grid->addWidget(radio, row++, 0, 1, 3);
        p->AddToolControl(id, radio);
    }
    const auto button = [p, grid](int id, const char* text, int r, int column, int span) {
        auto* b = new QPushButton(WaxText(text), p);
        b->setAutoDefault(false);
        grid->addWidget(b, r, column, 1, span);
        p->AddToolControl(id, b);
    };
    button(Tool::IdStepBack, "<--", row, 0, 1);
    button(Tool::IdStepForward, "-->", row, 1, 1);
    ++row;
    button(Tool::IdOk, "OK", row, 0, 1);
    button(Tool::IdCancel, "Cancel", row, 1, 2);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        // Every wax-layer tool on this template keeps its keys (the brush engine's).
        auto* tool = dynamic_cast<CORVABrushEngine*>(p->Tool());
        const bool handled = tool && tool->PreTranslateKey(key);
        return handled || key == Tool::KeyReturn;
    });
    return p;
}

}   // namespace orvena::dialogs
