/*
 * Lays out a modal editor for material values from one table of rows and keeps it in step with a
 * logic object. Picking, storing or deleting a material runs the logic first and then refills the
 * widgets from it. Field texts travel back only on a store, while a radio button writes its choice
 * at once. A flag held during the refill keeps the widgets' own change signals from being taken
 * for user input.
 */
#include "dialogs/CKerbixMaterialForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>

namespace orvena::dialogs {

using orvena::ui::Ctl;
using orvena::ui::ToQString;
using Dlg = CKerbixMaterialDlg;

namespace {

// The form's rows: group caption, field label, control id, in the order of
// the template.
struct Row {
    // Rows of one group must stay adjacent: the constructor starts a new caption whenever this
    // text differs from the row before.
    const char* group;
    const char* label;
    // Serves both as the edit control's id and as the key of its text in the logic's m_FieldText.
    int id;
};
constexpr Row kRows[] = {
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Thickness"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "General:"), 1832},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Thickness"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Boundary:"), 1833},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Spacer"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "General:"), 1834},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Spacer"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Local:"), 1835},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Beading"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Height:"), 1636},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Beading"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "General Thickness:"),
     1836},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Beading"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Local Thickness:"),
     1837},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Retention Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Diameter:"),
     1838},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Retention Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Distance:"),
     1635},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Retention Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Height:"),
     1088},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Hole Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Diameter:"), 1839},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Hole Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Diameter 2:"),
     1840},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Hole Area"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Distance:"), 1841},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Add Hole"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Diameter:"), 1801},
    {QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Add Hole"), QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Diameter2:"), 1802},
};
std::string Tr(const char* text) { return orvena::ui::ToStd(QCoreApplication::translate("CKerbixMaterialDlg", text)); }

// The position in this array is the beading type's value: 0 inside, 1 outside, 2 both. Reordering
// it changes what the logic receives.
constexpr int kRadios[] = {Dlg::IDC_INSIDE, Dlg::IDC_OUTSIDE, Dlg::IDC_BOTH};

}   // namespace

CKerbixMaterialForm::CKerbixMaterialForm(CKerbixMaterialDlg& logic, QWidget* parent)
    : DialogBase(Dlg::IDD, parent), m_Logic(logic)
{
    setWindowTitle(QCoreApplication::translate("CKerbixMaterialDlg", "Material Definitions"));
    AddControl({0, Ctl::Static, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Material:")), 0, 0});
    AddControl({Dlg::IDC_MATERIAL, Ctl::Combo, "", 0, 1, 1, 2});
    // Counts grid rows; row 0 holds the material list. "Thickness" gets its caption in row 1 and
    // its fields in rows 2 and 3, so the "Spacer" caption lands in row 4.
    int row = 1;
    std::string group;
    for (const Row& r : kRows) {
        if (group != r.group) {
            group = r.group;
            AddControl({0, Ctl::Group, Tr(r.group), row++, 0, 1, 3});
        }
        AddControl({0, Ctl::Static, Tr(r.label), row, 0});
        AddControl({r.id, Ctl::Edit, "", row, 1});
        // The radio buttons take a grid row of their own. Local Thickness sits in row 10, the
        // buttons in row 11, and the increment at the loop's end puts the "Retention Area" caption
        // in row 12.
        if (r.id == 1837) {
            // The beading type follows the beading's values.
            ++row;
            AddControl({Dlg::IDC_INSIDE, Ctl::Radio, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Inside")), row, 0});
            AddControl({Dlg::IDC_OUTSIDE, Ctl::Radio, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Outside")), row, 1});
            AddControl({Dlg::IDC_BOTH, Ctl::Radio, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Both")), row, 2});
        }
        ++row;
    }
    AddControl({Dlg::IDC_STORE, Ctl::Button, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Store")), row, 1});
    AddControl({Dlg::IDC_DELETE, Ctl::Button, Tr(QT_TRANSLATE_NOOP("CKerbixMaterialDlg", "Delete")), row, 2});

    OnCommand(Dlg::IDC_MATERIAL, [this] {
        // ShowState empties and refills the combo, which changes its index; without this guard
        // that would select another material in the logic and re-enter ShowState.
        if (m_bShowing)
            return;
        if (auto* combo = Control<QComboBox>(Dlg::IDC_MATERIAL))
            m_Logic.OnSelChangeMaterial(combo->currentIndex());
        // Replaces whatever was typed but not stored with the logic's texts.
        ShowState();
    });
    for (int i = 0; i < 3; ++i)
        OnCommand(kRadios[i], [this, i] {
            // Only the button that is now checked writes its index, so one being cleared can't
            // overwrite the new choice.
            if (!m_bShowing)
                if (auto* radio = Control<QRadioButton>(kRadios[i]); radio && radio->isChecked())
                    m_Logic.m_nBeadingType = i;
        });
    OnCommand(Dlg::IDC_STORE, [this] {
        // Must run before the save, as the logic knows nothing of edits made since the last
        // refill.
        TakeFields();
        m_Logic.SaveMaterial();
        ShowState();
    });
    OnCommand(Dlg::IDC_DELETE, [this] {
        m_Logic.DeleteMaterial();
        ShowState();
    });
}

bool CKerbixMaterialForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    m_Logic.OnInitDialog();
    ShowState();
    return true;
}

void CKerbixMaterialForm::TakeFields()
{
    // The beading type isn't collected here, because the radio handlers have already written it.
    for (const Row& r : kRows)
        m_Logic.m_FieldText[r.id] = GetItemText(r.id);
}

void CKerbixMaterialForm::ShowState()
{
    // Covers the combo and the radio buttons alike, and is cleared only after the last widget is
    // set.
    m_bShowing = true;
    if (auto* combo = Control<QComboBox>(Dlg::IDC_MATERIAL)) {
        combo->clear();
        for (const std::string& name : m_Logic.m_Materials)
            combo->addItem(ToQString(name));
        // Set after the items are added, since an index has no effect on an empty combo.
        combo->setCurrentIndex(m_Logic.m_nSelected);
    }
    for (const Row& r : kRows)
        SetItemText(r.id, m_Logic.m_FieldText[r.id]);
    for (int i = 0; i < 3; ++i)
        if (auto* radio = Control<QRadioButton>(kRadios[i]))
            radio->setChecked(m_Logic.m_nBeadingType == i);
    m_bShowing = false;
}

void RunMaterialDialog(QWidget* parent)
{
    CKerbixMaterialDlg logic;
    CKerbixMaterialForm form(logic, parent);
    form.DoModal();
}

}   // namespace orvena::dialogs
