/*
 * Keeps the dialog's state in members and mirrors it into a DialogModel for the time the dialog
 * runs. OnInitDialog derives the control state from m_nFixed and m_fValue, the change callbacks
 * update it, and OnOK turns it back into those two members. A cancelled run skips OnOK, so both
 * keep the caller's values.
 */
#include "fitting/CFitCylinderDlg.h"

#include <cstdio>

#include "core/CORVAString.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

CFitCylinderDlg::CFitCylinderDlg() {}

CFitCylinderDlg::~CFitCylinderDlg() {}

void CFitCylinderDlg::OnInitDialog()
{
    m_bCheckControl = m_nFixed != 0;
    m_strKeptValue.clear();
    m_strEditText = StrPrintf("%.5f", static_cast<double>(m_fValue));
    m_bEditEnabled = true;
    m_bOkEnabled = true;
    // Must follow the formatting above, because DisableValue saves the field's text. A value of
    // 12.5 is kept as "12.50000" and reappears when the box is ticked.
    if (!m_bCheckControl)
        DisableValue();
}

void CFitCylinderDlg::DisableValue()
{
    m_strKeptValue = m_strEditText;
    m_strEditText.clear();
    m_bEditEnabled = false;
    m_bOkEnabled = true;
}

void CFitCylinderDlg::EnableValue()
{
    m_strEditText = m_strKeptValue;
    m_bEditEnabled = true;
    m_bOkEnabled = !m_strEditText.empty();
}

void CFitCylinderDlg::OnFixedCheck()
{
    if (m_bCheckControl)
        EnableValue();
    else
        DisableValue();
}

void CFitCylinderDlg::OnValueChange() { m_bOkEnabled = !m_strEditText.empty(); }

void CFitCylinderDlg::OnOK()
{
    m_nFixed = m_bCheckControl ? 1 : 0;
    if (m_nFixed) {
        float value = 0.0f;
        // Parsing into a local protects m_fValue from failed input. "%f" stops at the first
        // character that does not fit, so "12abc" gives 12.
        if (std::sscanf(m_strEditText.c_str(), "%f", &value) == 1)
            m_fValue = value;
    } else {
        m_fValue = -1.0f;
    }
}

bool CFitCylinderDlg::DoModal()
{
    using orvena::platform::DialogField;
    using orvena::platform::DialogModel;
    OnInitDialog();
    DialogModel model(IDD, m_strTitle);
    model.AddBool(IDC_FIXED, m_strFixedLabel, m_bCheckControl);
    DialogField& edit = model.AddText(IDC_VALUE, m_strValueLabel, m_strEditText);
    edit.enabled = m_bEditEnabled;
    // The handlers move the text between the field and the kept value, so the
    // field is written back after each of them.
    auto showEdit = [this, &model] {
        DialogField& field = model.Field(IDC_VALUE);
        field.text = m_strEditText;
        field.enabled = m_bEditEnabled;
    };
    // The callbacks capture this and the local model by reference, which is valid because
    // RunDialog finishes before either goes out of scope.
    model.Field(IDC_FIXED).onChange = [this, showEdit](const DialogField& field) {
        m_bCheckControl = field.flag;
        OnFixedCheck();
        showEdit();
    };
    model.Field(IDC_VALUE).onChange = [this](const DialogField& field) {
        m_strEditText = field.text;
        OnValueChange();
    };
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    // The final state is read back from the model before OnOK, which works on the members alone.
    m_bCheckControl = model.GetBool(IDC_FIXED);
    m_strEditText = model.GetText(IDC_VALUE);
    OnOK();
    return true;
}
