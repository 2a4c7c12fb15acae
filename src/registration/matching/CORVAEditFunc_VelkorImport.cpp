// The Velkor scanner's raw height files, each meshed and registered onto the
// loaded cloud of the same scan.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/CORVAImportData.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "registration/matching/CORVAFixPtMatching.h"

namespace {

// Pairs drawn from a scan and its cloud for the registration.
constexpr int kMaxRegistrationPairs = 100;

// The scan a raw file belongs to: its file name without the last four
// characters (the extension ".dat"); empty for a shorter name.
std::string ScanName(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

// out = M v with M stored column by column.
void Turn(const float* M, float& x, float& y, float& z)
{
    const float px = x, py = y, pz = z;
    x = M[0] * px + M[3] * py + M[6] * pz;
    y = M[1] * px + M[4] * py + M[7] * pz;
    z = M[2] * px + M[5] * py + M[8] * pz;
}

}   // namespace

CORVAObject* CORVAEditFunc::MeshVelkorRawData(const std::string& path, CObjTriMesh& mesh, int smoothingMask,
                                              int skipPixels)
{
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return nullptr;
    CObjPtCloud scan;
    CORVAImportData importer;
    importer.m_pApp = m_pApp;
    importer.m_pMonitor = m_pMonitor;
    if (importer.ReadHeightMapText(path, scan) != 0)
        return nullptr;

    const std::string name = ScanName(std::filesystem::path(path));
    auto* partner = name.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(doc->GetObjects().FindByName(name));
    if (!partner || partner->GetKind() != 1 || partner->GetNumPoints() != scan.GetNumPoints())
        return nullptr;

    CORVAMeshPoints mesher;
    mesher.m_pApp = m_pApp;
    mesher.m_pMonitor = m_pMonitor;
    CObjPtCloud preprocessed;
    // The reader gives every point its raster position and the preprocessing
    // the thinned raster's: both steps place the points by them. Positions
    // guessed again from the scan order would not fit a height grid's rows.
    if (mesher.PreprocessGridCloud(scan, preprocessed, smoothingMask, skipPixels, true) != 0)
        return nullptr;
    if (mesher.MeshGridCloud(preprocessed, mesh, true, -1.0f, false) != 0)
        return nullptr;

    // Distinct indices of range m - 1, the generator seeded with m: at most
    // m - 1 of them, so that no pair is drawn twice.
    const int m = scan.GetNumPoints();
    const int pairs = std::min(kMaxRegistrationPairs, m - 1);
    CObjPtCloud scanPairs, partnerPairs;
    CORVARandom random(m - 1, m);
    for (int k = 0; k < pairs; ++k) {
        const int index = random.DrawUnique();
        scanPairs.AddPoint(scan.m_vPoints[static_cast<size_t>(index)]);
        partnerPairs.AddPoint(partner->m_vPoints[static_cast<size_t>(index)]);
    }
    CORVAFixPtMatching matcher;
    matcher.m_pApp = m_pApp;
    matcher.m_pMonitor = m_pMonitor;
    float T[12];
    if (pairs < 1 || matcher.PreRegister(scanPairs, partnerPairs, false, T, 0, true) < 0)
        return nullptr;

    for (CORVAPt& p : mesh.m_vPoints) {
        Turn(T, p.x, p.y, p.z);
        p.x += T[9];
        p.y += T[10];
        p.z += T[11];
        Turn(T, p.nx, p.ny, p.nz);
    }
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        Turn(T, t.nx, t.ny, t.nz);
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshGrid();
    return partner;
}

void CORVAEditFunc::OnImportVelkorRawData()
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Velkor Rohdaten";
    request.filters = {{"Velkor-Rohdaten (*.dat)", "*.dat"}, {"Alle Dateien (*.*)", "*.*"}};
    request.allowMultiple = true;
    if (app)
        request.folder = std::filesystem::path(app->m_Settings.m_strDataPath);
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;

    orvena::platform::PreProcessPixelArrayRequest parameters{3, 2, orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskPreProcessPixelArray(parameters))
        return;

    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    doc->BeginUndoStep("Make Meshes");
    orvena::platform::WaitCursor wait;
    for (const std::filesystem::path& path : paths) {
        auto mesh = std::make_unique<CObjTriMesh>();
        CORVAObject* partner = MeshVelkorRawData(path.string(), *mesh, parameters.smoothingMask, parameters.skipPixels);
        if (!partner) {
            orvena::platform::Ui().Message(path.string() + " kann nicht zugeordnet werden");
            continue;
        }
        CObjTriMesh* added = mesh.release();
        doc->AddObject(partner, added, parameters.keepOldData != 0 ? 1 : 0);
        added->SetStatus("Meshed");
        added->SetDisplayMode(12);
    }
    doc->UpdateAllViews(1);
}
