#pragma once
// The application object as the geometry and document code see it: the
// settings record, the program's folders, the job handed over on the command
// line, the display flags, the implant and material tables, the monitor, and
// the status-text and progress helpers that every long operation reports
// through. The Qt application derives from it (start-up, idle, shutdown,
// commands) and installs the platform services that reach the real windows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVASettings.h"
#include "core/CSharedData.h"
#include "core/JobRecord.h"

class CORVAMonitor;

// The implant or material table the wizard reads: labels, two index lists and
// values as the data packages deliver them, and the entry count (implants,
// or the number of indications for materials).
struct LibraryTable {
    std::vector<std::string> m_Labels;
    std::vector<int32_t> m_First;
    std::vector<int32_t> m_Second;
    std::vector<float> m_Values;
    int32_t m_nCount = 0;

    void Clear() { *this = LibraryTable{}; }
};

// How the tray wizard opens: at the first idle with the job of a job file,
// for a new order, or at the stored step of an opened order.
struct WizardStart {
    // The wizard fills its order fields from the job record.
    bool jobFile = false;
    // Step to open at (0 to 15): the low four bits of the order state.
    int startStep = 0;
    // The order's tray was already exported (state 16 and above).
    bool exported = false;
    // An opened or restored order that continues at startStep; false for a
    // new order (which starts at step 0 with its fields filled afresh).
    bool resume = false;
    // Restored from the autosave file: the order archive does not hold what
    // the wizard shows.
    bool recovered = false;
};

class CORVAApp {
public:
    CORVAApp();
    virtual ~CORVAApp();
    CORVAApp(const CORVAApp&) = delete;
    CORVAApp& operator=(const CORVAApp&) = delete;

    // The application of the running program. Without one installed, a
    // process-wide headless instance.
    static CORVAApp* GetCurrent();
    // Installs the running application (null restores the headless one).
    static void SetCurrent(CORVAApp* app);

    // Sets the text of a status pane: 0 the main text, 1 the tools' guidance
    // (what to click or press next), 2 over the progress bar.
    void SetStatusText(const std::string& text, int pane);
    void GetStatusText(std::string& text, int pane);
    // Progress in per mille (0..1000). Repeating the last value does nothing
    // and returns false; otherwise the bar moves, windows repaint, other input
    // is dropped, and the result tells whether the user pressed Escape.
    // Only the user-interface thread reaches the bar: OpenMP threads other
    // than thread 0 at every nesting level, and a thread running a
    // BesideTask, get false.
    bool SetProgress(int value);

    // Marks the calling thread, while it lives, as one that runs a task
    // beside the reporting thread: its progress calls (and those of its
    // loops' teams) report nothing and change no progress state.
    class BesideTask {
    public:
        BesideTask();
        ~BesideTask();
        BesideTask(const BesideTask&) = delete;
        BesideTask& operator=(const BesideTask&) = delete;

    private:
        bool m_bWas;
    };
    // False on a thread that runs a BesideTask or on an OpenMP thread other
    // than thread 0 at every nesting level.
    static bool IsReportingThread();

    // One stage of a longer operation (a step of the tray wizard) that owns
    // a share of the bar, from `fromPermille` to `toPermille` of the
    // enclosing stage (or of the whole bar). While a stage is open the
    // values its operations report, each running 0..1000 and often resetting
    // to 0 when done, move the bar inside the share and never back, so that
    // the bar runs once over the whole operation. Once Escape has been seen
    // inside the outermost stage, every later progress call of it answers
    // true at once, so that the next operation that checks Escape stops
    // even when the key went to one that does not. Closing the outermost
    // stage forgets the Escape; the last value is then the one the bar shows.
    class ProgressStage {
    public:
        ProgressStage(CORVAApp* app, int fromPermille, int toPermille);
        ~ProgressStage();
        ProgressStage(const ProgressStage&) = delete;
        ProgressStage& operator=(const ProgressStage&) = delete;

    private:
        CORVAApp* m_pApp;
        int m_nOuterFrom, m_nOuterTo;
    };
    // Whether Escape was seen inside the open stages.
    bool IsCancelRequested() const { return m_bCancelRequested; }

    // The program's folder, without a trailing separator. Read-only data
    // (libraries, help, language catalogue) is looked up here.
    const std::filesystem::path& GetProgramFolder() const { return m_strProgramFolder; }
    void SetProgramFolder(const std::filesystem::path& folder) { m_strProgramFolder = folder; }

    // ---- settings ---------------------------------------------------------------
    // Reads the settings record ("Settings", "TRAYCONST", passwords) from the
    // profile and takes the display fields below from it; the constructor
    // calls it.
    void LoadSettings();
    // The exit's write: the display fields go back into the record, then the
    // record writes "Settings" and "TRAYCONST" under the "English" numeric
    // locale (CORVASettings::SaveAtExit, the only writer at exit).
    void SaveSettings();
    void LoadTrayDefaults() { m_Settings.LoadTrayDefaults(); }
    // Takes over what the earlier product generation left: its custom-data
    // folder "KerbixCustomData" of the common documents folder becomes
    // "OccluraCustomData" (unless that exists), and its application key
    // "Kerbix" of the company key is copied into a new key "OccluraQuenta"
    // and then deleted. The key step stops at its first failure and leaves
    // both keys as they are; an "OccluraQuenta" that existed already is
    // never written. Nothing in the program calls it.
    void MigrateOldSettings();
    // Writes "TRAYCONST"; the caller chooses the numeric locale.
    void SaveTrayDefaults() { m_Settings.SaveTrayDefaults(); }

    // Every value of the sections "Settings" and "TRAYCONST" and the module
    // option records; the program works on these fields while it runs.
    CORVASettings m_Settings;

    // ---- folders and names ---------------------------------------------------------
    std::filesystem::path m_strProgramFolder;
    // Stands in for the shared documents folder: parent of the default order
    // folder and of the shared libraries.
    std::string m_strCommonDocumentsFolder;
    std::string m_strUserName;
    std::string m_strHelpFilePath;

    // "autosave.tmp" in the order folder.
    std::filesystem::path GetAutosavePath() const;

    // ---- order folder ------------------------------------------------------------------
    // Called before anything touches the order folder (first idle, New Order,
    // Open Order): with an order folder set, runs the order-index maintenance
    // and returns true; without one asks for a folder (string 170) and makes
    // it the order folder, or shows string 171 and returns false when none
    // was chosen.
    bool CheckDatabaseFolder();
    // The folder browser; true with the chosen folder in `path`, false (path
    // unchanged) when none was chosen. Headless: nothing is chosen.
    virtual bool BrowseForFolder(std::string& path, const std::string& title);
    // Brings an order index of the older layout in the folder up to date;
    // installed by the order I/O. Without it nothing is done.
    using OrderIndexMaintenance = std::function<void(const std::string& orderFolder)>;
    static void SetOrderIndexMaintenance(OrderIndexMaintenance maintenance);

    // Opens the tray wizard over the view (the Qt application hands it to the
    // wizard's opener). Headless, and until a wizard is installed, it opens
    // nothing and logs so.
    virtual void OpenTrayWizard(const WizardStart& start);

    // A text of the string table in the program's language; headless: the
    // English text given.
    virtual std::string GetString(int id, const char* englishText) const;
    // A text that the catalogue keys by its English wording within a context
    // (the readers' and writers' failure reasons), in the program's
    // language; headless: the English text given.
    virtual std::string TranslateText(const char* context, const char* englishText) const;

    // ---- command line and job -------------------------------------------------------
    // The command-line file: an empty name is a plain start (0); the
    // extensions "stl", "ply", "obj" and "ovw" (in any case, blanks around it
    // ignored) are opened after start-up (0); a job file ("r2") is read into
    // the job record, the name is emptied, `newDocument` set and the first
    // idle marked (0). Anything else, and a job file that cannot be read,
    // returns -1.
    int ParseJobFile(std::string& fileName, bool& newDocument);

    JobRecord m_JobRecord;
    // 0 nothing pending; -1 a job file was accepted during start-up; 1 the
    // first idle shall run the job hand-over.
    int32_t m_nFirstIdle = 0;

    // ---- implant and material libraries -----------------------------------------------
    // Refill the tables from "Implants.bin" / "Materials.bin": the file in the
    // program folder, or the one in "OccluraLibraries" of the common documents
    // folder when that is newer (or the local one is missing).
    void LoadImplantLibrary();
    void LoadMaterialLibrary();
    // The file the last load read the table from (empty: none).
    const std::filesystem::path& GetImplantLibraryPath() const { return m_implantLibraryPath; }
    const std::filesystem::path& GetMaterialLibraryPath() const { return m_materialLibraryPath; }
    // Reads a package into a table (installed by the package I/O); false for
    // a package that cannot be read or whose indices do not fit its lists.
    // Such a package is not used: a damaged shared copy gives way to the
    // program folder's, otherwise the table stays empty. Without a reader the
    // tables stay empty.
    using LibraryReader = std::function<bool(const std::filesystem::path& file, LibraryTable& table)>;
    static void SetLibraryReaders(LibraryReader implants, LibraryReader materials);

    LibraryTable m_ImplantTable;
    LibraryTable m_MaterialTable;

    // ---- display fields the scene objects read ----------------------------------------
    // Taken from the settings record by LoadSettings.
    // Added to every GL point size that objects draw with ("DefaultPtSize").
    float m_fDefaultPtSize = 0.0f;
    // Stride of the points and point numbers that clouds draw; at least 1 ("DispSampling").
    int m_nDispSampling = 1;
    // Not 0: new triangle clouds start in wireframe (mode 4), else shaded (6).
    int m_nSTLVMode = 0;
    // 1: meshes in display mode 11 go through the depth-sorted transparent pass.
    int m_nRealTranspa = 1;

    // ---- display and tool flags, in memory only -----------------------------------------
    // "Ignore Colors": meshes ignore their vertex colours while on.
    bool m_bIgnoreColors = false;
    // "Ignore Textures": meshes draw without their texture while on.
    bool m_bIgnoreTextures = false;
    // The views draw the millimetre grid (Draw Grid).
    uint8_t m_bGrid = 0;
    // The views draw the axes triad.
    uint8_t m_bAxesTriad = 1;
    // Curves show their control points; while 0, the control-point editors
    // select only points that are control points already.
    uint8_t m_bControlPoints = 0;
    // What the open tool is doing, for the tools that look at each other:
    // 0 nothing, 2 a curve was finished with an antagonist present, 3 the
    // clearance map is on.
    int32_t m_nSharedToolState = 0;
    // 1 while the material thickness tool is open.
    int32_t m_nMaterialThickness = 0;
    // The cast wax-layer tool's radius, depth and intensity of its last OK,
    // read at its next start while "Remember Dimensions" is on (0 until then).
    float m_fWaxToolRadius = 0.0f;
    float m_fWaxToolDepth = 0.0f;
    float m_fWaxToolIntensity = 0.0f;
    // The eight values of the selected library material: material thickness,
    // edge thickness, spacer, inner bead thickness, inner bead height, and the
    // hole area's inner diameter, outer diameter and distance.
    float m_fLibraryMaterial[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // 100 x the list position of the wizard's user-defined material entry; -1
    // until a wizard fills its material list.
    int32_t m_nUserDefinedMaterialCode = -1;
    // Matching statistics of the program's run: the adjustment iterations of
    // all part adjustments together, and the number of adjustments made.
    int32_t m_nMatchingIterations = 0;
    float m_fMatchingAdjustments = 0.0f;
    // The crown extensions of the cast model improvement: the diameter (mm)
    // and the angle (degrees), set only by the dialog "Crown Extensions";
    // 0 at start and never saved.
    float m_fCrownExtensionDiameter = 0.0f;
    float m_fCrownExtensionAngle = 0.0f;

    // What the tools hand each other (the manual insertion rotation).
    CSharedData m_SharedData;
    // The plane of the last single cross section (written by the section
    // tool): 1 once one was cut, with its centre and its normal as computed.
    int32_t m_bLastSectionPlane = 0;
    float m_fLastSectionCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fLastSectionNormal[3] = {0.0f, 0.0f, 0.0f};
    // CT values, fixed at start and stored nowhere: histogram bins of the
    // stacks' thresholds, the threshold mode (0 the middle slice's 1 % centre,
    // otherwise Otsu), the slice step of the Otsu histogram, whether the
    // stacks write their slices as "layer_1_%04d.bmp", the memory budget of a
    // working volume in bytes, and the Otsu class-mean option (1 on).
    int32_t m_nCTHistogramBins = 256;
    int32_t m_nCTThresholdMode = 1;
    int32_t m_nCTThresholdSliceStep = 40;
    int32_t m_nCTExportLayers = 0;
    float m_fCTMemoryBudget = 3.0e9f;
    int32_t m_nCTOtsuClassMean = 1;

    CORVAMonitor* m_pMonitor = nullptr;
    int m_nLastProgress = -1;
    // The open stages' share of the bar (per mille of the whole), the
    // highest value shown inside them, and their depth.
    int m_nStageFrom = 0, m_nStageTo = 1000, m_nStageFloor = 0, m_nStageDepth = 0, m_nStageShown = -1;
    // The value the bar had when the outermost stage opened.
    int m_nProgressBeforeStages = -1;
    bool m_bCancelRequested = false;

private:
    void LoadLibrary(const char* fileName, const char* localFormat, const char* sharedFormat, LibraryTable& table,
                     std::filesystem::path& chosen, const LibraryReader& reader, const char* readerName);

    std::filesystem::path m_implantLibraryPath;
    std::filesystem::path m_materialLibraryPath;
};

// Shows a text in the main status pane for the scope it lives in and "Ready"
// when the scope ends, however it ends. A null application means the current
// one.
class ScopedStatusText {
public:
    ScopedStatusText(CORVAApp* app, const std::string& text);
    ~ScopedStatusText();
    ScopedStatusText(const ScopedStatusText&) = delete;
    ScopedStatusText& operator=(const ScopedStatusText&) = delete;

    // Replaces the text while the scope runs.
    void Set(const std::string& text);

private:
    CORVAApp* m_pApp;
};
