#pragma once
// The forms of the crown-and-bridge dialogs (restorations/crownbridge/
// CTovak_Dialogs.h): "Options" (413) with the groups "Fully Reduction
// Smoothing" and "Shape Generation", "Fully Reduced Coping" (418) with
// "Reduction Values" and "Tooth Axex", "Partly Reduced Coping" (419) and
// "Find Reduction Area" (420) with "Threshold Angles" and "Tooth Axex". No
// ranges; a text that is no number keeps the form open on its field. The
// axis texts are labels. RegisterCopingForms() makes them the windows of
// their templates' models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"

namespace orvena::dialogs {

class CTovak_OptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CTovak_OptionsForm(QWidget* parent = nullptr);
    CTovak_OptionsDlg values;   // the controls' members
};

class CTovak_FullyRedCopingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CTovak_FullyRedCopingForm(QWidget* parent = nullptr);
    CTovak_FullyRedCopingDlg values;
};

class CTovak_PartlyRedCopingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CTovak_PartlyRedCopingForm(QWidget* parent = nullptr);
    CTovak_PartlyRedCopingDlg values;
};

class CTovak_FindRedAreaForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CTovak_FindRedAreaForm(QWidget* parent = nullptr);
    CTovak_FindRedAreaDlg values;
};

// The forms of templates 413, 418, 419 and 420.
void RegisterCopingForms();

}   // namespace orvena::dialogs
