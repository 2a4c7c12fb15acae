#pragma once
// Which widget class shows a DialogModel: a factory per template id. The
// factory runs the dialog modally, reads the model into it before and back
// out of it after OK, and returns whether the user pressed OK. Template ids
// without a factory get the generic ModelDialog.

#include <functional>

#include "platform/DialogModel.h"

class QWidget;

namespace orvena::ui {

using DialogFactory = std::function<bool(platform::DialogModel& model, QWidget* parent)>;

// Registers (or replaces) the factory of a template id. User-interface thread.
void RegisterDialog(int templateId, DialogFactory factory);
void UnregisterDialog(int templateId);
// Null when the template id has no factory.
const DialogFactory* FindDialog(int templateId);

// Runs a model: its registered factory, else the generic dialog.
bool RunModelDialog(platform::DialogModel& model, QWidget* parent);

// The standard input dialogs: templates 221, 235, 137, 344, 365, 428 and 207,
// and with them the curve fit dialogs (RegisterFitCurveDialogs), the
// analysis dialogs (RegisterAnalysisDialogs) and the stitching dialogs
// (RegisterStitchDialogs).
void RegisterStandardDialogs();
// The curve fit dialogs: templates 147, 149, 171 and 177.
void RegisterFitCurveDialogs();
// The analysis tools' parameter dialogs: template 400.
void RegisterAnalysisDialogs();
// The stitching and normal-file dialogs: templates 410, 475 and 183.
void RegisterStitchDialogs();

}   // namespace orvena::ui
