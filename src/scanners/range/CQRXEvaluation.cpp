/*
 * Loads a reference model into the document, cuts a scan at a set height, fits the remainder onto
 * the model and puts the fitted copy in the scan's place. Evaluate picks the cloud or the mesh
 * path; both cut into a scratch object on the stack, so a failed fit costs nothing but that
 * scratch. Coverage is measured on the moved copy before Finish hands it to the document and opens
 * the comparison tool. One 12-float transform links the fit to the moved points, with the
 * translation in slots 9 to 11.
 */
#include "scanners/range/CQRXEvaluation.h"

#include <cctype>
#include <memory>
#include <vector>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAImportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVARegiMatching.h"

namespace {

// The 12-float transform: R column by column, then T.
void Apply(const float* m, const float* v, float* out)
{
    // Element (row r, column c) sits at m[3 * c + r], so row 1 uses m[1], m[4] and m[7]. The
    // translation is left to the caller, which lets normals use the same helper. `out` must not
    // overlap `v`, because out[0] is written while v[0] is still needed.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

CORVAPt Moved(const CORVAPt& p, const float* m)
{
    CORVAPt q;
    const float position[3] = {p.x, p.y, p.z};
    const float normal[3] = {p.nx, p.ny, p.nz};
    float moved[3];
    Apply(m, position, moved);
    q.x = moved[0] + m[9];
    q.y = moved[1] + m[10];
    q.z = moved[2] + m[11];
    // A normal is a direction: it is turned but not shifted.
    Apply(m, normal, moved);
    q.nx = moved[0];
    q.ny = moved[1];
    q.nz = moved[2];
    q.tag = p.tag;
    return q;
}

// Keeps the count and order of the points, so triangles that refer to them by position still fit
// the moved copy.
std::vector<CORVAPt> MovedPoints(const std::vector<CORVAPt>& points, const float* m)
{
    std::vector<CORVAPt> moved;
    moved.reserve(points.size());
    for (const CORVAPt& p : points)
        moved.push_back(Moved(p, m));
    return moved;
}

constexpr float PlaneNormal[3] = {0.0f, 0.0f, 1.0f};

}   // namespace

CQRXEvaluation::CQRXEvaluation() = default;

CQRXEvaluation::~CQRXEvaluation() = default;

float CQRXEvaluation::ZSegmentation() const
{
    // An application attached to this object goes before the current one. Without either the
    // height is 0 and the cut is the plane z = 0.
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    return app ? app->m_Settings.m_QRX.m_fZSegmentation : 0.0f;
}

float CQRXEvaluation::SearchDist() const
{
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    return app ? app->m_Settings.m_QRX.m_fSearchDist : 0.0f;
}

std::string CQRXEvaluation::ModelExtension(const std::string& path)
{
    // The search covers the whole path: "v1.2/model" gives "2/model", which selects no importer.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

CObjTriMesh* CQRXEvaluation::LoadModel(const std::string& path)
{
    if (path.empty() || m_pDoc == nullptr)
        return nullptr;
    const std::string extension = ModelExtension(path);
    CORVAImportData import;
    import.m_pDoc = m_pDoc;
    if (extension == "ast")
        return import.ImportASCIISTLObject(path, ModelName);
    if (extension == "stl")
        return import.ImportSTLObject(path, ModelName);
    if (extension == "ref" || extension == "ois")
        return import.ImportBinaryMeshObject(path, ModelName);
    return nullptr;
}

void CQRXEvaluation::Evaluate(CORVAObject* object)
{
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // Without an application the path is empty, which LoadModel answers with null, so this case
    // ends in the same message as a failed import.
    CObjTriMesh* model = LoadModel(app ? app->m_Settings.m_QRX.m_strRefFileName : std::string());
    if (model == nullptr) {
        orvena::platform::Ui().Message(LoadFailedMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    model->SetName(ModelName);
    model->SetStatus(ModelStatus);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    if (object == nullptr)
        return;
    // An object of any other kind falls through both branches and leaves just the model loaded.
    if (object->GetKind() == kindPtCloud) {
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            EvaluateCloud(*cloud, *model);
    } else if (object->GetKind() == kindTriMesh) {
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            EvaluateMesh(*mesh, *model);
    }
}

float CQRXEvaluation::BeginEvaluation()
{
    // Cleared before anything can fail, so every early return leaves GetResult at null.
    m_pResult = nullptr;
    if (m_pDoc)
        m_pDoc->BeginUndoStep(UndoLabel);
    return ZSegmentation();
}

bool CQRXEvaluation::Register(CORVAObject& scratch, CObjTriMesh& model, float* transform)
{
    CORVARegiMatching registration;
    float averageDistance = 0.0f;
    int pairs = 0;
    // A negative return is the failure. The average distance and the pair count are required
    // outputs that nobody reads here, and `transform` may be used only after true.
    return registration.BestFitRegistration(&model, {&scratch}, SearchRadius, SamplePoints, MaxIterations,
                                            PreparationValue, false, true, transform, averageDistance, pairs) >= 0;
}

void CQRXEvaluation::EvaluateCloud(CObjPtCloud& scan, CObjTriMesh& model)
{
    // The initialiser has side effects: BeginEvaluation opens the undo step before the scan is
    // cut.
    const float planePoint[3] = {0.0f, 0.0f, BeginEvaluation()};
    orvena::platform::WaitCursor wait;
    CObjPtCloud scratch;
    CORVAPtCloudFunc().CopyPointsAbovePlane(scan, scratch, planePoint, PlaneNormal);
    scratch.m_bHasNormals = scan.m_bHasNormals;
    scratch.ComputeBoundingBox();
    float transform[12];
    // The order matters: an empty remainder never reaches the registration, and `transform`, which
    // starts uninitialised, is read only after Register succeeded.
    if (scratch.m_vPoints.empty() || !Register(scratch, model, transform))
        return;
    auto result = std::make_unique<CObjPtCloud>();
    result->m_vPoints = MovedPoints(scratch.m_vPoints, transform);
    result->m_bHasNormals = scratch.m_bHasNormals;
    result->ComputeBoundingBox();
    CObjPtCloud* added = result.release();
    // Coverage is an argument, so it is computed while the copy is still alive; Finish then takes
    // ownership and may delete it.
    Finish(scan, added, model, ComputeCoverage(model, *added));
}

void CQRXEvaluation::EvaluateMesh(CObjTriMesh& scan, CObjTriMesh& model)
{
    const float planePoint[3] = {0.0f, 0.0f, BeginEvaluation()};
    orvena::platform::WaitCursor wait;
    CObjTriMesh scratch;
    float transform[12];
    // Anything but 0 from the cut is a failure, tested before the scratch mesh is looked at.
    if (CORVAMeshFunc().RemoveTrianglesBelowPlane(scan, planePoint, PlaneNormal, scratch) != 0 ||
        scratch.m_vTriangles.empty() || !Register(scratch, model, transform))
        return;
    auto result = std::make_unique<CObjTriMesh>();
    result->m_vPoints = MovedPoints(scratch.m_vPoints, transform);
    result->m_vTriangles = scratch.m_vTriangles;
    // Triangles carry their own normals, which must turn with the points or they would keep the
    // scan's old orientation.
    for (CORVAMeshTri& t : result->m_vTriangles) {
        const float normal[3] = {t.nx, t.ny, t.nz};
        float turned[3];
        Apply(transform, normal, turned);
        t.nx = turned[0];
        t.ny = turned[1];
        t.nz = turned[2];
    }
    result->ComputeBoundingBox();
    CObjTriMesh* added = result.release();
    Finish(scan, added, model, ComputeMeshCoverage(model, *added));
}

void CQRXEvaluation::Finish(CORVAObject& scan, CORVAObject* result, CObjTriMesh& model, float coverage)
{
    // Read before AddObject, which replaces the scan.
    const int displayMode = scan.GetDisplayMode();
    if (m_pDoc) {
        m_pDoc->AddObject(&scan, result, 0);
    } else {
        // With no document to own the copy it is freed here. Evaluate does not get this far
        // without one, since LoadModel then returns null; direct callers of EvaluateCloud or
        // EvaluateMesh can.
        delete result;
        return;
    }
    result->SetStatus(ResultStatus);
    result->SetDisplayMode(displayMode);
    m_pResult = result;
    GetMonitor()->LogFormat("Coverage: %.2f\n", static_cast<double>(coverage));
    auto* tool = new CComparePointSTLDlg;
    // Parameters and both lists are set before Create, so they are in place when the window comes
    // up.
    tool->SetParameters(1, SearchDist(), ComparePointSize, 0);
    tool->SetNominalList({&model});
    tool->SetObjectList({result});
    tool->Create(CComparePointSTLDlg::IDD);
    tool->ShowWindow();
    m_pDoc->UpdateAllViews(0);
}

float CQRXEvaluation::ComputeCoverage(CObjTriMesh& model, CObjPtCloud& cloud)
{
    const float height = ZSegmentation();
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    // An empty cloud has no grid: vertices are still considered but none is covered, which gives 0
    // percent.
    const CORVACloudGrid* grid = cloud.m_vPoints.empty() ? nullptr : cloud.GetCloudGrid(GridCellFactor * spacing);
    int64_t considered = 0;
    int64_t covered = 0;
    for (const CORVAPt& v : model.m_vPoints) {
        // Written as a negation so that a NaN height is skipped too. A vertex exactly at the
        // height counts.
        if (!(v.z >= height))
            continue;
        ++considered;
        if (grid && grid->FindNearestPoint(v.x, v.y, v.z, CoverageDistance))
            ++covered;
    }
    if (considered == 0)
        return 0.0f;
    // 150 covered of 200 considered gives 75.0.
    return static_cast<float>(static_cast<double>(covered) / static_cast<double>(considered) * 100.0);
}

float CQRXEvaluation::ComputeMeshCoverage(CObjTriMesh& model, CObjTriMesh& mesh)
{
    // Distances are taken to the mesh's vertices, not its surface: a model vertex over the middle
    // of a large triangle is uncovered when all corners are farther off than CoverageDistance.
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
    return ComputeCoverage(model, cloud);
}
