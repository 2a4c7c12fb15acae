#pragma once
// The panel shape of the cast tools: a row per number field (label, edit
// field, unit), then OK (the default button) and Cancel. The fields report
// their loss of focus to the tool, the wheel over the panel goes to the
// tool's view, and every key typed in the panel is offered to the tool's
// PreTranslateKey first (true: it goes no further).

#include <vector>

#include "dialogs/CToolPanel.h"

namespace orvena::dialogs {

struct CastPanelField {
    int id;
    const char* label;
    const char* unit;
};

// Texts are translated in `context` (the tool's class name).
CToolPanel* BuildCastFieldPanel(int templateId, const char* context, const char* caption,
                                const std::vector<CastPanelField>& fields, int okId, int cancelId);

template <class Tool>
CToolPanel* BuildCastFieldPanel(const char* context, const std::vector<CastPanelField>& fields)
{
    CToolPanel* p = BuildCastFieldPanel(Tool::TemplateId, context, Tool::Caption, fields, Tool::IdOk, Tool::IdCancel);
    p->SetKeyFilter([p](int key) {
        auto* tool = dynamic_cast<Tool*>(p->Tool());
        return tool && tool->PreTranslateKey(key);
    });
    return p;
}

}   // namespace orvena::dialogs
