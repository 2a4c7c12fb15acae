/*
 * Lays out two radio buttons and a check box, then binds them to the members the caller presets
 * and reads. The radios are made by hand inside the group's own layout, so they need
 * RegisterControl before BindRadio can refer to them by id.
 */
#include "platform_qt/CDelaunayForm.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

using orvena::ui::Ctl;

CDelaunayForm::CDelaunayForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Delaunay"));
    auto* group = static_cast<QGroupBox*>(AddControl({0, Ctl::Group, "Method:", 0, 0}));
    auto* column = new QVBoxLayout(group);
    const std::pair<int, const char*> buttons[2] = {{IDC_MAXMIN_ANGLE, "MaxMin Angle (Delaunay)"},
                                                    {IDC_MINMAX_ANGLE, "MinMax Angle"}};
    for (const auto& [id, text] : buttons) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), group);
        column->addWidget(radio);
        RegisterControl(id, radio);
    }
    AddControl({IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 1, 0});
    AddOkCancel("OK", "Abbrechen");
    // The order of ids defines the value of method: 0 for the first, 1 for the second.
    BindRadio({IDC_MAXMIN_ANGLE, IDC_MINMAX_ANGLE}, method);
    BindCheck(IDC_KEEP_OLD_DATA, keepOldData);
}
