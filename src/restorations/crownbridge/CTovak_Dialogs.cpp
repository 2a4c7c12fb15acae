/*
 * Moves the values of four modal forms between plain members and a DialogModel. MakeModel writes
 * the members into fields with ids, and ReadModel fetches them by the same ids, so the two
 * functions of a class must be changed together. DoModal hands the dialog object itself to the
 * shared runner. The options form can also copy its values from and to a settings record.
 */
#include "restorations/crownbridge/CTovak_Dialogs.h"

#include <cstdio>

#include "platform/ModelDialog.h"

using orvena::platform::DialogModel;

// Gives each component eight decimals: (0, 0.5, -1) becomes "0.00000000 / 0.50000000 /
// -1.00000000". Unit vectors need at most 39 characters; components near the float limit would
// exceed the buffer, and snprintf would then cut the text but still terminate it.
std::string FormatToothAxis(const float axis[3])
{
    char text[128];
    std::snprintf(text, sizeof text, "%.8f / %.8f / %.8f", static_cast<double>(axis[0]), static_cast<double>(axis[1]),
                  static_cast<double>(axis[2]));
    return text;
}

namespace {

// An axis shown beside the values: part of the model so that the form shows
// it, never read back.
void AddAxisText(DialogModel& model, int id, const char* label, const std::string& text)
{
    // AddText returns the field it added, which is disabled at once so that the user cannot edit
    // the axis.
    model.AddText(id, label, text).enabled = false;
}

// The texts come back as they went in; read so that a form made from the
// model shows them.
template <class Dialog>
void ReadAxisTexts(const DialogModel& model, Dialog& dialog)
{
    // Works for a dialog class that has these three ids and three string members, so a renamed
    // member must be renamed in both classes that use it.
    dialog.m_strOcclusalAxis = model.GetText(Dialog::IDC_OCCLUSAL_AXIS);
    dialog.m_strBuccalAxis = model.GetText(Dialog::IDC_BUCCAL_AXIS);
    dialog.m_strMesialAxis = model.GetText(Dialog::IDC_MESIAL_AXIS);
}

}   // namespace

// ---- Options ---------------------------------------------------------------

CTovak_OptionsDlg::CTovak_OptionsDlg() {}

CTovak_OptionsDlg::~CTovak_OptionsDlg() {}

// Mirrors CopyTo field by field; a setting added to one must be added to the other, or it is lost
// on the way in or out.
void CTovak_OptionsDlg::CopyFrom(const CORVASettings::TovakSettings& s)
{
    m_fNBHoodSmoothFR = s.m_fNBHoodSmoothFR;
    m_nIterSmoothFR = s.m_nIterSmoothFR;
    m_nTypeSmoothFR = s.m_nTypeSmoothFR;
    m_fMaxDist = s.m_fMaxDist;
}

void CTovak_OptionsDlg::CopyTo(CORVASettings::TovakSettings& s) const
{
    s.m_fNBHoodSmoothFR = m_fNBHoodSmoothFR;
    s.m_nIterSmoothFR = m_nIterSmoothFR;
    s.m_nTypeSmoothFR = m_nTypeSmoothFR;
    s.m_fMaxDist = m_fMaxDist;
}

DialogModel CTovak_OptionsDlg::MakeModel() const
{
    DialogModel model(IDD, Title);
    model.AddFloat(IDC_NBHOOD, "Neighborhood:", m_fNBHoodSmoothFR);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterSmoothFR);
    // The integer type is shown as a check box, and ReadModel turns the box back into 0 or 1. A
    // stored 2 would thus appear ticked and come back as 1.
    model.AddBool(IDC_MAX_AVERAGING, "Max. Averaging:", m_nTypeSmoothFR != 0);
    model.AddFloat(IDC_MAX_DIST, "Max. Distance:", m_fMaxDist);
    return model;
}

void CTovak_OptionsDlg::ReadModel(const DialogModel& model)
{
    m_fNBHoodSmoothFR = static_cast<float>(model.GetFloat(IDC_NBHOOD));
    m_nIterSmoothFR = model.GetInt(IDC_ITERATIONS);
    m_nTypeSmoothFR = model.GetBool(IDC_MAX_AVERAGING) ? 1 : 0;
    m_fMaxDist = static_cast<float>(model.GetFloat(IDC_MAX_DIST));
}

// Passes this object, not a copy, so that values read from the form can land in its own members.
bool CTovak_OptionsDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

// ---- Fully Reduced Coping --------------------------------------------------

CTovak_FullyRedCopingDlg::CTovak_FullyRedCopingDlg() {}

CTovak_FullyRedCopingDlg::~CTovak_FullyRedCopingDlg() {}

DialogModel CTovak_FullyRedCopingDlg::MakeModel() const
{
    DialogModel model(IDD, Title);
    model.AddFloat(IDC_MESIAL, "Mesial:", m_fMesial);
    model.AddFloat(IDC_ORAL, "Oral:", m_fOral);
    model.AddFloat(IDC_OCCLUSAL, "Occlusal:", m_fOcclusal);
    model.AddFloat(IDC_DISTAL, "Distal:", m_fDistal);
    model.AddFloat(IDC_BUCCAL, "Buccal:", m_fBuccal);
    model.AddFloat(IDC_APICAL, "Apical:", m_fApical);
    // "Occlusal:" and "Buccal:" now label both a number and an axis text; only the ids tell them
    // apart, so ReadModel must not mix them up.
    AddAxisText(model, IDC_OCCLUSAL_AXIS, "Occlusal:", m_strOcclusalAxis);
    AddAxisText(model, IDC_BUCCAL_AXIS, "Buccal:", m_strBuccalAxis);
    AddAxisText(model, IDC_MESIAL_AXIS, "Mesial:", m_strMesialAxis);
    return model;
}

void CTovak_FullyRedCopingDlg::ReadModel(const DialogModel& model)
{
    m_fMesial = static_cast<float>(model.GetFloat(IDC_MESIAL));
    m_fOral = static_cast<float>(model.GetFloat(IDC_ORAL));
    m_fOcclusal = static_cast<float>(model.GetFloat(IDC_OCCLUSAL));
    m_fDistal = static_cast<float>(model.GetFloat(IDC_DISTAL));
    m_fBuccal = static_cast<float>(model.GetFloat(IDC_BUCCAL));
    m_fApical = static_cast<float>(model.GetFloat(IDC_APICAL));
    // The template argument is deduced from this object, which selects the axis ids of this class.
    ReadAxisTexts(model, *this);
}

bool CTovak_FullyRedCopingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

// ---- Partly Reduced Coping -------------------------------------------------

CTovak_PartlyRedCopingDlg::CTovak_PartlyRedCopingDlg() {}

CTovak_PartlyRedCopingDlg::~CTovak_PartlyRedCopingDlg() {}

DialogModel CTovak_PartlyRedCopingDlg::MakeModel() const
{
    DialogModel model(IDD, Title);
    model.AddFloat(IDC_DISTANCE, "Reduction Distance:", m_fDistance);
    return model;
}

void CTovak_PartlyRedCopingDlg::ReadModel(const DialogModel& model)
{
    // The distance is taken as the model returns it, with no range check at this point.
    m_fDistance = static_cast<float>(model.GetFloat(IDC_DISTANCE));
}

bool CTovak_PartlyRedCopingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

// ---- Find Reduction Area ---------------------------------------------------

CTovak_FindRedAreaDlg::CTovak_FindRedAreaDlg() {}

CTovak_FindRedAreaDlg::~CTovak_FindRedAreaDlg() {}

DialogModel CTovak_FindRedAreaDlg::MakeModel() const
{
    DialogModel model(IDD, Title);
    model.AddFloat(IDC_HORIZONTAL, "Horizontal:", m_fHorizontal);
    model.AddFloat(IDC_VERTICAL, "Vertical:", m_fVertical);
    AddAxisText(model, IDC_OCCLUSAL_AXIS, "Occlusal:", m_strOcclusalAxis);
    AddAxisText(model, IDC_BUCCAL_AXIS, "Buccal:", m_strBuccalAxis);
    AddAxisText(model, IDC_MESIAL_AXIS, "Mesial:", m_strMesialAxis);
    return model;
}

void CTovak_FindRedAreaDlg::ReadModel(const DialogModel& model)
{
    // Unlike the whole-degree angles of CTovak_AngleDlg, these are floats and keep their
    // fractions; they are not clamped here.
    m_fHorizontal = static_cast<float>(model.GetFloat(IDC_HORIZONTAL));
    m_fVertical = static_cast<float>(model.GetFloat(IDC_VERTICAL));
    ReadAxisTexts(model, *this);
}

bool CTovak_FindRedAreaDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }

namespace orvena::restorations {

bool RunTovakOptions(CORVASettings::TovakSettings& settings)
{
    // The settings go in by reference, so the helper can write to the caller's record; its bool is
    // passed on unchanged.
    return orvena::platform::RunSettingsDialog<CTovak_OptionsDlg>(settings);
}

}   // namespace orvena::restorations
