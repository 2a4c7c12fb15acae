// The panel of template 651 "Attach Adapter", the attach handle tool's own
// window: the element combo with its label, OK and Cancel. The tray wizard
// keeps it hidden and mirrors the combo in its own panel; only attaching
// without the wizard's panel shows it. The tool fills the combo, writes the
// wax-geometry caption and label, and enables OK once an element is placed.
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogs/CToolPanel.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"

namespace orvena::dialogs {

namespace {

QString HandleText(const char* english) { return QCoreApplication::translate("CKerbixAttachHandleDlg", english); }

}   // namespace

CToolPanel* BuildAttachHandlePanel()
{
    using Tool = CKerbixAttachHandleDlg;
    auto* p = CToolPanel::Create(Tool::Template, HandleText("Attach Adapter"));
    QGridLayout* grid = p->Grid();
    auto* label = new QLabel(HandleText("Adapter:"), p);
    grid->addWidget(label, 0, 0);
    p->AddToolControl(Tool::IdElementLabel, label);
    auto* combo = new QComboBox(p);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(160);
    grid->addWidget(combo, 0, 1, 1, 2);
    p->AddToolControl(Tool::IdElement, combo);
    const auto button = [p, grid](int id, const char* text, int column, bool isDefault) {
        auto* b = new QPushButton(HandleText(text), p);
        b->setDefault(isDefault);
        grid->addWidget(b, 1, column);
        p->AddToolControl(id, b);
    };
    button(Tool::IdOk, "OK", 1, true);
    button(Tool::IdCancel, "Cancel", 2, false);
    return p;
}

}   // namespace orvena::dialogs
