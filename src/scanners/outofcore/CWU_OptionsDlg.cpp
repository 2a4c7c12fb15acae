/*
 * Translates the out-of-core settings into the values of a dialog and back. CopyFrom fills the
 * members, MakeModel puts them into a dialog model, ReadModel fetches the answers and CopyTo turns
 * them into settings again. The tables Fields, Checks and EnablePairs drive the model functions,
 * and IntMember and FloatMember link a control's id to its member. A new control therefore needs
 * its table entry and its case in the matching switch.
 */
#include "scanners/outofcore/CWU_OptionsDlg.h"

#include <cstdlib>

#include "platform/ModelDialog.h"

CWU_OptionsDlg::CWU_OptionsDlg() {}

CWU_OptionsDlg::~CWU_OptionsDlg() {}

// The radius and split limit are copied even when negative, so the disabled edit shows the stored
// number while its check box carries the meaning.
void CWU_OptionsDlg::CopyFrom(const CORVASettings::WUSettings& s)
{
    m_nBorderFilter = s.m_nBorderFilter;
    m_fConfFilter = s.m_fConfFilter;
    m_fCylBottom = s.m_fCylBottom;
    m_fCylRad = s.m_fCylRad;
    m_fMergeRad = s.m_fMergeRad;
    m_nSmoothVal = s.m_nSmoothVal;
    m_fCylTop = s.m_fCylTop;
    m_nIgnoreBottom = s.m_nDoCylBottom == 0 ? 1 : 0;
    m_nIgnoreRadius = s.m_fCylRad < 0.0f ? 1 : 0;
    m_nIgnoreTop = s.m_nDoCylTop == 0 ? 1 : 0;
    m_nSplitLimit = s.m_nSplitLimit;
    m_nUseQuadrics = s.m_nQuadFilter;
    m_nKeepLargest = s.m_nSplitLimit < 0 ? 1 : 0;
    m_nSkipVal = s.m_nSkipVal;
    m_fMaxFillArea = s.m_fMaxFillArea;
}

// Not an exact inverse of CopyFrom: a radius of -3 sets the check box and comes back as -1, and a
// flag of 5 comes back as 1. The bottom and top heights are stored even while ignored; just their
// flags switch the limits off. A negative radius left in the edit with a cleared check box still
// means "ignored" at the next CopyFrom.
void CWU_OptionsDlg::CopyTo(CORVASettings::WUSettings& s) const
{
    s.m_nBorderFilter = m_nBorderFilter;
    s.m_fConfFilter = m_fConfFilter;
    s.m_fCylBottom = m_fCylBottom;
    s.m_fCylTop = m_fCylTop;
    s.m_fMergeRad = m_fMergeRad;
    s.m_nSmoothVal = m_nSmoothVal;
    s.m_nSkipVal = m_nSkipVal;
    s.m_fMaxFillArea = m_fMaxFillArea;
    s.m_nDoCylBottom = m_nIgnoreBottom ? 0 : 1;
    s.m_nDoCylTop = m_nIgnoreTop ? 0 : 1;
    s.m_fCylRad = m_nIgnoreRadius ? -1.0f : m_fCylRad;
    s.m_nQuadFilter = m_nUseQuadrics;
    s.m_nSplitLimit = m_nKeepLargest ? -1 : m_nSplitLimit;
}

// MakeModel and ReadModel dereference the result unchecked, so each Int field and each check box
// in Fields must have a case here.
const int32_t* CWU_OptionsDlg::IntMember(int id) const
{
    switch (id) {
    case IDC_BORDER_FILTER:
        return &m_nBorderFilter;
    case IDC_SMOOTH_VAL:
        return &m_nSmoothVal;
    case IDC_SPLIT_LIMIT:
        return &m_nSplitLimit;
    case IDC_SKIP_VAL:
        return &m_nSkipVal;
    case IDC_IGNORE_BOTTOM:
        return &m_nIgnoreBottom;
    case IDC_IGNORE_RADIUS:
        return &m_nIgnoreRadius;
    case IDC_IGNORE_TOP:
        return &m_nIgnoreTop;
    case IDC_USE_QUADRICS:
        return &m_nUseQuadrics;
    case IDC_KEEP_LARGEST:
        return &m_nKeepLargest;
    default:
        return nullptr;
    }
}

const float* CWU_OptionsDlg::FloatMember(int id) const
{
    switch (id) {
    case IDC_CONF_FILTER:
        return &m_fConfFilter;
    case IDC_CYL_RAD:
        return &m_fCylRad;
    case IDC_CYL_BOTTOM:
        return &m_fCylBottom;
    case IDC_CYL_TOP:
        return &m_fCylTop;
    case IDC_MERGE_RAD:
        return &m_fMergeRad;
    case IDC_MAX_FILL_AREA:
        return &m_fMaxFillArea;
    default:
        return nullptr;
    }
}

int32_t* CWU_OptionsDlg::IntMember(int id)
{
    // The cast to const selects the const overload; without it the function would call itself
    // forever.
    return const_cast<int32_t*>(static_cast<const CWU_OptionsDlg&>(*this).IntMember(id));
}

float* CWU_OptionsDlg::FloatMember(int id)
{
    return const_cast<float*>(static_cast<const CWU_OptionsDlg&>(*this).FloatMember(id));
}

orvena::platform::DialogModel CWU_OptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    for (const FieldSpec& f : Fields) {
        if (f.kind == Kind::Float)
            model.AddFloat(f.id, f.label, *FloatMember(f.id));
        else if (f.id == IDC_BORDER_FILTER)
            model.AddInt(f.id, f.label, *IntMember(f.id), BorderFilterMin, BorderFilterMax);
        else
            model.AddInt(f.id, f.label, *IntMember(f.id));
        if (f.checkId)
            model.AddBool(f.checkId, f.checkCaption, *IntMember(f.checkId) != 0);
    }
    // Has to follow the loop, because the enable rule reads check boxes that the loop adds.
    UpdateControls(model);
    return model;
}

void CWU_OptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    for (const FieldSpec& f : Fields) {
        // The kind in Fields must agree with the member's type, as FloatMember returns null for
        // the id of an integer member.
        if (f.kind == Kind::Float)
            *FloatMember(f.id) = static_cast<float>(model.GetFloat(f.id));
        else
            *IntMember(f.id) = model.GetInt(f.id);
        if (f.checkId)
            *IntMember(f.checkId) = model.GetBool(f.checkId) ? 1 : 0;
    }
}

void CWU_OptionsDlg::UpdateControls(orvena::platform::DialogModel& model)
{
    for (const EnablePair& p : EnablePairs)
        model.Field(p.editId).enabled = !model.GetBool(p.checkId);
}

// Works on the model alone; the members change when ReadModel runs. The radius edit gets -1 with
// its check box set and is disabled, while the split limit gets 1000 with "Keep Largest" cleared
// and is enabled.
void CWU_OptionsDlg::OnDefaults(orvena::platform::DialogModel& model)
{
    for (const FieldSpec& f : Fields)
        model.SetFloat(f.id, std::strtod(f.defaultText, nullptr));
    for (int id : Checks)
        model.SetBool(id, DefaultCheck(id));
    UpdateControls(model);
}

bool CWU_OptionsDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

namespace orvena::scanners {

bool RunWUOptions(CORVASettings::WUSettings& settings)
{
    return orvena::platform::RunSettingsDialog<CWU_OptionsDlg>(settings);
}

}   // namespace orvena::scanners
