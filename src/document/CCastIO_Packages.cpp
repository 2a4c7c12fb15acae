/*
 * Reads meshes, custom element descriptions and library lists out of password-protected packages.
 * Each load opens a package, picks entries by lower-case name, reads them whole into a byte vector
 * and hands that to a parser which checks counts against the bytes at hand before it trusts them.
 * Geometry goes on into a mesh, custom elements into parallel vectors, and libraries into a
 * LibraryTable whose indices are checked before the load reports success. Custom packages are
 * tried with a first password and then a second. Passwords and folders come from the application
 * object.
 */
#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/AnsiText.h"
#include "document/CCastIO.h"
#include "document/OrderBytes.h"
#include "document/ZipKit.h"
#include "objects/CObjTriMesh.h"

using namespace orvena::document;

namespace {

// Point records in the entries carry no colour, so each loaded point gets this one.
constexpr uint32_t DefaultPointColour = 0xD0D0C0u;

// Folds A to Z only and leaves other bytes alone, so UTF-8 text stays intact and the result
// doesn't depend on the locale.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The text after the last "." when that is not the first character; empty otherwise.
std::string Extension(const std::string& name)
{
    // "a.b.OIS" gives "ois", while ".kxg" gives an empty string because its dot is at position 0.
    // A name that ends in a dot gives an empty string too.
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return Lower(name.substr(dot + 1));
}

// The application set on the object wins; the current one is the fallback when none is set.
CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

// The first entry whose lower-case name equals `lowerName`, or -1.
int FindEntry(ZipReader& package, const std::string& lowerName)
{
    // Only the entry's name is folded here, so the caller must pass `lowerName` in lower case
    // already. With duplicate names the first one wins, and an entry whose info can't be read is
    // passed over.
    for (int i = 0; i < package.GetEntryCount(); ++i) {
        std::string name;
        uint64_t size = 0;
        if (package.GetEntryInfo(i, name, size) && Lower(name) == lowerName)
            return i;
    }
    return -1;
}

// OIS (tags false) or LIT (tags true) into an empty mesh; the mesh stays
// empty unless the whole entry is sound.
int ReadPackageMesh(const std::vector<uint8_t>& entry, CObjTriMesh& mesh, bool tags)
{
    ByteCursor in(entry);
    int32_t p = 0, t = 0;
    // Both counts are signed in the entry. Negative ones must go before the casts below, which
    // would turn them into huge sizes.
    if (!in.Int32(p) || !in.Int32(t) || p < 0 || t < 0)
        return CCastIO::Failed;
    // A point is three 4-byte coordinates and a triangle three 4-byte indices; the tagged form
    // adds 4 bytes to each.
    const uint64_t perPoint = tags ? 16 : 12;
    const uint64_t perTriangle = tags ? 16 : 12;
    // The sum is taken in 64 bits so that large counts can't wrap around and pass. Three points
    // and one triangle need 48 bytes without tags and 64 with them. Bytes beyond that are ignored.
    if (static_cast<uint64_t>(p) * perPoint + static_cast<uint64_t>(t) * perTriangle > in.Left())
        return CCastIO::Failed;
    // The data lies in whole blocks, not interleaved: positions, point tags, indices, triangle
    // tags. For three tagged points and one triangle the blocks start at 0, 36, 48 and 60. Without
    // tags the indices follow the positions directly, and `triangleTags` points past the used data
    // and is never read.
    const uint8_t* positions = in.Here();
    const uint8_t* pointTags = positions + 12 * static_cast<size_t>(p);
    const uint8_t* indices = tags ? pointTags + 4 * static_cast<size_t>(p) : pointTags;
    const uint8_t* triangleTags = indices + 12 * static_cast<size_t>(t);
    // All indices are checked before the mesh is touched, so a bad triangle in the last place
    // still leaves the mesh as it was. With no points, any triangle fails here.
    for (int32_t i = 0; i < t; ++i) {
        int32_t v[3];
        std::memcpy(v, indices + 12 * static_cast<size_t>(i), 12);
        if (v[0] < 0 || v[0] >= p || v[1] < 0 || v[1] >= p || v[2] < 0 || v[2] >= p)
            return CCastIO::Failed;
    }
    try {
        mesh.m_vPoints.resize(static_cast<size_t>(p));
        mesh.m_vTriangles.resize(static_cast<size_t>(t));
    } catch (const std::bad_alloc&) {
        // The points may already have been allocated when the triangles fail, so both are released
        // to keep the mesh empty.
        mesh.ClearAndFree();
        return CCastIO::Failed;
    }
    for (int32_t i = 0; i < p; ++i) {
        CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(i)];
        // Copies 12 bytes starting at x, so x and the two coordinates after it must stay adjacent
        // 4-byte fields in CORVAPt. The same holds for the three indices from i0 in CORVAMeshTri.
        std::memcpy(&q.x, positions + 12 * static_cast<size_t>(i), 12);
        q.nx = q.ny = q.nz = 0.0f;
        q.colour = DefaultPointColour;
        q.tag = 0;
        if (tags)
            std::memcpy(&q.tag, pointTags + 4 * static_cast<size_t>(i), 4);
    }
    for (int32_t i = 0; i < t; ++i) {
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(i)];
        std::memcpy(&tri.i0, indices + 12 * static_cast<size_t>(i), 12);
        tri.nx = tri.ny = tri.nz = 0.0f;
        tri.tag = 0;
        if (tags)
            std::memcpy(&tri.tag, triangleTags + 4 * static_cast<size_t>(i), 4);
    }
    // Derived data comes last, once all points and triangles are in place. The edges are rebuilt
    // before the normals, which were zeroed above and are updated from adjacency.
    mesh.DeleteMeshEdges();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
    mesh.ComputeBoundingBox();
    return CCastIO::Ok;
}

// Package files of the custom folder, by name, case-insensitively "*.kxg".
std::vector<std::filesystem::path> CustomPackages(const std::string& commonDocuments)
{
    std::vector<std::filesystem::path> found;
    // Without this check an empty setting would make the folder below relative to the working
    // directory.
    if (commonDocuments.empty())
        return found;
    const std::filesystem::path folder = std::filesystem::path(commonDocuments) / "OccluraCustomData";
    std::error_code ec;
    // The error code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and what was found so far is returned. The separate `e2` means a file whose status can't be
    // read is skipped without ending the scan.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && Extension(it->path().filename().string()) == "kxg")
            found.push_back(it->path());
    }
    // Directory order is unspecified, so sorting gives the lists the same order on each run.
    std::sort(found.begin(), found.end());
    return found;
}

}   // namespace

// ---- geometry --------------------------------------------------------------------------

int CCastIO::ReadOISEntry(const std::vector<uint8_t>& entry, CObjTriMesh& mesh)
{
    return ReadPackageMesh(entry, mesh, false);
}

int CCastIO::ReadLITEntry(const std::vector<uint8_t>& entry, CObjTriMesh& mesh)
{
    return ReadPackageMesh(entry, mesh, true);
}

int CCastIO::LoadBuiltInGeometry(const std::string& entryName, CObjTriMesh& mesh)
{
    CORVAApp* app = AppOf(m_pApp);
    ZipReader package;
    if (!package.Open(app->GetProgramFolder() / "SurfData.bin", app->m_Settings.GetPasswords().m_strSurfData)) {
        LogError("SurfData: " + package.Error());
        return Failed;
    }
    // The name is folded here because FindEntry expects lower case; callers may use any case.
    const int index = FindEntry(package, Lower(entryName));
    if (index < 0)
        return Failed;
    const std::string extension = Extension(entryName);
    if (extension != "ois" && extension != "lit")
        return Failed;
    std::vector<uint8_t> bytes;
    if (!package.ReadEntry(index, bytes)) {
        LogError("SurfData: " + package.Error());
        return Failed;
    }
    // The extension of the requested name, not the content, decides whether tags are expected.
    return extension == "ois" ? ReadOISEntry(bytes, mesh) : ReadLITEntry(bytes, mesh);
}

// Routes by extension: "ois" names an entry of the built-in package, "kxg" is the path of a
// package file of its own. Other extensions fail.
int CCastIO::LoadGeometryByName(const std::string& fileName, CObjTriMesh& mesh)
{
    const std::string extension = Extension(fileName);
    if (extension == "ois")
        return LoadBuiltInGeometry(fileName, mesh);
    if (extension == "kxg") {
        const auto& passwords = AppOf(m_pApp)->m_Settings.GetPasswords();
        // Any failure, not just a wrong password, leads to the second attempt. That is sound
        // because a failed read leaves an empty mesh empty, so the second one starts from the same
        // state.
        if (LoadCustomGeometry(fileName, mesh, passwords.m_strCustom1) == Ok)
            return Ok;
        return LoadCustomGeometry(fileName, mesh, passwords.m_strCustom2);
    }
    return Failed;
}

int CCastIO::LoadCustomGeometry(const std::string& path, CObjTriMesh& mesh, const std::string& password)
{
    ZipReader package;
    if (!package.Open(path, password))
        return Failed;
    // A custom package holds its mesh under this fixed name, always in the form without tags.
    const int index = FindEntry(package, "geom.ois");
    std::vector<uint8_t> bytes;
    if (index < 0 || !package.ReadEntry(index, bytes))
        return Failed;
    return ReadOISEntry(bytes, mesh);
}

// ---- custom elements -------------------------------------------------------------------

int CCastIO::ParseElementInfo(ZipReader& package, int index, std::string& name, int32_t& type, int32_t& flags,
                              int32_t& fixedSize)
{
    std::vector<uint8_t> bytes;
    if (!package.ReadEntry(index, bytes))
        return Failed;
    std::vector<std::string> lines;
    std::string line;
    // Lines end at a carriage return. "3\r\nName\r\n1\r\nFIXEDSIZE" gives four lines, the last one
    // picked up after the loop because no line end follows it.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            lines.push_back(line);
            line.clear();
            ++i;   // the line feed after it
            continue;
        }
        line += static_cast<char>(bytes[i]);
    }
    if (!line.empty())
        lines.push_back(line);
    int typeValue = 0, flagValue = 0;
    // The order is fixed: type, name, flags, then an optional fourth line. The first and third
    // must begin with a number; sscanf ignores text after it.
    if (lines.size() < 3 || std::sscanf(lines[0].c_str(), "%d", &typeValue) != 1 ||
        std::sscanf(lines[2].c_str(), "%d", &flagValue) != 1)
        return Failed;
    // The outputs are written only from here on, after the last check, so a failed parse leaves
    // the caller's values unchanged.
    name = AnsiToUtf8(lines[1]);
    type = typeValue;
    flags = flagValue;
    // The match is exact, including case; a missing or different fourth line means 0.
    fixedSize = lines.size() >= 4 && lines[3] == "FIXEDSIZE" ? 1 : 0;
    return Ok;
}

int CCastIO::ReadCustomElementInfo(const std::string& path, const std::string& password, CustomElementLists& lists)
{
    ZipReader package;
    if (!package.Open(path, password))
        return Failed;
    const int index = FindEntry(package, "info.txt");
    std::string name;
    int32_t type = 0, flags = 0, fixedSize = 0;
    // Nothing is appended until the whole description has parsed, so a failed try with one
    // password adds no partial row before the next try.
    if (index < 0 || ParseElementInfo(package, index, name, type, flags, fixedSize) != Ok)
        return Failed;
    // The flags are bits, and one package can land in both groups: 1 adds a geometry, 2 or 4 an
    // adapter, 3 both. A package with none of these bits adds nothing but still returns Ok. The
    // vectors of a group are parallel, so each must get its value in the same step.
    if (flags & 1) {
        lists.geometryPaths.push_back(path);
        lists.geometryNames.push_back(name);
        lists.geometryFixedSize.push_back(fixedSize);
    }
    if (flags & 6) {
        lists.adapterPaths.push_back(path);
        lists.adapterTypes.push_back(type);
        lists.adapterNames.push_back(name);
        lists.adapterFixedSize.push_back(fixedSize);
    }
    return Ok;
}

int CCastIO::ReadCustomElementName(const std::string& path, const std::string& password, std::string& name)
{
    ZipReader package;
    if (!package.Open(path, password))
        return Failed;
    const int index = FindEntry(package, "info.txt");
    int32_t type = 0, flags = 0, fixedSize = 0;
    if (index < 0)
        return Failed;
    // Type, flags and fixed size are parsed but dropped; `name` changes only on success.
    return ParseElementInfo(package, index, name, type, flags, fixedSize);
}

void CCastIO::ListCustomElements(CustomElementLists& lists)
{
    CORVAApp* app = AppOf(m_pApp);
    const auto& passwords = app->m_Settings.GetPasswords();
    const auto packages = CustomPackages(app->m_strCommonDocumentsFolder);
    int imported = 0;
    for (const auto& file : packages) {
        // The second password is tried only if the first fails, so a package is listed and counted
        // at most once.
        if (ReadCustomElementInfo(file.string(), passwords.m_strCustom1, lists) == Ok ||
            ReadCustomElementInfo(file.string(), passwords.m_strCustom2, lists) == Ok)
            ++imported;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Imported Geometries: %d/%d\n", imported, static_cast<int>(packages.size()));
}

void CCastIO::ImportCustomGeometries(std::vector<std::string>& paths, std::vector<std::string>& names)
{
    CORVAApp* app = AppOf(m_pApp);
    const auto& passwords = app->m_Settings.GetPasswords();
    const auto packages = CustomPackages(app->m_strCommonDocumentsFolder);
    int imported = 0;
    for (const auto& file : packages) {
        std::string name;
        if (ReadCustomElementName(file.string(), passwords.m_strCustom1, name) == Ok ||
            ReadCustomElementName(file.string(), passwords.m_strCustom2, name) == Ok) {
            // Path and name are pushed together so that both lists share one index. They are
            // appended to what the caller already holds.
            paths.push_back(file.string());
            names.push_back(name);
            ++imported;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Imported Geometries: %d/%d\n", imported, static_cast<int>(packages.size()));
}

// ---- library lists -----------------------------------------------------------------------

int CCastIO::ReadStringListEntry(const std::vector<uint8_t>& entry, std::vector<std::string>& list)
{
    ByteCursor in(entry);
    int32_t n = 0;
    // Every text takes at least its 4-byte length.
    if (!in.Int32(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 4))
        return Failed;
    // The check above bounds n by the entry's size, so a corrupt count can't cause a huge
    // allocation. The texts are collected aside and moved into `list` at the end, which keeps it
    // unchanged if a later text is cut short.
    std::vector<std::string> texts(static_cast<size_t>(n));
    for (std::string& t : texts) {
        int32_t length = 0;
        std::string raw;
        if (!in.Int32(length) || !in.Text(length, raw))
            return Failed;
        t = AnsiToUtf8(raw);
    }
    list = std::move(texts);
    return Ok;
}

int CCastIO::ReadIntListEntry(const std::vector<uint8_t>& entry, std::vector<int32_t>& list)
{
    ByteCursor in(entry);
    int32_t n = 0;
    if (!in.Int32(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 4))
        return Failed;
    list.resize(static_cast<size_t>(n));
    // The results of the reads can be ignored because Has has already confirmed room for all n
    // values.
    for (int32_t& v : list)
        in.Int32(v);
    return Ok;
}

int CCastIO::ReadFloatListEntry(const std::vector<uint8_t>& entry, std::vector<float>& list)
{
    ByteCursor in(entry);
    int32_t n = 0;
    if (!in.Int32(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 4))
        return Failed;
    list.resize(static_cast<size_t>(n));
    for (float& v : list)
        in.Float(v);
    return Ok;
}

int CCastIO::ReadIntPairEntry(const std::vector<uint8_t>& entry, int32_t& first, int32_t& second)
{
    ByteCursor in(entry);
    int32_t a = 0, b = 0;
    if (!in.Int32(a) || !in.Int32(b))
        return Failed;
    // Both values are read before either is stored, so a short entry changes neither output.
    first = a;
    second = b;
    return Ok;
}

void CCastIO::SortIndications(std::vector<std::string>& names, std::vector<int32_t>& first,
                              std::vector<int32_t>& second, int n)
{
    // A negative n counts as 0. If any list is shorter than n, nothing is sorted, since the three
    // must move together.
    const size_t count = static_cast<size_t>(std::max(0, n));
    if (count > names.size() || count > first.size() || count > second.size())
        return;
    std::vector<std::string> lower(count);
    for (size_t i = 0; i < count; ++i)
        lower[i] = Lower(names[i]);
    // Equal names in lower case keep their order (and both entries).
    std::vector<size_t> order(count);
    // Sorts positions instead of the lists, so that one permutation can be applied to all three.
    // For "Veneer" and "crown" the order becomes 1, 0; a plain byte comparison would put "Veneer"
    // first, as capitals come before small letters.
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lower[a] < lower[b]; });
    // The permuted rows go into separate vectors because writing in place would overwrite rows
    // still to be read. Elements from n on are left alone.
    std::vector<std::string> sortedNames(count);
    std::vector<int32_t> sortedFirst(count), sortedSecond(count);
    for (size_t p = 0; p < count; ++p) {
        sortedNames[p] = names[order[p]];
        sortedFirst[p] = first[order[p]];
        sortedSecond[p] = second[order[p]];
    }
    std::copy(sortedNames.begin(), sortedNames.end(), names.begin());
    std::copy(sortedFirst.begin(), sortedFirst.end(), first.begin());
    std::copy(sortedSecond.begin(), sortedSecond.end(), second.begin());
}

// Fills the table from whatever known entries the package has, in any order. A missing entry is no
// error and just leaves its list as it was, so the callers must check that the lists fit each
// other. On false the table may be partly filled, and the callers clear it.
bool CCastIO::ReadPackageLists(const std::string& path, const std::string& password, bool implants, LibraryTable& table,
                               std::vector<std::string>& english1, std::vector<std::string>& english2,
                               std::vector<int32_t>& info)
{
    ZipReader package;
    if (!package.Open(path, password)) {
        LogError("Library: " + package.Error());
        return false;
    }
    for (int i = 0; i < package.GetEntryCount(); ++i) {
        std::string name;
        uint64_t size = 0;
        if (!package.GetEntryInfo(i, name, size))
            return false;
        name = Lower(name);
        // The entries with the English texts differ by library kind: one list for implants, two
        // for materials. Other names are skipped without being read.
        const bool known = name == "labels" || name == "idx1" || name == "idx2" || name == "vals" || name == "info" ||
                           (implants && name == "implen_e") ||
                           (!implants && (name == "indication_e" || name == "material_e"));
        if (!known)
            continue;
        std::vector<uint8_t> bytes;
        if (!package.ReadEntry(i, bytes)) {
            LogError("Library: " + package.Error());
            return false;
        }
        int rc = Ok;
        if (name == "labels")
            rc = ReadStringListEntry(bytes, table.m_Labels);
        else if (name == "implen_e" || name == "indication_e")
            rc = ReadStringListEntry(bytes, english1);
        else if (name == "material_e")
            rc = ReadStringListEntry(bytes, english2);
        else if (name == "idx1")
            rc = ReadIntListEntry(bytes, table.m_First);
        else if (name == "idx2")
            rc = ReadIntListEntry(bytes, table.m_Second);
        else if (name == "vals")
            rc = ReadFloatListEntry(bytes, table.m_Values);
        else if (implants) {
            // For implants the info entry holds two numbers, the count and the label index where
            // the English texts go; for materials it holds the count alone.
            int32_t a = 0, b = 0;
            rc = ReadIntPairEntry(bytes, a, b);
            info = {a, b};
        } else {
            ByteCursor in(bytes);
            int32_t a = 0;
            rc = in.Int32(a) ? Ok : Failed;
            info = {a};
        }
        if (rc != Ok) {
            LogError("Library: entry \"" + name + "\" of " + path + " is shorter than its counts claim");
            return false;
        }
    }
    return true;
}

int CCastIO::LoadImplantLibrary(const std::string& path, LibraryTable& table)
{
    CORVAApp* app = AppOf(m_pApp);
    table.Clear();
    std::vector<std::string> english, unused;
    std::vector<int32_t> info;
    if (!ReadPackageLists(path, app->m_Settings.GetPasswords().m_strImplants, true, table, english, unused, info)) {
        table.Clear();
        return Failed;
    }
    int32_t from = 0;
    // Info has either two values or, when the package lacks that entry, none; then `from` stays 0.
    if (info.size() == 2) {
        table.m_nCount = info[0];
        from = info[1];
    }
    // The wizard reads two values per implant from its first index.
    bool fits = table.m_nCount >= 0 && from >= 0 && static_cast<size_t>(table.m_nCount) <= table.m_Labels.size() &&
                static_cast<size_t>(table.m_nCount) <= table.m_First.size();
    for (int32_t i = 0; fits && i < table.m_nCount; ++i) {
        // Widened to 64 bits so that adding 2 to a large index can't overflow. With 8 values an
        // index of 6 fits and 7 doesn't.
        const int64_t at = table.m_First[static_cast<size_t>(i)];
        fits = at >= 0 && at + 2 <= static_cast<int64_t>(table.m_Values.size());
    }
    if (!fits) {
        LogError("Library: the indices of " + path + " do not fit its lists");
        table.Clear();
        return Failed;
    }
    // Language 1 keeps the labels as stored; other settings overwrite them from `from` on. With
    // `from` 3 and two English texts, labels 3 and 4 change. The bounds stop at the shorter list,
    // so the number of labels stays the same.
    if (app->m_Settings.m_nLanguage != 1)
        for (size_t j = 0; j < english.size() && static_cast<size_t>(from) + j < table.m_Labels.size(); ++j)
            table.m_Labels[static_cast<size_t>(from) + j] = english[j];
    return Ok;
}

int CCastIO::LoadMaterialLibrary(const std::string& path, LibraryTable& table)
{
    CORVAApp* app = AppOf(m_pApp);
    table.Clear();
    std::vector<std::string> indications, materials;
    std::vector<int32_t> info;
    if (!ReadPackageLists(path, app->m_Settings.GetPasswords().m_strMaterials, false, table, indications, materials,
                          info)) {
        table.Clear();
        return Failed;
    }
    if (!info.empty())
        table.m_nCount = info[0];
    // An indication names a run of materials in the labels (first, count);
    // the wizard reads eight values per material from its first index.
    const int64_t n = table.m_nCount;
    const int64_t labels = static_cast<int64_t>(table.m_Labels.size());
    bool fits = n >= 0 && n <= labels && static_cast<size_t>(n) <= table.m_First.size() &&
                static_cast<size_t>(n) <= table.m_Second.size();
    for (int64_t i = 0; fits && i < n; ++i) {
        const int64_t from = table.m_First[static_cast<size_t>(i)];
        const int64_t count = table.m_Second[static_cast<size_t>(i)];
        // Runs must start at n or later, behind the indications themselves. With n = 2, first
        // indices 2 and 4 and counts 2 and 3, the materials are rows 2 to 3 and 4 to 6, so labels
        // and first indices need at least 7 elements. An empty run is allowed.
        fits = from >= n && count >= 0 && from + count <= labels &&
               from + count <= static_cast<int64_t>(table.m_First.size());
        // For rows from n on, m_First is an index into the values, not into the labels as it is
        // for the indications.
        for (int64_t m = from; fits && m < from + count; ++m) {
            const int64_t at = table.m_First[static_cast<size_t>(m)];
            fits = at >= 0 && at + 8 <= static_cast<int64_t>(table.m_Values.size());
        }
    }
    if (!fits) {
        LogError("Library: the indices of " + path + " do not fit its lists");
        table.Clear();
        return Failed;
    }
    if (app->m_Settings.m_nLanguage != 1) {
        for (size_t j = 0; j < indications.size() && j < table.m_Labels.size(); ++j)
            table.m_Labels[j] = indications[j];
        // The materials' labels begin right after the n indications, so the first English material
        // goes to label n.
        for (size_t j = 0; j < materials.size() && static_cast<size_t>(n) + j < table.m_Labels.size(); ++j)
            table.m_Labels[static_cast<size_t>(n) + j] = materials[j];
    }
    // Sorting comes after the texts are replaced, so the order follows the language shown. Only
    // the first n rows move, each with its run, and the material rows behind them keep their
    // places, so the runs checked above still hold.
    SortIndications(table.m_Labels, table.m_First, table.m_Second, table.m_nCount);
    return Ok;
}
