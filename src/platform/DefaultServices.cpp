// Headless defaults of the platform services: what the geometry code gets when
// no user interface is installed (command-line use, early start-up).

#include "platform/Services.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace orvena::platform {
namespace {

// Without a user to ask, a message box is written to standard error and
// answered with its first button, as pressing Enter would.
class HeadlessUi final : public IUi {
public:
    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgResult::Yes;
        }
        // Reached only by a value outside the cases above.
        return MsgResult::Ok;
    }
    // Reports OK and leaves the model untouched, so a caller such as CCTOptionsDlg::DoModal reads
    // back the values it preset.
    bool RunDialog(DialogModel&) override { return true; }
    // Callers must cope with null here: no window exists to write to.
    IOutputWindow* OpenOutputWindow(IOutputWindowOwner*) override { return nullptr; }
};

class HeadlessStatus final : public IStatus {
public:
    void SetText(int pane, const std::string& text) override
    {
        // Panes are 0 to 2. Text for another pane is dropped, and GetText answers an empty string
        // for it.
        if (pane < 0 || pane >= 3)
            return;
        std::lock_guard lock(m_mutex);
        m_texts[pane] = text;
    }
    std::string GetText(int pane) const override
    {
        if (pane < 0 || pane >= 3)
            return {};
        std::lock_guard lock(m_mutex);
        return m_texts[pane];
    }
    bool SetProgress(int) override { return false; }
    void BeginOperation() override {}
    void PushWaitCursor() override {}
    void PopWaitCursor() override {}

private:
    mutable std::mutex m_mutex;
    std::array<std::string, 3> m_texts;
};

// Settings live only in this map and end with the process. All values are kept as text, so an
// integer 42 written by WriteInt reads as "42" through GetString.
class MemoryBackedProfile final : public IProfile {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find({section, key});
        if (it == m_values.end())
            return defaultValue;
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        // When no digits are found, strtol leaves end at the start of the text: "abc" gives the
        // default, while "12abc" gives 12.
        return end == it->second.c_str() ? defaultValue : static_cast<int>(v);
    }
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find({section, key});
        return it == m_values.end() ? defaultValue : it->second;
    }
    bool WriteInt(const std::string& section, const std::string& key, int value) override
    {
        // Takes no lock here, because WriteString locks the same mutex and std::mutex is not
        // recursive.
        return WriteString(section, key, std::to_string(value));
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        std::lock_guard lock(m_mutex);
        m_values[{section, key}] = value;
        return true;
    }
    void Flush() override {}

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

std::filesystem::path HomeFolder()
{
    // An empty HOME counts as unset, and the account database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd pw {};
    struct passwd* result = nullptr;
    std::array<char, 4096> buf{};
    // A return of 0 with a null result means that the user has no entry, so both are tested.
    // pw_dir points into buf; the returned path copies the text before buf goes out of scope.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    // Only an absolute path is accepted. With XDG_STATE_HOME set to "state", the result is
    // .local/state below the home folder, just as when the variable is unset.
    if (const char* v = std::getenv(variable); v && *v == '/')
        return v;
    return HomeFolder() / fallbackBelowHome;
}

class SystemEnv final : public IEnv {
public:
    std::filesystem::path ProgramFolder() const override
    {
        std::error_code ec;
        // The link names the running executable. The error_code overloads report failure instead
        // of throwing; if the link can't be read, the current folder stands in.
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return std::filesystem::current_path(ec);
        return exe.parent_path();
    }
    std::filesystem::path UserDataFolder() const override
    {
        return XdgFolder("XDG_STATE_HOME", ".local/state") / "Norwick" / "Lumidra base";
    }
    std::filesystem::path CommonDocumentsFolder() const override
    {
        return XdgFolder("XDG_DATA_HOME", ".local/share") / "Norwick";
    }
    std::string UserName() const override
    {
        struct passwd pw {};
        struct passwd* result = nullptr;
        std::array<char, 4096> buf{};
        // The account of the effective user comes first and USER is only the fallback, the reverse
        // of HomeFolder, where the environment wins.
        if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
            return result->pw_name;
        if (const char* user = std::getenv("USER"))
            return user;
        return {};
    }
    bool IsKeyDown(int) const override { return false; }
};

class SystemClock final : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

// No event loop headless: jobs that run on timers cannot start.
class NoTimers final : public ITimers {
public:
    int StartTimer(int, std::function<void()>) override { return 0; }
    void StopTimer(int) override {}
};

// Function-local statics are built on first use, so the services also work when called from
// another file's static initialisation. The structure holds plain pointers to these objects.
Services& Defaults()
{
    static HeadlessUi ui;
    static HeadlessStatus status;
    static MemoryBackedProfile profile;
    static SystemEnv env;
    static SystemClock clock;
    static NoTimers timers;
    static Services s{&ui, &status, &profile, &env, &clock, &timers};
    return s;
}

Services& Installed()
{
    // A copy, so that installing other services leaves the defaults intact for InstallServices to
    // fill gaps from.
    static Services s = Defaults();
    return s;
}

template <typename T>
T* Or(T* value, T* fallback)
{
    return value ? value : fallback;
}

}   // namespace

// These accessors dereference without a test; that holds because InstallServices never stores a
// null pointer. A reference kept by a caller stays with the object installed at the time of the
// call and doesn't follow a later installation.
IUi& Ui() { return *Installed().ui; }
IStatus& Status() { return *Installed().status; }
IProfile& Profile() { return *Installed().profile; }
IEnv& Env() { return *Installed().env; }
IClock& Clock() { return *Installed().clock; }
ITimers& Timers() { return *Installed().timers; }

Services DefaultServices() { return Defaults(); }
Services CurrentServices() { return Installed(); }

// Gaps are filled from the defaults, not from what was installed before: passing only ui also
// resets the other five services. Only pointers are stored, so the caller must keep its objects
// alive while they are installed.
Services InstallServices(const Services& services)
{
    // Copied before the assignment below overwrites it; passing the returned value back in
    // restores the earlier set.
    Services previous = Installed();
    const Services& d = Defaults();
    Installed() = Services{Or(services.ui, d.ui),   Or(services.status, d.status), Or(services.profile, d.profile),
                           Or(services.env, d.env), Or(services.clock, d.clock),   Or(services.timers, d.timers)};
    return previous;
}

}   // namespace orvena::platform
