/*
 * Builds the tool panel for the confidence display and puts it into the chain of window factories.
 * The colour bar is painted once, column by column, from the scale the tool supplies, and sits in
 * a five-column grid above its labels. Slider and size field are made by hand inside the group box
 * and then registered under their ids, while the remaining controls are created through the
 * panel's own helpers.
 */
#include "dialogs/CQRXConfValDisplayPanel.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>

#include <algorithm>
#include <memory>

#include "dialogs/CToolPanel.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"

namespace orvena::dialogs {

namespace {

constexpr int BarWidth = 244;
constexpr int BarHeight = 21;

int Channel(float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}   // namespace

QImage QRXConfidenceBar(int width, int height)
{
    QImage bar(width, height, QImage::Format_RGB32);
    // Asks for one colour per pixel column; the loop indexes it up to width - 1, so the scale must
    // return at least `width` entries.
    const auto colours = CQRXConfValDisplayDlg::ScaleBarColours(width);
    for (int x = 0; x < width; ++x) {
        const auto& c = colours[static_cast<size_t>(x)];
        const QRgb rgb = qRgb(Channel(c[0]), Channel(c[1]), Channel(c[2]));
        for (int y = 0; y < height; ++y)
            bar.setPixel(x, y, rgb);
    }
    return bar;
}

CToolPanel* BuildQRXConfValDisplayPanel()
{
    using Tool = CQRXConfValDisplayDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    auto* group = static_cast<QGroupBox*>(p->AddControl({0, Ctl::Group, "Color Plot Resolution", 0, 0, 1, 5}));
    auto* grid = new QGridLayout(group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setRange(Tool::MinSizeAddition, Tool::MaxSizeAddition);
    slider->setMinimumWidth(150);
    grid->addWidget(slider, 0, 0);
    // The slider lives in the group's own grid, so it is registered separately to be known under
    // its id.
    p->AddToolControl(Tool::IDC_SLIDER, slider);
    auto* size = new QLineEdit(group);
    size->setMaximumWidth(42);
    grid->addWidget(size, 0, 1);
    p->AddToolControl(Tool::IDC_SIZE, size);
    grid->addWidget(new QLabel(QStringLiteral("Pixel"), group), 0, 2);

    auto* bar = new QLabel(p);
    bar->setPixmap(QPixmap::fromImage(QRXConfidenceBar(BarWidth, BarHeight)));
    bar->setObjectName(QStringLiteral("bitmap_%1").arg(Tool::ScaleBitmap));
    p->Grid()->addWidget(bar, 1, 0, 1, 5, Qt::AlignHCenter);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    for (int column = 0; column < 5; ++column) {
        auto* label = static_cast<QLabel*>(
            p->AddControl({Tool::LabelIds[static_cast<size_t>(column)], Ctl::Static, "0", 2, column}));
        label->setFont(small);
        // The last label is right-aligned so that its text ends at the right side of the grid,
        // while the others start at the left of their columns.
        label->setAlignment(column == 4 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    p->AddControl({0, Ctl::Static, "Max. Value:", 3, 0});
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({Tool::IDC_MAX, Ctl::Edit, "", 3, 1})))
        edit->setMaximumWidth(60);
    p->AddControl({0, Ctl::Static, "Min. Value:", 3, 3});
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({Tool::IDC_MIN, Ctl::Edit, "", 3, 4})))
        edit->setMaximumWidth(60);
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "Close", 4, 2});
    return p;
}

void RegisterQRXConfValDisplayPanel()
{
    // SetWindowFactory() hands back the factory it replaces, so installing nullptr briefly is how
    // the old one is obtained. It is kept in a shared_ptr that the new factory's copies hold
    // together.
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CQRXConfValDisplayDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildQRXConfValDisplayPanel());
        // The earlier factory may be empty, and calling an empty one would throw; nullptr then
        // means no window for this template.
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
