// A jaw of the synthetic family through the real wizard with what a
// technician attaches and cuts, each made with the wizard's own tools as
// the technician clicks them: the occlusal plane picked on the work model at
// the contour step; at the attachment step the first handle of the element
// library over the front, a bite rim along the arch with its notches,
// gingiva stops on both first molars and on a front tooth (on a jaw without
// teeth, the gingiva there); after the merge three holes and a label of six
// letters engraved. The merged tray, the tray with its holes, the engraved
// tray and the file the laboratory gets must be clean solids: closed,
// oriented, one part, uncrossed, genus equal to the holes cut, no folded
// edge and no material thinner than 0.45 mm. The program must agree: no
// step may show a flaw message (an unexpected message fails the test), and
// its own inspection of each tray must find what these checks find.
//
// One order per jaw of the family, upper and lower, each in its own
// process.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/CORVAImportData.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"
#include "tray/wizard/TrayOrderWalk.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

struct AttachmentCase {
    const char* jaw;
    const char* row;
    TrayFigures figures;
    // Wheel notches (0.1 mm each along the up direction, negative downwards)
    // by which the technician moves the handle when the program says that it
    // does not reach the tray at its default height; 0: the handle reaches
    // the tray where it is placed.
    int handleWheel = 0;
};

constexpr TrayFigures kFigures{"0.500", "2.000", "1.500"};
const AttachmentCase kCases[] = {
    {"UpperEdentulous", "S05_T2_E15", kFigures, -10},
    {"LowerEdentulous", "S05_T2_E15", kFigures, -10},
    {"UpperDentate", "S05_T2_E15", kFigures},
    {"LowerDentate", "S05_T2_E15", kFigures},
    {"UpperDentateNoUndercuts", "S05_T2_E15", kFigures},
    {"UpperPartial", "S05_T2_E15", kFigures},
    {"LowerPartial", "S05_T2_E15", kFigures},
    {"LowerPartialNoUndercuts", "S05_T2_E15", kFigures},
    {"UpperPartialSteep", "S05_T2_E15", kFigures},
    {"UpperPartialImplant", "S05_T2_E15", kFigures},
    {"LowerPartialImplant", "S05_T2_E15", kFigures},
    {"LowerDentateSteep", "S05_T2_E15", kFigures},
};
// The label engraved: six letters, at the first of these spots (fractions
// across the merged tray's picture from above) that takes it.
constexpr const char* kLabel = "Muster";
constexpr double kLabelAt[][2] = {{0.1, 0.65}, {0.9, 0.65}, {0.15, 0.4}, {0.85, 0.4}, {0.5, 0.12},
                                  {0.3, 0.85}, {0.5, 0.5},  {0.5, 0.35}, {0.5, 0.65}};

void PrintTo(const AttachmentCase& c, std::ostream* out) { *out << c.jaw << " " << c.row; }

const JawFamilyMember* Member(const std::string& name)
{
    for (const JawFamilyMember& member : JawFamily())
        if (member.name == name)
            return &member;
    return nullptr;
}

// The holes, as fractions across the merged tray's picture from above (a
// click where the picture shows no tray takes the tray's nearest point):
// far enough apart on every jaw that each cuts an opening of its own. Two
// holes closer than their diameter make one opening, as at 0.25 and 0.3 over
// the tongue's space of a lower jaw.
constexpr double kHoleAt[][2] = {{0.3, 0.5}, {0.2, 0.5}, {0.7, 0.5}};

int CountStatus(CORVADoc& doc, const std::string& name, const std::string& status)
{
    int count = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        count += o->GetName() == name && (status.empty() || o->GetStatus() == status) ? 1 : 0;
    return count;
}

// The program's own figures beside the test's.
std::string Describe(const TrayFlaws& flaws)
{
    std::ostringstream text;
    if (flaws.failed)
        return "the inspection failed";
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& f = flaws.flaws[static_cast<size_t>(k)];
        if (f.count == 0)
            continue;
        text << TrayFlawName(k) << " " << f.count << " in " << f.places << " at (" << f.where[0] << ", " << f.where[1]
             << ", " << f.where[2] << ")";
        if (k == static_cast<int>(TrayFlawKind::ThinMaterial))
            text << " thinnest " << f.measure;
        text << "; ";
    }
    text << "handles " << flaws.handles;
    return text.str();
}

class TrayAttachmentAcceptance : public TrayOrderWalk, public ::testing::WithParamInterface<AttachmentCase> {
protected:
    static void SetUpTestSuite() { CKerbixBiteRimDlg::RegisterBiteRimTool(); }
    // The element library as the program ships it.
    TrayAttachmentAcceptance() { td.app.SetProgramFolder(ORVENA_PROGRAM_FOLDER); }

    void RightClick(const std::array<int, 2>& p)
    {
        RecordingView& view = td.views.Main();
        view.OnMouseMove(p[0], p[1], 0);
        view.OnRButtonDown(p[0], p[1], MouseKeyRight);
        view.OnRButtonUp(p[0], p[1], 0);
    }
    void Press(int id) { wizard->OnCommand(id, NotifyClicked); }
    bool BackAtTheWizard()
    {
        return td.views.Main().GetInteractionElement() == static_cast<CORVAInteractionElement*>(wizard);
    }

    // The checks of the test and the program's inspection on one tray; the
    // holes cut are its expected genus.
    void CheckTray(const CObjTriMesh& tray, const std::string& name, int holes)
    {
        SCOPED_TRACE(name);
        const std::string faults = SolidFaults(tray, "attachments_" + name);
        EXPECT_EQ(faults, "");
        const GenusFigures genus = Genus(tray);
        EXPECT_EQ(genus.parts, 1) << genus.Describe();
        EXPECT_EQ(genus.genus, holes) << genus.Describe();
        const FoldFigures folds = FoldedEdges(tray);
        EXPECT_EQ(folds.count, 0) << folds.Describe();
        const ThicknessFigures thickness = ThinnestPiece(tray);
        EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
        const TrayFlaws flaws = InspectTray(tray, holes);
        EXPECT_TRUE(flaws.Clean()) << Describe(flaws);
        std::cout << "[ attach   ] " << name << ": " << tray.GetNumTriangles() << " triangles; thinnest "
                  << thickness.thinnest << "; genus " << genus.genus << "; folds " << folds.count
                  << "; program: " << Describe(flaws) << "\n";
    }
};

TEST_P(TrayAttachmentAcceptance, EveryAttachmentAndCutLeavesACleanSolid)
{
    const AttachmentCase& c = GetParam();
    const JawFamilyMember* member = Member(c.jaw);
    ASSERT_NE(member, nullptr) << c.jaw;
    ScopedTraySettings settings;
    const auto started = std::chrono::steady_clock::now();
    SyntheticJawModel jaw = MakeJaw(member->spec);

    // ---- 1/9 to 5/9: the order to the contour step ----
    ASSERT_NO_FATAL_FAILURE(WalkToWorkModel(jaw, "A-1", &c.figures));
    auto* work = Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    // The occlusal plane by three clicks on the work model: both ends of
    // the arch and its front.
    wizard->OnDefineOcclusalPlane();
    for (const auto& [fx, fy] : {std::pair{0.15, 0.8}, std::pair{0.85, 0.8}, std::pair{0.5, 0.15}})
        Click(OnMesh(*work, fx, fy));
    ASSERT_NE(Find<CORVAObject>("OccPlane"), nullptr) << "no occlusal plane";
    ASSERT_NO_FATAL_FAILURE(DrawContour(jaw));
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 6);
    auto* initial = Find<CObjTriMesh>("InitialTray");
    ASSERT_NE(initial, nullptr);

    // ---- 7/9: the handle, the bite rim, the stops ----
    {
        SCOPED_TRACE("Attach Elements");
        wizard->OnAttachElements();
        ASSERT_FALSE(BackAtTheWizard());
        ASSERT_EQ(wizard->GetWindow()->GetCurrentItem(1872), 0) << "the first element of the library";
        Click(OnMesh(*initial, 0.5, 0.05));
        if (c.handleWheel != 0) {
            ui.ExpectMessageStartingWith("The element does not reach the tray");
            Press(1873);
            ASSERT_TRUE(ui.Done());
            ASSERT_FALSE(BackAtTheWizard()) << "the tool stays open";
            auto* tool = dynamic_cast<CKerbixAttachHandleDlg*>(td.views.Main().GetInteractionElement());
            ASSERT_NE(tool, nullptr);
            // The view zoomed out (the wheel over nothing) until the
            // element's centre is in the picture, then the wheel over the
            // centre; the zoom is taken back after.
            RecordingView& view = td.views.Main();
            const float* o = tool->GetOrigin();
            int width = 0, height = 0;
            view.GetClientSize(width, height);
            std::array<int, 2> centre = PixelOfPoint({o[0], o[1], o[2]});
            int zoomedOut = 0;
            for (; zoomedOut < 20 && (centre[0] < 0 || centre[1] < 0 || centre[0] >= width || centre[1] >= height);
                 ++zoomedOut) {
                view.OnMouseMove(width / 2, height / 2, 0);
                view.OnMouseWheel(0, -120, width / 2, height / 2);
                centre = PixelOfPoint({o[0], o[1], o[2]});
            }
            view.OnMouseMove(centre[0], centre[1], 0);
            ASSERT_EQ(tool->GetHoverCode(), 2) << "over the element's centre";
            for (int i = 0; i < std::abs(c.handleWheel); ++i)
                view.OnMouseWheel(0, c.handleWheel > 0 ? 120 : -120, centre[0], centre[1]);
            td.services.timers.FireAll();
            if (zoomedOut > 0) {
                view.OnMouseMove(width / 2, height / 2, 0);
                for (int i = 0; i < zoomedOut; ++i)
                    view.OnMouseWheel(0, 120, width / 2, height / 2);
            }
        }
        Press(1873);
        ASSERT_TRUE(BackAtTheWizard());
        ASSERT_EQ(CountStatus(td.doc, "Attachment", ""), 1) << "the handle";
    }
    {
        SCOPED_TRACE("Attach Occlusal Rim");
        wizard->OnAttachOcclusalRim();
        ASSERT_FALSE(BackAtTheWizard());
        // An open curve along the arch on the initial tray, ended by a right click.
        for (const auto& [fx, fy] :
             {std::pair{0.1, 0.85}, std::pair{0.15, 0.4}, std::pair{0.5, 0.05}, std::pair{0.85, 0.4}})
            Click(OnMesh(*initial, fx, fy));
        RightClick(OnMesh(*initial, 0.9, 0.85));
        ASSERT_FALSE(BackAtTheWizard()) << "no rim tool";
        Press(1964);
        ASSERT_TRUE(BackAtTheWizard());
        ASSERT_EQ(CountStatus(td.doc, "Attachment", ""), 2) << "the rim";
        EXPECT_EQ(Find<CORVAObject>("BiteRimCurve"), nullptr);
    }
    {
        SCOPED_TRACE("Add Gingiva Stops");
        wizard->OnAddGingivaStops();
        ASSERT_FALSE(BackAtTheWizard());
        ASSERT_NO_FATAL_FAILURE(ClickGingivaStops(jaw));
        Press(1879);
        ASSERT_TRUE(BackAtTheWizard());
        ASSERT_EQ(CountStops(), 3);
    }

    // ---- the merge ----
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 7) << "the attachments did not merge";
    auto* merged = Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(merged, nullptr);
    CheckTray(*merged, "merged", 0);

    // ---- 8/9: the holes ----
    {
        SCOPED_TRACE("Add Holes");
        wizard->OnAddHoles();
        ASSERT_FALSE(BackAtTheWizard());
        const CObjTriMesh before = *Find<CObjTriMesh>("MergedTray");
        for (const auto& at : kHoleAt)
            Click(OnMesh(before, at[0], at[1]));
        Press(1886);
        ASSERT_TRUE(BackAtTheWizard());
    }
    merged = Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(merged, nullptr);
    const int holes = static_cast<int>(std::size(kHoleAt));
    CheckTray(*merged, "holes", holes);

    // ---- 8/9: the label engraved, sunken ----
    {
        SCOPED_TRACE("Add Engraving");
        // Where the lettering would leave the tray thin, OK says so and
        // keeps the tray as it is; the technician then takes the label
        // elsewhere (here: cancels and places it at the next spot).
        const int before = merged->GetNumTriangles();
        const CObjTriMesh unengraved = *merged;
        int refused = 0;
        bool engraved = false;
        for (const auto& at : kLabelAt) {
            wizard->OnAddEngraving();
            ASSERT_FALSE(BackAtTheWizard());
            SetText(1905, kLabel);
            wizard->OnCommand(1905, NotifyEditChange);
            EXPECT_EQ(wizard->GetWindow()->GetCheck(1906), 1) << "sunken";
            // A spot where the label would run off the tray is refused at the click.
            ui.AllowMessageStartingWith("Constructing 3D text failed!");
            Click(OnMesh(unengraved, at[0], at[1]));
            ui.AllowMessageStartingWith("The lettering would");
            Press(1907);
            ASSERT_TRUE(ui.Done());
            if (BackAtTheWizard()) {
                engraved = true;
                break;
            }
            ++refused;
            std::cout << "[ attach   ] label at " << at[0] << ", " << at[1] << ": "
                      << (ui.Messages().empty() ? std::string("not placed") : ui.Messages().back()) << "\n";
            merged = Find<CObjTriMesh>("MergedTray");
            ASSERT_NE(merged, nullptr);
            EXPECT_EQ(merged->GetNumTriangles(), before) << "a refused label changes nothing";
            EXPECT_TRUE(
                std::equal(merged->m_vPoints.begin(), merged->m_vPoints.end(), unengraved.m_vPoints.begin(),
                           unengraved.m_vPoints.end(),
                           [](const CORVAPt& a, const CORVAPt& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }))
                << "a refused label changes nothing";
            Press(1908);
            ASSERT_TRUE(BackAtTheWizard());
        }
        std::cout << "[ attach   ] label refused at " << refused << " spot(s)\n";
        ASSERT_TRUE(engraved) << "no spot took the label";
        merged = Find<CObjTriMesh>("MergedTray");
        ASSERT_NE(merged, nullptr);
        EXPECT_NE(merged->GetNumTriangles(), before) << "nothing engraved";
    }
    CheckTray(*merged, "engraved", holes);

    // ---- the export through the save dialog ----
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 8);
    const TrayFlaws flaws = InspectTray(*merged, 0, AllTrayChecks & ~TrayCheck(TrayFlawKind::Handles));
    if (!flaws.Clean()) {
        // Fails above already; the file is still written to be checked.
        ui.ExpectMessageStartingWith("The tray to be exported has flaws:", orvena::platform::MsgResult::Yes);
    }
    const std::filesystem::path exported = folder / "tray.stl";
    ExportObject(exported);
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(std::filesystem::exists(exported));
    CObjTriMesh written;
    ASSERT_EQ(CORVAImportData().ReadSTL(exported.string(), written), 0);
    CheckTray(written, "exported", holes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[ attach   ] " << c.jaw << " " << c.row << ": " << seconds << " s\n";
}

std::string CaseName(const ::testing::TestParamInfo<AttachmentCase>& info)
{
    return std::string(info.param.jaw) + "_" + info.param.row;
}

INSTANTIATE_TEST_SUITE_P(Attachments, TrayAttachmentAcceptance, ::testing::ValuesIn(kCases), CaseName);

}   // namespace
