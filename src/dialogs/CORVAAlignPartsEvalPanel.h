#pragma once
// The Qt window of the jaw alignment's pair report (CORVAAlignPartsEvalDlg,
// template 198): a resizable dialog with one read-only text control (1124)
// that stretches with the window, placed so that its right edge lies on the
// main window's right edge and its bottom edge on the active view's bottom
// edge; the keyboard focus goes back to the view. Escape or the close box
// closes the report, which then deletes itself.

namespace orvena::dialogs {

// Installs the window factory of the report.
void RegisterAlignPartsEvalPanel();

}   // namespace orvena::dialogs
