/*
 * Checks how a document takes in objects, with a source object and without one. With a source, the
 * new object inherits properties depending on whether the kinds match, its id is recorded for
 * undo, and the source either stays in the list or moves to the undo sink. Without a sink the
 * document itself keeps the removed source. Appending, by contrast, keeps the object's own id and
 * applies the document's mosaic switch for clouds.
 */
#include "objects/document/CORVADoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ObjectTestSupport.h"
#include "core/CORVADocumentHooks.h"
#include "objects/CORVAObject.h"

namespace {

using orvena::test::TestObject;

// Takes ownership of removed objects, so a replaced source stays alive for the pointer comparisons
// and is freed with the sink.
class RecordingUndo : public CORVAUndoSink {
public:
    void RecordNewObjectId(int id) override { ids.push_back(id); }
    void PushRemovedObject(CORVAObject* object) override { removed.emplace_back(object); }
    std::vector<int> ids;
    std::vector<std::unique_ptr<CORVAObject>> removed;
};

// Gives the inheritable properties distinct values, so that a copied value can be told from an
// untouched one.
TestObject* MakeSource(int kind)
{
    auto* s = new TestObject(kind, dispShaded);
    s->SetName("WorkModel");
    s->SetStatus("Meshed");
    s->SetColor(0x00112233);
    s->m_cDrawFlags = 4;
    s->SetPointSize(3.0f);
    s->m_vAttachedInts = {7, 8};
    s->m_ParamRecord.m_nType = 11;
    s->m_ParamRecord.m_Bytes.assign(64, 1);
    s->SetBoundingBox(1, 2, 1, 2, 1, 2);
    return s;
}

TEST(CORVADoc, AddObjectWithoutSourceRecordsNothing)
{
    CORVADoc doc;
    RecordingUndo undo;
    doc.SetUndoSink(&undo);
    // Uses up id 0, so the object under test gets id 1 and a matching mosaic index.
    doc.GetObjects().AddObject(new TestObject);
    auto* o = new TestObject;
    // AddObject without a source must turn this back to visible while leaving the name alone.
    o->SetVisible(0);
    o->SetName("Fresh");
    doc.AddObject(nullptr, o, 0);
    EXPECT_EQ(o->GetId(), 1);
    EXPECT_EQ(o->GetMosaicIndex(), 1);
    EXPECT_EQ(o->GetVisible(), 1);
    EXPECT_EQ(o->GetName(), "Fresh");
    EXPECT_TRUE(undo.ids.empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

TEST(CORVADoc, AddObjectWithSourceOfTheSameKindReplacesIt)
{
    CORVADoc doc;
    RecordingUndo undo;
    doc.SetUndoSink(&undo);
    TestObject* source = MakeSource(kindTriMesh);
    doc.AddObject(nullptr, source, 0);
    // Set after the adding, which writes the id into the mosaic index. The result must show the
    // source's 9 and not its own id 1.
    source->SetMosaicIndex(9);

    auto* result = new TestObject(kindTriMesh, dispMeshDefault);
    doc.AddObject(source, result, 0);
    EXPECT_EQ(result->GetId(), 1);
    EXPECT_EQ(result->GetName(), "WorkModel");
    EXPECT_EQ(result->GetStatus(), "Meshed");
    EXPECT_EQ(result->GetColor(), 0x00112233u);
    EXPECT_EQ(result->GetDisplayMode(), dispShaded);
    // The mode is passed on through one SetDisplayMode call.
    EXPECT_EQ(result->setDisplayModeCalls, 1);
    EXPECT_EQ(result->m_cDrawFlags, 4);
    EXPECT_EQ(result->GetMosaicIndex(), 9);
    EXPECT_EQ(result->GetPointSize(), 3.0f);
    EXPECT_EQ(result->m_vAttachedInts, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(result->m_ParamRecord.m_nType, 11);
    EXPECT_EQ(result->m_ParamRecord.m_Bytes.size(), 64u);
    float b[6];
    result->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -1.0f);   // the box is not copied

    EXPECT_EQ(undo.ids, std::vector<int>{1});
    ASSERT_EQ(undo.removed.size(), 1u);
    EXPECT_EQ(undo.removed[0].get(), source);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().FindById(0), nullptr);
}

TEST(CORVADoc, AddObjectOfAnotherKindKeepingTheSource)
{
    CORVADoc doc;
    RecordingUndo undo;
    doc.SetUndoSink(&undo);
    TestObject* mesh = MakeSource(kindTriMesh);
    doc.AddObject(nullptr, mesh, 0);

    auto* cloud = new TestObject(kindPtCloud, dispPoints);
    // The last argument keeps the source: both objects stay in the list and the sink receives
    // nothing, though the new id is still recorded.
    doc.AddObject(mesh, cloud, 1);
    EXPECT_EQ(cloud->GetName(), "WorkModel");
    EXPECT_EQ(cloud->GetStatus(), "Meshed");
    // Between different kinds, colour, display mode and draw flags are not taken over; name,
    // status, point size, attached integers and parameters are.
    EXPECT_EQ(cloud->GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(cloud->GetDisplayMode(), dispPoints);
    EXPECT_EQ(cloud->setDisplayModeCalls, 0);
    EXPECT_EQ(cloud->m_cDrawFlags, 0);
    // Not the object's own id, which is 1.
    EXPECT_EQ(cloud->GetMosaicIndex(), 0);
    EXPECT_EQ(cloud->GetPointSize(), 3.0f);
    EXPECT_EQ(cloud->m_vAttachedInts, mesh->m_vAttachedInts);
    EXPECT_EQ(cloud->m_ParamRecord.m_Bytes, mesh->m_ParamRecord.m_Bytes);
    EXPECT_EQ(undo.ids, std::vector<int>{1});
    EXPECT_TRUE(undo.removed.empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

TEST(CORVADoc, WithoutUndoTheDocumentKeepsRemovedSources)
{
    CORVADoc doc;
    EXPECT_EQ(doc.GetUndoSink(), &doc.m_Undo);
    // With no sink set, the replaced source goes to the document's own list of removed objects and
    // stays valid.
    doc.SetUndoSink(nullptr);
    TestObject* source = MakeSource(kindPtCloud);
    doc.AddObject(nullptr, source, 0);
    doc.AddObject(source, new TestObject, 0);
    ASSERT_EQ(doc.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(doc.GetRemovedObjects()[0].get(), source);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST(CORVADoc, OnlyTheSourceItselfLeavesTheList)
{
    // A source that is not in the document, while another object carries its
    // id, must not take that object out.
    CORVADoc doc;
    RecordingUndo undo;
    doc.SetUndoSink(&undo);
    auto* resident = new TestObject;
    doc.AddObject(nullptr, resident, 0);   // id 0
    // Lives on the stack, so it must not reach the sink, which would delete it.
    TestObject outsider;
    outsider.SetId(0);
    doc.AddObject(&outsider, new TestObject, 0);
    EXPECT_EQ(doc.GetObjects().FindById(0), resident);
    EXPECT_TRUE(undo.removed.empty());
    // The new object's id is recorded although no source left the list.
    EXPECT_EQ(undo.ids, std::vector<int>{1});

    // An object given as its own source is added as if without one.
    auto* self = new TestObject;
    // Ids 0 and 1 are taken, so the object gets 2, and its mosaic index follows the id as without
    // a source.
    doc.AddObject(self, self, 0);
    EXPECT_EQ(doc.GetObjects().FindById(2), self);
    EXPECT_EQ(self->GetMosaicIndex(), 2);
}

TEST(CORVADoc, AppendObjectKeepsTheIdAndAppliesTheCloudMosaicSwitch)
{
    CORVADoc doc;
    doc.m_nMosaicClouds = 1;
    auto* mesh = new TestObject(kindTriMesh);
    auto* cloud = new TestObject(kindPtCloud);
    auto* indexed = new TestObject(kindPointCloud);
    mesh->SetId(4);
    cloud->SetId(7);
    indexed->SetId(2);
    doc.AppendObject(mesh);
    doc.AppendObject(cloud);
    doc.AppendObject(indexed);
    EXPECT_EQ(cloud->GetId(), 7);
    // Both cloud kinds take the switch; the mesh keeps 0.
    EXPECT_EQ(cloud->m_nMosaicFlag, 1);
    EXPECT_EQ(indexed->m_nMosaicFlag, 1);
    EXPECT_EQ(mesh->m_nMosaicFlag, 0);
    doc.m_nMosaicClouds = 0;
    auto* more = new TestObject(kindPtCloud);
    more->SetId(8);
    // Appending applies the switch to the clouds already in the list too, so the earlier cloud is
    // reset.
    doc.AppendObject(more);
    EXPECT_EQ(cloud->m_nMosaicFlag, 0);
}

TEST(CORVADoc, JobWindowHookSetsTheBusyFlag)
{
    CORVADoc doc;
    EXPECT_EQ(doc.m_nBusy, 0);
    SetDocumentBusy(&doc, 1);
    EXPECT_EQ(doc.m_nBusy, 1);
    SetDocumentBusy(&doc, 0);
    EXPECT_EQ(doc.m_nBusy, 0);
}

}   // namespace
