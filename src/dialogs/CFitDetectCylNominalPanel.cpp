// The nominal cylinder tool's panel, template 286: the "Region Range" group
// with the threshold slider and its value, the search radius field, OK and
// Cancel.

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "fitting/CFitDetectCylNominalDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildFitDetectCylNominalPanel()
{
    using Tool = CFitDetectCylNominalDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromLatin1(Tool::Title));
    auto* group = static_cast<QGroupBox*>(p->AddControl({1240, Ctl::Group, "Region Range", 0, 0, 1, 3}));
    auto* grid = new QGridLayout(group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setRange(0, 100);
    grid->addWidget(slider, 0, 0);
    p->AddToolControl(Tool::IDC_SLIDER, slider);
    auto* value = new QLineEdit(group);
    value->setMaximumWidth(50);
    grid->addWidget(value, 0, 1);
    p->AddToolControl(Tool::IDC_VALUE, value);
    p->AddControl({1241, Ctl::Static, "Search Radius:", 1, 0});
    p->AddControl({Tool::IDC_SEARCH_RADIUS, Ctl::Edit, "", 1, 1});
    p->AddControl({1242, Ctl::Static, "(* average pointdistance)", 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 2, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 2, 2});
    return p;
}

}   // namespace orvena::dialogs
