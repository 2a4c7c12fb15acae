#pragma once
// The window of the confidence display, template 353 "Display Confidence
// Values": the group "Color Plot Resolution" (slider 1068, edit 1140,
// "Pixel"), the colour bar painted from the tool's scale with its five
// labels below (1203 left to 1209 right, 7-point Arial), "Max. Value:" (1375)
// on the lower left, "Min. Value:" (1374) on the lower right, and "Close".
// The slider and the edits tell the tool when they move or lose the focus.

class QImage;

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildQRXConfValDisplayPanel();
// The colour bar, `width` x `height` pixels: the maximum's colour on the
// left, the minimum's on the right.
QImage QRXConfidenceBar(int width, int height);
// Adds the panel to the tools' window factory in place (call after
// RegisterToolPanels): template 353 gets it, every other template what the
// factory gave before.
void RegisterQRXConfValDisplayPanel();

}   // namespace orvena::dialogs
