// The panel of the manual block-out tool, template 502 "Block Out": the
// radius field with its "mm" unit, OK (default) and Cancel. The field
// reports its loss of focus to the tool, which reads it then; the wheel over
// the panel goes to the tool's view; the I key toggles the help lines and
// goes no further.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastBlockOutManualDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastBlockOutManualDlg";

QString BlockOutText(const char* english) { return QCoreApplication::translate(kContext, english); }

}   // namespace

CToolPanel* BuildManualBlockOutPanel()
{
    using Tool = CCastBlockOutManualDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, BlockOutText(Tool::Caption));
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(BlockOutText("Radius:"), p), 0, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, 0, 1);
    p->AddToolControl(Tool::IdRadius, edit);
    grid->addWidget(new QLabel(BlockOutText("mm"), p), 0, 2);
    auto* ok = new QPushButton(BlockOutText("OK"), p);
    ok->setDefault(true);
    ok->setAutoDefault(false);
    grid->addWidget(ok, 1, 0);
    p->AddToolControl(Tool::IdOk, ok);
    auto* cancel = new QPushButton(BlockOutText("Cancel"), p);
    cancel->setAutoDefault(false);
    grid->addWidget(cancel, 1, 1, 1, 2);
    p->AddToolControl(Tool::IdCancel, cancel);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace orvena::dialogs
