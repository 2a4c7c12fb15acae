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

// The translation context of this panel's texts. A text without a translation under it comes back
// as the English source.
constexpr const char* kContext = "CCastOKBaseDlg";

QString BaseText(const char* english) { return QCoreApplication::translate(kContext, english); }

// The grid is passed separately from the panel because the enhancement fields go into the group
// box's own layout. Qt then makes the widgets children of the group, while the id is still
// registered with the panel, where the tool's other controls are.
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

// OK (default) and Cancel in `row`, the wheel to the tool's view, keys to
// the tool first.
void FinishElementPanel(CToolPanel* panel, QGridLayout* grid, int row, const QString& ok, const QString& cancel,
                        int okId, int cancelId, bool (*preTranslateKey)(CToolPanel* panel, int key))
{
    auto* okButton = new QPushButton(ok, panel);
    okButton->setDefault(true);
    // An auto-default button can take over as a dialog's default button when it gets the focus.
    // Switching that off here and on the other buttons keeps OK the default.
    okButton->setAutoDefault(false);
    grid->addWidget(okButton, row, 0);
    panel->AddToolControl(okId, okButton);
    auto* cancelButton = new QPushButton(cancel, panel);
    cancelButton->setAutoDefault(false);
    grid->addWidget(cancelButton, row, 1, 1, 2);
    panel->AddToolControl(cancelId, cancelButton);
    InstallWheelToView(panel);
    // preTranslateKey is a plain function pointer, so a caller can pass only a lambda without
    // captures; that is why the panel is handed to it as an argument.
    panel->SetKeyFilter([panel, preTranslateKey](int key) { return preTranslateKey(panel, key); });
}

}   // namespace

// The main grid holds the texture list in row 0, the thickness in 1, Skeletonize in 2, the group
// in 3 and the buttons in 4. A row inserted above the buttons also changes the row given to
// FinishElementPanel.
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
    // Rows 0 to 2 count inside the group's grid and do not collide with the same numbers in the
    // main one. This label repeats the plate's "Thickness:", so only the id tells the two fields
    // apart.
    AddField(p, inner, 0, Tool::IdEnhanceThickness, "Thickness:");
    AddField(p, inner, 1, Tool::IdEnhanceWidth, "Width:");
    auto* start = new QPushButton(BaseText("Start"), group);
    start->setAutoDefault(false);
    inner->addWidget(start, 2, 0, 1, 3);
    p->AddToolControl(Tool::IdStartEnhancement, start);

    FinishElementPanel(p, grid, 4, BaseText("OK"), BaseText("Cancel"), Tool::IdOk, Tool::IdCancel,
                       [](CToolPanel* panel, int key) {
                           // The cast gives null when the panel has no tool or one of another
                           // type; the filter then returns false and the key is not claimed.
                           auto* tool = dynamic_cast<Tool*>(panel->Tool());
                           return tool && tool->PreTranslateKey(key);
                       });
    return p;
}

void RegisterOKBasePanel() { RegisterToolPanel(CCastOKBaseDlg::TemplateId, BuildOKBasePanel); }

// Covers both panel registrations, so a start-up that calls this needs neither RegisterOKBasePanel
// nor RegisterOccRestPanel as well.
void RegisterOKBaseTools()
{
    RegisterOKBasePanel();
    RegisterOccRestPanel();
    CCastOKBaseDlg::RegisterOKBaseTool();
    CCastOccRestDlg::RegisterOccRestTool();
}

}   // namespace orvena::dialogs
