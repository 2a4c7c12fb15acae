/*
 * Runs the wizard without a screen or the real geometry code. A test puts objects into the
 * document, calls Open, which gives the wizard the scripted core before its window is created, and
 * then triggers commands. Their effect is read from the document, from the core's lists of calls
 * and inspections, and from the files in the test's folder. The core's settings can be changed
 * between commands, since it reads them at each call.
 */
#pragma once
// The tray wizard's headless fixture: a document with recording views, an
// order folder of its own, the scripted user and a scripted step core whose
// calls succeed with small results, fail or throw.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "support/ToolTestSupport.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace orvena::test {

using orvena::platform::MsgResult;

// The height serves as a mark: the scripted core gives its results different z values, so a test
// can tell which call a mesh came from.
inline std::unique_ptr<CObjTriMesh> Triangle(float z = 0.0f)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    const float xyz[3][3] = {{0, 0, z}, {10, 0, z}, {0, 10, z}};
    for (const auto& p : xyz) {
        CORVAPt point;
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
        mesh->m_vPoints.push_back(point);
    }
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

// A small closed-off patch of four triangles as an ASCII STL file.
inline void WriteScan(const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << "solid scan\n";
    // The square's corners and an apex, vertex 4, shared by the four sides. The square itself gets
    // no facet, so its edges stay an open boundary. STL repeats shared corners, which makes twelve
    // vertex lines for five points.
    const float v[5][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}};
    const int t[4][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    for (const auto& tri : t) {
        out << " facet normal 0 0 1\n  outer loop\n";
        for (int k : tri)
            out << "   vertex " << v[k][0] << " " << v[k][1] << " " << v[k][2] << "\n";
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid scan\n";
}

// Points on the parabola y = x * x, so Curve(4) is (0, 0), (1, 1), (2, 4), (3, 9). A normalZ of 1
// turns the two-point curve into a usable "OptDir", whose direction is carried by the normals.
inline std::unique_ptr<CObjPtCloud> Curve(int points, float normalZ = 0.0f)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < points; ++i) {
        CORVAPt point;
        point.x = static_cast<float>(i);
        point.y = static_cast<float>(i * i);
        point.nz = normalZ;
        cloud->m_vPoints.push_back(point);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// The core's calls as the wizard makes them: each either fails, throws or
// fills its outputs with a small valid result.
class ScriptedCore final : public IKerbixStepCore {
public:
    // The mode acts through Enter, so it reaches ComputeOptimalDirection, ComputeBlockOut,
    // MergeWorkModel, BuildInitialTray and MergeTrayParts. The other calls ignore it and do their
    // scripted work even under Fail, Throw or Cancel.
    enum class Mode { Succeed, Fail, Throw, Cancel };
    Mode mode = Mode::Succeed;
    // ComputeOptimalDirection leaves a normal that is no direction.
    bool badNormal = false;
    int checkResult = 0;
    std::vector<std::string> calls;

    int ComputeOptimalDirection(CObjTriMesh&, CObjTriMesh& result, CObjPtCloud& direction) override
    {
        // Enter comes before any output is written, so a call that fails or throws leaves the
        // caller's objects as they were.
        if (int r = Enter("ComputeOptimalDirection"); r < 0)
            return r;
        result = *Triangle();
        direction = *Curve(2, 1.0f);
        // The call still returns 0: the fault is in the result alone, and the wizard has to find
        // it by looking at the normal.
        if (badNormal)
            direction.m_vPoints[0].nz = std::numeric_limits<float>::quiet_NaN();
        return 0;
    }
    int ComputeBlockOut(CObjTriMesh&, CObjPtCloud&, CObjTriMesh& material, CObjTriMesh& wax) override
    {
        if (int r = Enter("ComputeBlockOut"); r < 0)
            return r;
        material = *Triangle(-1.0f);
        wax = *Triangle(1.0f);
        return 0;
    }
    int CheckImplantCylinders(CObjPtCloud&, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews) override
    {
        calls.push_back("CheckImplantCylinders");
        // One replacement and one preview per cylinder, at matching indices. They are filled in
        // even when checkResult reports a problem, and both lists stay as they are when there are
        // no cylinders.
        for (size_t i = 0; i < cylinders.size(); ++i) {
            replacements.push_back(Triangle(5.0f));
            previews.push_back(Triangle(6.0f));
        }
        return checkResult;
    }
    int ReplaceImplantCylinders(std::vector<CORVAObject*>&, const std::vector<std::unique_ptr<CObjTriMesh>>&) override
    {
        calls.push_back("ReplaceImplantCylinders");
        return 0;
    }
    int AddImplantCylinders(CObjTriMesh&, const std::vector<CORVAObject*>&, CObjTriMesh& result) override
    {
        calls.push_back("AddImplantCylinders");
        result = *Triangle(2.0f);
        return 0;
    }
    int MergeWorkModel(CObjTriMesh&, CObjTriMesh&, CObjTriMesh& result) override
    {
        if (int r = Enter("MergeWorkModel"); r < 0)
            return r;
        result = *Triangle(3.0f);
        return 0;
    }
    int BuildInitialTray(CObjTriMesh&, CObjPtCloud&, const std::vector<CObjPtCloud*>&, float spacer, float thickness,
                         float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& innerBorder,
                         CObjPtCloud& outerBorder) override
    {
        if (int r = Enter("BuildInitialTray"); r < 0)
            return r;
        // Keeps the lengths of the latest successful call, in the order spacer, thickness, local
        // spacer. A failed call leaves the earlier values standing.
        values = {spacer, thickness, localSpacer};
        tray = *Triangle(4.0f);
        noGo = *Triangle(4.5f);
        innerBorder = *Curve(3);
        outerBorder = *Curve(4);
        return 0;
    }
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh&, CObjPtCloud&, CObjPtCloud&, float, float, float,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo) override
    {
        calls.push_back("FinishInitialTrayBorder");
        // Passes the given tray on as a copy, so a tray from BuildInitialTray keeps its mark z = 4
        // through this call.
        result = tray;
        beadingNoGo = *Triangle(7.0f);
        return 0;
    }
    int MergeTrayParts(CObjTriMesh*, CObjTriMesh&, const std::vector<CORVAObject*>&, CObjTriMesh& result) override
    {
        if (int r = Enter("MergeTrayParts"); r < 0)
            return r;
        result = *Triangle(8.0f);
        return 0;
    }
    int AddChannelCylinders(CObjTriMesh&, const std::vector<CORVAObject*>&) override
    {
        calls.push_back("AddChannelCylinders");
        return 0;
    }
    // The results are sound unless `flawsOf` says otherwise; every
    // inspection is listed with the mesh's triangle count, the openings and
    // the checks asked for. With `realInspection` the tray core's own.
    TrayFlaws InspectResult(const CObjTriMesh& mesh, int openings, TrayFlawChecks checks) override
    {
        // Recorded before the answer is chosen, so the list is the same whichever source answers.
        // realInspection takes precedence over flawsOf.
        inspections.push_back({mesh.GetNumTriangles(), openings, checks});
        if (realInspection)
            return InspectTray(mesh, openings, checks);
        if (flawsOf)
            return flawsOf(mesh);
        TrayFlaws clean;
        clean.handles = 0;
        return clean;
    }
    struct Inspection {
        int triangles;
        int openings;
        TrayFlawChecks checks;
    };
    std::vector<Inspection> inspections;
    std::function<TrayFlaws(const CObjTriMesh&)> flawsOf;
    bool realInspection = false;

    std::vector<float> values;
    bool reportsProgress = false;

private:
    int Enter(const char* name)
    {
        // Logged before the mode takes effect, so failed and cancelled calls appear in the list as
        // well.
        calls.push_back(name);
        // Each call runs the bar over its own work, as the tray core's operations do.
        if (reportsProgress)
            for (const int permille : {0, 400, 1000})
                CORVAApp::GetCurrent()->SetProgress(permille);
        // Comes after the progress reports: a call that fails or is cancelled has already run the
        // bar to 1000.
        switch (mode) {
        case Mode::Fail:
            return -1;
        case Mode::Throw:
            throw std::runtime_error("core fault");
        case Mode::Cancel:
            throw CCancelException();
        default:
            return 0;
        }
    }
};

class KerbixWizardTest : public ::testing::Test {
protected:
    KerbixWizardTest()
    {
        // mkdtemp overwrites the six X in place, so the pattern must be a writable array and not a
        // string literal. A folder per test keeps the archive and autosave helpers from seeing
        // another test's files.
        char pattern[] = "/tmp/kerbix_wizard_XXXXXX";
        folder = mkdtemp(pattern);
        td.app.m_Settings.m_strArchivePath = folder.string();
        td.app.m_Settings.m_nAutoSave = 1;
        td.app.m_Settings.m_nStoreDimensions = 1;
        td.app.m_Settings.m_nLanguage = 0;
        CORVAApp::SetCurrent(&td.app);
    }
    ~KerbixWizardTest() override
    {
        // The order matters: the wizard closes while the application is still current and the
        // document exists, then the lock is released, and the folder goes last, when nothing
        // writes to it any more.
        CloseWithoutQuestion();
        orvena::document::AutosaveLock::Instance().Release();
        CORVAApp::SetCurrent(nullptr);
        std::error_code error;
        // The overload with an error code does not throw when a file cannot be removed; an
        // exception leaving a destructor would end the test program.
        std::filesystem::remove_all(folder, error);
    }

    // A wizard on the scripted core, reopened at `resume` (-1: a new order).
    CKerbixWizardDlg& Open(int resume = -1, bool exported = false)
    {
        wizard = new CKerbixWizardDlg;
        // Core, resume step and export flag are set before Create, so that they are in place when
        // the window initialises.
        wizard->SetStepCore(&core);
        wizard->m_nResumeStep = resume;
        wizard->m_bExported = exported;
        wizard->Create(CKerbixWizardDlg::TemplateId);
        return *wizard;
    }
    void CloseWithoutQuestion()
    {
        // A test may have closed the wizard itself, so a destroyed window is left alone. The
        // pointer is cleared either way, which makes a second call harmless.
        if (wizard && !wizard->IsWindowDestroyed())
            wizard->DestroyWindow();
        wizard = nullptr;
    }

    CORVAObject* Add(std::unique_ptr<CORVAObject> object, const std::string& name)
    {
        // The document takes the object over; the returned pointer is for the test's use and ends
        // with the object. Names are not checked for duplicates.
        CORVAObject* raw = object.release();
        td.doc.AddObject(nullptr, raw, 1);
        raw->SetName(name);
        return raw;
    }
    CORVAObject* AddMesh(const std::string& name) { return Add(Triangle(), name); }
    // The objects that the steps before `step` leave.
    void AddResultsBefore(int step)
    {
        // The conditions add up. Step 0 or -1 adds nothing, step 3 gives five objects, and steps 4
        // and 5 both give seven, since "InitialTray" comes in from step 6 on.
        if (step >= 1)
            AddMesh("ImportedModel");
        if (step > 1) {
            AddMesh("OptDirModel");
            Add(Curve(2, 1.0f), "OptDir");
        }
        if (step > 2) {
            AddMesh("WaxModel");
            AddMesh("MatModel");
        }
        if (step > 3) {
            AddMesh("WorkModel");
            Add(Curve(6), "TrayBoundaryCurve")->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
        }
        if (step > 5)
            AddMesh("InitialTray");
    }
    bool Has(const std::string& name) const { return td.doc.GetObjects().FindByName(name) != nullptr; }
    std::set<std::string> Names() const
    {
        // A set drops order and repetition, so two objects of the same name count as one here.
        std::set<std::string> names;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            names.insert(o->GetName());
        return names;
    }

    // "autosave.tmp" once the write that the wizard last started has ended
    // (the wizard writes it in the background).
    std::filesystem::path AutosavePath()
    {
        if (wizard && !wizard->IsWindowDestroyed())
            wizard->WaitForPendingAutosave();
        return folder / "autosave.tmp";
    }
    // The state of the order record in an archive file; -1 without the file.
    int StoredState(const std::filesystem::path& path)
    {
        if (!std::filesystem::exists(path))
            return -1;
        // The archive is read into a document of its own, with the override in force for this
        // scope, so the test's own document keeps its objects. The result -2 means a file that is
        // there but could not be read, as opposed to -1.
        CORVADoc other;
        CORVAView view;
        CORVAAfxObject::ScopedOverride record{&other, &view, &td.app};
        std::string name;
        if (CCastIO().ReadOrderArchive(path.string(), name) != CCastIO::Ok)
            return -2;
        return other.m_Order.m_nState;
    }
    std::vector<std::filesystem::path> Archives() const
    {
        std::vector<std::filesystem::path> found;
        // Looks at the folder itself, not at subfolders, and in no defined order, so a test with
        // several archives must not rely on positions. The extension keeps "autosave.tmp" out.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".kxo")
                found.push_back(entry.path());
        return found;
    }
    void SetText(int id, const std::string& text) { wizard->GetWindow()->SetItemText(id, text); }

    // Declared before `ui`, which refers into it. Members are destroyed in reverse order, so the
    // document outlives the core.
    ToolDocument td;
    orvena::platform::testing::ScriptedUi& ui = td.services.ui;
    ScriptedCore core;
    CKerbixWizardDlg* wizard = nullptr;
    std::filesystem::path folder;
};

}   // namespace orvena::test
