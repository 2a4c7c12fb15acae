// The coverage evaluation: the reference model by its extension, the
// coverage rule at the segmentation height, the evaluation of synthetic
// scans of a known model (clouds and meshes) and its silent end when nothing
// is left to register.

#include "scanners/range/CQRXEvaluation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/compare/CComparePointSTLDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CORVAExportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/range/ConfidenceCommands.h"
#include "support/IntraoralScanFiles.h"
#include "support/RangeScanner.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CORVACalcFissure.h"

namespace {

using orvena::test::RangeScanner;
using orvena::test::ToolDocument;

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// The status tells the roles apart: the tests give their scans "Merged", the loaded model appears
// as "Imported" and the registered result as "Prepared". The objects come in document order and
// still belong to the document.
std::vector<CORVAObject*> WithStatus(CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

// Compares addresses only and never reads through `object`, so it can be asked about a scan that
// the evaluation has already taken out of the document.
bool InDocument(CORVADoc& doc, const CORVAObject* object)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == object)
            return true;
    return false;
}

// The figure of the log's "Coverage: " line, or -1 without one.
float LoggedCoverage(const std::string& log)
{
    // Without the line, or without a number behind it, value keeps -1. A coverage is a percentage
    // from 0 up, so -1 cannot be mistaken for one, not even for a logged 0.00.
    const size_t at = log.find("Coverage: ");
    float value = -1.0f;
    if (at != std::string::npos)
        std::sscanf(log.c_str() + at, "Coverage: %f", &value);
    return value;
}

// A copy of the mesh moved by d.
CObjTriMesh* Shifted(const CObjTriMesh& mesh, float dx, float dz)
{
    auto* copy = new CObjTriMesh;
    copy->m_vPoints = mesh.m_vPoints;
    copy->m_vTriangles = mesh.m_vTriangles;
    for (CORVAPt& p : copy->m_vPoints) {
        p.x += dx;
        p.z += dz;
    }
    copy->ComputeBoundingBox();
    return copy;
}

// The merged scans of the standard positions placed by their true poses,
// moved by dx along x and dz along z.
CObjPtCloud* MergedScans(const RangeScanner& scanner, float dx, float dz = 0.0f)
{
    auto* cloud = new CObjPtCloud;
    for (const auto& scan : scanner.ScanAll())
        for (const CORVAPt& p : scan.cloud.m_vPoints) {
            // R is stored row by row, so a point of the scanner's frame goes to R * p + T. The
            // shift is added after the rotation and therefore acts along the model's axes,
            // whatever direction the scan was taken from.
            const float* R = scan.truth.R;
            const float* T = scan.truth.T;
            cloud->m_vPoints.push_back(At(R[0] * p.x + R[1] * p.y + R[2] * p.z + T[0] + dx,
                                          R[3] * p.x + R[4] * p.y + R[5] * p.z + T[1],
                                          R[6] * p.x + R[7] * p.y + R[8] * p.z + T[2] + dz));
        }
    cloud->ComputeBoundingBox();
    return cloud;
}

class QRXEvaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        td.CaptureLog();
        td.app.m_Settings.m_QRX.m_fZSegmentation = 13.0f;
        td.app.m_Settings.m_QRX.m_fSearchDist = 1.0f;
    }
    // The stump model written as a binary STL file of that name.
    std::string WriteModel(const std::string& name, float dz = 0.0f)
    {
        CObjTriMesh* copy = Shifted(scanner.Model(), 0.0f, dz);
        const std::string path = (files.Path() / name).string();
        // EXPECT rather than ASSERT, because an ASSERT may only stand in a function that returns
        // void. 0 means that the file was written.
        EXPECT_EQ(CORVAExportData().WriteBinarySTL(path, *copy), 0);
        delete copy;
        return path;
    }
    template <class T>
    T* Add(T* object, const std::string& name)
    {
        td.doc.AddObject(nullptr, object, 1);
        object->SetName(name);
        object->SetStatus("Merged");
        return object;
    }
    void Evaluate(CORVAObject* object)
    {
        CQRXEvaluation evaluation;
        evaluation.Evaluate(object);
    }
    // Ends the comparison tool the evaluation opened; false when none runs.
    bool CloseCompareTool()
    {
        auto* tool = dynamic_cast<CComparePointSTLDlg*>(td.views.Current());
        if (!tool)
            return false;
        EXPECT_EQ(tool->GetNominalList().size(), 1u);
        tool->OnCancel();
        return true;
    }

    ToolDocument td;
    RangeScanner scanner;
    orvena::test::ScanFileFolder files;
};

TEST(QRXEvaluationModel, TheExtensionIsTheTextAfterTheLastDotInLowerCase)
{
    // The last dot of the whole path counts, folders included, which is why "/dir.v2/model" gives
    // "v2/model". No dot and a dot at the very end both give an empty text.
    const std::pair<const char*, const char*> rows[] = {
        {"/data/model.STL", "stl"},    {"ref.Ast", "ast"}, {"a.b.REF", "ref"}, {"x.ois", "ois"}, {"noextension", ""},
        {"/dir.v2/model", "v2/model"}, {"model.", ""},
    };
    for (const auto& [path, extension] : rows)
        EXPECT_EQ(CQRXEvaluation::ModelExtension(path), extension) << path;
}

TEST_F(QRXEvaluation, AModelNamedInCapitalsLoadsAsModel)
{
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("REFERENCE.STL");
    // Without a scan the evaluation still loads the model and then ends without a message.
    Evaluate(nullptr);
    const auto models = WithStatus(td.doc, "Imported");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->GetName(), "Model");
    EXPECT_EQ(static_cast<CObjTriMesh*>(models[0])->GetNumTriangles(), scanner.Model().GetNumTriangles());
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(QRXEvaluation, AModelThatCannotBeLoadedIsReportedAndNothingChanges)
{
    const std::string stl = WriteModel("model.stl");
    const std::string text = (files.Path() / "model.txt").string();
    std::filesystem::copy_file(stl, text);
    CObjPtCloud* scan = Add(MergedScans(scanner, 0.0f), "Scan");
    // An empty path, a complete STL file under the extension txt, a file that does not exist and a
    // folder. Since the txt file is a plain copy of a good model, its extension alone must turn it
    // down.
    for (const std::string& path :
         {std::string(), text, (files.Path() / "missing.stl").string(), files.Path().string()}) {
        td.app.m_Settings.m_QRX.m_strRefFileName = path;
        td.services.ui.ExpectMessage("Unable to load model");
        Evaluate(scan);
        EXPECT_TRUE(td.services.ui.Done()) << path;
        EXPECT_EQ(td.doc.GetObjects().GetFirst(), scan);
        EXPECT_EQ(scan->GetNext(), nullptr) << path;
        EXPECT_EQ(td.views.Current(), nullptr);
    }
}

TEST_F(QRXEvaluation, CoverageCountsModelVerticesFromTheSegmentationHeightUp)
{
    // Vertices exactly at the height, just below it, and above it.
    CObjTriMesh model;
    // Two of the three vertices are considered, those at 13 and 14, so each of them is worth 50
    // percent. The one at 12.999 must drop out of both the count and the total.
    model.m_vPoints = {At(0.0f, 0.0f, 13.0f), At(10.0f, 0.0f, 12.999f), At(20.0f, 0.0f, 14.0f)};
    const CORVAPt far = At(100.0f, 100.0f, 100.0f);
    struct Row {
        std::vector<CORVAPt> cloud;
        float coverage;
        const char* what;
    };
    // Points 0.5 mm from a vertex cover it and points 1.5 mm away do not. In the fourth row the
    // point is within 0.5 mm of the vertex at 12.999, which is not considered, and about 10 mm
    // from the others, so the result is 0 of 2.
    const std::vector<Row> rows = {
        {{At(0.0f, 0.0f, 13.5f), At(20.0f, 0.0f, 14.5f), far}, 100.0f, "both considered vertices covered"},
        {{At(20.0f, 0.0f, 14.5f), far}, 50.0f, "the vertex at the height counts as uncovered"},
        {{At(0.0f, 0.0f, 13.5f), far}, 50.0f, "the vertex at the height covered"},
        {{At(10.0f, 0.0f, 12.5f), far}, 0.0f, "the vertex below is not counted"},
        {{At(0.0f, 1.5f, 13.0f), At(20.0f, 0.0f, 15.5f), far}, 0.0f, "points 1.5 mm away cover nothing"},
        {{}, 0.0f, "an empty cloud"},
    };
    CQRXEvaluation evaluation;
    for (const Row& row : rows) {
        CObjPtCloud cloud;
        cloud.m_vPoints = row.cloud;
        cloud.ComputeBoundingBox();
        EXPECT_FLOAT_EQ(evaluation.ComputeCoverage(model, cloud), row.coverage) << row.what;
    }
    // A model all below the height, and one without vertices, give 0.
    CObjPtCloud cloud;
    // One point sits exactly on the vertex, so the 0 can only come from the height. With no vertex
    // to consider the share would be 0 / 0; the result has to be 0 all the same.
    cloud.m_vPoints = {At(10.0f, 0.0f, 12.999f), far};
    CObjTriMesh below;
    below.m_vPoints = {At(10.0f, 0.0f, 12.999f)};
    EXPECT_FLOAT_EQ(evaluation.ComputeCoverage(below, cloud), 0.0f);
    CObjTriMesh empty;
    EXPECT_FLOAT_EQ(evaluation.ComputeCoverage(empty, cloud), 0.0f);
}

TEST_F(QRXEvaluation, AMergedScanIsRegisteredOntoTheModelAndItsCoverageLogged)
{
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("model.stl");
    // Scans of the model from the eight standard positions, 2 mm off.
    CObjPtCloud* scan = Add(MergedScans(scanner, 2.0f), "Scan");
    scan->SetDisplayMode(3);
    // Two yardsticks from the same rule: the scans in their true place and the scans left 2 mm
    // off. The second must be more than 20 points lower, otherwise a logged figure near `exact`
    // would not prove that the registration moved anything.
    CObjPtCloud* placed = MergedScans(scanner, 0.0f);
    CObjTriMesh model;
    model = scanner.Model();
    CQRXEvaluation reference;
    const float exact = reference.ComputeCoverage(model, *placed);
    CObjPtCloud* off = MergedScans(scanner, 2.0f);
    const float unregistered = reference.ComputeCoverage(model, *off);
    delete placed;
    delete off;

    CQRXEvaluation evaluation;
    evaluation.Evaluate(scan);
    const auto results = WithStatus(td.doc, "Prepared");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjPtCloud*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(evaluation.GetResult(), result);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetDisplayMode(), 3);
    EXPECT_FALSE(InDocument(td.doc, scan));
    EXPECT_EQ(WithStatus(td.doc, "Imported").size(), 1u);
    // Only points strictly above the plane were registered.
    for (const CORVAPt& p : result->m_vPoints)
        EXPECT_GT(p.z, 12.5f);

    const float logged = LoggedCoverage(td.LogText());
    EXPECT_GT(exact, 80.0f);
    EXPECT_LT(unregistered, exact - 20.0f);
    EXPECT_NEAR(logged, exact, 3.0f);
    CObjTriMesh* loaded = static_cast<CObjTriMesh*>(WithStatus(td.doc, "Imported")[0]);
    // The log shows two decimals, so it may differ from the computed figure by up to 0.005; 0.006
    // leaves just enough room for that.
    EXPECT_NEAR(logged, evaluation.ComputeCoverage(*loaded, *result), 0.006f);
    EXPECT_TRUE(CloseCompareTool());
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(QRXEvaluation, AScanMeshIsRegisteredAsAMesh)
{
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("model.stl");
    CObjTriMesh* scan = Add(Shifted(scanner.Model(), 1.5f, 0.0f), "Mesh");
    Evaluate(scan);
    const auto results = WithStatus(td.doc, "Prepared");
    ASSERT_EQ(results.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_GT(result->GetNumTriangles(), 0);
    // The part of the mesh at and below the plane is cut off before the registration, so triangles
    // must be missing. The rest is the model's own surface, hence the coverage above 95.
    EXPECT_LT(result->GetNumTriangles(), scanner.Model().GetNumTriangles());
    EXPECT_GT(LoggedCoverage(td.LogText()), 95.0f);
    EXPECT_TRUE(CloseCompareTool());
}

TEST_F(QRXEvaluation, NothingLeftAboveThePlaneEndsSilentlyWithTheModelKept)
{
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("model.stl");
    // Every triangle of the mesh touches or lies below the plane (its top at 12.5).
    CObjTriMesh* mesh = Add(Shifted(scanner.Model(), 0.0f, -7.0f), "Mesh");
    Evaluate(mesh);
    // The model is already loaded when nothing turns out to be left, so it stays in the document,
    // and the mesh keeps its place and status. No coverage line, comparison tool or message
    // follows.
    EXPECT_TRUE(InDocument(td.doc, mesh));
    EXPECT_EQ(mesh->GetStatus(), "Merged");
    EXPECT_EQ(WithStatus(td.doc, "Imported").size(), 1u);
    EXPECT_TRUE(WithStatus(td.doc, "Prepared").empty());
    EXPECT_EQ(LoggedCoverage(td.LogText()), -1.0f);
    EXPECT_FALSE(CloseCompareTool());
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(QRXEvaluation, AReferenceAllBelowTheHeightLogsNoCoverage)
{
    // The plane just above the model's top; the scan, 0.5 mm high, still has
    // points above it close enough to register onto the model's top.
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("model.stl");
    float box[6];
    scanner.Model().GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The plane lies 0.1 mm above the highest vertex. The scans are raised by 0.5 mm, so a band of
    // about 0.4 mm remains above it to register, while no model vertex is high enough to count.
    td.app.m_Settings.m_QRX.m_fZSegmentation = box[5] + 0.1f;
    CObjPtCloud* scan = Add(MergedScans(scanner, 0.0f, 0.5f), "Scan");
    Evaluate(scan);
    ASSERT_EQ(WithStatus(td.doc, "Prepared").size(), 1u) << td.LogText();
    // The registration took place, so the line is written, with 0.00 although there is no vertex
    // to divide by.
    EXPECT_NE(td.LogText().find("Coverage: 0.00\n"), std::string::npos);
    EXPECT_TRUE(CloseCompareTool());
}

TEST_F(QRXEvaluation, TheCommandEvaluatesTheFirstSelectedObject)
{
    const auto previous = CORVACalcFissure::SetPointValueView(nullptr);
    orvena::scanners::RegisterConfidenceCommands();
    // Registering also fills the static point-value slot, so the entry it had before is put back
    // at once.
    CORVACalcFissure::SetPointValueView(previous);
    td.app.m_Settings.m_QRX.m_strRefFileName = WriteModel("model.stl");
    CObjPtCloud* scan = Add(MergedScans(scanner, 0.5f), "Scan");
    CObjPtCloud* second = Add(MergedScans(scanner, 0.0f), "Second");
    td.doc.m_nCommandId = orvena::scanners::cmd::RangeCoverageEvaluation;
    td.doc.m_nSelectionSlot = 1;
    td.doc.m_Selection1 = {scan, second};
    ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
    // Both scans were selected, but the evaluation replaces just the first by its result.
    EXPECT_FALSE(InDocument(td.doc, scan));
    EXPECT_TRUE(InDocument(td.doc, second));
    EXPECT_EQ(WithStatus(td.doc, "Prepared").size(), 1u);
    EXPECT_TRUE(CloseCompareTool());
}

}   // namespace
