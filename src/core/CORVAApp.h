#pragma once
// The application object as the geometry code sees it: the program folder,
// the monitor, and the status-text and progress helpers that every long
// operation reports through. The Qt application builds on this object and
// installs the platform services that reach the real status bar.

#include <filesystem>
#include <string>

class CORVAMonitor;

class CORVAApp {
public:
    CORVAApp();
    virtual ~CORVAApp();

    // The application of the running program. Without one installed, a
    // process-wide headless instance.
    static CORVAApp* GetCurrent();
    // Installs the running application (null restores the headless one).
    static void SetCurrent(CORVAApp* app);

    // Sets the text of a status pane (0 main text, 2 over the progress bar);
    // requests for pane 1 are ignored.
    void SetStatusText(const std::string& text, int pane);
    void GetStatusText(std::string& text, int pane);
    // Progress in per mille (0..1000). Repeating the last value does nothing
    // and returns false; otherwise the bar moves, windows repaint, other input
    // is dropped, and the result tells whether the user pressed Escape.
    // Only the user-interface thread reaches the bar: OpenMP workers other
    // than thread 0 get false.
    bool SetProgress(int value);

    // The program's folder, without a trailing separator.
    const std::filesystem::path& GetProgramFolder() const { return m_strProgramFolder; }
    void SetProgramFolder(const std::filesystem::path& folder) { m_strProgramFolder = folder; }

    // Reads the display settings of the "Settings" profile section that the
    // scene objects use ("DefaultPtSize", "DispSampling", "STLVMode"); the
    // constructor calls it. "RealTranspa" starts at 1 and the two Ignore
    // switches off; they are not read.
    void LoadSettings();
    // Writes "DefaultPtSize" and "RealTranspa" back (at exit).
    void SaveSettings();

    std::filesystem::path m_strProgramFolder;
    // Added to every GL point size that objects draw with.
    float m_fDefaultPtSize = 0.0f;
    // Stride of the points and point numbers that clouds draw; at least 1.
    int m_nDispSampling = 1;
    // Not 0: new triangle clouds start in wireframe (mode 4), else shaded (6).
    int m_nSTLVMode = 0;
    // 1: meshes in display mode 11 go through the depth-sorted transparent pass.
    int m_nRealTranspa = 1;
    // "Ignore Colors": meshes ignore their vertex colours while on.
    bool m_bIgnoreColors = false;
    // "Ignore Textures": meshes draw without their texture while on.
    bool m_bIgnoreTextures = false;
    CORVAMonitor* m_pMonitor = nullptr;
    int m_nLastProgress = -1;
};
