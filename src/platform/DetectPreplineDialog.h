#pragma once
// Template and control ids of "Detect Prepline" (template 203,
// CDetectPreplineDlg), shared by its Qt-free model and its Qt form.

namespace orvena::platform::dlg {

constexpr int DetectPreplineTemplate = 203;
constexpr int DetectPreplineNeighbourhood = 1086;    // edit, float: times the average point distance
constexpr int DetectPreplineZCutHeight = 1088;       // edit, float: share of the z extent
constexpr int DetectPreplineBoxSizeAverage = 1089;   // edit, float: times the average point distance
constexpr int DetectPreplineSections = 1090;         // edit, integer
constexpr int DetectPreplineSeparation = 1091;       // edit, float: times the average point distance
constexpr int DetectPreplineBoxSizeApprox = 1092;    // edit, float: times the average point distance
constexpr int DetectPreplineUseAllPoints = 1131;     // check, always disabled

}   // namespace orvena::platform::dlg
