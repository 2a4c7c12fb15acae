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
#include <QPushButton>
#include <QSlider>

#include "dialogs/CCastElementPanel.h"
#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastFinishLineDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildCastFinishLinePanel()
{
    using Tool = CCastFinishingEdgeDlg;
    constexpr const char* kContext = "CCastFinishingEdgeDlg";
    const auto text = [](const char* english) { return QCoreApplication::translate(kContext, english); };
    CToolPanel* p = BuildCastFieldPanel<Tool>(kContext,
                                              {{Tool::IdWidth, "Width:", "mm"}, {Tool::IdHeight, "Height:", "mm"}});
    // The angle, the adjust list and Define go between the fields and the
    // buttons, which move down below them.
    QGridLayout* grid = p->Grid();
    QWidget* ok = p->FindControl(Tool::IdOk);
    QWidget* cancel = p->FindControl(Tool::IdCancel);
    grid->removeWidget(ok);
    grid->removeWidget(cancel);
    grid->addWidget(new QLabel(text("Angle:"), p), 2, 0, 1, 3);
    auto* slider = new QSlider(Qt::Horizontal, p);
    slider->setRange(Tool::MinAngle, Tool::MaxAngle);
    grid->addWidget(slider, 3, 0, 1, 3);
    p->AddToolControl(Tool::IdAngle, slider);
    auto* adjust = new QLabel(text("Adjust:"), p);
    grid->addWidget(adjust, 4, 0);
    p->AddToolControl(Tool::IdAdjustLabel, adjust);
    auto* mode = new QComboBox(p);
    for (const char* item : {"Width", "Height", "Total Size", "Angle"})
        mode->addItem(text(item));
    grid->addWidget(mode, 4, 1, 1, 2);
    p->AddToolControl(Tool::IdAdjustMode, mode);
    auto* define = new QPushButton(text("Define"), p);
    define->setAutoDefault(false);
    grid->addWidget(define, 5, 0, 1, 3);
    p->AddToolControl(Tool::IdDefine, define);
    grid->addWidget(ok, 6, 0);
    grid->addWidget(cancel, 6, 1, 1, 2);
    return p;
}

void RegisterCastFinishLinePanel() { RegisterToolPanel(CCastFinishingEdgeDlg::TemplateId, BuildCastFinishLinePanel); }

}   // namespace orvena::dialogs
