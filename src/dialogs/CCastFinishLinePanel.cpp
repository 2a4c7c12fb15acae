// The panel of the finish line tool, template 499 "Finish Line": width and
// height fields with their "mm", the angle slider (-45 to 45 degrees), the
// drop-down of what the wheel adjusts under "Adjust:", Define, OK (default)
// and Cancel. The fields report their loss of focus, the slider its moves;
// the wheel over the panel goes to the tool's view; Enter steps the
// antagonist's display and never presses OK.
#include "dialogs/CCastFinishLinePanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastFinishLineDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastFinishingEdgeDlg";

QString FinishLineText(const char* english) { return QCoreApplication::translate(kContext, english); }

void AddSizeField(CToolPanel* p, int id, const char* label, int row)
{
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(FinishLineText(label), p), row, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, row, 1);
    p->AddToolControl(id, edit);
    grid->addWidget(new QLabel(FinishLineText("mm"), p), row, 2);
}

QPushButton* AddButton(CToolPanel* p, int id, const char* text, int row, int column, int columnSpan)
{
    auto* b = new QPushButton(FinishLineText(text), p);
    b->setAutoDefault(false);
    p->Grid()->addWidget(b, row, column, 1, columnSpan);
    p->AddToolControl(id, b);
    return b;
}

}   // namespace

CToolPanel* BuildCastFinishLinePanel()
{
    using Tool = CCastFinishingEdgeDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, FinishLineText("Finish Line"));
    QGridLayout* grid = p->Grid();
    AddSizeField(p, Tool::IdWidth, "Width:", 0);
    AddSizeField(p, Tool::IdHeight, "Height:", 1);
    grid->addWidget(new QLabel(FinishLineText("Angle:"), p), 2, 0, 1, 3);
    auto* slider = new QSlider(Qt::Horizontal, p);
    slider->setRange(Tool::MinAngle, Tool::MaxAngle);
    grid->addWidget(slider, 3, 0, 1, 3);
    p->AddToolControl(Tool::IdAngle, slider);
    auto* adjust = new QLabel(FinishLineText("Adjust:"), p);
    grid->addWidget(adjust, 4, 0);
    p->AddToolControl(Tool::IdAdjustLabel, adjust);
    auto* mode = new QComboBox(p);
    for (const char* item : {"Width", "Height", "Total Size", "Angle"})
        mode->addItem(FinishLineText(item));
    grid->addWidget(mode, 4, 1, 1, 2);
    p->AddToolControl(Tool::IdAdjustMode, mode);
    AddButton(p, Tool::IdDefine, "Define", 5, 0, 3);
    AddButton(p, Tool::IdOk, "OK", 6, 0, 1)->setDefault(true);
    AddButton(p, Tool::IdCancel, "Cancel", 6, 1, 2);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

void RegisterCastFinishLinePanel() { RegisterToolPanel(CCastFinishingEdgeDlg::TemplateId, BuildCastFinishLinePanel); }

}   // namespace orvena::dialogs
