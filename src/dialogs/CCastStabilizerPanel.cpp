// The panel of the stabilizer tool, template 504 "Add Stabilizer": the
// diameter field between "Diameter:" and "mm", OK (default) and Cancel. The
// field reports its loss of focus to the tool, which reads it then; the
// wheel over the panel goes to the tool's view; the I key toggles the help
// lines and goes no further.
#include "dialogs/CCastStabilizerPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastAddStabilizerDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastAddStabilizerDlg";

QString StabilizerText(const char* english) { return QCoreApplication::translate(kContext, english); }

}   // namespace

CToolPanel* BuildCastStabilizerPanel()
{
    using Tool = CCastAddStabilizerDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, StabilizerText(Tool::Caption));
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(StabilizerText("Diameter:"), p), 0, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, 0, 1);
    p->AddToolControl(Tool::IdDiameter, edit);
    grid->addWidget(new QLabel(StabilizerText("mm"), p), 0, 2);
    auto* ok = new QPushButton(StabilizerText("OK"), p);
    ok->setDefault(true);
    ok->setAutoDefault(false);
    grid->addWidget(ok, 1, 0);
    p->AddToolControl(Tool::IdOk, ok);
    auto* cancel = new QPushButton(StabilizerText("Cancel"), p);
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

void RegisterCastStabilizerPanel() { RegisterToolPanel(CCastAddStabilizerDlg::TemplateId, BuildCastStabilizerPanel); }

}   // namespace orvena::dialogs
