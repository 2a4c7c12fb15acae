// The panels of the cast retention family: template 506 "Retention Area"
// (the holes-and-stops tool: three diameter fields, Define, Add Stops, OK,
// Cancel and Finish in Cancel's place), 601 "Retention Beads" (diameter, OK,
// Cancel) and 505 "Retention Offset" (offset, OK, Cancel). Each edit field
// has its "mm" unit beside it. On 506 the tool enables exactly one of Cancel
// and Finish, and the panel shows the enabled one; the wheel over it goes to
// the tool's view, and the tool's keys never press a button.
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "dialogs/CToolPanel.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"
#include "tray/core/CCastRetentionBeadsDlg.h"
#include "tray/core/CCastRetentionOffsetDlg.h"

namespace orvena::dialogs {

namespace {

QString CastText(const char* context, const char* english) { return QCoreApplication::translate(context, english); }

// Cancel and Finish share one place: the enabled one is the shown one.
class ShownWhileEnabled : public QObject {
public:
    explicit ShownWhileEnabled(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            if (auto* w = qobject_cast<QWidget*>(watched))
                w->setVisible(w->isEnabled());
        return QObject::eventFilter(watched, event);
    }
};

// X and Y are held while pressed over the panel as over the view: their
// release goes to the tool too (the key filter sees presses only).
class HeldKeysToTool : public QObject {
public:
    explicit HeldKeysToTool(CToolPanel* panel) : QObject(panel), m_pPanel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* tool = dynamic_cast<CCastRetentionAreaTZDlg*>(m_pPanel->Tool());
            if (tool && (key == Qt::Key_X || key == Qt::Key_Y))
                tool->OnKeyUp(key == Qt::Key_X ? CCastRetentionAreaTZDlg::KeyX : CCastRetentionAreaTZDlg::KeyY, 1, 0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CToolPanel* m_pPanel;
};

// A label, an edit field of `id` and its unit in `row`.
void AddField(CToolPanel* p, const char* context, int id, const char* label, int row)
{
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(CastText(context, label), p), row, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, row, 1);
    p->AddToolControl(id, edit);
    grid->addWidget(new QLabel(CastText(context, "mm"), p), row, 2);
}

QPushButton* AddButton(CToolPanel* p, const char* context, int id, const char* text, int row, int column,
                       bool isDefault)
{
    auto* b = new QPushButton(CastText(context, text), p);
    b->setDefault(isDefault);
    b->setAutoDefault(false);
    p->Grid()->addWidget(b, row, column);
    p->AddToolControl(id, b);
    return b;
}

}   // namespace

CToolPanel* BuildRingRetentionPanel()
{
    using Tool = CCastRetentionAreaTZDlg;
    constexpr const char* kContext = "CCastRetentionAreaTZDlg";
    auto* p = CToolPanel::Create(Tool::TemplateId, CastText(kContext, "Retention Area"));
    AddField(p, kContext, Tool::IdXDiameter, "X-Diameter:", 0);
    AddField(p, kContext, Tool::IdYDiameter, "Y-Diameter:", 1);
    AddField(p, kContext, Tool::IdHoleDiameter, "Hole Diameter:", 2);
    AddButton(p, kContext, Tool::IdDefine, "Define", 3, 0, false);
    AddButton(p, kContext, Tool::IdAddStops, "Add Stops", 3, 1, false);
    AddButton(p, kContext, Tool::IdOk, "OK", 4, 0, true);
    QPushButton* cancel = AddButton(p, kContext, Tool::IdCancel, "Cancel", 4, 1, false);
    QPushButton* finish = AddButton(p, kContext, Tool::IdFinish, "Finish", 4, 1, false);
    auto* swap = new ShownWhileEnabled(p);
    cancel->installEventFilter(swap);
    finish->installEventFilter(swap);
    finish->setVisible(false);
    InstallWheelToView(p);
    auto* held = new HeldKeysToTool(p);
    p->installEventFilter(held);
    for (QWidget* child : p->findChildren<QWidget*>())
        child->installEventFilter(held);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

CToolPanel* BuildRetentionBeadsPanel()
{
    using Tool = CCastRetentionBeadsDlg;
    constexpr const char* kContext = "CCastRetentionBeadsDlg";
    auto* p = CToolPanel::Create(Tool::TemplateId, CastText(kContext, "Retention Beads"));
    AddField(p, kContext, Tool::IdDiameter, "Diameter:", 0);
    AddButton(p, kContext, Tool::IdOk, "OK", 1, 0, true);
    AddButton(p, kContext, Tool::IdCancel, "Cancel", 1, 1, false);
    // I toggles the info display and goes on to the focused control.
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

CToolPanel* BuildRetentionOffsetPanel()
{
    using Tool = CCastRetentionOffsetDlg;
    constexpr const char* kContext = "CCastRetentionOffsetDlg";
    auto* p = CToolPanel::Create(Tool::TemplateId, CastText(kContext, "Retention Offset"));
    AddField(p, kContext, Tool::IdOffset, "Offset:", 0);
    AddButton(p, kContext, Tool::IdOk, "OK", 1, 0, true);
    AddButton(p, kContext, Tool::IdCancel, "Cancel", 1, 1, false);
    return p;
}

}   // namespace orvena::dialogs
