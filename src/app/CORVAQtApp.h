#pragma once
// The running program: start-up, the first idle, shutdown, and the commands
// the application object handles itself (recent files, About, Options,
// printer set-up, the output window, the Inverse and normals toggles, the
// log flush, Exit). It owns the document, the main frame, the platform
// services and the language catalogue.
//
//   QApplication qt(argc, argv);
//   CORVAQtApp app;
//   if (!app.InitInstance(arguments)) return 1;
//   const int rc = qt.exec();
//   app.ExitInstance();
//
// User-interface thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/CommandTable.h"
#include "document/FileHost.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPixelArray.h"

class CMainFrame;
class CORVADoc;
class QSplashScreen;
class QTranslator;

namespace orvena::app {
class LongOperationStatus;
}

namespace orvena::platform {
class IUi;
class QtServices;
class QtProfile;
class QtUi;
}   // namespace orvena::platform

class CORVAQtApp : public CORVAApp {
public:
    CORVAQtApp();
    ~CORVAQtApp() override;

    // The start-up: settings, language, command line, document, main window,
    // the file named on the command line, libraries, order folder, recovery
    // check. False ends the program. `arguments` are the command-line
    // arguments after the program name (Qt's own options removed).
    bool InitInstance(const std::vector<std::string>& arguments);
    // The first idle after start-up: with a job file, checks the order folder
    // and prepares the document for the tray wizard. Runs its work once.
    bool OnIdle(long count);
    // The shutdown: settings and recent files written back, catalogue
    // unloaded, this program's "autosave.tmp" removed. Idempotent.
    int ExitInstance();

    // Loads one file by its extension into the document; shows string 258
    // when that fails. True when it loaded.
    bool LoadFileByName(const std::string& path);
    // A file dropped on the main window: loaded like LoadFileByName, but the
    // views are left to the caller, which updates them once for the drop.
    bool LoadDroppedFile(const std::string& path);
    bool BrowseForFolder(std::string& path, const std::string& title) override;
    std::string GetString(int id, const char* englishText) const override;
    std::string TranslateText(const char* context, const char* englishText) const override;

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CORVADoc* GetDocument() const { return m_pDoc.get(); }
    orvena::document::CommandTarget& AppTarget() { return m_appTarget; }
    orvena::document::CommandTarget& DocumentTarget() { return m_docTarget; }
    // True when the German catalogue was loaded at start.
    bool IsGermanLoaded() const { return m_bGermanLoaded; }
    // True when Qt's own German catalogue came with it.
    bool IsQtCatalogueLoaded() const { return m_pQtTranslator != nullptr; }
    bool IsInitialized() const { return m_bInitialized; }

    // ---- recent files (section "Recent File List", File1 to File10) ----
    const std::vector<std::string>& GetRecentFiles() const { return m_RecentFiles; }
    void AddRecentFile(const std::string& path);
    void RemoveRecentFile(size_t index);

    // ---- commands ----
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    void OnAppOptions();
    void OnIntraOralOptions();
    void OnQRXOptions();
    void OnVelkorOptions();
    void OnWUOptions();
    void OnTovakOptions();
    void OnFilePrintSetup();
    void OnToggleOutputWindow();
    void OnToggleInverse();
    void OnToggleNormals();

    // The recovery question, asked once from the main frame's timer, about
    // an "autosave.tmp" that this program holds. Yes restores it, No deletes
    // it; a box closed without an answer keeps it.
    void AskAutosaveRecovery();
    // Restores an order from "autosave.tmp"; returns a negative value on
    // failure. Installed by the order I/O (CCastIO::RestoreAutosave); without
    // it no recovery is offered and the file is kept.
    using AutosaveRestorer = std::function<int(const std::filesystem::path& autosave)>;
    static void SetAutosaveRestorer(AutosaveRestorer restorer);
    // Opens the tray wizard: at the first idle with the job's data, for New
    // Order at its start, for an opened or restored order at its stored step
    // (the document reaches it through OpenTrayWizard). Installed by the
    // wizard; without it nothing opens: the first idle ends after preparing
    // the document, New Order after emptying it, Open Order after loading.
    using WizardOpener = std::function<void(CORVAQtApp& app, const WizardStart& start)>;
    static void SetWizardOpener(WizardOpener opener);
    void OpenTrayWizard(const WizardStart& start) override;

    // ---- seams for tests ----
    // Message boxes and dialogs go through this UI instead of Qt's.
    void SetUiOverride(orvena::platform::IUi* ui) { m_pUiOverride = ui; }
    // Answers the folder browser instead of the file dialog.
    using BrowseFolderHook = std::function<bool(std::string& path, const std::string& title)>;
    static void SetBrowseFolderHook(BrowseFolderHook hook);
    // Shows no splash window (tests that count top-level windows).
    void SetShowSplash(bool show) { m_bShowSplash = show; }

private:
    class AppFileHost;

    // Every failed load leaves its reason in the log (and so in the output
    // window), in the status bar and in the message box under string 258:
    // the reader's own, or for a file no reader took, the importer's
    // refusal. `reason` gets it.
    bool ImportByExtension(const std::string& path, std::string& reason);
    std::string LogLoadFailure(const std::string& path);
    // String 258 with the path, and the reason on a line of its own.
    std::string UnableToLoadText(const std::string& path, const std::string& reason) const;
    void LoadRecentFileList();
    void SaveRecentFileList();
    bool LoadLanguage();
    void LoadQtCatalogue();
    void UnloadCatalogues();
    void RegisterAppCommands();
    void InstallServices();
    void CloseSplash();
    void RefreshAfxRecord();

    std::unique_ptr<CORVADoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<orvena::platform::QtServices> m_pServices;
    // The views keep their last frame while an operation shows the wait
    // cursor or its progress.
    std::unique_ptr<orvena::app::LongOperationStatus> m_pLongOperationStatus;
    std::unique_ptr<orvena::platform::QtProfile> m_pEarlyProfile;
    std::unique_ptr<orvena::platform::QtUi> m_pEarlyUi;
    orvena::platform::Services m_BeforeEarlyServices;
    std::unique_ptr<QTranslator> m_pTranslator;     // "Tavlin.qm"
    std::unique_ptr<QTranslator> m_pQtTranslator;   // Qt's own German texts
    std::unique_ptr<AppFileHost> m_pFileHost;
    QSplashScreen* m_pSplash = nullptr;
    orvena::platform::IUi* m_pUiOverride = nullptr;
    orvena::document::CommandTarget m_docTarget;
    orvena::document::CommandTarget m_appTarget;
    std::vector<std::string> m_RecentFiles;
    orvena::document::FileHost* m_pPreviousFileHost = nullptr;
    // The raster assignment in force before this application installed the
    // meshing library's; restored at its end.
    CORVAPixelArray::GridIndexAssigner m_PreviousGridIndexAssigner;
    bool m_bGridIndexAssignerInstalled = false;
    bool m_bGermanLoaded = false;
    bool m_bInitialized = false;
    bool m_bExited = false;
    bool m_bShowSplash = true;
    // "autosave.tmp" was there at start and nobody decided on it: kept at
    // exit. Otherwise the exit deletes the file when this program holds it
    // (it wrote it, or took over one that no running program held).
    bool m_bKeepAutosave = false;
};
