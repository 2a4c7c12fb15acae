#include "dialogs/CTovak_CopingForms.h"

#include "dialogs/ValuesForm.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

namespace {

constexpr const char* Millimetre = "mm";
constexpr const char* Degree = "\xC2\xB0";

// A number field in one row: its label, the edit and the unit.
void AddValueRow(orvena::ui::DialogBase& form, int row, int column, const char* label, int id, const char* unit)
{
    form.AddControl({0, Ctl::Static, label, row, column});
    form.AddControl({id, Ctl::Edit, "", row, column + 1});
    if (*unit)
        form.AddControl({0, Ctl::Static, unit, row, column + 2});
}

// An axis text in one row: its label and the text, spanning `span` columns.
void AddAxisRow(orvena::ui::DialogBase& form, int row, const char* label, int id, int span)
{
    form.AddControl({0, Ctl::Static, label, row, 0});
    form.AddControl({id, Ctl::Static, "", row, 1, 1, span});
}

}   // namespace

CTovak_OptionsForm::CTovak_OptionsForm(QWidget* parent) : DialogBase(CTovak_OptionsDlg::IDD, parent)
{
    using D = CTovak_OptionsDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControl({0, Ctl::Group, D::SmoothingGroup, 0, 0, 1, 3});
    AddValueRow(*this, 1, 0, "Neighborhood:", D::IDC_NBHOOD, Millimetre);
    AddValueRow(*this, 2, 0, "Iterations:", D::IDC_ITERATIONS, "");
    AddControl({D::IDC_MAX_AVERAGING, Ctl::Check, "Max. Averaging:", 3, 0, 1, 2});
    AddControl({0, Ctl::Group, D::ShapeGroup, 4, 0, 1, 3});
    AddValueRow(*this, 5, 0, "Max. Distance:", D::IDC_MAX_DIST, Millimetre);
    AddOkCancel();
    BindFloat(D::IDC_NBHOOD, values.m_fNBHoodSmoothFR);
    BindInt(D::IDC_ITERATIONS, values.m_nIterSmoothFR);
    BindCheck(D::IDC_MAX_AVERAGING, values.m_nTypeSmoothFR);
    BindFloat(D::IDC_MAX_DIST, values.m_fMaxDist);
}

CTovak_FullyRedCopingForm::CTovak_FullyRedCopingForm(QWidget* parent)
    : DialogBase(CTovak_FullyRedCopingDlg::IDD, parent)
{
    using D = CTovak_FullyRedCopingDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControl({0, Ctl::Group, D::ValuesGroup, 0, 0, 1, 6});
    AddValueRow(*this, 1, 0, "Mesial:", D::IDC_MESIAL, Millimetre);
    AddValueRow(*this, 1, 3, "Distal:", D::IDC_DISTAL, Millimetre);
    AddValueRow(*this, 2, 0, "Oral:", D::IDC_ORAL, Millimetre);
    AddValueRow(*this, 2, 3, "Buccal:", D::IDC_BUCCAL, Millimetre);
    AddValueRow(*this, 3, 0, "Occlusal:", D::IDC_OCCLUSAL, Millimetre);
    AddValueRow(*this, 3, 3, "Apical:", D::IDC_APICAL, Millimetre);
    AddControl({0, Ctl::Group, D::AxesGroup, 4, 0, 1, 6});
    AddAxisRow(*this, 5, "Occlusal:", D::IDC_OCCLUSAL_AXIS, 5);
    AddAxisRow(*this, 6, "Buccal:", D::IDC_BUCCAL_AXIS, 5);
    AddAxisRow(*this, 7, "Mesial:", D::IDC_MESIAL_AXIS, 5);
    AddOkCancel();
    BindFloat(D::IDC_MESIAL, values.m_fMesial);
    BindFloat(D::IDC_ORAL, values.m_fOral);
    BindFloat(D::IDC_OCCLUSAL, values.m_fOcclusal);
    BindFloat(D::IDC_DISTAL, values.m_fDistal);
    BindFloat(D::IDC_BUCCAL, values.m_fBuccal);
    BindFloat(D::IDC_APICAL, values.m_fApical);
    BindText(D::IDC_OCCLUSAL_AXIS, values.m_strOcclusalAxis);
    BindText(D::IDC_BUCCAL_AXIS, values.m_strBuccalAxis);
    BindText(D::IDC_MESIAL_AXIS, values.m_strMesialAxis);
}

CTovak_PartlyRedCopingForm::CTovak_PartlyRedCopingForm(QWidget* parent)
    : DialogBase(CTovak_PartlyRedCopingDlg::IDD, parent)
{
    using D = CTovak_PartlyRedCopingDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddValueRow(*this, 0, 0, "Reduction Distance:", D::IDC_DISTANCE, Millimetre);
    AddOkCancel();
    BindFloat(D::IDC_DISTANCE, values.m_fDistance);
}

CTovak_FindRedAreaForm::CTovak_FindRedAreaForm(QWidget* parent) : DialogBase(CTovak_FindRedAreaDlg::IDD, parent)
{
    using D = CTovak_FindRedAreaDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControl({0, Ctl::Group, D::AnglesGroup, 0, 0, 1, 3});
    AddValueRow(*this, 1, 0, "Horizontal:", D::IDC_HORIZONTAL, Degree);
    AddValueRow(*this, 2, 0, "Vertical:", D::IDC_VERTICAL, Degree);
    AddControl({0, Ctl::Group, D::AxesGroup, 3, 0, 1, 3});
    AddAxisRow(*this, 4, "Occlusal:", D::IDC_OCCLUSAL_AXIS, 2);
    AddAxisRow(*this, 5, "Buccal:", D::IDC_BUCCAL_AXIS, 2);
    AddAxisRow(*this, 6, "Mesial:", D::IDC_MESIAL_AXIS, 2);
    AddOkCancel();
    BindFloat(D::IDC_HORIZONTAL, values.m_fHorizontal);
    BindFloat(D::IDC_VERTICAL, values.m_fVertical);
    BindText(D::IDC_OCCLUSAL_AXIS, values.m_strOcclusalAxis);
    BindText(D::IDC_BUCCAL_AXIS, values.m_strBuccalAxis);
    BindText(D::IDC_MESIAL_AXIS, values.m_strMesialAxis);
}

void RegisterCopingForms()
{
    RegisterValuesForm<CTovak_OptionsForm>();
    RegisterValuesForm<CTovak_FullyRedCopingForm>();
    RegisterValuesForm<CTovak_PartlyRedCopingForm>();
    RegisterValuesForm<CTovak_FindRedAreaForm>();
}

}   // namespace orvena::dialogs
