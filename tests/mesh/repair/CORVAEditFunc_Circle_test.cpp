// Mirroring, the cylinder cuts of the circle selection, the re-indexing of
// triangle soups, the closed-polyline test function and the visible-part
// test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/EditTransformDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::CheckMesh;
using orvena::test::MakeCube;
using orvena::test::MakeGrid;
using orvena::test::SignedVolume;
namespace dlg = orvena::platform::dlg;

// Collects the document's objects in list order by following GetNext from GetFirst. The order
// counts: the tests below take results by position, such as objects[0] for the inside part of a
// split and objects[1] for the outside part.
std::vector<CORVAObject*> ListOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        objects.push_back(p);
    return objects;
}

// Every triangle with three corners of its own, as an STL reader gives them.
CObjTriMesh Soup(const CObjTriMesh& mesh)
{
    // Gives triangle t its own copies of corners i0, i1 and i2, so a vertex shared by several
    // triangles turns up once per use. A cube of 12 triangles and 8 vertices becomes 36 points
    // here, which is the input the welding tests start from.
    CObjTriMesh soup;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        // The base has to be read before the three corners are pushed. The first triangle then
        // gets 0, 1, 2 and the second 3, 4, 5, in the same winding as the source.
        const int32_t base = static_cast<int32_t>(soup.m_vPoints.size());
        for (const int32_t i : {t.i0, t.i1, t.i2})
            soup.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(i)]);
        soup.m_vTriangles.emplace_back(base, base + 1, base + 2);
    }
    soup.ComputeBoundingBox();
    return soup;
}

// The tag defaults to 0, so a test passes one just where it later wants to tell points apart by
// it, as the cylinder cut of a cloud does.
CORVAPt At(float x, float y, float z, int32_t tag = 0)
{
    const float p[3] = {x, y, z};
    return CORVAPt::At(p, tag);
}

// Together these two describe the cylinder axis used by the cuts below: the z axis through the
// origin. A point's distance from it is therefore sqrt(x*x + y*y), whatever its z.
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kAxisZ[3] = {0.0f, 0.0f, 1.0f};

// Runs a command on a real document while the dialogs are answered by handlers queued beforehand
// in services.ui. A test fills doc through Add, queues its answers, runs the command and then
// looks at the object list and the undo stack. Done() afterwards tells whether the queued dialogs
// were really opened.
class CircleCommandTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        // The unique_ptr gives up the object before the document gets it, so the tests hold a
        // plain pointer and never delete it. That pointer stays good for comparison after a
        // command has taken the object out, because undo puts the very same object back.
        T* raw = object.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }
    void AnswerCut(int mode, bool keep)
    {
        // The handler runs later, when the command opens the dialog and this function has long
        // returned. That is why mode and keep are captured by value; references would dangle by
        // then.
        services.ui.ExpectDialog(CCutObjDlg::IDD, [=](DialogModel& m) {
            CCutObjDlg d;
            d.ReadModel(m);
            // The preset mode is checked before it is overwritten, so every test that answers
            // through here also holds the dialog to opening with ModeInside.
            EXPECT_EQ(d.m_nCutMode, CCutObjDlg::ModeInside);
            d.m_nCutMode = mode;
            d.m_nKeepOldData = keep ? 1 : 0;
            // The dialog object is only a local copy of the model. Unless it is written back to m,
            // the command would go on with the preset values; the true that follows accepts the
            // dialog.
            m = d.MakeModel();
            return true;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after doc because it is built from its address, and members are destroyed in
    // reverse order, so the override ends before the document does.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

}   // namespace

// ---- flipping ------------------------------------------------------------------------------

TEST_F(CircleCommandTest, FlipMirrorsEachKindAndKeepsMeshesOutward)
{
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(MakeCube(2.0f)), "Cube");
    auto cloud = std::make_unique<CObjPtCloud>();
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const float position[3] = {1.0f, 2.0f, 3.0f};
    // The point carries a tag and a normal along +z, which the mirror in x is expected to leave
    // alone while its position goes from (1, 2, 3) to x = -1.
    cloud->AddPoint(CORVAPt::At(position, 7, normal));
    cloud->m_bHasNormals = 1;
    CObjPtCloud* points = Add(std::move(cloud), "Points");
    auto line = std::make_unique<CObjLine>(0);
    line->m_fStart[2] = 1.0f;
    line->m_fEnd[0] = 4.0f;
    line->m_fEnd[2] = 5.0f;
    CObjLine* segment = Add(std::move(line), "Line");
    services.ui.ExpectDialog(dlg::FlipCoordsTemplate, [](DialogModel& m) {
        orvena::platform::FlipCoordsRequest r;
        orvena::platform::ReadModel(m, r);
        EXPECT_EQ(r.flip[0], 0);
        EXPECT_EQ(r.flip[1], 0);
        EXPECT_EQ(r.flip[2], 1);
        // The dialog proposes the z flip, and the answer trades it for x. If z stayed set as well,
        // the line's end would come out at z = -5 instead of 5, and two mirror planes would need
        // no change of orientation.
        r.flip[2] = 0;
        r.flip[0] = 1;
        m = orvena::platform::MakeModel(r);
        return true;
    });
    CORVAEditFunc func;
    func.m_pDoc = &doc;
    // The results are expected in the order of this list, which is what lets the casts below go by
    // index: mesh, cloud, line.
    func.OnFlipCoordinates({cube, points, segment});
    ASSERT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> objects = ListOf(doc);
    ASSERT_EQ(objects.size(), 3u);   // the sources replaced
    auto* mirrored = dynamic_cast<CObjTriMesh*>(objects[0]);
    auto* flippedCloud = dynamic_cast<CObjPtCloud*>(objects[1]);
    auto* flippedLine = dynamic_cast<CObjLine*>(objects[2]);
    // A result of the wrong kind gives a null pointer from dynamic_cast. The ASSERT leaves the
    // test at that point, before any of the three is dereferenced.
    ASSERT_TRUE(mirrored && flippedCloud && flippedLine);
    EXPECT_EQ(mirrored->GetStatus(), "Flipped");
    EXPECT_GT(SignedVolume(*mirrored), 0.0);   // one mirror plane: the orientation was inverted
    EXPECT_TRUE(CheckMesh(*mirrored).oriented);
    // Vertex 1 of the cube with edge 2 lies at x = 2, so the mirror in x puts it at -2. The vertex
    // keeps its index; the orientation is put right in the triangles.
    EXPECT_FLOAT_EQ(mirrored->m_vPoints[1].x, -2.0f);
    ASSERT_EQ(flippedCloud->m_vPoints.size(), 1u);
    EXPECT_FLOAT_EQ(flippedCloud->m_vPoints[0].x, -1.0f);
    EXPECT_FLOAT_EQ(flippedCloud->m_vPoints[0].nz, 1.0f);   // normals stay as they were
    EXPECT_EQ(flippedCloud->m_vPoints[0].tag, 7);
    EXPECT_EQ(flippedCloud->m_bHasNormals, 1);
    EXPECT_FLOAT_EQ(flippedLine->m_fEnd[0], -4.0f);
    EXPECT_FLOAT_EQ(flippedLine->m_fEnd[2], 5.0f);
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Flip");
    doc.m_Undo.Undo();
    EXPECT_EQ(ListOf(doc).size(), 3u);
    // Compares the pointer itself: undo has to bring back the original cube, not a copy equal to
    // it.
    EXPECT_EQ(ListOf(doc)[0], cube);
}

// Mirroring in x and in y amounts to a half turn about z: the two sign changes multiply to (-1) *
// (-1) = 1, so the winding is right already. Swapping i1 and i2, as a single mirror needs, would
// turn the cube inside out here, hence the comparison of both indices and the positive volume.
TEST(CORVAEditFuncFlip, TwoMirrorPlanesKeepTheOrder)
{
    CObjTriMesh cube = MakeCube(1.0f), turned;
    CORVAEditFunc().FlipMeshCoordinates(cube, turned, 1, 1, 0);
    ASSERT_EQ(turned.m_vTriangles.size(), cube.m_vTriangles.size());
    for (size_t i = 0; i < cube.m_vTriangles.size(); ++i) {
        EXPECT_EQ(turned.m_vTriangles[i].i1, cube.m_vTriangles[i].i1);
        EXPECT_EQ(turned.m_vTriangles[i].i2, cube.m_vTriangles[i].i2);
    }
    EXPECT_GT(SignedVolume(turned), 0.0);
}

// ---- cylinder cuts -------------------------------------------------------------------------

TEST(CORVAEditFuncCylinder, CloudModesAndResultCodes)
{
    // The z values 9 and -3 lie far apart on purpose of the check: the cylinder has no end caps,
    // so height must not count. The tags 1 to 3 identify the points in the results.
    CObjPtCloud cloud;
    cloud.AddPoint(At(0.5f, 0.0f, 9.0f, 1));    // inside (axis z through the origin, r 1)
    cloud.AddPoint(At(1.0f, 0.0f, -3.0f, 2));   // on the wall: inside
    cloud.AddPoint(At(2.0f, 0.0f, 0.0f, 3));    // outside
    cloud.m_bHasNormals = 1;
    struct Case {
        int mode;
        std::vector<int32_t> first, second;
        int code;
    };
    // Mode 0 keeps the outside in the first cloud, mode 1 the inside, and mode 2 puts the inside
    // first and the outside second. The code is 0 when both clouds received points, 2 when just
    // the first did, and 3 when neither did, which the unknown mode 7 also gives.
    const Case cases[] = {{0, {3}, {}, 2}, {1, {1, 2}, {}, 2}, {2, {1, 2}, {3}, 0}, {7, {}, {}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CObjPtCloud a, b;
        EXPECT_EQ(CORVAEditFunc().CutCloudByCylinder(cloud, a, b, c.mode, kOrigin, kAxisZ, 1.0f), c.code);
        std::vector<int32_t> tagsA, tagsB;
        for (const CORVAPt& p : a.m_vPoints)
            tagsA.push_back(p.tag);
        for (const CORVAPt& p : b.m_vPoints)
            tagsB.push_back(p.tag);
        EXPECT_EQ(tagsA, c.first);
        EXPECT_EQ(tagsB, c.second);
        // Holds for mode 7 too, so the normals flag is passed on to the first result even when no
        // point is.
        EXPECT_EQ(a.m_bHasNormals, 1);
    }
    CObjPtCloud a, b;
    // The nearest point is 0.5 from the axis, outside radius 0.1, so a valid mode that finds
    // nothing returns the same 3 as an unknown mode.
    EXPECT_EQ(CORVAEditFunc().CutCloudByCylinder(cloud, a, b, 1, kOrigin, kAxisZ, 0.1f), 3);
}

TEST(CORVAEditFuncCylinder, MeshCutTakesWholeTrianglesAndRestoresTags)
{
    // 4 x 4 unit squares from the origin; the cylinder about x = y = 0 with
    // radius 2.5 holds the corners (i, j) with i^2 + j^2 <= 6.25.
    CObjTriMesh grid = MakeGrid(4, 4);
    // Distinct tags starting at 100 serve two checks: the cut must hand the source mesh back with
    // them unchanged, and a vertex of a part leads back to its source through tag - 100.
    for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
        grid.m_vPoints[i].tag = 100 + static_cast<int32_t>(i);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        CObjTriMesh a, b;
        const int code = CORVAEditFunc().CutMeshByCylinder(grid, a, b, mode, kOrigin, kAxisZ, 2.5f);
        EXPECT_EQ(code, mode == 2 ? 0 : 2);
        for (size_t i = 0; i < grid.m_vPoints.size(); ++i)
            ASSERT_EQ(grid.m_vPoints[i].tag, 100 + static_cast<int32_t>(i));
        for (const CObjTriMesh* part : {&a, &b}) {
            // Modes 0 and 1 fill just the first part. The empty second one has no mesh to examine
            // here, and its emptiness is checked at the end of the pass.
            if (part->m_vTriangles.empty())
                continue;
            EXPECT_TRUE(CheckMesh(*part).indicesInRange);
            // A part must bring along just the vertices its own triangles use, not the whole
            // vertex list of the grid.
            EXPECT_EQ(CheckMesh(*part).unusedVertices, 0);
            for (const CORVAPt& p : part->m_vPoints) {
                const int32_t source = p.tag - 100;
                ASSERT_GE(source, 0);
                EXPECT_FLOAT_EQ(grid.m_vPoints[static_cast<size_t>(source)].x, p.x);
                EXPECT_FLOAT_EQ(grid.m_vPoints[static_cast<size_t>(source)].y, p.y);
            }
        }
        // The same rule as the cut, with the radius squared: 2.5 * 2.5 = 6.25. Corner (2, 1) gives
        // 5 and is inside, (2, 2) gives 8 and is outside. The sums are whole numbers here, so no
        // corner comes near enough to the wall for rounding to decide.
        const auto inside = [](const CORVAPt& p) { return p.x * p.x + p.y * p.y <= 6.25f; };
        // Mode 0 demands that all three corners are outside, modes 1 and 2 that all three are
        // inside. A triangle with corners (2, 1) and (3, 1) straddles the wall, so modes 0 and 1
        // both leave it out.
        for (const CORVAMeshTri& t : a.m_vTriangles)
            for (const int32_t i : {t.i0, t.i1, t.i2})
                EXPECT_EQ(inside(a.m_vPoints[static_cast<size_t>(i)]), mode != 0);
        // In a split no triangle may be lost or doubled, so the two counts add up to that of the
        // grid. As the first part takes none of the straddling triangles, they end up in the
        // second.
        if (mode == 2)
            EXPECT_EQ(a.m_vTriangles.size() + b.m_vTriangles.size(), grid.m_vTriangles.size());
        else
            EXPECT_TRUE(b.m_vPoints.empty());
    }
}

TEST_F(CircleCommandTest, SplitAddsBothSidesAndReplacesTheSource)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    cloud->AddPoint(At(0.0f, 0.0f, 0.0f));
    cloud->AddPoint(At(5.0f, 0.0f, 0.0f));
    cloud->AddPoint(At(6.0f, 0.0f, 0.0f));
    CObjPtCloud* source = Add(std::move(cloud), "Scan");
    // A display mode other than a fresh object's is needed for the check below that the inside
    // part takes it over from its source.
    source->SetDisplayMode(3);
    AnswerCut(CCutObjDlg::ModeSplit, false);
    CORVAEditFunc func;
    func.m_pDoc = &doc;
    // With radius 1 the point at x = 0 is inside and those at 5 and 6 are outside, which gives the
    // counts 1 and 2. As the answer did not ask to keep the old data, the two parts stand alone in
    // the document.
    func.CutObjectsByCircle({source}, kOrigin, kAxisZ, 1.0f);
    ASSERT_TRUE(services.ui.Done());
    const std::vector<CORVAObject*> objects = ListOf(doc);
    ASSERT_EQ(objects.size(), 2u);
    auto* inside = dynamic_cast<CObjPtCloud*>(objects[0]);
    auto* outside = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_TRUE(inside && outside);
    EXPECT_EQ(inside->GetStatus(), "Split");
    EXPECT_EQ(outside->GetStatus(), "Split_2");
    EXPECT_EQ(inside->m_vPoints.size(), 1u);
    EXPECT_EQ(outside->m_vPoints.size(), 2u);
    // The outside part gets a mosaic index of its own, equal to its id, instead of sharing one
    // with another object.
    EXPECT_EQ(outside->GetMosaicIndex(), outside->GetId());
    EXPECT_EQ(inside->GetDisplayMode(), 3);
    doc.m_Undo.Undo();
    EXPECT_EQ(ListOf(doc), std::vector<CORVAObject*>{source});
}

TEST_F(CircleCommandTest, ACutThatLeavesNothingTakesTheMeshIntoTheUndoStep)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    auto* line = Add(std::make_unique<CObjLine>(0), "Line");
    AnswerCut(CCutObjDlg::ModeInside, false);
    CORVAEditFunc func;
    func.m_pDoc = &doc;
    // The cube's corners are at most sqrt(2) from the axis, so radius 10 takes in the whole mesh
    // and nothing remains to be added. The mesh must still leave the document, while the line, a
    // kind the cut passes over, must stay although it was selected.
    func.CutObjectsByCircle({mesh, line}, kOrigin, kAxisZ, 10.0f);
    ASSERT_TRUE(services.ui.Done());
    EXPECT_EQ(ListOf(doc), std::vector<CORVAObject*>{line});
    std::string label;
    // GetLabel returns 1 and fills the label when there is a step to undo; on a document without
    // one the cancel test below gets -1. A removal without any new object thus still counts as a
    // step.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Cut");
    doc.m_Undo.Undo();
    EXPECT_EQ(ListOf(doc).size(), 2u);
}

TEST_F(CircleCommandTest, CancelChangesNothing)
{
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(MakeCube(1.0f)), "Cube");
    // Returning false is how a handler cancels its dialog. Both the object list and the undo stack
    // have to look untouched afterwards.
    services.ui.ExpectDialog(CCutObjDlg::IDD, [](DialogModel&) { return false; });
    CORVAEditFunc func;
    func.m_pDoc = &doc;
    func.CutObjectsByCircle({mesh}, kOrigin, kAxisZ, 10.0f);
    EXPECT_EQ(ListOf(doc), std::vector<CORVAObject*>{mesh});
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
}

// ---- re-indexing a soup --------------------------------------------------------------------

TEST(CORVAEditFuncSoup, CubeSoupWeldsToEightVerticesInOrderOfFirstUse)
{
    const CObjTriMesh cube = MakeCube(2.0f);
    const CObjTriMesh soup = Soup(cube);
    ASSERT_EQ(soup.m_vPoints.size(), 36u);
    CObjTriMesh welded;
    EXPECT_EQ(CORVAEditFunc().RebuildMeshFromTriangleSoup(soup, welded), 0);
    ASSERT_EQ(welded.m_vPoints.size(), 8u);
    ASSERT_EQ(welded.m_vTriangles.size(), 12u);
    const orvena::test::MeshCheck check = CheckMesh(welded);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    // Vertex k is the k-th distinct corner met, triangles in order.
    std::vector<int32_t> firstUse;
    // Works out the expected vertex order independently of the welding, by walking the cube's
    // triangles and noting a corner index the first time it appears.
    for (const CORVAMeshTri& t : cube.m_vTriangles)
        for (const int32_t i : {t.i0, t.i1, t.i2})
            if (std::find(firstUse.begin(), firstUse.end(), i) == firstUse.end())
                firstUse.push_back(i);
    for (size_t k = 0; k < 8; ++k) {
        // Besides the position, the welded vertices are held to the default colour and tag 0, so
        // attributes are set afresh.
        EXPECT_EQ(welded.m_vPoints[k].x, cube.m_vPoints[static_cast<size_t>(firstUse[k])].x);
        EXPECT_EQ(welded.m_vPoints[k].colour, CORVAPt::DefaultColour);
        EXPECT_EQ(welded.m_vPoints[k].tag, 0);
    }
    EXPECT_GT(SignedVolume(welded), 0.0);
    // The squared length of the first triangle's normal has to be 1, which shows that the rebuild
    // leaves unit normals behind and does not require a separate update.
    EXPECT_NEAR(welded.m_vTriangles[0].nx * welded.m_vTriangles[0].nx +
                    welded.m_vTriangles[0].ny * welded.m_vTriangles[0].ny +
                    welded.m_vTriangles[0].nz * welded.m_vTriangles[0].nz,
                1.0f, 1e-5f);
}

TEST(CORVAEditFuncSoup, WeldsByValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<CORVAPt> corners;   // two triangles, six corners
        size_t vertices;
    };
    // The corners are compared as numbers, not as bytes. A key made of raw bytes would part 0.0
    // from -0.0 and give 5 instead of 4 in the first case, and would join the two identical NaN
    // corners in the last, giving 4 instead of 5.
    const Case cases[] = {
        {"minus zero equals zero",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(-0.0f, 0, -0.0f), At(0, 1, 0), At(1, 1, 0)},
         4},
        {"a tiny offset stays apart",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1e-7f, 0, 0), At(0, 1, 0), At(1, 1, 0)},
         5},
        {"not a number never welds",
         {At(nan, 0, 0), At(1, 0, 0), At(0, 1, 0), At(nan, 0, 0), At(0, 1, 0), At(1, 1, 0)},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh soup;
        soup.m_vPoints = c.corners;
        // The two triangles share no index, so whatever sharing the result shows comes from
        // welding. Six corners less the repeated (0, 1, 0) leave five, and four when the two
        // origins match as well.
        soup.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(3, 4, 5)};
        CObjTriMesh welded;
        CORVAEditFunc().RebuildMeshFromTriangleSoup(soup, welded);
        EXPECT_EQ(welded.m_vPoints.size(), c.vertices);
        EXPECT_EQ(welded.m_vTriangles.size(), 2u);
    }
    // A corner outside the vertices drops its triangle; unused vertices go.
    CObjTriMesh soup;
    soup.m_vPoints = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(5, 5, 5)};
    // Index 17 is beyond the four points, so that triangle must be skipped without being read.
    // Point 3 at (5, 5, 5) belongs to no triangle, which leaves three vertices and one triangle.
    soup.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(0, 1, 17)};
    CObjTriMesh welded;
    CORVAEditFunc().RebuildMeshFromTriangleSoup(soup, welded);
    EXPECT_EQ(welded.m_vPoints.size(), 3u);
    EXPECT_EQ(welded.m_vTriangles.size(), 1u);
    // In place: the corners are read before the mesh is emptied.
    CObjTriMesh inPlace = Soup(MakeCube(1.0f));
    CORVAEditFunc().RebuildMeshFromTriangleSoup(inPlace, inPlace);
    EXPECT_EQ(inPlace.m_vPoints.size(), 8u);
    EXPECT_TRUE(CheckMesh(inPlace).closed);
}

TEST(CORVAEditFuncSoup, ClosedSquareBecomesASmoothCurveThroughItsPoints)
{
    CObjPtCloud square, curve;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
        square.AddPoint(At(x, y, 0.0f));
    EXPECT_EQ(CORVAEditFunc().InterpolateClosedPolyline(square, curve), 0);
    ASSERT_GT(curve.m_vPoints.size(), 30u);
    for (const CORVAPt& corner : square.m_vPoints) {
        // Starts far above any real distance, so the first curve point replaces it. The curve's
        // points are at least 0.05 apart, yet one must lie within 0.001 of a corner, so the
        // sampling has to land on the corners and not merely pass by them.
        float nearest = 1e9f;
        for (const CORVAPt& p : curve.m_vPoints)
            nearest = std::fmin(nearest, std::hypot(p.x - corner.x, p.y - corner.y));
        EXPECT_LT(nearest, 1e-3f);
    }
    // Compares neighbours in the list, so the spacing is held between 0.05 and 0.11; the gap from
    // the last point back to the first is not looked at.
    for (size_t i = 1; i < curve.m_vPoints.size(); ++i) {
        const float step = std::hypot(curve.m_vPoints[i].x - curve.m_vPoints[i - 1].x,
                                      curve.m_vPoints[i].y - curve.m_vPoints[i - 1].y);
        EXPECT_GT(step, 0.05f);
        EXPECT_LT(step, 0.11f);
    }
}

// ---- visible parts -------------------------------------------------------------------------

namespace {

// Two cubes one behind the other along z (the eye looks from +z): the
// front one at z in [4, 5], the back one at z in [0, 1]; a plate [-5, 5]^2
// at z = 3 between them covers the back cube.
CObjTriMesh FrontBackAndPlate()
{
    CObjTriMesh mesh;
    // Appends a shifted copy of a part. The indices of its triangles count from its own first
    // vertex, so they are moved up by the number of vertices already present. The order of the
    // calls fixes the triangle numbers the visibility test relies on.
    auto append = [&mesh](const CObjTriMesh& part, float dz) {
        const int32_t base = static_cast<int32_t>(mesh.m_vPoints.size());
        for (CORVAPt p : part.m_vPoints) {
            p.z += dz;
            mesh.m_vPoints.push_back(p);
        }
        for (const CORVAMeshTri& t : part.m_vTriangles)
            mesh.m_vTriangles.emplace_back(base + t.i0, base + t.i1, base + t.i2);
    };
    append(MakeCube(1.0f), 0.0f);
    append(MakeCube(1.0f), 4.0f);
    CObjTriMesh plate = MakeGrid(2, 2);
    for (CORVAPt& p : plate.m_vPoints) {
        // Stretches the grid coordinates 0, 1, 2 to -5, 0, 5, so the plate reaches well past the
        // back cube on all sides.
        p.x = 10.0f * p.x / 2.0f - 5.0f;
        p.y = 10.0f * p.y / 2.0f - 5.0f;
    }
    append(plate, 3.0f);
    mesh.ComputeBoundingBox();
    // The triangles were added by index alone and the visibility rays test stored normals, so
    // these must be computed once the mesh is complete.
    mesh.UpdateNormals(false);
    return mesh;
}

}   // namespace

TEST(CORVAEditFuncVisibility, OnlyTheUncoveredClosedPartIsVisible)
{
    CObjTriMesh mesh = FrontBackAndPlate();
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        mesh.m_vTriangles[i].tag = 100 + static_cast<int32_t>(i);
    // The second collection starts from this copy, so nothing the first call may do to mesh can
    // influence it.
    const CObjTriMesh tagged = mesh;
    std::vector<int32_t> triangles;
    CORVAEditFunc().CollectVisiblePartTriangles(mesh, triangles);
    // The output holds the triangles' tags as they were: the back cube
    // (triangles 0-11) is hidden; the front cube (12-23) is seen; the plate
    // (24-31) has only border vertices and counts as not visible.
    std::vector<int32_t> expected;
    // The comparison includes the order: the tags 112 to 123 must come out ascending, as the
    // triangles stand in the mesh.
    for (int32_t i = 12; i < 24; ++i)
        expected.push_back(100 + i);
    EXPECT_EQ(triangles, expected);

    std::vector<int32_t> front;
    CObjTriMesh again = tagged;
    CORVAEditFunc().CollectFrontmostPartTriangles(again, front);
    EXPECT_EQ(front, expected);
    // The front cube has height 1 and was shifted by 4, so the largest z in the mesh is 5.
    EXPECT_FLOAT_EQ(CORVAEditFunc().GetFrontDepth(mesh), 5.0f);
}

TEST(CORVAEditFuncVisibility, AllBorderPartIsNotVisibleAndBordersAreMarked)
{
    // A 1 x 1 grid has four vertices, all on the border. Border vertices are marked -1 in the part
    // and do not count as seen, so nothing is left to make the part visible, although nothing
    // covers it.
    CObjTriMesh mesh = MakeGrid(1, 1);
    mesh.ComputeBoundingBox();
    CObjTriMesh part = mesh;
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(CORVAEditFunc().IsPartVisible(mesh, part, eye), 0);
    for (const CORVAPt& p : part.m_vPoints)
        EXPECT_EQ(p.tag, -1);
    CObjTriMesh grid = MakeGrid(3, 3);   // 4 inner vertices of 16
    grid.ComputeBoundingBox();
    // The part is the very surface it is tested against. For the expected 1, the triangles
    // touching a vertex must not count as covering it.
    CObjTriMesh gridPart = grid;
    EXPECT_EQ(CORVAEditFunc().IsPartVisible(grid, gridPart, eye), 1);
    int inner = 0;
    for (const CORVAPt& p : gridPart.m_vPoints)
        inner += p.tag == 0 ? 1 : 0;
    EXPECT_EQ(inner, 4);
}

TEST(CORVAEditFuncVisibility, AFaultInTheLoopIsLoggedAndEndsInACancel)
{
    // The process id in the name keeps test processes running side by side out of each other's
    // logs, and the remove_all below clears what an earlier process with the same id may have
    // left.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("visibility_fault_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Case {
        int kind;
        const char* line;
    };
    // Two kinds of fault leave different log lines, but the caller sees the same CCancelException
    // for both, so the log is where they can be told apart.
    const Case cases[] = {{2, "Cancel exception exception!!"}, {3, "Unknown exception!!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CORVAMonitor monitor({folder});
        CObjTriMesh mesh = MakeGrid(3, 3);
        mesh.ComputeBoundingBox();
        CObjTriMesh part = mesh;
        const float eye[3] = {0.0f, 0.0f, 1.0f};
        CORVAEditFunc func;
        func.m_pMonitor = &monitor;
        // The setting is static and outlives func, so it has to be cleared after the call.
        // EXPECT_THROW does not leave the test on failure, which means the reset is reached either
        // way.
        CORVAEditFunc::SetVisibilityFaultForTests(c.kind, 5);
        EXPECT_THROW(func.IsPartVisible(mesh, part, eye), CCancelException);
        CORVAEditFunc::SetVisibilityFaultForTests(0, -1);
        // The log is read while the monitor is still alive, so the line must have reached the file
        // by the time the exception arrives here.
        std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
    }
}

TEST(CORVAEditFuncPolylines, CrossingsOfTwoClosedPolylinesAreLogged)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("polyline_crossings_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    CObjPtCloud square, bar;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}})
        square.AddPoint(At(x, y, 0.0f));
    // A thin closed bar across the square at y = 1: its two long sides cross
    // the left and the right side of the square.
    for (const auto& [x, y] : {std::pair{-1.0f, 0.9f}, {3.0f, 0.9f}, {3.0f, 1.1f}, {-1.0f, 1.1f}})
        bar.AddPoint(At(x, y, 0.0f));
    std::string text;
    {
        CORVAMonitor monitor({folder});
        CORVAEditFunc func;
        func.m_pMonitor = &monitor;
        func.IntersectPolylines2D(square, bar);
        std::ifstream in(monitor.GetLogFilePath(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // Bottom and top sides: none; right and left sides: two each.
    std::vector<std::string> counts;
    std::istringstream lines(text);
    // Takes the number in front of the first blank from each line that mentions intersections, one
    // per side of the square in the order its points were added: bottom, right, top, left.
    for (std::string line; std::getline(lines, line);)
        if (line.find("intersections") != std::string::npos)
            counts.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(counts, (std::vector<std::string>{"0", "2", "0", "2"}));
    // The right side lies at x = 2 and meets the bar's long sides at y = 0.9 and y = 1.1, in that
    // order. The coordinates are matched with six decimals, so a change of the log format breaks
    // this as well.
    EXPECT_NE(text.find("Isec 0 = 2.000000  0.900000"), std::string::npos) << text;
    EXPECT_NE(text.find("Isec 1 = 2.000000  1.100000"), std::string::npos) << text;
}

TEST(CORVAEditFuncVisibility, OneThreadAndManyCountAlike)
{
    // Two spheres of 4,682 vertices each along the line of sight: the front
    // one (z = 6, radius 2.2) hides the back one (z = 0, radius 2).
    const CObjTriMesh back = orvena::test::MakeSphere(60, 80, 2.0f);
    CObjTriMesh front = orvena::test::MakeSphere(60, 80, 2.2f);
    for (CORVAPt& p : front.m_vPoints)
        p.z += 6.0f;
    CObjTriMesh mesh = back;
    // Must be read while mesh still holds just the back sphere; taken after the insert, it would
    // send the front triangles past the end of the vertices.
    const int32_t base = mesh.GetNumPoints();
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), front.m_vPoints.begin(), front.m_vPoints.end());
    for (const CORVAMeshTri& t : front.m_vTriangles)
        mesh.m_vTriangles.emplace_back(base + t.i0, base + t.i1, base + t.i2);
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);   // the rays test the stored triangle normals
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        orvena::objects::SetMeshLoopThreadOverride(threads);
        // Fresh copies for each pass, because IsPartVisible writes marks into the tags of the part
        // it is given and the second pass must start from the same state as the first.
        CObjTriMesh backPart = back, frontPart = front;
        EXPECT_EQ(CORVAEditFunc().IsPartVisible(mesh, backPart, eye), 0);
        EXPECT_EQ(CORVAEditFunc().IsPartVisible(mesh, frontPart, eye), 1);
    }
    // The override is global, so it is set back to 0; otherwise the 8 of the last pass would carry
    // over into tests that run later in the process.
    orvena::objects::SetMeshLoopThreadOverride(0);
}
