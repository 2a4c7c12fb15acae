/*
 * Keeps dialog factories in one process-wide map and runs a model through the factory found for
 * its template id, or else through the generic dialog.
 */
#include "platform_qt/DialogRegistry.h"

#include <map>

#include "platform_qt/ModelDialog.h"

namespace orvena::ui {
namespace {
std::map<int, DialogFactory>& Registry()
{
    // Built on first use, so registrations made during static initialization find it ready.
    static std::map<int, DialogFactory> registry;
    return registry;
}
}   // namespace

void RegisterDialog(int templateId, DialogFactory factory) { Registry()[templateId] = std::move(factory); }

void UnregisterDialog(int templateId) { Registry().erase(templateId); }

const DialogFactory* FindDialog(int templateId)
{
    auto it = Registry().find(templateId);
    // An empty std::function counts as no factory, so the model gets the generic dialog.
    return it == Registry().end() || !it->second ? nullptr : &it->second;
}

bool RunModelDialog(platform::DialogModel& model, QWidget* parent)
{
    if (const DialogFactory* factory = FindDialog(model.TemplateId())) {
        // A copy: the factory may replace its own registration while it runs.
        DialogFactory run = *factory;
        return run(model, parent);
    }
    ModelDialog dlg(model, parent);
    return dlg.DoModal() == IDOK;
}

}   // namespace orvena::ui
