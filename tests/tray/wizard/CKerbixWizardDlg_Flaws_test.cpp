// A result that Next keeps although the tray core's inspection finds flaws
// in it reaches the technician as one message naming what and where, and
// the step still moves on with its result; the export asks before it writes
// a flawed tray and writes the full tray when the reduced copy gained a flaw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "support/MeshShapes.h"
#include "tray/KerbixWizardTestSupport.h"

namespace orvena::test {
namespace {

using W = CKerbixWizardDlg;
using K = TrayFlawKind;

TrayFlaws With(K kind, int count, int places, std::array<float, 3> where, float measure = 0.0f)
{
    TrayFlaws flaws;
    flaws.handles = 0;
    TrayFlaw& flaw = flaws.Get(kind);
    flaw.count = count;
    flaw.places = places;
    flaw.where = where;
    flaw.measure = measure;
    if (count > 0)
        flaw.points.push_back(where);
    return flaws;
}

// A flat n x n grid of 1 mm squares: the export's reduction removes most of it.
std::unique_ptr<CObjTriMesh> Grid(int n)
{
    auto mesh = std::make_unique<CObjTriMesh>(MakeGrid(n, n));
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

class KerbixFlawsTest : public KerbixWizardTest {
protected:
    void OpenAt(int step)
    {
        AddResultsBefore(step);
        Open(step);
        SetText(W::IdSpacer, "0.5");
        SetText(W::IdThickness, "2");
        SetText(W::IdLocalSpacer, "0");
    }
    static uintmax_t StlSize(size_t triangles) { return 84 + 50 * triangles; }
};

// ---- Next -----------------------------------------------------------------------------------------

struct StepRow {
    const char* what;
    int step;
    const char* result;
    TrayFlaws flaws;
    // Empty: no message.
    std::string message;
};

TEST_F(KerbixFlawsTest, AStepWhoseResultHasFlawsSaysWhatAndWhereAndMovesOnWithIt)
{
    const std::string check = "\nCheck the result before you go on.";
    TrayFlaws several = With(K::Crossings, 12, 2, {12.34f, -3.52f, 7.0f});
    several.Get(K::ThinMaterial) = With(K::ThinMaterial, 40, 3, {1.0f, 2.0f, 3.0f}, 0.126f).Get(K::ThinMaterial);
    TrayFlaws failed;
    failed.failed = true;
    const StepRow rows[] = {
        {"a sound work model", 3, "WorkModel", With(K::Folds, 0, 0, {}), ""},
        {"a folded work model", 3, "WorkModel", With(K::Folds, 88, 5, {-1.0f, 0.04f, 22.5f}),
         "The work model has flaws:\n- folded edges: 88, places: 5, near (-1.0, 0.0, 22.5)" + check},
        {"an initial tray crossing itself", 5, "InitialTray", With(K::Crossings, 4, 1, {3.0f, 4.0f, 5.0f}),
         "The initial tray has flaws:\n- crosses itself: 4 triangle pairs, places: 1, near (3.0, 4.0, 5.0)" + check},
        {"an initial tray with a handle", 5, "InitialTray", With(K::Handles, 1, 1, {}),
         "The initial tray has flaws:\n- handles where no channel or hole was cut: 1" + check},
        {"an initial tray with a strand", 5, "InitialTray", With(K::ThinMaterial, 17, 1, {8.0f, 9.0f, 1.5f}, 0.011f),
         "The initial tray has flaws:\n- thinner than 0.45 mm: 17 vertices, places: 1, the thinnest 0.01 mm near "
         "(8.0, 9.0, 1.5)" +
             check},
        {"a merged tray that is open", 6, "MergedTray", With(K::NotClosed, 3, 1, {0.5f, 0.5f, 0.5f}),
         "The merged tray has flaws:\n- open edges: 3, places: 1, near (0.5, 0.5, 0.5)" + check},
        {"a merged tray with an edge of three triangles", 6, "MergedTray",
         With(K::NonManifoldEdges, 1, 1, {2.0f, -1.0f, 0.3f}),
         "The merged tray has flaws:\n- non-manifold edges (of more than two triangles): 1, places: 1, near (2.0, "
         "-1.0, 0.3)" +
             check},
        {"a merged tray with a misoriented edge", 6, "MergedTray", With(K::Misoriented, 2, 1, {1.0f, 1.0f, 1.0f}),
         "The merged tray has flaws:\n- misoriented edges (neighbours wound the same way): 2, places: 1, near (1.0, "
         "1.0, 1.0)" +
             check},
        {"a merged tray pinched at a vertex", 6, "MergedTray", With(K::NonManifoldVertices, 1, 1, {4.0f, 5.0f, 6.0f}),
         "The merged tray has flaws:\n- non-manifold vertices (fans of triangles meeting in a point): 1, places: 1, "
         "near (4.0, 5.0, 6.0)" +
             check},
        {"an initial tray with a sliver at its rim", 5, "InitialTray", With(K::Degenerate, 2, 1, {-7.5f, 3.0f, 0.1f}),
         "The initial tray has flaws:\n- degenerate triangles (no area or an angle under 0.5 degrees): 2, places: 1, "
         "near (-7.5, 3.0, 0.1)" +
             check},
        {"a merged tray in two parts", 6, "MergedTray", With(K::SeveralParts, 2, 2, {10.0f, 0.0f, -2.0f}),
         "The merged tray has flaws:\n- separate parts: 2, the smallest near (10.0, 0.0, -2.0)" + check},
        {"a merged tray with two flaws", 6, "MergedTray", several,
         "The merged tray has flaws:\n- crosses itself: 12 triangle pairs, places: 2, near (12.3, -3.5, 7.0)\n"
         "- thinner than 0.45 mm: 40 vertices, places: 3, the thinnest 0.13 mm near (1.0, 2.0, 3.0)" +
             check},
        {"a merged tray that could not be checked", 6, "MergedTray", failed,
         "The merged tray has flaws:\nThe flaws could not be checked." + check},
    };
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.what);
        td.doc.GetObjects().DeleteAll();
        std::filesystem::remove(AutosavePath());
        core.flawsOf = [&row](const CObjTriMesh&) { return row.flaws; };
        OpenAt(row.step);
        // Where the flaws have places, the message offers to show them.
        bool placed = false;
        for (const TrayFlaw& flaw : row.flaws.flaws)
            placed = placed || !flaw.points.empty();
        if (!row.message.empty())
            ui.ExpectMessage(row.message + (placed ? "\nShow the places in the view?" : ""));
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        // A flaw is a warning: the result stays and the order moves on.
        EXPECT_EQ(wizard->m_nStep, row.step + 1);
        EXPECT_TRUE(Has(row.result));
        EXPECT_EQ(StoredState(AutosavePath()), row.step + 1);
        // The places, hidden, for the view to show: one point per flawed
        // element, tagged with its kind.
        auto* places = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName(std::string(row.result) + "Flaws"));
        size_t expected = 0;
        for (const TrayFlaw& flaw : row.flaws.flaws)
            expected += flaw.points.size();
        ASSERT_EQ(places != nullptr, expected > 0);
        if (places) {
            EXPECT_EQ(places->GetVisible(), 0);
            ASSERT_EQ(places->m_vPoints.size(), expected);
            const auto kinds = row.flaws.Kinds();
            EXPECT_EQ(places->m_vPoints.front().tag, static_cast<int32_t>(kinds.front()));
            EXPECT_EQ(places->m_vPoints.front().x, row.flaws.Get(kinds.front()).where[0]);
        }
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, EachStepInspectsItsResultForWhatCanGoWrongThere)
{
    // The work model for crossings and folds only (the block-out may leave
    // it open below); the trays for everything, the merged one with a handle
    // per channel cut and per handle of an attachment's own shape.
    const TrayFlawChecks workChecks = TrayCheck(K::Crossings) | TrayCheck(K::Folds);
    struct Row {
        int step;
        int channels;
        bool looped;
        std::vector<std::pair<int, TrayFlawChecks>> expected;   // openings, checks per inspection
    };
    const Row rows[] = {
        {3, 0, false, {{0, workChecks}}},           {5, 0, false, {{0, AllTrayChecks}}},
        {6, 0, false, {{0, AllTrayChecks}}},        {6, 2, false, {{2, AllTrayChecks}}},
        {6, 1, true, {{0, 0}, {2, AllTrayChecks}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step) + ", " + std::to_string(row.channels) + " channels");
        td.doc.GetObjects().DeleteAll();
        OpenAt(row.step);
        for (int c = 0; c < row.channels; ++c)
            AddMesh("ChannelCyl");
        if (row.looped) {
            Add(std::make_unique<CObjTriMesh>(MakeTorus(16, 8, 3.0f, 1.0f)), "Attachment");
            core.flawsOf = [](const CObjTriMesh& mesh) {
                TrayFlaws flaws;
                flaws.handles = mesh.GetNumTriangles() == 2 * 16 * 8 ? 1 : 0;
                return flaws;
            };
        }
        core.inspections.clear();
        wizard->OnNext();
        ASSERT_EQ(wizard->m_nStep, row.step + 1);
        ASSERT_EQ(core.inspections.size(), row.expected.size());
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(core.inspections[i].openings, row.expected[i].first) << i;
            EXPECT_EQ(core.inspections[i].checks, row.expected[i].second) << i;
        }
        core.flawsOf = nullptr;
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, ThePlacesGoWithTheirStage)
{
    core.flawsOf = [](const CObjTriMesh&) { return With(K::Folds, 2, 1, {1.0f, 1.0f, 1.0f}); };
    OpenAt(3);
    ui.ExpectMessageStartingWith("The work model has flaws:\n");
    wizard->OnNext();
    EXPECT_TRUE(ui.Done());
    ASSERT_TRUE(Has("WorkModelFlaws"));
    struct Row {
        int stage;
        bool workModelPlacesStay;
    };
    for (const Row row : {Row{6, true}, Row{4, true}, Row{3, false}}) {
        SCOPED_TRACE(row.stage);
        for (const char* name : {"InitialTrayFlaws", "MergedTrayFlaws"})
            Add(std::make_unique<CObjPtCloud>(), name);
        wizard->DeleteObjectsFromStage(row.stage);
        EXPECT_FALSE(Has("MergedTrayFlaws"));
        EXPECT_EQ(Has("InitialTrayFlaws"), row.stage == 6);
        EXPECT_EQ(Has("WorkModelFlaws"), row.workModelPlacesStay);
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(3);
        Add(std::make_unique<CObjPtCloud>(), "WorkModelFlaws");
    }
}

// Three places of a flawed work model (nine folded edges in two places, and
// a crossing): the step's message shows the first on Yes and none on No; the
// panel's "Show Flaws" then steps through the places, not the edges, and
// round again, each time centring the view on the place, looking at it from
// outside the work model, and telling which place of how many it is.
TEST_F(KerbixFlawsTest, TheMessageAndThePanelTurnTheViewToOnePlaceAfterTheOther)
{
    TrayFlaws flaws = With(K::Folds, 9, 2, {10.0f, 0.0f, 5.0f});
    TrayFlaw& folds = flaws.Get(K::Folds);
    for (int i = 1; i < 8; ++i)
        folds.points.push_back({10.0f + 0.1f * static_cast<float>(i), 0.0f, 5.0f});
    folds.points.push_back({-10.0f, 2.0f, 5.0f});
    folds.placePoints = {folds.points.front(), folds.points.back()};
    flaws.Get(K::Crossings) = With(K::Crossings, 1, 1, {0.0f, 8.0f, -4.0f}).Get(K::Crossings);
    core.flawsOf = [&flaws](const CObjTriMesh&) { return flaws; };
    struct Row {
        MsgResult answer;
        int markedAfterNext;
        std::vector<int> markedByPanel;
    };
    for (const Row& row : {Row{MsgResult::Yes, 0, {1, 2, 0, 1}}, Row{MsgResult::No, -1, {0, 1, 2, 0}}}) {
        SCOPED_TRACE(row.answer == MsgResult::Yes ? "yes" : "no");
        td.doc.GetObjects().DeleteAll();
        RecordingView& view = td.views.Main();
        view.zooms.clear();
        OpenAt(3);
        ui.ExpectMessageStartingWith("The work model has flaws:\n", row.answer);
        wizard->OnNext();
        ASSERT_TRUE(ui.Done());
        ASSERT_EQ(wizard->m_nStep, 4);
        EXPECT_TRUE(wizard->Controls().IsShown(W::IdShowFlaws));
        EXPECT_EQ(wizard->GetMarkedFlawPlace(), row.markedAfterNext);
        EXPECT_EQ(view.zooms.size(), row.answer == MsgResult::Yes ? 1u : 0u);
        const auto* places = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("WorkModelFlaws"));
        ASSERT_NE(places, nullptr);
        ASSERT_EQ(places->m_vPoints.size(), 3u);
        float box[6];
        td.doc.GetObjects().FindByName("WorkModel")->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const auto expectShown = [&](int index) {
            SCOPED_TRACE(index);
            ASSERT_EQ(wizard->GetMarkedFlawPlace(), index);
            const CORVAPt& p = places->m_vPoints[static_cast<size_t>(index)];
            ASSERT_FALSE(view.zooms.empty());
            const RecordingView::Zoom& zoom = view.zooms.back();
            EXPECT_EQ(zoom.centre[0], p.x);
            EXPECT_EQ(zoom.centre[1], p.y);
            EXPECT_EQ(zoom.centre[2], p.z);
            EXPECT_EQ(zoom.rotationCentre[2], p.z);
            EXPECT_LE(zoom.size, 25.0f);
            const float out[3] = {p.x - 0.5f * (box[0] + box[1]), p.y - 0.5f * (box[2] + box[3]),
                                  p.z - 0.5f * (box[4] + box[5])};
            const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
            float toward[3];
            view.GetOpenGL().GetViewDirection(toward);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(toward[k], out[k] / length, 1e-5f) << k;
            EXPECT_EQ(td.services.status.GetText(0), "Flawed place " + std::to_string(index + 1) + " of 3");
        };
        if (row.markedAfterNext >= 0)
            expectShown(row.markedAfterNext);
        for (const int index : row.markedByPanel) {
            wizard->OnCommand(W::IdShowFlaws, NotifyClicked);
            expectShown(index);
        }
        // Back at the block-out no result of its own has flaws: no button, no marker.
        wizard->OnBack();
        EXPECT_FALSE(wizard->Controls().IsShown(W::IdShowFlaws));
        EXPECT_EQ(wizard->GetMarkedFlawPlace(), -1);
        CloseWithoutQuestion();
    }
}

// A sound result, and flaws without a place, leave the panel without the button.
TEST_F(KerbixFlawsTest, NoPlacesNoButton)
{
    TrayFlaws failed;
    failed.failed = true;
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        td.doc.GetObjects().DeleteAll();
        core.flawsOf = [&](const CObjTriMesh&) { return checked ? With(K::Folds, 0, 0, {}) : failed; };
        OpenAt(3);
        if (!checked)
            ui.ExpectMessage(
                "The work model has flaws:\nThe flaws could not be checked.\nCheck the result before "
                "you go on.");
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        ASSERT_EQ(wizard->m_nStep, 4);
        EXPECT_FALSE(wizard->Controls().IsShown(W::IdShowFlaws));
        wizard->OnCommand(W::IdShowFlaws, NotifyClicked);
        EXPECT_EQ(wizard->GetMarkedFlawPlace(), -1);
        CloseWithoutQuestion();
    }
}

// The numbers of a flaw message follow the interface's numbers: a decimal
// comma in German, the coordinates' too.
TEST_F(KerbixFlawsTest, AFlawMessageWritesNumbersAsTheInterfaceDoes)
{
    struct Row {
        NumericLocale::Kind locale;
        std::string line;
    };
    const Row rows[] = {
        {NumericLocale::English,
         "- thinner than 0.45 mm: 40 vertices, places: 3, the thinnest 0.13 mm near (12.3, -3.5, 7.0)\n"},
        {NumericLocale::German,
         "- thinner than 0.45 mm: 40 vertices, places: 3, the thinnest 0,13 mm near (12,3, -3,5, 7,0)\n"},
    };
    for (const Row& row : rows) {
        NumericLocale::Scope locale(row.locale);
        td.doc.GetObjects().DeleteAll();
        core.flawsOf = [](const CObjTriMesh&) { return With(K::ThinMaterial, 40, 3, {12.34f, -3.52f, 7.0f}, 0.126f); };
        OpenAt(5);
        ui.ExpectMessage("The initial tray has flaws:\n" + row.line +
                             "Check the result before you go on.\nShow the places in the view?",
                         MsgResult::No);
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, AFailedStepInspectsNothing)
{
    core.mode = ScriptedCore::Mode::Fail;
    OpenAt(6);
    ui.ExpectMessage("Error merging basis!");
    wizard->OnNext();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(wizard->m_nStep, 6);
    EXPECT_TRUE(core.inspections.empty());
}

// ---- export ---------------------------------------------------------------------------------------

const std::string kExportHeading = "The tray to be exported has flaws:\n";
// The question's end when the flaws have places.
const std::string kExportQuestion = "Export it anyway?\nNo: nothing is written, and the view shows the places.";

TEST_F(KerbixFlawsTest, AFlawedTrayIsExportedOnlyWhenTheTechnicianSaysSo)
{
    struct Row {
        const char* what;
        MsgResult answer;
        bool written;
    };
    const Row rows[] = {
        {"no: nothing written, the order stays unexported", MsgResult::No, false},
        {"yes: the tray written as it is", MsgResult::Yes, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        td.doc.GetObjects().DeleteAll();
        OpenAt(8);
        wizard->m_bModified = false;
        Add(Grid(20), "MergedTray");
        // The merge's places: a crossing the finishing tools have mended
        // since, and a handle the export does not judge.
        auto merged = std::make_unique<CObjPtCloud>();
        for (const auto& [kind, x] : {std::pair{K::Crossings, 7.0f}, std::pair{K::Handles, 9.0f}}) {
            CORVAPt p;
            p.x = x;
            p.tag = static_cast<int>(kind);
            merged->m_vPoints.push_back(p);
        }
        Add(std::move(merged), "MergedTrayFlaws");
        core.flawsOf = [](const CObjTriMesh&) { return With(K::Crossings, 8, 1, {1.0f, 2.0f, 3.0f}); };
        const std::filesystem::path file = folder / "tray.stl";
        std::filesystem::remove(file);
        ui.ExpectMessage(kExportHeading + "- crosses itself: 8 triangle pairs, places: 1, near (1.0, 2.0, 3.0)\n" +
                             kExportQuestion,
                         row.answer);
        if (row.written)
            ui.ExpectSaveFile(file);
        wizard->OnExportObject();
        EXPECT_TRUE(ui.Done());
        EXPECT_TRUE(ui.FileDialogsDone());
        EXPECT_EQ(std::filesystem::exists(file), row.written);
        EXPECT_EQ(wizard->m_bExported, row.written);
        EXPECT_EQ(wizard->m_bModified, row.written);
        // The handles of a tray that the modification tools may have holed
        // are not judged at the export.
        ASSERT_FALSE(core.inspections.empty());
        EXPECT_EQ(core.inspections.front().checks & TrayCheck(K::Handles), 0u);
        // Whatever the answer, "Show Flaws" goes to the places the export
        // found, and to the merge's handle.
        const CObjPtCloud* places = wizard->ShownFlawPlaces();
        ASSERT_NE(places, nullptr);
        std::vector<float> xs;
        for (const CORVAPt& p : places->m_vPoints)
            xs.push_back(p.x);
        EXPECT_EQ(xs, (std::vector<float>{1.0f, 9.0f}));
        EXPECT_TRUE(wizard->Controls().IsShown(CKerbixWizardDlg::IdShowFlaws));
        // No turns the view to the first of them.
        EXPECT_EQ(wizard->GetMarkedFlawPlace(), row.written ? -1 : 0);
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, AReducedCopyThatGainedAFlawIsNotWrittenButTheFullTray)
{
    // The reduced copy (fewer triangles than the tray's 800) and its flaws;
    // the full tray is sound, or already crosses itself at one place. Only a
    // flaw where the tray has none of its kind is a gain.
    struct Row {
        const char* what;
        TrayFlaws tray;
        TrayFlaws reduced;
        bool full;
    };
    TrayFlaws closedHandle;
    closedHandle.handles = 1;
    TrayFlaws elsewhere = With(K::Crossings, 5, 2, {});
    elsewhere.Get(K::Crossings).points.push_back({10.0f, 0.0f, 0.0f});
    const Row rows[] = {
        {"a reduced copy as sound as the tray", TrayFlaws{}, TrayFlaws{}, false},
        {"a reduced copy crossing itself", TrayFlaws{}, With(K::Crossings, 8, 1, {}), true},
        {"a reduced copy with a fold", TrayFlaws{}, With(K::Folds, 1, 1, {}), true},
        {"a reduced copy with a channel closed", closedHandle, TrayFlaws{}, true},
        {"a reduced copy crossing where the tray does", With(K::Crossings, 3, 1, {}),
         With(K::Crossings, 2, 1, {0.5f, 0.0f, 0.0f}), false},
        {"a reduced copy crossing at one more place", With(K::Crossings, 3, 1, {}), elsewhere, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        td.doc.GetObjects().DeleteAll();
        OpenAt(8);
        auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
        const int full = tray->GetNumTriangles();
        core.flawsOf = [&row, full](const CObjTriMesh& mesh) {
            return mesh.GetNumTriangles() == full ? row.tray : row.reduced;
        };
        td.CaptureLog();
        const std::filesystem::path file = folder / "tray.stl";
        if (!row.tray.Clean())
            ui.ExpectMessage(kExportHeading + "- crosses itself: 3 triangle pairs, places: 1, near (0.0, 0.0, 0.0)\n" +
                                 kExportQuestion,
                             MsgResult::Yes);
        ui.ExpectSaveFile(file);
        wizard->OnExportObject();
        EXPECT_TRUE(ui.Done());
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(std::filesystem::file_size(file) == StlSize(static_cast<size_t>(full)), row.full);
        EXPECT_EQ(td.LogText().find("Reducing result failed!\n") != std::string::npos, row.full);
        EXPECT_TRUE(wizard->m_bExported);
        EXPECT_EQ(tray->GetNumTriangles(), full) << "the document keeps the full tray";
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, AReducedCopyThatGainedAFlawIsReducedAgainWithTheTrayKeptAroundIt)
{
    // The reduced copy crosses itself at (10, 10) while it lacks a vertex
    // of the tray near there: the reduction is redone keeping the tray's
    // vertices within 3 mm of the spot, then within 6 mm; only when that
    // does not help either is the full tray written.
    struct Row {
        const char* what;
        // The copy is sound once it has every grid vertex this near the spot
        // (below 0: never).
        float needed;
        int reductions;
        bool full;
    };
    const Row rows[] = {
        {"sound once the spot is kept", 1.5f, 2, false},
        {"sound only with the larger radius", 4.5f, 3, false},
        {"never sound", -1.0f, 3, true},
    };
    const std::array<float, 3> spot{10.0f, 10.0f, 0.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        td.doc.GetObjects().DeleteAll();
        OpenAt(8);
        auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
        const int full = tray->GetNumTriangles();
        int reductions = 0;
        core.flawsOf = [&](const CObjTriMesh& mesh) {
            if (mesh.GetNumTriangles() == full)
                return TrayFlaws{};
            ++reductions;
            int near = 0, present = 0;
            for (const CORVAPt& p : tray->m_vPoints)
                if (std::hypot(p.x - spot[0], p.y - spot[1]) <= row.needed) {
                    ++near;
                    present += std::any_of(mesh.m_vPoints.begin(), mesh.m_vPoints.end(),
                                           [&](const CORVAPt& q) { return q.x == p.x && q.y == p.y; });
                }
            return near > 0 && present == near ? TrayFlaws{} : With(K::Crossings, 2, 1, spot);
        };
        td.CaptureLog();
        const std::filesystem::path file = folder / "tray.stl";
        ui.ExpectSaveFile(file);
        wizard->OnExportObject();
        EXPECT_TRUE(ui.Done());
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(reductions, row.reductions);
        const uintmax_t size = std::filesystem::file_size(file);
        EXPECT_EQ(size == StlSize(static_cast<size_t>(full)), row.full);
        const std::string log = td.LogText();
        EXPECT_EQ(log.find("Reducing result failed!\n") != std::string::npos, row.full);
        EXPECT_NE(log.find("The reduced tray has flaws of kind 2 where the tray has none"), std::string::npos) << log;
        EXPECT_NE(log.find("within 3.0 mm of 1 flawed spots kept"), std::string::npos) << log;
        EXPECT_EQ(log.find("within 6.0 mm of 2 flawed spots kept") != std::string::npos, row.reductions == 3) << log;
        EXPECT_TRUE(wizard->m_bExported);
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixFlawsTest, ATrayIsInspectedAgainOnlyWhenItChanged)
{
    // Two exports of the same tray inspect it once (and each reduced copy);
    // a tray with one vertex moved is inspected anew.
    OpenAt(8);
    auto* tray = dynamic_cast<CObjTriMesh*>(Add(Grid(20), "MergedTray"));
    const int full = tray->GetNumTriangles();
    const auto inspectionsOfTheTray = [&] {
        return std::count_if(core.inspections.begin(), core.inspections.end(),
                             [full](const auto& i) { return i.triangles == full; });
    };
    const std::filesystem::path file = folder / "tray.stl";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2)
            tray->m_vPoints[5].z += 0.01f;
        ui.ExpectSaveFile(file);
        wizard->OnExportObject();
        EXPECT_TRUE(ui.FileDialogsDone());
        EXPECT_EQ(inspectionsOfTheTray(), round < 2 ? 1 : 2);
        EXPECT_EQ(core.inspections.size(), static_cast<size_t>(round < 2 ? round + 2 : 5));
    }
}

TEST_F(KerbixFlawsTest, TheTrayCoresInspectionFindsALoosePieceOfTheTrayBeforeTheExport)
{
    // Through the core's own inspection: a tray with a loose box beside it.
    core.realInspection = true;
    OpenAt(8);
    CObjTriMesh tray = MakeBox(0, 0, 0, 20, 10, 4);
    const CObjTriMesh loose = MakeBox(30, 0, 0, 33, 3, 3);
    const auto offset = static_cast<int32_t>(tray.m_vPoints.size());
    tray.m_vPoints.insert(tray.m_vPoints.end(), loose.m_vPoints.begin(), loose.m_vPoints.end());
    for (CORVAMeshTri t : loose.m_vTriangles)
        tray.m_vTriangles.emplace_back(t.i0 + offset, t.i1 + offset, t.i2 + offset);
    tray.UpdateNormals();
    tray.ComputeBoundingBox();
    Add(std::make_unique<CObjTriMesh>(tray), "MergedTray");
    // The loose piece is named by the centre of its first triangle.
    const CORVAMeshTri& first = loose.m_vTriangles.front();
    float centre[3];
    for (int a = 0; a < 3; ++a)
        centre[a] = ((&loose.m_vPoints[static_cast<size_t>(first.i0)].x)[a] +
                     (&loose.m_vPoints[static_cast<size_t>(first.i1)].x)[a] +
                     (&loose.m_vPoints[static_cast<size_t>(first.i2)].x)[a]) /
                    3.0f;
    ui.ExpectMessage(kExportHeading +
                         StrPrintf("- separate parts: 2, the smallest near (%.1f, %.1f, %.1f)\n", centre[0], centre[1],
                                   centre[2]) +
                         "Export it anyway?\nNo: nothing is written, and the view shows the places.",
                     MsgResult::No);
    wizard->OnExportObject();
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(ui.FileDialogs().empty());
    EXPECT_FALSE(wizard->m_bExported);
    // The loose piece is the place shown.
    EXPECT_EQ(wizard->GetMarkedFlawPlace(), 0);
    const auto* places = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("MergedTrayFlaws"));
    ASSERT_NE(places, nullptr);
    ASSERT_EQ(places->m_vPoints.size(), 1u);
    EXPECT_EQ(places->m_vPoints[0].x, centre[0]);
    EXPECT_EQ(places->m_vPoints[0].y, centre[1]);
    EXPECT_EQ(places->m_vPoints[0].z, centre[2]);
}

}   // namespace
}   // namespace orvena::test
