#pragma once
// The player's three small modal dialogs, as dialog-kit models: "Goto"
// (template 395), "Simulation Options" (394) and "Workpiece Extensions"
// (390, behind CORVACAMObject::EditWorkpiece). Each is filled by its caller,
// run through the platform UI and read back after OK.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DialogModel.h"

class CCAMObj3AxMilling;

class CCAMSimGotoDlg {
public:
    static constexpr int IDD = 395;
    static constexpr int IDC_RANGE = 1432;         // static "0 .. %d"
    static constexpr int IDC_COMMAND = 1429;       // edit, the point number
    static constexpr int IDC_TOOL_CHANGE = 1430;   // combo "Tool Change:"
    static constexpr int IDC_TURN = 1431;          // combo "Rotation:"
    static constexpr const char* Caption = "Goto";
    static constexpr const char* OutOfRange = "Out of range";

    explicit CCAMSimGotoDlg(const CCAMObj3AxMilling* object);

    // Range text, the current point and the two lists.
    void OnInitDialog();
    // A list entry chosen: its point goes into the edit (index -1: none).
    void OnSelectToolChange(int index);
    void OnSelectTurn(int index);
    // The edit read with "%d": true and m_nCommand set for a point of the
    // job; false after "Out of range" (the dialog stays).
    bool OnOK();
    orvena::platform::DialogModel MakeModel();
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK with a point of the job in m_nCommand.
    bool DoModal();

    struct Entry {
        std::string text;
        int point;
    };
    const CCAMObj3AxMilling* m_pObject;
    std::string m_strRange;
    std::string m_strCommand;   // the edit's text
    int32_t m_nCommand = 0;
    std::vector<Entry> m_vToolChanges;
    std::vector<Entry> m_vTurns;
};

class CCAMSimOptionsDlg {
public:
    static constexpr int IDD = 394;
    static constexpr int IDC_COLORING = 1005;
    static constexpr int IDC_CUTTER_WIREFRAME = 1006;
    static constexpr int IDC_STEP_SIZE = 1428;
    static constexpr int IDC_TIMING = 1429;   // ms
    static constexpr int IDC_ZHEIGHT = 1433;
    static constexpr int IDC_REMOVAL = 1434;
    static constexpr int IDC_TOOL_LOAD = 1435;
    static constexpr const char* Caption = "Simulation Options";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nColoring = 0;
    int32_t m_nCutterWireframe = 0;
    int32_t m_nStepSize = 0;
    int32_t m_nTiming = 0;
    int32_t m_nZHeight = 0;
    int32_t m_nRemoval = 0;
    int32_t m_nToolLoad = 0;
};

class CCAMWPExtDlg {
public:
    static constexpr int IDD = 390;
    static constexpr int IDC_AUTOMATIC = 1033;
    static constexpr int IDC_CYLINDER = 1034;
    static constexpr int IDC_DISC = 1035;
    static constexpr int IDC_DIAMETER = 1056;
    static constexpr int IDC_SECOND = 1057;   // beside the label 1419
    static constexpr int IDC_SECOND_LABEL = 1419;
    static constexpr int IDC_MILLING_SHARP = 1058;
    static constexpr const char* Caption = "Workpiece Extensions";

    // Checks the type's button and fills the dimension edits.
    void OnInitDialog();
    void OnAutomatic();
    void OnCylinder();
    void OnDisc();
    orvena::platform::DialogModel MakeModel();
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    int32_t m_nType = -1;   // -1 while the dialog opens
    float m_fDiameter = 0.0f;
    float m_fSecond = 0.0f;
    float m_fMillingSharp = 0.0f;
    float m_fHeight = 0.0f;
    float m_fLength = 0.0f;
    float m_fWide = 0.0f;
    // What the controls show.
    std::string m_strSecondLabel = "Height:";
    bool m_bDimensionsEnabled = true;
    int m_nCheckedButton = 0;   // control id, 0 none
};
