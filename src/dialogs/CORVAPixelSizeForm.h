#pragma once
// The window of "Set Pixelsize" (template 328, objects/document/
// CORVAPixelSizeDlg.h): the slider 1067 (1 to 10) and the edit 1017 above
// OK and Cancel. Every move of the slider and every change of the edit goes
// to the model's handlers at once; the controls then show what the model
// answers. It opens where CORVAPixelSizeDlg::Placement puts it, keeping its
// size. RegisterPixelSizeForm() makes it the window of the template's model.
//
// User-interface thread only.

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CORVAPixelSizeForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    CORVAPixelSizeForm(platform::DialogModel& model, QWidget* parent = nullptr);

    bool OnInitDialog() override;

private:
    void OnSlider();
    void OnEdit();
    // The controls to the model's answer.
    void Show();

    platform::DialogModel& m_model;
    bool m_bShowing = false;   // set while Show writes the controls
};

void RegisterPixelSizeForm();

}   // namespace orvena::dialogs
