#pragma once
// The windows of the Rotate, Scale and Translate dialogs (templates 231, 232
// and 208) on their Qt-free dialogs (pointcloud/CEditTransformDlgs.h): an
// edit with a spin button beside it per value, "Keep old data" and
// "Preview". Spins, leaving an edit and the preview box reach the dialog's
// handlers, and the edits then show the dialog's texts. OK hands the texts to
// the dialog and stays open, with the kit's message, while one does not
// hold a number. The window docks at the top right of the active view.
//
// RegisterEditTransformForms() makes them the windows of the three
// templates. User-interface thread only.

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"

class CEditPreviewDlg;

namespace orvena::dialogs {

class CEditTransformForm : public ui::DialogBase {
    Q_OBJECT
public:
    CEditTransformForm(CEditPreviewDlg& dialog, platform::DialogModel& model, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowTexts();

    CEditPreviewDlg& m_dialog;
    platform::DialogModel& m_model;
};

void RegisterEditTransformForms();

}   // namespace orvena::dialogs
