// The parameter models of mesh smoothing, reduction, edge collapse, noise
// reduction, filtering, sharpening, polyline smoothing, mesh subtraction and
// z-level unification: zero at construction, the commands' presets as the
// dialogs show them, every field back into its member after OK, the range
// checks, and the conversions the commands apply to the answers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/NumericLocale.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CMeshSubtractionDlg.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogField;
using orvena::platform::DialogModel;
using orvena::platform::FieldKind;

constexpr float kPi = std::numbers::pi_v<float>;

// A dialog as the tests drive it: its model now, and the model after
// reading an answer back into the members.
struct Dialog {
    const char* name;
    int templateId;
    const char* title;
    // Both functions build a new dialog on each call, so nothing a test does to one model leaks
    // into the next.
    std::function<DialogModel()> make;
    std::function<DialogModel(const DialogModel&)> readAndMake;
};

// Ties a dialog class to the type-free Dialog record, which lets one loop drive them all. D has to
// offer IDD, Title, MakeModel and ReadModel; the optional preset runs on each new D before its
// model is made.
template <class D>
Dialog Of(const char* name, std::function<void(D&)> preset = {})
{
    // The preset is captured by copy because the closures live on in the returned Dialog after the
    // parameter is gone.
    auto build = [preset] {
        D d;
        if (preset)
            preset(d);
        return d;
    };
    return {name, D::IDD, D::Title, [build] { return build().MakeModel(); },
            [build](const DialogModel& answer) {
                // The answer is read into a freshly preset dialog, not the one that made the first
                // model. Whatever the second model shows therefore came through ReadModel or from
                // the preset.
                D d = build();
                d.ReadModel(answer);
                return d.MakeModel();
            }};
}

std::vector<Dialog> AllDialogs()
{
    const std::vector<CORVAObject*> none;
    return {Of<CReduceSTLDlg>("CReduceSTLDlg"), Of<CReduceMeshDlg>("CReduceMeshDlg"),
            Of<CCollapseEdgesDlg>("CCollapseEdgesDlg"), Of<CEditReduceNoiseDlg>("CEditReduceNoiseDlg"),
            Of<CFilterMeshDlg>("CFilterMeshDlg"), Of<CSharpenMeshDlg>("CSharpenMeshDlg"),
            // With a mesh selected every option of the form is enabled.
            Of<CSmoothMetaDlg>("CSmoothMetaDlg", [](CSmoothMetaDlg& d) { d.m_bMeshesSelected = 1; }),
            Of<CSmoothPolylineDlg>("CSmoothPolylineDlg"), Of<CMeshSubtractionDlg>("CMeshSubtractionDlg"),
            Of<CUnifyZLevelDlg>("CUnifyZLevelDlg")};
}

// Works on the fields generically, in two passes: the first checks the starting values and writes
// a changed answer, the second compares the model made after reading that answer back. Choice
// fields are compared in neither pass.
TEST(MeshParamDialogs, FieldsStartAtZeroButThePolylineMaskAndComeBackFromTheAnswer)
{
    for (const Dialog& dialog : AllDialogs()) {
        SCOPED_TRACE(dialog.name);
        const DialogModel model = dialog.make();
        EXPECT_EQ(model.TemplateId(), dialog.templateId);
        EXPECT_EQ(model.Title(), dialog.title);
        DialogModel answer = model;
        // Counts every field, not just the numeric ones, so no two numbers in a dialog are alike
        // and swapped members show up. An Int in third place gets 3, a Float there gets 0.125 * 3
        // / 16 = 0.0234375, which stays well under the quality's upper bound of 1.
        int k = 0;
        for (DialogField& f : answer.Fields()) {
            ++k;
            if (f.kind == FieldKind::Float || f.kind == FieldKind::Int) {
                // The mask size is the one number that does not start at 0. The template id is
                // compared as well, because a control id identifies a field only within its own
                // dialog.
                const double start = f.controlId == CSmoothPolylineDlg::IDC_MASK_SIZE &&
                                             dialog.templateId == CSmoothPolylineDlg::IDD
                                         ? 3.0
                                         : 0.0;
                EXPECT_EQ(f.number, start) << f.controlId;
                // Distinct answers, inside every range.
                f.number = f.kind == FieldKind::Int ? k : 0.125 * k / 16.0;
            } else if (f.kind == FieldKind::Bool) {
                EXPECT_FALSE(f.flag) << f.controlId;
                // Flags start false, so a true that comes back can only stem from the answer.
                f.flag = true;
            } else if (f.kind == FieldKind::Text) {
                // Text is checked for its empty start but left as it is, and the second pass does
                // not compare it.
                EXPECT_EQ(f.text, "") << f.controlId;
            }
        }
        // The polyline's "On" always opens clear: it is the only flag that
        // does not show what was read back.
        const DialogModel again = dialog.readAndMake(answer);
        for (const DialogField& f : answer.Fields()) {
            const DialogField& shown = again.Field(f.controlId);
            if (f.kind == FieldKind::Float) {
                // The model carries doubles while the members are floats, so both sides are
                // narrowed before they are compared.
                EXPECT_FLOAT_EQ(static_cast<float>(shown.number), static_cast<float>(f.number)) << f.controlId;
            } else if (f.kind == FieldKind::Int) {
                EXPECT_EQ(shown.number, f.number) << f.controlId;
            } else if (f.kind == FieldKind::Bool && f.controlId != CSmoothPolylineDlg::IDC_LIMIT_ON) {
                EXPECT_TRUE(shown.flag) << f.controlId;
            }
        }
    }
    // The loop looks at no choice field, so the placement's starting value of -1 is checked on the
    // member. The polyline's type and limit are read directly for the same reason: neither is
    // visible there as a number.
    CReduceMeshDlg reduce;
    EXPECT_EQ(reduce.m_nPlacement, -1);
    EXPECT_EQ(reduce.m_strCountLabel, "");
    CSmoothPolylineDlg polyline;
    EXPECT_EQ(polyline.m_nMaskSize, 3);
    EXPECT_EQ(polyline.m_nType, 0);
    EXPECT_EQ(polyline.m_fLimit, 0.0f);
}

// What each command's preset shows, by control id: numbers and flags.
TEST(MeshParamDialogs, PresetsAreWhatTheCommandsShow)
{
    using Numbers = std::vector<std::pair<int, double>>;
    using Flags = std::vector<std::pair<int, bool>>;
    // A row lists just the ids it cares about; a field missing from both lists goes unchecked. A
    // new preset value needs an entry here to be covered.
    struct Row {
        const char* name;
        std::function<DialogModel()> make;
        Numbers numbers;
        Flags flags;
    };
    // Packs a dialog and its preset call into one function for the table. The dialog is captured
    // by value, and the lambda is mutable because the preset changes that captured copy.
    auto preset = [](auto dialog, auto apply) {
        return [dialog, apply]() mutable {
            apply(dialog);
            return dialog.MakeModel();
        };
    };
    using STL = CReduceSTLDlg;
    using Noise = CEditReduceNoiseDlg;
    using Filter = CFilterMeshDlg;
    using Sharpen = CSharpenMeshDlg;
    using Meta = CSmoothMetaDlg;
    using Poly = CSmoothPolylineDlg;
    using Sub = CMeshSubtractionDlg;
    using Unify = CUnifyZLevelDlg;
    using Collapse = CCollapseEdgesDlg;
    // Both reduction rows expect a tolerance of a tenth of the argument: 0.5 gives 0.05 and 2.0
    // gives 0.2. Where a preset takes a keep-old-data setting, the flag has to follow it: 1 shows
    // as true, 0 as false. Collapse takes no setting and expects the flag clear.
    const Row rows[] = {
        {"reduce to a tolerance", preset(STL{}, [](STL& d) { d.PresetReduceMesh(0.5f); }),
         Numbers{{STL::IDC_TOLERANCE, 0.05f}, {STL::IDC_QUALITY, 0.2f}, {STL::IDC_MAX_SIDE_LENGTH, -1.0}},
         Flags{{STL::IDC_FIXED_BOUNDARY, true}}},
        {"older reduction", preset(STL{}, [](STL& d) { d.PresetOlderReduction(2.0f); }),
         Numbers{{STL::IDC_TOLERANCE, 0.2f}, {STL::IDC_QUALITY, 0.0}, {STL::IDC_MAX_SIDE_LENGTH, -1.0}},
         Flags{{STL::IDC_FIXED_BOUNDARY, false}}},
        {"edge collapse", preset(Collapse{}, [](Collapse& d) { d.Preset(); }),
         Numbers{{Collapse::IDC_MAX_EDGE_LENGTH, 0.5}},
         Flags{{Collapse::IDC_ONLY_BOUNDARIES, false}, {Collapse::IDC_KEEP_OLD_DATA, false}}},
        {"noise reduction", preset(Noise{}, [](Noise& d) { d.Preset(1); }),
         Numbers{{Noise::IDC_ARTIFACT_SAMPLE_RADIUS, 0.2f},
                 {Noise::IDC_MAX_DISTANCE, 0.08f},
                 {Noise::IDC_CYLINDER_RADIUS, 0.05f},
                 {Noise::IDC_CYLINDER_LENGTH, 0.15f},
                 {Noise::IDC_SMOOTH_SAMPLE_RADIUS, 1.0},
                 {Noise::IDC_SEARCH_RADIUS, 3.0},
                 {Noise::IDC_ITERATIONS, 10},
                 {Noise::IDC_LIMIT, 0.05f},
                 {Noise::IDC_NORMAL_DIFFERENCE, 60}},
         Flags{{Noise::IDC_KEEP_NORMALS, false},
               {Noise::IDC_KEEP_CONFIDENCE, false},
               {Noise::IDC_KEEP_OLD_DATA, true}}},
        {"normal filter", preset(Filter{}, [](Filter& d) { d.Preset(0); }),
         Numbers{{Filter::IDC_MIN_ANGLE, 45},
                 {Filter::IDC_NORMAL_ITERATIONS, 20},
                 {Filter::IDC_VERTEX_ITERATIONS, 10},
                 {Filter::IDC_TOLERANCE, -1}},
         Flags{{Filter::IDC_KEEP_OLD_DATA, false}}},
        {"sharpening", preset(Sharpen{}, [](Sharpen& d) { d.Preset(1); }),
         Numbers{{Sharpen::IDC_SEARCH_RADIUS, 3},
                 {Sharpen::IDC_MIN_ANGLE, 30},
                 {Sharpen::IDC_MIN_SIZE, 100},
                 {Sharpen::IDC_ITERATIONS, 50},
                 {Sharpen::IDC_FILLET_SIZE, -1}},
         Flags{{Sharpen::IDC_KEEP_OLD_DATA, true}}},
        {"general smoothing", preset(Meta{}, [](Meta& d) { d.Preset({}, 1); }),
         Numbers{{Meta::IDC_SEARCH_RADIUS, 3}, {Meta::IDC_LIMIT, 0.05f}, {Meta::IDC_ITERATIONS, 10}},
         Flags{{Meta::IDC_ALONG_NORMALS, true},
               {Meta::IDC_NON_SHRINKING, true},
               {Meta::IDC_TOPOLOGY_CHECK, false},
               {Meta::IDC_KEEP_OLD_DATA, true}}},
        {"polyline smoothing", preset(Poly{}, [](Poly& d) { d.Preset(1); }),
         Numbers{{Poly::IDC_ITERATIONS, 10}, {Poly::IDC_MASK_SIZE, 3}},
         Flags{{Poly::IDC_KEEP_OLD_DATA, true}, {Poly::IDC_CLOSED, false}, {Poly::IDC_LIMIT_ON, false}}},
        {"mesh subtraction", preset(Sub{}, [](Sub& d) { d.Preset(1); }),
         Numbers{{Sub::IDC_MAX_DIFFERENCE, 0.05f}, {Sub::IDC_MAX_NORMAL_DIFFERENCE, 45}, {Sub::IDC_MIN_SIZE, 1000}},
         Flags{{Sub::IDC_KEEP_OLD_DATA, true}}},
        {"z level", preset(Unify{}, [](Unify& d) { d.Preset(0); }), Numbers{{Unify::IDC_DISTANCE, 10}},
         Flags{{Unify::IDC_JUST_CLIPPING, false}, {Unify::IDC_KEEP_OLD_DATA, false}}},
    };
    // The failure message carries the row's name from SCOPED_TRACE and the control id from the
    // stream, which together point to the table entry.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DialogModel model = row.make();
        // Entries such as 0.05f widen to a double that differs from 0.05, so the comparison is
        // made in float.
        for (const auto& [id, value] : row.numbers)
            EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(id)), static_cast<float>(value)) << id;
        for (const auto& [id, flag] : row.flags)
            EXPECT_EQ(model.GetBool(id), flag) << id;
    }

    // The general smoothing opens on "Average" and "Edge".
    Meta meta;
    // Choices fit neither the number nor the flag list and are checked apart. An empty selection
    // will do here, as both groups show their preset without a mesh.
    meta.Preset({}, 0);
    EXPECT_EQ(meta.MakeModel().GetChoice(Meta::IDC_AVERAGE), Meta::Average);
    EXPECT_EQ(meta.MakeModel().GetChoice(Meta::IDC_RADIUS), Meta::EdgeNeighbours);
    // The subtraction takes the setting's value as it is.
    Sub sub;
    sub.Preset(2);
    EXPECT_EQ(sub.m_nKeepOldData, 2);
}

TEST(MeshParamDialogs, TheCommandsConvertTheAnswers)
{
    CReduceSTLDlg stl;
    // The command works with the complement of what the user types: 0.8 becomes 1 - 0.8 = 0.2.
    // Float subtraction leaves a tiny error, hence the tolerant comparison.
    stl.m_fQuality = 0.8f;
    EXPECT_FLOAT_EQ(stl.GetReductionQuality(), 0.2f);

    CCollapseEdgesDlg collapse;
    // The typed length is relative to the length passed in: 0.5 * 3.0 = 1.5.
    collapse.m_fMaxEdgeLength = 0.5f;
    EXPECT_FLOAT_EQ(collapse.GetMaxEdgeLength(3.0f), 1.5f);
    // Exactly 1 means boundaries only. The entries 2 and -1 would catch a change to a plain test
    // for non-zero.
    const std::pair<int, bool> boundaries[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (const auto& [member, only] : boundaries) {
        collapse.m_nOnlyBoundaries = member;
        EXPECT_EQ(collapse.OnlyBoundaries(), only) << member;
    }

    CEditReduceNoiseDlg noise;
    // An absolute tolerance is needed because the float cosine of 90 degrees is a tiny non-zero
    // number, which a comparison relative to 0 would reject. The 180 degree entry makes sure the
    // sign is kept.
    const std::pair<float, float> cosines[] = {{60.0f, 0.5f}, {0.0f, 1.0f}, {90.0f, 0.0f}, {180.0f, -1.0f}};
    for (const auto& [degrees, cosine] : cosines) {
        noise.m_fNormalDifference = degrees;
        EXPECT_NEAR(noise.GetNormalDifferenceCosine(), cosine, 1e-6f) << degrees;
    }

    CFilterMeshDlg filter;
    // Angles are typed in degrees and handed on in radians: 45 gives pi/4, 30 gives pi/6 and 180
    // gives pi.
    filter.m_fMinAngle = 45.0f;
    EXPECT_FLOAT_EQ(filter.GetMinAngleRadians(), kPi / 4.0f);
    CSharpenMeshDlg sharpen;
    sharpen.m_fMinAngle = 30.0f;
    EXPECT_FLOAT_EQ(sharpen.GetMinAngleRadians(), kPi / 6.0f);
    CMeshSubtractionDlg sub;
    sub.m_fMaxNormalDifference = 180.0f;
    EXPECT_FLOAT_EQ(sub.GetMaxNormalDifferenceRadians(), kPi);
}

// A value outside its range never reaches the members; its bounds are taken.
TEST(MeshParamDialogs, RangeChecksRefuseValuesOutsideAndTakeTheBounds)
{
    // The template id selects both the scripted dialog and the class the loop creates; the control
    // id names the field that receives the value.
    struct Row {
        const char* what;
        int templateId;
        int controlId;
        double value;
        bool accepted;
    };
    // Each range is tried on the bound and just beyond it, at both ends, which pins the bounds as
    // inclusive: 1.0 and 100000 pass, 1.01 and 100001 do not.
    const Row rows[] = {
        {"quality below 0", CReduceSTLDlg::IDD, CReduceSTLDlg::IDC_QUALITY, -0.01, false},
        {"quality 0", CReduceSTLDlg::IDD, CReduceSTLDlg::IDC_QUALITY, 0.0, true},
        {"quality 1", CReduceSTLDlg::IDD, CReduceSTLDlg::IDC_QUALITY, 1.0, true},
        {"quality above 1", CReduceSTLDlg::IDD, CReduceSTLDlg::IDC_QUALITY, 1.01, false},
        {"iterations -1", CSmoothPolylineDlg::IDD, CSmoothPolylineDlg::IDC_ITERATIONS, -1, false},
        {"iterations 0", CSmoothPolylineDlg::IDD, CSmoothPolylineDlg::IDC_ITERATIONS, 0, true},
        {"iterations 100000", CSmoothPolylineDlg::IDD, CSmoothPolylineDlg::IDC_ITERATIONS, 100000, true},
        {"iterations 100001", CSmoothPolylineDlg::IDD, CSmoothPolylineDlg::IDC_ITERATIONS, 100001, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        orvena::platform::testing::TestServices services;
        // The answer has to be scripted before DoModal runs. Returning true stands for OK, so a
        // refusal in this test comes from the range check and not from Cancel.
        services.ui.ExpectDialog(row.templateId, [&](DialogModel& m) {
            // Checking hasRange first separates a field that lost its range from one whose bounds
            // are wrong.
            const DialogField& f = m.Field(row.controlId);
            EXPECT_TRUE(f.hasRange);
            m.Field(row.controlId).number = row.value;
            return true;
        });
        double taken = 0.0;
        bool accepted = false;
        // Every template id other than the reduction's lands in the polyline branch, so a row for
        // a third dialog needs a branch of its own.
        if (row.templateId == CReduceSTLDlg::IDD) {
            CReduceSTLDlg d;
            // The preset puts 0.2 into the quality, and that is what must still be there after
            // -0.01 or 1.01 is refused.
            d.PresetReduceMesh(1.0f);
            accepted = d.DoModal();
            taken = accepted ? d.m_fQuality : 0.2f;
            EXPECT_FLOAT_EQ(d.m_fQuality, static_cast<float>(accepted ? row.value : 0.2f));
        } else {
            CSmoothPolylineDlg d;
            // The preset sets 10 iterations, a value no row uses, so a refused answer cannot be
            // mistaken for an accepted one.
            d.Preset(0);
            accepted = d.DoModal();
            taken = d.m_nIterations;
            EXPECT_EQ(taken, accepted ? row.value : 10.0);
        }
        EXPECT_EQ(accepted, row.accepted);
        EXPECT_TRUE(services.ui.Done());
    }
}

TEST(CReduceMeshDlg, ShowsTheCountAndAQuarterOfItAndOpensOnEdgeMidpoint)
{
    // The target is the count divided by 4 and rounded down: 10 gives 2, 3 gives 0 and 1000001
    // gives 250000. Counts below 4 therefore suggest 0 triangles.
    const std::pair<int, int> targets[] = {{10, 2}, {0, 0}, {3, 0}, {4, 1}, {1000001, 250000}};
    for (const auto& [count, target] : targets) {
        CReduceMeshDlg d;
        // Set to 1 beforehand so that the 0 expected below shows the preset clearing it, not just
        // the member's starting value.
        d.m_nKeepOldData = 1;
        d.Preset(count);
        EXPECT_EQ(d.m_strCountLabel, "of " + std::to_string(count));
        EXPECT_EQ(d.m_nTriangles, target) << count;
        EXPECT_EQ(d.m_nKeepOldData, 0);
    }
    orvena::platform::testing::TestServices services;
    CReduceMeshDlg d;
    d.Preset(10);
    // The first answer is OK with nothing changed, so the placement checked afterwards has to be
    // the one the form showed.
    services.ui.ExpectDialog(CReduceMeshDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetText(CReduceMeshDlg::IDC_COUNT_LABEL), "of 10");
        EXPECT_EQ(m.GetInt(CReduceMeshDlg::IDC_TRIANGLES), 2);
        EXPECT_EQ(m.GetChoice(CReduceMeshDlg::IDC_EDGE_MIDPOINT), CReduceMeshDlg::EdgeMidpoint);
        return true;
    });
    ASSERT_TRUE(d.DoModal());
    EXPECT_EQ(d.m_nPlacement, CReduceMeshDlg::EdgeMidpoint);
    // The same dialog object is opened again, now with a different answer. The group is addressed
    // through the id of its edge midpoint button even when another option is chosen.
    services.ui.ExpectDialog(CReduceMeshDlg::IDD, [](DialogModel& m) {
        m.SetChoice(CReduceMeshDlg::IDC_EDGE_MIDPOINT, CReduceMeshDlg::OptimizedQEM);
        m.SetInt(CReduceMeshDlg::IDC_TRIANGLES, 7);
        return true;
    });
    ASSERT_TRUE(d.DoModal());
    EXPECT_EQ(d.m_nPlacement, CReduceMeshDlg::OptimizedQEM);
    EXPECT_EQ(d.m_nTriangles, 7);
    EXPECT_TRUE(services.ui.Done());
}

// Without a mesh the topology check and the neighbours are disabled and keep
// the preset "Edge" whatever comes back; with one they take the answer.
TEST(CSmoothMetaDlg, MeshOptionsFollowTheSelection)
{
    // The rows keep raw pointers to these two objects, so they are declared first and outlive the
    // table.
    CObjPtCloud cloud;
    CObjTriMesh mesh;
    struct Row {
        const char* what;
        std::vector<CORVAObject*> selection;
        bool meshes;
    };
    // One mesh among other objects is enough to enable the options; the empty selection behaves
    // like clouds alone.
    const Row rows[] = {{"clouds only", {&cloud}, false},
                        {"nothing", {}, false},
                        {"a cloud and a mesh", {&cloud, &mesh}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        orvena::platform::testing::TestServices services;
        CSmoothMetaDlg d;
        d.Preset(row.selection, 0);
        // The flag is worked out by Preset from the selection, so Preset has to run before the
        // dialog opens.
        EXPECT_EQ(d.m_bMeshesSelected, row.meshes ? 1 : 0);
        services.ui.ExpectDialog(CSmoothMetaDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Field(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK).enabled, row.meshes);
            EXPECT_EQ(m.Field(CSmoothMetaDlg::IDC_RADIUS).enabled, row.meshes);
            EXPECT_TRUE(m.Field(CSmoothMetaDlg::IDC_AVERAGE).enabled);
            // The script answers the disabled fields as well. With clouds only, RadiusNeighbours
            // and the topology check must be dropped, leaving m_bEdgeNeighbours at 1 and
            // m_nTopologyCheck at 0.
            m.SetChoice(CSmoothMetaDlg::IDC_RADIUS, CSmoothMetaDlg::RadiusNeighbours);
            m.SetBool(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK, true);
            m.SetChoice(CSmoothMetaDlg::IDC_AVERAGE, CSmoothMetaDlg::Median);
            return true;
        });
        ASSERT_TRUE(d.DoModal());
        EXPECT_EQ(d.m_bEdgeNeighbours, row.meshes ? 0 : 1);
        EXPECT_EQ(d.m_nTopologyCheck, row.meshes ? 1 : 0);
        // The averaging group is enabled in every row, so its answer arrives even when the two
        // mesh options are ignored.
        EXPECT_EQ(d.m_bMedian, 1);
        EXPECT_TRUE(services.ui.Done());
    }
}

// The handlers as a user meets them, each sequence from the opened dialog.
TEST(CSmoothPolylineDlg, HandlersGiveTheTypeAndTheLimit)
{
    // The limits below are typed with a decimal point, so the steps have to be read in the English
    // locale.
    NumericLocale::Scope english{NumericLocale::English};
    using D = CSmoothPolylineDlg;
    // One user action. The text matters for Text alone, and its default lets the other actions be
    // written without it.
    struct Step {
        enum Action { On, Off, Arithmetic, Median, Text };
        Step(Action a, std::string t = {}) : action(a), text(std::move(t)) {}
        Action action;
        std::string text;
    };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        int type;
        float limit;
        bool onEnabled;
        bool limitEnabled;
    };
    // A limit of -1 means that none applies. Clearing On keeps the typed text, so setting it again
    // brings 0.5 back. Median also switches On off, which is why returning to arithmetic gives -1
    // with the limit field disabled, although "2" had been typed.
    const Row rows[] = {
        {"opened", {}, D::ArithmeticMean, -1.0f, true, false},
        {"a limit", {{Step::On}, {Step::Text, "0.5"}}, D::ArithmeticMean, 0.5f, true, true},
        {"the limit emptied",
         {{Step::On}, {Step::Text, "0.5"}, {Step::Text, ""}},
         D::ArithmeticMean,
         -1.0f,
         true,
         true},
        {"On cleared after typing",
         {{Step::On}, {Step::Text, "0.5"}, {Step::Off}},
         D::ArithmeticMean,
         -1.0f,
         true,
         false},
        {"On set again shows and gives the limit",
         {{Step::On}, {Step::Text, "0.5"}, {Step::Off}, {Step::On}},
         D::ArithmeticMean,
         0.5f,
         true,
         true},
        {"median after a limit", {{Step::On}, {Step::Text, "2"}, {Step::Median}}, D::MedianMean, -1.0f, false, false},
        {"back to arithmetic",
         {{Step::On}, {Step::Text, "2"}, {Step::Median}, {Step::Arithmetic}},
         D::ArithmeticMean,
         -1.0f,
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        D d;
        // Leftovers from an earlier use: the "opened" row expects the arithmetic mean and -1 all
        // the same, so OnInitDialog has to replace both. It also has to come before the first
        // handler.
        d.m_nType = 1;
        d.m_fLimit = 7.0f;
        d.OnInitDialog();
        for (const Step& s : row.steps) {
            switch (s.action) {
            case Step::On:
                d.OnCheckOn(true);
                break;
            case Step::Off:
                d.OnCheckOn(false);
                break;
            case Step::Arithmetic:
                d.OnArithmetic();
                break;
            case Step::Median:
                d.OnMedian();
                break;
            case Step::Text:
                d.OnChangeLimit(s.text);
                break;
            }
        }
        EXPECT_EQ(d.m_nType, row.type);
        EXPECT_FLOAT_EQ(d.m_fLimit, row.limit);
        EXPECT_EQ(d.m_Controls.onEnabled, row.onEnabled);
        EXPECT_EQ(d.m_Controls.limitEnabled, row.limitEnabled);
        // The two radio flags are checked against the same type, so they can be neither both set
        // nor both clear.
        EXPECT_EQ(d.m_Controls.median, row.type == D::MedianMean);
        EXPECT_EQ(d.m_Controls.arithmetic, row.type == D::ArithmeticMean);
        float atOk = 0.0f;
        // The limit is worked out once more from the control state alone and must agree with the
        // member the handlers kept up to date. The assertion stops the test on failure, since atOk
        // would then say nothing.
        ASSERT_TRUE(D::LimitFromControls(d.m_Controls, atOk));
        EXPECT_FLOAT_EQ(atOk, row.limit);
    }
}

// A scripted answer gives what the form would: the median and a cleared "On"
// return -1; a limit that is not a number is refused.
TEST(CSmoothPolylineDlg, AnswersGiveTheLimitOnlyForTheArithmeticMeanWithOn)
{
    NumericLocale::Scope english{NumericLocale::English};
    using D = CSmoothPolylineDlg;
    struct Row {
        const char* what;
        int type;
        bool on;
        std::string text;
        bool accepted;
        float limit;
    };
    // An empty field is a valid answer meaning no limit, whereas "abc" refuses the whole dialog.
    // The median row shows that the type wins over a set On and a readable number.
    const Row rows[] = {
        {"arithmetic with a limit", D::ArithmeticMean, true, "0.25", true, 0.25f},
        {"arithmetic, On clear", D::ArithmeticMean, false, "0.25", true, -1.0f},
        {"arithmetic, empty field", D::ArithmeticMean, true, "", true, -1.0f},
        {"median with a limit typed", D::MedianMean, true, "0.25", true, -1.0f},
        {"a limit that is no number", D::ArithmeticMean, true, "abc", false, 9.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        orvena::platform::testing::TestServices services;
        D d;
        d.Preset(0);
        // Set after Preset so that the preset cannot overwrite it. The value 9 differs from every
        // accepted result, so finding it afterwards proves that the refused answer did not touch
        // the limit.
        d.m_fLimit = 9.0f;
        services.ui.ExpectDialog(D::IDD, [&](DialogModel& m) {
            // The form opens with On clear and an empty, disabled limit field even though the
            // member holds 9; the old limit is not offered again.
            EXPECT_EQ(m.GetChoice(D::IDC_ARITHMETIC), D::ArithmeticMean);
            EXPECT_FALSE(m.GetBool(D::IDC_LIMIT_ON));
            EXPECT_EQ(m.GetText(D::IDC_LIMIT), "");
            EXPECT_FALSE(m.Field(D::IDC_LIMIT).enabled);
            m.SetChoice(D::IDC_ARITHMETIC, row.type);
            m.SetBool(D::IDC_LIMIT_ON, row.on);
            m.SetText(D::IDC_LIMIT, row.text);
            // These two answers are valid in every row. When the limit is refused they must be
            // dropped too, leaving the mask size at 3 and the closed flag at 0.
            m.SetInt(D::IDC_MASK_SIZE, 5);
            m.SetBool(D::IDC_CLOSED, true);
            return true;
        });
        EXPECT_EQ(d.DoModal(), row.accepted);
        EXPECT_FLOAT_EQ(d.m_fLimit, row.limit);
        EXPECT_EQ(d.m_nType, row.accepted ? row.type : 0);
        EXPECT_EQ(d.m_nMaskSize, row.accepted ? 5 : 3);
        EXPECT_EQ(d.m_nClosed, row.accepted ? 1 : 0);
        EXPECT_TRUE(services.ui.Done());
    }

    // The field is read in the program's numeric locale.
    NumericLocale::Scope german{NumericLocale::German};
    // LimitFromControls needs no dialog object, just the control state. With the German locale set
    // last, "0,5" reads as 0.5; the arithmetic mean needs no setting here, as the controls start
    // out that way.
    D::Controls controls;
    controls.on = true;
    controls.limitText = "0,5";
    float limit = 0.0f;
    ASSERT_TRUE(D::LimitFromControls(controls, limit));
    EXPECT_FLOAT_EQ(limit, 0.5f);
}

TEST(MeshParamDialogs, CancelLeavesTheMembers)
{
    orvena::platform::testing::TestServices services;
    services.ui.ExpectDialog(CFilterMeshDlg::IDD, [](DialogModel& m) {
        // The script changes the field before it cancels; without the change, the unchanged 45
        // below would prove nothing.
        m.SetFloat(CFilterMeshDlg::IDC_MIN_ANGLE, 10.0);
        return false;
    });
    CFilterMeshDlg filter;
    filter.Preset(0);
    EXPECT_FALSE(filter.DoModal());
    EXPECT_EQ(filter.m_fMinAngle, 45.0f);
    // Repeated for the polyline dialog, whose limit handling makes it differ from the plain forms:
    // 3 iterations are entered and the preset 10 must stay.
    services.ui.ExpectDialog(CSmoothPolylineDlg::IDD, [](DialogModel& m) {
        m.SetInt(CSmoothPolylineDlg::IDC_ITERATIONS, 3);
        return false;
    });
    CSmoothPolylineDlg polyline;
    polyline.Preset(0);
    EXPECT_FALSE(polyline.DoModal());
    EXPECT_EQ(polyline.m_nIterations, 10);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
