#include "platform_qt/CFitSSplineDlg.h"

#include <QTimer>

using orvena::ui::Ctl;

CFitSSplineDlg::CFitSSplineDlg(QWidget* parent) : DialogBase(IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QStringLiteral("Fitting curve..."));
    AddControls({
        {0, Ctl::Static, "Tolerance:", 0, 0},
        {IDC_TOLERANCE, Ctl::Edit, "", 0, 1},
        {IDC_FIXED_ENDS, Ctl::Check, "Fixed Ends", 1, 1},
    });
    AddOkCancel();
    BindDouble(IDC_TOLERANCE, tolerance, "%.6g");
    BindCheck(IDC_FIXED_ENDS, fixedEnds);
}

void CFitSSplineDlg::showEvent(QShowEvent* event)
{
    DialogBase::showEvent(event);
    // The frame margins are known only once the window manager has decorated
    // the window: place it now and once more after that.
    PlaceAtView();
    QTimer::singleShot(0, this, [this] { PlaceAtView(); });
}

void CFitSSplineDlg::PlaceAtView()
{
    QWidget* main = MainWindow();
    if (!main || !m_pView)
        return;
    const QRect frame = main->frameGeometry();
    const int top = m_pView->mapToGlobal(QPoint(0, 0)).y();
    move(frame.x() + frame.width() - frameGeometry().width(), top);
}
