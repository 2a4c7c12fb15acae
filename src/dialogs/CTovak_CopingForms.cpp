#include "dialogs/CTovak_CopingForms.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

namespace {

constexpr const char* Millimetre = "mm";
constexpr const char* Degree = "\xC2\xB0";

// A form whose controls' members are its model class `values`: the model
// read in, the form run, and on OK the model made anew from the members.
template <class Form>
void RegisterValuesForm()
{
    using Values = decltype(Form::values);
    orvena::ui::RegisterDialog(Values::IDD, [](platform::DialogModel& m, QWidget* parent) {
        Form d(parent);
        d.values.ReadModel(m);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m = d.values.MakeModel();
        return true;
    });
}

}   // namespace

CTovak_OptionsForm::CTovak_OptionsForm(QWidget* parent) : DialogBase(CTovak_OptionsDlg::IDD, parent)
{
    using D = CTovak_OptionsDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Group, D::SmoothingGroup, 0, 0, 1, 3},
        {0, Ctl::Static, "Neighborhood:", 1, 0},
        {D::IDC_NBHOOD, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, Millimetre, 1, 2},
        {0, Ctl::Static, "Iterations:", 2, 0},
        {D::IDC_ITERATIONS, Ctl::Edit, "", 2, 1},
        {D::IDC_MAX_AVERAGING, Ctl::Check, "Max. Averaging:", 3, 0, 1, 2},
        {0, Ctl::Group, D::ShapeGroup, 4, 0, 1, 3},
        {0, Ctl::Static, "Max. Distance:", 5, 0},
        {D::IDC_MAX_DIST, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, Millimetre, 5, 2},
    });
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
    AddControls({
        {0, Ctl::Group, D::ValuesGroup, 0, 0, 1, 6}, {0, Ctl::Static, "Mesial:", 1, 0},
        {D::IDC_MESIAL, Ctl::Edit, "", 1, 1},        {0, Ctl::Static, Millimetre, 1, 2},
        {0, Ctl::Static, "Distal:", 1, 3},           {D::IDC_DISTAL, Ctl::Edit, "", 1, 4},
        {0, Ctl::Static, Millimetre, 1, 5},          {0, Ctl::Static, "Oral:", 2, 0},
        {D::IDC_ORAL, Ctl::Edit, "", 2, 1},          {0, Ctl::Static, Millimetre, 2, 2},
        {0, Ctl::Static, "Buccal:", 2, 3},           {D::IDC_BUCCAL, Ctl::Edit, "", 2, 4},
        {0, Ctl::Static, Millimetre, 2, 5},          {0, Ctl::Static, "Occlusal:", 3, 0},
        {D::IDC_OCCLUSAL, Ctl::Edit, "", 3, 1},      {0, Ctl::Static, Millimetre, 3, 2},
        {0, Ctl::Static, "Apical:", 3, 3},           {D::IDC_APICAL, Ctl::Edit, "", 3, 4},
        {0, Ctl::Static, Millimetre, 3, 5},          {0, Ctl::Group, D::AxesGroup, 4, 0, 1, 6},
        {0, Ctl::Static, "Occlusal:", 5, 0},         {D::IDC_OCCLUSAL_AXIS, Ctl::Static, "", 5, 1, 1, 5},
        {0, Ctl::Static, "Buccal:", 6, 0},           {D::IDC_BUCCAL_AXIS, Ctl::Static, "", 6, 1, 1, 5},
        {0, Ctl::Static, "Mesial:", 7, 0},           {D::IDC_MESIAL_AXIS, Ctl::Static, "", 7, 1, 1, 5},
    });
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
    AddControls({
        {0, Ctl::Static, "Reduction Distance:", 0, 0},
        {D::IDC_DISTANCE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, Millimetre, 0, 2},
    });
    AddOkCancel();
    BindFloat(D::IDC_DISTANCE, values.m_fDistance);
}

CTovak_FindRedAreaForm::CTovak_FindRedAreaForm(QWidget* parent) : DialogBase(CTovak_FindRedAreaDlg::IDD, parent)
{
    using D = CTovak_FindRedAreaDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Group, D::AnglesGroup, 0, 0, 1, 3},
        {0, Ctl::Static, "Horizontal:", 1, 0},
        {D::IDC_HORIZONTAL, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, Degree, 1, 2},
        {0, Ctl::Static, "Vertical:", 2, 0},
        {D::IDC_VERTICAL, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, Degree, 2, 2},
        {0, Ctl::Group, D::AxesGroup, 3, 0, 1, 3},
        {0, Ctl::Static, "Occlusal:", 4, 0},
        {D::IDC_OCCLUSAL_AXIS, Ctl::Static, "", 4, 1, 1, 2},
        {0, Ctl::Static, "Buccal:", 5, 0},
        {D::IDC_BUCCAL_AXIS, Ctl::Static, "", 5, 1, 1, 2},
        {0, Ctl::Static, "Mesial:", 6, 0},
        {D::IDC_MESIAL_AXIS, Ctl::Static, "", 6, 1, 1, 2},
    });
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
