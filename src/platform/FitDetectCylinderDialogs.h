#pragma once
// Template and control ids of "Automated Cylinder Detection" (template 276,
// CFitDetectCylinderDlg), shared by its Qt-free model and its Qt form.

namespace orvena::platform::dlg {

constexpr int FitDetectCylinderTemplate = 276;
constexpr int FitDetectCylinderSearchRadius = 1259;   // edit, float: factor x average point distance

}   // namespace orvena::platform::dlg
