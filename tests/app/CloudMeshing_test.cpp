// "Mesh Cloud Meta" in the running program, as a technician meets it: a
// scanned ball in the document, the command through the dispatcher, its
// "Mesh Cloud" form answered with OK, one closed mesh "Meshed" in the
// cloud's place, then Undo brings the cloud back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "dialogs/CMeshMetaForm.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"

namespace {

// A scanned ball of radius 8 mm: 4000 points on a golden-angle spiral, moved
// along their radius by a fixed pattern of up to ±0.02 mm.
std::unique_ptr<CObjPtCloud> MakeScannedBall()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    uint32_t state = 4321u;
    // The golden angle, about 2.4 radians or 137.5 degrees. Turning by it at each step keeps
    // neighbouring points from lining up in columns.
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the same
        // ball on every run. Bits 16 to 30 yield 0 to 32767, which the next line maps to -0.02 to
        // 0.02.
        state = state * 1103515245u + 12345u;
        const float noise = (static_cast<float>((state >> 16) & 0x7fff) / 32767.0f - 0.5f) * 0.04f;
        // Equal steps in z cut a sphere into bands of equal area, so the points are spread evenly.
        // The half step keeps them off the poles: i = 0 gives z = 0.99975 and i = 3999 gives
        // -0.99975, so r stays above zero.
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const float direction[3] = {static_cast<float>(r * std::cos(golden * i)),
                                    static_cast<float>(r * std::sin(golden * i)), static_cast<float>(z)};
        const float rho = 8.0f + noise;
        const float position[3] = {rho * direction[0], rho * direction[1], rho * direction[2]};
        // The direction has unit length because r * r + z * z = 1, and it doubles as the normal.
        // Noise moves a point only along it, so the normals stay exactly radial.
        cloud->AddPoint(CORVAPt::At(position, 0, direction));
    }
    cloud->SetName("Ball");
    cloud->ComputeBoundingBox();
    return cloud;
}

// Null stands both for no mesh and for more than one, so a non-null result proves that there is
// exactly one.
CObjTriMesh* OnlyMesh(CORVADoc* doc)
{
    CObjTriMesh* found = nullptr;
    for (CORVAObject* o = doc->m_Objects.GetFirst(); o; o = o->GetNext())
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o)) {
            if (found)
                return nullptr;
            found = mesh;
        }
    return found;
}

TEST(CloudMeshing, MeshCloudMetaMeshesTheScanWithItsFormAndUndoBringsTheCloudBack)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    auto owned = MakeScannedBall();
    // Kept because release() below empties the unique_ptr; the last check compares this address.
    CObjPtCloud* ball = owned.get();
    doc->AddObject(nullptr, owned.release(), 1);
    doc->UpdateAllViews(0);

    int forms = 0;
    QTimer answer;
    // DispatchCommand does not return while the modal form is open, so the answer has to come from
    // a timer that fires in the form's own event loop. It must be running before the command is
    // dispatched. The cast lets only this form be accepted; any other modal dialog is left alone
    // and not counted.
    QObject::connect(&answer, &QTimer::timeout, [&forms] {
        if (auto* d = qobject_cast<orvena::dialogs::CMeshMetaForm*>(QApplication::activeModalWidget())) {
            QDialog* dialog = d;
            ++forms;
            orvena::test::ShootScreen("cloud-meshing-form", dialog);
            dialog->accept();
        }
    });
    answer.start(20);
    doc->m_Selection1 = {ball};
    doc->m_nCommandId = 33276;
    DispatchCommand(doc);
    answer.stop();
    EXPECT_EQ(forms, 1);

    CObjTriMesh* mesh = OnlyMesh(doc);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Ball");
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // A mesh turned inside out would still be closed and consistently oriented; only the positive
    // volume shows that the triangles face outwards.
    EXPECT_GT(orvena::test::SignedVolume(*mesh), 0.0);
    EXPECT_EQ(doc->m_Objects.GetCount(), 1) << "the cloud leaves into the undo step";

    CMainFrame* frame = running->app->GetMainFrame();
    orvena::test::Settle(50);
    orvena::test::ShootScreen("cloud-meshing-result", frame);
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    EXPECT_EQ(OnlyMesh(doc), nullptr);
    // Undo must return the very same object, not an equal copy, so the cloud has to stay alive
    // while the undo step holds it.
    EXPECT_EQ(doc->m_Objects.GetFirst(), ball);
}

}   // namespace
