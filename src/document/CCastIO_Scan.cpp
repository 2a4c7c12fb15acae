/*
 * Lets the user choose a scan and turns it into a mesh that is ready to use. ReadScanGeometry is
 * the shared reader: ReadScanFile adds only the bounding box and the edge table to its result,
 * while ImportScan also removes stray geometry, fills holes on request and reduces very fine
 * meshes. The steps of ImportScan build on each other, since colours must be saved before holes
 * are filled and the edge length is measured on the filled mesh. Read failures leave their reason
 * in m_strLastError and the caller's mesh untouched.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/CCastIO.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Scans finer than this are reduced after the import.
constexpr float ReductionEdgeLength = 0.2f;
// Colours of filled holes come from scanned vertices no farther than this.
constexpr float ColourDistance = 2.0f;
constexpr int ViewWaitCursorMode = 2;

// The active view shows the wait cursor while the guard lives.
class ViewWaitCursor {
public:
    // The view is not owned and must outlive the guard. Null is accepted and makes the guard do
    // nothing, which matters because ActiveView can return null.
    explicit ViewWaitCursor(CORVAView* view) : m_pView(view)
    {
        if (m_pView)
            m_pView->SetCursorMode(ViewWaitCursorMode);
    }
    // Mode 0 is set whatever mode was there before, so a view should have one guard at a time. An
    // inner guard would end the wait cursor of the outer one.
    ~ViewWaitCursor()
    {
        if (m_pView)
            m_pView->SetCursorMode(0);
    }
    // A copy would reset the cursor when it dies, while the first guard is still in use.
    ViewWaitCursor(const ViewWaitCursor&) = delete;
    ViewWaitCursor& operator=(const ViewWaitCursor&) = delete;

private:
    CORVAView* m_pView;
};

// Prefers the active view of the document's view set and falls back to the view held by the object
// itself, which may be null.
CORVAView* ActiveView(const CORVABase& base)
{
    if (base.m_pDoc)
        if (CORVAViewSet* views = base.m_pDoc->GetViewSet())
            if (CORVAView* view = views->GetActiveView())
                return view;
    return base.m_pView;
}

// Gives the extension without dot, outer blanks or capitals, so "Scan.STL " gives "stl". A path
// without an extension gives an empty string, which matches no reader.
std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    const size_t begin = ext.find_first_not_of(" \t");
    const size_t end = ext.find_last_not_of(" \t");
    ext = begin == std::string::npos ? std::string() : ext.substr(begin, end - begin + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The border edges of a hole as (from, to) mesh vertices: each border point
// names by its tag the open edge 3·t + k that leaves it.
std::vector<std::pair<int32_t, int32_t>> HoleEdges(const CObjTriMesh& mesh, const CObjPtCloud& border)
{
    std::vector<std::pair<int32_t, int32_t>> edges;
    edges.reserve(border.m_vPoints.size());
    for (const CORVAPt& p : border.m_vPoints) {
        // A tag that names no triangle of this mesh is skipped, so the result can be shorter than
        // the border or even empty.
        if (p.tag < 0 || static_cast<size_t>(p.tag / 3) >= mesh.m_vTriangles.size())
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        // Tag 14 means triangle 4, edge 2, which runs from corner 2 back to corner 0.
        edges.emplace_back(tri.Corner(p.tag % 3), tri.Corner((p.tag % 3 + 1) % 3));
    }
    return edges;
}

// The open edges of the mesh as (from, to) vertices, in triangle order.
std::set<std::pair<int32_t, int32_t>> OpenEdges(CObjTriMesh& mesh)
{
    // The edge table must be up to date before it is read, as filling holes has changed the
    // triangles.
    mesh.EnsureMeshEdges();
    std::set<std::pair<int32_t, int32_t>> open;
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(static_cast<int>(t), k) < 0)
                open.emplace(mesh.m_vTriangles[t].Corner(k), mesh.m_vTriangles[t].Corner((k + 1) % 3));
    return open;
}

}   // namespace

// Returns false when the user cancels or nothing was chosen; path and fileTitle then keep their
// values. The start folder is the job folder if it is preferred and known, then the import path of
// the settings, then the last data path.
bool CCastIO::SelectScanFile(const std::string& title, std::string& path, std::string& fileTitle, bool preferJobFolder)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.filters = {{app->GetString(259, "Meshes (*.stl; *.ply; *.obj)"), "*.stl;*.ply;*.obj"}};
    request.defaultExtension = "stl";
    request.pathMustExist = true;
    const std::string jobFolder = host.GetJobFolder();
    if (preferJobFolder && !jobFolder.empty())
        request.folder = jobFolder;
    else if (!app->m_Settings.m_strImportPath.empty())
        request.folder = app->m_Settings.m_strImportPath;
    else
        request.folder = host.GetDataPath();
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return false;
    path = chosen.front().string();
    fileTitle = chosen.front().filename().string();
    // The folder of the chosen file becomes the new data path, which the next call uses when
    // neither of the other two folders applies.
    host.SetDataPath(chosen.front().parent_path().string());
    return true;
}

// On a failed read the function returns before any clean-up, so the caller's mesh is unchanged.
// After Ok the mesh has a current bounding box and edge table.
int CCastIO::ImportScan(const std::string& path, CObjTriMesh& mesh, bool fillHoles)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CORVAMonitor* monitor = m_pMonitor;
    orvena::platform::WaitCursor wait;
    ViewWaitCursor viewCursor(ActiveView(*this));
    ScopedStatusText status(app, app->GetString(187, "Loading data..."));
    // The monitor is optional, so all messages of this function go through this check.
    auto log = [monitor](const char* format, auto... args) {
        if (monitor)
            monitor->LogFormat(format, args...);
    };

    {
        ScopedStopwatch loading(monitor, "Loading");
        const int read = ReadScanGeometry(path, mesh);
        app->SetProgress(73);
        if (read != Ok) {
            loading.Cancel();
            return Failed;
        }
    }

    // This stopwatch lives until the function returns, so it covers hole filling and reduction as
    // well.
    ScopedStopwatch preprocessing(monitor, "Preprocessing scan");
    status.Set(app->GetString(188, "Preprocessing scan..."));
    log("Preprocessing scan...\n");
    CORVAMeshFunc meshFunc;

    int before = mesh.GetNumTriangles();
    {
        ScopedLoggingOff quiet(monitor);
        meshFunc.ClearSingleVertexConnections(mesh, mesh);
    }
    // The count is logged after the quiet scope has closed; inside it the line would be switched
    // off with the rest.
    log("  CSVC deleted %d tris\n", before - mesh.GetNumTriangles());
    app->SetProgress(90);

    before = mesh.GetNumTriangles();
    {
        ScopedLoggingOff quiet(monitor);
        meshFunc.RemoveOutlierParts(mesh, mesh, -1);
    }
    log("  RMO deleted %d tris\n", before - mesh.GetNumTriangles());
    app->SetProgress(110);

    if (fillHoles) {
        const bool coloured = mesh.m_bVertexColors == 1;
        CObjPtCloud colours;
        // The colours are copied before filling, so the cloud holds scanned vertices only and no
        // vertex made by a patch can serve as a colour source.
        if (coloured) {
            CORVAEditFunc editFunc;
            editFunc.CopyMeshPointsToCloud(mesh, colours);
        }
        int holes = 0, filled = 0;
        {
            ScopedLoggingOff quiet(monitor);
            CORVAFillHole2 filler;
            holes = filler.FindHoles(mesh);
            // Every hole but the largest, which is the open base of the scan.
            std::vector<std::vector<std::pair<int32_t, int32_t>>> borders;
            std::vector<bool> patched;
            // With 4 holes the loop handles 0, 1 and 2 and leaves the last one open. The log line
            // below counts all holes, so its best result here is 3/4.
            for (int i = 0; i + 1 < holes; ++i) {
                // The border is noted before the patch goes in, as vertex pairs that can be looked
                // up among the open edges afterwards. Both vectors get one entry per pass and
                // share their index.
                borders.push_back(HoleEdges(mesh, *filler.GetBoundary(i)));
                patched.push_back(filler.FillOneHole(i, -1, 1) == 0);
            }
            // A hole counts as filled only when none of its border edges is
            // still open: a border through one vertex twice can keep an
            // opening that the patch did not close.
            if (holes > 1) {
                const std::set<std::pair<int32_t, int32_t>> open = OpenEdges(mesh);
                // Edges are compared with their direction, as HoleEdges and OpenEdges both go from
                // corner k to the next corner. For an empty border only the result of FillOneHole
                // decides.
                for (size_t i = 0; i < borders.size(); ++i)
                    if (patched[i] && std::none_of(borders[i].begin(), borders[i].end(),
                                                   [&](const auto& e) { return open.count(e) != 0; }))
                        ++filled;
            }
        }
        app->SetProgress(660);
        // This sets the colour of every vertex, not just the new ones. A scanned vertex finds its
        // own copy in the cloud at distance zero.
        if (coloured)
            TransferVertexColours(mesh, colours, ColourDistance);
        log("  filled %d/%d holes\n", filled, holes);
        app->SetProgress(750);
    }

    mesh.ComputeBoundingBox();
    mesh.ComputeAverageEdgeLength();
    // An average edge of 0.15 leads to a reduction, one of exactly 0.2 does not.
    if (mesh.GetAverageEdgeLength() < ReductionEdgeLength) {
        before = mesh.GetNumTriangles();
        int reduced = 0;
        {
            ScopedLoggingOff quiet(monitor);
            CORVAMeshDecimation decimation;
            decimation.m_fProgressStart = 0.75f;
            reduced = decimation.Decimate(mesh, app->m_Settings.m_fDefImpRedTol, 0, 3, -1.0f, 20, mesh);
        }
        if (reduced != 0)
            status.Set("Ready");
        log("  reduced from %d to %d triangles\n", before, mesh.GetNumTriangles());
    }
    // Decimation may have changed points and triangles, so box and edges are brought up to date
    // once more, last of all.
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    return Ok;
}

// Reads a scan as it is, with no clean-up, filling or reduction. On failure the caller's mesh
// stays unchanged.
int CCastIO::ReadScanFile(const std::string& path, CObjTriMesh& mesh)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::WaitCursor wait;
    ViewWaitCursor viewCursor(ActiveView(*this));
    ScopedStatusText status(app, app->GetString(187, "Loading data..."));
    ScopedStopwatch loading(m_pMonitor, "Loading");
    if (ReadScanGeometry(path, mesh) != Ok) {
        loading.Cancel();
        return Failed;
    }
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    return Ok;
}

int CCastIO::ReadScanGeometry(const std::string& path, CObjTriMesh& mesh)
{
    // The scan is read into a mesh of its own, so that a failed read leaves
    // the caller's mesh as it was.
    CObjTriMesh scan;
    // An extension that matches no reader leaves this at -1 and so ends as a failed read.
    int read = -1;
    m_strLastError.clear();
    {
        // Number parsing in the readers must not depend on the user's locale, where a comma may be
        // the decimal sign. The scope ends with this block.
        NumericLocale::Scope english(NumericLocale::English);
        const std::string ext = LowerExtension(path);
        CORVAImportData reader;
        if (ext == "stl")
            read = reader.ReadSTL(path, scan);
        else if (ext == "ply")
            read = reader.ReadPLY(path, scan);
        else if (ext == "obj")
            read = reader.ReadOBJ(path, scan);
        m_strLastError = reader.GetLastError();
    }
    // A file that was read without error but holds no triangles counts as failed too.
    if (read != 0 || scan.GetNumTriangles() == 0) {
        // The reader logged its own reason; a file it gave nothing from gets
        // one here.
        if (m_strLastError.empty()) {
            m_strLastError = CORVAImportData::RefusalReason(path);
            if (m_pMonitor)
                m_pMonitor->LogFormat("Import failed: %s\n", m_strLastError.c_str());
        }
        return Failed;
    }
    mesh.SwapGeometry(scan);
    // ImportScan reads this flag to decide whether colours must be carried over the hole filling.
    mesh.m_bVertexColors = scan.m_bVertexColors;
    return Ok;
}

void CCastIO::TransferVertexColours(CObjTriMesh& mesh, CObjPtCloud& cloud, float maxDistance)
{
    TransferColours(mesh.m_vPoints, cloud, maxDistance);
}

void CCastIO::TransferVertexColours(CObjPtCloud& target, CObjPtCloud& cloud, float maxDistance)
{
    TransferColours(target.m_vPoints, cloud, maxDistance);
}

// Gives each target the colour of its nearest cloud point within maxDistance, or the mean cloud
// colour if there is none. An empty cloud leaves the targets as they are, which also keeps the
// division by count valid.
void CCastIO::TransferColours(std::vector<CORVAPt>& targets, CObjPtCloud& cloud, float maxDistance)
{
    const size_t count = cloud.m_vPoints.size();
    if (count == 0)
        return;
    // The sums are 64 bits wide, since 32 bits would overflow at about 16.8 million points with a
    // channel value of 255.
    uint64_t sum[3] = {0, 0, 0};
    for (const CORVAPt& p : cloud.m_vPoints)
        for (int b = 0; b < 3; ++b)
            sum[b] += (p.colour >> (8 * b)) & 0xFFu;
    uint32_t mean = 0;
    // Each channel is averaged on its own and rounded down: values 10 and 13 give 11. Averaging
    // the packed colours would let one channel spill into the next.
    for (int b = 0; b < 3; ++b)
        mean |= static_cast<uint32_t>(sum[b] / count) << (8 * b);

    cloud.ComputeBoundingBox();
    float spacing = cloud.GetAveragePointDistance();
    // Written as a negation so that NaN is caught along with zero and negative values. The grid
    // cell size below needs a positive spacing.
    if (!(spacing > 0.0f))
        spacing = maxDistance > 0.0f ? maxDistance : 1.0f;
    // The grid is fetched once before the parallel loop, whose threads then only query it.
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * spacing);
    const int n = static_cast<int>(targets.size());
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    // Each pass writes only its own target, so the threads need no lock. The index is signed
    // because it also serves as the OpenMP loop variable.
    for (int i = 0; i < n; ++i) {
        CORVAPt& v = targets[static_cast<size_t>(i)];
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(v.x, v.y, v.z, maxDistance) : nullptr;
        // The mask clears the top byte and keeps the three colour channels.
        v.colour = (nearest ? nearest->colour : mean) & 0x00FFFFFFu;
    }
}
