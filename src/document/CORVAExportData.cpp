/*
 * Picks names and places for exported files and drives the writing of meshes as binary STL. The
 * command path opens a save dialog per object, prefilled from the order record, and hands the
 * chosen path to the STL writer. The reducing path first thins the mesh into a local copy, lets an
 * optional callback judge it, and tries again with parts of the mesh protected before either the
 * copy or the mesh is written. Failure reasons travel through the shared last-error text, which
 * the small status and commit helpers also serve for the other writers.
 */
#include "document/CORVAExportData.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

using orvena::document::GetFileHost;
using orvena::document::Reason;

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kExportTitleString = 261;
constexpr int kStlFilterString = 262;
// The exported file's reduction: every removed vertex within 5 µm of the
// result, no new edge longer than 2 mm.
constexpr float kExportTolerance = 0.005f;
constexpr int kExportPasses = 3;
constexpr float kExportMaxEdge = 2.0f;

// Per point of `mesh`: 1 within `radius` of one of the spots, else 0.
std::vector<uint8_t> PointsNear(const CObjTriMesh& mesh, const std::vector<std::array<float, 3>>& spots, float radius)
{
    std::vector<uint8_t> near(mesh.m_vPoints.size(), 0);
    // Sorting a copy by x lets each vertex look only at spots in its own x range. With radius 3
    // and p.x = 10, just the spots with x from 7 to 13 are measured.
    std::vector<std::array<float, 3>> sorted(spots);
    std::sort(sorted.begin(), sorted.end());
    const float r2 = radius * radius;
    for (size_t v = 0; v < near.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        // Arrays compare element by element, so the lowest y makes the search start at the first
        // spot with x >= p.x - radius, including one exactly on that bound.
        const std::array<float, 3> from{p.x - radius, -std::numeric_limits<float>::max(), 0.0f};
        for (auto it = std::lower_bound(sorted.begin(), sorted.end(), from);
             it != sorted.end() && (*it)[0] <= p.x + radius && !near[v]; ++it) {
            const float dx = (*it)[0] - p.x, dy = (*it)[1] - p.y, dz = (*it)[2] - p.z;
            near[v] = dx * dx + dy * dy + dz * dz <= r2 ? 1 : 0;
        }
    }
    return near;
}

}   // namespace

// The three pointers are borrowed and must outlive the exporter. SelectExportFile copes with a
// null document, but the status helpers use m_pApp directly, so an application must exist.
CORVAExportData::CORVAExportData(CORVAApp* app)
    : m_pApp(app ? app : CORVAApp::GetCurrent()), m_pView(GetAfxObject()->m_pView), m_pDoc(GetAfxObject()->m_pDoc)
{
}

CORVAExportData::~CORVAExportData() {}

// Returns WriteFailed so that a writer can store the reason, log it and leave in one statement:
// return Fail(...).
int CORVAExportData::Fail(const std::string& reason)
{
    m_strLastError = reason;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->LogFormat("Export failed: %s\n", reason.c_str());
    return WriteFailed;
}

void CORVAExportData::SetStatus(const std::string& text) { m_pApp->SetStatusText(text, 0); }

void CORVAExportData::SetProgress(int permille) { m_pApp->SetProgress(permille); }

// Last step of the writers that report in the status bar. On failure the bar keeps the "Unable to
// write" text, because "Ready" is set only after the commit succeeded.
int CORVAExportData::CommitWrite(orvena::document::AtomicFileWriter& out, const std::string& path)
{
    if (!out.Commit()) {
        SetStatus("Unable to write " + path);
        return Fail(Reason("Writing %s failed: %s", path.c_str(), out.Error().c_str()));
    }
    SetStatus("Ready");
    return WriteOk;
}

// Patient "A B", dentist "Dr. C" and date "7.4" give "A_B_Dr._C_7_4": only the date loses its
// dots, and blanks are replaced at the end.
std::string CORVAExportData::BuildDefaultExportName(const std::string& patient, const std::string& dentist,
                                                    const std::string& technician, const std::string& date)
{
    using orvena::document::Trim;
    std::string name(Trim(patient));
    if (name.empty())
        name = "Untitled";
    std::string second(Trim(dentist));
    if (second.empty())
        second = std::string(Trim(technician));
    // Without dentist and technician the patient's name is not used either.
    if (second.empty())
        name = "Untitled";
    name += "_" + second;
    if (!date.empty()) {
        std::string d = date;
        for (char& c : d)
            if (c == '.')
                c = '_';
        name += "_" + d;
    }

    std::string result;
    for (char c : Trim(name)) {
        // The unsigned value matters where char is signed: UTF-8 bytes from 0x80 up would be
        // negative there, pass the test for control characters and be dropped.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || c == ',' || c == ';' || c == '*' || c == '"' || u < 0x20 || u == 0x7F)
            continue;
        result += c == ' ' ? '_' : c;
    }
    // A file name has room for 255 bytes; stay well below, without cutting a
    // UTF-8 character.
    if (result.size() > MaxDefaultNameLength) {
        // result[cut] is the first byte to go. If it is a continuation byte, its character began
        // earlier, so the cut moves back to the lead byte. A two-byte character at 199 and 200
        // gives a length of 199.
        size_t cut = MaxDefaultNameLength;
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    return result;
}

bool CORVAExportData::SelectExportFile(std::string& path, std::string& extension, CORVAObject* object,
                                       bool preferJobFolder)
{
    auto& host = GetFileHost();
    // Without a document a default-constructed record is used, so the dialog still gets a name. On
    // cancel, path and extension keep their old values.
    const OrderRecord order = m_pDoc ? m_pDoc->m_Order : OrderRecord();
    orvena::platform::FileDialogRequest request;
    request.title = m_pApp->GetString(kExportTitleString, "Export Object");
    request.fileName = BuildDefaultExportName(order.m_strPatient, order.m_strDentist, order.m_strTechnician,
                                              order.m_strDate);
    request.promptOverwrite = true;
    request.pathMustExist = true;
    if (object && object->GetKind() == kindTriMesh) {
        request.filters = {{m_pApp->GetString(kStlFilterString, "STL-Files (*.stl)"), "*.stl"}};
        request.defaultExtension = "stl";
    }
    const std::string jobFolder = host.GetJobFolder();
    const std::string exportPath = host.GetExportPath();
    const std::string lastExport = host.GetLastExportPath();
    // The error_code form does not throw: a last export folder that is gone or unreadable counts
    // as no directory, and the data path is used. The job and export folders are taken without
    // this check.
    std::error_code ec;
    if (preferJobFolder && !jobFolder.empty())
        request.folder = jobFolder;
    else if (!exportPath.empty())
        request.folder = exportPath;
    else if (!lastExport.empty() && std::filesystem::is_directory(lastExport, ec))
        request.folder = lastExport;
    else
        request.folder = host.GetDataPath();

    std::filesystem::path chosen;
    if (!orvena::platform::Ui().SaveFile(request, chosen) || chosen.empty())
        return false;
    path = chosen.string();
    const std::string name = chosen.filename().string();
    // Only the file name is searched, so a dot in a folder name does no harm. "a.b.stl" gives
    // "stl"; "tray" and "tray." both give an empty extension.
    const size_t dot = name.rfind('.');
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Both folders are remembered as soon as the dialog is accepted, whether or not the later
    // write succeeds.
    host.SetDataPath(chosen.parent_path().string());
    host.SetLastExportPath(chosen.parent_path().string());
    return true;
}

void CORVAExportData::ExportObjectsCommand(const std::vector<CORVAObject*>& objects)
{
    for (CORVAObject* object : objects) {
        std::string path, extension;
        if (!SelectExportFile(path, extension, object, false))
            return;
        // The cast gives null for a null object as well as for another kind, and both end in the
        // message below. The loop then goes on with the next object, while a cancelled dialog ends
        // it; files written before that stay.
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        // The extension is compared without regard to case, so "tray.STL" is
        // written like "tray.stl"; anything that cannot be written is said so.
        if (!mesh || orvena::document::ToLower(extension) != "stl") {
            orvena::platform::Ui().Message(
                StrPrintf("%s was not written: only meshes are exported, as STL files.", path.c_str()));
            continue;
        }
        orvena::platform::WaitCursor wait;
        if (WriteBinarySTL(path, *mesh) != WriteOk)
            orvena::platform::Ui().Message(StrPrintf("Unable to write %s!", path.c_str()));
    }
}

bool CORVAExportData::WriteReducedExport(const std::string& path, CObjTriMesh& mesh, CORVAView* busyView,
                                         const ReducedCheck& acceptReduced)
{
    orvena::platform::WaitCursor wait;
    if (busyView)
        busyView->SetCursorMode(2);
    m_pApp->SetStatusText(m_pApp->GetString(kProcessingString, "Processing..."), 0);
    CORVAMonitor* monitor = GetMonitor();
    // The logging flag is saved so that it can be put back after each reduction. The callback and
    // the retry messages then log as the user had set it.
    const bool logging = monitor && monitor->m_bLogging;
    CObjTriMesh reduced;
    int reduction = CORVAMeshDecimation::Failed;
    std::vector<std::array<float, 3>> spots;
    std::vector<uint8_t> keep;
    // Up to three reductions run: the first with an empty keep list, the second with radius 3, the
    // third with radius 6. On the third, attempt is 2, the number of radii, and the loop ends.
    for (size_t attempt = 0;; ++attempt) {
        if (monitor)
            monitor->m_bLogging = false;
        {
            CORVAMeshDecimation reducer;
            reduction = reducer.Decimate(mesh, kExportTolerance, 0, kExportPasses, kExportMaxEdge, 0, reduced, keep);
        }
        if (monitor)
            monitor->m_bLogging = logging;
        if (reduction < 0 || !acceptReduced)
            break;
        // The callback adds to the spots of earlier rounds. If it turns a copy down without adding
        // one, the loop stops, even when a larger radius is left.
        const size_t known = spots.size();
        if (acceptReduced(reduced, spots))
            break;
        // Set before the exit test, so leaving here writes the unreduced mesh. Another round
        // overwrites it.
        reduction = CORVAMeshDecimation::Failed;
        if (attempt == std::size(ReduceAgainRadii) || spots.size() == known)
            break;
        // The flags are per vertex of the original mesh, not of the reduced copy, since each round
        // reduces the original afresh.
        keep = PointsNear(mesh, spots, ReduceAgainRadii[attempt]);
        if (monitor)
            monitor->LogFormat("Reducing again with the %d points within %.1f mm of %d flawed spots kept\n",
                               static_cast<int>(std::count(keep.begin(), keep.end(), uint8_t{1})),
                               static_cast<double>(ReduceAgainRadii[attempt]), static_cast<int>(spots.size()));
    }
    if (busyView)
        busyView->SetCursorMode(0);
    m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
    CObjTriMesh* written = &mesh;
    if (reduction < 0) {
        if (monitor)
            monitor->Log("Reducing result failed!\n");
    } else {
        if (monitor)
            monitor->LogFormat("Result reduced from %d to %d triangles\n", mesh.GetNumTriangles(),
                               reduced.GetNumTriangles());
        written = &reduced;
    }
    // The writer replaces the file only when all of it was written.
    if (WriteBinarySTL(path, *written) != WriteOk) {
        const std::string& reason = GetLastError();
        orvena::platform::Ui().Message(reason.empty()
                                           ? StrPrintf("Unable to write %s!", path.c_str())
                                           : StrPrintf("Unable to write %s!\n%s", path.c_str(), reason.c_str()));
        return false;
    }
    return true;
}
