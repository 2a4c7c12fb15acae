// The tray wizard headless on the synthetic jaw of about 300 k triangles, the
// user-defined material, the contour placed on the work model as the user
// would draw it (a closed loop around the ridge snapped onto the surface):
// Next from the order data to the last step, then "Finish". For each Next
// (shown as the steps 1/9 to 8/9 it leaves) and for "Finish" it prints the
// wall time split into the tray core (the step core's calls, timed at the
// interface the wizard calls), the archive (the time the step's autosave
// holds the wizard up: its snapshot of the order, and waiting for the
// previous autosave when that is still being written; the file itself is
// written in the background, beside the next step; for "Finish" the order
// archive, after the last autosave) and the wizard itself (the rest). After
// the export one autosave of the order is also written whole, snapshot and
// file one after the other, for comparison. Before "Finish", "Export
// Object" writes the reduced tray into the scratch folder through the save
// dialog, answered in code; it prints the triangles before and after. Last the goals: the wizard's share at most 2 % of each step,
// each step under 2 s and the whole order under 15 s on 16 cores.
//
// Arguments: triangles (300000). The program always exits 0.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "support/SyntheticJaw.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kStepGoalSeconds = 2.0;
constexpr double kOrderGoalSeconds = 15.0;
constexpr double kWizardShareGoal = 0.02;

// The embedded core, each call's wall time added up.
class TimedCore final : public IKerbixStepCore {
public:
    explicit TimedCore(IKerbixStepCore& core) : m_core(core) {}
    double seconds = 0.0;

    int ComputeOptimalDirection(CObjTriMesh& model, CObjTriMesh& result, CObjPtCloud& direction) override
    {
        return Timed([&] { return m_core.ComputeOptimalDirection(model, result, direction); });
    }
    int ComputeBlockOut(CObjTriMesh& model, CObjPtCloud& direction, CObjTriMesh& material, CObjTriMesh& wax) override
    {
        return Timed([&] { return m_core.ComputeBlockOut(model, direction, material, wax); });
    }
    int CheckImplantCylinders(CObjPtCloud& direction, const std::vector<CORVAObject*>& cylinders,
                              std::vector<std::unique_ptr<CObjTriMesh>>& replacements,
                              std::vector<std::unique_ptr<CObjTriMesh>>& previews) override
    {
        return Timed([&] { return m_core.CheckImplantCylinders(direction, cylinders, replacements, previews); });
    }
    int ReplaceImplantCylinders(std::vector<CORVAObject*>& cylinders,
                                const std::vector<std::unique_ptr<CObjTriMesh>>& replacements) override
    {
        return Timed([&] { return m_core.ReplaceImplantCylinders(cylinders, replacements); });
    }
    int AddImplantCylinders(CObjTriMesh& wax, const std::vector<CORVAObject*>& cylinders, CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.AddImplantCylinders(wax, cylinders, result); });
    }
    int MergeWorkModel(CObjTriMesh& material, CObjTriMesh& wax, CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.MergeWorkModel(material, wax, result); });
    }
    int BuildInitialTray(CObjTriMesh& workModel, CObjPtCloud& boundary, const std::vector<CObjPtCloud*>& localCurves,
                         float spacer, float thickness, float localSpacer, CObjTriMesh& tray, CObjTriMesh& noGo,
                         CObjPtCloud& innerBorder, CObjPtCloud& outerBorder) override
    {
        return Timed([&] {
            return m_core.BuildInitialTray(workModel, boundary, localCurves, spacer, thickness, localSpacer, tray, noGo,
                                           innerBorder, outerBorder);
        });
    }
    int FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                CObjPtCloud& innerBorder, float innerThickness, float innerHeight, float outerSize,
                                CObjTriMesh& result, CObjTriMesh& beadingNoGo) override
    {
        return Timed([&] {
            return m_core.FinishInitialTrayBorder(tray, noGo, outerBorder, innerBorder, innerThickness, innerHeight,
                                                  outerSize, result, beadingNoGo);
        });
    }
    int MergeTrayParts(CObjTriMesh* workModel, CObjTriMesh& initialTray, const std::vector<CORVAObject*>& attachments,
                       CObjTriMesh& result) override
    {
        return Timed([&] { return m_core.MergeTrayParts(workModel, initialTray, attachments, result); });
    }
    int AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels) override
    {
        return Timed([&] { return m_core.AddChannelCylinders(tray, channels); });
    }

private:
    template <class Call>
    int Timed(Call call)
    {
        const Clock::time_point start = Clock::now();
        const int result = call();
        seconds += Seconds(start);
        return result;
    }
    IKerbixStepCore& m_core;
};

// The headless user interface, but the save dialog answers with `answer`.
class SaveAnswer final : public orvena::platform::IUi {
public:
    explicit SaveAnswer(std::filesystem::path answer)
        : m_answer(std::move(answer)), m_ui(*orvena::platform::DefaultServices().ui)
    {
    }
    orvena::platform::MsgResult Message(const std::string& text, orvena::platform::MsgButtons buttons,
                                        orvena::platform::MsgIcon icon) override
    {
        std::printf("message: %s\n", text.c_str());
        return m_ui.Message(text, buttons, icon);
    }
    bool RunDialog(orvena::platform::DialogModel& model) override { return m_ui.RunDialog(model); }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner* owner) override
    {
        return m_ui.OpenOutputWindow(owner);
    }
    bool SaveFile(const orvena::platform::FileDialogRequest&, std::filesystem::path& path) override
    {
        path = m_answer;
        return true;
    }

private:
    std::filesystem::path m_answer;
    orvena::platform::IUi& m_ui;
};

struct Split {
    double total = 0.0;
    double core = 0.0;
    double archive = 0.0;
    double Wizard() const { return std::max(0.0, total - core - archive); }
};

void Print(const char* label, const Split& split, int stepAfter)
{
    std::printf("%-24s %8.3f s  core %8.3f  archive %7.3f  wizard %7.4f (%5.2f %%)  -> step %d/9\n", label, split.total,
                split.core, split.archive, split.Wizard(),
                split.total > 1e-3 ? 100.0 * split.Wizard() / split.total : 0.0, stepAfter + 1);
}

// The wizard, its autosaves timed where they hold it up.
class TimedWizard final : public CKerbixWizardDlg {
public:
    double autosaveSeconds = 0.0;
    void AutosaveProgress(int increment) override
    {
        const Clock::time_point start = Clock::now();
        CKerbixWizardDlg::AutosaveProgress(increment);
        autosaveSeconds += Seconds(start);
    }
};

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;

    char pattern[] = "/tmp/kerbix_wizard_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::printf("no scratch folder for the order\n");
        return 0;
    }
    const std::filesystem::path folder = made;

    CORVAApp app;
    CORVADoc doc;
    CORVAViewSet views;
    CORVAView view;
    doc.SetViewSet(&views);
    CORVAAfxObject::ScopedOverride record{&doc, &view, &app};
    CORVAApp::SetCurrent(&app);
    app.m_Settings.m_strArchivePath = folder.string();
    app.m_Settings.m_nAutoSave = 1;
    app.m_Settings.m_nStoreDimensions = 0;
    app.m_Settings.m_fTrayTransDist = 2.5f;
    app.m_Settings.m_fDefFoldDistance = 20.0f;
    app.m_Settings.m_fBeadingOuterThickness = -1.0f;
    if (GetMonitor())
        GetMonitor()->m_bLogging = false;

    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(triangles));
    std::printf("Tray wizard on the synthetic jaw: %d triangles, %d processors\n", jaw->GetNumTriangles(),
                omp_get_num_procs());
    doc.AddObject(nullptr, jaw, 1);
    jaw->SetName("ImportedModel");
    jaw->SetStatus("Imported");

    auto* wizard = new TimedWizard;
    TimedCore core(wizard->EmbeddedStepCore());
    wizard->SetStepCore(&core);
    wizard->Create(CKerbixWizardDlg::TemplateId);
    // The user-defined material and its defaults.
    app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
    wizard->SetPanelText(CKerbixWizardDlg::IdThickness, "2.000");
    wizard->SetPanelText(CKerbixWizardDlg::IdEdgeThickness, "1.500");
    wizard->SetPanelText(CKerbixWizardDlg::IdSpacer, "0.000");
    wizard->SetPanelText(CKerbixWizardDlg::IdLocalSpacer, "0.000");

    const char* labels[] = {"Next 1/9 order data", "Next 2/9 import", "Next 3/9 direction",   "Next 4/9 block-out",
                            "Next 5/9 contour",    "Next 6/9 design", "Next 7/9 attachments", "Next 8/9 modify"};
    double orderSeconds = 0.0;
    bool stepsWithinGoal = true;
    bool sharesWithinGoal = true;
    for (int step = 0; step < CKerbixWizardDlg::LastStep; ++step) {
        if (step == 4) {
            auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
            if (work) {
                auto* contour = new CObjPtCloud(orvena::test::MakeJawContour(600));
                orvena::test::SnapCurveOnto(*contour, *work);
                doc.AddObject(nullptr, contour, 1);
                contour->SetName("TrayBoundaryCurve");
                contour->SetStatus("Defined");
                contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
            }
        }
        core.seconds = 0.0;
        wizard->autosaveSeconds = 0.0;
        const Clock::time_point start = Clock::now();
        wizard->OnNext();
        Split split;
        split.total = Seconds(start);
        split.core = core.seconds;
        split.archive = wizard->autosaveSeconds;
        if (wizard->m_nStep != step + 1) {
            Print(labels[step], split, wizard->m_nStep);
            std::printf("the step failed: the order stops here\n");
            std::filesystem::remove_all(folder);
            return 0;
        }
        Print(labels[step], split, wizard->m_nStep);
        orderSeconds += split.total;
        if (step >= 1 && step <= 6) {
            stepsWithinGoal = stepsWithinGoal && split.total < kStepGoalSeconds;
            sharesWithinGoal = sharesWithinGoal && split.Wizard() <= kWizardShareGoal * split.total;
        }
    }

    {
        const std::filesystem::path stl = folder / "tray.stl";
        SaveAnswer ui(stl);
        orvena::platform::Services services;
        services.ui = &ui;
        orvena::platform::ScopedServices scoped(services);
        auto* tray = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("MergedTray"));
        const int before = tray ? tray->GetNumTriangles() : 0;
        const Clock::time_point start = Clock::now();
        wizard->OnExportObject();
        const double seconds = Seconds(start);
        orderSeconds += seconds;
        std::error_code error;
        const uintmax_t bytes = std::filesystem::file_size(stl, error);
        const long written = error || bytes < 84 ? -1 : static_cast<long>((bytes - 84) / 50);
        std::printf("%-24s %8.3f s  %d triangles -> %ld in the file%s (goal under 1 s: %s)\n", "Export 9/9", seconds,
                    before, written, wizard->m_bExported ? "" : ", not exported", seconds < 1.0 ? "met" : "missed");
    }

    {
        // For comparison: one autosave of the order as it stands, written
        // whole (the export's own autosave first reaches the disk).
        wizard->WaitForPendingAutosave();
        const Clock::time_point start = Clock::now();
        const bool written = CCastIO().SaveAutosave() == CCastIO::Ok;
        std::printf("%-24s %8.3f s  (snapshot and file one after the other%s; not in the order's time)\n",
                    "Autosave written whole", Seconds(start), written ? "" : ", failed");
    }

    Split finish;
    wizard->m_bModified = true;
    const Clock::time_point start = Clock::now();
    wizard->OnNext();   // "Finish": the order archive, then the wizard closes
    finish.total = Seconds(start);
    finish.archive = finish.total;
    orderSeconds += finish.total;
    std::printf("%-24s %8.3f s  core %8.3f  archive %7.3f  wizard %7.4f (%5.2f %%)\n", "Finish", finish.total, 0.0,
                finish.archive, finish.Wizard(), finish.total > 0.0 ? 100.0 * finish.Wizard() / finish.total : 0.0);

    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        archives += entry.path().extension() == ".kxo" ? 1 : 0;
    std::printf("left in the document: %d objects (WorkModel %s, MergedTray %s); %d order archive%s\n",
                doc.GetObjects().GetCount(), doc.GetObjects().FindByName("WorkModel") ? "yes" : "no",
                doc.GetObjects().FindByName("MergedTray") ? "yes" : "no", archives, archives == 1 ? "" : "s");
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf(
        "goals: each step 2/9 to 7/9 under %.1f s: %s; the wizard's share at most %.0f %%: %s; "
        "the whole order %.3f s under %.0f s: %s\n",
        kStepGoalSeconds, stepsWithinGoal ? "met" : "missed", 100.0 * kWizardShareGoal,
        sharesWithinGoal ? "met" : "missed", orderSeconds, kOrderGoalSeconds,
        orderSeconds < kOrderGoalSeconds ? "met" : "missed");
    orvena::document::AutosaveLock::Instance().Release();
    CORVAApp::SetCurrent(nullptr);
    std::filesystem::remove_all(folder);
    return 0;
}
