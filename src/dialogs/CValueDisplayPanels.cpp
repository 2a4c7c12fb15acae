// The panels of the per-point value display and the curvature colour maps:
// 367 "Display Confidence Values" (the plot point size, "Hidden Line",
// "Shading" and "Close"; Enter toggles the other objects instead of
// closing), 401 "Curvatures" (the three vectors and the four band bounds),
// 279 "Curvature Plot I" and 299 "Curvature Plot II" (the radius factor, the
// pre- and fine segmentation, the colour bar with its five labels).

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>

#include <tuple>

#include "analysis/curves/CCurvPlot2Dlg.h"
#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "dialogs/CToolPanel.h"
#include "objects/document/CInteractionDlg.h"
#include "resources/DialogBitmaps.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;

QSlider* AddSlider(CToolPanel* p, QGroupBox* group, QGridLayout* grid, int id, int row, int column, int minimum,
                   int maximum)
{
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setMinimumWidth(150);
    grid->addWidget(slider, row, column);
    p->AddToolControl(id, slider);
    return slider;
}

QLineEdit* AddEdit(CToolPanel* p, QGroupBox* group, QGridLayout* grid, int id, int row, int column)
{
    auto* edit = new QLineEdit(group);
    edit->setMaximumWidth(80);
    grid->addWidget(edit, row, column);
    p->AddToolControl(id, edit);
    return edit;
}

QLabel* AddLabel(CToolPanel* p, QGroupBox* group, QGridLayout* grid, int id, const char* text, int row, int column)
{
    auto* label = new QLabel(QString::fromUtf8(text), group);
    grid->addWidget(label, row, column);
    if (id != 0)
        p->AddToolControl(id, label);
    return label;
}

CToolPanel* BuildCurvPlotPanel(bool absolute)
{
    using Tool = CCurvPlotDlg;
    using Tool2 = CCurvPlot2Dlg;
    auto* p = CToolPanel::Create(absolute ? Tool2::IDD : Tool::IDD,
                                 QString::fromUtf8(absolute ? Tool2::Caption : Tool::Caption));
    p->AddControl({0, Ctl::Static, "Plane Radius:", 0, 0});
    p->AddForwarded({Tool::IDC_RADIUS, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "* average Pointdistance", 0, 2, 1, 3});
    p->AddForwarded({Tool::IDC_CALCULATE, Ctl::Button, "C&alculate Curvatures", 1, 0, 1, 5});

    auto* pre =
        static_cast<QGroupBox*>(p->AddControl({Tool::IDC_PRE_GROUP, Ctl::Group, "Pre-Segmentation:", 2, 0, 1, 5}));
    auto* preGrid = new QGridLayout(pre);
    AddLabel(p, pre, preGrid, Tool::IDC_THRESHOLD_LABEL, absolute ? "Minimum:" : "Threshold (% of Points):", 0, 0);
    AddSlider(p, pre, preGrid, Tool::IDC_THRESHOLD_SLIDER, 1, 0, 0, 100);
    AddEdit(p, pre, preGrid, Tool::IDC_THRESHOLD, 1, 1);
    if (absolute) {
        AddLabel(p, pre, preGrid, Tool2::IDC_PRE_MAX_LABEL, "Maximum:", 2, 0);
        AddSlider(p, pre, preGrid, Tool2::IDC_PRE_MAX_SLIDER, 3, 0, 0, 100);
        AddEdit(p, pre, preGrid, Tool2::IDC_PRE_MAX, 3, 1);
    }
    p->AddForwarded({Tool::IDC_PLOT, Ctl::Button, "&Plot Curvatures", 3, 0, 1, 5});

    auto* fine =
        static_cast<QGroupBox*>(p->AddControl({Tool::IDC_FINE_GROUP, Ctl::Group, "Fine-Segmentation:", 4, 0, 1, 5}));
    auto* fineGrid = new QGridLayout(fine);
    AddLabel(p, fine, fineGrid, Tool::IDC_FINE_MIN_LABEL, absolute ? "Minimum:" : "Minimum (% of Points):", 0, 0);
    AddSlider(p, fine, fineGrid, Tool::IDC_FINE_MIN_SLIDER, 1, 0, 0, 100);
    AddEdit(p, fine, fineGrid, Tool::IDC_FINE_MIN, 1, 1);
    AddLabel(p, fine, fineGrid, Tool::IDC_FINE_MAX_LABEL, absolute ? "Maximum:" : "Maximum (% of Points):", 2, 0);
    AddSlider(p, fine, fineGrid, Tool::IDC_FINE_MAX_SLIDER, 3, 0, 0, 100);
    AddEdit(p, fine, fineGrid, Tool::IDC_FINE_MAX, 3, 1);

    auto* bar = new QLabel(p);
    bar->setPixmap(QPixmap::fromImage(orvena::resources::DialogBitmap(Tool::ScaleBitmap)));
    bar->setObjectName(QStringLiteral("bitmap_%1").arg(Tool::ScaleBitmap));
    p->Grid()->addWidget(bar, 5, 0, 1, 5, Qt::AlignHCenter);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    for (int column = 0; column < 5; ++column) {
        auto* label = static_cast<QLabel*>(p->AddControl({Tool::IDC_LABELS[column], Ctl::Static, "", 6, column}));
        label->setFont(small);
        label->setAlignment(column == 4 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    return p;
}

}   // namespace

CToolPanel* BuildDisplayConfValPanel()
{
    using Tool = CDisplayConfValDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    auto* group = static_cast<QGroupBox*>(p->AddControl({0, Ctl::Group, "Color Plot Resolution", 0, 0, 1, 3}));
    auto* grid = new QGridLayout(group);
    AddSlider(p, group, grid, Tool::IDC_SLIDER, 0, 0, Tool::MinPointSize, Tool::MaxPointSize);
    AddEdit(p, group, grid, Tool::IDC_POINT_SIZE, 0, 1)->setMaximumWidth(42);
    AddLabel(p, group, grid, 0, "Pixel", 0, 2);
    auto* advanced = static_cast<QGroupBox*>(p->AddControl({0, Ctl::Group, "Advanced", 1, 0, 1, 3}));
    auto* box = new QGridLayout(advanced);
    for (const auto& [id, text, column] :
         {std::tuple{Tool::IDC_HIDDEN_LINE, "Hidden Line", 0}, std::tuple{Tool::IDC_SHADING, "Shading", 1}}) {
        auto* check = p->AddControl({id, Ctl::Check, text});
        box->addWidget(check, 0, column);
        p->ForwardControl(id);
    }
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "Close", 2, 1});
    // Enter toggles the other objects; it does not close the panel.
    p->SetKeyFilter([p](int key) {
        if (key != Tool::VirtualKeyReturn)
            return false;
        if (CInteractionDlg* tool = p->Tool())
            tool->OnKeyDown(key, 1, 0);
        return true;
    });
    return p;
}

CToolPanel* BuildCurvaturePlotPanel()
{
    using Tool = CCurvaturePlotDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddForwarded({Tool::IDC_AVERAGE, Ctl::Radio, "Average", 0, 0});
    p->AddForwarded({Tool::IDC_MAXVALS, Ctl::Radio, "MaxVals", 0, 1});
    p->AddForwarded({Tool::IDC_MINVALS, Ctl::Radio, "MinVals", 0, 2});
    const std::tuple<int, const char*, int, int> bounds[] = {{Tool::IDC_PLUS_MAX, "+Max:", 1, 0},
                                                             {Tool::IDC_PLUS_MIN, "+Min:", 2, 0},
                                                             {Tool::IDC_MINUS_MAX, "-Max:", 1, 2},
                                                             {Tool::IDC_MINUS_MIN, "-Min:", 2, 2}};
    for (const auto& [id, text, row, column] : bounds) {
        p->AddControl({0, Ctl::Static, text, row, column});
        if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({id, Ctl::Edit, "", row, column + 1})))
            edit->setMaximumWidth(80);
    }
    return p;
}

CToolPanel* BuildCurvPlotPanel() { return BuildCurvPlotPanel(false); }
CToolPanel* BuildCurvPlot2Panel() { return BuildCurvPlotPanel(true); }

}   // namespace orvena::dialogs
