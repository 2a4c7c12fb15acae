/*
 * Asks for a single depth in a modal form on behalf of a dialog model. The registered callback
 * loads the model's depth into a form that lives only for that call, runs it, and stores the depth
 * back after OK. The limits bound to the field come from the dialog class, not from here.
 */
#include "dialogs/CCastReductionForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "restorations/cast/CCastFinCut.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;
using Dlg = CCastPartRedDlg;

class CCastReductionForm : public orvena::ui::DialogBase {
public:
    explicit CCastReductionForm(QWidget* parent) : DialogBase(Dlg::IDD, parent)
    {
        setWindowTitle(QString::fromUtf8(Dlg::Title));
        AddControls({
            {0, Ctl::Static, "Depth:", 0, 0},
            {Dlg::IDC_DEPTH, Ctl::Edit, "", 0, 1},
            {0, Ctl::Static, "mm", 0, 2},
        });
        AddOkCancel();
        BindFloat(Dlg::IDC_DEPTH, depth, Dlg::MinDepth, Dlg::MaxDepth);
    }

    // Over the view's top right corner, its top one pixel above the view's.
    bool OnInitDialog() override
    {
        DialogBase::OnInitDialog();
        MoveToViewTopRight(nullptr, 0, 1);
        return true;
    }

    // Placeholder until the callback sets the model's depth, which it does before DoModal.
    float depth = 0.0f;
};

}   // namespace

void RegisterCastReductionForm()
{
    orvena::ui::RegisterDialog(Dlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCastReductionForm form(parent);
        form.depth = static_cast<float>(m.GetFloat(Dlg::IDC_DEPTH));
        // Cancelling returns before SetFloat, so the model keeps its former depth.
        if (form.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(Dlg::IDC_DEPTH, form.depth);
        return true;
    });
}

}   // namespace orvena::dialogs
