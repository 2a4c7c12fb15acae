#pragma once
// The small modal dialogs of the anatomic reduction, as Qt-free models: the
// module "Options" (413), "Fully Reduced Coping" (418), "Partly Reduced
// Coping" (419) and "Find Reduction Area" (420). They only exchange values:
// the caller presets the members, DoModal runs the model (true for OK, the
// members then hold the answers) and the caller reads them back; Cancel
// leaves them. There are no range checks: negative and zero values are
// accepted, and a text that is no number keeps the form open on its field.
// The axis texts are shown, never edited. Every member is 0 (texts empty)
// after construction.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"

// The tooth axis shown in 418 and 420: "%.8f / %.8f / %.8f" (x, y, z).
std::string FormatToothAxis(const float axis[3]);

class CTovak_OptionsDlg {
public:
    static constexpr int IDD = 413;
    static constexpr int IDC_NBHOOD = 1084;          // "Neighborhood:", mm
    static constexpr int IDC_ITERATIONS = 1359;      // "Iterations:"
    static constexpr int IDC_MAX_AVERAGING = 1519;   // "Max. Averaging:"
    static constexpr int IDC_MAX_DIST = 1129;        // "Max. Distance:", mm
    static constexpr const char* Title = "Options";
    static constexpr const char* SmoothingGroup = "Fully Reduction Smoothing";
    static constexpr const char* ShapeGroup = "Shape Generation";

    CTovak_OptionsDlg();
    virtual ~CTovak_OptionsDlg();

    void CopyFrom(const CORVASettings::TovakSettings& settings);
    void CopyTo(CORVASettings::TovakSettings& settings) const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fNBHoodSmoothFR = 0.0f;   // mm
    int32_t m_nIterSmoothFR = 0;      // passes
    int32_t m_nTypeSmoothFR = 0;      // check state: max averaging
    float m_fMaxDist = 0.0f;          // mm
};

class CTovak_FullyRedCopingDlg {
public:
    static constexpr int IDD = 418;
    static constexpr int IDC_MESIAL = 1470;
    static constexpr int IDC_ORAL = 1021;
    static constexpr int IDC_OCCLUSAL = 1472;
    static constexpr int IDC_DISTAL = 1471;
    static constexpr int IDC_BUCCAL = 1473;
    static constexpr int IDC_APICAL = 1474;
    static constexpr int IDC_OCCLUSAL_AXIS = 1467;
    static constexpr int IDC_BUCCAL_AXIS = 1468;
    static constexpr int IDC_MESIAL_AXIS = 1469;
    static constexpr const char* Title = "Fully Reduced Coping";
    static constexpr const char* ValuesGroup = "Reduction Values";
    static constexpr const char* AxesGroup = "Tooth Axex";

    CTovak_FullyRedCopingDlg();
    virtual ~CTovak_FullyRedCopingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    // mm
    float m_fBuccal = 0.0f;
    float m_fDistal = 0.0f;
    float m_fMesial = 0.0f;
    float m_fOcclusal = 0.0f;
    float m_fOral = 0.0f;
    float m_fApical = 0.0f;
    std::string m_strBuccalAxis;
    std::string m_strMesialAxis;
    std::string m_strOcclusalAxis;
};

class CTovak_PartlyRedCopingDlg {
public:
    static constexpr int IDD = 419;
    static constexpr int IDC_DISTANCE = 1087;   // "Reduction Distance:", mm
    static constexpr const char* Title = "Partly Reduced Coping";

    CTovak_PartlyRedCopingDlg();
    virtual ~CTovak_PartlyRedCopingDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fDistance = 0.0f;   // mm
};

class CTovak_FindRedAreaDlg {
public:
    static constexpr int IDD = 420;
    static constexpr int IDC_HORIZONTAL = 1487;   // degrees
    static constexpr int IDC_VERTICAL = 1488;     // degrees
    static constexpr int IDC_OCCLUSAL_AXIS = 1467;
    static constexpr int IDC_BUCCAL_AXIS = 1468;
    static constexpr int IDC_MESIAL_AXIS = 1469;
    static constexpr const char* Title = "Find Reduction Area";
    static constexpr const char* AnglesGroup = "Threshold Angles";
    static constexpr const char* AxesGroup = "Tooth Axex";

    CTovak_FindRedAreaDlg();
    virtual ~CTovak_FindRedAreaDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fHorizontal = 0.0f;
    float m_fVertical = 0.0f;
    std::string m_strOcclusalAxis;
    std::string m_strBuccalAxis;
    std::string m_strMesialAxis;
};

namespace orvena::restorations {

// The application's crown-and-bridge "Options" (33356): the four module
// options into the dialog and, on OK, back; Cancel leaves them. Nothing goes
// to the profile. True for OK.
bool RunTovakOptions(CORVASettings::TovakSettings& settings);

}   // namespace orvena::restorations
