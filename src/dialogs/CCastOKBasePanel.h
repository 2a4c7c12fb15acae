#pragma once
// The upper base tool's panel (template 496), registered once at start-up.

#include <QString>

class QGridLayout;

namespace orvena::dialogs {

class CToolPanel;

// The end of a cast element panel: OK (default) and Cancel in `row`, the
// wheel to the tool's view, and keys through `preTranslateKey` of the tool
// (Tool::PreTranslateKey) first.
void FinishElementPanel(CToolPanel* panel, QGridLayout* grid, int row, const QString& ok, const QString& cancel,
                        int okId, int cancelId, bool (*preTranslateKey)(CToolPanel* panel, int key));

void RegisterOKBasePanel();
// The panels of the upper base and occlusal rest tools, and both tools as
// the curve tool's follow-ups of its types 4 and 8. Once at start-up.
void RegisterOKBaseTools();

}   // namespace orvena::dialogs
