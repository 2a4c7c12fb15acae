/*
 * Asks how a cut is to be applied and whether the old data stays. The registered callback loads
 * both answers from the model into a form on the stack, runs it, and stores them again only after
 * OK.
 */
#include "dialogs/CCutObjForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CCutObjDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Cut = CCutObjDlg;

CCutObjForm::CCutObjForm(QWidget* parent) : DialogBase(Cut::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Cut::Title));
    AddControls({
        {Cut::IDC_INSIDE, Ctl::Radio, "&Inside", 0, 0},
        {Cut::IDC_OUTSIDE, Ctl::Radio, "&Outside", 1, 0},
        {Cut::IDC_SPLIT, Ctl::Radio, "&Split", 2, 0},
        {Cut::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 3, 0},
    });
    AddOkCancel();
    BindCheck(Cut::IDC_KEEP_OLD_DATA, keepOldData);
    // The list order defines cutMode: Inside 0, Outside 1, Split 2. The callback uses the id of
    // the first button as the key of the whole choice.
    BindRadio({Cut::IDC_INSIDE, Cut::IDC_OUTSIDE, Cut::IDC_SPLIT}, cutMode);
}

void RegisterCutObjForm()
{
    orvena::ui::RegisterDialog(Cut::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCutObjForm d(parent);
        d.keepOldData = m.GetBool(Cut::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.cutMode = m.GetChoice(Cut::IDC_INSIDE);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(Cut::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetChoice(Cut::IDC_INSIDE, d.cutMode);
        return true;
    });
}

}   // namespace orvena::dialogs
