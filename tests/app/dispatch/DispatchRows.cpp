/*
 * Drives one running program through a suite of dispatch tests and gives them their fixtures,
 * scripted answers and checks. The program is started once for the suite, with a forwarding UI in
 * front of it and a view set that records updates between the document and the main frame. A row
 * scripts its answers, stores its selections, dispatches a command and then reads the objects, the
 * open tool, the undo state and the view hints. Rows share the document and the application, so
 * each has to begin with a cleaned document and end with a check that its script was used up.
 */
#include "app/dispatch/DispatchRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/AppTestSupport.h"
#include "app/CMainFrame.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "resources/CommandIds.h"
#include "support/CtFixtures.h"
#include "support/MeshShapes.h"

namespace orvena::test::dispatch {

namespace {

using orvena::platform::DialogModel;
using orvena::platform::FileDialogRequest;
using orvena::platform::IOutputWindow;
using orvena::platform::IOutputWindowOwner;
using orvena::platform::MsgButtons;
using orvena::platform::MsgIcon;
using orvena::platform::MsgResult;
using orvena::platform::ObjectSelectionRequest;
using orvena::platform::testing::ScriptedUi;

// The map is built on first use, so entries may be made at any time, even while other static
// objects are still being initialised. One id can carry several file names.
std::map<int, std::vector<std::string>>& Coverage()
{
    static std::map<int, std::vector<std::string>> coverage;
    return coverage;
}

// The program keeps the UI it was started with; each row gets a fresh
// scripted one behind this.
class RowUi final : public orvena::platform::IUi {
public:
    // There has to be at least one row. The suite therefore adds the first before the program
    // starts, since the program may already show a message while starting.
    ScriptedUi& Current() { return *m_rows.back(); }
    // The UIs of earlier rows stay alive: an output window a tool opened
    // may outlive its row.
    void NextRow() { m_rows.push_back(std::make_unique<ScriptedUi>()); }
    // Once the program is gone: the rows' UIs go while the suite still runs.
    void Clear() { m_rows.clear(); }

    // This and the calls below go to the newest row's script. The program keeps one UI pointer
    // throughout while the answers behind it change.
    MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon) override
    {
        return Current().Message(text, buttons, icon);
    }
    using IUi::Message;
    std::optional<MsgResult> Ask(const std::string& text, MsgButtons buttons) override
    {
        return Current().Ask(text, buttons);
    }
    bool RunDialog(DialogModel& model) override { return Current().RunDialog(model); }
    IOutputWindow* OpenOutputWindow(IOutputWindowOwner* owner) override { return Current().OpenOutputWindow(owner); }
    bool OpenFiles(const FileDialogRequest& request, std::vector<std::filesystem::path>& paths) override
    {
        return Current().OpenFiles(request, paths);
    }
    bool SaveFile(const FileDialogRequest& request, std::filesystem::path& path) override
    {
        return Current().SaveFile(request, path);
    }
    bool ChooseObjects(const ObjectSelectionRequest& request, std::vector<int>& ids) override
    {
        return Current().ChooseObjects(request, ids);
    }
    bool ChooseColor(uint32_t& color) override { return Current().ChooseColor(color); }
    bool OpenFileUrl(const std::filesystem::path& file) override { return Current().OpenFileUrl(file); }

private:
    // Held by pointer so that a script keeps its address when the vector grows. References to it
    // and windows opened through it depend on that.
    std::vector<std::unique_ptr<ScriptedUi>> m_rows;
};

// The main frame as the document's view set, counting the updates.
class CountingViews final : public CORVAViewSet {
public:
    // The frame is borrowed and has to outlive this object.
    explicit CountingViews(CMainFrame* frame) : m_frame(frame) {}

    // The hint is noted before it is passed on, so an update that the frame sets off in turn comes
    // after it in the list. Updates called on the frame directly do not come through here and are
    // not counted.
    void UpdateAllViews(int hint) override
    {
        hints.push_back(hint);
        m_frame->UpdateAllViews(hint);
    }
    // From here on the calls pass straight through to the frame, so the document behaves as it
    // does without the counter.
    void RedrawOverlays() override { m_frame->RedrawOverlays(); }
    CORVAView* GetActiveView() override { return m_frame->GetActiveView(); }
    void ResetActiveView() override { m_frame->ResetActiveView(); }
    void SetInteractionElement(CORVAInteractionElement* element) override { m_frame->SetInteractionElement(element); }
    void SetSelectedObjects(const std::vector<uint32_t>& ids) override { m_frame->SetSelectedObjects(ids); }
    void SetHiddenObject(int id) override { m_frame->SetHiddenObject(id); }
    bool CanCloseCurrentTool() override { return m_frame->CanCloseCurrentTool(); }
    void CloseCurrentTool() override { m_frame->CloseCurrentTool(); }
    void SetFrameTitle(const std::string& title) override { m_frame->SetFrameTitle(title); }
    void SetModellingMode(int mode) override { m_frame->SetModellingMode(mode); }

    // In the order of the calls, since the last clearing.
    std::vector<int> hints;

private:
    CMainFrame* m_frame;
};

// The parts refer to one another: the program holds the address of ui, views holds the frame, and
// the document holds views. TearDownTestSuite undoes these links in a fixed order.
struct Program {
    RowUi ui;
    std::unique_ptr<RunningApp> running;
    std::unique_ptr<CountingViews> views;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
};

Program& TheProgram()
{
    static Program program;
    return program;
}

// Points on every triangle of the mesh at the barycentric grid of `n`
// steps, each with its triangle's unit normal.
CObjPtCloud SampleWithNormals(const CObjTriMesh& mesh, int n)
{
    CObjPtCloud cloud;
    // A triangle gives (n - 1)(n - 2) / 2 points: 3 for n = 4, 21 for n = 8 and none below 3.
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // The cross product of the two edges from the first corner, so the direction of the normal
        // follows the order of the triangle's corners.
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A triangle without area has no normal, and dividing by its length of zero would put
        // invalid numbers into the cloud.
        if (length <= 0.0f)
            continue;
        nx /= length;
        ny /= length;
        nz /= length;
        // Interior grid points only, so that neighbouring triangles share none.
        for (int i = 1; i < n; ++i)
            for (int j = 1; i + j < n; ++j) {
                // The two weights are fractions of the edges from the first corner. For n = 4 the
                // pairs (i, j) are (1,1), (1,2) and (2,1), so the first point lies a quarter of
                // the way along both edges. Their sum stays below 1, which keeps each point inside
                // the triangle.
                const float s = static_cast<float>(i) / static_cast<float>(n);
                const float r = static_cast<float>(j) / static_cast<float>(n);
                CORVAPt p;
                p.x = a.x + s * ux + r * vx;
                p.y = a.y + s * uy + r * vy;
                p.z = a.z + s * uz + r * vz;
                p.nx = nx;
                p.ny = ny;
                p.nz = nz;
                cloud.AddPoint(p);
            }
    }
    // The normals were written point by point, so the cloud has to be told that it has them.
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

// Mesh and cloud fixtures are both made from these two functions, so the cloud of a shape lies on
// the surface of its mesh.
CObjTriMesh CubeMesh() { return MakeCube(10.0f); }
CObjTriMesh SphereMesh() { return Transformed(MakeSphere(11, 15, 1.0f), 5.0f, 20.0f, 0.0f, 5.0f); }

}   // namespace

// Files are appended, so several tests may cover one id. The result is there so that the call can
// initialise a variable outside any function.
bool CoverIds(const char* file, std::initializer_list<int> ids)
{
    for (int id : ids)
        Coverage()[id].emplace_back(file);
    return true;
}

const std::map<int, std::vector<std::string>>& CoveredIds() { return Coverage(); }

// The two fatal checks end this function alone, so a caller that goes through a table still
// compares its other rows.
void ExpectRecord(const std::string& table, const RecordRow& row)
{
    const orvena::document::CommandCase* record = CORVADispatcher::Record(row.id);
    ASSERT_NE(record, nullptr) << "command " << row.id << " is not bound";
    // Puts the command and the member's name into each failure text, since the compared values
    // alone would not tell which row is wrong.
    const auto field = [&row](const char* name) { return testing::Message() << "command " << row.id << ": " << name; };
    EXPECT_EQ(record->id, row.id) << field("id");
    EXPECT_EQ(record->table, table) << field("table");
    EXPECT_EQ(record->pattern, row.pattern) << field("pattern");
    EXPECT_EQ(record->call, row.call) << field("call");
    EXPECT_EQ(record->ending, row.ending) << field("ending");
    EXPECT_EQ(record->toolTemplate, row.toolTemplate) << field("toolTemplate");
    EXPECT_EQ(record->needs, orvena::document::CaseNeeds::Selections) << field("needs");
    // Fatal because the loop uses one index for both lists.
    ASSERT_EQ(record->requests.size(), row.requests.size()) << field("number of requests");
    for (size_t i = 0; i < row.requests.size(); ++i) {
        const orvena::document::CaseRequest& got = record->requests[i];
        const orvena::document::CaseRequest& want = row.requests[i];
        // Requests are numbered from 1 in the text, so a wrong prompt at index 1 is reported as
        // "request 2 prompt".
        const auto requestField = [&](const char* name) { return field("request ") << i + 1 << " " << name; };
        EXPECT_EQ(got.atStage, want.atStage) << requestField("atStage");
        EXPECT_EQ(got.prompt, want.prompt) << requestField("prompt");
        EXPECT_EQ(got.kinds, want.kinds) << requestField("kinds");
        EXPECT_EQ(got.mode, want.mode) << requestField("mode");
        EXPECT_EQ(got.leaveOut, want.leaveOut) << requestField("leaveOut");
    }
}

void ExpectTableRecords(const std::string& table, const std::vector<RecordRow>& rows)
{
    std::vector<int> ids;
    for (const RecordRow& row : rows) {
        ids.push_back(row.id);
        ExpectRecord(table, row);
    }
    // The table's ids are compared as a sorted list, so the rows may stand in any order. An id
    // that is missing, added or given twice makes the lists differ.
    std::sort(ids.begin(), ids.end());
    const orvena::document::cases::CaseTable* listed = orvena::document::cases::FindCaseTable(table);
    ASSERT_NE(listed, nullptr) << "no table \"" << table << "\"";
    EXPECT_EQ(listed->ids, ids) << "the ids of table \"" << table << "\"";
    // The bindings of the whole table are checked together, and what is found is printed with the
    // failure.
    const std::vector<std::string> problems = CORVADispatcher::CheckBindings(ids);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

// The test framework finds this function by the argument's type and prints the id in place of the
// row's bytes.
void PrintTo(const ScanCallRow& row, std::ostream* out) { *out << row.id; }

// The first script has to exist before the program starts with the UI. The document and the frame
// are taken only after a successful start, and then the counter takes the frame's place as the
// document's view set.
void DispatchRows::SetUpTestSuite()
{
    Program& p = TheProgram();
    ResetSettings();
    p.ui.NextRow();
    p.running = StartApp({}, &p.ui);
    ASSERT_TRUE(p.running->started);
    p.doc = p.running->app->GetDocument();
    p.frame = p.running->app->GetMainFrame();
    p.views = std::make_unique<CountingViews>(p.frame);
    p.doc->SetViewSet(p.views.get());
}

// The document gets the frame back as its view set first, because it may still update its views
// while the program shuts down and the counter is about to go. The program ends before the counter
// and the scripts it refers to. The document is null when the start failed.
void DispatchRows::TearDownTestSuite()
{
    Program& p = TheProgram();
    if (p.doc)
        p.doc->SetViewSet(p.frame);
    p.running.reset();
    p.views.reset();
    p.ui.Clear();
    p.doc = nullptr;
    p.frame = nullptr;
    Settle(20);
}

void DispatchRows::SetUp()
{
    // A fatal failure here makes the framework skip the test's body, which could not work without
    // the program.
    ASSERT_TRUE(TheProgram().running && TheProgram().running->started) << "the program did not start";
    CleanDocument();
}

// Gives a loop inside one test the same separation that two tests have: the finished row is
// checked and closed, and the document is cleaned for the next. Object pointers from before are
// not to be used afterwards.
void DispatchRows::NextRow()
{
    EndRow();
    CleanDocument();
}

void DispatchRows::CleanDocument()
{
    Program& p = TheProgram();
    // A tool may still work on objects of the document, so it is closed before the document is
    // reset.
    CloseTool();
    p.ui.NextRow();
    CORVADoc& doc = *p.doc;
    doc.ResetForNewOrder();
    doc.m_Undo.Clear();
    // These members keep the state of a running command. Without resetting them a row would begin
    // busy, or at the stage where the row before stopped.
    doc.m_nBusy = 0;
    doc.m_nCommandId = -1;
    doc.m_nSelectionSlot = 0;
    doc.ClearSelections();
    doc.m_SelectionIds1.clear();
    doc.m_SelectionIds2.clear();
    doc.m_SelectionIds3.clear();
    // Cleaning may update the views as well. The count is cleared last, so the row starts at zero.
    Settle(1);
    ClearViewUpdates();
}

void DispatchRows::TearDown() { EndRow(); }

void DispatchRows::EndRow()
{
    // The script is checked before the tool is closed, so an answer that would be used up only by
    // closing still counts as one that did not come. The checks are not fatal, so the tool is
    // closed in any case.
    ScriptedUi& ui = Ui();
    EXPECT_TRUE(ui.Done()) << "a scripted message or dialog did not come";
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_TRUE(ui.ChoicesDone());
    CloseTool();
    // Whatever the row left in its script stays with it.
    TheProgram().ui.NextRow();
}

CORVADoc& DispatchRows::Doc() { return *TheProgram().doc; }
CMainFrame& DispatchRows::Frame() { return *TheProgram().frame; }

CORVAObject* DispatchRows::AddObject(CORVAObject* object, const std::string& name)
{
    // Name and bounding box are set before the document receives the object. The same pointer is
    // returned, which is why the callers may cast it back to the type they created.
    object->SetName(name);
    object->ComputeBoundingBox();
    Doc().AddObject(nullptr, object, 1);
    return object;
}

CObjTriMesh* DispatchRows::AddMesh(CObjTriMesh mesh, const std::string& name)
{
    return static_cast<CObjTriMesh*>(AddObject(new CObjTriMesh(std::move(mesh)), name));
}

// Lets a table row name its fixtures as plain values and have them made when the row runs. The
// null at the end is reached only by a value outside the enumeration.
CORVAObject* DispatchRows::Add(Fixture fixture)
{
    switch (fixture) {
    case Fixture::Cube:
        return AddCube();
    case Fixture::Sphere:
        return AddSphere();
    case Fixture::CubeCloud:
        return AddCubeCloud();
    case Fixture::SphereCloud:
        return AddSphereCloud();
    case Fixture::Outline:
        return AddClosedPolyline();
    }
    return nullptr;
}

CObjTriMesh* DispatchRows::AddCube(const std::string& name)
{
    return static_cast<CObjTriMesh*>(AddObject(new CObjTriMesh(CubeMesh()), name));
}

CObjTriMesh* DispatchRows::AddSphere(const std::string& name)
{
    return static_cast<CObjTriMesh*>(AddObject(new CObjTriMesh(SphereMesh()), name));
}

CObjPtCloud* DispatchRows::AddCubeCloud(const std::string& name)
{
    return static_cast<CObjPtCloud*>(AddObject(new CObjPtCloud(SampleWithNormals(CubeMesh(), 8)), name));
}

CObjPtCloud* DispatchRows::AddSphereCloud(const std::string& name)
{
    return static_cast<CObjPtCloud*>(AddObject(new CObjPtCloud(SampleWithNormals(SphereMesh(), 4)), name));
}

CObjPointCloud* DispatchRows::AddIndexedCloud(const std::string& name)
{
    // The same points as in AddSphereCloud, but only the coordinates are taken over. The normals
    // of the samples are dropped.
    const CObjPtCloud samples = SampleWithNormals(SphereMesh(), 4);
    auto* cloud = new CObjPointCloud(0, 1);
    for (const CORVAPt& p : samples.m_vPoints)
        cloud->AddNewPoint(p.x, p.y, p.z);
    return static_cast<CObjPointCloud*>(AddObject(cloud, name));
}

CObjPtCloud* DispatchRows::AddClosedPolyline(const std::string& name)
{
    auto* line = new CObjPtCloud();
    constexpr int count = 64;
    // The points lie on a circle of radius 5, with a step of 360 / 64 = 5.625 degrees. Point 16 is
    // a quarter turn on, at about (0, 5), and the last one stops a step short of the first.
    for (int i = 0; i < count; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        CORVAPt p;
        p.x = 5.0f * std::cos(t);
        p.y = 5.0f * std::sin(t);
        line->AddPoint(p);
    }
    // The flag closes the line, so the first point is not repeated at the end. It is added to the
    // flags already set.
    line->m_cDrawFlags = static_cast<uint8_t>(line->m_cDrawFlags | CObjPtCloud::drawClosed);
    line->SetDisplayMode(dispPolyline);
    return static_cast<CObjPtCloud*>(AddObject(line, name));
}

// The planes are perpendicular and meet in the line x = 10, z = 0. The entries of the returned
// list are evaluated from left to right, so "Plane 1" also comes before "Plane 2" in the document.
std::vector<CObjPlane*> DispatchRows::AddTwoPlanes()
{
    auto* bottom = new CObjPlane(0);
    bottom->SetCenter(5.0f, 5.0f, 0.0f);
    bottom->SetNormal(0.0f, 0.0f, 1.0f);
    bottom->SetDir1Length(20.0f);
    bottom->SetDir2Length(20.0f);
    auto* side = new CObjPlane(0);
    side->SetCenter(10.0f, 5.0f, 5.0f);
    side->SetNormal(1.0f, 0.0f, 0.0f);
    side->SetDir1Length(20.0f);
    side->SetDir2Length(20.0f);
    return {static_cast<CObjPlane*>(AddObject(bottom, "Plane 1")), static_cast<CObjPlane*>(AddObject(side, "Plane 2"))};
}

CObjCylinder* DispatchRows::AddCylinder(const std::string& name)
{
    // It stands on the origin, 10 high along z and with a radius of 3.
    auto* cylinder = new CObjCylinder(0);
    cylinder->SetBaseCenter(0.0f, 0.0f, 0.0f);
    cylinder->SetTopCenter(0.0f, 0.0f, 10.0f);
    cylinder->SetRadius(3.0f);
    return static_cast<CObjCylinder*>(AddObject(cylinder, name));
}

CObjCTImageStack* DispatchRows::AddCtStack(const std::string& name)
{
    // The stack is written to a file and read back by the program's own loader. When either step
    // fails, the failure is recorded and null returned, so a caller has to check the result before
    // using it.
    const auto path = HomeFolder() / "dispatch-rows-stack.rek";
    const CtVolumeSpec spec{8, 8, 4, 2, 500.0f, 500.0f};
    if (!WriteRekSphere(path, spec, 1.2, 0.1, 0.9)) {
        ADD_FAILURE() << "cannot write " << path;
        return nullptr;
    }
    auto stack = std::make_unique<CObjCTImageStack>();
    if (stack->LoadVolumeFile(path.string()) != 0) {
        ADD_FAILURE() << "cannot load " << path;
        return nullptr;
    }
    // The pointer is released only here, so a stack that did not load is deleted on the way out.
    return static_cast<CObjCTImageStack*>(AddObject(stack.release(), name));
}

// StoreSelection writes to the selection of the document's current slot, so the slot is set to the
// wanted stage for the call and then put back. At slot 0, Select(2, ...) fills the second
// selection and leaves the slot at 0.
void DispatchRows::Select(int stage, const std::vector<CORVAObject*>& objects)
{
    CORVADoc& doc = Doc();
    const int before = doc.m_nSelectionSlot;
    doc.m_nSelectionSlot = stage;
    doc.StoreSelection(objects);
    doc.m_nSelectionSlot = before;
}

bool DispatchRows::Dispatch(int id, int stage)
{
    CORVADoc& doc = Doc();
    // Id and stage are set as if the command had reached that stage by itself. Neither is
    // restored, so a check can read afterwards which stage the dispatch stored.
    doc.m_nCommandId = id;
    doc.m_nSelectionSlot = stage;
    const bool ran = CORVADispatcher::Dispatch(doc);
    Settle(1);
    return ran;
}

bool DispatchRows::ConfirmSelection(const std::vector<CORVAObject*>& chosen)
{
    // Answers the open selection dialog as a user would, through its list. False means that there
    // is no such dialog or that an object is not offered, and in the second case the dialog stays
    // open.
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
    if (!dialog || !dialog->GetWindow())
        return false;
    CToolWindow& window = *dialog->GetWindow();
    const int list = CObjectSelectionDlg::IDC_LIST;
    for (CORVAObject* object : chosen) {
        int found = -1;
        // List entries are matched by the object's id. The names would not do, since a mesh and
        // its border can share one.
        for (int i = 0; i < window.GetItemCount(list) && found < 0; ++i)
            if (window.GetItemData(list, i) == object->GetId())
                found = i;
        if (found < 0)
            return false;
        // The dialog for several objects marks entries one by one, while the other has a single
        // current entry.
        if (dialog->GetTemplateId() == CObjectSelectionDlg::IDD)
            window.SetItemSelected(list, found, true);
        else
            window.SetCurrentItem(list, found);
    }
    dialog->OnOK();
    Settle(1);
    return true;
}

bool DispatchRows::CancelSelection()
{
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
    if (!dialog)
        return false;
    dialog->OnCancel();
    Settle(1);
    return true;
}

bool DispatchRows::Undo()
{
    // Goes through the frame's undo command and not straight to the document's undo, so the
    // command's own path is covered.
    const bool done = Frame().ExecuteCommand(orvena::cmd::ID_EDIT_UNDO);
    Settle(1);
    return done;
}

void DispatchRows::ExpectRequest(const std::string& prompt, const std::vector<CORVAObject*>& offered, int nextStage,
                                 int dialog)
{
    // The cast accepts the dialog for one object as well as that for several. The template id then
    // tells which was opened.
    auto* chooser = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
    ASSERT_NE(chooser, nullptr) << "no selection dialog for \"" << prompt << "\"";
    EXPECT_EQ(CurrentToolTemplate(), dialog);
    EXPECT_EQ(chooser->title, prompt);
    EXPECT_EQ(chooser->candidates, offered);
    EXPECT_EQ(Doc().m_nSelectionSlot, nextStage);
    // The count is read before the dialog is cancelled, so it belongs to the dispatch alone.
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_TRUE(CancelSelection());
}

void DispatchRows::ExpectOffers(int id, const std::vector<CORVAObject*>& first, const std::string& prompt, int mode,
                                const std::vector<CORVAObject*>& offered)
{
    SCOPED_TRACE(testing::Message() << id << " asking for \"" << prompt << "\"");
    ClearViewUpdates();
    const std::vector<CORVAObject*> before = Objects();
    Select(1, first);
    EXPECT_TRUE(Dispatch(id));
    EXPECT_EQ(Doc().m_nCommandId, id);
    // The first request is asked at stage 1, so stage 2 must be stored. Mode 1 means the dialog
    // for a single choice.
    ExpectRequest(prompt, offered, 2, mode == 1 ? CObjectSelectionSinDlg::IDD : CObjectSelectionDlg::IDD);
    EXPECT_EQ(Objects(), before);
    // Checked once more because ExpectRequest has cancelled the dialog by now: cancelling must not
    // update the views either.
    EXPECT_EQ(ViewUpdates(), 0);
}

void DispatchRows::ExpectNothingOffered(int id, int stage)
{
    const std::vector<CORVAObject*> before = Objects();
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(id, stage));
    EXPECT_EQ(CurrentTool(), nullptr);
    // A request that opens its dialog stores the following stage. Here the stage must be the one
    // passed in.
    EXPECT_EQ(Doc().m_nSelectionSlot, stage);
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(Objects(), before);
}

CObjectSelectionDlg* DispatchRows::Chooser() const { return dynamic_cast<CObjectSelectionDlg*>(CurrentTool()); }

void DispatchRows::ExpectCancelledCallChangesNothing(const ScanCallRow& row)
{
    std::vector<CORVAObject*> scans;
    for (const Fixture fixture : row.scans)
        scans.push_back(Add(fixture));
    // The fixtures are the whole content of the clean document, so comparing the object list with
    // them later shows additions, losses and changes of order.
    Select(1, scans);
    AnswerCancel(row.dialog);
    EXPECT_TRUE(Dispatch(row.id));
    // Exactly one update with hint 1: the cancelled call makes none of its own.
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(Objects(), scans);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(CurrentTool(), nullptr);
}

void DispatchRows::ExpectCallReplacesTheScans(const ScanCallRow& row)
{
    std::vector<CORVAObject*> scans;
    for (const Fixture fixture : row.scans)
        scans.push_back(Add(fixture));
    Select(1, scans);
    if (row.dialog)
        AnswerOk(row.dialog);
    EXPECT_TRUE(Dispatch(row.id));
    EXPECT_EQ(ViewHints(), row.hints);
    // A single text means a single object is left, so the scans are gone and the result stands
    // alone. Undo must then bring back the same objects in the same order.
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{row.status});
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), scans);
}

int DispatchRows::ViewUpdates() const { return static_cast<int>(TheProgram().views->hints.size()); }
// This is the live list, so a caller that needs the hints after ClearViewUpdates has to copy them.
const std::vector<int>& DispatchRows::ViewHints() const { return TheProgram().views->hints; }
void DispatchRows::ClearViewUpdates() { TheProgram().views->hints.clear(); }

std::string DispatchRows::UndoLabel() const
{
    std::string label;
    // The label stays empty when there is nothing to undo, and the tests compare it with "" for
    // that.
    Doc().m_Undo.GetLabel(label);
    return label;
}

int DispatchRows::UndoEntries() const
{
    const CORVAUndo& undo = Doc().m_Undo;
    // Counts objects and not steps: one scan replaced by one result gives 1 created and 1 removed,
    // so 2.
    return static_cast<int>(undo.GetCreatedIds().size() + undo.GetRemovedObjects().size());
}

CORVAInteractionElement* DispatchRows::CurrentTool() const { return Frame().GetInteractionElement(); }
CInteractionDlg* DispatchRows::CurrentToolDialog() const { return dynamic_cast<CInteractionDlg*>(CurrentTool()); }

int DispatchRows::CurrentToolTemplate() const
{
    const CInteractionDlg* tool = CurrentToolDialog();
    // Zero stands for no tool and also for a tool that is not a dialog.
    return tool ? tool->GetTemplateId() : 0;
}

int DispatchRows::Busy() const { return Doc().m_nBusy; }

bool DispatchRows::CloseTool()
{
    // False means that no tool was open. True does not promise that closing went well, and a tool
    // that stays is reported as a failure below.
    if (!CurrentTool())
        return false;
    // A tool that opened a child keeps it above itself: close until none is left.
    for (int round = 0; round < 8 && CurrentTool(); ++round) {
        Frame().CloseCurrentTool();
        Settle(1);
    }
    EXPECT_EQ(CurrentTool(), nullptr) << "a tool would not close";
    // So that the next row starts without it all the same.
    for (int round = 0; round < 8 && CurrentToolDialog(); ++round) {
        CurrentToolDialog()->DestroyWindow();
        Settle(1);
    }
    return true;
}

std::vector<CORVAObject*> DispatchRows::Objects() const
{
    // A snapshot in list order. The pointers are those of the document and stay usable only as
    // long as it keeps the objects.
    std::vector<CORVAObject*> all;
    for (CORVAObject* o = Doc().GetObjects().GetFirst(); o; o = o->GetNext())
        all.push_back(o);
    return all;
}

std::vector<CORVAObject*> DispatchRows::ObjectsWithStatus(const std::string& status) const
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o : Objects())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

std::vector<std::string> DispatchRows::StatusTexts() const
{
    std::vector<std::string> texts;
    for (CORVAObject* o : Objects())
        texts.push_back(o->GetStatus());
    return texts;
}

void DispatchRows::AnswerDialog(int templateId, std::function<bool(DialogModel&)> handler)
{
    // The handler runs later, when the command opens the dialog, and its result is the answer:
    // true for OK, false for Cancel. A handler that is never called fails the end of the row.
    Ui().ExpectDialog(templateId, std::move(handler));
}

void DispatchRows::AnswerOk(int templateId)
{
    AnswerDialog(templateId, [](DialogModel&) { return true; });
}

void DispatchRows::AnswerCancel(int templateId)
{
    AnswerDialog(templateId, [](DialogModel&) { return false; });
}

void DispatchRows::AnswerKeepOldData(const std::string& title, bool keep, bool ok)
{
    // Title and answers are captured by value, because the handler runs after this function has
    // returned.
    AnswerDialog(orvena::platform::dlg::KeepOldDataTemplate, [title, keep, ok](DialogModel& m) {
        EXPECT_EQ(m.Title(), title);
        m.SetBool(orvena::platform::dlg::KeepOldDataCheck, keep);
        return ok;
    });
}

void DispatchRows::ExpectMessage(const std::string& text, MsgResult answer) { Ui().ExpectMessage(text, answer); }

// The script of the current row. After NextRow a reference kept from before still points to a
// living script, but the program no longer asks it.
ScriptedUi& DispatchRows::Ui() { return TheProgram().ui.Current(); }

}   // namespace orvena::test::dispatch
