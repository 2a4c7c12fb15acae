#pragma once
// Template and control ids of the analysis tools' parameter dialogs, shared
// by their Qt-free models and their Qt forms.

namespace orvena::platform::dlg {

// "Spider Curvature": the number of sections of the curvature estimate and
// their length in millimetres, both taken as typed (no range).
constexpr int SpiderCurvatureTemplate = 400;
constexpr int SpiderCurvatureSections = 1436;
constexpr int SpiderCurvatureLength = 1437;

}   // namespace orvena::platform::dlg
