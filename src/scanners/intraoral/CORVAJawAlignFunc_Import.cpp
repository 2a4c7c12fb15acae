// The import of pixel-array files with their poses: each scan filtered and
// meshed as "Filter" does, then moved to the place its file gives it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"

namespace {

// The values of the "Filter" command.
constexpr int32_t FilterMask = 3;
// Every second row and column is kept, so a full raster of 100 × 100 points is thinned to about 50
// × 50 before meshing.
constexpr int32_t FilterSkip = 2;
constexpr float FilterFactor = 6.0f;
constexpr int32_t FilterMinTriangles = 1000;

}   // namespace

int CORVAJawAlignFunc::ImportPixelArrayScans()
{
    CORVAJawAlignTools tools;
    tools.m_pDoc = m_pDoc;
    tools.m_pApp = m_pApp;
    tools.m_pMonitor = m_pMonitor;
    std::vector<std::string> names;
    std::string folder;
    if (tools.SelectPixelArrayFiles(names, folder) <= 0)
        return -1;
    orvena::platform::StringInputRequest prefix;
    // Cancelling the prefix question does not cancel the import; the meshes then carry the bare
    // file names.
    if (!orvena::platform::AskStringInput(prefix))
        prefix.text.clear();
    if (!m_pDoc)
        return 0;

    orvena::platform::WaitCursor wait;
    int added = 0;
    for (const std::string& name : names) {
        // The last dot counts, and case does not: "scan.1.DAT" passes and is named "scan.1" after
        // the prefix, while a name without a dot is skipped.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || orvena::document::ToLower(name.substr(dot + 1)) != "dat")
            continue;
        CORVAImportData importer;
        CObjPtCloud scan;
        float pose[12];
        // A file that cannot be read, or below cannot be meshed, is passed over and the others
        // still go in; the return value counts only the meshes added.
        if (importer.ReadScanWithPose((std::filesystem::path(folder) / name).string(), scan, pose) != 0)
            continue;
        auto mesh = std::make_unique<CObjTriMesh>();
        if (tools.PreprocessAndMesh(scan, *mesh, FilterMask, FilterSkip, FilterFactor, FilterMinTriangles) != 0)
            continue;
        // The pose moves the finished mesh in place.
        tools.ApplyPose(*mesh, *mesh, pose);
        CObjTriMesh* raw = mesh.release();
        m_pDoc->AddObject(nullptr, raw, 0);
        raw->SetName(prefix.text + name.substr(0, dot));
        raw->SetStatus("Imported");
        ++added;
    }
    return added;
}
