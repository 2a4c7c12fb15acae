// The transition-curve angle tool's panel, template 424 "Angles Transition Curve".

#include "dialogs/CTovak_AngleToolPanel.h"

#include <QLineEdit>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>

#include <memory>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "restorations/crownbridge/CTovak_AngleDlg.h"

namespace orvena::dialogs {

namespace {

// Stands at the main window's right edge, its top on the active view's top,
// instead of docking at the view like other tool panels.
class CTovakAnglePanel final : public CToolPanel {
public:
    CTovakAnglePanel() : CToolPanel(CTovak_AngleDlg::IDD, MainWindow())
    {
        setWindowTitle(QString::fromUtf8(CTovak_AngleDlg::Caption));
        MakeToolWindow();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        DockTo(nullptr);
        CToolPanel::showEvent(event);
        MoveToViewTopRight();
        // The frame is known only once the window manager has decorated it.
        QTimer::singleShot(0, this, [this] { MoveToViewTopRight(); });
    }
};

void AddAngleRow(CToolPanel* p, int row, const char* label, int sliderId, int editId, int maximum)
{
    using orvena::ui::Ctl;
    p->AddControl({0, Ctl::Static, label, row, 0});
    if (auto* slider = qobject_cast<QSlider*>(
            p->AddForwarded(orvena::ui::ControlSpec(sliderId, Ctl::Slider, "", row, 1).Range(0, maximum)))) {
        slider->setMinimumWidth(180);
        slider->setTracking(true);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({editId, Ctl::Edit, "", row, 2})))
        edit->setMaximumWidth(50);
}

}   // namespace

CToolPanel* BuildTovakAnglePanel()
{
    using Tool = CTovak_AngleDlg;
    using orvena::ui::Ctl;
    auto* p = new CTovakAnglePanel;
    AddAngleRow(p, 0, Tool::VerticalLabel, Tool::IDC_VERTICAL_SLIDER, Tool::IDC_VERTICAL_EDIT, Tool::MaxVertical);
    AddAngleRow(p, 1, Tool::HorizontalLabel, Tool::IDC_HORIZONTAL_SLIDER, Tool::IDC_HORIZONTAL_EDIT,
                Tool::MaxHorizontal);
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 2, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 2, 2});
    return p;
}

void RegisterTovakAnglePanel()
{
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CTovak_AngleDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildTovakAnglePanel());
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
