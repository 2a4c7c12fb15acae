/*
 * Shows message boxes, file and colour dialogs and model dialogs, and turns what the user chose
 * into the platform's own types. The work on widgets runs inside OnGuiThread, which executes it in
 * place or makes a calling worker thread wait for the result. DialogParent is asked inside that
 * work, because the active window may only be looked up on the user-interface thread. File
 * requests are turned into dialog settings by Prepare, and message boxes go through RunBox, whose
 * missing answer Message replaces and Ask hands on.
 */
#include "platform_qt/QtUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include "platform_qt/CChooseObjDlg.h"
#include "platform_qt/CORVAColorDlg.h"
#include "platform_qt/COutputWndDlg.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::platform {
namespace {

// Runs f on the application's thread and returns its result. With no application, or when already
// on that thread, f is called directly. The result type must be default-constructible and
// assignable, so f cannot return void. The user-interface thread must not be waiting for the
// calling thread at that moment, or both would block for good.
template <typename F>
auto OnGuiThread(F&& f) -> decltype(f())
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return f();
    decltype(f()) result{};
    // The blocking connection keeps f and result alive until the lambda has finished, which is
    // what makes capturing them by reference valid. Used from the application's own thread it
    // would deadlock; the check above rules that out.
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

QMessageBox::StandardButtons ToQtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Goes through the 8-bit file name encoding Qt uses for the file system; FromPath is the reverse,
// so a name keeps its bytes on the way to the dialog and back.
std::filesystem::path ToPath(const QString& file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString FromPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Applies the settings that opening and saving share; empty request fields leave Qt's defaults in
// place. The folder is set before the file name, since a name without a folder is looked up in the
// dialog's current directory.
void Prepare(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    const QStringList filters = QtUi::NameFilters(request);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.folder.empty())
        dialog.setDirectory(FromPath(request.folder));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
}

}   // namespace

// Builds one filter line for each caption and pattern pair. The caption "Models (*.stl)" with the
// patterns "*.stl; *.Obj" becomes "Models (*.stl *.STL *.Obj *.obj *.OBJ)".
QStringList QtUi::NameFilters(const FileDialogRequest& request)
{
    QStringList filters;
    // Cuts only a bracket at the end of the caption, which the rebuilt pattern list replaces:
    // "Points (raw) (*.asc)" keeps "(raw)".
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (const auto& [caption, patterns] : request.filters) {
        QStringList all;
        for (QString p : QString::fromStdString(patterns).split(QLatin1Char(';'))) {
            p = p.trimmed();
            if (p.isEmpty())
                continue;
            // The spelling given comes first, and repeats are skipped, so "*.*" appears once
            // rather than three times.
            for (const QString& v : {p, p.toLower(), p.toUpper()})
                if (!all.contains(v))
                    all << v;
        }
        QString text = QString::fromStdString(caption);
        text.remove(trailingPatterns);
        // Both arguments are filled in by a single call, so a "%2" inside a caption stays text and
        // is not replaced by the patterns.
        filters << QStringLiteral("%1 (%2)").arg(text, all.join(QLatin1Char(' ')));
    }
    return filters;
}

bool QtUi::OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths)
{
    return OnGuiThread([&] {
        // Emptied before the dialog opens, so after a cancel the caller holds no paths from an
        // earlier call.
        paths.clear();
        QFileDialog dialog(DialogParent());
        Prepare(dialog, request);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // allowMultiple takes precedence over pathMustExist; without either, a name that does not
        // exist yet may be typed.
        dialog.setFileMode(request.allowMultiple   ? QFileDialog::ExistingFiles
                           : request.pathMustExist ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        for (const QString& f : dialog.selectedFiles())
            paths.push_back(ToPath(f));
        return !paths.empty();
    });
}

// Unlike OpenFiles, a cancel leaves the caller's path as it was; it is written only after a file
// has been accepted.
bool QtUi::SaveFile(const FileDialogRequest& request, std::filesystem::path& path)
{
    return OnGuiThread([&] {
        QFileDialog dialog(DialogParent());
        Prepare(dialog, request);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = ToPath(dialog.selectedFiles().front());
        return true;
    });
}

QtUi::QtUi(QWidget* mainWindow) : m_mainWindow(mainWindow) { ui::RegisterStandardDialogs(); }

QWidget* QtUi::DialogParent() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow()) {
        // A tool panel is small and lies at a side of the view: a box opened
        // from it goes over the window it belongs to, not over the panel.
        if (active->windowType() == Qt::Tool && active->parentWidget())
            return active->parentWidget()->window();
        return active;
    }
    // Null once the main window has been destroyed, or if none was given; boxes then open without
    // a parent.
    return m_mainWindow.data();
}

namespace {

// Keys and clicks given before a box is there answer nothing in it (an Escape
// typed during a long step would close the step's message unseen): what the
// window system still holds of them is taken now and dropped. Releases go on
// as they came, so that whoever saw a key or button go down sees it come up.
void DropPendingInput()
{
    // Installed on the application, the filter sees an event before its receiver does, and
    // returning true ends its delivery. ShortcutOverride is included because Qt sends it ahead of
    // the key press itself.
    struct Dropper final : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            default:
                return false;
            }
        }
    } dropper;
    if (!qApp)
        return;
    qApp->installEventFilter(&dropper);
    // This handles timers, repaints and posted calls as well, so other code of the program can run
    // here before the box appears.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Has to be gone before the box runs, or the box could not be answered by key or mouse.
    qApp->removeEventFilter(&dropper);
}

// The box's answer: the button the user pressed, or nothing when the box went
// without one. QMessageBox itself takes its escape button for a box closed by
// its window, so only a click (Escape clicks the escape button) counts.
std::optional<MsgResult> RunBox(const std::string& text, MsgButtons buttons, MsgIcon icon, QWidget* parent)
{
    QMessageBox box(ToQtIcon(icon), QString::fromLatin1(QtUi::ProgramTitle), QString::fromStdString(text),
                    ToQtButtons(buttons), parent);
    // Without this Qt would guess the format, and a text with markup-like parts such as "<b>"
    // could lose them on display.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? QMessageBox::Yes
                                                                                            : QMessageBox::Ok);
    // Stays null unless a button is clicked; standardButton then yields no standard button, and
    // the switch ends in its default branch with no answer.
    QAbstractButton* pressed = nullptr;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&pressed](QAbstractButton* b) { pressed = b; });
    DropPendingInput();
    box.exec();
    switch (box.standardButton(pressed)) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    default:
        return std::nullopt;
    }
}

}   // namespace

MsgResult QtUi::Message(const std::string& text, MsgButtons buttons, MsgIcon icon)
{
    return OnGuiThread([&] {
        if (const std::optional<MsgResult> answer = RunBox(text, buttons, icon, DialogParent()))
            return *answer;
        // Closed without a button: what Escape would have answered.
        return buttons == MsgButtons::Ok      ? MsgResult::Ok
               : buttons == MsgButtons::YesNo ? MsgResult::No
                                              : MsgResult::Cancel;
    });
}

std::optional<MsgResult> QtUi::Ask(const std::string& text, MsgButtons buttons)
{
    return OnGuiThread([&] {
        return RunBox(text, buttons,
                      buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgIcon::Question
                                                                                         : MsgIcon::Exclamation,
                      DialogParent());
    });
}

// The model is read and written on the user-interface thread while a calling worker thread waits,
// so the two do not touch it at the same time.
bool QtUi::RunDialog(DialogModel& model)
{
    return OnGuiThread([&] { return ui::RunModelDialog(model, DialogParent()); });
}

IOutputWindow* QtUi::OpenOutputWindow(IOutputWindowOwner* owner)
{
    return OnGuiThread([&]() -> IOutputWindow* {
        auto* wnd = new COutputWndDlg(nullptr);
        // The owner is set before Create, so that it is already in place while the window is being
        // built.
        wnd->m_pMonitor = owner;
        wnd->Create();
        return wnd;
    });
}

// An OK with nothing chosen counts like a cancel: ids is empty and the result is false in both
// cases.
bool QtUi::ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids)
{
    return OnGuiThread([&] {
        ids.clear();
        CChooseObjDlg dlg(request, DialogParent());
        if (dlg.DoModal() != ui::IDOK)
            return false;
        ids = dlg.chosenIds;
        return !ids.empty();
    });
}

// Red goes into the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 0x000080FF.
uint32_t QtUi::ColorWord(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

// The reverse of ColorWord; the top byte is ignored and the colour comes out opaque.
QColor QtUi::FromColorWord(uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

// color is both the colour the dialog starts with and the result; it stays unchanged when the
// dialog is cancelled.
bool QtUi::ChooseColor(uint32_t& color)
{
    return OnGuiThread([&] {
        orvena::ui::CORVAColorDlg dialog(FromColorWord(color), DialogParent());
        dialog.setOption(QColorDialog::DontUseNativeDialog, true);
        if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
            return false;
        color = ColorWord(dialog.selectedColor());
        return true;
    });
}

bool QtUi::OpenFileUrl(const std::filesystem::path& file)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    return OnGuiThread([&] { return QDesktopServices::openUrl(url); });
}

}   // namespace orvena::platform
