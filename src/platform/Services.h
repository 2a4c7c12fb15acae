#pragma once
// The platform layer: everything the geometry and document code needs from the
// desktop, as small Qt-free interfaces with one program-wide access point.
// The application installs Qt implementations at start-up; tests install
// scripted doubles (platform/testing). Until something is installed, headless
// defaults answer (see DefaultServices.cpp), so command-line tools and early
// start-up still work.
//
// All interfaces belong to the user-interface thread unless a method says
// otherwise.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DialogModel.h"

namespace orvena::platform {

// ---- message boxes and dialogs ---------------------------------------------

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };
enum class MsgIcon { Exclamation, Question, Information, Error };

// A file dialog described without widgets. Filters are pairs of a caption and
// its patterns, e.g. {"STL-Files (*.stl)", "*.stl"}; several patterns in one
// filter are separated by ';'. The default extension (without the dot) is
// appended by a save dialog when the typed name has none.
struct FileDialogRequest {
    std::string title;
    std::filesystem::path folder;   // initial folder; empty: the platform's choice
    std::string fileName;           // proposed name (save dialogs)
    std::vector<std::pair<std::string, std::string>> filters;
    std::string defaultExtension;
    bool allowMultiple = false;    // open dialogs: more than one file may be chosen
    bool promptOverwrite = true;   // save dialogs: ask before replacing a file
    bool pathMustExist = true;
};

// One object offered by the object chooser.
struct ObjectChoice {
    int id = 0;
    int kind = 0;              // object type code
    std::string displayName;   // name, then " (" status text ")"
    bool visible = true;
    bool locked = false;
};

// The modal object chooser (template 135). Candidates keep the order in which
// they are listed.
struct ObjectSelectionRequest {
    int templateId = 135;
    std::string title;
    std::vector<ObjectChoice> candidates;
};

// The output window that mirrors the monitor's log lines.
class IOutputWindow {
public:
    virtual ~IOutputWindow() = default;
    virtual void AppendText(const std::string& text) = 0;
    virtual void ClearText() = 0;
    // Destroys the window; the object is gone after this call.
    virtual void Destroy() = 0;
};

// Told when the user closes the output window by its own Cancel.
class IOutputWindowOwner {
public:
    virtual ~IOutputWindowOwner() = default;
    virtual void CloseOutputWindow() = 0;
};

class IUi {
public:
    virtual ~IUi() = default;
    // A message box with the program's title. The icon defaults follow the
    // buttons: exclamation for OK, question for Yes/No.
    virtual MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon) = 0;
    MsgResult Message(const std::string& text, MsgButtons buttons = MsgButtons::Ok)
    {
        return Message(text, buttons,
                       buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgIcon::Question
                                                                                          : MsgIcon::Exclamation);
    }
    // A question that must not be taken as answered unless it was: the button
    // the user chose (Escape counts as its escape button), or nothing when
    // the box went without one (its window closed, the program ended while it
    // was open), where Message answers as Escape would. The default is
    // Message's answer.
    virtual std::optional<MsgResult> Ask(const std::string& text, MsgButtons buttons) { return Message(text, buttons); }
    // A modal parameter dialog; true when the user confirmed it.
    virtual bool RunDialog(DialogModel& model) = 0;
    // Creates and shows the output window; null when the platform has none.
    virtual IOutputWindow* OpenOutputWindow(IOutputWindowOwner* owner) = 0;
    // A modal open-file dialog: true with the chosen files in `paths`, false
    // (paths empty) when the user cancelled. Headless: no file is chosen.
    virtual bool OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths)
    {
        (void)request;
        paths.clear();
        return false;
    }
    // A modal save-file dialog: true with the full path in `path`, false when
    // the user cancelled. Headless: no file is chosen.
    virtual bool SaveFile(const FileDialogRequest& request, std::filesystem::path& path)
    {
        (void)request;
        (void)path;
        return false;
    }
    // The modal object chooser: true with the chosen ids in list order, false
    // on Cancel or an empty choice. Headless: nothing is chosen.
    virtual bool ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids)
    {
        (void)request;
        ids.clear();
        return false;
    }
    // The standard colour dialog, opened on `color` (0x00BBGGRR); true with
    // the chosen colour in `color`. Headless: cancelled.
    virtual bool ChooseColor(uint32_t& color)
    {
        (void)color;
        return false;
    }
    // Asks the desktop to show a local file with the program it associates
    // with the file's type (a web page in the browser), as a file URL, never
    // through a command line. True when the desktop took the request.
    // Headless: nothing is opened.
    virtual bool OpenFileUrl(const std::filesystem::path& file)
    {
        (void)file;
        return false;
    }
};

// ---- status bar, progress, wait cursor -------------------------------------

class IStatus {
public:
    virtual ~IStatus() = default;
    // Sets the text of a status pane (0 main text, 1 text pane, 2 over the
    // progress bar) and paints it at once.
    virtual void SetText(int pane, const std::string& text) = 0;
    virtual std::string GetText(int pane) const = 0;
    // Moves the progress bar (per mille, 0..1000), repaints the windows and
    // drops all other input; true when the user pressed Escape.
    virtual bool SetProgress(int permille) = 0;
    // A long operation begins: its first SetProgress pumps whatever spacing
    // of the pumps applies (texts painted since included), so that an Escape
    // queued before it is seen. A status that wraps another passes it on.
    virtual void BeginOperation() = 0;
    virtual void PushWaitCursor() = 0;
    virtual void PopWaitCursor() = 0;

    // Pane 2 is the progress bar, or, switched, a plain text pane of a given
    // width in pixels; a tool that switches it gives the old layout back.
    // Switching back to the bar leaves its range at 0..1000 per mille.
    // A status without a bar only keeps the layout. A status that wraps
    // another passes these on.
    struct PaneLayout {
        bool textPane = false;
        int width = 0;   // pixels; 0 the bar's own width
    };
    virtual PaneLayout GetProgressPaneLayout() const { return m_paneLayout; }
    virtual void SetProgressPaneLayout(const PaneLayout& layout) { m_paneLayout = layout; }

    // One pass of the event pump of a loop that the user may stop: pending
    // paints, timers and posted work run, the user's input is dropped, and
    // requests to close a window or to quit wait until no pump runs, when
    // they are carried out. `clicked` when a left press on the control
    // marked for `watchId` came meanwhile (it counts there and goes no
    // further); `repaint` when the window system asked for the windows to be
    // painted again. Without a window system nothing comes.
    struct PumpResult {
        bool clicked = false;
        bool repaint = false;
    };
    virtual PumpResult PumpEventsWatchingClick(int watchId)
    {
        (void)watchId;
        return {};
    }

private:
    PaneLayout m_paneLayout;
};

// ---- settings profile -------------------------------------------------------

// Sections and keys as the registry profile had them ("Settings",
// "TRAYCONST", ...). Decimals travel as "%f" strings, as the program wrote them.
class IProfile {
public:
    virtual ~IProfile() = default;
    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void Flush() = 0;

    // Other application keys under the same company key, where earlier
    // product generations kept their settings ("Kerbix"). A store without
    // them answers that no such key opens and nothing can be created.
    // True when the application key exists and opens for reading.
    virtual bool OpenApplicationKey(const std::string& application) const
    {
        (void)application;
        return false;
    }
    // Creates the application key for writing; false when it cannot be
    // created. `existed` tells whether the key was there before.
    virtual bool CreateApplicationKey(const std::string& application, bool& existed)
    {
        (void)application;
        existed = false;
        return false;
    }
    // Copies every section and value of one application key into another
    // and writes both to the store; false when the copy failed.
    virtual bool CopyApplicationKey(const std::string& from, const std::string& to)
    {
        (void)from;
        (void)to;
        return false;
    }
    // Deletes an application key with all its sections and values.
    virtual bool DeleteApplicationKey(const std::string& application)
    {
        (void)application;
        return false;
    }
};

// ---- machine, user and clock ------------------------------------------------

class IEnv {
public:
    virtual ~IEnv() = default;
    // The folder of the program's executable (may be read-only once installed).
    virtual std::filesystem::path ProgramFolder() const = 0;
    // A writable folder of the user for logs and state.
    virtual std::filesystem::path UserDataFolder() const = 0;
    // Stands in for the shared documents folder (order database default).
    virtual std::filesystem::path CommonDocumentsFolder() const = 0;
    virtual std::string UserName() const = 0;
    // Whether a key (Windows virtual-key code, e.g. 27 for Escape) is held now.
    virtual bool IsKeyDown(int virtualKey) const = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Wall-clock time in seconds since 1970.
    virtual std::time_t Now() const = 0;
};

// Repeating timers on the user-interface thread, for jobs that run in steps.
class ITimers {
public:
    virtual ~ITimers() = default;
    // Starts a timer that calls `tick` every `milliseconds`; returns its id,
    // or 0 when no timer could be set.
    virtual int StartTimer(int milliseconds, std::function<void()> tick) = 0;
    virtual void StopTimer(int id) = 0;
};

// ---- access point ------------------------------------------------------------

struct Services {
    IUi* ui = nullptr;
    IStatus* status = nullptr;
    IProfile* profile = nullptr;
    IEnv* env = nullptr;
    IClock* clock = nullptr;
    ITimers* timers = nullptr;
};

// The services in force. Never null: missing entries fall back to the
// headless defaults.
IUi& Ui();
IStatus& Status();
IProfile& Profile();
IEnv& Env();
IClock& Clock();
ITimers& Timers();

// Installs a set of services (entries left null keep the headless default)
// and returns the previous set.
Services InstallServices(const Services& services);
Services CurrentServices();

// The headless defaults themselves, for implementations that wrap them.
Services DefaultServices();

// Restores the previous services when it goes out of scope.
class ScopedServices {
public:
    explicit ScopedServices(const Services& services) : m_previous(InstallServices(services)) {}
    ~ScopedServices() { InstallServices(m_previous); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    Services m_previous;
};

// Shows the wait cursor for the lifetime of the object; every path pops it.
class WaitCursor {
public:
    WaitCursor() { Status().PushWaitCursor(); }
    ~WaitCursor() { Status().PopWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}   // namespace orvena::platform
