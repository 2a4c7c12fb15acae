/*
 * Carries nine values between the application settings, the dialog's members and the dialog model.
 * One table of member pointers serves the copying in both directions and the lookup by control id,
 * while the header's Fields table sets the order and kind of the fields in the model. Both tables
 * have to list the same ids with the same kind. RunVelkorOptions ties the steps together: copy in,
 * run, copy back on OK.
 */
#include "scanners/velkor/CRivIROOptionsDlg.h"

#include "platform/ModelDialog.h"

namespace {

using Settings = CORVASettings::RivIROSettings;

// Each control's member of the dialog and the setting it edits; one of the
// integer and the float pair is set.
struct Binding {
    int id;
    int32_t CRivIROOptionsDlg::*intMember;
    int Settings::*intSetting;
    float CRivIROOptionsDlg::*floatMember;
    float Settings::*floatSetting;
};

using D = CRivIROOptionsDlg;
// A new setting needs a row here and one in Fields. A row sets either the integer pair or the
// float pair, and the other two pointers stay null.
constexpr Binding Bindings[] = {
    {D::IDC_RESOLUTION, nullptr, nullptr, &D::m_fResolution, &Settings::m_fResolution},
    {D::IDC_WIDTH, &D::m_nWidth, &Settings::m_nWidth, nullptr, nullptr},
    {D::IDC_HEIGHT, &D::m_nHeight, &Settings::m_nHeight, nullptr, nullptr},
    {D::IDC_BFILTER, &D::m_nBFilter, &Settings::m_nBFilter, nullptr, nullptr},
    {D::IDC_BWIDTH, &D::m_nBWidth, &Settings::m_nBWidth, nullptr, nullptr},
    {D::IDC_CYL_RAD, nullptr, nullptr, &D::m_fCylRad, &Settings::m_fCylRad},
    {D::IDC_ROT_CYL_RAD, nullptr, nullptr, &D::m_fRotCylRad, &Settings::m_fRotCylRad},
    {D::IDC_DELTA_X, nullptr, nullptr, &D::m_fDeltaX, &Settings::m_fDeltaX},
    {D::IDC_DELTA_Y, nullptr, nullptr, &D::m_fDeltaY, &Settings::m_fDeltaY},
};

const Binding* BindingOf(int id)
{
    for (const Binding& b : Bindings)
        if (b.id == id)
            return &b;
    return nullptr;
}

}   // namespace

CRivIROOptionsDlg::CRivIROOptionsDlg() {}

CRivIROOptionsDlg::~CRivIROOptionsDlg() {}

void CRivIROOptionsDlg::CopyFrom(const CORVASettings::RivIROSettings& s)
{
    for (const Binding& b : Bindings) {
        // The member pointer alone decides the kind, so a row without an integer member must have
        // both float pointers set.
        if (b.intMember)
            this->*b.intMember = s.*b.intSetting;
        else
            this->*b.floatMember = s.*b.floatSetting;
    }
}

void CRivIROOptionsDlg::CopyTo(CORVASettings::RivIROSettings& s) const
{
    for (const Binding& b : Bindings) {
        if (b.intMember)
            s.*b.intSetting = this->*b.intMember;
        else
            s.*b.floatSetting = this->*b.floatMember;
    }
}

const int32_t* CRivIROOptionsDlg::IntMember(int id) const
{
    const Binding* b = BindingOf(id);
    // An id of the other kind gives null too: IntMember(IDC_RESOLUTION) finds its row, but that
    // row has only a float member.
    return b && b->intMember ? &(this->*b->intMember) : nullptr;
}

const float* CRivIROOptionsDlg::FloatMember(int id) const
{
    const Binding* b = BindingOf(id);
    return b && b->floatMember ? &(this->*b->floatMember) : nullptr;
}

int32_t* CRivIROOptionsDlg::IntMember(int id)
{
    const Binding* b = BindingOf(id);
    return b && b->intMember ? &(this->*b->intMember) : nullptr;
}

float* CRivIROOptionsDlg::FloatMember(int id)
{
    const Binding* b = BindingOf(id);
    return b && b->floatMember ? &(this->*b->floatMember) : nullptr;
}

orvena::platform::DialogModel CRivIROOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    // The lookups are dereferenced without a test, which relies on isFloat agreeing with the pair
    // set in Bindings.
    for (const FieldSpec& f : Fields) {
        if (f.isFloat)
            model.AddFloat(f.id, f.label, *FloatMember(f.id));
        else
            model.AddInt(f.id, f.label, *IntMember(f.id));
    }
    return model;
}

void CRivIROOptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Overwrites all nine members with the model's values, by the same ids that MakeModel used.
    for (const FieldSpec& f : Fields) {
        if (f.isFloat)
            *FloatMember(f.id) = static_cast<float>(model.GetFloat(f.id));
        else
            *IntMember(f.id) = model.GetInt(f.id);
    }
}

bool CRivIROOptionsDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

namespace orvena::scanners {

bool RunVelkorOptions(CORVASettings::RivIROSettings& settings)
{
    CRivIROOptionsDlg dlg;
    dlg.CopyFrom(settings);
    // On Cancel the settings are not touched, since only CopyTo writes to them.
    if (!dlg.DoModal())
        return false;
    dlg.CopyTo(settings);
    return true;
}

}   // namespace orvena::scanners
