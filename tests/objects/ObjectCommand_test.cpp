/*
 * Runs RunObjectCommand on small lists of objects and checks the traces it leaves: the objects and
 * undo step of the document, the view refreshes, messages, status texts, wait cursor and output
 * window. The fixture connects an owner to one document and one monitor over test services that
 * record what reaches them. Its Run supplies the work step, which logs the mesh name and gives a
 * larger mesh or null. Expected messages have to be scripted before Run; the recordings are read
 * after it.
 */
#include "objects/document/ObjectCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

class CountingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// The point count marks a mesh, since its result has one more, and the status "Scan" differs from
// the command's result status, so a "Smoothed" seen later was set by the run.
CObjTriMesh* NewMesh(const std::string& name, int points)
{
    auto* mesh = new CObjTriMesh;
    mesh->m_vPoints.resize(static_cast<size_t>(points));
    mesh->SetName(name);
    mesh->SetStatus("Scan");
    return mesh;
}

// Meshes named "Broken" fail; every other mesh gives a copy with one point more.
class ObjectCommandTest : public ::testing::Test {
protected:
    ObjectCommandTest()
    {
        doc.SetViewSet(&views);
        owner.m_pDoc = &doc;
        owner.m_pMonitor = &monitor;
        monitor.OpenOutputWindow();
        // Taken after OpenOutputWindow, so that the last window is the monitor's.
        log = services.ui.LastWindow();
    }
    ~ObjectCommandTest() override { monitor.CloseOutputWindow(); }

    void Run(const ObjectCommand& command, const std::vector<CORVAObject*>& objects)
    {
        RunObjectCommand<CObjTriMesh>(owner, command, objects, [this](CObjTriMesh& mesh) {
            // Logged before the outcome is known, so failed meshes appear in the list too.
            worked.push_back(mesh.GetName());
            std::unique_ptr<CObjTriMesh> result;
            if (mesh.GetName() != "Broken") {
                result = std::make_unique<CObjTriMesh>();
                // Name and status stay unset here: those found on a result in the document come
                // from RunObjectCommand.
                result->m_vPoints.resize(mesh.m_vPoints.size() + 1);
            }
            return result;
        });
    }

    // Declared first and so destroyed last: the monitor closes its window, and log points to one,
    // while the services still exist. Likewise views outlives doc, and doc outlives owner.
    orvena::platform::testing::TestServices services;
    CORVAMonitor monitor{{}};
    orvena::platform::testing::ScriptedUi::Window* log = nullptr;
    CountingViews views;
    CORVADoc doc;
    CORVABase owner;
    std::vector<std::string> worked;
};

const ObjectCommand Smooth{.undoLabel = "Smooth",
                           .statusText = "Smoothing...",
                           .resultStatus = "Smoothed",
                           .failureMessage = "Smoothing mesh %d failed!"};

TEST_F(ObjectCommandTest, ReplacesEachMeshSkipsOtherObjectsAndReportsFailuresByTheirPlace)
{
    CObjTriMesh* first = NewMesh("Upper", 3);
    auto* cloud = new CObjPtCloud;
    CObjTriMesh* broken = NewMesh("Broken", 4);
    CObjTriMesh* last = NewMesh("Lower", 5);
    for (CORVAObject* o : std::vector<CORVAObject*>{first, cloud, broken, last})
        doc.AddObject(nullptr, o, 0);
    // 3 is the index of "Broken" in the list passed below, counted from 0 with the cloud and the
    // null entry included; counting meshes alone would give 1 or 2.
    services.ui.ExpectMessage("Smoothing mesh 3 failed!");

    Run(Smooth, {first, cloud, nullptr, broken, last});

    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(worked, (std::vector<std::string>{"Upper", "Broken", "Lower"}));
    // The cloud and the failed mesh stay; the two results replace their sources.
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
    EXPECT_EQ(doc.GetObjects().FindById(broken->GetId()), broken);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Smooth");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{first, last}));
    ASSERT_EQ(doc.m_Undo.GetCreatedIds().size(), 2u);
    std::vector<std::string> results;
    for (int id : doc.m_Undo.GetCreatedIds()) {
        auto* result = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindById(id));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), "Smoothed");
        results.push_back(result->GetName() + ":" + std::to_string(result->GetNumPoints()));
    }
    EXPECT_EQ(results, (std::vector<std::string>{"Upper:4", "Lower:6"}));
    // One refresh for the whole run, not one per replaced mesh.
    EXPECT_EQ(views.hints, std::vector<int>{1});
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Smoothing...", "Ready"}));
    // A peak of 1 with 0 at the end: the wait cursor was set without nesting and released despite
    // the failed mesh.
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(log->text, "");
}

TEST_F(ObjectCommandTest, KeepOldDataKeepsTheSourcesAndTheStopwatchCoversTheLoop)
{
    CObjTriMesh* mesh = NewMesh("Upper", 3);
    CObjTriMesh* broken = NewMesh("Broken", 3);
    doc.AddObject(nullptr, mesh, 0);
    doc.AddObject(nullptr, broken, 0);
    ObjectCommand command = Smooth;
    command.keepOldData = true;
    command.failureMessage.clear();
    command.stopwatchLabel = "Smoothing";

    Run(command, {mesh, broken});

    EXPECT_TRUE(services.ui.Done());   // no message without a failure text
    // Two sources kept plus one result; the failed mesh adds nothing.
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), mesh);
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    EXPECT_EQ(doc.m_Undo.GetCreatedIds().size(), 1u);
    EXPECT_EQ(log->text.rfind("Smoothing: ", 0), 0u) << log->text;
    // The suffix has six characters, so its first occurrence at size - 6 means that it ends the
    // text and occurs once: one timing for both meshes.
    EXPECT_EQ(log->text.find(" sec.\n"), log->text.size() - 6) << log->text;
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(ObjectCommandTest, WithoutADocumentOnlyTheStatusTextsAppear)
{
    owner.m_pDoc = nullptr;
    // Never added to a document, so the test keeps ownership. A mesh that would fail also shows
    // that no failure is reported when the work step is not reached.
    std::unique_ptr<CObjTriMesh> mesh(NewMesh("Broken", 3));

    Run(Smooth, {mesh.get()});

    EXPECT_TRUE(worked.empty());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Smoothing...", "Ready"}));
}

}   // namespace
