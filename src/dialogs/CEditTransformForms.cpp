/*
 * Puts a window on a transform dialog object that is already running and that holds the texts and
 * handles spins and preview. Control events are passed to that object, and after a spin step the
 * edits are refilled from it. On OK the object parses the texts first, and the numbers then go to
 * the model. The form keeps plain references to both the object and the model, so both must
 * outlive it.
 */
#include "dialogs/CEditTransformForms.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include "platform/Services.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CEditTransformDlgs.h"

namespace orvena::dialogs {

using ui::Ctl;
using ui::ToQString;
using ui::ToStd;

CEditTransformForm::CEditTransformForm(CEditPreviewDlg& dialog, platform::DialogModel& model, QWidget* parent)
    : DialogBase(dialog.TemplateId(), parent), m_dialog(dialog), m_model(model)
{
    setWindowTitle(ToQString(model.Title()));
    int row = 0;
    for (const CEditPreviewDlg::SpinSpec& spin : dialog.Spins()) {
        // A spin may have no matching field in the model; its row then gets an empty label.
        const std::string label = m_model.Has(spin.editId) ? m_model.Field(spin.editId).label : std::string();
        AddControl({0, Ctl::Static, label, row, 0});
        AddControl({spin.editId, Ctl::Edit, "", row, 1});
        auto* box = static_cast<QSpinBox*>(
            AddControl(ui::ControlSpec(spin.spinId, Ctl::Spin, "", row, 2).Range(spin.minimum, spin.maximum)));
        // The box is set before its signal is connected, so this start value does not reach OnSpin
        // as a step by the user.
        box->setValue(0);
        // The id is copied because the handler runs long after the loop, when the reference spin
        // is gone.
        const int spinId = spin.spinId;
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this, spinId](int position) {
            m_dialog.OnSpin(spinId, position);
            ShowTexts();
        });
        const int editId = spin.editId;
        connect(Control<QLineEdit>(editId), &QLineEdit::editingFinished, this,
                [this, editId] { m_dialog.OnKillFocus(editId, GetItemText(editId)); });
        ++row;
    }
    if (dialog.TemplateId() == CEditRotateDlg::IDD) {
        // Picking the axis points in the view is not offered: both buttons stay disabled.
        for (int id : {CEditRotateDlg::PickPoint1Button, CEditRotateDlg::PickPoint2Button}) {
            AddControl({id, Ctl::Button, "Pick!", row, id == CEditRotateDlg::PickPoint1Button ? 0 : 1});
            EnableControl(id, false);
        }
        ++row;
    }
    AddControl({CEditPreviewDlg::KeepOldDataCheck, Ctl::Check, "Keep old data", row, 0, 1, 2});
    AddControl({CEditPreviewDlg::PreviewCheck, Ctl::Check, "Preview", row + 1, 0, 1, 2});
    AddOkCancel();
    OnCommand(CEditPreviewDlg::PreviewCheck,
              [this] { m_dialog.OnPreview(GetCheck(CEditPreviewDlg::PreviewCheck) == 1); });
}

// Refills every edit, not just the one beside the moved spin, so a handler that changes several
// values is shown in full.
void CEditTransformForm::ShowTexts()
{
    for (int id : m_dialog.EditIds())
        SetItemText(id, m_dialog.GetText(id));
}

bool CEditTransformForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    ShowTexts();
    SetCheck(CEditPreviewDlg::KeepOldDataCheck, m_dialog.m_nKeepOldData != 0 ? 1 : 0);
    SetCheck(CEditPreviewDlg::PreviewCheck, m_dialog.m_nPreview != 0 ? 1 : 0);
    // With no active view there is nothing to dock to, and the window keeps its position.
    if (QWidget* view = ActiveView())
        DockTo(view, Dock::TopRight);
    return true;
}

// Works in two passes so that a bad entry cannot leave the model half updated. The first pass
// stops at the first text that does not parse, puts the focus there and returns without EndDialog,
// which keeps the window open. The second pass can dereference the result of ReadField because
// each field has just been read successfully.
void CEditTransformForm::OnOK()
{
    for (int id : m_dialog.EditIds()) {
        m_dialog.SetText(id, GetItemText(id));
        if (!m_dialog.ReadField(id)) {
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(platform::NotNumericMessage));
            if (auto* edit = Control<QLineEdit>(id))
                edit->setFocus();
            return;
        }
    }
    for (int id : m_dialog.EditIds())
        m_model.SetFloat(id, *m_dialog.ReadField(id));
    m_model.SetBool(CEditPreviewDlg::KeepOldDataCheck, GetCheck(CEditPreviewDlg::KeepOldDataCheck) == 1);
    m_model.SetBool(CEditPreviewDlg::PreviewCheck, GetCheck(CEditPreviewDlg::PreviewCheck) == 1);
    EndDialog(ui::IDOK);
}

void RegisterEditTransformForms()
{
    for (int id : {CEditRotateDlg::IDD, CEditShrinkStretchDlg::IDD, CEditTranslateDlg::IDD})
        ui::RegisterDialog(id, [](platform::DialogModel& model, QWidget* parent) {
            CEditPreviewDlg* dialog = CEditPreviewDlg::Running();
            // The form cannot work from the model alone. If no dialog object is running, or it
            // belongs to another template, the factory returns false without showing a window.
            if (!dialog || dialog->TemplateId() != model.TemplateId())
                return false;
            CEditTransformForm form(*dialog, model, parent);
            return form.DoModal() == ui::IDOK;
        });
}

}   // namespace orvena::dialogs
