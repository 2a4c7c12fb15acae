/*
 * Imports IGES files by loading a converter library at run time and turning each face it delivers
 * into a mesh in the document. ImportIgesCommand asks for the files and calls ImportIges for each;
 * that loads the library, resolves its four functions and calls them in a fixed order: load,
 * convert, then count and coordinates per face. BuildFaceMesh receives the loose triangle corners,
 * merges equal positions into shared vertices and hands the mesh to the document. The library
 * stays loaded until ImportIges returns, and its function pointers are valid only that long.
 */
#include "document/CORVAIGESConverter.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

using LoadIgesFn = int (*)(const char*);
using ConvertIgesFn = int (*)();
using GetNumDataFn = void (*)(int, int*, int*);
using GetCoordsFn = void (*)(int, float*);

// Releases the library on every path that loaded it.
struct LibraryHandle {
    // Stays null when loading fails or is not tried, and the destructor then does nothing.
    void* handle = nullptr;
    ~LibraryHandle()
    {
        if (handle)
            dlclose(handle);
    }
};

// Positions compared as floats, x first: +0 and -0 are one key.
struct PositionLess {
    // This is a proper ordering only without NaN, which compares false with everything and would
    // confuse the map; BuildFaceMesh drops such triangles before using a key.
    bool operator()(const std::array<float, 3>& a, const std::array<float, 3>& b) const
    {
        if (a[0] != b[0])
            return a[0] < b[0];
        if (a[1] != b[1])
            return a[1] < b[1];
        return a[2] < b[2];
    }
};

}   // namespace

CORVAIGESConverter::CORVAIGESConverter() {}

CORVAIGESConverter::~CORVAIGESConverter() {}

void CORVAIGESConverter::ImportIgesCommand()
{
    using orvena::document::GetFileHost;
    orvena::platform::FileDialogRequest request;
    request.title = "Import IGES File";
    request.filters = {{"IGES Files (*.iges, *.igs)", "*.iges; *.igs"}, {"All Files (*.*)", "*.*"}};
    request.folder = GetFileHost().GetDataPath();
    request.allowMultiple = true;
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    for (const std::filesystem::path& path : paths) {
        // The name less its last four characters: "part.igs" gives "part",
        // "part.iges" gives "part.".
        std::string base = path.filename().string();
        base.resize(base.size() >= 4 ? base.size() - 4 : 0);
        // The result is not looked at, so a file that fails does not keep the following ones from
        // being imported.
        ImportIges(path.string(), base);
    }
    GetFileHost().SetDataPath(paths.back().parent_path().string());
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText("Ready", 0);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}

int CORVAIGESConverter::ImportIges(const std::string& path, const std::string& baseName)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::WaitCursor wait;
    app->SetStatusText("Initializing...", 0);

    // Only the program's own copy: a path with a folder is never searched for.
    const std::filesystem::path folder = orvena::platform::Env().ProgramFolder();
    LibraryHandle library;
    // RTLD_NOW resolves the library's function references at once, so a missing one fails here and
    // not in the middle of an import. A folder that is not absolute leaves the handle null and
    // ends in the error branch below.
    if (folder.is_absolute())
        library.handle = dlopen((folder / LibraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
        if (m_pMonitor) {
            // dlerror gives null if dlopen was never tried, which is the case without an absolute
            // program folder.
            const char* reason = dlerror();
            m_pMonitor->LogFormat("IGES converter: %s\n", reason ? reason : "no program folder");
        }
        app->SetStatusText("Ready", 0);
        orvena::platform::Ui().Message("ERROR: Pelion.dll not found\n");
        return -1;
    }
    auto loadIges = reinterpret_cast<LoadIgesFn>(dlsym(library.handle, "LoadIges"));
    auto convertIges = reinterpret_cast<ConvertIgesFn>(dlsym(library.handle, "ConvertIges"));
    auto getNumData = reinterpret_cast<GetNumDataFn>(dlsym(library.handle, "GetNumData"));
    auto getCoords = reinterpret_cast<GetCoordsFn>(dlsym(library.handle, "GetCoords"));
    // All four functions are checked before the first is called, so an incomplete library is
    // refused before any work is done.
    if (!loadIges || !convertIges || !getNumData || !getCoords) {
        app->SetStatusText("Ready", 0);
        orvena::platform::Ui().Message("ERROR: Pelion.dll not valid\n");
        return -1;
    }

    if (m_pMonitor)
        m_pMonitor->LogFormat("Importing %s\n", path.c_str());
    app->SetStatusText("Reading...", 0);
    const int faces = loadIges(path.c_str());
    // Only a negative number counts as an error; a file with 0 faces goes on and may simply add
    // nothing.
    if (faces < 0) {
        orvena::platform::Ui().Message("Error reading file!");
        return -1;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("#Faces: %d\n", faces);
    app->SetStatusText("Processing...", 0);
    const int built = convertIges();
    app->SetStatusText("Building clouds...", 0);

    for (int face = 1; face <= built; ++face) {
        int triangles = 0, unused = 0;
        getNumData(face, &triangles, &unused);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Face %d contains %d Triangles\n", face, triangles);
        // A negative count would become a huge size in the cast below. A count of 0 passes and
        // gives an empty mesh for that face.
        if (triangles < 0)
            continue;
        try {
            // Three corners of three coordinates make 9 floats per triangle, so 2 triangles need
            // 18. The buffer has to have its full size before getCoords fills it.
            std::vector<float> corners(9 * static_cast<size_t>(triangles));
            if (triangles > 0)
                getCoords(face, corners.data());
            BuildFaceMesh(face, triangles, corners.data(), baseName);
        } catch (const std::bad_alloc&) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Face %d: not enough memory for its triangles\n", face);
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("\n");
    return 0;
}

CObjTriMesh* CORVAIGESConverter::BuildFaceMesh(int face, int triangleCount, const float* corners,
                                               const std::string& baseName)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    const int count = triangleCount > 0 ? triangleCount : 0;
    // Reserves for the worst case, in which no corner is shared. A square of 2 triangles reserves
    // 6 points but ends up with 4.
    mesh->ReserveTrianglesAndPoints(count, 3 * count);
    std::map<std::array<float, 3>, int32_t, PositionLess> index;
    for (int t = 0; t < count; ++t) {
        const float* c = corners + 9 * static_cast<size_t>(t);
        // All nine values are tested before any corner is stored, so a dropped triangle leaves no
        // unused vertices behind.
        bool finite = true;
        for (int k = 0; k < 9; ++k)
            finite = finite && std::isfinite(c[k]);
        if (!finite)
            continue;
        int32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            const std::array<float, 3> key{c[3 * k], c[3 * k + 1], c[3 * k + 2]};
            // The point count is read before the vertex is added, so it is the index the new
            // vertex will get. If the position is already known, emplace changes nothing and the
            // earlier index is used.
            auto [it, inserted] = index.emplace(key, mesh->GetNumPoints());
            if (inserted) {
                CORVAPt p;
                p.x = key[0];
                p.y = key[1];
                p.z = key[2];
                mesh->AddVertex(p);
            }
            corner[k] = it->second;
        }
        mesh->m_vTriangles.emplace_back(corner[0], corner[1], corner[2]);
    }
    // Gives back the part of the worst-case reserve that shared corners left unused.
    mesh->m_vPoints.shrink_to_fit();
    // Edges, normals and bounding box are derived from the finished mesh, so they come after the
    // last triangle and before the document receives it.
    mesh->EnsureMeshEdges();
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();

    // The plain pointer is taken first because release empties the owner, and the name and status
    // are still to be set.
    CObjTriMesh* result = mesh.get();
    if (m_pDoc) {
        m_pDoc->AddObject(nullptr, mesh.release(), 0);
    } else {
        // Without a document the mesh is still owned here and is deleted on return, so null is
        // returned instead of a dangling pointer.
        return nullptr;
    }
    // Face 1 of "part" is named "part_face1". The number is the library's own, so a skipped face
    // leaves a gap.
    result->SetName(StrPrintf("%s_face%d", baseName.c_str(), face));
    result->SetDisplayMode(dispMeshDefault);
    result->SetStatus("Imported");
    return result;
}
