#pragma once
// Commands without a window system: every menu item, tool-bar button and
// accelerator carries a numeric command id; each target (view, document,
// frame, application, in that routing order) binds ids to a handler and an
// update handler. Update handlers fill a CmdUI; the Qt side copies it onto the
// QAction. A command runs only when its update handler, asked again at that
// moment, leaves it enabled: a stale action state never runs a command.
//
//   CommandTarget doc;
//   doc.On(cmd::Undo, [&] { ... }, [&](CmdUI& ui) { ui.Enable(canUndo); });
//   CommandRouter router;
//   router.AddTarget(&doc);
//   CmdUI ui(cmd::Undo);
//   router.Update(ui);           // menu about to show, idle timer of the tool bar
//   router.Execute(cmd::Undo);   // QAction::triggered
//
// User-interface thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvena::document {

// What an update handler says about one command. Fields a handler does not
// touch keep the item as it is, except `enable`: an item whose command has a
// handler is enabled unless its update handler disables it, and an item
// without any handler is disabled.
struct CmdUI {
    explicit CmdUI(int commandId = 0) : id(commandId) {}

    void Enable(bool on = true)
    {
        enable = on;
        enableSet = true;
    }
    // 0 unchecked, 1 checked, 2 indeterminate.
    void SetCheck(int state = 1)
    {
        check = state;
        checkSet = true;
    }
    void SetRadio(bool on = true)
    {
        radio = on;
        radioSet = true;
    }
    // Menu text; a tab separates the shortcut text ("Undo Smooth\tCtrl+Z").
    void SetText(std::string newText)
    {
        text = std::move(newText);
        textSet = true;
    }

    int id = 0;
    bool enable = true;
    int check = 0;
    bool radio = false;
    std::string text;
    bool enableSet = false;
    bool checkSet = false;
    bool radioSet = false;
    bool textSet = false;
};

using CommandHandler = std::function<void()>;
using UpdateHandler = std::function<void(CmdUI&)>;

// One link of the route: the commands one object handles.
class CommandTarget {
public:
    // Binds a command; either function may be empty. A second binding of the
    // same id replaces the first.
    void On(int id, CommandHandler run, UpdateHandler update = {});
    // The same handlers for every id of [firstId, lastId]; the handlers get
    // the id through CmdUI::id or the argument.
    void OnRange(int firstId, int lastId, std::function<void(int id)> run, UpdateHandler update = {});
    void Remove(int id);

    const CommandHandler* FindHandler(int id) const;
    const UpdateHandler* FindUpdateHandler(int id) const;
    // Every id bound here, ascending.
    std::vector<int> Ids() const;

private:
    struct Entry {
        CommandHandler run;
        UpdateHandler update;
    };
    std::map<int, Entry> m_entries;
};

// The route: targets asked in the order they were added (view, document,
// frame, application). Targets are not owned and must outlive the router or
// be removed first.
class CommandRouter {
public:
    void AddTarget(CommandTarget* target);
    void RemoveTarget(CommandTarget* target);

    // Fills `ui` (its id chosen by the caller): the first target with an
    // update handler for the id runs it; without one the item is enabled
    // exactly when some target has a handler. Returns ui.enable.
    bool Update(CmdUI& ui) const;
    // Runs the command: asks Update again, and when the command is enabled
    // calls the first target's handler. True when a handler ran.
    bool Execute(int id) const;
    bool HasHandler(int id) const;

private:
    std::vector<CommandTarget*> m_targets;
};

}   // namespace orvena::document
