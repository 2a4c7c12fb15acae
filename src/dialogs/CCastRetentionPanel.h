#pragma once
// The panel of the retention tool, template 501 "Retention": the library and
// element lists, OK and Cancel. Registered with the tool panels at start-up.

namespace orvena::dialogs {

void RegisterRetentionPanel();

}   // namespace orvena::dialogs
