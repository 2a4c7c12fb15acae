/*
 * Drives four modal dialogs for entering the numbers of a box, a cone, a quadric and a sphere from
 * one table of fields each. DoModal builds a model filled with the dialog's present values, runs
 * it through the platform's user interface and, if it is accepted, copies the numbers back. The
 * same table serves both directions, so a field is shown and read under one id.
 */
#include "modelling/CConstructDlgs.h"

#include <span>

#include "platform/Services.h"

using orvena::platform::DialogModel;

namespace {

// One value field: control id, label and the dialog's member it exchanges.
template <typename Dlg>
struct FieldSpec {
    int id;
    const char* label;
    // A pointer to member names the value without an object, so one constant table works for any
    // instance of the dialog.
    float Dlg::*value;
};

template <typename Dlg>
DialogModel Build(const Dlg& dlg, const char* title, std::span<const FieldSpec<Dlg>> fields)
{
    // Fields are added in table order with the members' present values, so what the caller sets
    // before DoModal appears as the default.
    DialogModel model(Dlg::IDD, title);
    for (const FieldSpec<Dlg>& f : fields)
        model.AddFloat(f.id, f.label, dlg.*f.value);
    return model;
}

template <typename Dlg>
void Read(Dlg& dlg, const DialogModel& model, std::span<const FieldSpec<Dlg>> fields)
{
    // Values are found by control id, not by position or label, so the ids within one table must
    // differ.
    for (const FieldSpec<Dlg>& f : fields)
        dlg.*f.value = static_cast<float>(model.GetFloat(f.id));
}

template <typename Dlg>
int Run(Dlg& dlg)
{
    DialogModel model = dlg.MakeModel();
    // On refusal the function returns before ReadModel, and the dialog's members keep the values
    // they had.
    if (!orvena::platform::Ui().RunDialog(model))
        return orvena::modelling::ConstructCancel;
    dlg.ReadModel(model);
    return orvena::modelling::ConstructOk;
}

using Box = CConstructBoxDlg;
// Labels repeat, as X, Y and Z name both the centre and the angles; only the ids tell such fields
// apart.
constexpr FieldSpec<Box> BoxFields[] = {
    {Box::IDC_CENTER_X, "X:", &Box::m_fCenterX}, {Box::IDC_CENTER_Y, "Y:", &Box::m_fCenterY},
    {Box::IDC_CENTER_Z, "Z:", &Box::m_fCenterZ}, {Box::IDC_ANGLE_X, "X:", &Box::m_fAngleX},
    {Box::IDC_ANGLE_Y, "Y:", &Box::m_fAngleY},   {Box::IDC_ANGLE_Z, "Z:", &Box::m_fAngleZ},
    {Box::IDC_LENGTH_A, "A:", &Box::m_fLengthA}, {Box::IDC_LENGTH_B, "B:", &Box::m_fLengthB},
    {Box::IDC_LENGTH_C, "C:", &Box::m_fLengthC},
};

using Cone = CConstructConeDlg;
constexpr FieldSpec<Cone> ConeFields[] = {
    {Cone::IDC_BASE_X, "X:", &Cone::m_fBaseX}, {Cone::IDC_BASE_Y, "Y:", &Cone::m_fBaseY},
    {Cone::IDC_BASE_Z, "Z:", &Cone::m_fBaseZ}, {Cone::IDC_BASE_RADIUS, "Radius:", &Cone::m_fBaseRadius},
    {Cone::IDC_TOP_X, "X:", &Cone::m_fTopX},   {Cone::IDC_TOP_Y, "Y:", &Cone::m_fTopY},
    {Cone::IDC_TOP_Z, "Z:", &Cone::m_fTopZ},   {Cone::IDC_TOP_RADIUS, "Radius:", &Cone::m_fTopRadius},
};

using Quadric = CConstructQuadricDlg;
// A new value needs an id, a member and a row here; Build and Read then pick it up without further
// change.
constexpr FieldSpec<Quadric> QuadricFields[] = {
    {Quadric::IDC_CENTER_X, "X:", &Quadric::m_fCenterX},
    {Quadric::IDC_CENTER_Y, "Y:", &Quadric::m_fCenterY},
    {Quadric::IDC_CENTER_Z, "Z:", &Quadric::m_fCenterZ},
    {Quadric::IDC_NORMAL_X, "X:", &Quadric::m_fNormalX},
    {Quadric::IDC_NORMAL_Y, "Y:", &Quadric::m_fNormalY},
    {Quadric::IDC_NORMAL_Z, "Z:", &Quadric::m_fNormalZ},
    {Quadric::IDC_LENGTH_X, "X:", &Quadric::m_fLengthX},
    {Quadric::IDC_LENGTH_Y, "Y:", &Quadric::m_fLengthY},
    {Quadric::IDC_A, "A:", &Quadric::m_fA},
    {Quadric::IDC_B, "B:", &Quadric::m_fB},
    {Quadric::IDC_C, "C:", &Quadric::m_fC},
    {Quadric::IDC_D, "D:", &Quadric::m_fD},
    {Quadric::IDC_E, "E:", &Quadric::m_fE},
};

using Sphere = CConstructSphereDlg;
constexpr FieldSpec<Sphere> SphereFields[] = {
    {Sphere::IDC_CENTER_X, "X:", &Sphere::m_fCenterX},
    {Sphere::IDC_CENTER_Y, "Y:", &Sphere::m_fCenterY},
    {Sphere::IDC_CENTER_Z, "Z:", &Sphere::m_fCenterZ},
    {Sphere::IDC_RADIUS, "Radius:", &Sphere::m_fRadius},
};

}   // namespace

// The type is given explicitly because a plain array does not let the compiler deduce the span's
// element type; with Box named, the array converts to the span.
DialogModel CConstructBoxDlg::MakeModel() const { return Build<Box>(*this, "Construct Box", BoxFields); }
void CConstructBoxDlg::ReadModel(const DialogModel& model) { Read<Box>(*this, model, BoxFields); }
int CConstructBoxDlg::DoModal() { return Run(*this); }

DialogModel CConstructConeDlg::MakeModel() const { return Build<Cone>(*this, "Construct Cone", ConeFields); }
void CConstructConeDlg::ReadModel(const DialogModel& model) { Read<Cone>(*this, model, ConeFields); }
int CConstructConeDlg::DoModal() { return Run(*this); }

DialogModel CConstructQuadricDlg::MakeModel() const
{
    return Build<Quadric>(*this, "Construct Quadric", QuadricFields);
}
void CConstructQuadricDlg::ReadModel(const DialogModel& model) { Read<Quadric>(*this, model, QuadricFields); }
int CConstructQuadricDlg::DoModal() { return Run(*this); }

DialogModel CConstructSphereDlg::MakeModel() const { return Build<Sphere>(*this, "Construct Sphere", SphereFields); }
void CConstructSphereDlg::ReadModel(const DialogModel& model) { Read<Sphere>(*this, model, SphereFields); }
int CConstructSphereDlg::DoModal() { return Run(*this); }
