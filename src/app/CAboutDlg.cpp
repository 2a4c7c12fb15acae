/*
 * Builds a window around a single picture. The constructor creates the label, OnInitDialog fixes
 * the size, and showEvent then places the window by that size.
 */
#include "app/CAboutDlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "resources/Icons.h"

CAboutDlg::CAboutDlg(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QCoreApplication::translate("CAboutDlg", "About Lumidra base V2.1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    picture->setPixmap(orvena::resources::AboutPicture());
    layout->addWidget(picture);
    RegisterControl(IDC_PICTURE, picture);
}

bool CAboutDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The client area is exactly the picture.
    setFixedSize(orvena::resources::AboutPicture().size());
    return true;
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    DialogBase::showEvent(event);
    if (QWidget* view = ActiveView()) {
        const QPoint centre = view->mapToGlobal(view->rect().center());
        // Half the frame size is taken off the view's centre: a centre at (800, 500) and a frame
        // of 400 x 300 give (600, 350). Without an active view the position is left alone.
        move(centre.x() - frameGeometry().width() / 2, centre.y() - frameGeometry().height() / 2);
    }
}
