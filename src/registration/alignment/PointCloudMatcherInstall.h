#pragma once
// The OK of "Match Pointclouds" (template 186) runs the matching library's
// multi-cloud matcher: InstallPointCloudMatcher puts CKP_PointCloudMatcher's
// MatchClouds into the dialog's slot (CPointCloudMatchDlg::SetMatcher) at
// start-up. Each OK matches with a matcher of its own on the current
// document.

namespace orvena::registration {

void InstallPointCloudMatcher();

}   // namespace orvena::registration
