// "Mesh Points Using Normals" (32886) with a recording stand-in for the
// matching library's triangulation: where the normal file is looked for, the
// count check, the parameters handed on and the result's place in the
// document and the undo step.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/MeshPointNormals.h"
#include "mesh/repair/StitchDialogs.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/TriangCloudTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;
using orvena::platform::MsgResult;

// The command runs against a real document, while dialogs are answered by the test services and
// the triangulation by a lambda that records its input. Expectations have to be queued before
// Dispatch, because the command asks its questions while it runs.
class MeshPointNormalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per test and process: the suite's cases may run at once.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("orvena_nrv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        // Clears what an interrupted run with the same process number may have left, as an old
        // Scan.nrv would change which path the command takes.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        app.m_Settings.m_strDataPath = folder.string();
        // The current application is global state. It is remembered here and put back in TearDown,
        // since app is a member and the global pointer would otherwise outlive it.
        previous = CORVAApp::GetCurrent();
        CORVAApp::SetCurrent(&app);
        // Four points, the corners of a unit square at z = 2. The number matters: a normal file
        // with four lines is accepted, while three or five are refused.
        cloud = new CObjPointCloud(0, 1);
        for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
            cloud->AddNewPoint(x, y, 2.0f);
        cloud->ComputeBoundingBox();
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName("Scan");
        // The lambda captures this, so TearDown has to remove it before the fixture is destroyed.
        // Its result is a fixed triangle with sides 1, 1 and about 1.414, whatever the input,
        // which is where the triangle count and shortest side checked later come from.
        orvena::document::SetPointNormalTriangulator(
            [this](const orvena::document::PointNormalTriangulation& input, CObjTriangCloud& result) {
                calls.push_back(input);
                orvena::test::FillSoup(result, {{0, 0, 0, 1, 0, 0, 0, 1, 0}});
                return true;
            });
    }
    void TearDown() override
    {
        orvena::document::SetPointNormalTriangulator({});
        CORVAApp::SetCurrent(previous);
        std::filesystem::remove_all(folder);
    }
    void WriteNormals(const std::filesystem::path& path, int lines)
    {
        // Each line gets a different z, and beyond the first they are not unit vectors. A test can
        // therefore see whether the normals kept their order and whether they were rescaled on the
        // way.
        std::ofstream out(path);
        for (int i = 0; i < lines; ++i)
            out << "0 0 " << (i + 1) << "\n";
    }
    void ExpectParameters(bool ok)
    {
        // Queues one answer to the parameter dialog: the handler checks the values offered and its
        // return value stands for OK or Cancel. The fields are left alone, so on OK these same
        // numbers should reach the triangulation.
        services.ui.ExpectDialog(CSurfRecDlg::IDD, [ok](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Points Using Normals");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSurfRecDlg::IDC_FIT_PLANE_RADIUS)), 4.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSurfRecDlg::IDC_CUBE_SIZE)), 1.2f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSurfRecDlg::IDC_CALC_DIST_RADIUS)), 3.0f);
            return ok;
        });
    }
    void Dispatch()
    {
        // DispatchCommand receives nothing but the document, so the command id and the selection
        // have to be stored there first.
        doc.m_nCommandId = cmd::MeshPointNormals;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection({cloud});
        DispatchCommand(&doc);
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            list.push_back(p);
        return list;
    }

    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVAApp* previous = nullptr;
    CORVADoc doc;
    // Declared after doc and app because it takes their addresses. Members are destroyed in
    // reverse order, so the override ends while both still exist.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, &app};
    std::filesystem::path folder;
    CObjPointCloud* cloud = nullptr;
    std::vector<orvena::document::PointNormalTriangulation> calls;
};

}   // namespace

TEST_F(MeshPointNormalsTest, NormalFileInTheDataFolderMeshesTheCloud)
{
    WriteNormals(folder / "Scan.nrv", 4);
    ExpectParameters(true);
    Dispatch();
    ASSERT_TRUE(services.ui.Done());
    // The file was found in the data folder under the object's name, so the user must not have
    // been asked for it.
    EXPECT_TRUE(services.ui.FileDialogs().empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].points, (std::vector<float>{0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1, 2}));
    // One normal per point in file order, with lengths 1 to 4 unchanged, so nothing normalises
    // them before the triangulation.
    EXPECT_EQ(calls[0].normals, (std::vector<float>{0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4}));
    EXPECT_FLOAT_EQ(calls[0].fitPlaneRadius, 4.0f);
    EXPECT_FLOAT_EQ(calls[0].calcDistRadius, 3.0f);
    EXPECT_FLOAT_EQ(calls[0].cubeSize, 1.2f);
    EXPECT_FLOAT_EQ(calls[0].box[1], 1.0f);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);   // the cloud replaced by its mesh
    auto* meshed = dynamic_cast<CObjTriangCloud*>(objects[0]);
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(meshed->GetName(), "Scan");
    EXPECT_EQ(meshed->GetStatus(), "Meshed");
    EXPECT_EQ(meshed->GetNumTriangles(), 1);
    EXPECT_FLOAT_EQ(meshed->GetMinSideLength(), 1.0f);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Meshing");
    doc.m_Undo.Undo();
    // Compares pointers: Undo has to bring back the same cloud object, not an equal copy.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
}

// The cases share one fixture, so each round clears the recorded calls and the normal file before
// setting up its own.
TEST_F(MeshPointNormalsTest, WhatEndsTheCommandWithNothingCreated)
{
    struct Case {
        const char* name;
        int lines;              // lines of Scan.nrv; -1 no file
        bool dialogCancelled;   // the parameter dialog
        bool withTriangulator;
        // Also decides which question is expected. The counts are compared before the parameter
        // dialog opens, so a case sees either the message or the dialog, not both.
        bool countMessage;
    };
    const Case cases[] = {
        {"one line more", 5, false, true, true},
        {"one line less", 3, false, true, true},
        {"parameters cancelled", 4, true, true, false},
        {"no triangulation installed", 4, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        std::filesystem::remove(folder / "Scan.nrv");
        if (c.lines >= 0)
            WriteNormals(folder / "Scan.nrv", c.lines);
        // Nothing installs the triangulator again within the loop, so the case without one has to
        // stay last. Its parameter dialog still appears and is confirmed, and the command then
        // ends without a message.
        if (!c.withTriangulator)
            orvena::document::SetPointNormalTriangulator({});
        if (c.countMessage)
            services.ui.ExpectMessageStartingWith("Error: The loaded normal information file " +
                                                  (folder / "Scan.nrv").string() +
                                                  " has a different number of normal information than there are "
                                                  "points inside the point cloud you want to triangulate.");
        else
            ExpectParameters(!c.dialogCancelled);
        Dispatch();
        EXPECT_TRUE(services.ui.Done());
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
        std::string label;
        // GetLabel gives -1 when there is no step to undo, so an abandoned command must not leave
        // an empty one behind.
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(MeshPointNormalsTest, MissingFileOrASteeringNameAsksForTheFile)
{
    // The chosen name's extension is replaced by ".nrv".
    std::filesystem::create_directories(folder / "other");
    WriteNormals(folder / "other" / "picked.nrv", 4);
    WriteNormals(folder / "escape.nrv", 4);   // what "../escape" would reach from a subfolder
    // The first name has no file in the data folder. The other two contain path separators and
    // must lead to the file dialog instead of being joined to the folder.
    for (const std::string& name : {std::string("Scan"), std::string("../escape"), std::string("sub/Scan")}) {
        SCOPED_TRACE(name);
        calls.clear();
        cloud->SetName(name);
        services.ui.ExpectOpenFiles(
            [&](const orvena::platform::FileDialogRequest& request, std::vector<std::filesystem::path>& paths) {
                EXPECT_EQ(request.title, "Select normal information file for " + name);
                EXPECT_EQ(request.folder, folder);
                EXPECT_EQ(request.filters,
                          (std::vector<std::pair<std::string, std::string>>{{"nrv-Files (*.nrv)", "*.nrv"}}));
                // No picked.txt exists, but picked.nrv does and has the right four lines. Reaching
                // the parameter dialog therefore shows that the extension was replaced before
                // opening.
                paths = {folder / "other" / "picked.txt"};
                return true;
            });
        // Cancelling here leaves the document as it was, so the next name starts with the same
        // cloud.
        ExpectParameters(false);
        Dispatch();
        EXPECT_TRUE(services.ui.Done());
        EXPECT_TRUE(services.ui.FileDialogsDone());
    }
    // Cancel in the file dialog, or a chosen file that cannot be opened: no message, nothing more.
    for (const std::filesystem::path& answer : {std::filesystem::path(), folder / "missing.nrv"}) {
        // An empty path stands for Cancel. The cloud still bears the last name from the loop
        // above, "sub/Scan", which is why the file dialog opens again in both rounds.
        if (answer.empty())
            services.ui.ExpectOpenFiles(
                [](const orvena::platform::FileDialogRequest&, std::vector<std::filesystem::path>&) { return false; });
        else
            services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{answer});
        Dispatch();
        EXPECT_TRUE(services.ui.Done());
        EXPECT_TRUE(services.ui.Messages().empty());
    }
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
}
