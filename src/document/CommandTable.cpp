/*
 * Looks a numeric command id up in a list of targets, taken in the order they were added. The
 * update handler and the run handler are searched for separately, so one target may state whether
 * a command is enabled while another runs it. Execute goes through Update first, so a disabled
 * command runs nothing.
 */
#include "document/CommandTable.h"

#include <algorithm>

namespace orvena::document {

void CommandTarget::On(int id, CommandHandler run, UpdateHandler update)
{
    m_entries[id] = Entry{std::move(run), std::move(update)};
}

void CommandTarget::OnRange(int firstId, int lastId, std::function<void(int id)> run, UpdateHandler update)
{
    // Ids already bound inside the range are overwritten, and a range with firstId above lastId
    // binds nothing.
    for (int id = firstId; id <= lastId; ++id) {
        CommandHandler bound;
        // An empty run must stay an empty CommandHandler: the wrapping lambda would count as a
        // handler, and FindHandler would then report one.
        if (run)
            bound = [run, id] { run(id); };
        m_entries[id] = Entry{std::move(bound), update};
    }
}

void CommandTarget::Remove(int id) { m_entries.erase(id); }

const CommandHandler* CommandTarget::FindHandler(int id) const
{
    const auto it = m_entries.find(id);
    // The pointer leads into the map entry, so it holds until that id is bound again or removed.
    return it != m_entries.end() && it->second.run ? &it->second.run : nullptr;
}

const UpdateHandler* CommandTarget::FindUpdateHandler(int id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.update ? &it->second.update : nullptr;
}

std::vector<int> CommandTarget::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_entries.size());
    for (const auto& [id, entry] : m_entries)
        ids.push_back(id);
    return ids;
}

void CommandRouter::AddTarget(CommandTarget* target)
{
    if (target && std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
        m_targets.push_back(target);
}

void CommandRouter::RemoveTarget(CommandTarget* target)
{
    m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), target), m_targets.end());
}

bool CommandRouter::HasHandler(int id) const
{
    for (const CommandTarget* target : m_targets)
        if (target->FindHandler(id))
            return true;
    return false;
}

bool CommandRouter::Update(CmdUI& ui) const
{
    // Looks at every target, not just the one whose update handler answers below: with an update
    // handler in the first target and a run handler in the third, the item is still enabled.
    const bool handled = HasHandler(ui.id);
    for (const CommandTarget* target : m_targets) {
        if (const UpdateHandler* update = target->FindUpdateHandler(ui.id)) {
            (*update)(ui);
            // A handler that leaves the enable state alone keeps the item
            // enabled as long as something can run the command.
            if (!ui.enableSet)
                ui.enable = handled;
            return ui.enable;
        }
    }
    ui.enable = handled;
    return ui.enable;
}

bool CommandRouter::Execute(int id) const
{
    CmdUI ui(id);
    if (!Update(ui))
        return false;
    for (const CommandTarget* target : m_targets) {
        if (const CommandHandler* run = target->FindHandler(id)) {
            // Copy: the handler may rebind its own command.
            const CommandHandler handler = *run;
            handler();
            return true;
        }
    }
    return false;
}

}   // namespace orvena::document
