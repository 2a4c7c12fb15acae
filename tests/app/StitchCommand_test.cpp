// "Stitch" in the running program: two open domes, the inner and its offset
// skin, joined through the command's own Qt dialog as it opens (0.35 mm,
// "Crown Reinforced") into one closed shell; Undo brings the two domes back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <map>
#include <utility>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"

namespace {

// An open dome of the radius about the origin: rings from its rim in z = 0
// up to a fan at the top, normals facing outwards.
CObjTriMesh* Dome(float radius)
{
    constexpr int Rings = 8, Segments = 32;
    constexpr double Pi = 3.14159265358979323846;
    auto* mesh = new CObjTriMesh;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            const double polar = 0.5 * Pi * r / Rings, a = 2.0 * Pi * s / Segments;
            CORVAPt p;
            p.x = static_cast<float>(radius * std::cos(polar) * std::cos(a));
            p.y = static_cast<float>(radius * std::cos(polar) * std::sin(a));
            p.z = static_cast<float>(radius * std::sin(polar));
            mesh->AddVertex(p);
        }
    CORVAPt top;
    top.z = radius;
    mesh->AddVertex(top);
    for (int r = 0; r + 1 < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            const int a = r * Segments + s, b = r * Segments + (s + 1) % Segments;
            mesh->m_vTriangles.emplace_back(a, b, b + Segments);
            mesh->m_vTriangles.emplace_back(a, b + Segments, a + Segments);
        }
    for (int s = 0; s < Segments; ++s)
        mesh->m_vTriangles.emplace_back((Rings - 1) * Segments + s, (Rings - 1) * Segments + (s + 1) % Segments,
                                        Rings * Segments);
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    return mesh;
}

// Edges used by one triangle only, and edges run the same way by two.
std::pair<int, int> OpenAndMisorientedEdges(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> runs;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            ++runs[{t.Corner(k), t.Corner((k + 1) % 3)}];
    int open = 0, misoriented = 0;
    for (const auto& [edge, count] : runs) {
        const auto back = runs.find({edge.second, edge.first});
        open += back == runs.end() ? 1 : 0;
        misoriented += count > 1 ? 1 : 0;
    }
    return {open, misoriented};
}

TEST(StitchCommand, JoinsTwoDomesThroughItsDialogAndUndoBringsThemBack)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    CObjTriMesh* inner = Dome(5.0f);
    CObjTriMesh* outer = Dome(7.0f);
    doc->AddObject(nullptr, inner, 0);
    doc->AddObject(nullptr, outer, 0);
    inner->SetName("Inner");

    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            // ORVENA_SHOT_DIR: leave the dialog's and the result's pictures there for a look.
            if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
                d->grab().save(QString::fromStdString(std::string(dir) + "/stitch_dialog.png"));
            d->accept();
        }
    });
    answer.start(20);
    doc->m_Selection1 = {inner, outer};
    doc->m_nCommandId = 33320;
    DispatchCommand(doc);
    answer.stop();
    EXPECT_EQ(dialogs, 1);

    ASSERT_EQ(doc->m_Objects.GetCount(), 1);
    auto* shell = dynamic_cast<CObjTriMesh*>(doc->m_Objects.GetFirst());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetStatus(), "Stitched");
    EXPECT_EQ(shell->GetName(), "Inner");
    EXPECT_EQ(OpenAndMisorientedEdges(*shell), std::make_pair(0, 0));
    orvena::test::Settle(100);
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
        running->app->GetMainFrame()->grab().save(QString::fromStdString(std::string(dir) + "/stitch.png"));

    ASSERT_TRUE(running->app->GetMainFrame()->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_Objects.GetCount(), 2);
    EXPECT_NE(doc->m_Objects.FindById(inner->GetId()), nullptr);
    EXPECT_NE(doc->m_Objects.FindById(outer->GetId()), nullptr);
}

}   // namespace
