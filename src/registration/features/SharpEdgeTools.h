#pragma once
// Start-up registration of the sharp-edge tools: installs the sharp-edge
// detection tool (CSharpEdgeDetectionDlg, on the first selected indexed
// cloud with a detector from the installed factory) and the kernel's
// sharp-edges tool (CSharpEdgesDlg) as the feature detection's tools, and
// binds the dispatcher's id 32971 ("Sharp edges") to
// the feature detection's command on the primary selection; the tool stays
// open and the case still ends with the view update. The detection tool opens only on an indexed point cloud and
// while a detector factory is installed; otherwise the command opens nothing.

namespace orvena::registration {

void RegisterSharpEdgeTools();

}   // namespace orvena::registration
