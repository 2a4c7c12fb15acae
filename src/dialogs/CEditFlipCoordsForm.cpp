/*
 * Moves four check box states between a platform dialog model and the form's int members. The
 * registered factory copies the model into the members, runs the form modally and copies back
 * after OK, so a cancelled dialog leaves the model unwritten. The constructor has already bound
 * each box to its member by then, so the members must be filled before DoModal.
 */
#include "dialogs/CEditFlipCoordsForm.h"

#include "platform/DialogModel.h"
#include "platform/EditTransformDialogs.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

namespace dlg = platform::dlg;
using orvena::ui::Ctl;

namespace {

// Position k here goes with flip[k] in the binding loop and in both model copies, so the order has
// to stay X, Y, Z.
constexpr int kAxisIds[3] = {dlg::FlipCoordsX, dlg::FlipCoordsY, dlg::FlipCoordsZ};

}   // namespace

CEditFlipCoordsForm::CEditFlipCoordsForm(QWidget* parent) : DialogBase(dlg::FlipCoordsTemplate, parent)
{
    setWindowTitle(QStringLiteral("Flip"));
    AddControls({
        {0, Ctl::Static, "Coordinates to flip:", 0, 0, 1, 3},
        {dlg::FlipCoordsX, Ctl::Check, "X", 1, 0},
        {dlg::FlipCoordsY, Ctl::Check, "Y", 1, 1},
        {dlg::FlipCoordsZ, Ctl::Check, "Z", 1, 2},
        {dlg::FlipCoordsKeepOldData, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    for (int k = 0; k < 3; ++k)
        BindCheck(kAxisIds[k], flip[k]);
    BindCheck(dlg::FlipCoordsKeepOldData, keepOldData);
}

void RegisterEditFlipCoordsForm()
{
    orvena::ui::RegisterDialog(dlg::FlipCoordsTemplate, [](platform::DialogModel& m, QWidget* parent) {
        CEditFlipCoordsForm d(parent);
        for (int k = 0; k < 3; ++k)
            d.flip[k] = m.GetBool(kAxisIds[k]) ? 1 : 0;
        d.keepOldData = m.GetBool(dlg::FlipCoordsKeepOldData) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        for (int k = 0; k < 3; ++k)
            m.SetBool(kAxisIds[k], d.flip[k] != 0);
        m.SetBool(dlg::FlipCoordsKeepOldData, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
