// The undercut display's panel, template 352 "Display Undercuts": the plot
// point size (slider and field) in "Color Plot Resolution", the colour bar
// (bitmap 227) with its five labels in 7-point Arial, "Ignore Below
// Prepline" and "Close".

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "prepline/dialogs/CPLUndercutDlg.h"
#include "resources/DialogBitmaps.h"

namespace orvena::dialogs {

CToolPanel* BuildPLUndercutPanel()
{
    using Tool = CPLUndercutDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Display Undercuts"));

    auto* group = static_cast<QGroupBox*>(p->AddControl({0, Ctl::Group, "Color Plot Resolution", 0, 0, 1, 5}));
    auto* grid = new QGridLayout(group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setAccessibleName(QStringLiteral("Slider1"));
    slider->setRange(Tool::MinPointSize, Tool::MaxPointSize);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setMinimumWidth(165);
    grid->addWidget(slider, 0, 0);
    p->AddToolControl(Tool::IDC_SLIDER, slider);
    auto* field = new QLineEdit(group);
    field->setMaximumWidth(42);
    grid->addWidget(field, 0, 1);
    p->AddToolControl(Tool::IDC_POINT_SIZE, field);
    grid->addWidget(new QLabel(QStringLiteral("Pixel"), group), 0, 2);

    auto* bar = new QLabel(p);
    bar->setPixmap(QPixmap::fromImage(orvena::resources::DialogBitmap(Tool::ScaleBitmap)));
    bar->setObjectName(QStringLiteral("bitmap_%1").arg(Tool::ScaleBitmap));
    p->Grid()->addWidget(bar, 1, 0, 1, 5, Qt::AlignHCenter);

    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    const int labels[] = {Tool::IDC_LABEL_0, Tool::IDC_LABEL_1, Tool::IDC_LABEL_2, Tool::IDC_LABEL_3,
                          Tool::IDC_LABEL_4};
    for (int column = 0; column < 5; ++column) {
        auto* label = static_cast<QLabel*>(p->AddControl({labels[column], Ctl::Static, "0.0", 2, column}));
        label->setFont(small);
        label->setAlignment(column == 4 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }

    p->AddForwarded({Tool::IDC_IGNORE_BELOW, Ctl::Check, "Ignore Below Prepline", 3, 1, 1, 3});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "Close", 4, 1, 1, 3});
    return p;
}

}   // namespace orvena::dialogs
