// The panel of the upper base tool, template 496 "Upper Base": the texture
// list, the plate thickness, "Skeletonize", the enhancement group (thickness,
// width, "Start"), OK and Cancel. Delete removes the selected control point
// of the outline; the wheel goes to the tool's view.
#include "dialogs/CCastOKBasePanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CCastOccRestPanel.h"
#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastOKBaseDlg.h"
#include "restorations/cast/CCastOccRestDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastOKBaseDlg";

QString BaseText(const char* english) { return QCoreApplication::translate(kContext, english); }

QLineEdit* AddField(CToolPanel* p, QGridLayout* grid, int row, int id, const char* label)
{
    grid->addWidget(new QLabel(BaseText(label), p), row, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, row, 1);
    p->AddToolControl(id, edit);
    grid->addWidget(new QLabel(BaseText("mm"), p), row, 2);
    return edit;
}

}   // namespace

CToolPanel* BuildOKBasePanel()
{
    using Tool = CCastOKBaseDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, BaseText(Tool::Caption));
    QGridLayout* grid = p->Grid();
    auto* texture = new QComboBox(p);
    grid->addWidget(texture, 0, 0, 1, 3);
    p->AddToolControl(Tool::IdTexture, texture);
    AddField(p, grid, 1, Tool::IdThickness, "Thickness:");
    auto* skeletonize = new QPushButton(BaseText("Skeletonize"), p);
    skeletonize->setAutoDefault(false);
    grid->addWidget(skeletonize, 2, 0, 1, 3);
    p->AddToolControl(Tool::IdSkeletonize, skeletonize);

    auto* group = new QGroupBox(BaseText("Enhancement"), p);
    auto* inner = new QGridLayout(group);
    grid->addWidget(group, 3, 0, 1, 3);
    AddField(p, inner, 0, Tool::IdEnhanceThickness, "Thickness:");
    AddField(p, inner, 1, Tool::IdEnhanceWidth, "Width:");
    auto* start = new QPushButton(BaseText("Start"), group);
    start->setAutoDefault(false);
    inner->addWidget(start, 2, 0, 1, 3);
    p->AddToolControl(Tool::IdStartEnhancement, start);

    auto* ok = new QPushButton(BaseText("OK"), p);
    ok->setDefault(true);
    ok->setAutoDefault(false);
    grid->addWidget(ok, 4, 0);
    p->AddToolControl(Tool::IdOk, ok);
    auto* cancel = new QPushButton(BaseText("Cancel"), p);
    cancel->setAutoDefault(false);
    grid->addWidget(cancel, 4, 1, 1, 2);
    p->AddToolControl(Tool::IdCancel, cancel);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

void RegisterOKBasePanel() { RegisterToolPanel(CCastOKBaseDlg::TemplateId, BuildOKBasePanel); }

void RegisterOKBaseTools()
{
    RegisterOKBasePanel();
    RegisterOccRestPanel();
    CCastOKBaseDlg::RegisterOKBaseTool();
    CCastOccRestDlg::RegisterOccRestTool();
}

}   // namespace orvena::dialogs
