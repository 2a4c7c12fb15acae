#pragma once
// What the command-table tests of the dispatcher are written with: one
// running program per test suite, a clean document for every row, the small
// fixtures the rows run on, and readers of what a dispatch changed (the
// views' updates, the undo step, the current tool, the busy flag, the
// objects by status text).
//
// A row file derives its suite from DispatchRows and states the ids its rows
// cover, so that the completeness test can hold every table to its rows:
//
//   #include "app/dispatch/DispatchRows.h"
//
//   ORVENA_DISPATCH_ROWS_COVER(ExampleRows, 33136);
//
//   class ExampleRows : public orvena::test::dispatch::DispatchRows {};
//
//   TEST_F(ExampleRows, ArithmeticSmoothingSmoothsTheSelectedPolyline)
//   {
//       CObjPtCloud* line = AddClosedPolyline();
//       Select(1, {line});
//       AnswerOk(351);                                   // its dialog, as it stands
//       EXPECT_TRUE(Dispatch(33136));
//       EXPECT_EQ(ObjectsWithStatus("Smoothed").size(), 1u);
//       EXPECT_EQ(ViewHints(), std::vector<int>{1});    // the case left the switch
//       EXPECT_TRUE(Undo());
//       EXPECT_TRUE(ObjectsWithStatus("Smoothed").empty());
//   }
//
// A table of rows in one test: NextRow() between rows (and EndRow() at the
// end of each inside its SCOPED_TRACE) gives each its clean document.
//
// Every row starts on an empty document: no objects, nothing to undo, no
// tool, busy 0, command id -1 at stage 0, empty selections, the view-update
// record empty, and a fresh scripted UI (any message box or modal dialog not
// asked for fails the row; TearDown fails the row when one asked for never
// came). Run under xvfb-run: the program shows its real main window and its
// tools' panels.
//
// User-interface thread only.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The fixtures' classes, complete, so that rows pass them as CORVAObject*.
#include "ct/stack/CObjCTImageStack.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"

class CInteractionDlg;
class CMainFrame;
class CORVAInteractionElement;

namespace orvena::test::dispatch {

// ---- which ids the row files cover ----

// Records that the row file `file` covers the ids; returns true (for the
// static initialiser of the macro below).
bool CoverIds(const char* file, std::initializer_list<int> ids);
// Every covered id with the row files that cover it.
const std::map<int, std::vector<std::string>>& CoveredIds();

// ORVENA_DISPATCH_ROWS_COVER(name, ids...): the row file `name` covers the ids.
// Once per row file, at namespace scope.
#define ORVENA_DISPATCH_ROWS_COVER(name, ...)                              \
    [[maybe_unused]] static const bool orvena_dispatch_rows_cover_##name = \
        ::orvena::test::dispatch::CoverIds(#name, {__VA_ARGS__})

// ---- the records of a table ----

// A case's record as its table row writes it: what it calls, how it ends,
// what it asks for in order and the template of its tool. Every case of the
// tables needs its selections.
struct RecordRow {
    int id = 0;
    orvena::document::CasePattern pattern = orvena::document::CasePattern::Call;
    std::string call;
    std::string ending = "leaves";
    std::vector<orvena::document::CaseRequest> requests = {};
    int toolTemplate = 0;
};

// The usual endings of a case with one request and of one with two.
inline const char* const AsksOnce = "returns at stage 1, leaves at every other stage";
inline const char* const AsksTwice = "returns at stages 1 and 2, leaves at every other stage";

// The record bound for the row's id says field for field what the row says,
// in the table `table`; each difference is reported with the id and the field.
void ExpectRecord(const std::string& table, const RecordRow& row);
// Every row as ExpectRecord checks it; the table lists exactly the rows' ids
// and this program start bound each of them exactly once.
void ExpectTableRecords(const std::string& table, const std::vector<RecordRow>& rows);

// ---- a call on scans ----

// The fixtures a row of a table starts from (see the Add functions below).
enum class Fixture { Cube, Sphere, CubeCloud, SphereCloud, Outline };

// A call on the primary selection: the scans it is made on (added in this
// order and selected), its parameter dialog (0: none), the status text of
// the one result that takes the scans' place, and the views' updates it
// gives (an operation may redraw them itself before the case leaves).
struct ScanCallRow {
    int id = 0;
    std::vector<Fixture> scans;
    int dialog = 0;
    std::string status = "";
    std::vector<int> hints = {1};
};

void PrintTo(const ScanCallRow& row, std::ostream* out);

// ---- the suite fixture ----

class DispatchRows : public ::testing::Test {
public:
    // One running program for the suite's rows.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    // Starts the row (a clean document, see above).
    void SetUp() override;
    // Ends the row: fails it when a scripted answer was not used; closes a tool left open.
    void TearDown() override;
    // For a test that runs a table of rows in a loop: EndRow checks and ends
    // the row (call it inside the row's SCOPED_TRACE), NextRow ends the row
    // so far and starts the next one on a clean document.
    void EndRow();
    void NextRow();

    static CORVADoc& Doc();
    static CMainFrame& Frame();

    // ---- fixtures: each is added to the document (no source, so Undo does
    // not take it out), named, visible; in list order as added ----

    // Closed cube [0, 10]^3, 12 triangles (MakeCube).
    CObjTriMesh* AddCube(const std::string& name = "Cube");
    // Closed sphere of radius 5 about (20, 0, 5), 300 triangles (11 rings, 15 segments).
    CObjTriMesh* AddSphere(const std::string& name = "Sphere");
    // Points sampled on the cube's and the sphere's faces, with the faces'
    // normals (kind 1).
    CObjPtCloud* AddCubeCloud(const std::string& name = "Cube cloud");
    CObjPtCloud* AddSphereCloud(const std::string& name = "Sphere cloud");
    // The sphere's sampled points as an indexed cloud (kind 17).
    CObjPointCloud* AddIndexedCloud(const std::string& name = "Indexed cloud");
    // A closed polyline: a circle of radius 5 in z = 0 about the origin, 64 points.
    CObjPtCloud* AddClosedPolyline(const std::string& name = "Outline");
    // Two planes: z = 0 and x = 10, each 20 x 20 about its centre.
    std::vector<CObjPlane*> AddTwoPlanes();
    // A cylinder of radius 3 from (0, 0, 0) to (0, 0, 10).
    CObjCylinder* AddCylinder(const std::string& name = "Cylinder");
    // A CT stack of 8 x 8 x 4 voxels of 0.5 mm holding a bright ball.
    CObjCTImageStack* AddCtStack(const std::string& name = "CT stack");
    // Adds any object made by the row (owned by the document from here on).
    CORVAObject* AddObject(CORVAObject* object, const std::string& name);
    // Adds a mesh made by the row.
    CObjTriMesh* AddMesh(CObjTriMesh mesh, const std::string& name);
    // The fixture of that name, with its default name.
    CORVAObject* Add(Fixture fixture);

    // ---- selections and dispatch ----

    // Stores the objects as the selection of `stage` (1 primary, 2 secondary,
    // 3 third), with their ids, as the gathering does.
    void Select(int stage, const std::vector<CORVAObject*>& objects);
    // Runs the command at the stage, as the selection protocol hands it over
    // (command id and stage stored, then the dispatcher); true when a case ran.
    bool Dispatch(int id, int stage = 1);
    // The several-object or single-object selection dialog that is the
    // current tool: chooses the objects (by id) and confirms, which runs the
    // pending command. False when no such dialog is current or an object is
    // not offered.
    bool ConfirmSelection(const std::vector<CORVAObject*>& chosen);
    // Cancels the selection dialog that is the current tool (false: none).
    bool CancelSelection();
    // Edit/Undo as the menu runs it; false when it was disabled.
    bool Undo();

    // ---- a request seen from outside ----

    // The request the dispatch opened: the selection dialog of `dialog`'s
    // template under the prompt, offering exactly these objects in list
    // order, the next stage stored, no view update; cancelled.
    void ExpectRequest(const std::string& prompt, const std::vector<CORVAObject*>& offered, int nextStage,
                       int dialog = CObjectSelectionSinDlg::IDD);
    // The request of `id` after `first` at stage 1, with two or more
    // candidates: its selection dialog (single or several by the mode)
    // under the prompt, offering exactly `offered`; the command pending at
    // stage 2. Cancelling it runs nothing and changes no object.
    void ExpectOffers(int id, const std::vector<CORVAObject*>& first, const std::string& prompt, int mode,
                      const std::vector<CORVAObject*>& offered);
    // A request without a candidate: the case at `stage` asks and nothing
    // happens, no dialog, the stage stays, not even a view update.
    void ExpectNothingOffered(int id, int stage);
    // The selection dialog that is the current tool, or null.
    CObjectSelectionDlg* Chooser() const;

    // ---- calls on scans ----

    // The row's call with its dialog cancelled changes nothing: no object, no
    // undo step, no tool; the case leaves all the same (one view update).
    void ExpectCancelledCallChangesNothing(const ScanCallRow& row);
    // The row's call with its dialog confirmed: its one result under the
    // row's status takes the place of the scans, the views are updated as
    // the row says; Undo brings the scans back.
    void ExpectCallReplacesTheScans(const ScanCallRow& row);

    // ---- what a dispatch changed ----

    // The views' updates since the row began (or ClearViewUpdates), and
    // their hints in order.
    int ViewUpdates() const;
    const std::vector<int>& ViewHints() const;
    void ClearViewUpdates();
    // The label of the step Edit/Undo would undo ("" when there is none), and
    // how many entries that step holds (objects created plus objects taken out).
    std::string UndoLabel() const;
    int UndoEntries() const;
    // The current tool of the views, or null; its template (0 when none or
    // when it is no tool dialog).
    CORVAInteractionElement* CurrentTool() const;
    CInteractionDlg* CurrentToolDialog() const;
    int CurrentToolTemplate() const;
    int Busy() const;
    // Closes the current tool as the document's Close does (false: none).
    bool CloseTool();
    // The objects in list order: all, those of one status text, and the
    // status texts of all.
    std::vector<CORVAObject*> Objects() const;
    std::vector<CORVAObject*> ObjectsWithStatus(const std::string& status) const;
    std::vector<std::string> StatusTexts() const;

    // ---- scripted answers ----

    // The next modal dialog must have this template; the handler fills its
    // model and says OK (true) or Cancel.
    void AnswerDialog(int templateId, std::function<bool(orvena::platform::DialogModel&)> handler);
    void AnswerOk(int templateId);
    void AnswerCancel(int templateId);
    // The next keep-old-data question must be titled `title`: its box set to
    // `keep`, then OK (or Cancel).
    void AnswerKeepOldData(const std::string& title, bool keep, bool ok = true);
    // The next message box must show exactly this text.
    void ExpectMessage(const std::string& text, orvena::platform::MsgResult answer = orvena::platform::MsgResult::Ok);
    // The row's scripted UI, for what the helpers above do not cover.
    orvena::platform::testing::ScriptedUi& Ui();

private:
    void CleanDocument();
};

}   // namespace orvena::test::dispatch
