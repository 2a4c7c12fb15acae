#pragma once
// Fixtures of the order tests: an application whose order folder is a
// scratch folder, a document with a view, the monitor's lines, small meshes
// and clouds with every field the archives store.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "ProgramRunner.h"
#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MonitorCapture.h"

namespace orvena::test {

// Runs `save` while no file may grow past `bytes`: the writes of the save fail
// the way a full disk makes them fail.
inline int WithFileSizeLimit(rlim_t bytes, const std::function<int()>& save)
{
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    limited.rlim_cur = bytes;
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const int result = save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    return result;
}

// The default order-archive password (the settings' default).
inline const std::string& OrderPassword()
{
    static const std::string password = CORVASettings().GetPasswords().m_strOrderArchive;
    return password;
}

// A mesh of two triangles with tags, point colours and a tag text; optionally
// with a reduced copy (one triangle).
inline std::unique_ptr<CObjTriMesh> MakeOrderMesh(const std::string& name, bool withReducedCopy)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    const float xyz[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 1}};
    for (int i = 0; i < 4; ++i) {
        CORVAPt p;
        p.x = xyz[i][0];
        p.y = xyz[i][1];
        p.z = xyz[i][2];
        p.tag = 100 + i;
        p.colour = 0x00102030u + static_cast<uint32_t>(i);
        mesh->m_vPoints.push_back(p);
    }
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    mesh->m_vTriangles.emplace_back(1, 3, 2);
    mesh->m_vTriangles[0].tag = 7;
    mesh->m_vTriangles[1].tag = -3;
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    mesh->SetName(name);
    if (withReducedCopy) {
        auto reduced = std::make_unique<CObjTriMesh>();
        reduced->m_vPoints.assign(mesh->m_vPoints.begin(), mesh->m_vPoints.begin() + 3);
        reduced->m_vTriangles.emplace_back(0, 1, 2);
        mesh->SetReducedMesh(std::move(reduced));
    }
    return mesh;
}

inline std::unique_ptr<CObjPtCloud> MakeOrderCloud(const std::string& name)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < 5; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.y = static_cast<float>(2 * i);
        p.z = -1.0f;
        p.nz = 1.0f;
        p.tag = i * 65536 + 3;
        cloud->m_vPoints.push_back(p);
    }
    cloud->ComputeBoundingBox();
    cloud->SetName(name);
    return cloud;
}

// An application that records how the tray wizard was asked to open and
// answers the folder browser with `browseAnswer` (empty: nothing chosen).
class TestApp : public CORVAApp {
public:
    void OpenTrayWizard(const WizardStart& start) override
    {
        wizardStarts.push_back(start);
        CORVAApp::OpenTrayWizard(start);
    }
    bool BrowseForFolder(std::string& path, const std::string&) override
    {
        path = browseAnswer;
        return !browseAnswer.empty();
    }
    std::vector<WizardStart> wizardStarts;
    std::string browseAnswer;
};

// The scripted services, an application whose order folder is a scratch
// folder, and a document with a view that every CORVABase built in the test
// sees; the application is the current one.
class OrderFixture : public ::testing::Test {
protected:
    OrderFixture()
    {
        app.m_Settings.m_strArchivePath = dir.Path().string();
        app.SetProgramFolder(capture.services.env.programFolder);
        app.m_strCommonDocumentsFolder = capture.services.env.commonDocumentsFolder.string();
        app.m_Settings.m_nLanguage = 0;
        CORVAApp::SetCurrent(&app);
    }
    ~OrderFixture() override
    {
        document::AutosaveLock::Instance().Release();
        CORVAApp::SetCurrent(nullptr);
    }

    std::filesystem::path Folder() const { return dir.Path(); }
    std::filesystem::path Index() const { return dir.Path() / "Index.tlb"; }

    MonitorCapture capture;
    platform::testing::ScriptedUi& ui = capture.services.ui;
    TestApp app;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, &app};
    ScratchFolder dir;
};

}   // namespace orvena::test
