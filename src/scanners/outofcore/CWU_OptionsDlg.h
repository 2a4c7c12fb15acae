#pragma once
// "Options" of the out-of-core module (template 377): the thirteen settings
// of the section "WU" in the groups "Scan Preprocessing", "Cloud Generation"
// and "Hole Filling". A Qt-free model: the application copies its settings
// in (CopyFrom turns the "Do" flags, the negative radius and the negative
// split limit into the states of their check boxes), DoModal runs it (true
// for OK, the members then hold the answers) and CopyTo writes them back,
// turning the check boxes into the flags again. Cancel leaves the settings.
//
// Two sets of defaults live side by side: the profile defaults of the
// section (CORVASettings, split limit -1 and the quadric chain on) and the
// texts of "Defaults" (button 3: split limit 1000, "Keep Largest" and "Use
// Quadrics" cleared). "Defaults" changes only the controls; OK takes them.
//
// Enable rule (UpdateControls): the radius, bottom, top and split-limit
// edits are enabled exactly while their check box (1396, 1397, 1398, 1400)
// is clear; "Use Quadrics" (1399) has no edit. A disabled edit is still
// exchanged on OK, but CopyTo ignores it while its check box is set.
// "Borderfilter:" is held to 0..10000 with the range message.
//
// Every member is 0 after construction. User-interface thread only.

#include <cstdint>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"

class CWU_OptionsDlg {
public:
    static constexpr int IDD = 377;
    static constexpr const char* Title = "Options";

    // "Scan Preprocessing"
    static constexpr int IDC_CONF_FILTER = 1286;
    static constexpr int IDC_CYL_RAD = 1329;
    static constexpr int IDC_CYL_BOTTOM = 1285;
    static constexpr int IDC_CYL_TOP = 1287;
    static constexpr int IDC_SKIP_VAL = 1350;
    // "Cloud Generation"
    static constexpr int IDC_MERGE_RAD = 1283;
    static constexpr int IDC_BORDER_FILTER = 1282;
    static constexpr int IDC_SPLIT_LIMIT = 1288;
    static constexpr int IDC_SMOOTH_VAL = 1284;
    // "Hole Filling"
    static constexpr int IDC_MAX_FILL_AREA = 1290;
    // Check boxes; the first three are captioned "Ignored".
    static constexpr int IDC_IGNORE_RADIUS = 1396;
    static constexpr int IDC_IGNORE_BOTTOM = 1397;
    static constexpr int IDC_IGNORE_TOP = 1398;
    static constexpr int IDC_USE_QUADRICS = 1399;
    static constexpr int IDC_KEEP_LARGEST = 1400;
    static constexpr int IDC_DEFAULTS = 3;

    static constexpr int BorderFilterMin = 0;
    static constexpr int BorderFilterMax = 10000;

    enum class Kind { Int, Float };
    // One edit of the dialog in the order of its groups, with the check box
    // beside it (0: none) and the text "Defaults" writes into it.
    struct FieldSpec {
        const char* group;   // non-null on the first field of a group
        const char* label;
        int id;
        Kind kind;
        const char* unit;
        int checkId;
        const char* checkCaption;
        const char* defaultText;
    };
    static constexpr FieldSpec Fields[] = {
        {"Scan Preprocessing", "Confidence-Filter:", IDC_CONF_FILTER, Kind::Float, "(0...1)", 0, nullptr, "0.3"},
        {nullptr, "Radius Scancylinder:", IDC_CYL_RAD, Kind::Float, "mm", IDC_IGNORE_RADIUS, "Ignored", "-1"},
        {nullptr, "Bottom Scancylinder:", IDC_CYL_BOTTOM, Kind::Float, "mm", IDC_IGNORE_BOTTOM, "Ignored", "14"},
        {nullptr, "Top Scancylinder:", IDC_CYL_TOP, Kind::Float, "mm", IDC_IGNORE_TOP, "Ignored", "35"},
        {nullptr, "Skip Value:", IDC_SKIP_VAL, Kind::Int, "Pixel", 0, nullptr, "1"},
        {"Cloud Generation", "Merge Radius:", IDC_MERGE_RAD, Kind::Float, "mm", 0, nullptr, "0.05"},
        {nullptr, "Borderfilter:", IDC_BORDER_FILTER, Kind::Int, "Pixel", IDC_USE_QUADRICS, "Use Quadrics", "0"},
        {nullptr, "Split Limit:", IDC_SPLIT_LIMIT, Kind::Int, "Points", IDC_KEEP_LARGEST, "Keep Largest", "1000"},
        {nullptr, "Smoothing:", IDC_SMOOTH_VAL, Kind::Int, "0: none ... 10: max", 0, nullptr, "2"},
        {"Hole Filling", "Max. Holesize:", IDC_MAX_FILL_AREA, Kind::Float, "mm\xC2\xB2", 0, nullptr, "5"},
    };
    // "Defaults" sets "Ignored" beside the radius and clears the other four.
    static constexpr bool DefaultCheck(int checkId) { return checkId == IDC_IGNORE_RADIUS; }
    static constexpr int Checks[] = {IDC_KEEP_LARGEST, IDC_USE_QUADRICS, IDC_IGNORE_TOP, IDC_IGNORE_RADIUS,
                                     IDC_IGNORE_BOTTOM};
    // Each edit that a check box disables, in the order UpdateControls
    // handles them.
    struct EnablePair {
        int checkId;
        int editId;
    };
    static constexpr EnablePair EnablePairs[] = {
        {IDC_IGNORE_RADIUS, IDC_CYL_RAD},
        {IDC_IGNORE_BOTTOM, IDC_CYL_BOTTOM},
        {IDC_IGNORE_TOP, IDC_CYL_TOP},
        {IDC_KEEP_LARGEST, IDC_SPLIT_LIMIT},
    };

    CWU_OptionsDlg();
    virtual ~CWU_OptionsDlg();

    // The settings in (check boxes derived as the application's command
    // does) and, after OK, back.
    void CopyFrom(const CORVASettings::WUSettings& settings);
    void CopyTo(CORVASettings::WUSettings& settings) const;

    // The model with the members as values and the edits enabled by the
    // rule above; ReadModel takes every value back.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // The enable rule on a model's fields.
    static void UpdateControls(orvena::platform::DialogModel& model);
    // What "Defaults" does, on a model: the default values into the edits,
    // the check boxes set or cleared, then UpdateControls.
    static void OnDefaults(orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel, or a model
    // answered with a value out of range, leaves them.
    bool DoModal();

    // The member behind an edit or check box; null for another id.
    int32_t* IntMember(int id);
    float* FloatMember(int id);
    const int32_t* IntMember(int id) const;
    const float* FloatMember(int id) const;

    int32_t m_nBorderFilter = 0;   // raster pixels, 0..10000
    float m_fConfFilter = 0.0f;    // 0..1
    float m_fCylBottom = 0.0f;     // mm
    float m_fCylRad = 0.0f;        // mm
    float m_fMergeRad = 0.0f;      // mm
    int32_t m_nSmoothVal = 0;      // 0 none .. 10 max
    float m_fCylTop = 0.0f;        // mm
    int32_t m_nIgnoreBottom = 0;   // check 1397
    int32_t m_nIgnoreRadius = 0;   // check 1396
    int32_t m_nIgnoreTop = 0;      // check 1398
    int32_t m_nSplitLimit = 0;     // points
    int32_t m_nUseQuadrics = 0;    // check 1399
    int32_t m_nKeepLargest = 0;    // check 1400
    int32_t m_nSkipVal = 0;        // raster pixels
    float m_fMaxFillArea = 0.0f;   // mm^2
};

namespace orvena::scanners {

// The application's out-of-core "Options" (33214): the settings into the
// dialog and, on OK, back with the check boxes turned into the flags;
// nothing goes to the profile. True for OK.
bool RunWUOptions(CORVASettings::WUSettings& settings);

}   // namespace orvena::scanners
