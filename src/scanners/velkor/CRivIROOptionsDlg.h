#pragma once
// "RivIRO Einstellungen" (template 345): the nine settings of the Velkor
// scanner in the groups "Scandaten", "Zylinderradien" and "Führungslinien".
// A Qt-free model: the caller copies the settings in, DoModal runs it (true
// for OK, the members then hold the answers) and the caller copies them
// back; Cancel leaves them. No range checks: a field that does not hold a
// number is the only thing that keeps the dialog open. Every member is 0
// after construction.
//
// User-interface thread only.

#include <cstdint>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"

class CRivIROOptionsDlg {
public:
    static constexpr int IDD = 345;
    static constexpr int IDC_RESOLUTION = 1279;
    static constexpr int IDC_WIDTH = 1280;
    static constexpr int IDC_HEIGHT = 1281;
    static constexpr int IDC_BFILTER = 1282;
    static constexpr int IDC_BWIDTH = 1283;
    static constexpr int IDC_CYL_RAD = 1284;
    static constexpr int IDC_ROT_CYL_RAD = 1285;
    static constexpr int IDC_DELTA_X = 1286;
    static constexpr int IDC_DELTA_Y = 1287;
    static constexpr const char* Title = "RivIRO Einstellungen";

    // One field of the dialog, in the order of its groups.
    struct FieldSpec {
        const char* group;   // non-null on the first field of a group
        const char* label;
        int id;
        bool isFloat;   // else a 32-bit integer
        const char* unit;
    };
    static constexpr FieldSpec Fields[] = {
        {"Scandaten", "Aufl\xC3\xB6sung:", IDC_RESOLUTION, true, "mm"},
        {nullptr, "Breite (Spalten):", IDC_WIDTH, false, "Pixel"},
        {nullptr, "H\xC3\xB6he (Zeilen):", IDC_HEIGHT, false, "Pixel"},
        {nullptr, "Randfilter:", IDC_BFILTER, false, "Pixel"},
        {nullptr,
         "\xC3\x9C"
         "berlappung:",
         IDC_BWIDTH, false, "Pixel"},
        {"Zylinderradien", "XY-Kalibration:", IDC_CYL_RAD, true, "mm"},
        {nullptr, "Rot-Kalibration:", IDC_ROT_CYL_RAD, true, "mm"},
        {"F\xC3\xBChrungslinien ", "Abstand in X:", IDC_DELTA_X, true, "mm"},
        {nullptr, "Abstand in Y:", IDC_DELTA_Y, true, "mm"},
    };

    CRivIROOptionsDlg();
    virtual ~CRivIROOptionsDlg();

    void CopyFrom(const CORVASettings::RivIROSettings& settings);
    void CopyTo(CORVASettings::RivIROSettings& settings) const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    // The member behind a field of the table; null for another id or kind.
    int32_t* IntMember(int id);
    float* FloatMember(int id);
    const int32_t* IntMember(int id) const;
    const float* FloatMember(int id) const;

    float m_fResolution = 0.0f;   // mm
    int32_t m_nWidth = 0;         // columns
    int32_t m_nHeight = 0;        // rows
    int32_t m_nBFilter = 0;       // pixels dropped at each border
    int32_t m_nBWidth = 0;        // pixels of the overlap zone
    float m_fCylRad = 0.0f;       // mm
    float m_fRotCylRad = 0.0f;    // mm
    float m_fDeltaX = 0.0f;       // mm
    float m_fDeltaY = 0.0f;       // mm
};

namespace orvena::scanners {

// The application's Velkor options (33115): the nine settings copied into the
// dialog and, on OK, all nine back; nothing goes to the profile. True for OK.
bool RunVelkorOptions(CORVASettings::RivIROSettings& settings);

}   // namespace orvena::scanners
