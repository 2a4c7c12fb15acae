#include "core/CORVASettings.h"

#include <algorithm>

#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"

namespace {

using orvena::platform::Profile;

// A decimal setting with the text that stands for it when the key is absent.
struct Dec {
    float& value;
    std::string defaultText;
};
// An integer setting with its default.
struct Int {
    int& value;
    int defaultValue;
};
// An integer that the store keeps as a text ("%d").
struct IntText {
    int& value;
    const char* defaultText;
};
// A text setting.
struct Text {
    std::string& value;
    const char* defaultText;
};

// "%.3f" of the default, as the tray section forms its default texts.
std::string TrayDefault(double value) { return StrPrintf("%.3f", value); }

void ReadDecimal(const char* section, const char* key, const Dec& d)
{
    std::string text = Profile().GetString(section, key, d.defaultText);
    NumericLocale::ParseFloatIn(NumericLocale::English, text, d.value);
}

void WriteDecimal(const char* section, const char* key, float value)
{
    Profile().WriteString(section, key, NumericLocale::FormatIn(NumericLocale::English, "%f", value));
}

struct Reader {
    void operator()(const char* s, const char* k, const Dec& d) const { ReadDecimal(s, k, d); }
    void operator()(const char* s, const char* k, const Int& i) const
    {
        i.value = Profile().GetInt(s, k, i.defaultValue);
    }
    void operator()(const char* s, const char* k, const IntText& i) const
    {
        NumericLocale::ParseInt(Profile().GetString(s, k, i.defaultText), i.value);
    }
    void operator()(const char* s, const char* k, const Text& t) const
    {
        t.value = Profile().GetString(s, k, t.defaultText);
    }
};

struct Writer {
    void operator()(const char* s, const char* k, const Dec& d) const { WriteDecimal(s, k, d.value); }
    void operator()(const char* s, const char* k, const Int& i) const { Profile().WriteInt(s, k, i.value); }
    void operator()(const char* s, const char* k, const IntText& i) const
    {
        Profile().WriteString(s, k, StrPrintf("%d", i.value));
    }
    void operator()(const char* s, const char* k, const Text& t) const { Profile().WriteString(s, k, t.value); }
};

// Each section as one list of keys, so that reading and writing cannot drift apart.
template <typename F>
void VisitTray(CORVASettings& c, F&& f)
{
    const char* s = CORVASettings::TraySection;
    f(s, "DefSpacer", Dec{c.m_fDefSpacer, TrayDefault(0)});
    f(s, "DefThickness", Dec{c.m_fDefThickness, TrayDefault(2)});
    f(s, "DefBorderThickness", Dec{c.m_fDefBorderThickness, TrayDefault(1.5)});
    f(s, "DefLocSpacer", Dec{c.m_fDefLocSpacer, TrayDefault(0)});
    f(s, "DefAlterBorderVal", Dec{c.m_fDefAlterBorderVal, TrayDefault(1)});
    f(s, "TrayTransDist", Dec{c.m_fTrayTransDist, TrayDefault(2.5)});
    f(s, "DefHandlePenetration", Dec{c.m_fDefHandlePenetration, TrayDefault(0.5)});
    f(s, "DefFoldDistance", Dec{c.m_fDefFoldDistance, TrayDefault(20)});
    f(s, "DefImpRedTol", Dec{c.m_fDefImpRedTol, TrayDefault(0.01)});
    f(s, "DefOkRetAreaDiameter", Dec{c.m_fDefOkRetAreaDiameter, TrayDefault(2)});
    f(s, "DefOkRetAreaDistance", Dec{c.m_fDefOkRetAreaDistance, TrayDefault(1)});
    f(s, "DefOkRetAreaHeight", Dec{c.m_fDefOkRetAreaHeight, TrayDefault(2.5)});
    f(s, "HoleAreaInnerDiameter", Dec{c.m_fHoleAreaInnerDiameter, TrayDefault(1.5)});
    f(s, "HoleAreaOuterDiameter", Dec{c.m_fHoleAreaOuterDiameter, TrayDefault(1.5)});
    f(s, "HoleAreaDistance", Dec{c.m_fHoleAreaDistance, TrayDefault(1)});
    f(s, "AddHolesInnerDiameter", Dec{c.m_fAddHolesInnerDiameter, TrayDefault(1.5)});
    f(s, "AddHolesOuterDiameter", Dec{c.m_fAddHolesOuterDiameter, TrayDefault(1.5)});
    f(s, "AddImplantHolesInnerDiameter", Dec{c.m_fAddImplantHolesInnerDiameter, TrayDefault(3)});
    f(s, "AddImplantHolesOuterDiameter", Dec{c.m_fAddImplantHolesOuterDiameter, TrayDefault(3)});
    f(s, "AddStopsDiameter", Dec{c.m_fAddStopsDiameter, TrayDefault(5)});
    f(s, "BiteRimOccDistance", Dec{c.m_fBiteRimOccDistance, TrayDefault(0)});
    f(s, "BiteRimFrontWidth", Dec{c.m_fBiteRimFrontWidth, TrayDefault(5)});
    f(s, "BiteRimLeftWidth", Dec{c.m_fBiteRimLeftWidth, TrayDefault(10)});
    f(s, "BiteRimRightWidth", Dec{c.m_fBiteRimRightWidth, TrayDefault(10)});
    f(s, "BiteRimLeftDecrease", Int{c.m_nBiteRimLeftDecrease, 1});
    f(s, "BiteRimRightDecrease", Int{c.m_nBiteRimRightDecrease, 1});
    f(s, "BiteRimNotchDistance", Dec{c.m_fBiteRimNotchDistance, TrayDefault(10)});
    f(s, "BiteRimNotchType", Int{c.m_nBiteRimNotchType, 0});
    f(s, "BeadingOuterThickness", Dec{c.m_fBeadingOuterThickness, TrayDefault(-1)});
    f(s, "StoreDimensions", Int{c.m_nStoreDimensions, 1});
    f(s, "AutoSave", Int{c.m_nAutoSave, 1});
}

template <typename F>
void VisitRivIRO(CORVASettings::RivIROSettings& r, F&& f)
{
    const char* s = "RivIRO";
    f(s, "Resolution", Dec{r.m_fResolution, "0.025"});
    f(s, "Height", Int{r.m_nHeight, 678});
    f(s, "Width", Int{r.m_nWidth, 556});
    f(s, "BFilter", Int{r.m_nBFilter, 3});
    f(s, "BWidth", Int{r.m_nBWidth, 80});
    f(s, "CylRad", Dec{r.m_fCylRad, "5.333"});
    f(s, "RotCylRad", Dec{r.m_fRotCylRad, "5.473"});
    f(s, "DeltaX", Dec{r.m_fDeltaX, "15.0"});
    f(s, "DeltaY", Dec{r.m_fDeltaY, "12.0"});
}

template <typename F>
void VisitQRX(CORVASettings::QRXSettings& r, F&& f)
{
    const char* s = "QRX";
    f(s, "MergeRad", Dec{r.m_fMergeRad, "0.24"});
    f(s, "HoleSize", Dec{r.m_fHoleSize, "10.0"});
    f(s, "CylBottom", Dec{r.m_fCylBottom, "11.0"});
    f(s, "CylRad", Dec{r.m_fCylRad, "35.0"});
    f(s, "EnlargeHoles", Dec{r.m_fEnlargeHoles, "0.3"});
    f(s, "CldExpRes", Dec{r.m_fCldExpRes, "0.24"});
    f(s, "SmoothVal", Int{r.m_nSmoothVal, 2});
    f(s, "MeshRes", Int{r.m_nMeshRes, 0});
    f(s, "BorderFilter", Int{r.m_nBorderFilter, 5});
    f(s, "Height", Int{r.m_nHeight, 600});
    f(s, "Width", Int{r.m_nWidth, 800});
    f(s, "FastMatch", Int{r.m_nFastMatch, 0});
    f(s, "Interpol", Int{r.m_nInterpol, 1});
    const char* rs = "QRX_RS";
    f(rs, "TiltMin", Int{r.m_nTiltMin, 10});
    f(rs, "TiltMax", Int{r.m_nTiltMax, 65});
    f(rs, "TiltDelta", Int{r.m_nTiltDelta, 5});
    f(rs, "RotDelta", Int{r.m_nRotDelta, 5});
    f(rs, "HitAngle", Int{r.m_nHitAngle, 45});
    f(rs, "HoleMinSize", Dec{r.m_fHoleMinSize, "10.0"});
    f(rs, "HoleMinHeight", Dec{r.m_fHoleMinHeight, "15.0"});
    const char* ev = "QRX_EV";
    f(ev, "ZSegmentation", Dec{r.m_fZSegmentation, "13.0"});
    f(ev, "Tolerance", Dec{r.m_fTolerance, "0.1"});
    f(ev, "SearchDist", Dec{r.m_fSearchDist, "1.0"});
    f(ev, "RefFileName", Text{r.m_strRefFileName, ""});
}

template <typename F>
void VisitWU(CORVASettings::WUSettings& r, F&& f)
{
    const char* s = "WU";
    f(s, "ConfFilter", Dec{r.m_fConfFilter, "0.3"});
    f(s, "CylBottom", Dec{r.m_fCylBottom, "14.0"});
    f(s, "CylTop", Dec{r.m_fCylTop, "35.0"});
    f(s, "CylRad", Dec{r.m_fCylRad, "-1.0"});
    f(s, "MergeRad", Dec{r.m_fMergeRad, "0.05"});
    f(s, "MaxFillArea", Dec{r.m_fMaxFillArea, "5.0"});
    f(s, "SmoothVal", Int{r.m_nSmoothVal, 2});
    f(s, "BorderFilter", Int{r.m_nBorderFilter, 0});
    f(s, "DoCylBottom", Int{r.m_nDoCylBottom, 1});
    f(s, "DoCylTop", Int{r.m_nDoCylTop, 1});
    f(s, "QuadFilter", Int{r.m_nQuadFilter, 1});
    f(s, "SplitLimit", Int{r.m_nSplitLimit, -1});
    f(s, "SkipVal", Int{r.m_nSkipVal, 1});
}

template <typename F>
void VisitIntraOral(CORVASettings::IntraOralSettings& r, F&& f)
{
    const char* s = "IntraOral";
    f(s, "MeshMaxSideLen", Dec{r.m_fMeshMaxSideLen, "0.4"});
    f(s, "RegSeachRadFac", Dec{r.m_fRegSeachRadFac, "15.0"});
    f(s, "SmoothIter", IntText{r.m_nSmoothIter, "5"});
    f(s, "DataPath", Text{r.m_strDataPath, "C:"});
    f(s, "InvNrv", Int{r.m_nInvNrv, 0});
}

template <typename F>
void VisitTovak(CORVASettings::TovakSettings& r, F&& f)
{
    const char* s = "Tovak";
    f(s, "MaxDist", Dec{r.m_fMaxDist, "0.2"});
    f(s, "NBHoodSmoothFR", Dec{r.m_fNBHoodSmoothFR, "0.5"});
    f(s, "IterSmoothFR", Int{r.m_nIterSmoothFR, 10});
    f(s, "TypeSmoothFR", Int{r.m_nTypeSmoothFR, 1});
}

// Built-in defaults: the passwords with which the existing order archives and
// data packages were written; files can only be read with them.
constexpr const char* DefaultOrderArchivePassword = "qwTrnvb185&?ppLMze2";
constexpr const char* DefaultSurfDataPassword = "mzq&kvbwrtyux?8m";
constexpr const char* DefaultCustom1Password = "tzuue48kvar2pq%7mnc9";
constexpr const char* DefaultCustom2Password = "wnoppnap817?&&k*69cQ";
constexpr const char* DefaultImplantsPassword = "ptwqe918&4471mzrk?&wpmzp-qr2";
constexpr const char* DefaultMaterialsPassword = "nmvbro518wqyl92&717t-n92vk";

}   // namespace

CORVASettings::CORVASettings()
{
    m_passwords.m_strOrderArchive = DefaultOrderArchivePassword;
    m_passwords.m_strSurfData = DefaultSurfDataPassword;
    m_passwords.m_strCustom1 = DefaultCustom1Password;
    m_passwords.m_strCustom2 = DefaultCustom2Password;
    m_passwords.m_strImplants = DefaultImplantsPassword;
    m_passwords.m_strMaterials = DefaultMaterialsPassword;
}

void CORVASettings::Load()
{
    LoadSettings();
    LoadTrayDefaults();
    LoadPasswords();
}

void CORVASettings::SaveAtExit()
{
    NumericLocale::Scope english(NumericLocale::English);
    SaveSettings();
    SaveTrayDefaults();
    Profile().Flush();
}

void CORVASettings::LoadSettings()
{
    auto& p = Profile();
    const char* s = SettingsSection;
    m_nStartmaxwnd = p.GetInt(s, "Startmaxwnd", 1);
    m_strDataPath = p.GetString(s, "DataPath", "");
    m_nReduce = p.GetInt(s, "Reduce", 0);
    m_nForceObjSel = p.GetInt(s, "ForceObjSel", 0);
    m_nDefaultPtSize = p.GetInt(s, "DefaultPtSize", 0);
    m_nInverse = p.GetInt(s, "Inverse", 0);
    m_nSplit = p.GetInt(s, "Split", 0);
    // The clouds' drawing loops step by this value; below 1 they would not advance.
    m_nDispSampling = std::max(1, p.GetInt(s, "DispSampling", 1));
    m_nHiddenLine = p.GetInt(s, "HiddenLine", 1);
    ReadDecimal(s, "Reflection", Dec{m_fReflection, StrPrintf("%.1f", 0.3)});
    ReadDecimal(s, "AlignFactor", Dec{m_fAlignFactor, StrPrintf("%.1f", 0.5)});
    m_strArchivePath = p.GetString(s, "ArchivePath", "");
    m_nJobCounter = p.GetInt(s, "JobCounter", 0);
    m_nRegVersionCtr = p.GetInt(s, "RegVersionCtr", -1);
    m_nLanguage = p.GetInt(s, "Language", 1);
    m_strImportPath = p.GetString(s, "ImportPath", "");
    m_strExportPath = p.GetString(s, "ExportPath", "");
    m_strLastExportPath = p.GetString(s, "LastExportPath", "");
    // A bound below one MiB could not open an order at all: such a value is
    // taken for a mistake.
    m_nMaxArchiveMiB = p.GetInt(s, "MaxArchiveMiB", DefaultMaxArchiveMiB);
    if (m_nMaxArchiveMiB < 1)
        m_nMaxArchiveMiB = DefaultMaxArchiveMiB;
}

void CORVASettings::SaveSettings()
{
    auto& p = Profile();
    const char* s = SettingsSection;
    p.WriteInt(s, "Startmaxwnd", m_nStartmaxwnd);
    p.WriteString(s, "DataPath", m_strDataPath);
    p.WriteInt(s, "SelectFrame", 1);
    p.WriteInt(s, "KOD", 0);
    p.WriteInt(s, "Reduce", m_nReduce);
    p.WriteInt(s, "Reload", 0);
    p.WriteInt(s, "STLVMode", 0);
    p.WriteInt(s, "MosaicOn", 0);
    p.WriteInt(s, "ForceObjSel", m_nForceObjSel);
    p.WriteInt(s, "DefaultPtSize", m_nDefaultPtSize);
    p.WriteInt(s, "Inverse", m_nInverse);
    p.WriteInt(s, "Modern", 1);
    p.WriteInt(s, "Split", m_nSplit);
    p.WriteInt(s, "DispSampling", m_nDispSampling);
    p.WriteInt(s, "RealTranspa", 1);
    p.WriteInt(s, "HiddenLine", m_nHiddenLine);
    WriteDecimal(s, "Reflection", m_fReflection);
    WriteDecimal(s, "AlignFactor", m_fAlignFactor);
    p.WriteString(s, "ArchivePath", m_strArchivePath);
    p.WriteInt(s, "JobCounter", m_nJobCounter);
    p.WriteInt(s, "RegVersionCtr", 1);
    p.WriteInt(s, "Language", m_nLanguage == 1 ? 1 : 0);
    p.WriteString(s, "ImportPath", m_strImportPath);
    p.WriteString(s, "ExportPath", m_strExportPath);
    p.WriteString(s, "LastExportPath", m_strLastExportPath);
}

void CORVASettings::LoadTrayDefaults() { VisitTray(*this, Reader{}); }
void CORVASettings::SaveTrayDefaults() { VisitTray(*this, Writer{}); }

void CORVASettings::LoadPasswords()
{
    // An empty value could never open an existing file: it counts as absent.
    auto read = [](const char* key, std::string& value) {
        std::string stored = Profile().GetString(PasswordSection, key, "");
        if (!stored.empty())
            value = std::move(stored);
    };
    read("OrderArchive", m_passwords.m_strOrderArchive);
    read("SurfData", m_passwords.m_strSurfData);
    read("Custom1", m_passwords.m_strCustom1);
    read("Custom2", m_passwords.m_strCustom2);
    read("Implants", m_passwords.m_strImplants);
    read("Materials", m_passwords.m_strMaterials);
}

void CORVASettings::ReadVelkorSettings() { VisitRivIRO(m_RivIRO, Reader{}); }
void CORVASettings::WriteVelkorSettings() { VisitRivIRO(m_RivIRO, Writer{}); }
void CORVASettings::LoadQRXSettings() { VisitQRX(m_QRX, Reader{}); }
void CORVASettings::SaveQRXSettings() { VisitQRX(m_QRX, Writer{}); }
void CORVASettings::LoadWUSettings() { VisitWU(m_WU, Reader{}); }
void CORVASettings::SaveWUSettings() { VisitWU(m_WU, Writer{}); }
void CORVASettings::LoadIntraOralSettings() { VisitIntraOral(m_IntraOral, Reader{}); }
void CORVASettings::SaveIntraOralSettings() { VisitIntraOral(m_IntraOral, Writer{}); }
void CORVASettings::LoadTovakSettings() { VisitTovak(m_Tovak, Reader{}); }
void CORVASettings::SaveTovakSettings() { VisitTovak(m_Tovak, Writer{}); }
