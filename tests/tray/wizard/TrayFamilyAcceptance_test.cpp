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
// the benchmarks. The four rows of a jaw share the walk up to the contour
// step: no step before it reads the row's figures. The first row of a jaw
// that a process runs takes the job through import, direction, block-out and
// work model; every row then opens the order as the wizard autosaved it on
// coming to the contour step, types its figures into the design fields
// there (Next from the contour reads the edge, Next from the design step the
// rest) and walks on from the contour (ctest runs the rows of a jaw in one
// process).

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>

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

// A mesh as one number: its points' positions and tags and its triangles,
// and with `derived` its points' normals and colours as well. An order
// archive keeps the former; reading it computes the normals afresh, and
// gives a mesh stored without colours the default one.
uint64_t Fingerprint(const CObjTriMesh& mesh, bool derived)
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        add(position, sizeof(position));
        add(&p.tag, sizeof(p.tag));
        if (derived) {
            const float normal[3] = {p.nx, p.ny, p.nz};
            add(normal, sizeof(normal));
            add(&p.colour, sizeof(p.colour));
        }
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const int32_t corners[3] = {t.i0, t.i1, t.i2};
        add(corners, sizeof(corners));
    }
    return hash;
}

// The meshes the steps before the contour leave. The rows' steps build on
// the work model: it must come back from the archive as the walk left it,
// normals and colours included.
constexpr const char* kSharedMeshes[] = {"ImportedModel", "OptDirModel", "MatModel", "WaxModel", "WorkModel"};
bool Derived(const std::string& name) { return name == "WorkModel"; }

// A jaw's order as the wizard saved it on the contour step, with the
// fingerprints of the meshes the walk there computed.
struct SavedOrder {
    std::filesystem::path archive;
    std::map<std::string, uint64_t> fingerprints;
};

// The saved orders of this process, in a folder of their own that goes
// when the process ends.
class SavedOrders {
public:
    SavedOrders()
    {
        char pattern[] = "/tmp/kerbix_family_XXXXXX";
        if (const char* made = mkdtemp(pattern))
            folder_ = made;
    }
    ~SavedOrders()
    {
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }
    const std::filesystem::path& Folder() const { return folder_; }
    std::map<size_t, SavedOrder> byMember;

private:
    std::filesystem::path folder_;
};

SavedOrders& Saved()
{
    static SavedOrders saved;
    return saved;
}

class TrayFamilyAcceptance : public TrayOrderWalk, public ::testing::WithParamInterface<FamilyCase> {
protected:
    // The member's order saved on the contour step: walked there in this
    // test's wizard when no row of the jaw has done it in this process yet,
    // the autosave the wizard wrote on coming to the step kept, and the
    // wizard closed and the document emptied for the row to open it. Fails
    // fatally where the walk does.
    void SaveOrderAtContourStep(size_t member, SyntheticJawModel& jaw, const SavedOrder*& saved)
    {
        auto found = Saved().byMember.find(member);
        if (found == Saved().byMember.end()) {
            ASSERT_FALSE(Saved().Folder().empty());
            ASSERT_NO_FATAL_FAILURE(WalkToWorkModel(jaw, "F-1", nullptr));
            ASSERT_EQ(StoredState(AutosavePath()), 4);
            SavedOrder order;
            order.archive = Saved().Folder() / (JawFamily()[member].name + ".tmp");
            std::filesystem::copy_file(AutosavePath(), order.archive,
                                       std::filesystem::copy_options::overwrite_existing);
            for (const char* name : kSharedMeshes) {
                auto* mesh = Find<CObjTriMesh>(name);
                ASSERT_NE(mesh, nullptr) << name;
                order.fingerprints[name] = Fingerprint(*mesh, Derived(name));
            }
            CloseWithoutQuestion();
            td.doc.GetObjects().DeleteAll();
            td.doc.m_Order.Clear();
            found = Saved().byMember.emplace(member, std::move(order)).first;
        }
        saved = &found->second;
    }
};

TEST_P(TrayFamilyAcceptance, TheExportedTrayIsACleanSolid)
{
    const JawFamilyMember& member = JawFamily()[GetParam().member];
    const TrayRow& row = kRows[GetParam().row];
    ScopedTraySettings settings;
    const auto started = std::chrono::steady_clock::now();

    SyntheticJawModel jaw = MakeJaw(member.spec);
    // ---- steps 1/9 to 4/9 (once for the jaw): the user-defined material,
    // import, direction, block-out, work model ----
    const SavedOrder* saved = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveOrderAtContourStep(GetParam().member, jaw, saved));
    // ---- step 5/9: the order opened where it was saved, with what the
    // walk computed; the row's figures; the contour ----
    ASSERT_NO_FATAL_FAILURE(OpenAtContourStep(saved->archive, {row.spacer, row.thickness, row.edge}));
    for (const char* name : kSharedMeshes) {
        auto* mesh = Find<CObjTriMesh>(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_EQ(Fingerprint(*mesh, Derived(name)), saved->fingerprints.at(name)) << name << " as the walk left it";
    }
    ASSERT_NO_FATAL_FAILURE(DrawContour(jaw));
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
    // The laboratory gets the reduced tray, not the full one.
    EXPECT_LT(written.GetNumTriangles(), mergedTriangles);
    // The seconds of each check of the file, for the row's line beside the
    // wizard's.
    auto lap = std::chrono::steady_clock::now();
    std::ostringstream checkSeconds;
    const auto timed = [&](const char* what) {
        const auto now = std::chrono::steady_clock::now();
        checkSeconds << " " << what << " " << std::chrono::duration<double>(now - lap).count();
        lap = now;
    };
    EXPECT_EQ(SolidFaults(written, "family_tray"), "");
    timed("solid");
    const GenusFigures genus = Genus(written);
    EXPECT_EQ(genus.parts, 1) << genus.Describe();
    EXPECT_EQ(genus.genus, 0) << genus.Describe();
    timed("genus");
    const FoldFigures folds = FoldedEdges(written);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    timed("folds");
    const ThicknessFigures thickness = ThinnestPiece(written);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    timed("thickness");
    const DegenerateFigures degenerate = DegenerateTriangles(written);
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    const NonManifoldFigures manifold = NonManifold(written);
    EXPECT_EQ(manifold.edges, 0) << manifold.Describe();
    EXPECT_EQ(manifold.vertices, 0) << manifold.Describe();
    timed("degenerate and non-manifold");

    std::cout << "[ family   ] " << member.name << " " << row.name << ": scan " << jaw.mesh.GetNumTriangles()
              << ", work model " << workTriangles << ", initial tray " << initialTriangles << ", merged "
              << mergedTriangles << ", exported " << written.GetNumTriangles() << "; thinnest " << thickness.thinnest
              << "; " << seconds << " s; checks" << checkSeconds.str() << " s\n";
}

std::string CaseName(const ::testing::TestParamInfo<FamilyCase>& info)
{
    return JawFamily()[info.param.member].name + "_" + kRows[info.param.row].name;
}

INSTANTIATE_TEST_SUITE_P(Family, TrayFamilyAcceptance, ::testing::ValuesIn(AllCases()), CaseName);

}   // namespace
