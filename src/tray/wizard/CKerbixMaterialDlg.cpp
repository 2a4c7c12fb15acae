/*
 * Keeps the list of materials, the chosen entry and the texts of the value fields in step with
 * profile files in one folder. The list is filled from the folder, a selection loads its file into
 * the field texts, and saving merges those texts into the file's existing lines and replaces the
 * file. Saving and deleting then read the folder again, so indices into the list do not outlive a
 * refill and the selection has to be set anew before LoadMaterial runs. Entry 0 stands for the
 * built-in values and has no file. The free functions at the top do the line-based profile reading
 * and editing.
 */
#include "tray/wizard/CKerbixMaterialDlg.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/MeshFileSupport.h"
#include "document/OrderFiles.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string& s) { return std::string(orvena::document::Trim(s)); }

// The lines of a profile file as they stand; a missing file has none. A
// file larger than a material file can be, or a name that is no regular
// file, gives false with the reason.
bool ReadLines(const fs::path& path, std::vector<std::string>& lines, std::string& error, bool& missing)
{
    // Cleared before the read, so after a failure the caller holds no lines rather than old ones.
    lines.clear();
    std::string text;
    if (!orvena::document::ReadRegularFile(path, CKerbixMaterialDlg::MaxFileBytes, text, error, &missing))
        return false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Both line endings are accepted: "a\r\nb" gives "a" and "b". A final line break adds no
        // empty line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

// Section header "[name]" of a line, compared without case as the profile
// functions do; "" when the line is no header.
bool IsSectionLine(const std::string& line, std::string& name)
{
    const std::string t = Trimmed(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    // Text after the closing bracket is ignored: "[ Materials ] x" gives "materials".
    name = orvena::document::ToLower(Trimmed(t.substr(1, close - 1)));
    return true;
}

// Key of a "key=value" line, lower case; false for comments and other lines.
bool KeyOfLine(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = Trimmed(line);
    if (t.empty() || t[0] == ';')
        return false;
    // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = orvena::document::ToLower(Trimmed(t.substr(0, eq)));
    value = Trimmed(t.substr(eq + 1));
    // One matching pair of quotes is taken off after trimming, so blanks inside the quotes
    // survive. A lone quote stays, as the size check demands two characters.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// The first value of a key in a section, or "" (the read's empty default).
std::string ReadProfileValue(const std::vector<std::string>& lines, const std::string& section, const std::string& key)
{
    const std::string wantSection = orvena::document::ToLower(section);
    const std::string wantKey = orvena::document::ToLower(key);
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (IsSectionLine(line, name)) {
            // Each header switches the state anew, so a section that occurs twice is searched in
            // both places and the first match wins.
            inSection = name == wantSection;
            continue;
        }
        if (inSection && KeyOfLine(line, k, v) && k == wantKey)
            return v.substr(0, 511);   // the 512-byte buffer of the read
    }
    return {};
}

// Sets the keys of one section in the lines: an existing key gets its new
// value in place, a missing one is appended to the section (created at the
// end when absent). Other keys, sections and comments stay as they were.
void SetProfileValues(std::vector<std::string>& lines, const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values)
{
    const std::string wantSection = orvena::document::ToLower(section);
    // The lines are scanned from the start for each key, because an insertion shifts the positions
    // behind it. A section created for the first key is then found by the next ones.
    for (const auto& [key, value] : values) {
        const std::string wantKey = orvena::document::ToLower(key);
        bool inSection = false;
        bool done = false;
        size_t sectionEnd = std::string::npos;   // insertion point after the section's last key
        for (size_t i = 0; i < lines.size() && !done; ++i) {
            std::string name, k, v;
            if (IsSectionLine(lines[i], name)) {
                // The search ends with the first section of that name. A key standing only in a
                // later repeat is added to the first one, where ReadProfileValue meets it first.
                if (inSection)
                    break;
                inSection = name == wantSection;
                if (inSection)
                    sectionEnd = i + 1;
                continue;
            }
            if (!inSection)
                continue;
            if (KeyOfLine(lines[i], k, v)) {
                // Remembers the place behind the last key, not the section's end. With
                // "[Materials]", "A=1", a blank line and "[Other]", a new key goes in at index 2,
                // before the blank line.
                sectionEnd = i + 1;
                if (k == wantKey) {
                    // The whole line is rewritten, so the key takes the caller's spelling and any
                    // quotes or blanks around the old value go.
                    lines[i] = key + "=" + value;
                    done = true;
                }
            }
        }
        if (done)
            continue;
        if (sectionEnd == std::string::npos) {
            lines.push_back("[" + section + "]");
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
    }
}

// Writes the lines into a new temporary file beside the target and renames
// it over the target, so a failed write leaves the old file whole and
// nothing placed in the folder beforehand is written through.
bool WriteLinesReplacing(const fs::path& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    orvena::document::PendingFile file;
    // Replace runs only after Write succeeded; the order keeps a partly written file from taking
    // the target's place.
    return file.Write(path, text.data(), text.size()) && file.Replace();
}

// Three decimals, so 2.0 is shown as "2.000".
std::string FormatDefault(double value) { return StrPrintf("%.3f", value); }

}   // namespace

// ---- name dialog ----------------------------------------------------------------------

int CKerbixMatNameDlg::DoModal()
{
    // m_strName is the proposal on entry and the answer on exit; after a cancel it keeps the
    // proposal.
    orvena::platform::DialogModel model(IDD, "Material");
    model.AddText(IDC_NAME, "Name:", m_strName);
    if (!orvena::platform::Ui().RunDialog(model))
        return 2;
    m_strName = model.GetText(IDC_NAME);
    return 1;
}

// ---- material dialog ------------------------------------------------------------------

const std::array<CKerbixMaterialDlg::ValueField, 15>& CKerbixMaterialDlg::Fields()
{
    // The key strings are the file format: after renaming one, existing files would show that
    // field empty. New keys are appended to a file in this order. The array's size is also part of
    // the declared return type and must change with it.
    static const std::array<ValueField, 15> fields = {{
        {1832, "GenThickness", 2.0},
        {1833, "BorderThickness", 1.5},
        {1834, "DefSpacer", 0.0},
        {1835, "LocSpacer", 0.0},
        {1636, "BeadingHeight", 1.5},
        {1836, "BeadingThickness", 1.0},
        {1837, "BeadingLocThickness", 0.0},
        {1838, "RetAreaDiameter", 2.0},
        {1635, "RetAreaDistance", 1.0},
        {1088, "RetAreaHeight", 2.5},
        {1839, "HoleAreaDiameter", 1.5},
        {1840, "HoleAreaDiameter2", 1.5},
        {1841, "HoleAreaDistance", 1.0},
        {1801, "AddHoleDiameter", 1.5},
        {1802, "AddHoleDiameter2", 1.5},
    }};
    return fields;
}

bool CKerbixMaterialDlg::IsValidMaterialName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char ch : name) {
        // Plain char may be signed; without the cast, bytes above 0x7F would be negative and count
        // as control characters, refusing names with accented letters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (std::string_view("/\\<>:\"|?*").find(ch) != std::string_view::npos)
            return false;
    }
    // Windows drops blanks and points at the end of a file name, so such a name would lead to a
    // different file than the one listed.
    if (name.back() == ' ' || name.back() == '.' || name.front() == ' ')
        return false;
    // Device names stay reserved with any extension ("con.txt").
    std::string stem = orvena::document::ToLower(name.substr(0, name.find('.')));
    // Trimmed again because cutting at the first point can leave a blank: "con .txt" gives "con ",
    // which is still the device.
    stem = Trimmed(stem);
    static const char* const reserved[] = {"con", "prn", "aux", "nul"};
    for (const char* r : reserved)
        if (stem == r)
            return false;
    // Covers com0 to com9 and lpt0 to lpt9. "com10" has five characters and is allowed.
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '0' &&
        stem[3] <= '9')
        return false;
    return true;
}

std::string CKerbixMaterialDlg::Text(int id, const char* english) const { return TableText(id, english); }

// The text found for the id serves as the format, so it needs exactly one %s, which takes the
// path.
void CKerbixMaterialDlg::ReportFailure(int id, const char* english, const fs::path& path) const
{
    orvena::platform::Ui().Message(StrPrintf(Text(id, english).c_str(), path.string().c_str()));
}

fs::path CKerbixMaterialDlg::MaterialFolder() const
{
    const std::string common = m_pApp ? m_pApp->m_strCommonDocumentsFolder : std::string();
    return fs::path(common) / FolderName;
}

fs::path CKerbixMaterialDlg::MaterialPath(const std::string& name) const
{
    // The extension is appended, not exchanged, so "a.b" becomes "a.b.ocm" and its stem gives
    // "a.b" back in the list. The name is not checked here.
    return MaterialFolder() / (name + Extension);
}

bool CKerbixMaterialDlg::OnInitDialog()
{
    FillMaterialList();
    m_nSelected = 0;
    LoadMaterial();
    return true;
}

// Rebuilds the list but leaves m_nSelected alone; the caller sets it afterwards. The default entry
// contains "*", which IsValidMaterialName refuses, so no listed file can share its title.
void CKerbixMaterialDlg::FillMaterialList()
{
    m_Materials.clear();
    m_Materials.emplace_back(DefaultEntry);
    std::vector<std::string> titles;
    const fs::path folder = MaterialFolder();
    // Without a common documents folder the path would be relative to the current directory; the
    // search is skipped and the default entry stands alone.
    if (m_pApp && !m_pApp->m_strCommonDocumentsFolder.empty()) {
        std::error_code ec;
        // The error code forms do not throw: a missing folder ends the loop before its first pass,
        // and an error midway keeps the titles found so far.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            const fs::path file = it->path().filename();
            // Only names that the dialog could have written are offered, so
            // a listed entry always leads back to its own file.
            if (it->is_regular_file(e2) && orvena::document::ToLower(file.extension().string()) == Extension &&
                IsValidMaterialName(file.stem().string()))
                titles.push_back(file.stem().string());
        }
    }
    // The folder search order is arbitrary; name order keeps the list stable.
    std::sort(titles.begin(), titles.end());
    m_Materials.insert(m_Materials.end(), titles.begin(), titles.end());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Imported Materials: %d\n", static_cast<int>(titles.size()));
}

// Fills the field texts for m_nSelected. If the file is missing or cannot be read there are no
// lines, so the value fields become empty; the message appears only in the second case.
void CKerbixMaterialDlg::LoadMaterial()
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_Materials.size()))
        return;
    if (m_nSelected == 0) {
        for (const ValueField& f : Fields())
            m_FieldText[f.controlId] = FormatDefault(f.defaultValue);
        m_nBeadingType = Both;
        return;
    }
    std::vector<std::string> lines;
    const fs::path path = MaterialPath(m_Materials[static_cast<size_t>(m_nSelected)]);
    std::string error;
    bool missing = false;
    if (!ReadLines(path, lines, error, missing) && !missing) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Material: %s\n", error.c_str());
        ReportFailure(5365, "The material could not be read:\n%s", path);
    }
    for (const ValueField& f : Fields())
        m_FieldText[f.controlId] = ReadProfileValue(lines, Section, f.key);
    // A value other than these three, or none at all, leaves the beading type as it was.
    const std::string type = ReadProfileValue(lines, Section, BeadingTypeKey);
    if (type == "0")
        m_nBeadingType = Inside;
    else if (type == "1")
        m_nBeadingType = Outside;
    else if (type == "2")
        m_nBeadingType = Both;
}

void CKerbixMaterialDlg::OnSelChangeMaterial(int index)
{
    // An index outside the list, such as -1 for no selection, changes nothing.
    if (index < 0 || index >= static_cast<int>(m_Materials.size()))
        return;
    m_nSelected = index;
    LoadMaterial();
}

int CKerbixMaterialDlg::RunNameDialog(std::string& name)
{
    CKerbixMatNameDlg dlg;
    dlg.m_strName = name;
    const int result = dlg.DoModal();
    name = dlg.m_strName;
    return result;
}

// The name is asked for and checked before anything touches the disk, so a cancel or a refused
// name leaves no folder or file behind.
void CKerbixMaterialDlg::SaveMaterial()
{
    // The default entry's title is not a valid file name, so "Material" is proposed for it
    // instead.
    std::string name = m_nSelected > 0 && m_nSelected < static_cast<int>(m_Materials.size())
                           ? m_Materials[static_cast<size_t>(m_nSelected)]
                           : std::string("Material");
    if (RunNameDialog(name) != 1)
        return;
    if (!IsValidMaterialName(name)) {
        orvena::platform::Ui().Message(Text(5362,
                                            "Please enter a name without path separators, control characters or the "
                                            "characters < > : \" | ? *!"));
        return;
    }
    const fs::path folder = MaterialFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            ReportFailure(5360, "The material could not be stored in\n%s", folder);
            return;
        }
    }
    const fs::path path = MaterialPath(name);
    std::vector<std::string> lines;
    const bool exists = fs::exists(path, ec);
    if (exists) {
        if (orvena::platform::Ui().Message(Text(439, "Material already exists. Do you want to overwrite it?"),
                                           orvena::platform::MsgButtons::YesNo) != orvena::platform::MsgResult::Yes)
            return;
        std::string error;
        bool missing = false;
        // The old lines are needed to keep keys and sections this dialog does not know. If they
        // cannot be read, saving stops, since writing would drop them.
        if (!ReadLines(path, lines, error, missing)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Material: %s\n", error.c_str());
            ReportFailure(5360, "The material could not be stored in\n%s", path);
            return;
        }
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (const ValueField& f : Fields())
        values.emplace_back(f.key, m_FieldText[f.controlId]);
    const char* type = m_nBeadingType == Outside ? "1" : m_nBeadingType == Both ? "2" : "0";
    values.emplace_back(BeadingTypeKey, type);
    SetProfileValues(lines, Section, values);
    if (!WriteLinesReplacing(path, lines))
        ReportFailure(5360, "The material could not be stored in\n%s", path);
    FillMaterialList();
    // The new file takes its sorted place in the refilled list, so its index is looked up by name.
    // The search starts behind the default entry; a name not found, as after a failed first write,
    // selects entry 0.
    const auto it = std::find(m_Materials.begin() + 1, m_Materials.end(), name);
    m_nSelected = it == m_Materials.end() ? 0 : static_cast<int>(it - m_Materials.begin());
    LoadMaterial();
}

void CKerbixMaterialDlg::DeleteMaterial()
{
    if (m_nSelected <= 0 || m_nSelected >= static_cast<int>(m_Materials.size()))
        return;
    // This reference points into m_Materials and ends with the refill below, so the name must not
    // be used after it.
    const std::string& name = m_Materials[static_cast<size_t>(m_nSelected)];
    if (IsValidMaterialName(name)) {
        const fs::path path = MaterialPath(name);
        std::error_code ec;
        // remove returns false without an error code when the file is already gone, so both
        // results are tested and that case is reported too.
        if (!fs::remove(path, ec) || ec)
            ReportFailure(5361, "The material could not be deleted:\n%s", path);
    }
    FillMaterialList();
    m_nSelected = 0;
    LoadMaterial();
}
