// The panel of the clasp tool, template 497 (caption by kind): the profile
// and arm type lists, width, height and offset with their "mm", Define and in
// its place, once the contour is accepted, "Adjust:" with its list; OK
// (default) and Cancel. Fields report their loss of focus, lists their
// selection; the wheel over the panel goes to the tool's view; Enter steps
// the antagonist's display and never presses OK.
#include "dialogs/CCastClaspPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/CToolPanel.h"
#include "restorations/cast/CCastClaspDlg.h"

namespace orvena::dialogs {

namespace {

constexpr const char* kContext = "CCastClaspDlg";

QString ClaspText(const char* english) { return QCoreApplication::translate(kContext, english); }

void AddList(CToolPanel* p, int id, const char* label, std::initializer_list<const char*> items, int row)
{
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(ClaspText(label), p), row, 0);
    auto* list = new QComboBox(p);
    for (const char* item : items)
        list->addItem(ClaspText(item));
    grid->addWidget(list, row, 1, 1, 2);
    p->AddToolControl(id, list);
}

void AddField(CToolPanel* p, int id, const char* label, int row)
{
    QGridLayout* grid = p->Grid();
    grid->addWidget(new QLabel(ClaspText(label), p), row, 0);
    auto* edit = new QLineEdit(p);
    edit->setMaximumWidth(70);
    grid->addWidget(edit, row, 1);
    p->AddToolControl(id, edit);
    grid->addWidget(new QLabel(ClaspText("mm"), p), row, 2);
}

QPushButton* AddButton(CToolPanel* p, int id, const char* text, int row, int column, int columnSpan)
{
    auto* b = new QPushButton(ClaspText(text), p);
    b->setAutoDefault(false);
    p->Grid()->addWidget(b, row, column, 1, columnSpan);
    p->AddToolControl(id, b);
    return b;
}

}   // namespace

CToolPanel* BuildClaspPanel()
{
    using Tool = CCastClaspDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, ClaspText("Clasp"));
    QGridLayout* grid = p->Grid();
    AddList(p, Tool::IdProfile, "Profile:", {"Half-Round", "Half-Drop"}, 0);
    AddList(p, Tool::IdArmType, "Type:", {"Double-Armed", "Single-Armed1", "Single-Armed2", "Constant"}, 1);
    AddField(p, Tool::IdWidth, "Width:", 2);
    AddField(p, Tool::IdHeight, "Height:", 3);
    AddField(p, Tool::IdOffset, "Offset:", 4);
    // Define and the Adjust row share one place: one of them is shown.
    auto* adjust = new QLabel(ClaspText("Adjust:"), p);
    grid->addWidget(adjust, 5, 0);
    p->AddToolControl(Tool::IdAdjustLabel, adjust);
    auto* mode = new QComboBox(p);
    for (const char* item : {"Width", "Height", "Total Size"})
        mode->addItem(ClaspText(item));
    grid->addWidget(mode, 5, 1, 1, 2);
    p->AddToolControl(Tool::IdAdjust, mode);
    AddButton(p, Tool::IdDefine, "Define", 6, 0, 3);
    AddButton(p, Tool::IdOk, "OK", 7, 0, 1)->setDefault(true);
    AddButton(p, Tool::IdCancel, "Cancel", 7, 1, 2);
    InstallWheelToView(p);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

void RegisterClaspPanel() { RegisterToolPanel(CCastClaspDlg::TemplateId, BuildClaspPanel); }

}   // namespace orvena::dialogs
