// The conversions between the two cloud classes and the two mesh classes:
// what the copies keep and drop, and the commands that put the converted
// object in place of the old one and leave nothing to undo.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPt.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::MakeCube;

// Returns the objects in the document's list order, so back() is the object appended last. The
// pointers are borrowed: a conversion destroys its source, so a list taken before a command must
// not be dereferenced after it. The tests build a fresh one each time.
std::vector<CORVAObject*> ListOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        objects.push_back(p);
    return objects;
}

// Builds four points with x = 0, 1, 2, 3, so each can be told apart by position and a changed
// order would show. Normals point along y and the second argument of At runs from 5 to 8, never
// zero, so the zeros expected after a round trip can only come from the conversion.
std::unique_ptr<CObjPtCloud> LookedCloud()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < 4; ++i) {
        const float position[3] = {static_cast<float>(i), 1.0f, 2.0f};
        const float normal[3] = {0, 1, 0};
        CORVAPt p = CORVAPt::At(position, 5 + i, normal);
        p.colour = 0x00FF0000u;
        cloud->AddPoint(p);
    }
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

TEST(MeshConversions, MeshToTriangleCloudAndBackKeepsOrdersAndRecomputesTriangleNormals)
{
    CObjTriMesh mesh = MakeCube();
    // An untouched second cube is the reference for the recomputed normals, since the next lines
    // spoil one normal in the first.
    const CObjTriMesh original = MakeCube();
    mesh.m_vTriangles[3].nx = 0.0f;   // a stored normal that does not fit the triangle
    mesh.m_vTriangles[3].ny = 0.0f;
    mesh.m_vTriangles[3].nz = 7.0f;

    CORVAEditFunc edit;
    CObjTriangCloud cloud(0, true);
    edit.ConvertTriMeshToTriangCloud(mesh, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), mesh.GetNumPoints());
    ASSERT_EQ(cloud.GetNumTriangles(), mesh.GetNumTriangles());
    float nx, ny, nz;
    cloud.GetTriangle(3)->GetNormal(nx, ny, nz);
    EXPECT_EQ(nz, 7.0f);   // the copy takes the stored normal as it is
    // Every point knows its triangles: each cube corner has some.
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        EXPECT_FALSE(cloud.GetPoint(i)->triangles.empty()) << i;
    // Compares addresses, not coordinates: a triangle's corner must be the very point object in
    // the cloud's list, at the position the mesh index named.
    EXPECT_EQ(cloud.GetTriangle(5)->GetPointB(), cloud.GetPoint(mesh.m_vTriangles[5].i1));

    CObjTriMesh back;
    edit.ConvertTriangCloudToTriMesh(cloud, back);
    ASSERT_EQ(back.GetNumPoints(), mesh.GetNumPoints());
    ASSERT_EQ(back.GetNumTriangles(), mesh.GetNumTriangles());
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        EXPECT_EQ(back.m_vPoints[i].x, mesh.m_vPoints[i].x);
        EXPECT_EQ(back.m_vPoints[i].z, mesh.m_vPoints[i].z);
    }
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        // Corners are compared slot by slot, so even a rotated corner order, which describes the
        // same triangle, would fail here.
        EXPECT_EQ(back.m_vTriangles[t].i0, mesh.m_vTriangles[t].i0);
        EXPECT_EQ(back.m_vTriangles[t].i1, mesh.m_vTriangles[t].i1);
        EXPECT_EQ(back.m_vTriangles[t].i2, mesh.m_vTriangles[t].i2);
        // Triangle 3 is the telling case: had the way back copied the cloud's normal, nz would
        // still be 7 and miss the reference by far more than the tolerance.
        EXPECT_NEAR(back.m_vTriangles[t].nx, original.m_vTriangles[t].nx, 1e-6f) << t;
        EXPECT_NEAR(back.m_vTriangles[t].nz, original.m_vTriangles[t].nz, 1e-6f) << t;
    }
    EXPECT_NE(back.m_pMeshEdges, nullptr);
    EXPECT_EQ(cloud.GetPoint(6)->state, 6);   // the points' states hold their list indices
}

// The commands receive only a list of objects, so the override is what points them at this
// document. It holds the address of doc and must be declared after it; members are destroyed in
// reverse order, so it also goes first.
class ConversionCommandTest : public ::testing::Test {
protected:
    // Ownership passes to the document. The returned pointer is only borrowed and dangles once a
    // command converts the object.
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        T* raw = object.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(ConversionCommandTest, ConvertedObjectsReplaceTheOldOnesWithTheirLookAndNothingToUndo)
{
    // An earlier operation with something to undo: the conversion wipes it.
    doc.m_Undo.BeginStep("Earlier");
    Add(std::make_unique<CObjTriMesh>(MakeCube()), "Earlier result");
    // The list holds a single object at this point, so GetFirst is the one just added.
    doc.m_Undo.AddCreatedObjectId(doc.m_Objects.GetFirst()->GetId());

    CObjPtCloud* cloud = Add(LookedCloud(), "Scan");
    cloud->SetStatus("Filtered");
    cloud->SetColor(0x00123456u);
    cloud->SetPointSize(3.0f);
    cloud->SetVisible(0);
    cloud->SetMosaicIndex(42);
    cloud->SetDisplayMode(5);
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Mesh");
    // Read now because the command destroys the cloud; the later lookup works by id and never
    // touches the old pointer.
    const int oldId = cloud->GetId();
    doc.m_Selection1 = {mesh, cloud};

    // The argument is the document's own selection, which the command also shrinks, so its work
    // must not depend on that list staying unchanged.
    CORVAEditFunc().OnNewToOldCloud(doc.m_Selection1);

    const std::vector<CORVAObject*> objects = ListOf(doc);
    // The list was earlier result, cloud, mesh. Taking the cloud out and appending its replacement
    // gives earlier result, mesh, converted: still three, with the mesh moved up to index 1.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1], mesh);                                   // other kinds are passed over
    auto* converted = dynamic_cast<CObjPointCloud*>(objects[2]);   // appended at the end
    ASSERT_NE(converted, nullptr);
    EXPECT_NE(converted->GetId(), oldId);
    EXPECT_EQ(doc.m_Objects.FindById(oldId), nullptr);
    EXPECT_EQ(converted->GetName(), "Scan");
    EXPECT_EQ(converted->GetStatus(), "Filtered");
    EXPECT_EQ(converted->GetColor(), 0x00123456u);
    EXPECT_EQ(converted->GetPointSize(), 3.0f);
    EXPECT_EQ(converted->GetVisible(), 0);
    EXPECT_EQ(converted->GetMosaicIndex(), 42);
    EXPECT_EQ(converted->GetDisplayMode(), 5);
    EXPECT_EQ(converted->GetNumPoints(), 4);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{mesh});   // the destroyed cloud left the selection
    // A depth of zero means every wait cursor the command began was ended again.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);

    // And back: normals, colours and tags are gone.
    CORVAEditFunc().OnOldToNewCloud({converted});
    auto* again = dynamic_cast<CObjPtCloud*>(ListOf(doc).back());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "Scan");
    ASSERT_EQ(again->GetNumPoints(), 4);
    for (const CORVAPt& p : again->m_vPoints) {
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(p.tag, 0);
    }
    // Position and order survive the round trip: the last point was built with x = 3.
    EXPECT_EQ(again->m_vPoints[3].x, 3.0f);
}

TEST_F(ConversionCommandTest, MeshCommandsConvertBothWaysAndASelectionWithoutTheKindStillEmptiesTheStep)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube()), "Die");
    CORVAEditFunc().OnNewToOldMesh({mesh});
    auto* cloud = dynamic_cast<CObjTriangCloud*>(ListOf(doc).back());
    ASSERT_NE(cloud, nullptr);
    // Six cube faces of two triangles each.
    EXPECT_EQ(cloud->GetNumTriangles(), 12);
    EXPECT_EQ(cloud->GetName(), "Die");

    CORVAEditFunc().OnOldToNewMesh({cloud});
    auto* back = dynamic_cast<CObjTriMesh*>(ListOf(doc).back());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetNumTriangles(), 12);
    // One object after two conversions shows that each removed its source.
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);

    // The conversions above left the undo empty, so a new step is needed for the final label check
    // to prove anything.
    doc.m_Undo.BeginStep("Earlier");
    doc.m_Undo.AddCreatedObjectId(back->GetId());
    CORVAEditFunc().OnOldToNewMesh({back});   // nothing of the source kind
    EXPECT_EQ(doc.m_Objects.GetCount(), 1);
    // The same pointer, so the mesh was left in place and not swapped for a copy.
    EXPECT_EQ(ListOf(doc).back(), back);
    std::string label;
    // The undo is emptied even though no object was converted.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
}

}   // namespace
