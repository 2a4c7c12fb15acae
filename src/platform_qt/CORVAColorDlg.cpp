#include "platform_qt/CORVAColorDlg.h"

#include <QResizeEvent>
#include <QShowEvent>

#include "platform_qt/DialogBase.h"

namespace orvena::ui {

CORVAColorDlg::CORVAColorDlg(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {}

void CORVAColorDlg::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    PlaceAtActiveView();
}

void CORVAColorDlg::resizeEvent(QResizeEvent* event)
{
    QColorDialog::resizeEvent(event);
    if (isVisible())
        PlaceAtActiveView();
}

void CORVAColorDlg::PlaceAtActiveView()
{
    QWidget* view = DialogBase::ActiveView();
    if (!view)
        return;
    const QPoint topRight = view->mapToGlobal(QPoint(view->width(), 0));
    const QRect frame = frameGeometry();
    // The frame's right edge on the view's last column, its top on the view's first row.
    const int frameRight = topRight.x() - 1;
    move(pos() + QPoint(frameRight - frame.right(), topRight.y() - frame.top()));
}

}   // namespace orvena::ui
