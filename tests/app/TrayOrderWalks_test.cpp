// Two orders taken through the running program as a technician takes them:
// an upper partial jaw and a lower dentate jaw of the synthetic family, each
// from a job file, at spacer 0.5, wall 2 and edge 1.5. The contour lies on
// the work model; a tray handle is attached over the front, and on the lower
// jaw three gingiva stops, one on each first molar and one on a central
// incisor. No step may report a flaw (the scripted user interface fails on
// any message), the export writes a closed, oriented tray, and Finish closes
// the wizard. With ORVENA_SHOT_DIR set, the screen is saved there as
// "tray-order-<jaw>-<step>.png".

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJawFamily.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

struct WalkOrder {
    const char* jaw;          // the family member
    const char* handle;       // the attach tool's entry
    std::vector<int> stops;   // arch positions of the crowns that get a stop
};

void PrintTo(const WalkOrder& order, std::ostream* out) { *out << order.jaw; }

class TrayOrderWalks : public TrayWizardApp, public ::testing::WithParamInterface<WalkOrder> {
protected:
    TrayOrderWalks() : TrayWizardApp(std::string("tray-order-") + GetParam().jaw + "-") {}

    static const JawFamilyMember* Member(const std::string& name)
    {
        for (const JawFamilyMember& member : JawFamily())
            if (member.name == name)
                return &member;
        return nullptr;
    }
    static const JawCrown* Crown(const SyntheticJawModel& jaw, int position)
    {
        for (const JawCrown& crown : jaw.crowns)
            if (crown.position == position)
                return &crown;
        return nullptr;
    }
    int CountStops() const
    {
        int stops = 0;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            stops += o->GetName() == "Attachment" && o->GetStatus() == "GingivaStop" ? 1 : 0;
        return stops;
    }
};

TEST_P(TrayOrderWalks, AHandleAndStopsAttachedTheOrderGoesToAnExportedCleanTray)
{
    const WalkOrder& order = GetParam();
    const JawFamilyMember* member = Member(order.jaw);
    ASSERT_NE(member, nullptr) << order.jaw;
    WizardScope scope(std::string("tray-order-") + order.jaw);
    const auto scan = scope.orders / "jaw.stl";
    SyntheticJawModel jaw = MakeJaw(member->spec);
    ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw.mesh), 0);
    const auto job = HomeFolder() / (std::string(order.jaw) + ".r2");
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=O-" << order.jaw
                       << "\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string() << "\n";
    running = StartApp({job.string()}, &ui);
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    ASSERT_TRUE(WaitFor([&] { return Wizard() != nullptr && Panel() != nullptr; }));
    ASSERT_TRUE(WaitExposed(Panel()));
    ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));

    // 1/9: the user-defined material with the order's spacer, wall and edge.
    {
        auto* indication = Control<QComboBox>(W::IdIndication);
        ASSERT_NE(indication, nullptr);
        const int userDefined = indication->count() - 1;
        indication->setCurrentIndex(userDefined);
        emit indication->activated(userDefined);
        Settle(10);
    }
    Type(W::IdThickness, "2.000");
    Type(W::IdEdgeThickness, "1.500");
    Type(W::IdSpacer, "0.500");
    Type(W::IdLocalSpacer, "0.000");

    // 2/9 to 5/9: the scan, direction, block-out and work model.
    for (int k = 0; k < 4; ++k)
        Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 4);
    auto* work = Named<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    Shoot("work-model");

    // The contour along the jaw's fold, on the work model.
    CObjPtCloud contour = jaw.contour;
    work->GetMeshGrid(1.0f);
    for (CORVAPt& p : contour.m_vPoints) {
        float foot[3];
        if (work->FindClosestPoint(&p.x, 5.0f, foot))
            p.x = foot[0], p.y = foot[1], p.z = foot[2];
    }
    contour.ComputeBoundingBox();
    PlaceContour(contour);
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 5);
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 6) << "no initial tray";
    auto* initial = Named<CObjTriMesh>("InitialTray");
    ASSERT_NE(initial, nullptr);
    Shoot("initial-tray");

    {
        SCOPED_TRACE("Attach Elements");
        Press(1828);
        auto* combo = Control<QComboBox>(1872);
        ASSERT_NE(combo, nullptr);
        const int entry = combo->findText(order.handle);
        ASSERT_GE(entry, 0) << order.handle;
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
        Settle(30);
        ClickAt(OnMesh(*initial, 0.5, 0.05));
        Shoot("handle");
        Press(1873);
        ExpectBackAtStep(6, 1870, {1828, 1829});
        ASSERT_EQ(CountNamed("Attachment"), 1) << "the handle";
    }

    if (!order.stops.empty()) {
        SCOPED_TRACE("Add Gingiva Stops");
        Press(1829);
        for (const int position : order.stops) {
            SCOPED_TRACE(position);
            const JawCrown* crown = Crown(jaw, position);
            ASSERT_NE(crown, nullptr);
            const int before = CountStops();
            CORVAPt top;
            top.x = crown->top[0], top.y = crown->top[1], top.z = crown->top[2];
            ClickAt(ClientOf(top));
            ASSERT_EQ(CountStops(), before + 1) << "no stop on the crown";
        }
        Shoot("stops");
        Press(1879);
        ExpectBackAtStep(6, 1875, {1828, 1829});
        ASSERT_EQ(CountStops(), static_cast<int>(order.stops.size()));
    }

    // 7/9: the merge of the handle and the stops, without a flaw.
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 7) << "the attachments did not merge";
    ASSERT_NE(Named<CObjTriMesh>("MergedTray"), nullptr);
    Shoot("merged-tray");
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 8);

    // 9/9: "Export Object" through the save dialog, then "Finish".
    const auto exported = scope.orders / "tray.stl";
    ui.ExpectSaveFile(exported);
    Press(1836);
    EXPECT_TRUE(ui.FileDialogsDone());
    ASSERT_TRUE(std::filesystem::exists(exported));
    CObjTriMesh written;
    ASSERT_EQ(CORVAImportData().ReadSTL(exported.string(), written), 0);
    const MeshCheck check = CheckMesh(written);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(written), 0.0);
    Press(W::IdNext);
    EXPECT_TRUE(WaitFor([&] { return doc->m_pWorkflowDlg == nullptr; }));
    EXPECT_TRUE(ui.Done());
}

INSTANTIATE_TEST_SUITE_P(Family, TrayOrderWalks,
                         ::testing::Values(WalkOrder{"UpperPartial", "Quenta Upper Adapter", {}},
                                           WalkOrder{"LowerDentate", "Quenta Lower Adapter", {1, 12, 6}}),
                         [](const ::testing::TestParamInfo<WalkOrder>& info) { return std::string(info.param.jaw); });

}   // namespace
