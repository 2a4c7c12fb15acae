#pragma once
// Scripted doubles of the platform services for tests.
//
//   orvena::platform::testing::TestServices t;      // installs all doubles
//   t.ui.ExpectDialog(477, [](DialogModel& m) { m.SetFloat(1001, 0.1); return true; });
//   t.ui.ExpectMessage("Error merging scans", MsgResult::Ok);
//   ... run the command ...
//   EXPECT_TRUE(t.ui.Done());
//
// An unexpected message box or dialog fails the running test.

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace orvena::platform::testing {

class ScriptedUi final : public IUi {
public:
    // The next message box must show exactly this text; it is answered with `answer`.
    void ExpectMessage(std::string text, MsgResult answer = MsgResult::Ok);
    // The next message box must show a text that begins with `prefix` (for
    // texts whose figures come from a real computation).
    void ExpectMessageStartingWith(std::string prefix, MsgResult answer = MsgResult::Ok);
    // The next message box may show a text that begins with `prefix` (for a
    // refusal that depends on a real computation); if it does, it is
    // answered with `answer`, and if another one comes first, or none, this
    // expectation lapses.
    void AllowMessageStartingWith(std::string prefix, MsgResult answer = MsgResult::Ok);
    // The next dialog must have this template id; the handler fills the model
    // and returns whether the user pressed OK.
    void ExpectDialog(int templateId, std::function<bool(DialogModel&)> handler);
    // True when every expectation was consumed and nothing unexpected came.
    bool Done() const;

    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<int>& Dialogs() const { return m_dialogs; }

    // Output windows opened through this UI keep their text here.
    struct Window final : IOutputWindow {
        std::string text;
        bool destroyed = false;
        void AppendText(const std::string& t) override { text += t; }
        void ClearText() override { text.clear(); }
        void Destroy() override { destroyed = true; }
    };
    Window* LastWindow() { return m_windows.empty() ? nullptr : &m_windows.back(); }
    int WindowsOpened() const { return static_cast<int>(m_windows.size()); }

    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon) override;
    using IUi::Message;
    bool RunDialog(DialogModel& model) override;
    IOutputWindow* OpenOutputWindow(IOutputWindowOwner* owner) override;

    // File dialogs have a script of their own, answered in order. A handler
    // sees the request and fills the answer; returning false is Cancel. An
    // unexpected file dialog fails the running test and is cancelled.
    using SaveFileHandler = std::function<bool(const FileDialogRequest&, std::filesystem::path&)>;
    using OpenFilesHandler = std::function<bool(const FileDialogRequest&, std::vector<std::filesystem::path>&)>;
    void ExpectSaveFile(SaveFileHandler handler);
    // Answers with this path; an empty path is Cancel.
    void ExpectSaveFile(const std::filesystem::path& answer);
    void ExpectOpenFiles(OpenFilesHandler handler);
    // Answers with these files; an empty list is Cancel.
    void ExpectOpenFiles(const std::vector<std::filesystem::path>& answer);
    // Every file dialog shown, in order.
    const std::vector<FileDialogRequest>& FileDialogs() const { return m_fileScript.shown; }
    // True when every scripted file dialog came and no unexpected one did.
    bool FileDialogsDone() const { return m_fileScript.expected.empty() && !m_fileScript.unexpected; }
    bool OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths) override;
    bool SaveFile(const FileDialogRequest& request, std::filesystem::path& path) override;

    // The modal object chooser and colour dialogs have scripts of their own,
    // answered in order. A chooser handler sees the request and fills the
    // chosen ids; returning false is Cancel. Unexpected ones fail the running
    // test and cancel.
    using ObjectSelectionHandler = std::function<bool(const ObjectSelectionRequest&, std::vector<int>&)>;
    void ExpectObjectSelection(ObjectSelectionHandler handler);
    // Every object chooser shown, in order.
    const std::vector<ObjectSelectionRequest>& ObjectSelections() const { return m_choiceScript.shownSelections; }
    using ColorHandler = std::function<bool(uint32_t& color)>;
    void ExpectColor(ColorHandler handler);
    // The start colour of every colour dialog shown, in order.
    const std::vector<uint32_t>& ColorDialogs() const { return m_choiceScript.shownColors; }
    // True when every scripted selection and colour dialog came and no unexpected one did.
    bool ChoicesDone() const
    {
        return m_choiceScript.selections.empty() && m_choiceScript.colors.empty() && !m_choiceScript.unexpected;
    }
    bool ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids) override;
    bool ChooseColor(uint32_t& color) override;

    // Files handed to the desktop to open, in order; each is answered with
    // `openFileUrlAnswer`.
    bool OpenFileUrl(const std::filesystem::path& file) override;
    const std::vector<std::filesystem::path>& OpenedFileUrls() const { return m_openedFileUrls; }
    bool openFileUrlAnswer = true;

    ~ScriptedUi() override;

private:
    struct Expectation {
        bool isDialog = false;
        std::string text;
        bool prefixOnly = false;
        bool optional = false;
        MsgResult answer = MsgResult::Ok;
        int templateId = 0;
        std::function<bool(DialogModel&)> handler;
    };
    std::deque<Expectation> m_expected;
    std::vector<std::string> m_messages;
    std::vector<int> m_dialogs;
    std::deque<Window> m_windows;   // deque keeps addresses stable
    bool m_unexpected = false;

    struct FileScript {
        struct Entry {
            bool save = false;
            SaveFileHandler onSave;
            OpenFilesHandler onOpen;
        };
        std::deque<Entry> expected;
        std::vector<FileDialogRequest> shown;
        bool unexpected = false;
        // Reports scripted file dialogs that never came.
        ~FileScript();
    };
    FileScript m_fileScript;

    struct ChoiceScript {
        std::deque<ObjectSelectionHandler> selections;
        std::deque<ColorHandler> colors;
        std::vector<ObjectSelectionRequest> shownSelections;
        std::vector<uint32_t> shownColors;
        bool unexpected = false;
        // Reports scripted selection and colour dialogs that never came.
        ~ChoiceScript();
    };
    ChoiceScript m_choiceScript;
    std::vector<std::filesystem::path> m_openedFileUrls;
};

class RecordingStatus final : public IStatus {
public:
    void SetText(int pane, const std::string& text) override;
    std::string GetText(int pane) const override;
    bool SetProgress(int permille) override;
    void BeginOperation() override;
    void PushWaitCursor() override;
    void PopWaitCursor() override;

    // Answer true (Escape) at the k-th SetProgress call, counting from 1.
    void EscapeAtCall(int k) { m_escapeAt = k; }

    std::vector<std::string> Texts(int pane) const;   // every text set on the pane, in order
    std::vector<int> Progress() const;                // every progress value, in order
    int ProgressCalls() const;
    // The progress calls made before each BeginOperation, one entry per call of it.
    std::vector<int> OperationStarts() const;
    int WaitCursorDepth() const;   // pushes minus pops
    int MaxWaitCursorDepth() const;

    PaneLayout GetProgressPaneLayout() const override;
    void SetProgressPaneLayout(const PaneLayout& layout) override;
    // Every layout set on pane 2, in order.
    std::vector<PaneLayout> PaneLayouts() const;

    // The pumps answer from this script in order (nothing came once it is
    // used up); each call is recorded with its watch id.
    PumpResult PumpEventsWatchingClick(int watchId) override;
    void ScriptPump(std::vector<PumpResult> results);
    // A click at the k-th pump, counting from 1 (nothing at the others).
    void ClickAtPump(int k);
    std::vector<int> Pumps() const;

private:
    mutable std::mutex m_mutex;
    PaneLayout m_layout;
    std::vector<PaneLayout> m_layouts;
    std::deque<PumpResult> m_pumpScript;
    std::vector<int> m_pumps;
    std::map<int, std::vector<std::string>> m_texts;
    std::vector<int> m_progress;
    std::vector<int> m_operationStarts;
    int m_escapeAt = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
};

class MemoryProfile final : public IProfile {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void Flush() override { ++flushes; }

    bool Has(const std::string& section, const std::string& key) const;
    int flushes = 0;

    // The other application keys of the company key: application, then
    // (section, key) to the value as text.
    bool OpenApplicationKey(const std::string& application) const override;
    bool CreateApplicationKey(const std::string& application, bool& existed) override;
    bool CopyApplicationKey(const std::string& from, const std::string& to) override;
    bool DeleteApplicationKey(const std::string& application) override;
    using KeyValues = std::map<std::pair<std::string, std::string>, std::string>;
    std::map<std::string, KeyValues> applications;
    // Application keys that refuse to open or to be created.
    std::set<std::string> unreadable;
    std::set<std::string> uncreatable;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// Folders in a fresh temporary directory, removed again at destruction.
class FakeEnv final : public IEnv {
public:
    FakeEnv();
    ~FakeEnv() override;
    std::filesystem::path ProgramFolder() const override { return programFolder; }
    std::filesystem::path UserDataFolder() const override { return userDataFolder; }
    std::filesystem::path CommonDocumentsFolder() const override { return commonDocumentsFolder; }
    std::string UserName() const override { return userName; }
    bool IsKeyDown(int virtualKey) const override;

    std::filesystem::path root;
    std::filesystem::path programFolder;
    std::filesystem::path userDataFolder;
    std::filesystem::path commonDocumentsFolder;
    std::string userName = "tester";
    std::vector<int> keysDown;
};

class FakeClock final : public IClock {
public:
    std::time_t Now() const override { return now; }
    std::time_t now = 1700000000;
};

// Timers that fire only when the test says so.
class ManualTimers final : public ITimers {
public:
    int StartTimer(int milliseconds, std::function<void()> tick) override;
    void StopTimer(int id) override;
    // Fires every running timer once; returns how many fired.
    int FireAll();
    bool IsRunning(int id) const { return m_timers.count(id) != 0; }
    int Running() const { return static_cast<int>(m_timers.size()); }
    bool refuse = false;   // StartTimer fails while set

private:
    std::map<int, std::function<void()>> m_timers;
    int m_nextId = 1;
};

// All doubles, installed for the lifetime of the object.
class TestServices {
public:
    TestServices();
    ~TestServices();
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    ScriptedUi ui;
    RecordingStatus status;
    MemoryProfile profile;
    FakeEnv env;
    FakeClock clock;
    ManualTimers timers;

private:
    Services m_previous;
};

}   // namespace orvena::platform::testing
