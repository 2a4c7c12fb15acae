/*
 * Exercises loading and saving of settings against a test profile that CORVASettings reaches
 * through the current services, so no test passes a profile to it. The usual path is to seed keys,
 * call Load, change members, call SaveAtExit and read the stored values back. The general and tray
 * values go to the sections "Settings" and "TRAYCONST". Passwords are read by Load as well but
 * stay out of the exit, while the module blocks have load and save calls of their own. Decimals
 * are stored as text with six places and a decimal point, independent of the active locale.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVASettings.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

// Nothing is seeded, so each value seen after Load is the fallback for an absent key.
TEST(CORVASettings, FreshProfileGivesTheDefaultsAndTheFirstExitWritesEveryKey)
{
    TestServices t;
    CORVASettings s;
    s.Load();
    EXPECT_EQ(s.m_nStartmaxwnd, 1);
    EXPECT_EQ(s.m_strDataPath, "");
    EXPECT_EQ(s.m_nReduce, 0);
    EXPECT_EQ(s.m_nDispSampling, 1);
    EXPECT_EQ(s.m_nHiddenLine, 1);
    EXPECT_FLOAT_EQ(s.m_fReflection, 0.3f);
    EXPECT_FLOAT_EQ(s.m_fAlignFactor, 0.5f);
    // With the key absent the counter loads as -1, yet the exit below stores 1: the saved number
    // is not the loaded one.
    EXPECT_EQ(s.m_nRegVersionCtr, -1);
    EXPECT_EQ(s.m_nLanguage, 1);
    EXPECT_FLOAT_EQ(s.m_fDefThickness, 2.0f);
    EXPECT_FLOAT_EQ(s.m_fDefImpRedTol, 0.01f);
    EXPECT_FLOAT_EQ(s.m_fDefFoldDistance, 20.0f);
    EXPECT_FLOAT_EQ(s.m_fBeadingOuterThickness, -1.0f);
    EXPECT_EQ(s.m_nBiteRimLeftDecrease, 1);
    EXPECT_EQ(s.m_nBiteRimNotchType, 0);
    EXPECT_EQ(s.m_nStoreDimensions, 1);
    EXPECT_EQ(s.m_nAutoSave, 1);

    s.SaveAtExit();
    // Checks presence only. The exit also writes LastExportPath, which the test of the write order
    // covers.
    const char* settingsKeys[] = {"Startmaxwnd",   "DataPath",   "SelectFrame", "KOD",          "Reduce",
                                  "Reload",        "STLVMode",   "MosaicOn",    "ForceObjSel",  "DefaultPtSize",
                                  "Inverse",       "Modern",     "Split",       "DispSampling", "RealTranspa",
                                  "HiddenLine",    "Reflection", "AlignFactor", "ArchivePath",  "JobCounter",
                                  "RegVersionCtr", "Language",   "ImportPath",  "ExportPath"};
    for (const char* key : settingsKeys)
        EXPECT_TRUE(t.profile.Has("Settings", key)) << key;
    const char* trayKeys[] = {"DefSpacer",
                              "DefThickness",
                              "DefBorderThickness",
                              "DefLocSpacer",
                              "DefAlterBorderVal",
                              "TrayTransDist",
                              "DefHandlePenetration",
                              "DefFoldDistance",
                              "DefImpRedTol",
                              "DefOkRetAreaDiameter",
                              "DefOkRetAreaDistance",
                              "DefOkRetAreaHeight",
                              "HoleAreaInnerDiameter",
                              "HoleAreaOuterDiameter",
                              "HoleAreaDistance",
                              "AddHolesInnerDiameter",
                              "AddHolesOuterDiameter",
                              "AddImplantHolesInnerDiameter",
                              "AddImplantHolesOuterDiameter",
                              "AddStopsDiameter",
                              "BiteRimOccDistance",
                              "BiteRimFrontWidth",
                              "BiteRimLeftWidth",
                              "BiteRimRightWidth",
                              "BiteRimLeftDecrease",
                              "BiteRimRightDecrease",
                              "BiteRimNotchDistance",
                              "BiteRimNotchType",
                              "BeadingOuterThickness",
                              "StoreDimensions",
                              "AutoSave"};
    for (const char* key : trayKeys)
        EXPECT_TRUE(t.profile.Has("TRAYCONST", key)) << key;
    // The fallback of 0 differs from the expected 1, so a missing key cannot pass for a written
    // one.
    EXPECT_EQ(t.profile.GetInt("Settings", "RegVersionCtr", 0), 1);
    // Decimals go out in "%f" form, which gives six places: 0.3f becomes "0.300000". A change of
    // format would alter the text in existing profiles.
    EXPECT_EQ(t.profile.GetString("Settings", "Reflection", ""), "0.300000");
    EXPECT_EQ(t.profile.GetString("TRAYCONST", "DefImpRedTol", ""), "0.010000");
    EXPECT_EQ(t.profile.GetString("TRAYCONST", "BeadingOuterThickness", ""), "-1.000000");
    EXPECT_GE(t.profile.flushes, 1);
    EXPECT_TRUE(t.ui.Done());
}

// Keeps the order in which keys are written, on top of an empty store.
class WriteLog final : public orvena::platform::IProfile {
public:
    // Returns the caller's default even for a key written before, so the settings see a first run
    // however often they read.
    int GetInt(const std::string&, const std::string&, int defaultValue) const override { return defaultValue; }
    std::string GetString(const std::string&, const std::string&, const std::string& defaultValue) const override
    {
        return defaultValue;
    }
    bool WriteInt(const std::string& section, const std::string& key, int) override
    {
        // Drops the value and keeps "section/key". Both write methods append to the same vector,
        // so integer and text keys appear in their true call order.
        writes.push_back(section + "/" + key);
        return true;
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string&) override
    {
        writes.push_back(section + "/" + key);
        return true;
    }
    void Flush() override {}
    std::vector<std::string> writes;
};

TEST(CORVASettings, TheExitWritesSettingsThenTrayKeysInTheirTableOrder)
{
    TestServices t;
    WriteLog log;
    // Takes a copy of the current set and swaps only the profile, leaving the other test services
    // in place. log and services are declared before scoped, so they outlive it.
    orvena::platform::Services services = orvena::platform::CurrentServices();
    services.profile = &log;
    orvena::platform::ScopedServices scoped(services);
    CORVASettings s;
    // Saves without a Load first: the order of the writes must not depend on anything having been
    // read.
    s.SaveAtExit();
    const std::vector<std::string> settings = {"Startmaxwnd",   "DataPath",      "SelectFrame", "KOD",
                                               "Reduce",        "Reload",        "STLVMode",    "MosaicOn",
                                               "ForceObjSel",   "DefaultPtSize", "Inverse",     "Modern",
                                               "Split",         "DispSampling",  "RealTranspa", "HiddenLine",
                                               "Reflection",    "AlignFactor",   "ArchivePath", "JobCounter",
                                               "RegVersionCtr", "Language",      "ImportPath",  "ExportPath",
                                               "LastExportPath"};
    const std::vector<std::string> tray = {"DefSpacer",
                                           "DefThickness",
                                           "DefBorderThickness",
                                           "DefLocSpacer",
                                           "DefAlterBorderVal",
                                           "TrayTransDist",
                                           "DefHandlePenetration",
                                           "DefFoldDistance",
                                           "DefImpRedTol",
                                           "DefOkRetAreaDiameter",
                                           "DefOkRetAreaDistance",
                                           "DefOkRetAreaHeight",
                                           "HoleAreaInnerDiameter",
                                           "HoleAreaOuterDiameter",
                                           "HoleAreaDistance",
                                           "AddHolesInnerDiameter",
                                           "AddHolesOuterDiameter",
                                           "AddImplantHolesInnerDiameter",
                                           "AddImplantHolesOuterDiameter",
                                           "AddStopsDiameter",
                                           "BiteRimOccDistance",
                                           "BiteRimFrontWidth",
                                           "BiteRimLeftWidth",
                                           "BiteRimRightWidth",
                                           "BiteRimLeftDecrease",
                                           "BiteRimRightDecrease",
                                           "BiteRimNotchDistance",
                                           "BiteRimNotchType",
                                           "BeadingOuterThickness",
                                           "StoreDimensions",
                                           "AutoSave"};
    // Joins the two lists, 25 general keys followed by 31 tray keys, into 56 entries. Comparing
    // whole vectors catches an extra, missing, repeated or moved key; a new setting therefore has
    // to be added here at its exact place.
    std::vector<std::string> expected;
    for (const auto& key : settings)
        expected.push_back("Settings/" + key);
    for (const auto& key : tray)
        expected.push_back("TRAYCONST/" + key);
    EXPECT_EQ(log.writes, expected);
}

TEST(CORVASettings, FixedKeysAreWrittenWithTheirFixedValuesWhateverTheProfileHeld)
{
    TestServices t;
    // Each seeded value differs from the one expected after the exit, so a value that was merely
    // loaded and written back would fail. RegVersionCtr shows that nothing is counted up: 7
    // becomes 1, not 8.
    const std::pair<const char*, int> held[] = {{"SelectFrame", 0}, {"KOD", 1},           {"Reload", 1},
                                                {"STLVMode", 1},    {"MosaicOn", 1},      {"Modern", 0},
                                                {"RealTranspa", 0}, {"RegVersionCtr", 7}, {"Language", 5}};
    for (auto [key, value] : held)
        t.profile.WriteInt("Settings", key, value);
    CORVASettings s;
    s.Load();
    s.SaveAtExit();
    const std::pair<const char*, int> written[] = {{"SelectFrame", 1}, {"KOD", 0},           {"Reload", 0},
                                                   {"STLVMode", 0},    {"MosaicOn", 0},      {"Modern", 1},
                                                   {"RealTranspa", 1}, {"RegVersionCtr", 1}, {"Language", 0}};
    // -99 is none of the expected values, so a key that vanished shows up as a failure.
    for (auto [key, value] : written)
        EXPECT_EQ(t.profile.GetInt("Settings", key, -99), value) << key;
}

// Separates an unreadable value from an absent one. The fallbacks 2.0 and 0.3 apply only when the
// key is missing; when the text exists but holds no number, sscanf stores nothing and the variable
// keeps its start value of 0.
TEST(CORVASettings, UnparsableDecimalsKeepTheirStartValueAndSamplingStaysPositive)
{
    TestServices t;
    t.profile.WriteString("TRAYCONST", "DefThickness", "abc");
    t.profile.WriteString("TRAYCONST", "DefSpacer", "0.25mm");   // sscanf reads the number in front
    t.profile.WriteString("Settings", "Reflection", "shiny");
    // A stored sampling of 0 must come back as 1, the lowest value Load may deliver here.
    t.profile.WriteInt("Settings", "DispSampling", 0);
    CORVASettings s;
    s.Load();
    EXPECT_FLOAT_EQ(s.m_fDefThickness, 0.0f);
    EXPECT_FLOAT_EQ(s.m_fDefSpacer, 0.25f);
    EXPECT_FLOAT_EQ(s.m_fReflection, 0.0f);
    EXPECT_EQ(s.m_nDispSampling, 1);
}

// German number format uses a decimal comma. If the exit followed it, 2.5 would be stored as
// "2,500000", and a reader expecting a point would stop at the comma and get 2.
TEST(CORVASettings, RoundTripUnderTheGermanLocaleWritesPoints)
{
    TestServices t;
    CORVASettings a;
    // Loading first gives the members not set below their defaults, so the exit writes defined
    // values for them too.
    a.Load();
    a.m_strDataPath = "/home/lab/scans";
    a.m_nReduce = 1;
    a.m_nDefaultPtSize = 3;
    a.m_fReflection = 0.75f;
    a.m_fAlignFactor = 1.25f;
    a.m_nJobCounter = 41;
    a.m_nLanguage = 1;
    a.m_fDefThickness = 2.5f;
    a.m_fBeadingOuterThickness = 0.8f;
    a.m_nBiteRimNotchType = 2;
    a.m_nAutoSave = 0;
    {
        NumericLocale::Scope german(NumericLocale::German);
        a.SaveAtExit();
        // The save has to produce points and still leave the caller's locale as it found it.
        EXPECT_EQ(NumericLocale::Get(), NumericLocale::German);
    }
    EXPECT_EQ(t.profile.GetString("Settings", "AlignFactor", ""), "1.250000");
    EXPECT_EQ(t.profile.GetString("TRAYCONST", "DefThickness", ""), "2.500000");

    // A second object proves that the values come from the profile and not from members left over
    // in a.
    CORVASettings b;
    b.Load();
    EXPECT_EQ(b.m_strDataPath, a.m_strDataPath);
    EXPECT_EQ(b.m_nReduce, 1);
    EXPECT_EQ(b.m_nDefaultPtSize, 3);
    EXPECT_FLOAT_EQ(b.m_fReflection, 0.75f);
    EXPECT_FLOAT_EQ(b.m_fAlignFactor, 1.25f);
    EXPECT_EQ(b.m_nJobCounter, 41);
    // a held -1 from its own Load; the 1 seen here was put into the profile by the exit.
    EXPECT_EQ(b.m_nRegVersionCtr, 1);
    EXPECT_FLOAT_EQ(b.m_fDefThickness, 2.5f);
    EXPECT_FLOAT_EQ(b.m_fBeadingOuterThickness, 0.8f);
    EXPECT_EQ(b.m_nBiteRimNotchType, 2);
    EXPECT_EQ(b.m_nAutoSave, 0);
}

// Three stages: built-in defaults, site values that replace them, and an exit that stores none of
// them.
TEST(CORVASettings, PasswordsAreReadOnlySettingsWithBuiltInDefaults)
{
    TestServices t;
    CORVASettings s;
    s.Load();
    // Only lengths are compared, so replacing a default with a text of another length means
    // changing the number here as well.
    EXPECT_EQ(s.GetPasswords().m_strOrderArchive.size(), 19u);
    EXPECT_EQ(s.GetPasswords().m_strSurfData.size(), 16u);
    EXPECT_EQ(s.GetPasswords().m_strCustom1.size(), 20u);
    EXPECT_EQ(s.GetPasswords().m_strCustom2.size(), 20u);
    EXPECT_EQ(s.GetPasswords().m_strImplants.size(), 28u);
    EXPECT_EQ(s.GetPasswords().m_strMaterials.size(), 26u);
    // Both texts have 20 characters, so the length checks cannot tell if one was used for both.
    EXPECT_NE(s.GetPasswords().m_strCustom1, s.GetPasswords().m_strCustom2);

    t.profile.WriteString("Passwords", "OrderArchive", "lab-specific");
    t.profile.WriteString("Passwords", "Implants", "");   // empty counts as absent
    // A separate object reads the changed profile, while s keeps the defaults as the reference for
    // the empty entry.
    CORVASettings site;
    site.Load();
    EXPECT_EQ(site.GetPasswords().m_strOrderArchive, "lab-specific");
    EXPECT_EQ(site.GetPasswords().m_strImplants, s.GetPasswords().m_strImplants);

    // Installs a new, empty profile over the one in t, so a key found below could only come from
    // this exit.
    TestServices fresh;
    CORVASettings w;
    w.Load();
    w.SaveAtExit();
    // A stored password would win over the built-in one at the next Load, so writing defaults at
    // exit would freeze them in the profile.
    for (const char* key : {"OrderArchive", "SurfData", "Custom1", "Custom2", "Implants", "Materials"})
        EXPECT_FALSE(fresh.profile.Has("Passwords", key)) << key;
}

TEST(CORVASettings, ModuleSectionsReadTheirDefaultsAndRoundTrip)
{
    TestServices t;
    CORVASettings s;
    EXPECT_EQ(s.m_QRX.m_nWidth, 0);   // no code reads them: zero in every run
    // Each module block is filled by its own call; Load is not involved in this test.
    s.LoadQRXSettings();
    s.ReadVelkorSettings();
    s.LoadWUSettings();
    s.LoadIntraOralSettings();
    s.LoadTovakSettings();
    EXPECT_FLOAT_EQ(s.m_RivIRO.m_fRotCylRad, 5.473f);
    EXPECT_EQ(s.m_RivIRO.m_nHeight, 678);
    EXPECT_FLOAT_EQ(s.m_QRX.m_fCldExpRes, 0.24f);
    EXPECT_EQ(s.m_QRX.m_nWidth, 800);
    EXPECT_EQ(s.m_QRX.m_nHitAngle, 45);
    EXPECT_FLOAT_EQ(s.m_QRX.m_fZSegmentation, 13.0f);
    // For this module, -1 is what both a decimal and an integer field hold when the profile has no
    // entry.
    EXPECT_FLOAT_EQ(s.m_WU.m_fCylRad, -1.0f);
    EXPECT_EQ(s.m_WU.m_nSplitLimit, -1);
    EXPECT_EQ(s.m_IntraOral.m_nSmoothIter, 5);
    EXPECT_EQ(s.m_IntraOral.m_strDataPath, "C:");
    EXPECT_EQ(s.m_Tovak.m_nIterSmoothFR, 10);

    s.m_QRX.m_nTiltMax = 70;
    s.m_QRX.m_strRefFileName = "ref.stl";
    s.m_IntraOral.m_nSmoothIter = 9;
    s.SaveQRXSettings();
    s.SaveIntraOralSettings();
    // One QRX block is spread over the sections "QRX", "QRX_RS" and "QRX_EV", so a key must be
    // looked up in its own section.
    EXPECT_EQ(t.profile.GetInt("QRX_RS", "TiltMax", 0), 70);
    EXPECT_EQ(t.profile.GetString("QRX_EV", "RefFileName", ""), "ref.stl");
    // Never changed above, yet present: saving writes defaults along with modified values.
    EXPECT_EQ(t.profile.GetString("QRX", "MergeRad", ""), "0.240000");
    EXPECT_EQ(t.profile.GetString("IntraOral", "SmoothIter", ""), "9");
    // Starts without module values. QRX is loaded now, and the "RivIRO" block further down, after
    // s has written it.
    CORVASettings r;
    r.LoadQRXSettings();
    EXPECT_EQ(r.m_QRX.m_nTiltMax, 70);
    EXPECT_EQ(r.m_QRX.m_strRefFileName, "ref.stl");

    // "RivIRO": floats as "%f" texts, integers as integers.
    s.m_RivIRO.m_fCylRad = 5.5f;
    s.m_RivIRO.m_nBWidth = 60;
    s.WriteVelkorSettings();
    EXPECT_EQ(t.profile.GetString("RivIRO", "Resolution", ""), "0.025000");
    EXPECT_EQ(t.profile.GetString("RivIRO", "CylRad", ""), "5.500000");
    EXPECT_EQ(t.profile.GetInt("RivIRO", "BWidth", 0), 60);
    // Width was left alone after loading, so 556 is its default passing through the save.
    EXPECT_EQ(t.profile.GetInt("RivIRO", "Width", 0), 556);
    r.ReadVelkorSettings();
    EXPECT_FLOAT_EQ(r.m_RivIRO.m_fCylRad, 5.5f);
    EXPECT_EQ(r.m_RivIRO.m_nBWidth, 60);
    EXPECT_FLOAT_EQ(r.m_RivIRO.m_fDeltaY, 12.0f);
}

// The bound for what one order archive unpacks to: 1024 MiB by default, an
// administrator's value when it is one, the default for a value below 1 MiB;
// the exit does not write it.
TEST(CORVASettings, TheArchiveBoundIsReadButNotWritten)
{
    // The row with 1 marks the lowest accepted value, while 0 and -5 lie below it and give 1024,
    // the same result as no entry.
    const struct {
        const char* stored;   // nullptr: not in the profile
        int expected;
    } rows[] = {{nullptr, 1024}, {"4096", 4096}, {"1", 1}, {"0", 1024}, {"-5", 1024}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "absent");
        // Created anew for each row, so a value stored for one row cannot reach the next.
        TestServices t;
        if (row.stored)
            t.profile.WriteString("Settings", "MaxArchiveMiB", row.stored);
        CORVASettings s;
        s.Load();
        EXPECT_EQ(s.m_nMaxArchiveMiB, row.expected);
        // Only the row without a stored value can show this, because in the others the key is
        // already in the profile.
        if (!row.stored) {
            s.SaveAtExit();
            EXPECT_FALSE(t.profile.Has("Settings", "MaxArchiveMiB"));
        }
    }
}

}   // namespace
