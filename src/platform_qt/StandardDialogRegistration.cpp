// The standard input dialogs behind the Qt-free requests of
// platform/StandardDialogs.h: each factory copies the model into the
// dialog's members, runs it and copies the members back after OK.

#include "platform/StandardDialogs.h"
#include "platform_qt/CClipMeshDlg.h"
#include "platform_qt/CDelaunayForm.h"
#include "platform_qt/CDoubleParamDlg.h"
#include "platform_qt/CKODDlg.h"
#include "platform_qt/CORVAAddNoiseDlg.h"
#include "platform_qt/CPreProcessPixelArrayDlg.h"
#include "platform_qt/CQRXSmoothingForm.h"
#include "platform_qt/CRemoveSkinnyTrisDlg.h"
#include "platform_qt/CRenameObjDlg.h"
#include "platform_qt/CSingleParamInputDlg.h"
#include "platform_qt/CSortObjDlg.h"
#include "platform_qt/CStringInputDlg.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::ui {

using platform::DialogModel;
namespace dlg = platform::dlg;

// The factories share one contract: the form lives on the stack for a single run, a result other
// than IDOK returns false with the model untouched, and true means the edited fields have been
// stored. Checks travel as 0 or 1 and are stored back as "not 0". Decimal values are cast to float
// on the way in, so even a number the user leaves alone comes back with no more than float
// precision.
void RegisterStandardDialogs()
{
    RegisterDialog(dlg::SingleParamTemplate, [](DialogModel& m, QWidget* parent) {
        CSingleParamInputDlg d(parent);
        d.title = m.Title();
        d.labelText = m.Field(dlg::SingleParamValue).label;
        // The unit is optional in the model; without the field the form gets an empty text.
        d.unitText = m.Has(dlg::SingleParamUnit) ? m.GetText(dlg::SingleParamUnit) : std::string();
        d.value = static_cast<float>(m.GetFloat(dlg::SingleParamValue));
        // The conditional covers the whole "Has and GetBool" test, so a model without the check
        // counts as unchecked and GetBool is not called for a missing field.
        d.keepOldData = m.Has(dlg::SingleParamKeepOldData) && m.GetBool(dlg::SingleParamKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::SingleParamValue, d.value);
        // Written only if the model has the field, matching the read above. Title, label and unit
        // are input only and do not go back.
        if (m.Has(dlg::SingleParamKeepOldData))
            m.SetBool(dlg::SingleParamKeepOldData, d.keepOldData != 0);
        return true;
    });
    RegisterDialog(dlg::KeepOldDataTemplate, [](DialogModel& m, QWidget* parent) {
        CKODDlg d(parent);
        d.title = m.Title();
        // Read without asking Has: a model for this template has to contain the check, as it is
        // the one thing the dialog edits.
        d.keepOldData = m.GetBool(dlg::KeepOldDataCheck) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(dlg::KeepOldDataCheck, d.keepOldData != 0);
        return true;
    });
    // The two-value counterpart of the single-value dialog. Each unit may be missing on its own,
    // but both values and the keep-old-data check are accessed unconditionally, so the model must
    // contain them.
    RegisterDialog(dlg::DoubleParamTemplate, [](DialogModel& m, QWidget* parent) {
        CDoubleParamDlg d(parent);
        d.title = m.Title();
        d.firstLabel = m.Field(dlg::DoubleParamFirstValue).label;
        d.secondLabel = m.Field(dlg::DoubleParamSecondValue).label;
        d.firstUnit = m.Has(dlg::DoubleParamFirstUnit) ? m.GetText(dlg::DoubleParamFirstUnit) : std::string();
        d.secondUnit = m.Has(dlg::DoubleParamSecondUnit) ? m.GetText(dlg::DoubleParamSecondUnit) : std::string();
        d.first = static_cast<float>(m.GetFloat(dlg::DoubleParamFirstValue));
        d.second = static_cast<float>(m.GetFloat(dlg::DoubleParamSecondValue));
        d.keepOldData = m.GetBool(dlg::DoubleParamKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::DoubleParamFirstValue, d.first);
        m.SetFloat(dlg::DoubleParamSecondValue, d.second);
        m.SetBool(dlg::DoubleParamKeepOldData, d.keepOldData != 0);
        return true;
    });
    // Only the two limits and the check are handed over; the model's title is not used, so setting
    // one has no effect on this form.
    RegisterDialog(dlg::RemoveSkinnyTrisTemplate, [](DialogModel& m, QWidget* parent) {
        CRemoveSkinnyTrisDlg d(parent);
        d.minEdgeLength = static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisEdgeLength));
        d.minAltitude = static_cast<float>(m.GetFloat(dlg::RemoveSkinnyTrisAltitude));
        d.keepOldData = m.GetBool(dlg::RemoveSkinnyTrisKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(dlg::RemoveSkinnyTrisEdgeLength, d.minEdgeLength);
        m.SetFloat(dlg::RemoveSkinnyTrisAltitude, d.minAltitude);
        m.SetBool(dlg::RemoveSkinnyTrisKeepOldData, d.keepOldData != 0);
        return true;
    });
    RegisterDialog(dlg::PreProcessPixelArrayTemplate, [](DialogModel& m, QWidget* parent) {
        CPreProcessPixelArrayDlg d(parent);
        // These two are whole numbers and pass without a cast. No range is checked in the factory;
        // what the form holds after OK is what the model gets.
        d.smoothingMask = m.GetInt(dlg::PreProcessPixelArraySmoothingMask);
        d.skipPixels = m.GetInt(dlg::PreProcessPixelArraySkipPixels);
        d.keepOldData = m.GetBool(dlg::PreProcessPixelArrayKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(dlg::PreProcessPixelArraySmoothingMask, d.smoothingMask);
        m.SetInt(dlg::PreProcessPixelArraySkipPixels, d.skipPixels);
        m.SetBool(dlg::PreProcessPixelArrayKeepOldData, d.keepOldData != 0);
        return true;
    });
    RegisterDialog(dlg::RenameObjTemplate, [](DialogModel& m, QWidget* parent) {
        CRenameObjDlg d(parent);
        d.name = m.GetText(dlg::RenameObjName);
        d.attribute = m.GetText(dlg::RenameObjAttribute);
        if (d.DoModal() != IDOK)
            return false;
        // Both texts are stored after OK, even if only one was edited; a caller that needs to know
        // what changed has to compare them with its old values.
        m.SetText(dlg::RenameObjName, d.name);
        m.SetText(dlg::RenameObjAttribute, d.attribute);
        return true;
    });
    RegisterDialog(dlg::StringInputTemplate, [](DialogModel& m, QWidget* parent) {
        CStringInputDlg d(parent);
        d.text = m.GetText(dlg::StringInputText);
        if (d.DoModal() != IDOK)
            return false;
        // An empty text is stored like any other. Callers tell it from a cancel by the result,
        // which is true here.
        m.SetText(dlg::StringInputText, d.text);
        return true;
    });
    RegisterDialog(dlg::SortObjTemplate, [](DialogModel& m, QWidget* parent) {
        CSortObjDlg d(parent);
        d.maxDistance = static_cast<float>(m.GetFloat(dlg::SortObjMaxDistance));
        d.useAllPoints = m.GetBool(dlg::SortObjUseAllPoints) ? 1 : 0;
        d.gridSize = static_cast<float>(m.GetFloat(dlg::SortObjGridSize));
        if (d.DoModal() != IDOK)
            return false;
        // All three fields go back whatever the state of useAllPoints; the factory does not tie
        // the distance or the grid size to it.
        m.SetFloat(dlg::SortObjMaxDistance, d.maxDistance);
        m.SetBool(dlg::SortObjUseAllPoints, d.useAllPoints != 0);
        m.SetFloat(dlg::SortObjGridSize, d.gridSize);
        return true;
    });
    // These add further groups of dialogs, so that one call of RegisterStandardDialogs registers
    // them as well.
    RegisterFitCurveDialogs();
    RegisterAnalysisDialogs();
    RegisterStitchDialogs();
    RegisterDialog(dlg::ClipMeshTemplate, [](DialogModel& m, QWidget* parent) {
        CClipMeshDlg d(parent);
        // Pairs form members with model fields by position, so both arrays must keep the same
        // order: index 3 is normalX here and ClipMeshNormalX below. A swapped entry would still
        // compile and exchange two values unnoticed.
        float* const members[6] = {&d.centerX, &d.centerY, &d.centerZ, &d.normalX, &d.normalY, &d.normalZ};
        const int ids[6] = {dlg::ClipMeshCenterX, dlg::ClipMeshCenterY, dlg::ClipMeshCenterZ,
                            dlg::ClipMeshNormalX, dlg::ClipMeshNormalY, dlg::ClipMeshNormalZ};
        for (int k = 0; k < 6; ++k)
            *members[k] = static_cast<float>(m.GetFloat(ids[k]));
        if (d.DoModal() != IDOK)
            return false;
        // The pointers refer to the form's members themselves, so this loop reads the values as
        // they stand after the dialog, not those copied in before.
        for (int k = 0; k < 6; ++k)
            m.SetFloat(ids[k], *members[k]);
        return true;
    });
    RegisterDialog(dlg::DelaunayTemplate, [](DialogModel& m, QWidget* parent) {
        CDelaunayForm d(parent);
        // The choice is addressed through the single id DelaunayMaxMinAngle, both here and when it
        // is stored; the other method has no field access of its own.
        d.method = m.GetChoice(dlg::DelaunayMaxMinAngle);
        d.keepOldData = m.GetBool(dlg::DelaunayKeepOldData) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetChoice(dlg::DelaunayMaxMinAngle, d.method);
        m.SetBool(dlg::DelaunayKeepOldData, d.keepOldData != 0);
        return true;
    });
    // The noise dialog of the edit functions.
    RegisterDialog(dlg::AddNoiseTemplate, [](DialogModel& m, QWidget* parent) {
        CORVAAddNoiseDlg d(parent);
        d.keepOldData = m.GetBool(dlg::AddNoiseKeepOldData) ? 1 : 0;
        // The axes are three independent checks. Any combination is passed on, including none, so
        // the caller has to cope with a model in which no axis is selected.
        d.axisX = m.GetBool(dlg::AddNoiseX) ? 1 : 0;
        d.axisY = m.GetBool(dlg::AddNoiseY) ? 1 : 0;
        d.axisZ = m.GetBool(dlg::AddNoiseZ) ? 1 : 0;
        d.distance = static_cast<float>(m.GetFloat(dlg::AddNoiseDistance));
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(dlg::AddNoiseKeepOldData, d.keepOldData != 0);
        m.SetBool(dlg::AddNoiseX, d.axisX != 0);
        m.SetBool(dlg::AddNoiseY, d.axisY != 0);
        m.SetBool(dlg::AddNoiseZ, d.axisZ != 0);
        m.SetFloat(dlg::AddNoiseDistance, d.distance);
        return true;
    });
    // "Smooth Cloud", the cloud smoothing with a limit.
    RegisterDialog(CQRXSmoothingDlg::IDD, [](DialogModel& m, QWidget* parent) {
        // The field ids come from CQRXSmoothingDlg, while the window is the separate class
        // CQRXSmoothingForm; a new field needs an id in the former and a member in the latter.
        CQRXSmoothingForm d(parent);
        d.searchRadius = static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS));
        d.iterations = m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS);
        d.limit = static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_LIMIT));
        d.keepOldData = m.GetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetInt(CQRXSmoothingDlg::IDC_ITERATIONS, d.iterations);
        m.SetFloat(CQRXSmoothingDlg::IDC_LIMIT, d.limit);
        m.SetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::ui
