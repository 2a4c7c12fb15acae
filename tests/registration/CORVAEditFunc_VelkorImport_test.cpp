// The import of Velkor raw scans: each file meshed and registered onto the
// loaded cloud of its scan.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVAImportData.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPixelArray.h"
#include "pointcloud/CORVARandom.h"

namespace {

namespace fs = std::filesystem;
namespace dlg = orvena::platform::dlg;

// The grid shape is shared by the scanner settings and the raw files the tests write, so a change
// here alters both together, along with the point counts the tests assert.
constexpr int kRows = 12, kColumns = 12;

// The pose of the loaded clouds against the raw scans: 30 degrees about
// (1, 2, 2) / 3, then (5, -3, 2).
void Pose(float& x, float& y, float& z)
{
    // The rotation is worked out in double and narrowed to float only once, at the end. A point on
    // the axis shows the order of the steps: (1, 2, 2) is left in place by the rotation, and the
    // shift then takes it to (6, -1, 4).
    const double angle = 30.0 * 3.14159265358979 / 180.0, c = std::cos(angle), s = std::sin(angle);
    const double u[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
    const double p[3] = {x, y, z};
    const double dot = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
    const double cross[3] = {u[1] * p[2] - u[2] * p[1], u[2] * p[0] - u[0] * p[2], u[0] * p[1] - u[1] * p[0]};
    // The result needs its own array because each component is computed from the unrotated p.
    double q[3];
    for (int k = 0; k < 3; ++k)
        q[k] = p[k] * c + cross[k] * s + u[k] * dot * (1.0 - c);
    x = static_cast<float>(q[0] + 5.0);
    y = static_cast<float>(q[1] - 3.0);
    z = static_cast<float>(q[2] + 2.0);
}

// Points the process-wide settings and grid index assigner at a private temp folder and a small
// grid, and puts them back afterwards. A test writes a raw file, reads it back as a scan, adds the
// posed scan as a document cloud, queues the dialog answers and only then runs the import, which
// should turn the unposed file into a mesh lying on the posed cloud.
class VelkorImportTest : public ::testing::Test {
protected:
    // The old scanner settings and data path are copied in the initializer list, before the body
    // overwrites them. The process id in the folder name keeps test processes running at the same
    // time apart.
    VelkorImportTest()
        : folder(fs::temp_directory_path() / ("orvena_velkor_raw_" + std::to_string(::getpid()))),
          savedScanner(Settings().m_RivIRO),
          savedPath(Settings().m_strDataPath)
    {
        fs::create_directories(folder);
        // Cleared first so that fields not set below do not carry over values from the running
        // application.
        Settings().m_RivIRO = {};
        Settings().m_RivIRO.m_nHeight = kRows;
        Settings().m_RivIRO.m_nWidth = kColumns;
        Settings().m_RivIRO.m_fResolution = 0.5f;
        Settings().m_strDataPath = folder.string();
        // Setting an assigner hands back the one it replaces, which the destructor needs in order
        // to restore it.
        previousAssigner = CORVAPixelArray::SetGridIndexAssigner(
            [](CObjPtCloud& cloud, float& spacing) { return CORVAMeshPoints().AssignGridIndices(cloud, spacing); });
    }
    ~VelkorImportTest() override
    {
        CORVAPixelArray::SetGridIndexAssigner(std::move(previousAssigner));
        Settings().m_RivIRO = savedScanner;
        Settings().m_strDataPath = savedPath;
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static CORVASettings& Settings() { return CORVAApp::GetCurrent()->m_Settings; }

    // A raw file of kRows x kColumns heights, none in a plane, with a few
    // cells without a height (0) as scans have them.
    fs::path WriteRaw(const std::string& name)
    {
        std::ostringstream text;
        for (int i = 0; i < kRows; ++i) {
            // Heights run from 20 to 28, and six of the 144 cells become 0. In row 1, column 7,
            // for example, 7 + 21 = 28 and 28 % 23 = 5.
            for (int j = 0; j < kColumns; ++j)
                text << ((i * 7 + j * 3) % 23 == 5 ? 0 : 20 + (i * i + 3 * j) % 9) << ' ';
            text << '\n';
        }
        const fs::path path = folder / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a caller reads it.
        std::ofstream(path) << text.str();
        return path;
    }
    // The raw scan as the reader gives it.
    CObjPtCloud ReadScan(const fs::path& path)
    {
        CObjPtCloud scan;
        // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_EQ(CORVAImportData().ReadHeightMapText(path.string(), scan), 0);
        return scan;
    }
    // The scan in the loaded pose as a document cloud.
    CObjPtCloud* AddPosedCloud(const CObjPtCloud& scan, const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        // Each point is copied, so the scan stays unposed for later comparison. The order is kept
        // too: index i means the same point in the scan and in the cloud.
        for (CORVAPt p : scan.m_vPoints) {
            Pose(p.x, p.y, p.z);
            cloud->AddPoint(p);
        }
        cloud->ComputeBoundingBox();
        cloud->SetName(name);
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }
    void ExpectPreprocessDialog(bool keepOldData)
    {
        // keepOldData is captured by value because the handler runs during the import, after this
        // function has returned.
        services.ui.ExpectDialog(dlg::PreProcessPixelArrayTemplate, [keepOldData](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.GetInt(dlg::PreProcessPixelArraySmoothingMask), 3);
            EXPECT_EQ(m.GetInt(dlg::PreProcessPixelArraySkipPixels), 2);
            // No smoothing and no thinning: the vertices are the scan's points.
            m.SetInt(dlg::PreProcessPixelArraySmoothingMask, 0);
            m.SetInt(dlg::PreProcessPixelArraySkipPixels, 1);
            m.SetBool(dlg::PreProcessPixelArrayKeepOldData, keepOldData);
            return true;
        });
    }
    // Every vertex lies on the posed scan point it came from.
    void ExpectRegistered(const CObjTriMesh& mesh, const CObjPtCloud& scan)
    {
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(mesh.GetNumPoints(), scan.GetNumPoints());
        EXPECT_GT(mesh.GetNumTriangles(), 0);
        std::vector<CORVAPt> posed = scan.m_vPoints;
        for (CORVAPt& p : posed)
            Pose(p.x, p.y, p.z);
        // Each vertex is compared with its nearest posed point, so the mesh may hold its vertices
        // in another order than the scan.
        for (const CORVAPt& v : mesh.m_vPoints) {
            float best = 1e30f;
            for (const CORVAPt& p : posed)
                best = std::min(best, std::hypot(v.x - p.x, v.y - p.y, v.z - p.z));
            EXPECT_LT(best, 2e-3f) << v.x << " " << v.y << " " << v.z;
        }
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it takes its address. Members are destroyed in reverse order, so
    // the override ends while the document still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    fs::path folder;
    CORVASettings::RivIROSettings savedScanner;
    std::string savedPath;
    CORVAPixelArray::GridIndexAssigner previousAssigner;
};

TEST_F(VelkorImportTest, MeshesTheScanOntoItsCloudByThePairsTheSeededDrawGives)
{
    const fs::path path = WriteRaw("jaw1.dat");
    const CObjPtCloud scan = ReadScan(path);
    const int m = scan.GetNumPoints();
    // A hundred distinct draws from a range of m - 1 need at least 101 points. The upper bound
    // below shows that cells without a height give no points.
    ASSERT_GT(m, 100);
    ASSERT_LT(m, kRows * kColumns);
    CObjPtCloud* cloud = AddPosedCloud(scan, "jaw1");
    // Only the pairs of the draw (range m - 1, seeded with m) may be used:
    // every other point of the cloud, the last one included, is moved away.
    std::set<int> drawn;
    // This must repeat the import's own draw exactly. With another seed or range, the points moved
    // away below would include some that the import pairs up.
    CORVARandom random(m - 1, m);
    for (int k = 0; k < 100; ++k)
        drawn.insert(random.DrawUnique());
    ASSERT_EQ(drawn.size(), 100u);
    ASSERT_EQ(drawn.count(m - 1), 0u);
    // A single moved point used as a pair would pull the fit far beyond the 2e-3 tolerance of
    // ExpectRegistered.
    for (int i = 0; i < m; ++i)
        if (!drawn.count(i))
            cloud->m_vPoints[static_cast<size_t>(i)].z += 50.0f;

    services.ui.ExpectOpenFiles([&](const orvena::platform::FileDialogRequest& request, std::vector<fs::path>& paths) {
        EXPECT_EQ(request.title, "Import Velkor Rohdaten");
        EXPECT_TRUE(request.allowMultiple);
        EXPECT_EQ(request.folder, folder);
        EXPECT_EQ(request.filters.size(), 2u);
        if (request.filters.size() == 2u) {
            EXPECT_EQ(request.filters[0].first, "Velkor-Rohdaten (*.dat)");
            EXPECT_EQ(request.filters[0].second, "*.dat");
            EXPECT_EQ(request.filters[1].first, "Alle Dateien (*.*)");
        }
        paths = {path};
        return true;
    });
    ExpectPreprocessDialog(false);
    CORVAEditFunc().OnImportVelkorRawData();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.FileDialogsDone());

    ASSERT_EQ(doc.GetObjects().GetCount(), 1);   // the cloud replaced by its scan's mesh
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "jaw1");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    ExpectRegistered(*mesh, scan);
    EXPECT_EQ(mesh->m_pMeshGrid, nullptr);
    for (const CORVAMeshTri& t : mesh->m_vTriangles)
        EXPECT_NEAR(std::hypot(t.nx, t.ny, t.nz), 1.0f, 1e-4f);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Make Meshes");

    // Undo has to bring back the very same cloud object, as the pointer comparison shows, not an
    // equal copy.
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
}

TEST_F(VelkorImportTest, FilesWithoutAMatchingCloudAreReportedAndAddNothing)
{
    const fs::path good = WriteRaw("jaw1.dat");
    const CObjPtCloud scan = ReadScan(good);
    CObjPtCloud* cloud = AddPosedCloud(scan, "jaw1");
    // Another point count, no object of the name, a mesh of the name, a file
    // that is no height grid.
    CObjPtCloud shorter = scan;
    // The file jaw2.dat has the same contents as jaw1.dat, so its scan has one point more than
    // this cloud.
    shorter.m_vPoints.pop_back();
    AddPosedCloud(shorter, "jaw2");
    auto* meshNamed = new CObjTriMesh;
    meshNamed->SetName("jaw4");
    doc.AddObject(nullptr, meshNamed, 0);
    const fs::path other = WriteRaw("jaw2.dat"), unknown = WriteRaw("jaw3.dat"), kind = WriteRaw("jaw4.dat");
    const fs::path broken = folder / "jaw1x.dat";
    std::ofstream(broken) << "1 2 3\n";
    // This cloud gives the broken file a match by name, which leaves its contents as the reason
    // for refusal.
    AddPosedCloud(scan, "jaw1x");
    const int before = doc.GetObjects().GetCount();

    // The good file stands between refused ones, so a refusal must neither stop the files after it
    // nor undo the mesh already made. One preprocessing dialog serves all five files.
    services.ui.ExpectOpenFiles({other, unknown, good, kind, broken});
    ExpectPreprocessDialog(true);
    for (const fs::path& p : {other, unknown})
        services.ui.ExpectMessage(p.string() + " kann nicht zugeordnet werden");
    for (const fs::path& p : {kind, broken})
        services.ui.ExpectMessage(p.string() + " kann nicht zugeordnet werden");
    CORVAEditFunc().OnImportVelkorRawData();
    EXPECT_TRUE(services.ui.Done());

    // Only the good file added its mesh; with "Keep old data" its cloud stays.
    ASSERT_EQ(doc.GetObjects().GetCount(), before + 1);
    // The lookup by id must yield the original object, still in the document beside its mesh.
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "jaw1");
    ExpectRegistered(*mesh, scan);

    // MeshVelkorRawData itself: null for every file without its cloud.
    CORVAEditFunc func;
    for (const fs::path& p : {other, unknown, kind, broken, folder / "missing.dat"}) {
        CObjTriMesh empty;
        EXPECT_EQ(func.MeshVelkorRawData(p.string(), empty, 0, 1), nullptr) << p;
    }
    CObjTriMesh meshed;
    // On a match the return value is the document's own cloud, not a copy.
    EXPECT_EQ(func.MeshVelkorRawData(good.string(), meshed, 0, 1), cloud);
}

TEST_F(VelkorImportTest, CancelInEitherDialogChangesNothing)
{
    const fs::path path = WriteRaw("jaw1.dat");
    AddPosedCloud(ReadScan(path), "jaw1");
    // The label acts as a marker: an import that opened its own undo step before being cancelled
    // would replace it.
    doc.BeginUndoStep("Before");
    // The first run ends at the file dialog, so no preprocessing dialog is queued for it. The
    // second run picks a file and is refused in the preprocessing dialog.
    services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    CORVAEditFunc().OnImportVelkorRawData();
    services.ui.ExpectOpenFiles({path});
    services.ui.ExpectDialog(dlg::PreProcessPixelArrayTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVAEditFunc().OnImportVelkorRawData();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Before");
}

}   // namespace
