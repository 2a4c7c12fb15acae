// The panel of the occlusal rest tool, template 498 "Occlusal Rest":
// thickness and offset fields, OK and Cancel. Delete removes the selected
// control point of the outline; the wheel goes to the tool's view.
#include "dialogs/CCastOccRestPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/CCastOKBasePanel.h"
#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastOccRestDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastOccRestDlg";

QString RestText(const char* english) { return QCoreApplication::translate(kContext, english); }

}   // namespace

CToolPanel* BuildOccRestPanel()
{
    using Tool = CCastOccRestDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, RestText(Tool::Caption));
    QGridLayout* grid = p->Grid();
    const struct {
        int id;
        const char* label;
    } fields[2] = {{Tool::IdThickness, "Thickness:"}, {Tool::IdOffset, "Offset:"}};
    for (int row = 0; row < 2; ++row) {
        grid->addWidget(new QLabel(RestText(fields[row].label), p), row, 0);
        auto* edit = new QLineEdit(p);
        edit->setMaximumWidth(70);
        grid->addWidget(edit, row, 1);
        p->AddToolControl(fields[row].id, edit);
        grid->addWidget(new QLabel(RestText("mm"), p), row, 2);
    }
    FinishElementPanel(p, grid, 2, RestText("OK"), RestText("Cancel"), Tool::IdOk, Tool::IdCancel,
                       [](CToolPanel* panel, int key) {
                           auto* tool = dynamic_cast<Tool*>(panel->Tool());
                           return tool && tool->PreTranslateKey(key);
                       });
    return p;
}

void RegisterOccRestPanel() { RegisterToolPanel(CCastOccRestDlg::TemplateId, BuildOccRestPanel); }

}   // namespace orvena::dialogs
