/*
 * Moves the range-scan settings between the settings record, the dialog's members and a
 * DialogModel. CopyFrom and CopyTo exchange record and members; MakeModel and ReadModel walk the
 * Fields table and exchange members and model. For numbers and check boxes they find the member
 * through IntMember and FloatMember, keyed by control id. A new setting therefore needs a table
 * row, a lookup case for its kind and a line in both copy methods.
 */
#include "scanners/range/CQRXOptionsDlg.h"

#include <iterator>

#include "platform/ModelDialog.h"

CQRXOptionsDlg::CQRXOptionsDlg() {}

CQRXOptionsDlg::~CQRXOptionsDlg() {}

// Values are taken over unchecked. A field missing here but present in CopyTo would put its
// constructed 0 into the settings on OK.
void CQRXOptionsDlg::CopyFrom(const CORVASettings::QRXSettings& s)
{
    m_nHeight = s.m_nHeight;
    m_nWidth = s.m_nWidth;
    m_nBorderFilter = s.m_nBorderFilter;
    m_fCylRad = s.m_fCylRad;
    m_fCylBottom = s.m_fCylBottom;
    m_nFastMatch = s.m_nFastMatch;
    m_fMergeRad = s.m_fMergeRad;
    m_nSmoothVal = s.m_nSmoothVal;
    m_nInterpol = s.m_nInterpol;
    m_nMeshRes = s.m_nMeshRes;
    m_fEnlargeHoles = s.m_fEnlargeHoles;
    m_fHoleSize = s.m_fHoleSize;
    m_fCldExpRes = s.m_fCldExpRes;
    m_nTiltMin = s.m_nTiltMin;
    m_nTiltMax = s.m_nTiltMax;
    m_nTiltDelta = s.m_nTiltDelta;
    m_nRotDelta = s.m_nRotDelta;
    m_nHitAngle = s.m_nHitAngle;
    m_fHoleMinSize = s.m_fHoleMinSize;
    m_fHoleMinHeight = s.m_fHoleMinHeight;
    m_fZSegmentation = s.m_fZSegmentation;
    m_fTolerance = s.m_fTolerance;
    m_fSearchDist = s.m_fSearchDist;
    m_strRefFileName = s.m_strRefFileName;
}

// Overwrites every setting of the record, so the members must have been filled by CopyFrom before.
void CQRXOptionsDlg::CopyTo(CORVASettings::QRXSettings& s) const
{
    s.m_nHeight = m_nHeight;
    s.m_nWidth = m_nWidth;
    s.m_nBorderFilter = m_nBorderFilter;
    s.m_fCylRad = m_fCylRad;
    s.m_fCylBottom = m_fCylBottom;
    s.m_nFastMatch = m_nFastMatch;
    s.m_fMergeRad = m_fMergeRad;
    s.m_nSmoothVal = m_nSmoothVal;
    s.m_nInterpol = m_nInterpol;
    s.m_nMeshRes = m_nMeshRes;
    s.m_fEnlargeHoles = m_fEnlargeHoles;
    s.m_fHoleSize = m_fHoleSize;
    s.m_fCldExpRes = m_fCldExpRes;
    s.m_nTiltMin = m_nTiltMin;
    s.m_nTiltMax = m_nTiltMax;
    s.m_nTiltDelta = m_nTiltDelta;
    s.m_nRotDelta = m_nRotDelta;
    s.m_nHitAngle = m_nHitAngle;
    s.m_fHoleMinSize = m_fHoleMinSize;
    s.m_fHoleMinHeight = m_fHoleMinHeight;
    s.m_fZSegmentation = m_fZSegmentation;
    s.m_fTolerance = m_fTolerance;
    s.m_fSearchDist = m_fSearchDist;
    s.m_strRefFileName = m_strRefFileName;
}

// MakeModel and ReadModel dereference the result without a test, so each Int or Check row of the
// table needs a case here. The mesh resolution is found too, though the model code goes to its
// member directly.
const int32_t* CQRXOptionsDlg::IntMember(int id) const
{
    switch (id) {
    case IDC_HEIGHT:
        return &m_nHeight;
    case IDC_WIDTH:
        return &m_nWidth;
    case IDC_BORDER_FILTER:
        return &m_nBorderFilter;
    case IDC_FAST_MATCH:
        return &m_nFastMatch;
    case IDC_SMOOTH_VAL:
        return &m_nSmoothVal;
    case IDC_INTERPOL:
        return &m_nInterpol;
    case IDC_MESH_RES:
        return &m_nMeshRes;
    case IDC_TILT_MIN:
        return &m_nTiltMin;
    case IDC_TILT_MAX:
        return &m_nTiltMax;
    case IDC_TILT_DELTA:
        return &m_nTiltDelta;
    case IDC_ROT_DELTA:
        return &m_nRotDelta;
    case IDC_HIT_ANGLE:
        return &m_nHitAngle;
    default:
        return nullptr;
    }
}

// The same rule holds for the Float rows: a row without a case here would make the model code
// dereference null.
const float* CQRXOptionsDlg::FloatMember(int id) const
{
    switch (id) {
    case IDC_CYL_RAD:
        return &m_fCylRad;
    case IDC_CYL_BOTTOM:
        return &m_fCylBottom;
    case IDC_MERGE_RAD:
        return &m_fMergeRad;
    case IDC_ENLARGE_HOLES:
        return &m_fEnlargeHoles;
    case IDC_HOLE_SIZE:
        return &m_fHoleSize;
    case IDC_CLD_EXP_RES:
        return &m_fCldExpRes;
    case IDC_HOLE_MIN_SIZE:
        return &m_fHoleMinSize;
    case IDC_HOLE_MIN_HEIGHT:
        return &m_fHoleMinHeight;
    case IDC_Z_SEGMENTATION:
        return &m_fZSegmentation;
    case IDC_TOLERANCE:
        return &m_fTolerance;
    case IDC_SEARCH_DIST:
        return &m_fSearchDist;
    default:
        return nullptr;
    }
}

int32_t* CQRXOptionsDlg::IntMember(int id)
{
    // The cast to const selects the const overload; without it the method would call itself
    // without end. Casting the const away again is allowed because the object is not const here.
    return const_cast<int32_t*>(static_cast<const CQRXOptionsDlg&>(*this).IntMember(id));
}

float* CQRXOptionsDlg::FloatMember(int id)
{
    return const_cast<float*>(static_cast<const CQRXOptionsDlg&>(*this).FloatMember(id));
}

orvena::platform::DialogModel CQRXOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    for (const FieldSpec& f : Fields) {
        switch (f.kind) {
        case Kind::Int:
            // Rows without a range carry 0 and 0 as bounds, which as a range would admit nothing
            // but 0. The flag therefore decides, not the bounds: "Height:" goes without limits,
            // "Smoothing:" with 0 to 10.
            if (f.ranged)
                model.AddInt(f.id, f.label, *IntMember(f.id), static_cast<int>(f.minimum), static_cast<int>(f.maximum));
            else
                model.AddInt(f.id, f.label, *IntMember(f.id));
            break;
        case Kind::Float:
            if (f.ranged)
                model.AddFloat(f.id, f.label, *FloatMember(f.id), f.minimum, f.maximum);
            else
                model.AddFloat(f.id, f.label, *FloatMember(f.id));
            break;
        case Kind::Check:
            model.AddBool(f.id, f.label, *IntMember(f.id) != 0);
            break;
        case Kind::List:
            // The choice is exchanged as a position in MeshResolutions, so reordering that list
            // changes the meaning of stored settings.
            model.AddChoice(f.id, f.label, {std::begin(MeshResolutions), std::end(MeshResolutions)}, m_nMeshRes);
            break;
        case Kind::Text:
            model.AddText(f.id, f.label, m_strRefFileName);
            break;
        }
    }
    return model;
}

// Assigns every field without checking ranges, so it expects a model that was built from the same
// table and accepted.
void CQRXOptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    for (const FieldSpec& f : Fields) {
        switch (f.kind) {
        case Kind::Int:
            *IntMember(f.id) = model.GetInt(f.id);
            break;
        case Kind::Float:
            *FloatMember(f.id) = static_cast<float>(model.GetFloat(f.id));
            break;
        // A check state is stored as 1 or 0, so another non-zero value, such as 2, comes back as
        // 1.
        case Kind::Check:
            *IntMember(f.id) = model.GetBool(f.id) ? 1 : 0;
            break;
        case Kind::List:
            m_nMeshRes = model.GetChoice(f.id);
            break;
        case Kind::Text:
            m_strRefFileName = model.GetText(f.id);
            break;
        }
    }
}

bool CQRXOptionsDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

namespace orvena::scanners {

bool RunQRXOptions(CORVASettings::QRXSettings& settings)
{
    return orvena::platform::RunSettingsDialog<CQRXOptionsDlg>(settings);
}

}   // namespace orvena::scanners
