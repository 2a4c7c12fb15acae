/*
 * Builds a form from the model's fields and carries their values through a buffer. The constructor
 * copies each field into the entry of m_values with the same index and binds the enabled controls
 * to it. OnInitDialog fills the disabled controls and connects the live callbacks; OnOK reads the
 * controls into the buffer and then copies the buffer to the model. The number and order of the
 * fields must therefore stay unchanged while the dialog exists, and the model must outlive it.
 */
#include "platform_qt/ModelDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "core/NumericLocale.h"

namespace orvena::ui {

using platform::DialogField;
using platform::FieldKind;

ModelDialog::ModelDialog(platform::DialogModel& model, QWidget* parent)
    : DialogBase(model.TemplateId(), parent), m_model(model), m_values(model.Fields().size())
{
    setWindowTitle(ToQString(model.Title()));
    int row = 0;
    for (size_t i = 0; i < model.Fields().size(); ++i, ++row) {
        const DialogField& f = model.Fields()[i];
        Value& v = m_values[i];
        v.number = f.number;
        // Every field fills both numbers, whatever its kind; the cast cuts the fraction off, so
        // 2.9 becomes 2.
        v.integer = static_cast<int>(f.number);
        v.flag = f.flag;
        v.choice = f.choice;
        v.text = f.text;
        switch (f.kind) {
        case FieldKind::Float:
        case FieldKind::Int:
        case FieldKind::Text:
            AddControl({0, Ctl::Static, f.label, row, 0});
            AddControl({f.controlId, Ctl::Edit, "", row, 1});
            break;
        case FieldKind::Bool:
            AddControl({f.controlId, Ctl::Check, f.label, row, 0, 1, 2});
            break;
        case FieldKind::Choice: {
            AddControl({0, Ctl::Static, f.label, row, 0});
            std::string items;
            // The combo box takes its items as one text with line breaks between them: the choices
            // A and B give "A\nB". Their order is kept, so the selected row is also the index into
            // choices.
            for (size_t k = 0; k < f.choices.size(); ++k)
                items += (k ? "\n" : "") + f.choices[k];
            AddControl({f.controlId, Ctl::Combo, items, row, 1});
            break;
        }
        }
        // Disabled fields are shown but neither validated nor taken back.
        if (!f.enabled) {
            // Leaving the loop body here means no binding is made, so UpdateData cannot reject a
            // value the user is unable to change.
            EnableControl(f.controlId, false);
            continue;
        }
        switch (f.kind) {
        case FieldKind::Float:
            if (f.hasRange)
                BindDouble(f.controlId, v.number, f.minimum, f.maximum, "%.6g");
            else
                BindDouble(f.controlId, v.number, "%.6g");
            break;
        case FieldKind::Int:
            if (f.hasRange)
                BindInt(f.controlId, v.integer, static_cast<int>(f.minimum), static_cast<int>(f.maximum));
            else
                BindInt(f.controlId, v.integer);
            break;
        case FieldKind::Bool:
            BindBool(f.controlId, v.flag);
            break;
        case FieldKind::Choice:
            BindComboIndex(f.controlId, v.choice);
            break;
        case FieldKind::Text:
            BindText(f.controlId, v.text);
            break;
        }
    }
    AddOkCancel();
}

bool ModelDialog::OnInitDialog()
{
    DialogBase::OnInitDialog();
    for (size_t i = 0; i < m_model.Fields().size(); ++i) {
        const DialogField& f = m_model.Fields()[i];
        // Without a binding nothing else fills these controls, so the model's value is written
        // directly, in the same number format as for enabled fields.
        if (!f.enabled) {
            switch (f.kind) {
            case FieldKind::Float:
                SetItemText(f.controlId, NumericLocale::Format("%.6g", f.number));
                break;
            case FieldKind::Int:
                SetItemText(f.controlId, NumericLocale::Format("%d", static_cast<int>(f.number)));
                break;
            case FieldKind::Bool:
                SetCheck(f.controlId, f.flag ? 1 : 0);
                break;
            case FieldKind::Choice:
                if (auto* c = Control<QComboBox>(f.controlId))
                    c->setCurrentIndex(f.choice);
                break;
            case FieldKind::Text:
                SetItemText(f.controlId, f.text);
                break;
            }
        }
        // Connected only after the value is set above: setting a check box or combo box by program
        // also emits its change signal, which would call onChange before the user did anything.
        if (f.onChange)
            ConnectLiveChange(i);
    }
    return true;
}

// Dialogs that act live (the point size, for instance) hear of every change
// that parses; the model itself keeps its values until OK.
void ModelDialog::ConnectLiveChange(size_t index)
{
    const DialogField& f = m_model.Fields()[index];
    QWidget* w = FindControl(f.controlId);
    // Each notification starts from a fresh copy of the model's field, changes one member and
    // passes the copy to onChange. A change that returns false, such as text that is no number, is
    // not reported. The lambda keeps the index and looks the field up again each time.
    auto notify = [this, index](auto&& change) {
        DialogField copy = m_model.Fields()[index];
        if (change(copy))
            m_model.Fields()[index].onChange(copy);
    };
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // textEdited comes only from the user's editing, not from setText. The field's minimum and
        // maximum are not applied here, so onChange can receive a number outside them.
        connect(e, &QLineEdit::textEdited, this, [notify, kind = f.kind](const QString& text) {
            notify([&](DialogField& c) {
                if (kind == FieldKind::Text) {
                    c.text = ToStd(text);
                    return true;
                }
                if (kind == FieldKind::Int) {
                    int n = 0;
                    if (!NumericLocale::ParseInt(ToStd(text), n))
                        return false;
                    c.number = n;
                    return true;
                }
                double d = 0.0;
                if (!NumericLocale::ParseDouble(ToStd(text), d))
                    return false;
                c.number = d;
                return true;
            });
        });
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        connect(b, &QCheckBox::toggled, this, [notify](bool on) {
            notify([&](DialogField& c) {
                c.flag = on;
                return true;
            });
        });
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Qt passes -1 when no item is selected, and onChange then gets that as the choice.
        connect(c, &QComboBox::currentIndexChanged, this, [notify](int i) {
            notify([&](DialogField& copy) {
                copy.choice = i;
                return true;
            });
        });
    }
}

void ModelDialog::OnOK()
{
    // When a control's content is refused, the dialog stays open and the model is untouched.
    // Copying starts only after all bound controls have passed, so the model never holds half of
    // the input.
    if (!UpdateData(true))
        return;
    for (size_t i = 0; i < m_model.Fields().size(); ++i) {
        DialogField& f = m_model.Fields()[i];
        if (!f.enabled)
            continue;
        const Value& v = m_values[i];
        // Only the member that belongs to the kind is written; the field's other members keep what
        // the model had.
        switch (f.kind) {
        case FieldKind::Float:
            f.number = v.number;
            break;
        case FieldKind::Int:
            f.number = v.integer;
            break;
        case FieldKind::Bool:
            f.flag = v.flag;
            break;
        case FieldKind::Choice:
            f.choice = v.choice;
            break;
        case FieldKind::Text:
            f.text = v.text;
            break;
        }
    }
    // Comes last, so that whoever receives IDOK finds the model already updated.
    EndDialog(IDOK);
}

}   // namespace orvena::ui
