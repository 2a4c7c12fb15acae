// The glue tool's commands from the dispatcher, on generated bridge elements
// in the document: further selections through the choosers, the scripted
// dialogs, the results, which inputs leave, and Undo.

#include "restorations/crownbridge/GlueCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/BridgeCases.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::restorations::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::BridgeVariant;

// The search resumes one character after the last hit, so overlapping hits count too. The log
// grows through a test, so callers compare the count before and after a command.
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Records the frame title, so that a test can tell whether a command retitled the main window; an
// empty title means that it did not.
class TitledViewSet : public orvena::test::TestViewSet {
public:
    void SetFrameTitle(const std::string& text) override { title = text; }
    std::string title;
};

// Where the inputs of a case come from: the loaded crown and pontic case
// (cement, coping, pontic, connector in file order) or two spheres with a
// tube between them and both spheres as one mesh.
enum Input { Cement, Coping, Pontic, Connector, LeftUnit, RightUnit, Tube, BothUnits, InputCount };

// Keeps the meshes of a case at fixed slots, so that the tables below can name them by Input
// value. The pointers go stale when the document's objects are deleted, so Load or AddMesh has to
// fill a slot again before it is used.
class GlueCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvena::restorations::RegisterGlueCommands(); }

    void SetUp() override
    {
        // From here on the document works with the recording view set, so the current chooser and
        // the update count have to be read from views and not from tools.views.
        doc.SetViewSet(&views);
        tools.CaptureLog();
    }
    void TearDown() override
    {
        // Put back before the members are destroyed: views is declared after tools and so goes
        // first, which would leave the document pointing at a dead view set.
        doc.SetViewSet(&tools.views);
        EXPECT_TRUE(tools.services.ui.Done());
    }

    // Writes the generated case to a file and reads it back with the glue tool's own loader. Call
    // it on an empty document, because the slots are filled from the first listed object on.
    void Load(BridgeVariant variant)
    {
        ASSERT_TRUE(orvena::test::WriteCaseFile(orvena::test::MakeCrownAndPontic(variant), folder.File("case.den")));
        CTovak_GlueTool loader;
        loader.m_pDoc = &doc;
        ASSERT_EQ(loader.LoadCaseFile(folder.File("case.den"), "case"), 4);
        int k = 0;
        // Relies on the list being in file order, so that the four objects land in the slots
        // Cement to Connector. This is also why AddTwoUnits has to come after Load.
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            inputs[k++] = dynamic_cast<CObjTriMesh*>(o);
        // The loaded meshes get another display mode than those from AddMesh, so a result with a
        // fixed mode, not taken from its input, would fail for one of the two groups.
        for (int i = Cement; i <= Connector; ++i)
            inputs[i]->SetDisplayMode(dispShadedExtras);
    }

    // Adds a copy, so the caller may pass a local or a temporary. An earlier pointer in the slot
    // is overwritten, but its object stays in the document.
    void AddMesh(Input slot, const CObjTriMesh& mesh, const std::string& name)
    {
        auto* added = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetDisplayMode(dispShaded);
        inputs[slot] = added;
    }

    // The spheres of radius 3 around x = -5 and x = 5 leave a gap of 4 between them, which the
    // tube with its length of 8 can bridge.
    void AddTwoUnits()
    {
        const CObjTriMesh left = orvena::test::MakeIcosphere(3, 3.0f, -5.0f, 0.0f, 0.0f);
        const CObjTriMesh right = orvena::test::MakeIcosphere(3, 3.0f, 5.0f, 0.0f, 0.0f);
        orvena::test::ConnectorShape shape;
        shape.length = 8.0f;
        CObjPtCloud cloud;
        orvena::test::MakeConnectorShape(cloud, 32, 20, shape);
        CObjTriMesh tube;
        CTovak_Tools().MeshConnector(cloud, tube);
        // Appending gives one mesh with two separate bodies, the form in which Connect Elements
        // takes both sides as its primary selection. The bounding box is computed once both
        // spheres are in.
        CObjTriMesh both = left;
        both.AppendMesh(right);
        both.ComputeBoundingBox();
        AddMesh(LeftUnit, left, "Left");
        AddMesh(RightUnit, right, "Right");
        AddMesh(Tube, tube, "Tube");
        AddMesh(BothUnits, both, "Both");
    }

    // A snapshot of the object pointers in list order; two equal snapshots mean the same objects
    // in the same order.
    std::vector<CORVAObject*> Listed() const
    {
        std::vector<CORVAObject*> listed;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            listed.push_back(o);
        return listed;
    }
    // Compares addresses without reading the object, so it can also be asked about an input that
    // has left the document.
    bool IsListed(const CORVAObject* object) const
    {
        const std::vector<CORVAObject*> listed = Listed();
        return std::find(listed.begin(), listed.end(), object) != listed.end();
    }
    // New objects are told apart by address alone. This holds while the inputs that left are kept
    // alive for Undo, since a freed address could be used again by a result.
    std::vector<CORVAObject*> Added(const std::vector<CORVAObject*>& before) const
    {
        std::vector<CORVAObject*> added;
        for (CORVAObject* o : Listed())
            if (std::find(before.begin(), before.end(), o) == before.end())
                added.push_back(o);
        return added;
    }

    // Issues the command on the primary selection and answers each further
    // request's chooser with the next object; the candidates offered never
    // hold an object chosen before.
    void Run(int commandId, std::vector<CORVAObject*> primary, const std::vector<Input>& further = {},
             const std::vector<std::string>& prompts = {})
    {
        // Just the primary selection is given and the others are cleared; otherwise choices left
        // over from the previous Run could answer the requests that this one is meant to test.
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(primary);
        doc.m_Selection2.clear();
        doc.m_Selection3.clear();
        std::vector<CORVAObject*> chosen = doc.m_Selection1;
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
        for (size_t k = 0; k < further.size(); ++k) {
            // OnOK at the end of a pass lets the dispatcher go on, so the next pass finds a new
            // chooser here. After the last OK the command itself runs.
            auto* chooser = dynamic_cast<CObjectSelectionDlg*>(views.Current());
            ASSERT_NE(chooser, nullptr) << "request " << k;
            EXPECT_NE(dynamic_cast<CObjectSelectionSinDlg*>(chooser), nullptr);
            // at() throws if there are fewer prompts than further selections, where an index would
            // read past the end.
            EXPECT_EQ(chooser->title, prompts.at(k));
            for (CORVAObject* earlier : chosen)
                EXPECT_EQ(std::count(chooser->candidates.begin(), chooser->candidates.end(), earlier), 0)
                    << earlier->GetName() << " offered again";
            const float hit[3] = {0.0f, 0.0f, 0.0f};
            chooser->OnObjectPicked(inputs[further[k]], -1, -1, hit, MouseKeyLeft);
            // Remembered for the next request: with connector, pontic and coping, the second
            // chooser may offer neither the connector nor the pontic.
            chosen.push_back(inputs[further[k]]);
            chooser->OnOK();
        }
        // A chooser still open here means that the command asked for more selections than the test
        // gave it.
        EXPECT_EQ(views.Current(), nullptr);
    }

    // preset is the state the box has to open with and keep the state in which it is left. With ok
    // false the box is set all the same before the Cancel, so that a changed tick is shown to have
    // no effect.
    void ExpectKeepDialog(const std::string& caption, bool preset, bool keep, bool ok = true)
    {
        // The copy capture also copies the string behind the caption reference, which matters
        // because the lambda runs after this helper has returned.
        tools.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), preset) << caption;
            m.SetBool(dlg::KeepOldDataCheck, keep);
            return ok;
        });
    }

    // Drops the return value of GetLabel; callers take an empty text to mean that there is nothing
    // to undo.
    std::string UndoLabel() const
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }

    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
    TitledViewSet views;
    orvena::test::GlueScratchFolder folder;
    CObjTriMesh* inputs[InputCount] = {};
};

// The texts of each command with a keep-old-data dialog.
struct CommandTexts {
    // The key for TextsOf, which returns the first match, so an id may appear once in the table.
    int id;
    std::vector<std::string> prompts;   // of the further selections
    const char* caption;
    bool presetFromSetting;   // else the box starts unticked
    const char* undoLabel;
    const char* running;
    const char* result;    // status text of the result
    // For example, 1 for Add Claw Ring: the connector leaves and the element picked after it
    // stays. With 3, as for Local Extrusion, the connector and both neighbours leave.
    size_t leaving;        // inputs[0 .. leaving-1] leave unless kept
    const char* failure;   // null: failures are silent
};

// Has to stand above kTexts, which copies it: objects in one source file are initialised in order
// of definition. The texts are in the order in which the two neighbours are asked for.
const std::vector<std::string> kPrePost{"Select Pre Element", "Select Post Element"};

// The two local extrusion commands have the same texts and differ here in their id alone, so it is
// the inputs in kElementCases that show which of them ran.
const CommandTexts kTexts[] = {
    {cmd::GlueCrown, {"Select Coping Layer"}, "Glue Crown", true, "Glue Crown", "Glueing...", "Glued", 2, nullptr},
    {cmd::ConnectElements,
     {"Select Connector"},
     "Connect Elements",
     true,
     "Connect Elements",
     "Connecting...",
     "Connected",
     2,
     "Connecting elements failed!"},
    {cmd::AddClawRing,
     {"Select Element"},
     "Add Claw Ring",
     false,
     "Add Claw Ring",
     "Adding claw ring...",
     "Clawed",
     1,
     "Adding claw ring failed!"},
    {cmd::RemoveSelfIntersections,
     {},
     "Remove Self Intersections",
     true,
     "Remove Self Intersections",
     "Removing self intersections...",
     "Cleaned",
     1,
     "Removing self-intersection failed!"},
    {cmd::RecalcConnector,
     {},
     "Re-Calc Connector",
     true,
     "Re-Calc Connector",
     "Recalculating connector...",
     "Cleaned",
     1,
     "Recalculating connector failed!"},
    {cmd::AddCrown, {"Select Crown"}, "Add Crown", false, "Add Crown", "Adding crown...", "Added", 2, nullptr},
    {cmd::BuildCylinderConnector, kPrePost, "Build CylinderConnector", true, "Build CylinderConnector",
     "Building Cylinder Connector...", "Cylinder", 1, "Building Cylinder failed!"},
    {cmd::ConnectEntryCurves, kPrePost, "Connect Entry Curves", true, "Connect Entry Curves",
     "Connecting Entry Curves...", "Connected", 1, "Connecting Entry Curves failed!"},
    {cmd::LocalExtrusion, kPrePost, "Local Extrusion", true, "Local Extrusion", "Building Local Extrusion...",
     "Locally Extruded", 3, "Building Local Extrusion failed!"},
    {cmd::LocalExtrusionConnected, kPrePost, "Local Extrusion", true, "Local Extrusion", "Building Local Extrusion...",
     "Locally Extruded", 3, "Building Local Extrusion failed!"},
};

// Throws for an id without an entry, so a case added without its texts fails at once. The
// reference points into the static table and stays valid.
const CommandTexts& TextsOf(int id)
{
    for (const CommandTexts& t : kTexts)
        if (t.id == id)
            return t;
    throw std::out_of_range("no texts");
}

// One command run: the case to load, the slots to select and the expected outcome. The number of
// inputs has to be one more than the number of prompts for the command, as the first input is
// selected without a prompt.
struct ElementCase {
    int id;
    BridgeVariant variant;
    std::vector<Input> inputs;   // the first is the primary selection
    bool fails;
};

// Some failures come from the geometry: Add Claw Ring takes the same two inputs when touching and
// fails when they are separated, and Connect Entry Curves works on separated elements and fails on
// overlapping ones. Others come from the choice of inputs, such as Glue Crown with the connector
// in place of the cement.
const ElementCase kElementCases[] = {
    {cmd::GlueCrown, BridgeVariant::Touching, {Cement, Coping}, false},
    {cmd::GlueCrown, BridgeVariant::Touching, {Connector, Coping}, true},
    {cmd::ConnectElements, BridgeVariant::Touching, {BothUnits, Tube}, false},
    {cmd::ConnectElements, BridgeVariant::Touching, {Coping, Connector}, true},
    {cmd::AddClawRing, BridgeVariant::Touching, {Connector, Pontic}, false},
    {cmd::AddClawRing, BridgeVariant::Separated, {Connector, Pontic}, true},
    {cmd::RemoveSelfIntersections, BridgeVariant::Corrupt, {Connector}, false},
    {cmd::RecalcConnector, BridgeVariant::Separated, {Connector}, false},
    {cmd::AddCrown, BridgeVariant::Touching, {Pontic, Coping}, false},
    {cmd::BuildCylinderConnector, BridgeVariant::Separated, {Connector, Pontic, Coping}, false},
    {cmd::ConnectEntryCurves, BridgeVariant::Separated, {Connector, Pontic, Coping}, false},
    {cmd::ConnectEntryCurves, BridgeVariant::Overlapping, {Connector, Pontic, Coping}, true},
    {cmd::LocalExtrusion, BridgeVariant::Touching, {Tube, LeftUnit, RightUnit}, false},
    {cmd::LocalExtrusion, BridgeVariant::Touching, {Connector, Pontic, Coping}, true},
    {cmd::LocalExtrusionConnected, BridgeVariant::Touching, {Connector, Pontic, Coping}, false},
    {cmd::LocalExtrusionConnected, BridgeVariant::Separated, {Connector, Pontic, Coping}, true},
};

// Each command once per keep answer after a Cancel: Cancel changes nothing;
// the result replaces the first input with its name and display mode; the
// inputs the command takes leave unless kept, the others stay; Undo brings
// back exactly the document before. A failure shows its message and changes
// nothing but the empty undo step.
TEST_F(GlueCommandsTest, ElementCommandsReplaceTheirInputsAndUndo)
{
    // 16 cases with two keep answers give 32 passes, and a pass issues its command twice, first
    // cancelled and then confirmed.
    for (const ElementCase& ec : kElementCases) {
        const CommandTexts& c = TextsOf(ec.id);
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.caption) + (keep ? " kept" : "") + (ec.fails ? " failing" : ""));
            // Load needs an empty list, and the undo history is cleared so that a label from the
            // previous pass cannot show up where an empty one is expected.
            doc.GetObjects().DeleteAll();
            doc.m_Undo.Clear();
            Load(ec.variant);
            // Added for the cases that do not use the spheres too. With these extra meshes there
            // is more than one candidate for a request, so a chooser opens; a sole candidate would
            // be taken without one.
            AddTwoUnits();
            std::vector<CORVAObject*> primary{inputs[ec.inputs[0]]};
            const std::vector<Input> further(ec.inputs.begin() + 1, ec.inputs.end());
            const std::vector<CORVAObject*> before = Listed();
            tools.app.m_Settings.m_nKOD = keep ? 1 : 0;
            // Commands that do not follow the setting have to open unticked even when it is on:
            // Add Crown and Add Claw Ring expect false in both passes.
            const bool preset = c.presetFromSetting && keep;

            ExpectKeepDialog(c.caption, preset, keep, false);
            Run(c.id, primary, further, c.prompts);
            EXPECT_EQ(Listed(), before);
            EXPECT_EQ(UndoLabel(), "");
            EXPECT_FALSE(doc.m_Undo.IsStepOpen());

            ExpectKeepDialog(c.caption, preset, keep);
            if (ec.fails && c.failure)
                tools.services.ui.ExpectMessage(c.failure);
            // The recorded updates, texts, messages and log grow over the passes and include the
            // cancelled run, so their sizes are noted here and compared as differences.
            const int updates = views.updates;
            const size_t textsBefore = tools.services.status.Texts(0).size();
            const size_t messagesBefore = tools.services.ui.Messages().size();
            const size_t timedBefore = Occurrences(tools.LogText(), "Glueing: ");
            Run(c.id, primary, further, c.prompts);
            // Checked here and not left to TearDown, so that an unused answer stops the test at
            // the pass that caused it and is not consumed by the next one.
            ASSERT_TRUE(tools.services.ui.Done());
            EXPECT_GT(views.updates, updates);
            // Holds for failing cases as well: the step was begun, but with no change in it
            // UndoLabel stays empty further down.
            EXPECT_EQ(doc.m_Undo.GetStepLabel(), c.undoLabel);
            // Glue Crown times its routine, whether it succeeds or not.
            EXPECT_EQ(Occurrences(tools.LogText(), "Glueing: "), timedBefore + (ec.id == cmd::GlueCrown ? 1 : 0));
            const std::vector<std::string> texts = tools.services.status.Texts(0);
            // The choosers set texts of their own around the command's.
            const auto running = std::find(texts.begin() + static_cast<std::ptrdiff_t>(textsBefore), texts.end(),
                                           std::string(c.running));
            ASSERT_NE(running, texts.end());
            EXPECT_NE(std::find(running, texts.end(), std::string("Ready")), texts.end());
            EXPECT_EQ(texts.back(), "Ready");
            // A depth of 0 means that the wait cursor was taken back, on the failing path too.
            EXPECT_EQ(tools.services.status.WaitCursorDepth(), 0);
            if (ec.fails) {
                EXPECT_EQ(tools.services.ui.Messages().size(), messagesBefore + (c.failure ? 1 : 0));
                EXPECT_EQ(Listed(), before);
                EXPECT_EQ(UndoLabel(), "");
                continue;
            }
            const std::vector<CORVAObject*> added = Added(before);
            ASSERT_EQ(added.size(), 1u);
            auto* result = dynamic_cast<CObjTriMesh*>(added[0]);
            ASSERT_NE(result, nullptr);
            EXPECT_GT(result->GetNumTriangles(), 0);
            EXPECT_EQ(result->GetStatus(), c.result);
            // The first input may have left the document, but the undo step still holds it, so its
            // name and display mode can be read.
            EXPECT_EQ(result->GetName(), inputs[ec.inputs[0]]->GetName());
            EXPECT_EQ(result->GetDisplayMode(), inputs[ec.inputs[0]]->GetDisplayMode());
            // An input stays if it is kept or lies beyond the leaving count. For Add Claw Ring
            // without keeping, input 0 is gone and input 1 is still listed.
            for (size_t k = 0; k < ec.inputs.size(); ++k)
                EXPECT_EQ(IsListed(inputs[ec.inputs[k]]), keep || k >= c.leaving) << "input " << k;
            // Four loaded and four added meshes make 8; Glue Crown without keeping ends with 8 + 1
            // - 2 = 7.
            EXPECT_EQ(Listed().size(), before.size() + 1 - (keep ? 0 : c.leaving));

            EXPECT_EQ(UndoLabel(), c.undoLabel);
            doc.m_Undo.Undo();
            // Both lists are sorted by address, because Undo has to bring back the same objects
            // but may put them at other places in the list.
            std::vector<CORVAObject*> restored = Listed(), expected = before;
            std::sort(restored.begin(), restored.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(restored, expected);
        }
    }
}

// The connector commands that take the connector alone: every selected
// connector closed, a mesh that cannot be closed passed over silently; the
// refill asks its area in the one-value dialog, its box unticked.
TEST_F(GlueCommandsTest, CloseAndRefillWorkOnTheSelectedConnectors)
{
    Load(BridgeVariant::Corrupt);
    CObjTriMesh* connector = inputs[Connector];
    CObjTriMesh* coping = inputs[Coping];
    // The empty mesh is the input that cannot be closed: it has to stay in the document and must
    // not raise a message.
    AddMesh(Tube, CObjTriMesh(), "Empty");
    std::vector<CORVAObject*> before = Listed();
    tools.app.m_Settings.m_nKOD = 1;
    ExpectKeepDialog("Close Connector", true, false);
    Run(cmd::CloseConnector, {connector, inputs[Tube], coping});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Closing connector");
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
    std::vector<CORVAObject*> added = Added(before);
    ASSERT_FALSE(added.empty());
    for (CORVAObject* result : added)
        EXPECT_EQ(result->GetStatus(), "Closed");
    EXPECT_FALSE(IsListed(connector));
    EXPECT_TRUE(IsListed(inputs[Tube])) << "the empty mesh could not be closed";
    EXPECT_TRUE(tools.services.ui.Messages().empty());
    doc.m_Undo.Undo();
    EXPECT_TRUE(IsListed(connector));

    // Taken anew after the Undo, so that Added reports the result of the refill alone.
    before = Listed();
    tools.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Re-Fill Connector");
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Area Size:");
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm²          ");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 7.0f);
        // The setting is still 1 from the first half of the test, so an unticked box shows that
        // this dialog does not follow it.
        EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
        m.SetFloat(dlg::SingleParamValue, 4.0);
        return true;
    });
    Run(cmd::RefillConnector, {connector, coping});
    // The refill shares its undo label and the result status with the command that recalculates
    // the connector, so it is the dialog title that tells the two apart.
    EXPECT_EQ(UndoLabel(), "Re-Calc Connector");
    added = Added(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetStatus(), "Cleaned");
    EXPECT_FALSE(IsListed(connector));
    EXPECT_TRUE(IsListed(coping)) << "only the first selected object is taken";
    doc.m_Undo.Undo();
    EXPECT_TRUE(IsListed(connector));
    EXPECT_EQ(Added(before).size(), 0u);
}

// Self-intersections: a count message per mesh and a blue cloud of the
// crossings beside a mesh that has any; nothing added for a clean one.
TEST_F(GlueCommandsTest, CheckIntersectionsReportsEachMesh)
{
    Load(BridgeVariant::Corrupt);
    CObjTriMesh* connector = inputs[Connector];
    CObjTriMesh* coping = inputs[Coping];
    CObjPtCloud probe;
    // The expected number is found on a copy, so that the search here cannot alter the mesh that
    // the command is going to check.
    CObjTriMesh copy(*connector);
    const int crossings = CORVAMeshFunc().FindSelfIntersections(copy, &probe);
    // Fatal when there are none, as the checks on the message and the cloud need a mesh that
    // really crosses itself.
    ASSERT_GT(crossings, 0);
    const std::vector<CORVAObject*> before = Listed();
    // The names are made of the name given to the loader, the place in the file and the kind of
    // element. The messages are expected in selection order, the coping before the connector.
    tools.services.ui.ExpectMessage("case_1_Coping: 0 self intersections");
    tools.services.ui.ExpectMessage("case_3_Connector: " + std::to_string(crossings) + " self intersections");
    Run(cmd::CheckSelfIntersections, {coping, connector});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Self Intersection");
    const std::vector<std::string> texts = tools.services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Checking for self intersections..."), texts.end());
    EXPECT_EQ(texts.back(), "Ready");
    const std::vector<CORVAObject*> added = Added(before);
    ASSERT_EQ(added.size(), 1u);
    auto* cloud = dynamic_cast<CObjPtCloud*>(added[0]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetNumPoints(), crossings);
    EXPECT_EQ(cloud->GetStatus(), "SI points");
    EXPECT_EQ(cloud->GetName(), "case_3_Connector");
    EXPECT_EQ(cloud->GetColor(), 255u);
    EXPECT_FLOAT_EQ(cloud->GetPointSize(), 3.0f);
    EXPECT_TRUE(IsListed(connector) && IsListed(coping));
    doc.m_Undo.Undo();
    EXPECT_EQ(Listed().size(), before.size());
}

// A mesh whose triangles name vertices it does not have cannot be searched:
// the check says so instead of calling it clean.
TEST_F(GlueCommandsTest, CheckIntersectionsDoesNotPassAMeshItCouldNotSearch)
{
    CObjTriMesh broken = orvena::test::MakeIcosphere(1);
    // With n points the valid indices end at n - 1, so n + 5 names no vertex.
    broken.m_vTriangles.emplace_back(0, 1, broken.GetNumPoints() + 5);
    AddMesh(Tube, broken, "Broken");
    tools.services.ui.ExpectMessage("Broken: checking for self intersections failed");
    Run(cmd::CheckSelfIntersections, {inputs[Tube]});
    // Just the mesh itself is listed: a search that failed adds no cloud.
    EXPECT_EQ(Listed().size(), 1u);
}

// Crossings between elements: nothing with one mesh (not even the view
// update); the pairs (1,2), (1,3), (2,3) in selection order, each cloud
// beside the first of its pair; no message.
TEST_F(GlueCommandsTest, IntersectionPointsPairTheSelectedMeshesInOrder)
{
    Load(BridgeVariant::Touching);
    CObjTriMesh* a = inputs[Coping];
    CObjTriMesh* b = inputs[Pontic];
    CObjTriMesh* c = inputs[Connector];
    std::vector<CORVAObject*> before = Listed();
    const int updates = views.updates;
    Run(cmd::CheckMutualIntersections, {a});
    EXPECT_EQ(views.updates, updates);
    EXPECT_EQ(Listed(), before);
    EXPECT_FALSE(doc.m_Undo.IsStepOpen());

    // Runs the same search on copies. The test therefore checks pairing, naming and order of the
    // clouds against the routine's own counts and does not judge the counts themselves.
    auto count = [](CObjTriMesh& x, CObjTriMesh& y) {
        CObjTriMesh cx(x), cy(y);
        CObjPtCloud cloud;
        return CTovak_GlueTool().FindMutualIntersections(cx, cy, &cloud);
    };
    struct Pair {
        CObjTriMesh* first;
        int points;
    };
    std::vector<Pair> expected;
    // A pair without crossings gets no cloud and is left out here as well, so that expected[k] and
    // added[k] belong to the same pair.
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{a, c}, std::pair{b, c}})
        if (const int n = count(*x, *y); n > 0)
            expected.push_back({x, n});
    // With fewer than two clouds their order could not be checked.
    ASSERT_GE(expected.size(), 2u);
    Run(cmd::CheckMutualIntersections, {a, b, c});
    // The view is updated once for the command, not once for each pair.
    EXPECT_EQ(views.updates, updates + 1);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Self intersection");
    const std::vector<CORVAObject*> added = Added(before);
    ASSERT_EQ(added.size(), expected.size());
    for (size_t k = 0; k < added.size(); ++k) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(added[k]);
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetName(), expected[k].first->GetName());
        EXPECT_EQ(cloud->GetNumPoints(), expected[k].points);
        EXPECT_EQ(cloud->GetStatus(), "SI points");
        EXPECT_EQ(cloud->GetColor(), 255u);
    }
    EXPECT_TRUE(tools.services.ui.Messages().empty());
    EXPECT_TRUE(IsListed(a) && IsListed(b) && IsListed(c));
}

// Intersection curves: one closed polyline "Cloud <i>" per curve, numbered
// from 0 in every run; the inputs stay. A failing intersection shows its
// message and adds nothing.
TEST_F(GlueCommandsTest, IntersectionCurvesAddOneNumberedPolylinePerCurve)
{
    Load(BridgeVariant::Touching);
    for (int run = 0; run < 2; ++run) {
        // Taken inside the loop, so the second run counts its own curve alone. "Cloud 0" from the
        // first run is still listed then, and the new curve is named "Cloud 0" again.
        const std::vector<CORVAObject*> before = Listed();
        Run(cmd::IntersectionCurves, {inputs[Pontic]}, {Coping}, {"Select Mesh 2"});
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Intersection Curves");
        EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
        const std::vector<CORVAObject*> added = Added(before);
        ASSERT_EQ(added.size(), 1u);
        auto* curve = dynamic_cast<CObjPtCloud*>(added[0]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetName(), "Cloud 0");
        EXPECT_EQ(curve->GetStatus(), "Intersected");
        EXPECT_EQ(curve->GetDisplayMode(), dispPolyline);
        EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
        EXPECT_GT(curve->GetNumPoints(), 2);
        EXPECT_TRUE(IsListed(inputs[Pontic]) && IsListed(inputs[Coping]));
    }

    // A tube through a ball crosses it in two loops.
    doc.GetObjects().DeleteAll();
    // The tube runs from x = -10 to x = 10, far beyond the ball on both sides, so neither of its
    // ends lies inside and both crossings are closed loops.
    const float from[3] = {-10.0f, 0.0f, 0.0f}, to[3] = {10.0f, 0.0f, 0.0f};
    CObjTriMesh tube;
    orvena::test::MeshElement(orvena::test::MakeConnectorTube(from, to, 1.0f, 16, 20), tube);
    AddMesh(Tube, tube, "Tube");
    AddMesh(LeftUnit, orvena::test::MakeIcosphere(3, 3.0f, 0.3f, 0.1f, 0.2f), "Ball");
    // No further selection is passed: the ball is the one other mesh in the document and is taken
    // without a chooser.
    Run(cmd::IntersectionCurves, {inputs[Tube]});
    std::vector<std::string> names;
    for (CORVAObject* o : Listed())
        if (dynamic_cast<CObjPtCloud*>(o)) {
            names.push_back(o->GetName());
            EXPECT_NE(dynamic_cast<CObjPtCloud*>(o)->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"Cloud 0", "Cloud 1"}));

    doc.GetObjects().DeleteAll();
    // The overlapping variant provides a pair on which the intersection fails; Connect Entry
    // Curves is expected to fail on this variant too.
    Load(BridgeVariant::Overlapping);
    const std::vector<CORVAObject*> before = Listed();
    tools.services.ui.ExpectMessage("Intersection failed!");
    Run(cmd::IntersectionCurves, {inputs[Connector]}, {Coping}, {"Select Mesh 2"});
    EXPECT_EQ(Listed(), before);
}

// Add Crown logs the area inside the union's curves: 0 for units that do not
// touch, and the united mesh is added all the same.
TEST_F(GlueCommandsTest, AddCrownOfUnitsApartLogsNoAreaAndAddsTheUnion)
{
    Load(BridgeVariant::Separated);
    // Counted before the run, since both inputs leave the document. Units that do not touch lose
    // no triangles in the union, so the result has exactly the sum.
    const int triangles = inputs[Pontic]->GetNumTriangles() + inputs[Coping]->GetNumTriangles();
    const std::vector<CORVAObject*> before = Listed();
    ExpectKeepDialog("Add Crown", false, false);
    Run(cmd::AddCrown, {inputs[Pontic]}, {Coping}, {"Select Crown"});
    EXPECT_NE(tools.LogText().find("Area = 0.000000 mm²\n"), std::string::npos) << tools.LogText();
    const std::vector<CORVAObject*> added = Added(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(added[0])->GetNumTriangles(), triangles);
    EXPECT_EQ(added[0]->GetStatus(), "Added");
    EXPECT_FALSE(IsListed(inputs[Pontic]) || IsListed(inputs[Coping]));
    // The window is retitled for an empty union; here the union has triangles, so the title must
    // stay untouched.
    EXPECT_TRUE(views.title.empty());
}

// A union with nothing in it is not added: the main window is retitled and
// the inputs leave as with any result (unless kept); Undo brings them back.
TEST_F(GlueCommandsTest, AddCrownWithAnEmptyUnionRetitlesTheWindow)
{
    for (const bool keep : {false, true}) {
        doc.GetObjects().DeleteAll();
        doc.m_Undo.Clear();
        // Cleared for each pass, so that the title checked below comes from this run.
        views.title.clear();
        AddMesh(LeftUnit, CObjTriMesh(), "Bridge");
        AddMesh(RightUnit, CObjTriMesh(), "Crown");
        ExpectKeepDialog("Add Crown", false, keep);
        // The only other mesh is taken at once, without a chooser.
        Run(cmd::AddCrown, {inputs[LeftUnit]});
        EXPECT_EQ(doc.m_Selection2, std::vector<CORVAObject*>{inputs[RightUnit]});
        EXPECT_EQ(views.title, "untitled - Orvena");
        // No result is added in either pass, so the count is that of the inputs alone: both when
        // kept, none otherwise.
        EXPECT_EQ(Listed().size(), keep ? 2u : 0u);
        EXPECT_TRUE(tools.services.ui.Messages().empty());
        if (!keep) {
            EXPECT_EQ(UndoLabel(), "Add Crown");
            doc.m_Undo.Undo();
            EXPECT_EQ(Listed().size(), 2u);
        }
    }
}

// The post element is asked among the meshes that are neither the connector
// nor the pre element; with no such mesh nothing runs.
TEST_F(GlueCommandsTest, PostElementRequestWithoutCandidateRunsNothing)
{
    AddMesh(LeftUnit, orvena::test::MakeIcosphere(1), "Connector");
    AddMesh(RightUnit, orvena::test::MakeIcosphere(1, 1.0f, 5.0f), "Pre");
    Run(cmd::BuildCylinderConnector, {inputs[LeftUnit]});
    // The one other mesh is chosen at once, and the post request finds nothing.
    EXPECT_EQ(doc.m_nSelectionSlot, 2);
    // The choice of the pre element is kept although the command did not run, with two of the
    // three needed selections filled.
    EXPECT_EQ(doc.m_Selection2, std::vector<CORVAObject*>{inputs[RightUnit]});
    EXPECT_EQ(Listed().size(), 2u);
    // No step may be open, as the command body, which would begin one, was not reached.
    EXPECT_FALSE(doc.m_Undo.IsStepOpen());
}

}   // namespace
