// The mesh cleaning commands in the running program, as a technician meets
// them: a scan opened from the command line, each command's own Qt dialog
// answered with OK, the results in the document and on the screen, Undo.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"

namespace {

// A closed sphere of radius 10 with one triangle missing at the top, and a
// loose tetrahedron beside it, as a binary STL.
void WriteScanStl(const std::filesystem::path& path)
{
    CObjTriMesh mesh;
    const float centre[3] = {0, 0, 0};
    CORVAMeshFunc().CreateIcosphere(centre, 10.0f, 4, mesh);
    size_t top = 0;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = mesh.m_vTriangles[t];
        const CORVAMeshTri& b = mesh.m_vTriangles[top];
        auto z = [&](const CORVAMeshTri& s) {
            return mesh.m_vPoints[s.i0].z + mesh.m_vPoints[s.i1].z + mesh.m_vPoints[s.i2].z;
        };
        if (z(a) > z(b))
            top = t;
    }
    mesh.m_vTriangles.erase(mesh.m_vTriangles.begin() + static_cast<std::ptrdiff_t>(top));
    const float tet[4][3] = {{20, 0, 0}, {21, 0, 0}, {20, 1, 0}, {20, 0, 1}};
    const int tetFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};

    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const uint32_t count = static_cast<uint32_t>(mesh.m_vTriangles.size() + 4);
    out.write(reinterpret_cast<const char*>(&count), 4);
    const float normal[3] = {0, 0, 0};
    const uint16_t attribute = 0;
    auto writeCorner = [&](float x, float y, float z) {
        const float p[3] = {x, y, z};
        out.write(reinterpret_cast<const char*>(p), 12);
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[t.Corner(k)];
            writeCorner(p.x, p.y, p.z);
        }
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
    for (const auto& f : tetFaces) {
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k)
            writeCorner(tet[f[k]][0], tet[f[k]][1], tet[f[k]][2]);
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

CObjTriMesh* OnlyMesh(CORVADoc* doc, const std::string& status)
{
    CObjTriMesh* found = nullptr;
    int count = 0;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        if (auto* m = dynamic_cast<CObjTriMesh*>(o); m && o->GetStatus() == status) {
            found = m;
            ++count;
        }
    return count == 1 ? found : nullptr;
}

// Edges used by one triangle only.
int OpenEdges(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> uses;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    int open = 0;
    for (const auto& [edge, count] : uses)
        open += count == 1 ? 1 : 0;
    return open;
}

TEST(MeshCommands, SplitFillClipAndAlignRunOnAnOpenedScanWithTheirOwnDialogs)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "scan.stl";
    WriteScanStl(stl);
    auto running = orvena::test::StartApp({stl.string()}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    ASSERT_EQ(doc->m_Objects.GetCount(), 1);
    auto* scan = dynamic_cast<CObjTriMesh*>(doc->m_Objects.GetFirst());
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(scan->GetNumTriangles(), 5119 + 4);

    // Every dialog the commands open is answered with OK, as it stands.
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start(20);
    auto run = [doc](int id, CORVAObject* object) {
        doc->m_Selection1 = {object};
        doc->m_nCommandId = id;
        DispatchCommand(doc);
    };

    run(32970, scan);   // Split Meshes; "Keep old data" starts off
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(doc->m_Objects.GetCount(), 2);
    CObjTriMesh* sphere = OnlyMesh(doc, "Part 1");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetNumTriangles(), 5119);

    run(33434, sphere);   // Fill Small Holes
    CObjTriMesh* filled = OnlyMesh(doc, "Filled");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetNumTriangles(), 5120);

    run(33249, filled);   // Clip Mesh at z = 0, normal +z (the dialog's preset)
    CObjTriMesh* clipped = OnlyMesh(doc, "Clipped");
    ASSERT_NE(clipped, nullptr);
    float box[6];
    clipped->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[4], 0.0f, 1e-4f);
    EXPECT_NEAR(box[5], 10.0f, 1e-3f);

    run(33275, clipped);   // Align Normals
    CObjTriMesh* aligned = OnlyMesh(doc, "Normals Aligned");
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(aligned->GetNumTriangles(), clipped->GetNumTriangles());
    EXPECT_EQ(dialogs, 4);

    CMainFrame* frame = running->app->GetMainFrame();
    orvena::test::Settle(100);
    // ORVENA_SHOT_DIR: leave the main window's picture there for a look.
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
        frame->grab().save(QString::fromStdString(std::string(dir) + "/mesh_commands.png"));

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_NE(OnlyMesh(doc, "Clipped"), nullptr);
    EXPECT_EQ(OnlyMesh(doc, "Normals Aligned"), nullptr);
    answer.stop();
}

// "Fill Holes Automated" on the opened scan with its own dialog (the preset
// 50 mm²): the sphere's hole is closed in a new mesh, the loose tetrahedron
// stays, and Undo takes the result away again.
TEST(MeshCommands, FillHolesAutomatedClosesTheScansHoleWithItsDialog)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "scan.stl";
    WriteScanStl(stl);
    auto running = orvena::test::StartApp({stl.string()}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    auto* scan = dynamic_cast<CObjTriMesh*>(doc->m_Objects.GetFirst());
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(OpenEdges(*scan), 3);

    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start(20);
    doc->m_Selection1 = {scan};
    doc->m_nCommandId = 33279;
    DispatchCommand(doc);
    EXPECT_EQ(dialogs, 1);
    CObjTriMesh* filled = OnlyMesh(doc, "Holes filled");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(OpenEdges(*filled), 0);
    EXPECT_GE(filled->GetNumTriangles(), scan->GetNumTriangles() + 1);

    CMainFrame* frame = running->app->GetMainFrame();
    orvena::test::Settle(100);
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
        frame->grab().save(QString::fromStdString(std::string(dir) + "/fill_holes.png"));

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_EQ(OnlyMesh(doc, "Holes filled"), nullptr);
    answer.stop();
}

}   // namespace
