#include "scanners/velkor/CRivIROOptionsDlg.h"

#include "platform/ModelDialog.h"

CRivIROOptionsDlg::CRivIROOptionsDlg() {}

CRivIROOptionsDlg::~CRivIROOptionsDlg() {}

void CRivIROOptionsDlg::CopyFrom(const CORVASettings::RivIROSettings& s)
{
    m_fResolution = s.m_fResolution;
    m_nWidth = s.m_nWidth;
    m_nHeight = s.m_nHeight;
    m_nBFilter = s.m_nBFilter;
    m_nBWidth = s.m_nBWidth;
    m_fCylRad = s.m_fCylRad;
    m_fRotCylRad = s.m_fRotCylRad;
    m_fDeltaX = s.m_fDeltaX;
    m_fDeltaY = s.m_fDeltaY;
}

void CRivIROOptionsDlg::CopyTo(CORVASettings::RivIROSettings& s) const
{
    s.m_fResolution = m_fResolution;
    s.m_nWidth = m_nWidth;
    s.m_nHeight = m_nHeight;
    s.m_nBFilter = m_nBFilter;
    s.m_nBWidth = m_nBWidth;
    s.m_fCylRad = m_fCylRad;
    s.m_fRotCylRad = m_fRotCylRad;
    s.m_fDeltaX = m_fDeltaX;
    s.m_fDeltaY = m_fDeltaY;
}

const int32_t* CRivIROOptionsDlg::IntMember(int id) const
{
    switch (id) {
    case IDC_WIDTH:
        return &m_nWidth;
    case IDC_HEIGHT:
        return &m_nHeight;
    case IDC_BFILTER:
        return &m_nBFilter;
    case IDC_BWIDTH:
        return &m_nBWidth;
    default:
        return nullptr;
    }
}

const float* CRivIROOptionsDlg::FloatMember(int id) const
{
    switch (id) {
    case IDC_RESOLUTION:
        return &m_fResolution;
    case IDC_CYL_RAD:
        return &m_fCylRad;
    case IDC_ROT_CYL_RAD:
        return &m_fRotCylRad;
    case IDC_DELTA_X:
        return &m_fDeltaX;
    case IDC_DELTA_Y:
        return &m_fDeltaY;
    default:
        return nullptr;
    }
}

int32_t* CRivIROOptionsDlg::IntMember(int id)
{
    return const_cast<int32_t*>(static_cast<const CRivIROOptionsDlg&>(*this).IntMember(id));
}

float* CRivIROOptionsDlg::FloatMember(int id)
{
    return const_cast<float*>(static_cast<const CRivIROOptionsDlg&>(*this).FloatMember(id));
}

orvena::platform::DialogModel CRivIROOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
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
    if (!dlg.DoModal())
        return false;
    dlg.CopyTo(settings);
    return true;
}

}   // namespace orvena::scanners
