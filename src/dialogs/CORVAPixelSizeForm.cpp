#include "dialogs/CORVAPixelSizeForm.h"

#include <QSlider>

#include "objects/document/CORVAPixelSizeDlg.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CORVAPixelSizeDlg;

CORVAPixelSizeForm::CORVAPixelSizeForm(platform::DialogModel& model, QWidget* parent)
    : DialogBase(D::IDD, parent), m_model(model)
{
    setWindowTitle(QString::fromStdString(model.Title()));
    AddControls({
        orvena::ui::ControlSpec(D::IDC_SLIDER, Ctl::Slider, "", 0, 0).Range(D::MinSize, D::MaxSize),
        {D::IDC_EDIT, Ctl::Edit, "", 0, 1},
    });
    AddOkCancel();
    OnCommand(D::IDC_SLIDER, [this] { OnSlider(); });
    OnCommand(D::IDC_EDIT, [this] { OnEdit(); });
}

bool CORVAPixelSizeForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    Show();
    QWidget* main = MainWindow();
    QWidget* view = ActiveView();
    if (main && view) {
        adjustSize();
        const QRect frame = main->frameGeometry();
        const int viewTop = view->mapToGlobal(QPoint(0, 0)).y();
        const D::Point at = D::Placement(frame.x() + frame.width(), viewTop, frameGeometry().width());
        move(at.x, at.y);
    }
    return true;
}

void CORVAPixelSizeForm::OnSlider()
{
    auto* slider = Control<QSlider>(D::IDC_SLIDER);
    platform::DialogField& field = m_model.Field(D::IDC_SLIDER);
    if (m_bShowing || !slider || !field.onChange)
        return;
    platform::DialogField copy = field;
    copy.number = slider->value();
    field.onChange(copy);
    Show();
}

void CORVAPixelSizeForm::OnEdit()
{
    platform::DialogField& field = m_model.Field(D::IDC_EDIT);
    if (m_bShowing || !field.onChange)
        return;
    platform::DialogField copy = field;
    copy.text = GetItemText(D::IDC_EDIT);
    field.onChange(copy);
    Show();
}

void CORVAPixelSizeForm::Show()
{
    m_bShowing = true;
    if (auto* slider = Control<QSlider>(D::IDC_SLIDER))
        slider->setValue(m_model.GetInt(D::IDC_SLIDER));
    if (GetItemText(D::IDC_EDIT) != m_model.GetText(D::IDC_EDIT)) {
        SetItemText(D::IDC_EDIT, m_model.GetText(D::IDC_EDIT));
        if (QWidget* edit = FindControl(D::IDC_EDIT))
            edit->repaint();
    }
    m_bShowing = false;
}

void RegisterPixelSizeForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CORVAPixelSizeForm d(m, parent);
        return d.DoModal() == orvena::ui::IDOK;
    });
}

}   // namespace orvena::dialogs
