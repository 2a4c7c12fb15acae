// The panel of the expose-undercuts tool, template 503 "Expose Undercuts":
// the radius and depth fields with their "mm" units, OK (default) and
// Cancel. The fields report their loss of focus to the tool, which reads
// them then; the wheel over the panel goes to the tool's view; the I key
// toggles the help lines and still reaches the focused field.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastExposeUCDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastExposeUCDlg";

QString ExposeText(const char* english) { return QCoreApplication::translate(kContext, english); }

}   // namespace

CToolPanel* BuildExposeUndercutsPanel()
{
    using Tool = CCastExposeUCDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, ExposeText(Tool::Caption));
    QGridLayout* grid = p->Grid();
    const struct {
        int id;
        const char* label;
    } fields[] = {{Tool::IdRadius, "Radius:"}, {Tool::IdDepth, "Depth:"}};
    int row = 0;
    for (const auto& f : fields) {
        grid->addWidget(new QLabel(ExposeText(f.label), p), row, 0);
        auto* edit = new QLineEdit(p);
        edit->setMaximumWidth(70);
        grid->addWidget(edit, row, 1);
        p->AddToolControl(f.id, edit);
        grid->addWidget(new QLabel(ExposeText("mm"), p), row, 2);
        ++row;
    }
    auto* ok = new QPushButton(ExposeText("OK"), p);
    ok->setDefault(true);
    ok->setAutoDefault(false);
    grid->addWidget(ok, row, 0);
    p->AddToolControl(Tool::IdOk, ok);
    auto* cancel = new QPushButton(ExposeText("Cancel"), p);
    cancel->setAutoDefault(false);
    grid->addWidget(cancel, row, 1, 1, 2);
    p->AddToolControl(Tool::IdCancel, cancel);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace orvena::dialogs
