// The "Match Pointclouds" tool played headless: the defaults of the collapsed
// tool, Fix Rotations, a hidden first object, Cancel, the raster sizes kept
// through the run's lock bits, fields without numbers, picks, the filter
// list and the dispatcher's three commands.

#include "registration/alignment/CUniMatchDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "registration/alignment/MatchToolCommands.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CUniMatchDlg;

// Columns 48 and rows 32 of a structured scan.
constexpr int32_t kRaster = (32 << 16) | 48;

// The mesh is built on the first call and then shared by the tests of this process, so the cost is
// paid once. It is const because AddCut copies its vertices and later tests must start from the
// same points.
const CObjTriMesh& Jaw()
{
    static const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    return jaw;
}

// Builds a rotation about the z axis through the origin plus a shift. The shift is added to the
// translation that SetRotationAboutAxis leaves instead of replacing it. Degrees become radians
// here: 1.5 degrees is about 0.0262.
CORVAQTrafo Move(double degrees, double tx, double ty, double tz)
{
    CORVAQTrafo t;
    t.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, degrees * M_PI / 180.0);
    t.m_dTx += tx;
    t.m_dTy += ty;
    t.m_dTz += tz;
    return t;
}

// Root mean square distance between points of equal index, with no search for neighbours, so it
// only makes sense while a run keeps the vertex order. The loop follows a, so b must have at least
// as many points. One pair that differs by (0.3, 0.4, 0) gives 0.5; an empty a gives 0, which
// would satisfy an upper bound without proving anything.
double Rms(const std::vector<CORVAPt>& a, const std::vector<CORVAPt>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d[3] = {a[i].x - b[i].x, a[i].y - b[i].y, a[i].z - b[i].z};
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    return a.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(a.size()));
}

class UniMatchTest : public ::testing::Test {
public:
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own OnOK or OnCancel, so a tool that is still
        // the current view is closed here, before the document goes away.
        if (Running())
            tool->OnCancel();
    }
    // The jaw's vertices with x in [xMin, xMax], moved; the truth kept.
    CObjPtCloud* AddCut(const char* name, float xMin, float xMax, const CORVAQTrafo& move)
    {
        // The cloud is held by the unique_ptr until release() hands it to the document; the raw
        // pointer has to be fetched before that, because release() empties the owner.
        auto owned = std::make_unique<CObjPtCloud>();
        for (const CORVAPt& p : Jaw().m_vPoints)
            if (p.x >= xMin && p.x <= xMax)
                owned->AddPoint(p);
        owned->m_bHasNormals = 1;
        // The truth is stored before the transform, so truth[i] holds the unmoved points of
        // objects[i] as long as a test adds its objects through AddCut only.
        truth.push_back(owned->m_vPoints);
        owned->Transform(move);
        owned->ComputeBoundingBox();
        owned->m_nScanGridSize = kRaster;
        CObjPtCloud* cloud = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        cloud->SetName(name);
        objects.push_back(cloud);
        return cloud;
    }
    // The two cuts share the band of x from -15 to 15, which gives the matching its overlap. Left
    // stays where the jaw is and comes first, so it is the reference; Right carries the
    // displacement that the run has to take back.
    void AddPair(const CORVAQTrafo& second)
    {
        AddCut("Left", -40.0f, 15.0f, CORVAQTrafo());
        AddCut("Right", -15.0f, 40.0f, second);
    }
    // The objects go to the tool in the order they were added, and that order decides which one
    // stays fixed. The returned pointer is kept for the test's use, and tests clear it once the
    // tool has closed.
    Tool* Open(int command = orvena::document::cmd::MatchObjects)
    {
        tool = orvena::registration::OpenMatchTool(command, objects);
        return tool;
    }
    // Compares the pointer with the current view without following it, so the question may also be
    // asked right after OnOK or OnCancel.
    bool Running() const { return tool != nullptr && td.views.Current() == tool; }
    CToolWindow* W() { return tool->GetWindow(); }
    // A snapshot in document order. Tests compare it with earlier snapshots by pointer, so
    // equality means the same objects in the same places, not merely equal contents.
    std::vector<CORVAObject*> DocumentObjects()
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < W()->GetItemCount(Tool::IDC_OBJECTS); ++i)
            names.push_back(W()->GetItemString(Tool::IDC_OBJECTS, i));
        return names;
    }

    orvena::test::ToolDocument td;
    // Raw pointers to objects that were handed to the document. They still name the originals
    // after a run has put matched copies in their place, which the raster and undo checks rely on.
    std::vector<CORVAObject*> objects;
    std::vector<std::vector<CORVAPt>> truth;
    Tool* tool = nullptr;
};

TEST_F(UniMatchTest, CollapsedOkMatchesOntoTheFirstObjectWithTheDefaults)
{
    AddPair(Move(1.5, 0.4, -0.3, 0.25));
    const std::vector<CORVAObject*> before = objects;
    Open();
    ASSERT_TRUE(Running());
    EXPECT_FALSE(tool->IsExpanded());
    EXPECT_EQ(W()->GetItemText(Tool::IDC_MORE), "More >>");
    for (int id : {Tool::IDC_SAMPLES, Tool::IDC_OBJECTS, Tool::IDC_FIX_ROTATIONS, Tool::IDC_SHOW,
                   Tool::IDC_IGNORE_HIDDEN, Tool::IDC_ADVANCED_GROUP, 1318, 1324})
        EXPECT_FALSE(W()->IsControlEnabled(id)) << id;
    EXPECT_TRUE(W()->IsControlEnabled(Tool::IDC_SEARCH_RADIUS));
    const std::pair<int, const char*> defaults[] = {{Tool::IDC_SEARCH_RADIUS, "10"},
                                                    {Tool::IDC_SAMPLES, "500"},
                                                    {Tool::IDC_HOPPE_RADIUS, "3.5"},
                                                    {Tool::IDC_OVERLAP, "10"},
                                                    {Tool::IDC_PRECISION, "1"}};
    for (const auto& [id, text] : defaults)
        EXPECT_EQ(W()->GetItemText(id), text) << id;
    EXPECT_EQ(W()->GetCheck(Tool::IDC_FIX_ROTATIONS), 0);
    EXPECT_EQ(W()->GetCurrentItem(Tool::IDC_OBJECTS), 0);

    tool->OnOK();
    EXPECT_FALSE(Running());
    tool = nullptr;
    const std::vector<CORVAObject*> now = DocumentObjects();
    ASSERT_EQ(now.size(), 2u);
    for (CORVAObject* o : now)
        EXPECT_EQ(o->GetStatus(), "Matched");
    // The fixed object must come out bit for bit unchanged, hence the exact 0.0; only the moved
    // one gets a tolerance. Index 0 and 1 still fit the truth because the copies take the places
    // of their originals.
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(now[0])->m_vPoints, truth[0]), 0.0);
    EXPECT_LT(Rms(static_cast<CObjPtCloud*>(now[1])->m_vPoints, truth[1]), 0.005);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Matching");
    EXPECT_GT(td.views.updates, 0);
    // Without Fix Rotations the raster sizes stay as well.
    EXPECT_EQ(now[0]->m_nScanGridSize, kRaster);
    EXPECT_EQ(now[1]->m_nScanGridSize, kRaster);
    td.doc.m_Undo.Undo();
    // Undo has to bring back the original objects themselves, since the comparison is by pointer.
    EXPECT_EQ(DocumentObjects(), before);
}

TEST_F(UniMatchTest, RasterSizesSurviveTheRunsLockBits)
{
    // "Fix Rotations:" puts the lock bits 56 into the auxiliary integers for
    // the run; afterwards each object and its matched copy carry their own
    // value again.
    AddPair(Move(0.0, 0.3, -0.2, 0.1));
    // The two values differ in the column count, 48 against 49, so a restore that mixed up the
    // objects or gave both the same value would show below.
    objects[1]->m_nScanGridSize = kRaster + 1;
    Open();
    W()->SetCheck(Tool::IDC_FIX_ROTATIONS, 1);
    tool->OnOK();
    tool = nullptr;
    const std::vector<CORVAObject*> now = DocumentObjects();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->GetStatus(), "Matched");
    EXPECT_EQ(now[0]->m_nScanGridSize, kRaster);
    EXPECT_EQ(now[1]->m_nScanGridSize, kRaster + 1);
    // The originals are no longer in the document at this point but are kept for Undo, so their
    // raster sizes must be restored as well as those of the copies.
    EXPECT_EQ(objects[0]->m_nScanGridSize, kRaster);
    EXPECT_EQ(objects[1]->m_nScanGridSize, kRaster + 1);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(DocumentObjects().at(1)->m_nScanGridSize, kRaster + 1);
}

TEST_F(UniMatchTest, FixRotationsOnlyTranslates)
{
    AddPair(Move(1.0, 0.3, 0.3, 0.0));
    // Taken before the run, because the check compares the result with the displaced position. The
    // truth is of no use here: the turn of 1 degree cannot be taken back by a translation.
    const std::vector<CORVAPt> moved = static_cast<CObjPtCloud*>(objects[1])->m_vPoints;
    Open();
    tool->OnMore();
    W()->SetCheck(Tool::IDC_FIX_ROTATIONS, 1);
    tool->OnOK();
    tool = nullptr;
    const auto* copy = static_cast<CObjPtCloud*>(DocumentObjects().at(1));
    ASSERT_EQ(copy->GetStatus(), "Matched");
    // Every point moved by the same vector.
    const double d0[3] = {copy->m_vPoints[0].x - moved[0].x, copy->m_vPoints[0].y - moved[0].y,
                          copy->m_vPoints[0].z - moved[0].z};
    // Rules out a run that moved nothing, which would pass the loop below with equal zero vectors.
    // The applied shift has a length of about 0.42 in the xy plane.
    EXPECT_GT(std::hypot(d0[0], d0[1]), 0.1);
    // Every 97th point is enough to expose a rotation: a turn of 1 degree shifts a point 30 units
    // from the axis by about 0.5, far beyond the tolerance of 1e-4 left for float rounding.
    for (size_t i = 0; i < moved.size(); i += 97) {
        EXPECT_NEAR(copy->m_vPoints[i].x - moved[i].x, d0[0], 1e-4) << i;
        EXPECT_NEAR(copy->m_vPoints[i].y - moved[i].y, d0[1], 1e-4) << i;
        EXPECT_NEAR(copy->m_vPoints[i].z - moved[i].z, d0[2], 1e-4) << i;
    }
}

TEST_F(UniMatchTest, AHiddenFirstObjectIsNotListedAndTheFirstVisibleOneIsFixed)
{
    AddPair(Move(0.0, 0.3, -0.2, 0.1));
    // Hidden before Open, because the list is filled when the tool opens.
    objects[0]->SetVisible(0);
    const std::vector<CORVAPt> right = static_cast<CObjPtCloud*>(objects[1])->m_vPoints;
    Open();
    EXPECT_EQ(ListNames(), std::vector<std::string>{objects[1]->GetDisplayName()});
    tool->OnMore();
    EXPECT_TRUE(W()->IsControlEnabled(Tool::IDC_OBJECTS));
    // Hidden objects offered once "Ignore Hidden Objects" is off.
    W()->SetCheck(Tool::IDC_IGNORE_HIDDEN, 0);
    // SetCheck only changes the state of the control; the tool refills its list on the click
    // notification, which the test has to send itself.
    tool->OnCommand(Tool::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(ListNames().size(), 2u);
    W()->SetCheck(Tool::IDC_IGNORE_HIDDEN, 1);
    tool->OnCommand(Tool::IDC_IGNORE_HIDDEN, NotifyClicked);
    ASSERT_EQ(ListNames().size(), 1u);
    tool->OnOK();
    tool = nullptr;
    // The visible object stayed fixed; the hidden one moved onto it.
    const std::vector<CORVAObject*> now = DocumentObjects();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(now[1])->m_vPoints, right), 0.0);
    // Right was displaced by (0.3, -0.2, 0.1) and stayed there, so Left has to travel by that same
    // vector from its true place. Not being listed does not keep an object out of the match.
    const CORVAPt& p = static_cast<CObjPtCloud*>(now[0])->m_vPoints[0];
    EXPECT_NEAR(p.x - truth[0][0].x, 0.3, 0.01);
    EXPECT_NEAR(p.y - truth[0][0].y, -0.2, 0.01);
    EXPECT_NEAR(p.z - truth[0][0].z, 0.1, 0.01);
}

TEST_F(UniMatchTest, CancelLeavesTheDocumentAndTheUndoHistoryAlone)
{
    AddPair(Move(1.5, 0.4, -0.3, 0.25));
    td.doc.BeginUndoStep("Earlier");
    // Gives the earlier step some content, so that the checks at the end look at a real history
    // entry.
    td.doc.m_Undo.AddCreatedObjectId(static_cast<int>(objects[0]->GetId()));
    const std::vector<CORVAObject*> before = DocumentObjects();
    const std::vector<CORVAPt> points = static_cast<CObjPtCloud*>(objects[1])->m_vPoints;
    Open();
    // With the box ticked, lock bits written before OK would show up in the raster size checked
    // after Cancel.
    W()->SetCheck(Tool::IDC_FIX_ROTATIONS, 1);
    tool->OnCancel();
    EXPECT_FALSE(Running());
    tool = nullptr;
    EXPECT_EQ(DocumentObjects(), before);
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(objects[1])->m_vPoints, points), 0.0);
    EXPECT_EQ(objects[0]->m_nScanGridSize, kRaster);
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");
    EXPECT_FALSE(td.doc.m_Undo.IsStepOpen());
}

TEST_F(UniMatchTest, FieldsWithoutNumbersRefuseOkAndTheToolStaysOpen)
{
    AddPair(Move(0.0, 0.3, -0.2, 0.1));
    const int fields[] = {Tool::IDC_SEARCH_RADIUS, Tool::IDC_SAMPLES, Tool::IDC_HOPPE_RADIUS, Tool::IDC_OVERLAP,
                          Tool::IDC_PRECISION};
    Open();
    for (const int id : fields)
        for (const char* text : {"", "abc", "-"}) {
            SCOPED_TRACE(std::to_string(id) + " '" + text + "'");
            // One field is spoiled at a time and put back afterwards, so each of the fifteen
            // refusals can only come from the field named in the trace.
            const std::string kept = W()->GetItemText(id);
            W()->SetItemText(id, text);
            const size_t messages = td.services.ui.Messages().size();
            // The expected message has to be registered before OnOK, which raises it. The count
            // taken above then proves that exactly one message appeared, even if two fields share
            // the same text.
            td.services.ui.ExpectMessage(orvena::platform::NotNumericMessage);
            tool->OnOK();
            ASSERT_TRUE(Running());
            EXPECT_FALSE(tool->IsAccepted());
            ASSERT_EQ(td.services.ui.Messages().size(), messages + 1);
            EXPECT_EQ(td.services.ui.Messages().back(), orvena::platform::NotNumericMessage);
            W()->SetItemText(id, kept);
        }
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(objects[0]->m_nScanGridSize, kRaster);
    EXPECT_EQ(DocumentObjects(), objects);
    // With the fields restored the same tool must still run, which shows that the refusals left
    // nothing behind.
    tool->OnOK();
    EXPECT_FALSE(Running());
    tool = nullptr;
    EXPECT_EQ(DocumentObjects().at(1)->GetStatus(), "Matched");
}

TEST_F(UniMatchTest, PicksAndTheFilterChooseTheFixedEntry)
{
    AddPair(CORVAQTrafo());
    auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(200));
    CORVAObject* jaw = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 0);
    jaw->SetName("Jaw");
    objects.push_back(jaw);
    td.app.m_Settings.m_nSelectFrame = 1;
    Open();
    // "All Objects", then the categories of the listed objects only.
    std::vector<int> categories;
    for (int i = 0; i < W()->GetItemCount(Tool::IDC_SHOW); ++i)
        categories.push_back(W()->GetItemData(Tool::IDC_SHOW, i));
    // Two clouds and one mesh give one entry per category, so the list follows the kinds present
    // and not the number of objects.
    EXPECT_EQ(categories, (std::vector<int>{0, 1, 2}));

    // Collapsed: picks and selections do nothing.
    tool->OnObjectPicked(objects[1], 0, -1, nullptr, 0);
    EXPECT_EQ(W()->GetCurrentItem(Tool::IDC_OBJECTS), 0);
    EXPECT_TRUE(td.views.selected.empty());

    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_EQ(W()->GetItemText(Tool::IDC_MORE), "<< Less");
    // Expanding selects the current entry in the views at once, without a pick or a list
    // notification.
    EXPECT_EQ(td.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(objects[0]->GetId())});
    tool->OnObjectPicked(objects[1], 0, -1, nullptr, 0);
    EXPECT_EQ(W()->GetCurrentItem(Tool::IDC_OBJECTS), 1);
    EXPECT_EQ(td.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(objects[1]->GetId())});

    // Only the meshes: the jaw alone, chosen.
    W()->SetCurrentItem(Tool::IDC_SHOW, 2);
    tool->OnCommand(Tool::IDC_SHOW, NotifySelChange);
    // The filter is the category stored with the entry, not its position; here both are 2 because
    // the stored values are 0, 1, 2.
    EXPECT_EQ(tool->GetFilter(), 2);
    EXPECT_EQ(ListNames(), std::vector<std::string>{jaw->GetDisplayName()});
    EXPECT_EQ(td.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(jaw->GetId())});

    tool->OnMore();
    EXPECT_FALSE(tool->IsExpanded());
    EXPECT_TRUE(td.views.selected.empty());
}

TEST_F(UniMatchTest, MatchScansReplacesMeshesByMatchedMeshes)
{
    // Meshes go through their vertices; each is replaced by a moved mesh.
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    // Both meshes are full copies of the jaw, the first unmoved and the second about 0.42 away, so
    // the second must land on the original vertices again.
    for (const double shift : {0.0, 0.3}) {
        auto* mesh = new CObjTriMesh(jaw);
        mesh->Transform(Move(0.0, shift, -shift, 0.0));
        mesh->ComputeBoundingBox();
        td.doc.AddObject(nullptr, mesh, 0);
        objects.push_back(mesh);
    }
    Open(orvena::document::cmd::MatchScans);
    ASSERT_TRUE(tool->m_bScans);
    tool->OnOK();
    tool = nullptr;
    const std::vector<CORVAObject*> now = DocumentObjects();
    ASSERT_EQ(now.size(), 2u);
    for (CORVAObject* o : now) {
        EXPECT_EQ(o->GetKind(), kindTriMesh);
        EXPECT_EQ(o->GetStatus(), "Matched");
    }
    EXPECT_LT(Rms(static_cast<CObjTriMesh*>(now[1])->m_vPoints, jaw.m_vPoints), 0.01);
}

TEST_F(UniMatchTest, TheDispatcherOpensTheToolForItsThreeCommands)
{
    // The handlers go into the dispatcher's static table, which outlives the fixture; the loop at
    // the end takes them out so that later tests do not find them.
    orvena::registration::RegisterMatchCommands();
    AddPair(CORVAQTrafo());
    namespace cmd = orvena::document::cmd;
    struct Case {
        int command;
        int single;
        bool scans;
    };
    for (const Case& c :
         {Case{cmd::MatchObjects, 0, false}, Case{cmd::MatchObjectsSingle, 1, false}, Case{cmd::MatchScans, 0, true}}) {
        SCOPED_TRACE(c.command);
        // Selection and command are set anew for each case, since Dispatch reads both from the
        // document.
        td.doc.m_Selection1 = objects;
        td.doc.m_nCommandId = c.command;
        ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
        tool = dynamic_cast<Tool*>(td.views.Current());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetObjects(), objects);
        EXPECT_EQ(tool->m_nSingleProjections, c.single);
        EXPECT_EQ(tool->m_bScans, c.scans);
        tool->OnCancel();
        tool = nullptr;
    }
    for (const int id : {cmd::MatchObjects, cmd::MatchObjectsSingle, cmd::MatchScans})
        CORVADispatcher::Unregister(id);
}

}   // namespace
