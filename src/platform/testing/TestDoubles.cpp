/*
 * Replaces the platform services in tests with doubles that answer from a script or from memory
 * and record what they were asked. A test queues its expectations, the code under test calls the
 * services, and a call that does not fit, or an expectation still waiting at destruction, is
 * reported as a GoogleTest failure. Messages and dialogs share one ordered queue, save and open
 * dialogs a second, while object selections and colours have one each. The status and profile
 * doubles lock a mutex in their methods; the UI and timer doubles do not. TestServices installs
 * the whole set and puts the previous services back at its end.
 */
#include "platform/testing/TestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>

namespace orvena::platform::testing {

// ---- ScriptedUi ----------------------------------------------------------------

void ScriptedUi::ExpectMessage(std::string text, MsgResult answer)
{
    // The text has to match in full, and the entry is met only once the required entries queued
    // before it are used up.
    Expectation e;
    e.text = std::move(text);
    e.answer = answer;
    m_expected.push_back(std::move(e));
}

void ScriptedUi::ExpectMessageStartingWith(std::string prefix, MsgResult answer)
{
    Expectation e;
    e.text = std::move(prefix);
    // Only the start is compared, for messages whose tail varies: the prefix "Saved " accepts
    // "Saved 3 files". An empty prefix accepts any message.
    e.prefixOnly = true;
    e.answer = answer;
    m_expected.push_back(std::move(e));
}

void ScriptedUi::AllowMessageStartingWith(std::string prefix, MsgResult answer)
{
    Expectation e;
    e.text = std::move(prefix);
    e.prefixOnly = true;
    // An optional entry may be passed over without a failure. It is used up by its first match, so
    // it allows one message, not a series.
    e.optional = true;
    e.answer = answer;
    m_expected.push_back(std::move(e));
}

void ScriptedUi::ExpectDialog(int templateId, std::function<bool(DialogModel&)> handler)
{
    Expectation e;
    e.isDialog = true;
    e.templateId = templateId;
    // The handler plays the user: it may edit the model, and its result becomes the result of
    // RunDialog.
    e.handler = std::move(handler);
    m_expected.push_back(std::move(e));
}

// Looks at messages and dialogs only; the file, selection and colour scripts keep their own queues
// and flags. Optional entries left over do not count against it.
bool ScriptedUi::Done() const
{
    return std::all_of(m_expected.begin(), m_expected.end(), [](const Expectation& e) { return e.optional; }) &&
           !m_unexpected;
}

MsgResult ScriptedUi::Message(const std::string& text, MsgButtons buttons, MsgIcon)
{
    m_messages.push_back(text);
    const auto matches = [&text](const Expectation& e) {
        // A message shorter than the prefix does not match, because compare clamps the range:
        // "Err" is compared whole with "Error".
        return e.prefixOnly ? text.compare(0, e.text.size(), e.text) == 0 : e.text == text;
    };
    // Drops optional entries the message has gone past. With an optional "Tip" before a required
    // "Done", the message "Done" discards "Tip" and is then answered; a "Tip" coming later is
    // unexpected.
    while (!m_expected.empty() && m_expected.front().optional && !matches(m_expected.front()))
        m_expected.pop_front();
    // The dialog test comes before the text test because a dialog entry has no text and would
    // otherwise match an empty message.
    if (m_expected.empty() || m_expected.front().isDialog || !matches(m_expected.front())) {
        m_unexpected = true;
        ADD_FAILURE() << "unexpected message box: \"" << text << "\""
                      << (m_expected.empty() ? std::string(" (none expected)")
                          : m_expected.front().isDialog
                              ? " (expected dialog " + std::to_string(m_expected.front().templateId) + ")"
                              : " (expected \"" + m_expected.front().text + "\")");
        // ADD_FAILURE does not stop the test, so the caller still needs an answer: No for the two
        // button sets named here, Cancel for the rest. The waiting entry stays queued, so the
        // right message can still meet it.
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::No : MsgResult::Cancel;
    }
    MsgResult answer = m_expected.front().answer;
    m_expected.pop_front();
    return answer;
}

bool ScriptedUi::RunDialog(DialogModel& model)
{
    // Recorded before the check, so the list of dialogs also holds the unexpected ones.
    m_dialogs.push_back(model.TemplateId());
    // Optional entries are queued for messages only, so none of them can match a dialog and all
    // those at the front are dropped.
    while (!m_expected.empty() && m_expected.front().optional)
        m_expected.pop_front();
    if (m_expected.empty() || !m_expected.front().isDialog || m_expected.front().templateId != model.TemplateId()) {
        m_unexpected = true;
        ADD_FAILURE() << "unexpected dialog " << model.TemplateId() << " \"" << model.Title() << "\"";
        return false;
    }
    // The handler is taken out and its entry removed before it runs. It may then raise further
    // messages or dialogs that are checked against the next entry, and removing the entry cannot
    // destroy a running function.
    auto handler = std::move(m_expected.front().handler);
    m_expected.pop_front();
    // Without a handler the dialog counts as confirmed with its model unchanged.
    return handler ? handler(model) : true;
}

IOutputWindow* ScriptedUi::OpenOutputWindow(IOutputWindowOwner*)
{
    // The window belongs to this object and callers get a plain pointer into m_windows. A
    // container that moves its elements when it grows would break the pointers handed out earlier.
    m_windows.emplace_back();
    return &m_windows.back();
}

ScriptedUi::~ScriptedUi()
{
    // Optional messages that never came are no failure, so those at the front go before the check.
    while (!m_expected.empty() && m_expected.front().optional)
        m_expected.pop_front();
    if (!m_expected.empty()) {
        const auto& e = m_expected.front();
        ADD_FAILURE() << m_expected.size() << " expected dialog(s) or message(s) never came; first: "
                      << (e.isDialog ? "dialog " + std::to_string(e.templateId) : "\"" + e.text + "\"");
    }
}

// ---- ScriptedUi: file dialogs ------------------------------------------------------

void ScriptedUi::ExpectSaveFile(SaveFileHandler handler)
{
    FileScript::Entry e;
    e.save = true;
    e.onSave = std::move(handler);
    m_fileScript.expected.push_back(std::move(e));
}

void ScriptedUi::ExpectSaveFile(const std::filesystem::path& answer)
{
    // The answer is captured by value because the handler runs after this call has returned. An
    // empty path stands for Cancel.
    ExpectSaveFile([answer](const FileDialogRequest&, std::filesystem::path& path) {
        path = answer;
        return !answer.empty();
    });
}

void ScriptedUi::ExpectOpenFiles(OpenFilesHandler handler)
{
    // The save flag keeps its default here, which marks the entry as an open dialog.
    FileScript::Entry e;
    e.onOpen = std::move(handler);
    m_fileScript.expected.push_back(std::move(e));
}

void ScriptedUi::ExpectOpenFiles(const std::vector<std::filesystem::path>& answer)
{
    ExpectOpenFiles([answer](const FileDialogRequest&, std::vector<std::filesystem::path>& paths) {
        paths = answer;
        // An empty list stands for Cancel.
        return !answer.empty();
    });
}

bool ScriptedUi::SaveFile(const FileDialogRequest& request, std::filesystem::path& path)
{
    m_fileScript.shown.push_back(request);
    // Save and open dialogs share one queue, so the kind at the front has to fit: an open dialog
    // that comes while a save is next is a failure.
    if (m_fileScript.expected.empty() || !m_fileScript.expected.front().save) {
        m_fileScript.unexpected = true;
        ADD_FAILURE() << "unexpected save-file dialog \"" << request.title << "\"";
        return false;
    }
    auto handler = std::move(m_fileScript.expected.front().onSave);
    m_fileScript.expected.pop_front();
    // Without a handler a file dialog counts as cancelled, the opposite of RunDialog.
    return handler ? handler(request, path) : false;
}

bool ScriptedUi::OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths)
{
    m_fileScript.shown.push_back(request);
    // Cleared first, so the caller gets no old paths back when the dialog is unexpected or has no
    // handler.
    paths.clear();
    if (m_fileScript.expected.empty() || m_fileScript.expected.front().save) {
        m_fileScript.unexpected = true;
        ADD_FAILURE() << "unexpected open-file dialog \"" << request.title << "\"";
        return false;
    }
    auto handler = std::move(m_fileScript.expected.front().onOpen);
    m_fileScript.expected.pop_front();
    return handler ? handler(request, paths) : false;
}

ScriptedUi::FileScript::~FileScript()
{
    // Runs as a member's destructor, after the body of the ScriptedUi destructor, so one test can
    // report leftovers from both queues.
    if (!expected.empty())
        ADD_FAILURE() << expected.size()
                      << " expected file dialog(s) never came; first: " << (expected.front().save ? "save" : "open");
}

// ---- ScriptedUi: object selection and colour dialogs --------------------------------

void ScriptedUi::ExpectObjectSelection(ObjectSelectionHandler handler)
{
    // Selections and colours wait in separate queues, so their order relative to each other is not
    // checked.
    m_choiceScript.selections.push_back(std::move(handler));
}

void ScriptedUi::ExpectColor(ColorHandler handler) { m_choiceScript.colors.push_back(std::move(handler)); }

bool ScriptedUi::ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids)
{
    m_choiceScript.shownSelections.push_back(request);
    ids.clear();
    if (m_choiceScript.selections.empty()) {
        m_choiceScript.unexpected = true;
        ADD_FAILURE() << "unexpected object selection dialog " << request.templateId << " \"" << request.title << "\"";
        return false;
    }
    auto handler = std::move(m_choiceScript.selections.front());
    m_choiceScript.selections.pop_front();
    const bool ok = handler ? handler(request, ids) : false;
    // True is returned only with at least one id. A handler that confirms an empty choice counts
    // as cancelled, and ids filled in by a cancelling handler are removed.
    if (!ok || ids.empty()) {
        ids.clear();
        return false;
    }
    return true;
}

bool ScriptedUi::OpenFileUrl(const std::filesystem::path& file)
{
    // Nothing is opened: the path is recorded and the test's preset answer returned.
    m_openedFileUrls.push_back(file);
    return openFileUrlAnswer;
}

bool ScriptedUi::ChooseColor(uint32_t& color)
{
    m_choiceScript.shownColors.push_back(color);
    if (m_choiceScript.colors.empty()) {
        m_choiceScript.unexpected = true;
        ADD_FAILURE() << "unexpected colour dialog";
        return false;
    }
    auto handler = std::move(m_choiceScript.colors.front());
    m_choiceScript.colors.pop_front();
    // The handler works on a copy, so a cancelled dialog leaves the caller's colour alone: with 5
    // passed in, a handler that sets 9 and returns false leaves 5.
    uint32_t chosen = color;
    if (!handler || !handler(chosen))
        return false;
    color = chosen;
    return true;
}

ScriptedUi::ChoiceScript::~ChoiceScript()
{
    if (!selections.empty() || !colors.empty())
        ADD_FAILURE() << selections.size() << " expected object selection dialog(s) and " << colors.size()
                      << " colour dialog(s) never came";
}

// ---- RecordingStatus -------------------------------------------------------------

void RecordingStatus::SetText(int pane, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    // Texts are appended per pane, so the whole history can be checked; GetText returns the
    // newest.
    m_texts[pane].push_back(text);
}

std::string RecordingStatus::GetText(int pane) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(pane);
    return it == m_texts.end() || it->second.empty() ? std::string() : it->second.back();
}

bool RecordingStatus::SetProgress(int permille)
{
    std::lock_guard lock(m_mutex);
    m_progress.push_back(permille);
    // True on exactly one call: with m_escapeAt at 3, the third call returns true and the fourth
    // false again. Zero or less never does.
    return m_escapeAt > 0 && static_cast<int>(m_progress.size()) == m_escapeAt;
}

void RecordingStatus::BeginOperation()
{
    std::lock_guard lock(m_mutex);
    // Stores the index of the operation's first progress value: after four SetProgress calls it is
    // 4, the position of the next one in Progress().
    m_operationStarts.push_back(static_cast<int>(m_progress.size()));
}

std::vector<int> RecordingStatus::OperationStarts() const
{
    // The getters return copies made under the lock, so a test can go through them while other
    // threads go on reporting.
    std::lock_guard lock(m_mutex);
    return m_operationStarts;
}

void RecordingStatus::PushWaitCursor()
{
    std::lock_guard lock(m_mutex);
    // The depth is raised before the comparison: push, push, pop, push gives depths 1, 2, 1, 2 and
    // a maximum of 2.
    m_maxDepth = std::max(m_maxDepth, ++m_depth);
}

void RecordingStatus::PopWaitCursor()
{
    std::lock_guard lock(m_mutex);
    // Not held at zero, so one pop too many shows up as a depth of -1.
    --m_depth;
}

std::vector<std::string> RecordingStatus::Texts(int pane) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(pane);
    return it == m_texts.end() ? std::vector<std::string>{} : it->second;
}

std::vector<int> RecordingStatus::Progress() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

int RecordingStatus::ProgressCalls() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_progress.size());
}

int RecordingStatus::WaitCursorDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_depth;
}

int RecordingStatus::MaxWaitCursorDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_maxDepth;
}

IStatus::PaneLayout RecordingStatus::GetProgressPaneLayout() const
{
    std::lock_guard lock(m_mutex);
    return m_layout;
}

void RecordingStatus::SetProgressPaneLayout(const PaneLayout& layout)
{
    std::lock_guard lock(m_mutex);
    m_layout = layout;
    // The current layout answers GetProgressPaneLayout, while the list keeps each layout that was
    // set, in order.
    m_layouts.push_back(layout);
}

std::vector<IStatus::PaneLayout> RecordingStatus::PaneLayouts() const
{
    std::lock_guard lock(m_mutex);
    return m_layouts;
}

IStatus::PumpResult RecordingStatus::PumpEventsWatchingClick(int watchId)
{
    std::lock_guard lock(m_mutex);
    m_pumps.push_back(watchId);
    // Once the script is used up, each further pump returns a default result; the pump itself is
    // still recorded.
    if (m_pumpScript.empty())
        return {};
    const PumpResult result = m_pumpScript.front();
    m_pumpScript.pop_front();
    return result;
}

void RecordingStatus::ScriptPump(std::vector<PumpResult> results)
{
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier script instead of adding to it.
    m_pumpScript.assign(results.begin(), results.end());
}

void RecordingStatus::ClickAtPump(int k)
{
    // Builds k results of which only the last is a click: 3 gives two plain pumps and a click at
    // the third. Zero or less is taken as 1. ScriptPump takes the lock, so it is not held here.
    std::vector<PumpResult> script(static_cast<size_t>(k > 0 ? k : 1));
    script.back().clicked = true;
    ScriptPump(std::move(script));
}

std::vector<int> RecordingStatus::Pumps() const
{
    std::lock_guard lock(m_mutex);
    return m_pumps;
}

// ---- MemoryProfile ---------------------------------------------------------------

int MemoryProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find({section, key});
    if (it == m_values.end())
        return defaultValue;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // When strtol finds no number, end stays at the start and the default is returned: "abc" gives
    // the default, "12abc" gives 12.
    return end == it->second.c_str() ? defaultValue : static_cast<int>(v);
}

std::string MemoryProfile::GetString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find({section, key});
    return it == m_values.end() ? defaultValue : it->second;
}

bool MemoryProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    // Stored as decimal text, so GetString reads 42 as "42". The lock is left to WriteString;
    // taking it here too would lock it twice.
    return WriteString(section, key, std::to_string(value));
}

bool MemoryProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[{section, key}] = value;
    return true;
}

bool MemoryProfile::Has(const std::string& section, const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.count({section, key}) != 0;
}

bool MemoryProfile::OpenApplicationKey(const std::string& application) const
{
    std::lock_guard lock(m_mutex);
    // A key listed in unreadable exists but cannot be opened, which lets a test play a refused
    // access.
    return applications.count(application) != 0 && unreadable.count(application) == 0;
}

bool MemoryProfile::CreateApplicationKey(const std::string& application, bool& existed)
{
    std::lock_guard lock(m_mutex);
    // Set before the refusal below, so the caller learns whether the key existed even when false
    // is returned.
    existed = applications.count(application) != 0;
    if (uncreatable.count(application) != 0)
        return false;
    // The lookup alone creates an empty key; one that exists keeps its values.
    applications[application];
    return true;
}

bool MemoryProfile::CopyApplicationKey(const std::string& from, const std::string& to)
{
    std::lock_guard lock(m_mutex);
    auto source = applications.find(from);
    if (source == applications.end())
        return false;
    // Works on a copy, so writing to the target cannot disturb the values being read, even when
    // both names are the same.
    const KeyValues values = source->second;
    // Merges into the target: a=1, b=2 copied onto b=9, c=3 gives a=1, b=2, c=3.
    for (const auto& [name, value] : values)
        applications[to][name] = value;
    ++flushes;
    return true;
}

bool MemoryProfile::DeleteApplicationKey(const std::string& application)
{
    std::lock_guard lock(m_mutex);
    return applications.erase(application) != 0;
}

// ---- FakeEnv ---------------------------------------------------------------------

FakeEnv::FakeEnv()
{
    // The counter keeps environments within one process apart; the random number does so for test
    // programs running side by side.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    root = std::filesystem::temp_directory_path() /
           ("orvena-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    programFolder = root / "program";
    userDataFolder = root / "userdata";
    commonDocumentsFolder = root / "documents";
    // Creates the root as well. This overload throws on failure, so a test does not start without
    // its folders.
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(userDataFolder);
    std::filesystem::create_directories(commonDocumentsFolder);
}

FakeEnv::~FakeEnv()
{
    // The error_code overloads report failures here instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    // Restore write permission that a test may have taken away, then remove.
    for (auto& p : {programFolder, userDataFolder, commonDocumentsFolder})
        std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
}

bool FakeEnv::IsKeyDown(int virtualKey) const
{
    return std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end();
}

// ---- ManualTimers ----------------------------------------------------------------

int ManualTimers::StartTimer(int, std::function<void()> tick)
{
    // Zero tells the caller that no timer was started. The interval is ignored: ticks come only
    // from FireAll.
    if (refuse)
        return 0;
    int id = m_nextId++;
    m_timers[id] = std::move(tick);
    return id;
}

void ManualTimers::StopTimer(int id) { m_timers.erase(id); }

int ManualTimers::FireAll()
{
    // Copy the ids first: a tick may stop its own timer or others.
    std::vector<int> ids;
    // The list is fixed before the first tick, so a timer started by a tick waits for the next
    // FireAll.
    for (auto& [id, fn] : m_timers)
        ids.push_back(id);
    int fired = 0;
    for (int id : ids) {
        // Looked up again because an earlier tick may have stopped it: with timers 1, 2 and 3, if
        // 1 stops 2, then 1 and 3 run and the result is 2.
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            continue;
        // Called through a copy, since a tick that stops its own timer erases the stored function
        // while it is running.
        auto fn = it->second;
        fn();
        ++fired;
    }
    return fired;
}

// ---- TestServices ----------------------------------------------------------------

TestServices::TestServices() : m_previous(InstallServices(Services{&ui, &status, &profile, &env, &clock, &timers})) {}

// The installed services point at this object's members, so the previous ones go back before those
// are destroyed. Nested instances have to end in reverse order.
TestServices::~TestServices() { InstallServices(m_previous); }

}   // namespace orvena::platform::testing
