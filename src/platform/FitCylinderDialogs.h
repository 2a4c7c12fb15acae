#pragma once
// Template and control ids of "Fit Cylinder" (template 298, CFCRadSegDlg,
// the older Fit Cylinder command's dialog), shared by its Qt-free model and
// its Qt form.

namespace orvena::platform::dlg {

constexpr int FCRadSegTemplate = 298;
constexpr int FCRadSegRadialSegmentation = 1260;   // check "Radial segmentation"

}   // namespace orvena::platform::dlg
