#pragma once
// Template and control ids of the dialogs the document opens through the
// platform's UI service; the Qt side binds its widgets to them and tests
// script them.

namespace orvena::document::dlg {

// Object selection (CObjectSelectionDlg, CObjectSelectionSinDlg): several
// objects, exactly one.
constexpr int ObjectSelectionTemplate = 324;
constexpr int ObjectSelectionSinTemplate = 398;
// The modal object chooser (Ui().ChooseObjects).
constexpr int ChooseObjTemplate = 135;
// "Set Pixelsize" (Ui().RunDialog): one whole number from 1 to 10 behind the
// slider 1067 and the edit field 1017; every change is applied at once.
constexpr int PixelSizeTemplate = 328;
constexpr int PixelSizeSlider = 1067;
constexpr int PixelSizeEdit = 1017;

}   // namespace orvena::document::dlg
