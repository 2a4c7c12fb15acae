// The panels of templates 112 "Retention Area" and 653 "Hole Area", the
// retention area tool's own window: the size fields with their units, OK and
// Cancel. The tray wizard keeps the window hidden and shows its own panel;
// the fields still hold the values the tool reads. Wherever it is shown, the
// tool's keys (Escape, Space, Page Up/Down, Delete, I) belong to the tool and
// never press a button.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "dialogs/CToolPanel.h"
#include "tray/core/CCastRetentionAreaDlg.h"

namespace orvena::dialogs {

namespace {

QString AreaText(const char* english) { return QCoreApplication::translate("CCastRetentionAreaDlg", english); }

}   // namespace

CToolPanel* BuildRetentionAreaPanel(int templateId)
{
    using Tool = CCastRetentionAreaDlg;
    const bool holeArea = templateId == Tool::TemplateHoleArea;
    auto* p = CToolPanel::Create(templateId, AreaText(holeArea ? "Hole Area" : "Retention Area"));
    QGridLayout* grid = p->Grid();
    struct Field {
        int id;
        const char* label;
    };
    const std::vector<Field> fields = holeArea ? std::vector<Field>{{Tool::IdDiameter, "Inner Diameter:"},
                                                                    {Tool::IdOuterDiameter, "Outer Diameter:"},
                                                                    {Tool::IdDistance, "Distance:"}}
                                               : std::vector<Field>{{Tool::IdDiameter, "Diameter:"},
                                                                    {Tool::IdDistance, "Distance:"},
                                                                    {Tool::IdHeight, "Height:"}};
    int row = 0;
    for (const Field& f : fields) {
        grid->addWidget(new QLabel(AreaText(f.label), p), row, 0);
        auto* edit = new QLineEdit(p);
        edit->setMaximumWidth(70);
        grid->addWidget(edit, row, 1);
        p->AddToolControl(f.id, edit);
        grid->addWidget(new QLabel(AreaText("mm"), p), row, 2);
        ++row;
    }
    const auto button = [p, grid, row](int id, const char* text, int column, bool isDefault) {
        auto* b = new QPushButton(AreaText(text), p);
        b->setDefault(isDefault);
        grid->addWidget(b, row, column);
        p->AddToolControl(id, b);
    };
    button(Tool::IdOk, "OK", 0, true);
    button(Tool::IdCancel, "Cancel", 1, false);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace orvena::dialogs
