// The point-pair pre-registration dialog played through its handlers: the
// opening's lists, the rule that only clouds of equal point counts are
// offered together, the other list refilled by each choice, the objects to
// move along and their highlight, OK and Cancel, and the missing window.

#include "registration/alignment/CPreRegPtsDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/ToolTestSupport.h"

namespace {

using Dlg = CPreRegPtsDlg;
using Entries = std::vector<Dlg::Entry>;

// Each test gets its own document through this fixture. The helpers fill it and hand back the raw
// pointers, which the tests compare with the dialog's lists and results.
class PreRegPtsTest : public ::testing::Test {
public:
    // The x coordinates run from 0 to points - 1. For these tests the number of points is what
    // matters, since it decides which clouds can form a pair.
    CObjPtCloud* AddCloud(const std::string& name, int points)
    {
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < points; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            cloud->AddPoint(p);
        }
        cloud->ComputeBoundingBox();
        // Name and status are set once the object is in the document, so the values given here are
        // the last ones written.
        td.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        cloud->SetStatus("Picked");
        return cloud;
    }
    // Returns the concrete type, so a test can keep a CObjTriMesh or CObjLine pointer without a
    // cast. Unlike AddCloud, it computes no bounding box.
    template <class T>
    T* Add(T* object, const std::string& name)
    {
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus("Picked");
        return object;
    }
    // Builds the entry a list should hold for the object. Comparing whole lists of these checks
    // display name, id and order together.
    static Dlg::Entry E(const CORVAObject* object) { return {object->GetDisplayName(), object->GetId()}; }
    // The index of an object's entry in a list, -1 when it is not there.
    static int IndexOf(const Entries& list, const CORVAObject* object)
    {
        // Matches by id, not by name. An index holds only until the next choice refills a list, so
        // the tests look it up anew before each handler call.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == object->GetId())
                return static_cast<int>(i);
        return -1;
    }

    orvena::test::ToolDocument td;
};

TEST_F(PreRegPtsTest, OpeningOffersEveryPointCloudSortedByName)
{
    // "beta" goes in before "Alpha", so the expected order differs from the order of adding. The
    // counts 4, 3 and 4 show that the opening does not filter by point count yet.
    CObjPtCloud* b = AddCloud("beta", 4);
    CObjPtCloud* a = AddCloud("Alpha", 3);
    Add(new CObjTriMesh, "Mesh");
    // A CObjPointCloud is a different class from CObjPtCloud and must stay out of both lists, just
    // like the mesh.
    Add(new CObjPointCloud(0, 1), "Indexed");
    CObjPtCloud* c = AddCloud("gamma", 4);
    Dlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_vSourceList, (Entries{E(a), E(b), E(c)}));
    EXPECT_EQ(dlg.m_vDestinationList, dlg.m_vSourceList);
    // -1 stands for no choice: the opening fills the lists but preselects nothing, so OK stays
    // off.
    EXPECT_EQ(dlg.m_nSourceId, -1);
    EXPECT_EQ(dlg.m_nDestinationId, -1);
    EXPECT_EQ(dlg.m_nSourceCurrent, -1);
    EXPECT_FALSE(dlg.m_bOkEnabled);
}

TEST_F(PreRegPtsTest, TheOnlyCloudAsSourceLeavesNoDestination)
{
    // A cloud is never offered as its own partner, so with no second cloud the destination list
    // becomes empty.
    CObjPtCloud* only = AddCloud("Picks", 5);
    Add(new CObjTriMesh, "Mesh");
    Dlg dlg;
    dlg.OnInitDialog();
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, only));
    EXPECT_EQ(dlg.m_nSourceId, only->GetId());
    EXPECT_TRUE(dlg.m_vDestinationList.empty());
    EXPECT_EQ(dlg.m_nDestinationId, -1);
    EXPECT_EQ(dlg.m_nDestinationCurrent, -1);
    EXPECT_FALSE(dlg.m_bOkEnabled);
    // No destination: the list of objects to move along is not filled.
    EXPECT_TRUE(dlg.m_vTransformList.empty());
    // The handler is called although OK is disabled, so it has to refuse by itself. An end result
    // of 0 means the dialog has not ended.
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nEndResult, 0);
    EXPECT_EQ(dlg.m_pSourceCloud, nullptr);
}

// Each choice offers in the other list only the other clouds of the same
// point count and takes the first of them.
TEST_F(PreRegPtsTest, OnlyCloudsOfEqualPointCountsAreOfferedTogether)
{
    // Two groups arise: A, B and D with 10 points, C and E with 7. Choosing D as destination, for
    // example, offers A and B as sources and takes A.
    CObjPtCloud* a = AddCloud("A", 10);
    CObjPtCloud* b = AddCloud("B", 10);
    CObjPtCloud* c = AddCloud("C", 7);
    CObjPtCloud* d = AddCloud("D", 10);
    CObjPtCloud* e = AddCloud("E", 7);
    const struct {
        CObjPtCloud* chosen;
        bool asSource;
        std::vector<CObjPtCloud*> offered;
    } cases[] = {
        {a, true, {b, d}}, {c, true, {e}}, {d, false, {a, b}}, {e, false, {c}}, {b, true, {a, d}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chosen->GetName() + (k.asSource ? " as source" : " as destination"));
        // A new dialog for each case, so that the choice is made from the full lists and not from
        // ones narrowed by the case before.
        Dlg dlg;
        dlg.OnInitDialog();
        Entries expected;
        for (CObjPtCloud* p : k.offered)
            expected.push_back(E(p));
        if (k.asSource) {
            dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, k.chosen));
            EXPECT_EQ(dlg.m_vDestinationList, expected);
            // The first offered cloud is also the one expected to be taken, so no case may have an
            // empty offered list.
            EXPECT_EQ(dlg.m_nDestinationId, k.offered.front()->GetId());
            EXPECT_EQ(dlg.m_nDestinationCurrent, 0);
        } else {
            dlg.OnDestinationChanged(IndexOf(dlg.m_vDestinationList, k.chosen));
            EXPECT_EQ(dlg.m_vSourceList, expected);
            EXPECT_EQ(dlg.m_nSourceId, k.offered.front()->GetId());
            EXPECT_EQ(dlg.m_nSourceCurrent, 0);
        }
        // One choice is enough to enable OK, because the partner is taken automatically.
        EXPECT_TRUE(dlg.m_bOkEnabled);
    }
}

// A choice in one list refills the other without the chosen cloud and may
// change the cloud chosen there.
TEST_F(PreRegPtsTest, EachChoiceRefillsTheOtherList)
{
    CObjPtCloud* a = AddCloud("A", 10);
    CObjPtCloud* b = AddCloud("B", 10);
    CObjPtCloud* c = AddCloud("C", 10);
    Dlg dlg;
    dlg.OnInitDialog();
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, a));
    EXPECT_EQ(dlg.m_nDestinationId, b->GetId());
    dlg.OnDestinationChanged(IndexOf(dlg.m_vDestinationList, c));
    EXPECT_EQ(dlg.m_nDestinationId, c->GetId());
    // C is now the destination and drops out of the sources. A was the source before and is also
    // first in the refilled list, so it is the source either way.
    EXPECT_EQ(dlg.m_vSourceList, (Entries{E(a), E(b)}));
    EXPECT_EQ(dlg.m_nSourceId, a->GetId());
    // Choosing the current source again changes nothing.
    dlg.m_vTransformSelected.assign(dlg.m_vTransformList.size(), true);
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, a));
    EXPECT_EQ(dlg.m_nDestinationId, c->GetId());
    // With A and C as the pair, B is left to move along. Its mark must survive the repeated
    // choice, which a refill would have reset.
    EXPECT_EQ(dlg.m_vTransformSelected, std::vector<bool>(dlg.m_vTransformList.size(), true));
    // Another source: the destination list is refilled and its first taken.
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, b));
    EXPECT_EQ(dlg.m_vDestinationList, (Entries{E(a), E(c)}));
    // C is still offered and was the destination until now, yet A is taken: a changed source does
    // not keep the earlier partner.
    EXPECT_EQ(dlg.m_nDestinationId, a->GetId());
    EXPECT_NE(dlg.m_nSourceId, dlg.m_nDestinationId);
}

TEST_F(PreRegPtsTest, TheObjectsToMoveAlongLeaveOutTheTwoCloudsAndOtherKinds)
{
    CObjPtCloud* source = AddCloud("Source", 4);
    CObjPtCloud* destination = AddCloud("Destination", 4);
    CObjTriMesh* mesh = Add(new CObjTriMesh, "Jaw");
    CObjPointCloud* indexed = Add(new CObjPointCloud(0, 1), "Scan");
    CObjLine* line = Add(new CObjLine(0), "Axis");
    // With 9 points this cloud cannot pair with the other two, but it can still move along: equal
    // counts matter only for the pair.
    CObjPtCloud* other = AddCloud("Bite", 9);
    Add(new CObjCylinder(0), "Cylinder");
    // A leftover highlight is planted here, so the empty selection at the end proves that the
    // dialog cleared it.
    td.views.selected = {77u};
    Dlg dlg;
    dlg.OnInitDialog();
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, source));
    ASSERT_EQ(dlg.m_nDestinationId, destination->GetId());
    // Sorted by name as well: Axis, Bite, Jaw, Scan. The cylinder is of a kind that is not
    // offered.
    EXPECT_EQ(dlg.m_vTransformList, (Entries{E(line), E(other), E(mesh), E(indexed)}));
    EXPECT_EQ(dlg.m_vTransformSelected, std::vector<bool>(4, false));
    EXPECT_TRUE(td.views.selected.empty());
}

TEST_F(PreRegPtsTest, ChosenObjectsAreHighlightedWhileSelectFrameIsOne)
{
    CObjPtCloud* source = AddCloud("Source", 4);
    AddCloud("Destination", 4);
    CObjTriMesh* mesh = Add(new CObjTriMesh, "Jaw");
    CObjLine* line = Add(new CObjLine(0), "Axis");
    for (const int selectFrame : {1, 0}) {
        SCOPED_TRACE(selectFrame);
        td.app.m_Settings.m_nSelectFrame = selectFrame;
        // Emptied before each round, so that a highlight left by the round with 1 cannot show up
        // in the round with 0.
        td.views.selected.clear();
        Dlg dlg;
        dlg.OnInitDialog();
        dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, source));
        // The marks run parallel to m_vTransformList, here Axis and Jaw. They must be set before
        // OnTransformListChanged, which derives the highlight from them.
        dlg.m_vTransformSelected = {true, true};
        dlg.OnTransformListChanged();
        if (selectFrame == 1) {
            // The ids follow the sorted list, so the line comes before the mesh although the mesh
            // was added first.
            EXPECT_EQ(td.views.selected, (std::vector<uint32_t>{static_cast<uint32_t>(line->GetId()),
                                                                static_cast<uint32_t>(mesh->GetId())}));
        } else {
            EXPECT_TRUE(td.views.selected.empty());
        }
    }
}

TEST_F(PreRegPtsTest, OkHandsOnTheCloudsAndTheChosenObjectsAndCancelNothing)
{
    CObjPtCloud* source = AddCloud("Source", 4);
    CObjPtCloud* destination = AddCloud("Destination", 4);
    CObjTriMesh* mesh = Add(new CObjTriMesh, "Jaw");
    Add(new CObjLine(0), "Axis");
    {
        Dlg dlg;
        // Set before the opening to show that neither OnInitDialog nor OnOK resets the option.
        dlg.m_nDeletePartialClouds = 1;
        dlg.OnInitDialog();
        dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, source));
        // The marks exist only once a pair is chosen, so this must follow OnSourceChanged. The
        // mesh must be listed too, as a -1 cast to size_t would index far outside.
        dlg.m_vTransformSelected[static_cast<size_t>(IndexOf(dlg.m_vTransformList, mesh))] = true;
        dlg.OnTransformListChanged();
        EXPECT_FALSE(td.views.selected.empty());
        dlg.OnOK();
        EXPECT_EQ(dlg.m_nEndResult, Dlg::IDOK);
        EXPECT_EQ(dlg.m_pSourceCloud, source);
        EXPECT_EQ(dlg.m_pDestinationCloud, destination);
        // The unmarked line is in the list but is not handed on.
        EXPECT_EQ(dlg.m_vObjectsToTransform, std::vector<CORVAObject*>{mesh});
        EXPECT_EQ(dlg.m_nDeletePartialClouds, 1);
        EXPECT_TRUE(td.views.selected.empty());
    }
    {
        Dlg dlg;
        dlg.OnInitDialog();
        dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, source));
        // Everything is marked before Cancel, so the empty results below come from cancelling and
        // not from a lack of choices.
        dlg.m_vTransformSelected.assign(dlg.m_vTransformList.size(), true);
        dlg.OnTransformListChanged();
        dlg.OnCancel();
        EXPECT_EQ(dlg.m_nEndResult, Dlg::IDCANCEL);
        EXPECT_EQ(dlg.m_pSourceCloud, nullptr);
        EXPECT_TRUE(dlg.m_vObjectsToTransform.empty());
        EXPECT_TRUE(td.views.selected.empty());
    }
}

// A chosen cloud that has left the document is never handed on: OK keeps
// the dialog open and disables itself.
TEST_F(PreRegPtsTest, OkRefusesACloudThatLeftTheDocument)
{
    CObjPtCloud* source = AddCloud("Source", 4);
    CObjPtCloud* destination = AddCloud("Destination", 4);
    Dlg dlg;
    dlg.OnInitDialog();
    dlg.OnSourceChanged(IndexOf(dlg.m_vSourceList, source));
    ASSERT_TRUE(dlg.m_bOkEnabled);
    // RemoveById gives the object back and the test deletes it. The destination pointer dangles
    // from here on and must not be used again.
    delete td.doc.GetObjects().RemoveById(destination->GetId());
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nEndResult, 0);
    EXPECT_FALSE(dlg.m_bOkEnabled);
    // The source is still in the document, but half a pair is not handed on either: both pointers
    // stay null.
    EXPECT_EQ(dlg.m_pSourceCloud, nullptr);
    EXPECT_EQ(dlg.m_pDestinationCloud, nullptr);
}

TEST_F(PreRegPtsTest, DoModalRunsTheInstalledWindowAndCancelsWithoutOne)
{
    CObjPtCloud* source = AddCloud("Source", 4);
    CObjPtCloud* destination = AddCloud("Destination", 4);
    {
        Dlg dlg;
        // Relies on no runner being installed yet; without one DoModal answers Cancel.
        EXPECT_EQ(dlg.DoModal(), Dlg::IDCANCEL);
    }
    // The runner plays the window: it drives the handlers and returns the end result. It captures
    // locals by reference, so it must not stay installed after this test.
    Dlg::SetRunner([&](Dlg& dlg) {
        dlg.OnInitDialog();
        // Only the destination is chosen; the source follows by itself as the one other cloud with
        // 4 points.
        dlg.OnDestinationChanged(IndexOf(dlg.m_vDestinationList, destination));
        dlg.OnOK();
        return dlg.m_nEndResult;
    });
    Dlg dlg;
    EXPECT_EQ(dlg.DoModal(), Dlg::IDOK);
    EXPECT_EQ(dlg.m_pSourceCloud, source);
    EXPECT_EQ(dlg.m_pDestinationCloud, destination);
    // A window that answers OK without a pair gives Cancel.
    Dlg::SetRunner([](Dlg&) { return Dlg::IDOK; });
    Dlg unanswered;
    EXPECT_EQ(unanswered.DoModal(), Dlg::IDCANCEL);
    // The runner is set on the class, not on one dialog, so it is removed here to keep it from
    // reaching later tests.
    Dlg::SetRunner(nullptr);
}

}   // namespace
