#pragma once
// Message boxes, parameter dialogs and the output window for the running
// application. Message boxes carry the program title "Lumidra base" (string
// 57344), an exclamation icon for OK and a question icon for Yes/No. Dialogs are looked up by template id
// (DialogRegistry.h). Calls from other threads are carried out on the
// user-interface thread, which the caller waits for.

#include <QPointer>
#include <QStringList>

#include "platform/Services.h"

class QColor;
class QWidget;

namespace orvena::platform {

class QtUi final : public IUi {
public:
    static constexpr const char* ProgramTitle = "Lumidra base";

    // Registers the standard input dialogs. The main window (may be null)
    // owns the boxes when no other window is active.
    explicit QtUi(QWidget* mainWindow = nullptr);

    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon) override;
    using IUi::Message;
    // Only a button the user pressed (or Escape, which presses No or Cancel)
    // is an answer; a box closed by its window or by the end of the program
    // gives nothing.
    std::optional<MsgResult> Ask(const std::string& text, MsgButtons buttons) override;
    bool RunDialog(DialogModel& model) override;
    IOutputWindow* OpenOutputWindow(IOutputWindowOwner* owner) override;
    // Qt's own (not the desktop's) file dialog, so that it behaves the same
    // everywhere; file name patterns match either case.
    bool OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths) override;
    bool SaveFile(const FileDialogRequest& request, std::filesystem::path& path) override;
    // The object selection dialog as a tool window docked at the top right of
    // the active view. While it is open the document of that view is busy;
    // the flag drops to 0 after the window is gone, before `onChosen` runs,
    // so that the command it starts may open a tool of its own.
    bool ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids) override;
    // Qt's own colour dialog; colour words are 0x00BBGGRR.
    bool ChooseColor(uint32_t& color) override;
    // QDesktopServices::openUrl of the file's URL.
    bool OpenFileUrl(const std::filesystem::path& file) override;

    static uint32_t ColorWord(const QColor& color);
    static QColor FromColorWord(uint32_t color);

    // The name filters of a request: "STL-Files (*.stl *.STL)". Patterns are
    // separated by ';' (blanks allowed); Linux file names are case-sensitive,
    // so each pattern also comes in upper and lower case.
    static QStringList NameFilters(const FileDialogRequest& request);

    // The window a box or dialog opened now belongs to: the modal one, else
    // the active window (for a tool panel the window that owns it), else the
    // main window.
    QWidget* DialogParent() const;

private:
    QPointer<QWidget> m_mainWindow;
};

}   // namespace orvena::platform
