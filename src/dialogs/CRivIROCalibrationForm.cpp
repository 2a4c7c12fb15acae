// The Velkor calibration dialogs' panel, template 333 "Kalibrierung...".

#include "dialogs/CRivIROCalibrationForm.h"

#include <QResizeEvent>
#include <QShowEvent>

#include <memory>

#include "dialogs/CToolPanel.h"
#include "scanners/velkor/CRivIROCalibrationDlg.h"

namespace orvena::dialogs {

namespace {

// Keeps itself at the bottom right by computing its position anew on each show and on each resize
// while visible, so a position the user chose lasts only until the next of these events.
class CRivIROCalibrationPanel final : public CToolPanel {
public:
    CRivIROCalibrationPanel() : CToolPanel(RivIROCalibrationTemplate::IDD, MainWindow())
    {
        setWindowTitle(QString::fromUtf8(RivIROCalibrationTemplate::Caption));
        MakeToolWindow();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        CToolPanel::showEvent(event);
        // The size must be settled before placing, because the position is worked out from the
        // panel's frame width and height.
        adjustSize();
        PlaceAtBottomRight();
    }
    // A longer description widens the panel: its right and bottom edges stay.
    void resizeEvent(QResizeEvent* event) override
    {
        CToolPanel::resizeEvent(event);
        // Size changes while the panel is hidden need no move; showEvent places it later.
        if (isVisible())
            PlaceAtBottomRight();
    }

private:
    void PlaceAtBottomRight()
    {
        QWidget* main = MainWindow();
        QWidget* view = ActiveView();
        // Without a main window or an active view there is nothing to align to, and the panel
        // stays where it is.
        if (!main || !view)
            return;
        const QRect mainFrame = main->frameGeometry();
        // The view's lower edge is mapped to screen coordinates to match the main window's frame,
        // which is already in them.
        const QPoint viewBottom = view->mapToGlobal(QPoint(0, view->height()));
        const QRect frame = frameGeometry();
        // With the main frame at x = 100 and 1200 wide, a panel frame 300 wide and a margin of 3,
        // x becomes 997. A view bottom at 900 and a frame height of 250 give y = 650.
        move(mainFrame.x() + mainFrame.width() - frame.width() - RivIROCalibrationTemplate::RightMargin,
             viewBottom.y() - frame.height());
    }
};

}   // namespace

CToolPanel* BuildRivIROCalibrationPanel()
{
    using T = RivIROCalibrationTemplate;
    using orvena::ui::Ctl;
    // Made directly, not through CToolPanel::Create, because the placement lives in the subclass.
    auto* p = new CRivIROCalibrationPanel;
    p->AddControl({0, Ctl::Static, T::DescriptionLabel, 0, 0, 1, 2});
    p->AddControl({T::IDC_DESCRIPTION, Ctl::Static, "", 1, 0, 1, 2});
    p->AddForwarded({T::IDC_LOAD, Ctl::DefButton, T::LoadText, 2, 0});
    p->AddForwarded({T::IDC_NEXT, Ctl::Button, T::NextText, 2, 1});
    p->AddControl({orvena::ui::IDOK, Ctl::Button, T::CalibrateText, 3, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, T::CancelText, 3, 1});
    return p;
}

void RegisterRivIROCalibrationPanel()
{
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        // The panel is built when a window is requested, not at registration, and each request
        // gets a new one.
        if (templateId == RivIROCalibrationTemplate::IDD)
            return std::make_unique<CQtToolWindow>(BuildRivIROCalibrationPanel());
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
