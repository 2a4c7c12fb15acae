// Every bound edit command through the dispatcher on the four cloud and mesh
// kinds: the dialog it opens, the names and status texts of its results, and
// the one Undo that brings the document back (the kind conversions instead
// leave an empty undo step).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CEditRotateBlqDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CSmoothGaussDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "pointcloud/CThinObjDlg.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Runs edit commands on small fixture objects, with a fresh document for each combination, and
// compares the document before and after through plain value copies. A Walk joins the scripted
// user interface to a document: a test queues the dialog answers and message boxes it expects,
// takes a Snapshot, dispatches, and then checks the objects with new ids, the undo label and the
// state after Undo. Queueing and snapshot must come before the dispatch, because the dialog
// callbacks run inside it. Commands that fit one row layout are driven from kCases; the others
// need more objects or different checks and have their own tests.
constexpr int kCloud = 1;
constexpr int kMesh = 2;
constexpr int kTriang = 15;
constexpr int kIndexed = 17;
constexpr int kPlane = 4;
// Same order as the slots 0 to 3 that KindSlot returns. A further kind needs an entry here, a slot
// there and a fifth column in the results and message arrays of Case.
const int kAllKinds[] = {kCloud, kIndexed, kTriang, kMesh};

// Feeds only the SCOPED_TRACE texts, so no check depends on these words.
const char* KindName(int kind)
{
    switch (kind) {
    case kCloud:
        return "cloud";
    case kIndexed:
        return "indexed cloud";
    case kTriang:
        return "triangle cloud";
    case kMesh:
        return "mesh";
    default:
        return "other";
    }
}

// The 4 x 4 grid of unit spacing in z = 0, in each of the four kinds (the mesh
// kind is the unit cube instead), named "ducks2-3d" so that the series
// rotation reads an index from it.
CORVAObject* MakeFixture(int kind)
{
    // The tests pass the raw pointer on to AddObject and do not delete it themselves. Name, status
    // and display mode are left to the caller, which sets them once the object is in the document.
    CORVAObject* object = nullptr;
    if (kind == kCloud) {
        auto* cloud = new CObjPtCloud;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                // x runs fastest, so the point (i, j) is stored at index 4 * j + i: (2, 1) is at
                // index 6. Coords reads the points back in storage order, so this order is part of
                // what the snapshots compare.
                const float p[3] = {static_cast<float>(i), static_cast<float>(j), 0.0f};
                cloud->AddPoint(CORVAPt::At(p));
            }
        object = cloud;
    } else if (kind == kIndexed) {
        auto* cloud = new CObjPointCloud(0, 1);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                cloud->AddNewPoint(static_cast<float>(i), static_cast<float>(j), 0.0f);
        object = cloud;
    } else if (kind == kTriang) {
        auto* triang = new CObjTriangCloud(0, true);
        CORVAEditFunc().ConvertTriMeshToTriangCloud(orvena::test::MakeGrid(3, 3), *triang);
        object = triang;
    } else {
        object = new CObjTriMesh(orvena::test::MakeCube());
    }
    // The cross section test reads this box to place its plane in the middle of the object.
    object->ComputeBoundingBox();
    return object;
}

// One object as the walk compares it: id, kind, name, status and positions.
struct ObjectState {
    int id;
    int kind;
    std::string name;
    std::string status;
    std::vector<float> coords;
    // Memberwise, with the floats compared exactly: an Undo that recomputed the positions with a
    // small rounding error, instead of putting the old ones back, would fail the comparison.
    bool operator==(const ObjectState&) const = default;
};

// Flattens the positions to x, y, z triples, so point k sits at 3k to 3k + 2 and the 16-point grid
// gives 48 floats. The kinds share no accessor here, so the casts are tried in turn and the first
// match is used. An object of another class, such as the plane, gives an empty vector and is then
// compared by id, kind, name and status alone.
std::vector<float> Coords(const CORVAObject* p)
{
    std::vector<float> out;
    auto add = [&out](float x, float y, float z) { out.insert(out.end(), {x, y, z}); };
    if (const auto* c = dynamic_cast<const CObjPtCloud*>(p))
        for (const CORVAPt& q : c->m_vPoints)
            add(q.x, q.y, q.z);
    else if (const auto* m = dynamic_cast<const CObjTriMesh*>(p))
        for (const CORVAPt& q : m->m_vPoints)
            add(q.x, q.y, q.z);
    else if (const auto* i = dynamic_cast<const CObjPointCloud*>(p))
        for (int k = 0; k < i->GetNumPoints(); ++k) {
            float x, y, z;
            i->GetPoint(k)->GetCoords(x, y, z);
            add(x, y, z);
        }
    else if (const auto* t = dynamic_cast<const CObjTriangCloud*>(p))
        for (int k = 0; k < t->GetNumPoints(); ++k) {
            float x, y, z;
            t->GetPoint(k)->GetPosition(x, y, z);
            add(x, y, z);
        }
    return out;
}

// Copies values and keeps no object pointers, so a snapshot stays usable after a command has taken
// its source out of the document.
std::vector<ObjectState> Snapshot(const CORVADoc& doc)
{
    std::vector<ObjectState> out;
    for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        out.push_back({p->GetId(), p->GetKind(), p->GetName(), p->GetStatus(), Coords(p)});
    // Sorting by id takes the list order out of the comparison, so an Undo may put an object back
    // at another place in the list. The tests also rely on ids growing in the order of AddObject:
    // before[0] is the object added first, before[1] the second.
    std::sort(out.begin(), out.end(), [](const ObjectState& a, const ObjectState& b) { return a.id < b.id; });
    return out;
}

// A result as the walk expects it: its kind, name and status text.
struct Result {
    // Holds no id, because a new object's id is not known in advance; NewObjects uses the ids only
    // to tell new objects from old ones.
    int kind;
    std::string name;
    std::string status;
    bool operator==(const Result&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Result. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Result& r, std::ostream* os)
{
    *os << "{" << r.kind << ", \"" << r.name << "\", \"" << r.status << "\"}";
}

struct Case {
    // Goes into the failure trace only. Two rows may share a command id, as the two Split Clouds
    // rows do, and are told apart by this text.
    const char* label;
    int id;
    int dialog;          // template the command opens, 0: none
    const char* title;   // the dialog's caption, nullptr: not checked
    // Per kind (cloud, indexed, triangle cloud, mesh): the results' kinds and
    // status texts; the results carry the source's name.
    std::vector<std::pair<int, std::string>> results[4];
    // Per kind: the message box shown, "" for none; %s stands for the
    // source's name.
    const char* message[4] = {"", "", "", ""};
    // Runs inside the open dialog, before the keep check is switched off. Rows are initialised by
    // position, so a row that sets this must write out the four messages before it, even when they
    // are empty. It is a plain function pointer, so a lambda given here cannot capture.
    void (*fill)(DialogModel&) = nullptr;   // changes to the dialog's defaults
};

// The text of each command's undo step.
std::string UndoText(int id)
{
    // An id without an entry gives "", the same text that UndoLabel gives for a step that holds
    // nothing.
    const std::pair<int, const char*> texts[] = {
        {cmd::ThinObjects, "Thin"},
        {cmd::GridSampling, "Grid Sampling"},
        {cmd::SamplePolyline, "Sampling"},
        {cmd::RandomSampling, "Random Sampling"},
        {cmd::Unpolygonize, "Unpolygonize"},
        {cmd::AddNoise, "Add Noise"},
        {cmd::GenerateMatchData, "Create Match Data"},
        {cmd::LaplacianSmoothing, "Smoothing"},
        {cmd::GaussianSmoothing, "Smooth"},
        {cmd::DeleteObjects, "Delete Objects"},
        {cmd::RotateClouds, "Rotate Clouds"},
        {cmd::ReverseDirection, "Reverse Direction"},
        {cmd::SplitClouds, "Split Clouds"},
        {cmd::CrossSection, "Cross Section"},
        {cmd::MergeClouds, "Merge"},
        {cmd::ShootCloudRay, "Separate visible and invisible cloud"},
    };
    for (const auto& [command, text] : texts)
        if (command == id)
            return text;
    return "";
}

// Whether a command's results take the source's display mode.
bool CopiesDisplayMode(int id)
{
    // A command missing from this list, such as Random Sampling or Unpolygonize, has the display
    // mode of its results left unchecked by the walk.
    const int copying[] = {cmd::ThinObjects,       cmd::GridSampling,      cmd::SamplePolyline,
                           cmd::AddNoise,          cmd::GenerateMatchData, cmd::LaplacianSmoothing,
                           cmd::GaussianSmoothing, cmd::RotateClouds,      cmd::SplitClouds};
    return std::find(std::begin(copying), std::end(copying), id) != std::end(copying);
}

// The label of the document's undo step, "" when it holds nothing.
std::string UndoLabel(const CORVADoc& doc)
{
    std::string label;
    // GetLabel writes through its argument and reports success with 1; with any other return value
    // the text is ignored and "" is returned.
    return doc.m_Undo.GetLabel(label) == 1 ? label : std::string();
}

// Index into Case::results and Case::message. Everything that is not one of the first three kinds
// lands in slot 3, so only values from kAllKinds may be passed: kIndexed (17) gives 1, kMesh (2)
// gives 3.
int KindSlot(int kind) { return kind == kCloud ? 0 : kind == kIndexed ? 1 : kind == kTriang ? 2 : 3; }

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// One fresh document per command and kind.
class Walk {
public:
    // Only a reference is kept, so the services must outlive the Walk; the tests declare them
    // first.
    explicit Walk(orvena::platform::testing::TestServices& s) : services(s) {}

    void Dispatch(int id, const std::vector<CORVAObject*>& selection)
    {
        // DispatchCommand receives nothing but the document, so the command id, the selection slot
        // and the selection must all be in it before the call.
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    // Answers the next dialog with OK after switching "Keep old data" off, so
    // that the sources go into the undo step with the results.
    void AnswerOk(int templateId, const char* title, void (*fill)(DialogModel&) = nullptr)
    {
        // This only queues the answer; the lambda runs later, when the command opens the dialog,
        // so AnswerOk has to be called before Dispatch. It captures by value because its arguments
        // are gone by then. The title is captured as a bare pointer, which works for the string
        // literals passed here but would dangle for a temporary string.
        services.ui.ExpectDialog(templateId, [title, fill](DialogModel& m) {
            if (fill)
                fill(m);
            if (title) {
                EXPECT_EQ(m.Title(), title);
            }
            // The check is found by its label without regard to case, so no control id is needed
            // for the different templates. A dialog without such a field is simply confirmed.
            for (auto& field : m.Fields())
                if (Lower(field.label) == "keep old data")
                    field.flag = false;
            // True answers the dialog with OK; the Cancel test returns false from the same kind of
            // callback.
            return true;
        });
    }

    std::vector<Result> NewObjects(const std::vector<ObjectState>& before) const
    {
        // An object counts as new when its id is not in the earlier snapshot, so one changed in
        // place does not show up here. The results stay in list order, unsorted, and the expected
        // vectors must name them in that order.
        std::vector<Result> out;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            if (std::none_of(before.begin(), before.end(), [p](const ObjectState& s) { return s.id == p->GetId(); }))
                out.push_back({p->GetKind(), p->GetName(), p->GetStatus()});
        return out;
    }

    orvena::platform::testing::TestServices& services;
    CORVADoc doc;
    // Takes the address of doc and so must be declared after it. Members are destroyed in reverse
    // order, which ends the override before the document goes.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

std::string Fill(const char* pattern, const std::string& name)
{
    // The pattern is used as a format string with one argument, so it may hold at most one %s and
    // no other conversion. "Error in Smooth Object %s" becomes "Error in Smooth Object ducks2-3d".
    // Text beyond 255 characters would be cut off by snprintf.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, name.c_str());
    return buffer;
}

std::vector<std::pair<int, std::string>> SplitParts()
{
    // One part per grid point: with a search radius of 0.5 and a spacing of 1 no point reaches a
    // neighbour, so the 16 points fall into 16 parts, numbered from 1.
    std::vector<std::pair<int, std::string>> parts;
    for (int i = 1; i <= 16; ++i)
        parts.push_back({kIndexed, "Part " + std::to_string(i)});
    return parts;
}

// The four inner lists follow the slot order cloud, indexed cloud, triangle cloud, mesh. An empty
// list means that the command adds nothing for that kind, and except for Delete the document must
// then stay unchanged. In the Random Sampling row, for example, the triangle cloud gives nothing
// while the mesh gives a result of kind kCloud. Trailing members that a row leaves out take the
// defaults of Case: no message and no fill.
const Case kCases[] = {
    {"Thin", cmd::ThinObjects, CThinObjDlg::IDD, "Thin", {{}, {{kIndexed, "Thinned"}}, {}, {}}},
    {"Grid Sampling",
     cmd::GridSampling,
     dlg::SingleParamTemplate,
     "Grid Sampling",
     {{{kCloud, "Grid Sampled"}}, {{kIndexed, "Grid Sampled"}}, {}, {}}},
    {"Sample Polyline",
     cmd::SamplePolyline,
     dlg::SingleParamTemplate,
     "Sample Polyline",
     {{{kCloud, "Sampled"}}, {}, {}, {}}},
    {"Random Sampling",
     cmd::RandomSampling,
     dlg::SingleParamTemplate,
     "Random Sampling",
     {{{kCloud, "Random Sampled"}}, {{kIndexed, "Random Sampled"}}, {}, {{kCloud, "Random Sampled"}}}},
    {"Unpolygonize",
     cmd::Unpolygonize,
     dlg::KeepOldDataTemplate,
     "Unpolygonize",
     {{}, {}, {{kCloud, "Unpolygonized"}}, {{kCloud, "Unpolygonized"}}},
     {"Error in Unpolygonize Object %s", "Error in Unpolygonize Object %s", "", ""}},
    {"Add Noise", cmd::AddNoise, dlg::AddNoiseTemplate, nullptr, {{{kCloud, "Noisy"}}, {}, {}, {{kMesh, "Noisy"}}}},
    {"Generate Match Data",
     cmd::GenerateMatchData,
     dlg::DoubleParamTemplate,
     "Generate Match Data",
     {{{kCloud, "Match Data"}}, {{kIndexed, "Match Data"}}, {}, {{kMesh, "Match Data"}}},
     {"", "", "Error in Create Match Data Object %s", ""}},
    {"Laplacian Smoothing",
     cmd::LaplacianSmoothing,
     CSmoothLaplaceDlg::IDD,
     "Smooth Laplace",
     {{{kCloud, "Smoothed"}}, {{kIndexed, "Smoothed"}}, {{kTriang, "Smoothed"}}, {{kMesh, "Smoothed"}}}},
    {"Gaussian Smoothing",
     cmd::GaussianSmoothing,
     CSmoothGaussDlg::IDD,
     nullptr,
     {{}, {{kIndexed, "Smoothed"}}, {{kTriang, "Smoothed"}}, {}},
     {"Error in Smooth Object %s", "", "", "Error in Smooth Object %s"}},
    {"Delete", cmd::DeleteObjects, 0, nullptr, {{}, {}, {}, {}}},
    {"Rotate Clouds", cmd::RotateClouds, CEditRotateBlqDlg::IDD, "BLQ Rotate", {{{kCloud, "Rotated"}}, {}, {}, {}}},
    {"Reverse Direction", cmd::ReverseDirection, dlg::KeepOldDataTemplate, "Reverse Direction", {{}, {}, {}, {}}},
    {"Align View", cmd::AlignView, 0, nullptr, {{}, {}, {}, {}}},
    // The grid is one connected part at the default radius of two spacings:
    // nothing is added.
    {"Split Clouds", cmd::SplitClouds, dlg::SingleParamTemplate, "Split Clouds", {{}, {}, {}, {}}},
    {"Split Clouds into single points",
     cmd::SplitClouds,
     dlg::SingleParamTemplate,
     "Split Clouds",
     {{}, SplitParts(), {}, {}},
     {"", "", "", ""},
     [](DialogModel& m) { m.SetFloat(dlg::SingleParamValue, 0.5); }},
};

TEST(EditCommandsWalk, EachCommandOnEachKindNamesItsResultsAndUndoesInOneStep)
{
    for (const Case& c : kCases)
        for (int kind : kAllKinds) {
            SCOPED_TRACE(std::string(c.label) + " on a " + KindName(kind));
            // A new document and a new dialog queue for each pair, so a failed case leaves no
            // objects or unanswered expectations behind for the next one.
            orvena::platform::testing::TestServices services;
            Walk walk(services);
            CORVADoc& doc = walk.doc;
            CORVAObject* source = MakeFixture(kind);
            doc.AddObject(nullptr, source, 0);
            source->SetName("ducks2-3d");
            // "Scan" is none of the status texts in kCases, so a result that merely kept its
            // source's status would fail. Name, status and mode are set before the snapshot, which
            // makes the name and status part of what Undo has to bring back.
            source->SetStatus("Scan");
            source->SetDisplayMode(dispPolylineWithPoints);
            const std::vector<ObjectState> before = Snapshot(doc);

            // The dialog is expected for all four kinds, including those without results: the
            // command opens it first and passes over an unsuitable object afterwards. Delete and
            // Align View have 0 here and queue nothing.
            if (c.dialog)
                walk.AnswerOk(c.dialog, c.title, c.fill);
            const std::string message = c.message[KindSlot(kind)];
            if (!message.empty())
                services.ui.ExpectMessage(Fill(message.c_str(), "ducks2-3d"));
            walk.Dispatch(c.id, {source});
            EXPECT_TRUE(services.ui.Done());

            // Builds the full result list for this kind, with the source's name on each entry.
            // Comparing whole vectors also catches surplus results and a wrong order.
            std::vector<Result> expected;
            for (const auto& [k, status] : c.results[KindSlot(kind)])
                expected.push_back({k, "ducks2-3d", status});
            EXPECT_EQ(walk.NewObjects(before), expected);
            // Goes over all objects in the document, so where the command adds nothing this checks
            // that the source has kept its own mode.
            if (CopiesDisplayMode(c.id))
                for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext()) {
                    EXPECT_EQ(p->GetDisplayMode(), dispPolylineWithPoints) << p->GetStatus();
                }
            // With the keep check off a source with results leaves the
            // document; the delete command takes it out without one.
            if (!expected.empty() || c.id == cmd::DeleteObjects) {
                EXPECT_EQ(doc.m_Objects.FindById(before[0].id), nullptr);
                EXPECT_EQ(UndoLabel(doc), UndoText(c.id));
            }
            // A kind that the command does not handle keeps its object.
            if (expected.empty() && c.id != cmd::DeleteObjects) {
                EXPECT_EQ(Snapshot(doc), before);
            }

            // Undo also runs after a command that did nothing. It must then leave the source
            // alone, as adding the source to the document is not part of an undo step.
            doc.m_Undo.Undo();
            EXPECT_EQ(Snapshot(doc), before);
        }
}

// What each dialog shows when it opens, and Cancel leaving the document and
// the undo step as they were.
TEST(EditCommandsWalk, DialogsOpenWithTheirTextsAndDefaultsAndCancelChangesNothing)
{
    // Each row checks a single control, so a dialog with several checked controls is opened once
    // per row. Where text is set, value is ignored and written as 0. The defaults partly follow
    // from the fixture: 16 is the point count of the 4 x 4 grid, whereas Random Sampling on the
    // mesh starts at 10000.
    const struct {
        const char* command;
        int id;
        int kind;
        int dialog;
        int control;
        const char* label;   // nullptr: not checked
        double value;        // a number, or for a check 1 (on) / 0 (off)
        const char* text;    // a text field's value instead of a number
        // False in one row only: the search radius of Laplacian Smoothing on a mesh, which shows 0
        // and cannot be edited, while on a cloud it shows 3.5 and can.
        bool enabled;
    } cases[] = {
        {"Thin", cmd::ThinObjects, kIndexed, CThinObjDlg::IDD, CThinObjDlg::IDC_THIN_FACTOR, nullptr, 3, nullptr, true},
        {"Cross Section", cmd::CrossSection, kCloud, CEditIsectDlg::IDD, CEditIsectDlg::IDC_NEIGHBORHOOD, nullptr, 1,
         nullptr, true},
        {"Cross Section", cmd::CrossSection, kMesh, dlg::KeepOldDataTemplate, dlg::KeepOldDataCheck, nullptr, 1,
         nullptr, true},
        {"Grid Sampling", cmd::GridSampling, kCloud, dlg::SingleParamTemplate, dlg::SingleParamValue,
         "Gridbox size:", 3, nullptr, true},
        {"Grid Sampling", cmd::GridSampling, kCloud, dlg::SingleParamTemplate, dlg::SingleParamUnit, nullptr, 0,
         "* average Pointdistance", true},
        {"Sample Polyline", cmd::SamplePolyline, kCloud, dlg::SingleParamTemplate, dlg::SingleParamValue,
         "Number of points:", 16, nullptr, true},
        {"Sample Polyline", cmd::SamplePolyline, kCloud, dlg::SingleParamTemplate, dlg::SingleParamUnit, nullptr, 0,
         "           ", true},
        {"Random Sampling", cmd::RandomSampling, kIndexed, dlg::SingleParamTemplate, dlg::SingleParamValue,
         "Size of Sample:", 16, nullptr, true},
        {"Random Sampling", cmd::RandomSampling, kMesh, dlg::SingleParamTemplate, dlg::SingleParamValue, nullptr, 10000,
         nullptr, true},
        {"Random Sampling", cmd::RandomSampling, kMesh, dlg::SingleParamTemplate, dlg::SingleParamUnit, nullptr, 0,
         "Points", true},
        {"Split Clouds", cmd::SplitClouds, kIndexed, dlg::SingleParamTemplate, dlg::SingleParamValue,
         "Search radius:", 2, nullptr, true},
        {"Split Clouds", cmd::SplitClouds, kIndexed, dlg::SingleParamTemplate, dlg::SingleParamUnit, nullptr, 0,
         "* avg. ptdistance", true},
        {"Add Noise", cmd::AddNoise, kCloud, dlg::AddNoiseTemplate, dlg::AddNoiseDistance, "Distance:", 1, nullptr,
         true},
        {"Add Noise", cmd::AddNoise, kCloud, dlg::AddNoiseTemplate, dlg::AddNoiseX, nullptr, 1, nullptr, true},
        {"Add Noise", cmd::AddNoise, kCloud, dlg::AddNoiseTemplate, dlg::AddNoiseY, nullptr, 1, nullptr, true},
        {"Add Noise", cmd::AddNoise, kCloud, dlg::AddNoiseTemplate, dlg::AddNoiseZ, nullptr, 0, nullptr, true},
        {"Laplacian Smoothing", cmd::LaplacianSmoothing, kCloud, CSmoothLaplaceDlg::IDD,
         CSmoothLaplaceDlg::IDC_SEARCH_RADIUS, nullptr, 3.5, nullptr, true},
        {"Laplacian Smoothing", cmd::LaplacianSmoothing, kMesh, CSmoothLaplaceDlg::IDD,
         CSmoothLaplaceDlg::IDC_SEARCH_RADIUS, nullptr, 0, nullptr, false},
        {"Laplacian Smoothing", cmd::LaplacianSmoothing, kMesh, CSmoothLaplaceDlg::IDD,
         CSmoothLaplaceDlg::IDC_ITERATIONS, nullptr, 10, nullptr, true},
        {"Gaussian Smoothing", cmd::GaussianSmoothing, kIndexed, CSmoothGaussDlg::IDD,
         CSmoothGaussDlg::IDC_SEARCH_RADIUS, nullptr, 3.5, nullptr, true},
        {"Gaussian Smoothing", cmd::GaussianSmoothing, kIndexed, CSmoothGaussDlg::IDD,
         CSmoothGaussDlg::IDC_POSITIVE_SCALE, nullptr, 0.33, nullptr, true},
        {"Gaussian Smoothing", cmd::GaussianSmoothing, kIndexed, CSmoothGaussDlg::IDD,
         CSmoothGaussDlg::IDC_NEGATIVE_SCALE, nullptr, -0.34, nullptr, true},
        {"Gaussian Smoothing", cmd::GaussianSmoothing, kIndexed, CSmoothGaussDlg::IDD, CSmoothGaussDlg::IDC_ITERATIONS,
         nullptr, 20, nullptr, true},
        {"Rotate Clouds", cmd::RotateClouds, kCloud, CEditRotateBlqDlg::IDD, CEditRotateBlqDlg::IDC_DELTA_ANGLE,
         nullptr, 360, nullptr, true},
        {"Rotate Clouds", cmd::RotateClouds, kCloud, CEditRotateBlqDlg::IDD, CEditRotateBlqDlg::IDC_X, nullptr, 160,
         nullptr, true},
        {"Rotate Clouds", cmd::RotateClouds, kCloud, CEditRotateBlqDlg::IDD, CEditRotateBlqDlg::IDC_Z, nullptr, 736,
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on a " + KindName(c.kind) + ", control " + std::to_string(c.control));
        orvena::platform::testing::TestServices services;
        Walk walk(services);
        CORVAObject* source = MakeFixture(c.kind);
        walk.doc.AddObject(nullptr, source, 0);
        // Gives Cross Section a plane to cut with. The other commands get it too, but it is never
        // in the selection.
        auto* plane = new CObjPlane(0);
        plane->SetNormal(1.0f, 0.0f, 0.0f);
        plane->ComputeBoundingBox();
        walk.doc.AddObject(nullptr, plane, 0);
        const std::vector<ObjectState> before = Snapshot(walk.doc);

        // Receives a copy of the model, because the reference passed to the callback is not meant
        // to be used once the dialog has closed. The copy is taken before anything is changed, so
        // it holds the opening state.
        DialogModel shown;
        services.ui.ExpectDialog(c.dialog, [&shown](DialogModel& m) {
            shown = m;
            // Answers with Cancel; the checks after the dispatch then expect the same objects and
            // no undo label.
            return false;
        });
        walk.Dispatch(c.id, {source});
        EXPECT_TRUE(services.ui.Done());
        const orvena::platform::DialogField* field = shown.Find(c.control);
        // A fatal check, since the pointer is dereferenced below. It leaves the whole test, so the
        // rows after a missing control are not run.
        ASSERT_NE(field, nullptr);
        if (c.label) {
            EXPECT_EQ(field->label, c.label);
        }
        // The order matters: a text row is recognised by its text, and only the rest is split by
        // field kind into checks and numbers. For a check any nonzero value means on, so the
        // KeepOldDataCheck row with 1 expects old data to be kept by default, which is why
        // AnswerOk has to switch it off.
        if (c.text) {
            EXPECT_EQ(field->text, c.text);
        } else if (field->kind == orvena::platform::FieldKind::Bool) {
            EXPECT_EQ(field->flag, c.value != 0);
        } else {
            // The tolerance absorbs float storage: 0.33 held as a float differs from the double by
            // about 1e-8, far below 1e-6.
            EXPECT_NEAR(field->number, c.value, 1e-6);
        }
        EXPECT_EQ(field->enabled, c.enabled);
        EXPECT_EQ(Snapshot(walk.doc), before);
        EXPECT_EQ(UndoLabel(walk.doc), "");
    }
}

// The cross section cuts with the one plane of the document, x = the middle
// of the object; clouds open the section dialog, the others the keep-old-data
// question.
TEST(EditCommandsWalk, CrossSectionOfEachKindWithOnePlane)
{
    // The result's kind need not be that of the source: a triangle cloud is cut into an indexed
    // cloud and a mesh into a point cloud, the latter with a numbered status text.
    const struct {
        int kind;
        int dialog;
        Result result;
    } cases[] = {
        {kCloud, CEditIsectDlg::IDD, {kCloud, "ducks2-3d", "Intersection"}},
        {kIndexed, CEditIsectDlg::IDD, {kIndexed, "ducks2-3d", "Intersection"}},
        {kTriang, dlg::KeepOldDataTemplate, {kIndexed, "ducks2-3d", "Intersection"}},
        {kMesh, dlg::KeepOldDataTemplate, {kCloud, "ducks2-3d", "Cross section 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.kind));
        orvena::platform::testing::TestServices services;
        Walk walk(services);
        CORVAObject* source = MakeFixture(c.kind);
        walk.doc.AddObject(nullptr, source, 0);
        source->SetName("ducks2-3d");
        float box[6];
        source->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        auto* plane = new CObjPlane(0);
        // The box comes as minimum and maximum per axis, x first. For the grid x runs from 0 to 3,
        // so the plane stands at x = 1.5, halfway between the point columns at 1 and 2.
        plane->SetCenter(0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5]));
        plane->SetNormal(1.0f, 0.0f, 0.0f);
        plane->ComputeBoundingBox();
        // Added after the source, so that before[0] is the source. The plane is in the snapshot
        // and therefore does not count as a new object; the command finds it in the document, not
        // in the selection.
        walk.doc.AddObject(nullptr, plane, 0);
        const std::vector<ObjectState> before = Snapshot(walk.doc);

        walk.AnswerOk(c.dialog, "Cross Section");
        walk.Dispatch(cmd::CrossSection, {source});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(walk.NewObjects(before), std::vector<Result>{c.result});
        // The last object in the list is the section that was just added; for a mesh it must be
        // shown as a polyline.
        if (c.kind == kMesh) {
            EXPECT_EQ(walk.doc.m_Objects.GetLast()->GetDisplayMode(), dispPolyline);
        }
        EXPECT_EQ(walk.doc.m_Objects.FindById(before[0].id), nullptr) << "the source leaves with the keep check off";
        EXPECT_EQ(UndoLabel(walk.doc), "Cross Section");

        walk.doc.m_Undo.Undo();
        EXPECT_EQ(Snapshot(walk.doc), before);
    }
}

// Merging takes two objects of one kind; meshes and triangle clouds are not
// merged and are named in the message.
TEST(EditCommandsWalk, MergeCloudsOfEachKind)
{
    for (int kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        orvena::platform::testing::TestServices services;
        Walk walk(services);
        CORVAObject* first = MakeFixture(kind);
        CORVAObject* second = MakeFixture(kind);
        walk.doc.AddObject(nullptr, first, 0);
        walk.doc.AddObject(nullptr, second, 0);
        first->SetName("ducks2-3d");
        // The different names show which object the merged one is named after: the expected
        // "ducks2-3d" is that of the first selected. The display mode is likewise set on the first
        // only.
        second->SetName("ducks3-3d");
        first->SetDisplayMode(dispPolylineWithPoints);
        const std::vector<ObjectState> before = Snapshot(walk.doc);

        // Queued for all four kinds, as the question comes up before the command turns out to be
        // unable to merge a mesh or triangle cloud.
        walk.AnswerOk(dlg::KeepOldDataTemplate, "Merge Clouds");
        const bool merged = kind == kCloud || kind == kIndexed;
        if (!merged)
            services.ui.ExpectMessage("Error in Merge Object ducks2-3d");
        walk.Dispatch(cmd::MergeClouds, {first, second});
        EXPECT_TRUE(services.ui.Done());
        std::vector<Result> expected;
        if (merged)
            expected.push_back({kind, "ducks2-3d", "Merged"});
        EXPECT_EQ(walk.NewObjects(before), expected);
        if (merged) {
            EXPECT_EQ(UndoLabel(walk.doc), "Merge");
            EXPECT_EQ(walk.doc.m_Objects.GetLast()->GetDisplayMode(), dispPolylineWithPoints);
        } else {
            // A refused merge must leave both sources in place and record no undo step.
            EXPECT_EQ(Snapshot(walk.doc), before);
            EXPECT_EQ(UndoLabel(walk.doc), "");
        }

        walk.doc.m_Undo.Undo();
        EXPECT_EQ(Snapshot(walk.doc), before);
    }
}

// Supplies the active view that the ray command takes its direction from. The view is a member, so
// the returned pointer is valid as long as the set lives.
class ViewSetWithView : public CORVAViewSet {
public:
    CORVAView* GetActiveView() override { return &view; }
    CORVAView view;
};

// Looking down the z axis, the cube [0, 2]^3 hides 4 of the 16 points of a
// grid below it, offset by half a spacing so that no ray grazes an edge.
TEST(EditCommandsWalk, ShootCloudRayNamesTheTwoParts)
{
    orvena::platform::testing::TestServices services;
    // Declared before the Walk, because the document is given its address and must be destroyed
    // first.
    ViewSetWithView views;
    Walk walk(services);
    walk.doc.SetViewSet(&views);
    // The view axes equal the coordinate axes, so x and y positions alone decide which points the
    // cube covers.
    const float r[3] = {1.0f, 0.0f, 0.0f}, u[3] = {0.0f, 1.0f, 0.0f}, e[3] = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(views.view.SetViewAxes(r, u, e));
    CORVAObject* mesh = new CObjTriMesh(orvena::test::MakeCube(2.0f));
    mesh->ComputeBoundingBox();
    auto* cloud = new CObjPtCloud;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // The points stand at 0.5, 1.5, 2.5 and 3.5 in x and y. The cube spans 0 to 2, so it
            // covers the two lower values on each axis, 2 * 2 = 4 points, and 12 stay visible.
            // With whole-number positions some points would lie exactly under its edges.
            const float p[3] = {i + 0.5f, j + 0.5f, -1.0f};
            cloud->AddPoint(CORVAPt::At(p));
        }
    cloud->ComputeBoundingBox();
    walk.doc.AddObject(nullptr, mesh, 0);
    walk.doc.AddObject(nullptr, cloud, 0);
    cloud->SetName("ducks2-3d");
    const std::vector<ObjectState> before = Snapshot(walk.doc);

    walk.AnswerOk(dlg::KeepOldDataTemplate, "Shoot Cloud Ray");
    // Only the mesh is selected; the command takes the cloud to be tested from the document.
    walk.Dispatch(cmd::ShootCloudRay, {mesh});
    EXPECT_TRUE(services.ui.Done());
    // Collects the point counts as well, which Result does not hold. The static_cast is unchecked
    // and relies on both new objects being of class CObjPtCloud.
    std::vector<std::tuple<std::string, std::string, int>> results;
    for (const CORVAObject* p = walk.doc.m_Objects.GetFirst(); p; p = p->GetNext())
        if (std::none_of(before.begin(), before.end(), [p](const ObjectState& s) { return s.id == p->GetId(); }))
            results.emplace_back(p->GetName(), p->GetStatus(), static_cast<const CObjPtCloud*>(p)->GetNumPoints());
    EXPECT_EQ(results, (std::vector<std::tuple<std::string, std::string, int>>{{"Visible Cloud 0", "generated", 12},
                                                                               {"Invisible Cloud 0", "generated", 4}}));
    // The cloud was added second, hence index 1; the mesh that casts the shadow has index 0.
    EXPECT_EQ(walk.doc.m_Objects.FindById(before[1].id), nullptr) << "the tested cloud leaves with the keep check off";
    EXPECT_EQ(UndoLabel(walk.doc), "Separate visible and invisible cloud");

    walk.doc.m_Undo.Undo();
    EXPECT_EQ(Snapshot(walk.doc), before);
}

// A conversion replaces each object of its source kind by one of the target
// kind with the old name and status and a new id, passes the other kinds
// over, and leaves the undo step empty, also of the command before it.
TEST(EditCommandsWalk, ConversionsEmptyTheUndoStep)
{
    // Two pairs of opposite conversions. Run over the four kinds they make 16 cases, of which 4
    // convert something and 12 must pass the object over.
    const struct {
        int id;
        int from;
        int to;
    } cases[] = {
        {cmd::OldToNewCloud, kIndexed, kCloud},
        {cmd::NewToOldCloud, kCloud, kIndexed},
        {cmd::OldToNewMesh, kTriang, kMesh},
        {cmd::NewToOldMesh, kMesh, kTriang},
    };
    for (const auto& c : cases)
        for (int kind : kAllKinds) {
            SCOPED_TRACE(std::to_string(c.id) + " on a " + KindName(kind));
            orvena::platform::testing::TestServices services;
            Walk walk(services);
            CORVAObject* source = MakeFixture(kind);
            walk.doc.AddObject(nullptr, source, 0);
            source->SetName("ducks2-3d");
            source->SetStatus("Scan");
            // Puts an entry into the undo step beforehand. Otherwise IsEmpty() would be true from
            // the start and could not show that the conversion clears it, even when it converts
            // nothing.
            walk.doc.BeginUndoStep("Earlier");
            walk.doc.m_Undo.AddCreatedObjectId(source->GetId());
            const std::vector<ObjectState> before = Snapshot(walk.doc);

            walk.Dispatch(c.id, {source});
            EXPECT_TRUE(services.ui.Done());
            EXPECT_TRUE(walk.doc.m_Undo.IsEmpty());
            const std::vector<ObjectState> after = Snapshot(walk.doc);
            // Fatal, because after[0] is read next. A size of one also shows that the new object
            // takes the place of the old one and is not added beside it.
            ASSERT_EQ(after.size(), 1u);
            if (kind == c.from) {
                EXPECT_NE(after[0].id, before[0].id);
                EXPECT_EQ(after[0].kind, c.to);
                EXPECT_EQ(after[0].name, "ducks2-3d");
                EXPECT_EQ(after[0].status, "Scan");
                // Exact equality, so a conversion must keep the number and order of the points as
                // well as their values.
                EXPECT_EQ(after[0].coords, before[0].coords);
            } else {
                EXPECT_EQ(after, before);
            }
            walk.doc.m_Undo.Undo();
            EXPECT_EQ(Snapshot(walk.doc), after) << "Undo has nothing to restore";
        }
}

}   // namespace
