/*
 * Generates the options form from the field table D::Fields: one pass lays out the controls in two
 * halves, a second binds them to the members of `values`. A new table entry therefore gets its
 * control and binding without extra layout code, provided its id maps to a member. The mesh
 * resolution list is handled apart, by its selection handler, OnInitDialog() and OnDefaults().
 */
#include "dialogs/CQRXOptionsForm.h"

#include <QComboBox>

#include <algorithm>
#include <string>

#include "dialogs/CQRXMeshingForm.h"
#include "dialogs/CQRXQuadFilterForm.h"
#include "dialogs/ValuesForm.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CQRXOptionsDlg;

namespace {

// The groups up to "Mesh Generation" fill the left half, the rest the right.
constexpr const char* FirstRightGroup = "Re-Scan";
// Label, input and unit each take one column, so the right half starts at column 3.
constexpr int ColumnsPerHalf = 3;

// Joins the entries with newlines, the form in which the combo's items are passed; the separator
// goes before every entry but the first, so no empty item appears at the end.
std::string ListItems()
{
    std::string items;
    for (const char* entry : D::MeshResolutions) {
        if (!items.empty())
            items.push_back('\n');
        items.append(entry);
    }
    return items;
}

}   // namespace

CQRXOptionsForm::CQRXOptionsForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    int row = 0, column = 0, lastLeftRow = 0;
    for (const D::FieldSpec& f : D::Fields) {
        // Only the first field of a group names it; the fields after it continue under the same
        // heading.
        if (f.group) {
            if (std::string(f.group) == FirstRightGroup) {
                // Remembers how far the left half reached before the row count restarts at the top
                // of the right half.
                lastLeftRow = row;
                row = 0;
                column = ColumnsPerHalf;
            }
            // The heading uses up a row of its own: with row at 4 it is placed in row 4 and its
            // first field in row 5.
            AddControl({0, Ctl::Group, f.group, row++, column, 1, ColumnsPerHalf});
        }
        switch (f.kind) {
        case D::Kind::Check:
            AddControl({f.id, Ctl::Check, f.label, row, column, 1, 2});
            break;
        case D::Kind::List:
            AddControl({0, Ctl::Static, f.label, row, column});
            AddControl({f.id, Ctl::Combo, ListItems(), row, column + 1});
            break;
        case D::Kind::Text:
            AddControl({0, Ctl::Static, f.label, row, column});
            AddControl({f.id, Ctl::Edit, "", row, column + 1, 1, 2});
            break;
        case D::Kind::Int:
        case D::Kind::Float:
            AddControl({0, Ctl::Static, f.label, row, column});
            AddControl({f.id, Ctl::Edit, "", row, column + 1});
            if (*f.unit)
                AddControl({0, Ctl::Static, f.unit, row, column + 2});
            break;
        }
        ++row;
    }
    // Goes below the longer half: with the left ending at row 14 and the right at 9, the button is
    // in row 14.
    AddControl({D::IDC_DEFAULTS, Ctl::Button, "Defaults", std::max(row, lastLeftRow), 0});
    AddOkCancel();

    // Bound in the order of the table; the list stays out of the exchange.
    for (const D::FieldSpec& f : D::Fields) {
        switch (f.kind) {
        case D::Kind::Int:
            // Fields without a range must not be bound with their minimum and maximum. IntMember()
            // is dereferenced directly, so every Int and Check id in the table needs a member
            // behind it.
            if (f.ranged)
                BindInt(f.id, *values.IntMember(f.id), static_cast<int>(f.minimum), static_cast<int>(f.maximum));
            else
                BindInt(f.id, *values.IntMember(f.id));
            break;
        case D::Kind::Float:
            if (f.ranged)
                BindFloat(f.id, *values.FloatMember(f.id), f.minimum, f.maximum);
            else
                BindFloat(f.id, *values.FloatMember(f.id));
            break;
        case D::Kind::Check:
            BindCheck(f.id, *values.IntMember(f.id));
            break;
        case D::Kind::Text:
            // Every Text field binds to this one string, so the table can hold only one such
            // field.
            BindText(f.id, values.m_strRefFileName);
            break;
        case D::Kind::List:
            break;
        }
    }
    OnCommand(D::IDC_MESH_RES, [this] { OnSelChangeMeshResolution(); });
    OnCommand(D::IDC_DEFAULTS, [this] { OnDefaults(); });
}

bool CQRXOptionsForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (auto* list = Control<QComboBox>(D::IDC_MESH_RES))
        list->setCurrentIndex(values.m_nMeshRes);
    return true;
}

void CQRXOptionsForm::OnSelChangeMeshResolution()
{
    if (auto* list = Control<QComboBox>(D::IDC_MESH_RES))
        values.m_nMeshRes = list->currentIndex();
}

void CQRXOptionsForm::OnDefaults()
{
    // Fields without a default text keep what the user typed. Only the widgets change here; the
    // bound members follow with the next exchange.
    for (const D::FieldSpec& f : D::Fields)
        if (f.defaultText)
            SetItemText(f.id, f.defaultText);
    if (auto* list = Control<QComboBox>(D::IDC_MESH_RES))
        list->setCurrentIndex(D::DefaultMeshRes);
    // Stored explicitly because setCurrentIndex() signals nothing when the index is already the
    // default.
    values.m_nMeshRes = D::DefaultMeshRes;
    SetCheck(D::IDC_FAST_MATCH, D::DefaultFastMatch);
    SetCheck(D::IDC_INTERPOL, D::DefaultInterpol);
}

// RegisterValuesForm is given only the form type, so each of the three forms relies on the same
// shape, such as a public `values` member.
void RegisterRangeScanForms()
{
    RegisterValuesForm<CQRXOptionsForm>();
    RegisterValuesForm<CQRXMeshingForm>();
    RegisterValuesForm<CQRXQuadFilterForm>();
}

}   // namespace orvena::dialogs
