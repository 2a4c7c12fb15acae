#pragma once
// "Options" of the range-scan module (template 359): every setting of the
// sections "QRX", "QRX_RS" and "QRX_EV", in the groups "Scan Resolution",
// "Scan Preprocessing", "Cloud Generation", "Mesh Generation", "Re-Scan" and
// "Evaluation". A Qt-free model: the caller copies the settings in, DoModal
// runs it (true for OK, the members then hold the answers) and the caller
// copies them back; Cancel leaves them. The merge radius (0 to 10 mm), the
// smoothing level (0 to 10), the hole enlargement (0 to 20 mm) and the fill
// hole limit (0 to 100 mm^2) are range-checked on OK; a value outside keeps
// the dialog open. The mesh resolution is a list index (0 "High", 1
// "Medium", 2 "Low") that the form selects when it opens and stores when the
// selection changes. "Defaults" (1386) puts the default texts into the
// fields, selects "High" (index 0), clears "Fast Matching:" and checks
// "Interpolation:"; "Reference File:" keeps its text. Every member is 0 (the
// file name empty) after construction.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"

class CQRXOptionsDlg {
public:
    static constexpr int IDD = 359;
    // "Scan Resolution"
    static constexpr int IDC_HEIGHT = 1281;
    static constexpr int IDC_WIDTH = 1280;
    // "Scan Preprocessing"
    static constexpr int IDC_BORDER_FILTER = 1282;
    static constexpr int IDC_CYL_RAD = 1329;
    static constexpr int IDC_CYL_BOTTOM = 1285;
    // "Cloud Generation"
    static constexpr int IDC_FAST_MATCH = 1397;
    static constexpr int IDC_MERGE_RAD = 1283;
    static constexpr int IDC_SMOOTH_VAL = 1284;
    // "Mesh Generation"
    static constexpr int IDC_INTERPOL = 1398;
    static constexpr int IDC_MESH_RES = 1373;
    static constexpr int IDC_ENLARGE_HOLES = 1374;
    static constexpr int IDC_HOLE_SIZE = 1372;
    static constexpr int IDC_CLD_EXP_RES = 1375;
    // "Re-Scan"
    static constexpr int IDC_TILT_MIN = 1379;
    static constexpr int IDC_TILT_MAX = 1380;
    static constexpr int IDC_TILT_DELTA = 1381;
    static constexpr int IDC_ROT_DELTA = 1382;
    static constexpr int IDC_HIT_ANGLE = 1383;
    static constexpr int IDC_HOLE_MIN_SIZE = 1384;
    static constexpr int IDC_HOLE_MIN_HEIGHT = 1385;
    // "Evaluation"
    static constexpr int IDC_Z_SEGMENTATION = 1287;
    static constexpr int IDC_TOLERANCE = 1330;
    static constexpr int IDC_SEARCH_DIST = 1286;
    static constexpr int IDC_REF_FILE = 1288;

    static constexpr int IDC_DEFAULTS = 1386;
    static constexpr const char* Title = "Options";

    enum class Kind { Int, Float, Check, List, Text };
    // One field of the dialog, in the order of its groups: what the form
    // shows and what the model exchanges.
    struct FieldSpec {
        const char* group;   // non-null on the first field of a group
        const char* label;
        int id;
        Kind kind;
        const char* unit;
        bool ranged;
        double minimum;
        double maximum;
        const char* defaultText;   // what "Defaults" writes; null: left alone
    };
    static constexpr FieldSpec Fields[] = {
        {"Scan Resolution", "Height:", IDC_HEIGHT, Kind::Int, "Pixel", false, 0, 0, "600"},
        {nullptr, "Width:", IDC_WIDTH, Kind::Int, "Pixel", false, 0, 0, "800"},
        {"Scan Preprocessing", "Borderfilter:", IDC_BORDER_FILTER, Kind::Int, "Pixel", false, 0, 0, "5"},
        {nullptr, "Radius Scancylinder:", IDC_CYL_RAD, Kind::Float, "mm", false, 0, 0, "35"},
        {nullptr, "Bottom Scancylinder:", IDC_CYL_BOTTOM, Kind::Float, "mm", false, 0, 0, "11"},
        {"Cloud Generation", "Fast Matching:", IDC_FAST_MATCH, Kind::Check, "", false, 0, 0, nullptr},
        {nullptr, "Merge Radius:", IDC_MERGE_RAD, Kind::Float, "mm", true, 0, 10, "0.24"},
        {nullptr, "Smoothing:", IDC_SMOOTH_VAL, Kind::Int, "0: none ... 10: max", true, 0, 10, "2"},
        {"Mesh Generation", "Interpolation:", IDC_INTERPOL, Kind::Check, "", false, 0, 0, nullptr},
        {nullptr, "Mesh Resolution:", IDC_MESH_RES, Kind::List, "", false, 0, 0, nullptr},
        {nullptr, "Enlarge Holes:", IDC_ENLARGE_HOLES, Kind::Float, "mm", true, 0, 20, "0.3"},
        {nullptr, "Fill Hole Limit:", IDC_HOLE_SIZE, Kind::Float, "mm^2", true, 0, 100, "10"},
        {nullptr, "Cloud Export Resolution:", IDC_CLD_EXP_RES, Kind::Float, "mm", false, 0, 0, "0.24"},
        {"Re-Scan", "Min. Tilt:", IDC_TILT_MIN, Kind::Int, "\xC2\xB0", false, 0, 0, "10"},
        {nullptr, "Max. Tilt:", IDC_TILT_MAX, Kind::Int, "\xC2\xB0", false, 0, 0, "65"},
        {nullptr, "Delta Tilt:", IDC_TILT_DELTA, Kind::Int, "\xC2\xB0", false, 0, 0, "5"},
        {nullptr, "Delta Rot:", IDC_ROT_DELTA, Kind::Int, "\xC2\xB0", false, 0, 0, "5"},
        {nullptr, "Hit Angle:", IDC_HIT_ANGLE, Kind::Int, "\xC2\xB0", false, 0, 0, "45"},
        {nullptr, "Hole Size:", IDC_HOLE_MIN_SIZE, Kind::Float, "mm", false, 0, 0, "10"},
        {nullptr, "Hole Height:", IDC_HOLE_MIN_HEIGHT, Kind::Float, "mm", false, 0, 0, "15"},
        {"Evaluation", "Z-Segmentation:", IDC_Z_SEGMENTATION, Kind::Float, "mm", false, 0, 0, "13"},
        {nullptr, "Tolerance:", IDC_TOLERANCE, Kind::Float, "mm", false, 0, 0, "0.1"},
        {nullptr, "Search Distance:", IDC_SEARCH_DIST, Kind::Float, "mm", false, 0, 0, "1"},
        {nullptr, "Reference File:", IDC_REF_FILE, Kind::Text, "", false, 0, 0, nullptr},
    };
    // The entries of the mesh resolution list, by index.
    static constexpr const char* MeshResolutions[] = {"High", "Medium", "Low"};
    // What "Defaults" does to the fields without a default text.
    static constexpr int DefaultMeshRes = 0;
    static constexpr int DefaultFastMatch = 0;
    static constexpr int DefaultInterpol = 1;

    CQRXOptionsDlg();
    virtual ~CQRXOptionsDlg();

    // The settings in, the mesh resolution as the list index; and back.
    void CopyFrom(const CORVASettings::QRXSettings& settings);
    void CopyTo(CORVASettings::QRXSettings& settings) const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with a value out of range, leaves them.
    bool DoModal();

    // The member behind a numeric or check-box field of the table (check
    // boxes are integers); null for another id or kind.
    int32_t* IntMember(int id);
    float* FloatMember(int id);
    const int32_t* IntMember(int id) const;
    const float* FloatMember(int id) const;

    // Section "QRX"
    int32_t m_nHeight = 0;          // raster rows of a .3dv file
    int32_t m_nWidth = 0;           // raster columns of a .3dv file
    int32_t m_nBorderFilter = 0;    // half window, raster cells
    float m_fCylRad = 0.0f;         // mm
    float m_fCylBottom = 0.0f;      // mm
    int32_t m_nFastMatch = 0;       // check state
    float m_fMergeRad = 0.0f;       // mm
    int32_t m_nSmoothVal = 0;       // 0 none .. 10 max
    int32_t m_nInterpol = 0;        // check state
    int32_t m_nMeshRes = 0;         // list index
    float m_fEnlargeHoles = 0.0f;   // mm
    float m_fHoleSize = 0.0f;       // mm^2
    float m_fCldExpRes = 0.0f;      // mm
    // Section "QRX_RS"; angles in degrees
    int32_t m_nTiltMin = 0;
    int32_t m_nTiltMax = 0;
    int32_t m_nTiltDelta = 0;
    int32_t m_nRotDelta = 0;
    int32_t m_nHitAngle = 0;
    float m_fHoleMinSize = 0.0f;     // mm
    float m_fHoleMinHeight = 0.0f;   // mm
    // Section "QRX_EV"
    float m_fZSegmentation = 0.0f;   // mm
    float m_fTolerance = 0.0f;       // mm
    float m_fSearchDist = 0.0f;      // mm
    std::string m_strRefFileName;
};

namespace orvena::scanners {

// The application's range-scan "Options" (33170): the settings copied into
// the dialog and, on OK, every field back; nothing goes to the profile.
// True for OK.
bool RunQRXOptions(CORVASettings::QRXSettings& settings);

}   // namespace orvena::scanners
