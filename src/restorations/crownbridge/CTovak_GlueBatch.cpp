// Developer routines of the glue tool: batch glue runs over case files and
// the connector test cases written from a result log. No command reaches
// them; they take their files and folders from the caller or the open-file
// dialog, and they empty the document between files.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace {

// Smallest contact area (mm²) at which two units count as joined.
constexpr float MinConnectorArea = 7.0f;

void ShowStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void SetLogging(CORVAMonitor* monitor, bool on)
{
    if (monitor)
        monitor->m_bLogging = on;
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    // The cast matters because std::isspace is undefined for negative char values, which bytes
    // above 127 can be. Blank text ends with a equal to b and gives an empty string.
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

// The document's objects from position `from` on, in list order.
std::vector<CORVAObject*> ObjectsFrom(const CORVADoc& doc, int from)
{
    // The result is a snapshot, so callers can add or delete document objects while walking it.
    // Passing the object count taken before a load yields just what the load appended.
    std::vector<CORVAObject*> objects;
    int position = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++position)
        if (position >= from)
            objects.push_back(o);
    return objects;
}

std::vector<CObjTriMesh*> MeshesOf(const std::vector<CORVAObject*>& objects)
{
    // Objects of other types are dropped and the order is kept. The pointers are borrowed from the
    // document.
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* o : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o))
            meshes.push_back(mesh);
    return meshes;
}

// Object pointers taken from the document earlier must not be used after this call.
void ClearDocument(CORVADoc& doc)
{
    doc.m_Objects.DeleteAll();
    doc.m_Undo.Clear();
}

}   // namespace

// "cases/v1.2/a.b.den" gives "a.b": the dot is searched after the last slash, so dots in folder
// names do not count and just the final extension goes.
std::string CTovak_GlueTool::CaseBaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Splitting at the last colon keeps a drive letter's colon in the path: "C:/cases/a.den: 0819"
// gives "C:/cases/a.den" and "0819". Trimming also removes the carriage return of a Windows line
// end. Without a colon both outputs keep their old values.
bool CTovak_GlueTool::SplitResultLine(const std::string& line, std::string& casePath, std::string& codes)
{
    const size_t colon = line.find_last_of(':');
    if (colon == std::string::npos)
        return false;
    casePath = Trim(line.substr(0, colon));
    codes = Trim(line.substr(colon + 1));
    return true;
}

// "cases/a.den" with k = 1 and code 8 becomes "cases/8_a_1.ovw", next to the case file. Code and
// connector number are both in the name, so several test cases of one case do not overwrite each
// other.
std::string CTovak_GlueTool::TestCasePath(const std::string& casePath, int k, int code)
{
    const size_t slash = casePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : casePath.substr(0, slash + 1);
    const std::string fileName = slash == std::string::npos ? casePath : casePath.substr(slash + 1);
    // The case name drops the extension ".den" by its length.
    const std::string caseName = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    char tail[64];
    std::snprintf(tail, sizeof tail, "%d_", code);
    std::string path = folder + tail + caseName;
    std::snprintf(tail, sizeof tail, "_%d.ovw", k);
    return path + tail;
}

// Returns the number of files, or -1 with an empty list when the dialog yields no choice. The
// folder of the first chosen file is stored in the settings as the next start folder, before
// sorting makes the run independent of the dialog's order.
int CTovak_GlueTool::SelectCaseFiles(std::vector<std::string>& paths)
{
    paths.clear();
    orvena::platform::FileDialogRequest request;
    request.title = "Import files";
    if (m_pApp)
        request.folder = std::filesystem::path(m_pApp->m_Settings.m_strDataPath);
    request.filters = {{"DEN Files (*.den)", "*.den"}, {"All Files (*.*)", "*.*"}};
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen))
        return -1;
    for (const std::filesystem::path& p : chosen)
        paths.push_back(p.string());
    if (!paths.empty() && m_pApp)
        m_pApp->m_Settings.m_strDataPath = std::filesystem::path(paths.front()).parent_path().string();
    std::sort(paths.begin(), paths.end());
    return static_cast<int>(paths.size());
}

void CTovak_GlueTool::GlueCaseFiles()
{
    if (!m_pDoc)
        return;
    std::vector<std::string> paths;
    const int count = SelectCaseFiles(paths);
    if (count <= 0)
        return;
    CORVADoc& doc = *m_pDoc;
    const bool single = count == 1;
    // Just a single file gets an undo step, into which GlueCaseFile puts the elements it takes
    // out. A batch deletes its elements and at the end clears the undo history, including steps
    // from before the run.
    if (single)
        doc.m_Undo.BeginStep("Glueing");
    ShowStatus(m_pApp, "Glueing...");
    int successes = 0;
    {
        orvena::platform::WaitCursor wait;
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i > 0 && m_pMonitor)
                m_pMonitor->Log("\n\n");
            if (GlueCaseFile(paths[i], single) == 0) {
                ++successes;
            } else if (single) {
                // The views are refreshed before the message so that the elements left in the
                // document can be seen while it is open.
                doc.UpdateAllViews(0);
                orvena::platform::Ui().Message("Processing den failed!", orvena::platform::MsgButtons::Ok);
            }
        }
    }
    if (!single) {
        doc.m_Undo.Clear();
        char text[96];
        std::snprintf(text, sizeof text, "Files: %d, success: %d", count, successes);
        orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok);
    }
    ShowStatus(m_pApp, "Ready");
    doc.UpdateAllViews(0);
}

// Loads one case behind the objects already in the document, glues its elements and adds the
// result as a new mesh. Returns GlueBridge's status, 0 for success, or -1 without a document. The
// flag singleFile decides what becomes of the loaded elements, and report is handed on to
// GlueBridge.
int CTovak_GlueTool::GlueCaseFile(const std::string& path, bool singleFile, GlueBridgeReport* report)
{
    if (!m_pDoc)
        return -1;
    CORVADoc& doc = *m_pDoc;
    const std::string base = CaseBaseName(path);
    if (m_pMonitor)
        m_pMonitor->Log("PROCESSING FILE " + base + ".den\n");
    // The count must be taken before loading, as it is the position where this file's objects
    // start. Objects from earlier files or from the user are thereby left out of the gluing and
    // the clean-up.
    const int before = doc.GetObjects().GetCount();
    LoadCaseFile(path, base);
    const std::vector<CORVAObject*> loaded = ObjectsFrom(doc, before);
    std::vector<CObjTriMesh*> elements = MeshesOf(loaded);
    std::vector<int> kinds;
    // Sorting works on the elements list alone, with kinds[i] describing elements[i]; the clean-up
    // below uses the separate loaded list, which also holds objects that are not meshes.
    SortBridgeElements(elements, kinds);

    auto result = std::make_unique<CObjTriMesh>();
    uint8_t selfIntersects = 0;
    int status = -1;
    {
        orvena::platform::WaitCursor wait;
        status = GlueBridge(elements, kinds, MinConnectorArea, *result, selfIntersects, report);
    }
    if (status != 0) {
        result.reset();
        if (m_pMonitor)
            m_pMonitor->Log("PROCESSING FILE " + base + ".den: FAILED\n");
    } else {
        // Ownership passes from the unique_ptr to the document here; on failure the mesh is freed
        // above. Status 0 must imply at least one element, because front() supplies the insertion
        // reference and the display mode. Both are read before the clean-up removes that element.
        CObjTriMesh* glued = result.release();
        doc.AddObject(elements.front(), glued, 1);
        glued->SetName(base);
        glued->SetStatus("Glued");
        glued->SetDisplayMode(elements.front()->GetDisplayMode());
        if (m_pMonitor)
            m_pMonitor->Log("PROCESSING FILE " + base + ".den: SUCCEEDED\n");
        // Self-intersections do not make the run fail: the mesh stays in the document and the
        // status stays 0. The message also appears in a batch, once for each file concerned.
        if (selfIntersects)
            orvena::platform::Ui().Message("Glued surface has self-intersections", orvena::platform::MsgButtons::Ok);
    }
    // One file keeps its elements for inspection after a failure and puts
    // them into the undo step after a success; a batch discards them.
    if (!singleFile) {
        // The list was made before the glued mesh joined the document, so the result survives this
        // loop and the glued meshes of a batch collect in the document.
        for (CORVAObject* o : loaded)
            doc.m_Objects.DeleteById(o->GetId());
    } else if (status == 0) {
        for (CORVAObject* o : loaded)
            orvena::document::TakeOutIntoUndo(doc, o);
    }
    return status;
}

void CTovak_GlueTool::CountSelfIntersectionsOfFiles()
{
    if (!m_pDoc)
        return;
    std::vector<std::string> paths;
    if (SelectCaseFiles(paths) <= 0)
        return;
    CORVADoc& doc = *m_pDoc;
    orvena::platform::WaitCursor wait;
    ShowStatus(m_pApp, "Processing...");
    for (const std::string& path : paths) {
        if (m_pMonitor)
            m_pMonitor->Log(path + ": ");
        // Logging is muted during import and search so that their own messages do not come between
        // the path and its count, which belong on one log line. It must be on again before the
        // count is written; it is switched on whatever its state was before the run.
        SetLogging(m_pMonitor, false);
        CORVAImportData import;
        import.m_pDoc = &doc;
        CObjTriMesh* mesh = import.ImportSTLObject(path, path);
        if (mesh) {
            CObjPtCloud points;
            CORVAMeshFunc meshFunc;
            const int count = meshFunc.FindSelfIntersections(*mesh, &points);
            SetLogging(m_pMonitor, true);
            if (m_pMonitor)
                m_pMonitor->LogFormat("%d\n", count);
            // This empties the whole document, not just the imported mesh, so objects that were
            // open before the run go too.
            ClearDocument(doc);
        } else {
            SetLogging(m_pMonitor, true);
            if (m_pMonitor)
                m_pMonitor->Log("Loading Error!");
        }
    }
    ShowStatus(m_pApp, "Ready");
}

void CTovak_GlueTool::GenerateTestCases(const std::string& logPath)
{
    std::ifstream file(logPath);
    if (!file)
        return;
    orvena::platform::WaitCursor wait;
    std::string line, casePath, codes;
    while (std::getline(file, line)) {
        if (!SplitResultLine(line, casePath, codes))
            continue;
        // The position of a digit is the connector's number and the digit is its code. For "0819",
        // connector 1 is written with code 8 and connector 3 with code 9; the other digits are
        // skipped. Each test case loads the case file afresh, because writing one strips the
        // document down to its three parts.
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == '8' || codes[i] == '9')
                WriteConnectorTestCase(casePath, static_cast<int>(i), codes[i] - '0');
    }
}

// Reduces a case to one connector and the unit on each side of it and saves that as a workspace.
// Here k counts connectors from 0 in the sorted element order. Cement and coping of a neighbouring
// crown are glued first, so each side is a single mesh. The document's former content is lost, and
// the three parts stay in it after saving.
void CTovak_GlueTool::WriteConnectorTestCase(const std::string& casePath, int k, int code)
{
    if (!m_pDoc)
        return;
    CORVADoc& doc = *m_pDoc;
    ClearDocument(doc);
    LoadCaseFile(casePath, CaseBaseName(casePath));
    std::vector<CObjTriMesh*> elements = MeshesOf(ObjectsFrom(doc, 0));
    std::vector<int> kinds;
    SortBridgeElements(elements, kinds);
    const int n = static_cast<int>(elements.size());

    int position = -1;
    // The counter advances on connectors only, since the kind is tested first. For pontic,
    // connector, cement, coping, connector, pontic and k = 1 the position is 4. A k beyond the
    // last connector leaves it at -1.
    for (int i = 0, seen = 0; i < n && position < 0; ++i)
        if (kinds[static_cast<size_t>(i)] == TOVAKSHAPETYPE_CONNECTOR && seen++ == k)
            position = i;
    // Places outside the list read as kind 0, so the look at one or two places beside the
    // connector needs no bounds checks of its own.
    const auto kindAt = [&](int i) { return i >= 0 && i < n ? kinds[static_cast<size_t>(i)] : 0; };
    // A unit beside the connector: a pontic next to it, or a crown as its
    // cement and coping in that order. A connector without a unit on either
    // side (first or last in the list, or none with this number) has no
    // test case.
    const auto unitBeside = [&](int next, int cement, int coping) {
        // The result is 1 for a pontic, 2 for a crown and 0 for neither; addUnit relies on the
        // same numbers.
        if (kindAt(next) == TOVAKSHAPETYPE_PONTIC)
            return 1;
        return kindAt(cement) == TOVAKSHAPETYPE_CEMENT && kindAt(coping) == TOVAKSHAPETYPE_COPING ? 2 : 0;
    };
    // Cement comes before coping on both sides, so the offsets are not mirrored. With the
    // connector at 4, a crown on the left has its cement at 2 and coping at 3, one on the right
    // its cement at 5 and coping at 6.
    const int left = position < 0 ? 0 : unitBeside(position - 1, position - 2, position - 1);
    const int right = position < 0 ? 0 : unitBeside(position + 1, position + 1, position + 2);
    if (left == 0 || right == 0) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("No test case for connector %d of %s\n", k, casePath.c_str());
        ClearDocument(doc);
        return;
    }

    std::vector<CORVAObject*> keep{elements[static_cast<size_t>(position)]};
    const auto addUnit = [&](int kind, int ponticAt, int cementAt) {
        if (kind == 1) {
            keep.push_back(elements[static_cast<size_t>(ponticAt)]);
            return;
        }
        // The coping is the element right after the cement, as unitBeside has checked. The new
        // crown belongs to the document once added, and entering it in keep saves it from the
        // sweep below, which removes the cement and coping it was made from.
        CObjTriMesh* cement = elements[static_cast<size_t>(cementAt)];
        auto* crown = new CObjTriMesh;
        GlueCementToCoping(*cement, *elements[static_cast<size_t>(cementAt) + 1], *crown);
        doc.AddObject(cement, crown, 1);
        crown->SetStatus("Glued");
        crown->SetDisplayMode(cement->GetDisplayMode());
        keep.push_back(crown);
    };
    addUnit(left, position - 1, position - 2);
    addUnit(right, position + 1, position + 1);
    // The document is listed again because the crowns were added since loading. What remains is
    // the connector and two units, the three objects that FindTestCaseParts demands when the
    // workspace is read back.
    for (CORVAObject* o : ObjectsFrom(doc, 0))
        if (std::find(keep.begin(), keep.end(), o) == keep.end())
            doc.m_Objects.DeleteById(o->GetId());

    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->OnResetView();
    // The writer takes the program's document, the one the glue tool works on.
    CORVAExportData exporter(m_pApp);
    exporter.SaveWorkspace(TestCasePath(casePath, k, code));
}

void CTovak_GlueTool::ProcessTestCases(const std::string& folder)
{
    orvena::platform::WaitCursor wait;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder end in an empty list and not in
    // an exception. The suffix test is case-sensitive, and results are written as ".ois", so a
    // repeated run does not take them for input.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ovw") == 0 && it->is_regular_file(ec))
            names.push_back(name);
    }
    if (names.empty())
        return;
    // Directory order is unspecified, so sorting gives repeatable runs.
    std::sort(names.begin(), names.end());
    // The log stays off once the run is over.
    SetLogging(m_pMonitor, false);
    for (const std::string& name : names)
        ProcessTestCase(folder, name);
}

namespace {

// The connector and the two units of a test-case workspace loaded into the
// document: exactly three meshes, the connector the first whose name ends
// in "connector" behind its last underscore (any case, blanks trimmed).
bool FindTestCaseParts(const CORVADoc& doc, CObjTriMesh*& connector, CObjTriMesh*& unit1, CObjTriMesh*& unit2)
{
    const std::vector<CORVAObject*> objects = ObjectsFrom(doc, 0);
    if (objects.size() != 3)
        return false;
    connector = unit1 = unit2 = nullptr;
    for (CORVAObject* o : objects) {
        const std::string& name = o->GetName();
        const size_t underscore = name.find_last_of('_');
        // "12_Connector " gives "connector", and a name without an underscore is compared whole.
        std::string kind = Trim(underscore == std::string::npos ? name : name.substr(underscore + 1));
        std::transform(kind.begin(), kind.end(), kind.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto* mesh = dynamic_cast<CObjTriMesh*>(o);
        if (!mesh)
            return false;
        // A second mesh named connector is taken as a unit. If none has that name, the third mesh
        // replaces unit2, connector stays null and the final test fails. The units keep their
        // order in the document.
        if (!connector && kind == "connector")
            connector = mesh;
        else if (!unit1)
            unit1 = mesh;
        else
            unit2 = mesh;
    }
    return connector && unit1 && unit2;
}

// "8_a_1.ovw" becomes "8_a_1_result.ois" in the same folder.
std::string TestCaseResultPath(const std::string& folder, const std::string& fileName)
{
    const std::string stem = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    return (std::filesystem::path(folder) / (stem + "_result.ois")).string();
}

}   // namespace

namespace {

// Empties the document and loads the test-case workspace: true with its
// parts when it is one.
bool LoadTestCase(CORVADoc& doc, const std::string& folder, const std::string& fileName, CObjTriMesh*& connector,
                  CObjTriMesh*& unit1, CObjTriMesh*& unit2)
{
    // Clearing first ensures that the count of three covers this workspace alone. The returned
    // parts belong to the document and last until it is next cleared; after a failed load the
    // former content is gone as well.
    ClearDocument(doc);
    CORVAImportData import;
    import.m_pDoc = &doc;
    if (import.LoadWorkspace((std::filesystem::path(folder) / fileName).string(), true) != 0)
        return false;
    return FindTestCaseParts(doc, connector, unit1, unit2);
}

}   // namespace

void CTovak_GlueTool::ProcessTestCase(const std::string& folder, const std::string& fileName)
{
    CObjTriMesh *connector = nullptr, *unit1 = nullptr, *unit2 = nullptr;
    if (!m_pDoc || !LoadTestCase(*m_pDoc, folder, fileName, connector, unit1, unit2))
        return;
    CObjTriMesh united;
    // Uniting works on a copy, so the document's unit1 keeps its own surface, which
    // LocalRemeshingUnited takes beside the united mesh.
    united = *unit1;
    std::vector<CObjPtCloud> curves;
    UniteElements(united, *unit2, curves);
    CObjTriMesh result;
    LocalRemeshingUnited(united, *connector, *unit1, *unit2, result);
    result.SaveOIS(TestCaseResultPath(folder, fileName));
}

// Takes the same input as ProcessTestCase but remeshes from the two separate units without uniting
// them first. Both write to the same result path, so the later run replaces the earlier one's
// file.
void CTovak_GlueTool::ProcessTestCaseRemeshing(const std::string& folder, const std::string& fileName)
{
    CObjTriMesh *connector = nullptr, *unit1 = nullptr, *unit2 = nullptr;
    if (!m_pDoc || !LoadTestCase(*m_pDoc, folder, fileName, connector, unit1, unit2))
        return;
    CObjTriMesh result;
    LocalRemeshing(*connector, *unit1, *unit2, result);
    result.SaveOIS(TestCaseResultPath(folder, fileName));
}
