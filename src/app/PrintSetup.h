#pragma once
// The printer defaults of the program: the default printer, landscape pages.
// Print Setup shows the page set-up dialog on them.

class QPrinter;
class QWidget;

namespace orvena::app {

bool PrintSetupAvailable();
void RunPrintSetup(QWidget* parent);
// The program's printer (landscape); null without print support.
QPrinter* DefaultPrinter();

}   // namespace orvena::app
