// Gingiva stops on a dentate lower jaw of the synthetic family, placed as a
// technician places them: "Add Gingiva Stops" at the attachment step, one
// click on each of the two first molars and one on a front incisor in the
// main view, the tool's OK. Next must merge all three into the tray, and the
// exported file must be a clean solid: closed, oriented, one part, uncrossed,
// genus 0, no folded edge and no material thinner than 0.45 mm.

#include <cmath>
#include <iostream>

#include "document/CORVAImportData.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"
#include "tray/wizard/TrayOrderWalk.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

struct StopRow {
    const char* name;
    const char* spacer;
};
constexpr StopRow kStopRows[] = {{"S0", "0.000"}, {"S05", "0.500"}};

const JawFamilyMember& LowerDentate()
{
    for (const JawFamilyMember& member : JawFamily())
        if (member.name == "LowerDentate")
            return member;
    return JawFamily().front();
}

class TrayGingivaStops : public TrayOrderWalk, public ::testing::WithParamInterface<StopRow> {};

TEST_P(TrayGingivaStops, StopsOnTheMolarsAndTheFrontMergeIntoACleanTray)
{
    const JawFamilyMember& member = LowerDentate();
    ASSERT_EQ(member.name, "LowerDentate");
    ScopedTraySettings settings;
    SyntheticJawModel jaw = MakeJaw(member.spec);
    ASSERT_NO_FATAL_FAILURE(WalkToContourStep(jaw, "S-3", {GetParam().spacer, "2.000", "1.500"}));
    auto* work = Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 6);

    // ---- the stops: both first molars and a central incisor ----
    wizard->OnAddGingivaStops();
    auto* tool = dynamic_cast<CKerbixAddHoleDlg*>(td.views.Main().GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickGingivaStops(jaw));
    wizard->OnCommand(1879, NotifyClicked);
    ASSERT_EQ(td.views.Main().GetInteractionElement(), static_cast<CORVAInteractionElement*>(wizard));
    ASSERT_EQ(CountStops(), 3);
    std::vector<CORVAObject*> stops;
    td.doc.GetObjects().CollectByName("Attachment", stops);
    for (CORVAObject* o : stops) {
        auto* stop = dynamic_cast<CObjTriMesh*>(o);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(SolidFaults(*stop, "stop"), "");
        EXPECT_EQ(FoldedEdges(*stop).count, 0) << FoldedEdges(*stop).Describe();
    }
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 7) << "the stops did not merge";
    auto* merged = Find<CObjTriMesh>("MergedTray");
    auto* initial = Find<CObjTriMesh>("InitialTray");
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(initial, nullptr);
    // Each stop fills the gap over its crown: just over the stop's bottom
    // where it is nearest the picked crown top the merged tray has material
    // (and over a spacer the initial tray had none).
    for (CORVAObject* o : stops) {
        auto* stop = dynamic_cast<CObjTriMesh*>(o);
        ASSERT_NE(stop, nullptr);
        const CORVAPt* bottom = nullptr;
        float nearest = 0.0f;
        for (const int position : kGingivaStopPositions) {
            const std::array<float, 3> top = GingivaStopPoint(jaw, position);
            for (const CORVAPt& p : stop->m_vPoints) {
                const float d = std::hypot(p.x - top[0], p.y - top[1], p.z - top[2]);
                if (!bottom || d < nearest) {
                    bottom = &p;
                    nearest = d;
                }
            }
        }
        ASSERT_NE(bottom, nullptr);
        ASSERT_LT(nearest, 0.5f) << "a stop away from the crowns";
        // The bottom's normal points into the model; 0.15 against it is in the gap.
        const TrayVec above{bottom->x - 0.15f * bottom->nx, bottom->y - 0.15f * bottom->ny,
                            bottom->z - 0.15f * bottom->nz};
        EXPECT_LT(SignedDistanceTo(*merged, above, 5.0f), 0.0f) << above[0] << " " << above[1] << " " << above[2];
        if (std::string(GetParam().spacer) != "0.000") {
            EXPECT_GT(SignedDistanceTo(*initial, above, 5.0f), 0.0f);
        }
        EXPECT_GT(SignedDistanceTo(*work, above, 5.0f), 0.0f);
    }

    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 8);
    const std::filesystem::path exported = folder / "tray.stl";
    ExportObject(exported);
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(std::filesystem::exists(exported));

    CObjTriMesh written;
    ASSERT_EQ(CORVAImportData().ReadSTL(exported.string(), written), 0);
    ThicknessFigures thickness;
    for (auto [tray, name] : {std::pair{merged, "merged"}, std::pair{&written, "exported"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SolidFaults(*tray, std::string("stops_") + name), "");
        const GenusFigures genus = Genus(*tray);
        EXPECT_EQ(genus.parts, 1) << genus.Describe();
        EXPECT_EQ(genus.genus, 0) << genus.Describe();
        const FoldFigures folds = FoldedEdges(*tray);
        EXPECT_EQ(folds.count, 0) << folds.Describe();
        thickness = ThinnestPiece(*tray);
        EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    }
    std::cout << "[ stops    ] " << GetParam().name << ": initial tray " << initial->GetNumTriangles() << ", merged "
              << merged->GetNumTriangles() << ", exported " << written.GetNumTriangles() << "; thinnest "
              << thickness.thinnest << "\n";
}

INSTANTIATE_TEST_SUITE_P(LowerDentate, TrayGingivaStops, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

}   // namespace
