// Every jaw of the synthetic family through the real wizard, with each of
// the spacer / wall / edge combinations a laboratory uses: a job file names
// the scan, the wizard imports it, computes direction, block-out and work
// model, takes the jaw's contour placed on the work model, builds and merges
// the tray and exports it through the save dialog. No step may report a
// flaw (an unexpected message fails the test), and the file the laboratory
// gets must be a clean solid: closed, oriented, one part, uncrossed after the
// float round trip, genus 0 (no channel is cut), no folded edge and no piece
// of material thinner than 0.45 mm.
//
// One order per test: the family at its small sizes; the 250 k jaw runs in
// the benchmarks.

#include <chrono>
#include <iostream>
#include <sstream>

#include "document/CORVAImportData.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/TrayOrderWalk.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

struct TrayRow {
    const char* name;
    const char* spacer;
    const char* thickness;
    const char* edge;
};
constexpr TrayRow kRows[] = {
    {"S0_T2_E15", "0.000", "2.000", "1.500"},
    {"S05_T2_E15", "0.500", "2.000", "1.500"},
    {"S03_T25_E2", "0.300", "2.500", "2.000"},
    {"S05_T3_E2", "0.500", "3.000", "2.000"},
};

struct FamilyCase {
    size_t member;
    size_t row;
};
void PrintTo(const FamilyCase& c, std::ostream* out) { *out << JawFamily()[c.member].name << " " << kRows[c.row].name; }

std::vector<FamilyCase> AllCases()
{
    std::vector<FamilyCase> cases;
    for (size_t m = 0; m < JawFamily().size(); ++m)
        for (size_t r = 0; r < std::size(kRows); ++r)
            cases.push_back({m, r});
    return cases;
}

class TrayFamilyAcceptance : public TrayOrderWalk, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(TrayFamilyAcceptance, TheExportedTrayIsACleanSolid)
{
    const JawFamilyMember& member = JawFamily()[GetParam().member];
    const TrayRow& row = kRows[GetParam().row];
    ScopedTraySettings settings;
    const auto started = std::chrono::steady_clock::now();

    SyntheticJawModel jaw = MakeJaw(member.spec);
    // ---- steps 1/9 to 5/9: the user-defined material with the row's
    // figures, import, direction, block-out, work model, the contour ----
    ASSERT_NO_FATAL_FAILURE(WalkToContourStep(jaw, "F-1", {row.spacer, row.thickness, row.edge}));
    auto* work = Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    const int workTriangles = work->GetNumTriangles();

    // ---- steps 6/9 to 9/9: the initial tray, the merge, nothing modified ----
    for (int step = 6; step <= 8; ++step) {
        Next();
        ASSERT_EQ(wizard->GetCurrentStep(), step);
    }
    auto* initial = Find<CObjTriMesh>("InitialTray");
    auto* merged = Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(initial, nullptr);
    ASSERT_NE(merged, nullptr);
    const int initialTriangles = initial->GetNumTriangles();
    const int mergedTriangles = merged->GetNumTriangles();

    // ---- the export through the save dialog ----
    const std::filesystem::path exported = folder / "tray.stl";
    ExportObject(exported);
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(std::filesystem::exists(exported));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // ---- the file ----
    CObjTriMesh written;
    ASSERT_EQ(CORVAImportData().ReadSTL(exported.string(), written), 0);
    EXPECT_EQ(SolidFaults(written, "family_tray"), "");
    const GenusFigures genus = Genus(written);
    EXPECT_EQ(genus.parts, 1) << genus.Describe();
    EXPECT_EQ(genus.genus, 0) << genus.Describe();
    const FoldFigures folds = FoldedEdges(written);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    const ThicknessFigures thickness = ThinnestPiece(written);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();

    std::cout << "[ family   ] " << member.name << " " << row.name << ": scan " << jaw.mesh.GetNumTriangles()
              << ", work model " << workTriangles << ", initial tray " << initialTriangles << ", merged "
              << mergedTriangles << ", exported " << written.GetNumTriangles() << "; thinnest " << thickness.thinnest
              << "; " << seconds << " s\n";
}

std::string CaseName(const ::testing::TestParamInfo<FamilyCase>& info)
{
    return JawFamily()[info.param.member].name + "_" + kRows[info.param.row].name;
}

INSTANTIATE_TEST_SUITE_P(Family, TrayFamilyAcceptance, ::testing::ValuesIn(AllCases()), CaseName);

}   // namespace
