/*
 * Turns a text case file into triangle meshes and puts bridge elements in order by kind.
 * LoadCaseFile scans the file for header lines, passes each header's counts and the open stream to
 * ReadCaseElement, and adds each finished mesh to the document under a name that ends in its kind
 * word. That ending carries the kind onward: GetElementKind reads it back from the object's name,
 * and SortBridgeElements uses it to place connectors between units. InstallGlueCaseImport hands
 * the loader to the document module as a callback.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/GlueCaseImport.h"
#include "document/ReasonText.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/GlueCaseImport.h"

namespace {

// These words become the last part of an object's name, and GetElementKind compares against the
// same spellings, so both must change together. Null marks an unknown code. LoadCaseFile appends
// the word without a test, because ParseHeader lets through just the four codes listed here.
const char* KindWord(int code)
{
    switch (code) {
    case 1:
        return "Cement";
    case 2:
        return "Coping";
    case 4:
        return "Pontic";
    case 5:
        return "Connector";
    default:
        return nullptr;
    }
}

void ShowStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// An element header ("p<code> <P> <M>" after stripping and lower-casing):
// true with the code and both counts.
bool ParseHeader(const std::string& raw, int& code, int& P, int& M)
{
    size_t start = 0;
    while (start < raw.size() && std::isspace(static_cast<unsigned char>(raw[start])))
        ++start;
    // Two characters must remain, the letter and its digit, so that reading raw[start + 1] stays
    // inside the string.
    if (raw.size() - start < 2 || std::tolower(static_cast<unsigned char>(raw[start])) != 'p')
        return false;
    const char digit = raw[start + 1];
    if (digit != '1' && digit != '2' && digit != '4' && digit != '5')
        return false;
    // The scan starts right after the digit, so "P4 30 24" gives code 4, P 30 and M 24. The file
    // puts P before M, while ReadCaseElement takes M before P.
    if (std::sscanf(raw.c_str() + start + 2, "%d %d", &P, &M) != 2)
        return false;
    code = digit - '0';
    return true;
}

}   // namespace

CTovak_GlueTool::CTovak_GlueTool() = default;

CTovak_GlueTool::~CTovak_GlueTool() = default;

// Reads one point per line for M * P lines, 720 for M 24 and P 30, and meshes them by kind. When
// the counts are rejected nothing is read, and the caller's scan passes over the point lines
// because they are not headers.
int CTovak_GlueTool::ReadCaseElement(std::istream& file, int M, int P, int kindCode, CObjTriMesh& mesh)
{
    if (!KindWord(kindCode))
        return -1;
    // The raster word holds each count in 16 bits.
    if (M < 1 || M > MaxCaseGridCount || P < 1 || P > MaxCaseGridCount) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Case element of %d meridians and %d points each rejected\n", M, P);
        return -1;
    }
    // Widened before multiplying, as the product of two 16-bit counts can exceed an int.
    const int64_t count = static_cast<int64_t>(M) * P;
    CObjPtCloud cloud;
    // Reserve no more than a file of plausible size holds; a huge header
    // grows the cloud only as far as its lines go.
    cloud.m_vPoints.reserve(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    std::string line;
    for (int64_t i = 0; i < count; ++i) {
        // Taken before the read, since getline has already moved past the line by the time it
        // proves not to be a point.
        const std::istream::pos_type lineStart = file.tellg();
        if (!std::getline(file, line))
            return -1;
        float xyz[3];
        // %f also accepts "nan" and "inf", so three converted values alone do not make a usable
        // point.
        if (std::sscanf(line.c_str(), "%f %f %f", &xyz[0], &xyz[1], &xyz[2]) != 3 || !std::isfinite(xyz[0]) ||
            !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
            // The line may start the next element of a file cut short here.
            file.clear();
            // Going back cannot trap the caller in a loop: its next getline consumes this line
            // whether or not it is a header. If no position was available, scanning goes on after
            // the line.
            if (lineStart != std::istream::pos_type(-1))
                file.seekg(lineStart);
            if (m_pMonitor)
                m_pMonitor->LogFormat("Case element: line %lld holds no point\n", static_cast<long long>(i + 1));
            return -1;
        }
        cloud.m_vPoints.push_back(CORVAPt::At(xyz));
    }
    // The meshers below receive no counts, so the grid has to be recorded on the cloud before they
    // run.
    CTovak_Tools::SetShapeRaster(cloud, M, P);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d Meridians containing %d point each\n", M, P);
    cloud.ComputeBoundingBox();

    CTovak_Tools tools;
    CObjPtCloud border;
    int result = -1;
    switch (kindCode) {
    // Codes 1 and 2 share the stump mesher. Code 1 is then inverted, so its triangles face the
    // opposite way to those of code 2.
    case 1:
        result = tools.MeshStump(cloud, mesh, border);
        if (result >= 0) {
            CORVAMeshFunc meshFunc;
            meshFunc.InvertOrientation(mesh);
        }
        break;
    case 2:
        result = tools.MeshStump(cloud, mesh, border);
        break;
    case 4:
        result = tools.MeshPontic(cloud, mesh, border);
        break;
    default:
        result = tools.MeshConnector(cloud, mesh);
        break;
    }
    // Positive mesher results count as success too; they become 0 because the caller treats
    // anything else as failure.
    return result >= 0 ? 0 : -1;
}

// Returns the number of elements meshed, or -1 when the file cannot be opened. A readable file
// without a usable element gives 0.
int CTovak_GlueTool::LoadCaseFile(const std::string& path, const std::string& baseName)
{
    std::ifstream file(path);
    if (!file)
        return -1;
    orvena::platform::WaitCursor wait;
    ShowStatus(m_pApp, "Loading file...");
    int counter = 0;
    std::string line;
    while (std::getline(file, line)) {
        int code = 0, P = 0, M = 0;
        if (!ParseHeader(line, code, P, M))
            continue;
        char prefix[64];
        // The number counts successes, so a failed element leaves no gap. With base name "case"
        // the first two may be "case_0_Cement" and "case_1_Coping".
        std::snprintf(prefix, sizeof(prefix), "_%d_", counter);
        const std::string name = baseName + prefix + KindWord(code);
        auto mesh = std::make_unique<CObjTriMesh>();
        if (ReadCaseElement(file, M, P, code, *mesh) != 0)
            continue;
        if (m_pDoc) {
            // Ownership is given up here for the document to take over. Without a document the
            // unique_ptr frees the mesh, which is counted all the same.
            CObjTriMesh* added = mesh.release();
            m_pDoc->AddObject(nullptr, added, 0);
            added->SetName(name);
            added->SetStatus("Imported");
        }
        ++counter;
    }
    ShowStatus(m_pApp, "Ready");
    return counter;
}

// Compares the text after the last underscore, or the whole name if there is none, with exact
// case: "case_0_Pontic" is a pontic, "case_0_pontic" gives 0. Renaming an object can therefore
// change its kind.
int CTovak_GlueTool::GetElementKind(const std::string& name)
{
    const size_t underscore = name.rfind('_');
    const std::string suffix = underscore == std::string::npos ? name : name.substr(underscore + 1);
    if (suffix == "Cement")
        return TOVAKSHAPETYPE_CEMENT;
    if (suffix == "Coping")
        return TOVAKSHAPETYPE_COPING;
    if (suffix == "Pontic")
        return TOVAKSHAPETYPE_PONTIC;
    if (suffix == "Connector")
        return TOVAKSHAPETYPE_CONNECTOR;
    return 0;
}

const char* CTovak_GlueTool::GetElementTypeName(int kind)
{
    switch (kind) {
    case TOVAKSHAPETYPE_PONTIC:
        return "TOVAKSHAPETYPE_PONTIC";
    case TOVAKSHAPETYPE_CONNECTOR:
        return "TOVAKSHAPETYPE_CONNECTOR";
    case TOVAKSHAPETYPE_CEMENT:
        return "TOVAKSHAPETYPE_CEMENT";
    case TOVAKSHAPETYPE_COPING:
        return "TOVAKSHAPETYPE_COPING";
    default:
        return "";
    }
}

// Rewrites elements and fills kinds in parallel, one kind per element, with connectors placed
// behind units in order of appearance. Cement, Coping, Pontic, Connector becomes Cement, Coping,
// Connector, Pontic. Elements of unknown kind drop out of the list, and no entry may be null.
void CTovak_GlueTool::SortBridgeElements(std::vector<CObjTriMesh*>& elements, std::vector<int>& kinds)
{
    std::vector<CObjTriMesh*> ordered;
    std::vector<CObjTriMesh*> connectors;
    std::vector<size_t> unitEnds;
    kinds.clear();
    for (CObjTriMesh* element : elements) {
        const int kind = GetElementKind(element->GetName());
        if (kind == TOVAKSHAPETYPE_CONNECTOR) {
            connectors.push_back(element);
            continue;
        }
        if (kind == 0)
            continue;
        kinds.push_back(kind);
        ordered.push_back(element);
        // Cement does not end a unit, so it stays together with the element that follows it. The
        // stored size is the index just behind the unit, where its connector goes; in the example
        // above the ends are 2 and 3.
        if (kind != TOVAKSHAPETYPE_CEMENT)
            unitEnds.push_back(kinds.size());
    }
    if (connectors.size() > unitEnds.size()) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("%d connectors without a unit dropped\n",
                                  static_cast<int>(connectors.size() - unitEnds.size()));
        connectors.resize(unitEnds.size());
    }
    // Backwards, so that the positions recorded before stay valid.
    for (size_t k = connectors.size(); k-- > 0;) {
        const auto at = static_cast<std::ptrdiff_t>(unitEnds[k]);
        kinds.insert(kinds.begin() + at, TOVAKSHAPETYPE_CONNECTOR);
        ordered.insert(ordered.begin() + at, connectors[k]);
    }
    if (m_pMonitor) {
        std::string text = "Types:\n";
        for (int kind : kinds)
            text += std::string("  ") + GetElementTypeName(kind) + "\n";
        m_pMonitor->Log(text);
    }
    elements = std::move(ordered);
}

namespace orvena::restorations {

void InstallGlueCaseImport()
{
    orvena::document::SetGlueCaseLoader([](const std::string& path, const std::string& baseName, std::string& reason) {
        CTovak_GlueTool tool;
        const int added = tool.LoadCaseFile(path, baseName);
        // A reason is given just for a file that did not open; a count of zero is passed on
        // without one.
        if (added < 0)
            reason = orvena::document::Reason("%s cannot be opened", path.c_str());
        return added;
    });
}

}   // namespace orvena::restorations
