#pragma once
// What the two scan simulation tools (CORVAScanSimDlg, CIOScanSimDlg) share:
// the scanner frame as four corners, the drawing of the scans they hold and
// the hand-over of those scans to the document.
//
// User-interface thread only.

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"

class CORVADoc;
class CORVAObject;

namespace orvena::scanners::scansim {

constexpr const char* UndoLabel = "Scan Simulation";
constexpr const char* SimulatedStatus = "Simulated";
// The name of scan i: the source's name followed by this.
constexpr const char* ScanSuffixFormat = "_scan%02d";
constexpr const char* CancelText = "Abbrechen";
// String 129, shown when a tool opens; string 133, requested by the camera
// tool's overlay. Both go to status pane 1.
constexpr int PickHintString = 129;
constexpr const char* PickHintText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
constexpr int NavigationHintString = 133;
constexpr const char* NavigationHintText =
    "LMB to rotate base, RMB to move base, mouse wheel to zoom base, +SHIFT to transform view, ESC to abort";

using ScanList = std::vector<std::unique_ptr<CObjPtCloud>>;

// The corners centre - a·right - b·up, centre + a·right - b·up,
// centre + a·right + b·up, centre - a·right + b·up, into corners[12].
void ComputeFrameCorners(const float* centre, const float* right, const float* up, float a, float b, float* corners);

// Empties the frame cloud and adds the four corners of the width x height
// rectangle centred at the position in the plane of right and up, then
// recomputes its box.
void BuildFrame(CObjPtCloud& frame, const float* position, const float* right, const float* up, float width,
                float height);

// Every scan in white, the newest in green, each through its own drawing.
void DrawScans(const ScanList& scans);

// With `accepted` and at least one scan: one undo step "Scan Simulation", and
// scan i added with the source kept, named after the source with
// "_scan%02d", status "Simulated" and its own id as mosaic index. The list
// is emptied either way: the document owns the handed-over scans, the others
// are deleted. Without a document or a source nothing is handed over.
void HandOverScans(CORVADoc* doc, CORVAObject* source, bool accepted, ScanList& scans);

}   // namespace orvena::scanners::scansim
