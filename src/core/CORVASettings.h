#pragma once
// The program settings kept in the user's settings profile (company "Norwick",
// application "Lumidra base"): the sections "Settings" and "TRAYCONST", the
// option records of the scanner and processing modules, and the archive and
// package passwords. Start-up reads them into one record, the program works on
// the record's fields, and the exit writes them back.
//
// Store format: integers as integers, texts as texts, decimals as texts with a
// point ("%f" when written). A decimal read goes through its default text
// ("%.1f" of the default in "Settings", "%.3f" in "TRAYCONST") and is parsed
// with "%f"; a text that does not parse leaves the field as it was, and the
// decimal fields start at 0 until they are read. Decimals are always written
// and read with a point, whatever the program's numeric locale is.
//
// The passwords are read-only settings: their defaults are the values with
// which the existing archives and packages were written, an administrator may
// set others in the section "Passwords", and the program never writes them
// back nor shows or logs them.

#include <string>

class CORVASettings {
public:
    // ---- "Settings" -------------------------------------------------------
    int m_nStartmaxwnd = 1;         // 1: main window maximised at start
    std::string m_strDataPath;      // working folder (folder of the last file loaded)
    int m_nSelectFrame = 1;         // not read; written as 1
    int m_nKOD = 0;                 // not read; written as 0; preset of "Keep old data"
    int m_nReduce = 0;              // 1: draw objects reduced while the view changes
    int m_nReload = 0;              // not read; written as 0
    int m_nSTLVMode = 0;            // not read; written as 0
    int m_nMosaicOn = 0;            // not read; written as 0; initial mosaic state of the document
    int m_nForceObjSel = 0;         // 1: object commands always ask through the selection dialog
    int m_nDefaultPtSize = 0;       // base point size added to all point sizes (pixels)
    int m_nInverse = 0;             // 1: inverted display colours
    int m_nModern = 1;              // not read; written as 1; gradient background
    int m_nSplit = 0;               // 1: the two side views are shown
    int m_nDispSampling = 1;        // clouds draw every n-th point; at least 1
    int m_nRealTranspa = 1;         // not read; written as 1; depth-sorted transparency
    int m_nHiddenLine = 1;          // 1: depth test on, unshaded pass first
    float m_fReflection = 0.0f;     // specular reflection of the material (default 0.3)
    float m_fAlignFactor = 0.0f;    // rotation per mouse movement of the placement tools (default 0.5)
    std::string m_strArchivePath;   // order folder
    int m_nJobCounter = 0;          // running job number
    int m_nRegVersionCtr = -1;      // 1: restore the tool-bar state at start; written as 1
    int m_nLanguage = 1;            // 1 German, anything else English (written as 0)
    std::string m_strImportPath;
    std::string m_strExportPath;
    // The folder of the last export, where the next export dialog starts
    // when no job folder and no export folder is set.
    std::string m_strLastExportPath;
    // Read, not written: the most that all entries of one order archive or
    // autosave may unpack to together, in MiB (at least 1; the data packages
    // keep the ZIP kit's own bound of the same default).
    int m_nMaxArchiveMiB = DefaultMaxArchiveMiB;
    static constexpr int DefaultMaxArchiveMiB = 1024;

    // ---- "TRAYCONST": tray construction defaults, lengths in millimetres ----
    float m_fDefSpacer = 0.0f;
    float m_fDefThickness = 0.0f;
    float m_fDefBorderThickness = 0.0f;
    float m_fDefLocSpacer = 0.0f;
    float m_fDefAlterBorderVal = 0.0f;
    float m_fTrayTransDist = 0.0f;
    float m_fDefHandlePenetration = 0.0f;
    float m_fDefFoldDistance = 0.0f;
    float m_fDefImpRedTol = 0.0f;
    float m_fDefOkRetAreaDiameter = 0.0f;
    float m_fDefOkRetAreaDistance = 0.0f;
    float m_fDefOkRetAreaHeight = 0.0f;
    float m_fHoleAreaInnerDiameter = 0.0f;
    float m_fHoleAreaOuterDiameter = 0.0f;
    float m_fHoleAreaDistance = 0.0f;
    float m_fAddHolesInnerDiameter = 0.0f;
    float m_fAddHolesOuterDiameter = 0.0f;
    float m_fAddImplantHolesInnerDiameter = 0.0f;
    float m_fAddImplantHolesOuterDiameter = 0.0f;
    float m_fAddStopsDiameter = 0.0f;
    float m_fBiteRimOccDistance = 0.0f;
    float m_fBiteRimFrontWidth = 0.0f;
    float m_fBiteRimLeftWidth = 0.0f;
    float m_fBiteRimRightWidth = 0.0f;
    int m_nBiteRimLeftDecrease = 0;
    int m_nBiteRimRightDecrease = 0;
    float m_fBiteRimNotchDistance = 0.0f;
    int m_nBiteRimNotchType = 0;
    float m_fBeadingOuterThickness = 0.0f;   // negative: no outer beading
    int m_nStoreDimensions = 0;              // 1: tray tools keep their last values as defaults
    int m_nAutoSave = 0;                     // 1: the wizard writes "autosave.tmp"

    // ---- module sections: offered, read and written by no code of the program --
    // Section "RivIRO": the Velkor scanner.
    struct RivIROSettings {
        float m_fResolution = 0.0f;   // "Resolution": grid pitch and height unit of a raw scan, mm
        int m_nHeight = 0;            // "Height": rows of a raw scan
        int m_nWidth = 0;             // "Width": columns of a raw scan
        int m_nBFilter = 0;           // "BFilter": rows and columns dropped at each border
        int m_nBWidth = 0;            // "BWidth": width of the overlap zone flagged at each border
        float m_fCylRad = 0.0f;       // "CylRad": XY calibration cylinder radius, mm
        float m_fRotCylRad = 0.0f;    // "RotCylRad": rotation calibration cylinder radius, mm
        float m_fDeltaX = 0.0f;       // "DeltaX": one raster step in X, mm
        float m_fDeltaY = 0.0f;       // "DeltaY": one raster step in Y, mm
    };
    // Sections "QRX", "QRX_RS" and "QRX_EV".
    struct QRXSettings {
        float m_fMergeRad = 0.0f;
        float m_fHoleSize = 0.0f;
        float m_fCylBottom = 0.0f;
        float m_fCylRad = 0.0f;
        float m_fEnlargeHoles = 0.0f;
        float m_fCldExpRes = 0.0f;
        int m_nSmoothVal = 0;
        int m_nMeshRes = 0;
        int m_nBorderFilter = 0;
        int m_nHeight = 0;
        int m_nWidth = 0;
        int m_nFastMatch = 0;
        int m_nInterpol = 0;
        int m_nTiltMin = 0;
        int m_nTiltMax = 0;
        int m_nTiltDelta = 0;
        int m_nRotDelta = 0;
        int m_nHitAngle = 0;
        float m_fHoleMinSize = 0.0f;
        float m_fHoleMinHeight = 0.0f;
        float m_fZSegmentation = 0.0f;
        float m_fTolerance = 0.0f;
        float m_fSearchDist = 0.0f;
        std::string m_strRefFileName;
    };
    struct WUSettings {
        float m_fConfFilter = 0.0f;
        float m_fCylBottom = 0.0f;
        float m_fCylTop = 0.0f;
        float m_fCylRad = 0.0f;
        float m_fMergeRad = 0.0f;
        float m_fMaxFillArea = 0.0f;
        int m_nSmoothVal = 0;
        int m_nBorderFilter = 0;
        int m_nDoCylBottom = 0;
        int m_nDoCylTop = 0;
        int m_nQuadFilter = 0;
        int m_nSplitLimit = 0;
        int m_nSkipVal = 0;
    };
    struct IntraOralSettings {
        float m_fMeshMaxSideLen = 0.0f;
        float m_fRegSeachRadFac = 0.0f;
        int m_nSmoothIter = 0;   // stored as a text ("%d")
        std::string m_strDataPath;
        int m_nInvNrv = 0;
    };
    struct TovakSettings {
        float m_fMaxDist = 0.0f;
        float m_fNBHoodSmoothFR = 0.0f;
        int m_nIterSmoothFR = 0;
        int m_nTypeSmoothFR = 0;
    };
    RivIROSettings m_RivIRO;
    QRXSettings m_QRX;
    WUSettings m_WU;
    IntraOralSettings m_IntraOral;
    TovakSettings m_Tovak;

    // ---- passwords (section "Passwords", read-only) -------------------------
    struct Passwords {
        std::string m_strOrderArchive;   // order archives and "autosave.tmp"
        std::string m_strSurfData;       // "SurfData.bin"
        std::string m_strCustom1;        // custom element packages, tried first
        std::string m_strCustom2;        // custom element packages, tried second
        std::string m_strImplants;       // "Implants.bin"
        std::string m_strMaterials;      // "Materials.bin"
    };
    CORVASettings();
    const Passwords& GetPasswords() const { return m_passwords; }

    // Start-up: "Settings", then "TRAYCONST", then the passwords.
    void Load();
    // Exit: "Settings" and "TRAYCONST" under the "English" numeric locale
    // (restored afterwards), then a flush. The passwords are not written.
    void SaveAtExit();

    // "Settings" in the order of its table (keys marked "not read" are skipped).
    void LoadSettings();
    // "Settings" in its write order; the fixed keys get their fixed values.
    void SaveSettings();
    void LoadTrayDefaults();
    void SaveTrayDefaults();
    void LoadPasswords();

    // Section "RivIRO" (the Velkor scanner): each key with its default;
    // floats written as "%f" texts, integers as integers. Neither start-up
    // nor exit calls them, so the values stay 0 until the Velkor options are
    // confirmed.
    void ReadVelkorSettings();
    void WriteVelkorSettings();
    void LoadQRXSettings();
    void SaveQRXSettings();
    void LoadWUSettings();
    void SaveWUSettings();
    void LoadIntraOralSettings();
    void SaveIntraOralSettings();
    void LoadTovakSettings();
    void SaveTovakSettings();

    static constexpr const char* SettingsSection = "Settings";
    static constexpr const char* TraySection = "TRAYCONST";
    static constexpr const char* PasswordSection = "Passwords";

private:
    Passwords m_passwords;
};
