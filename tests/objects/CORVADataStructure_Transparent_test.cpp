// The depth-sorted transparent pass of the object list: which triangles are
// collected, their order, and the blended pixels the pass leaves.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "MeshDrawTestSupport.h"
#include "ObjectTestSupport.h"
#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjPlane.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"

using orvena::test::AppendQuad;
using orvena::test::NearRgb;
using orvena::test::NewQuad;
using orvena::test::PixelRgb;
using orvena::test::Rgb;
using Record = CORVADataStructure::TransparentRecord;

namespace {

// With this reference point and direction a triangle's key is simply its z, so ascending keys run
// from back to front for an eye on the +z side. A larger z is nearer.
constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kTowardEye[3] = {0.0f, 0.0f, 1.0f};

// The returned pointer is for further setup or for reading the id. No test frees these meshes
// itself; they are left to the list. Colours carry red in the lowest byte, so 0xFF is red and
// 0xFF00 green. The default corners cover (30, 30), the pixel most drawing tests read.
CObjTriMesh* AddTransparentQuad(CORVADataStructure& list, float z, uint32_t colour, float transparency = 0.5f,
                                float x0 = 10.0f, float y0 = 10.0f, float x1 = 50.0f, float y1 = 50.0f)
{
    CObjTriMesh* mesh = NewQuad(x0, y0, x1, y1, z);
    mesh->SetDisplayMode(dispTransparent);
    mesh->SetColor(colour);
    // Transparency is the complement of alpha: 0.5 blends half and half, 0.75 leaves a quarter of
    // the colour, and 0 covers what lies behind.
    mesh->m_fTransparency = transparency;
    list.AddObject(mesh);
    return mesh;
}

// An id appears once per record, in record order, so the result can be used both to count an
// object's triangles and to check how objects interleave.
std::vector<int> RecordIds(const CORVADataStructure& list)
{
    std::vector<int> ids;
    for (const Record& r : list.GetTransparentRecords())
        ids.push_back(r.id);
    return ids;
}

// ---- collecting ----------------------------------------------------------------------------

TEST(CORVADataStructureTransparent, OnlyVisibleUnlockedTransparentMeshesAndPlanesContribute)
{
    CORVADataStructure list;
    CObjTriMesh* shown = AddTransparentQuad(list, 0.0f, 0xFFu);   // id 0: 2 triangles
    // The state is changed after the mesh has joined the list, so this also relies on collecting
    // to read visibility, lock and mode when it is called, not when the object was added.
    AddTransparentQuad(list, 0.0f, 0xFFu)->SetVisible(0);         // id 1: hidden
    AddTransparentQuad(list, 0.0f, 0xFFu)->m_nLockFlag = 1;       // id 2: locked
    AddTransparentQuad(list, 0.0f, 0xFFu)->SetDisplayMode(12);    // id 3: opaque
    AddTransparentQuad(list, 0.0f, 0xFFu);                        // id 4: excluded
    // The cloud has the transparent display mode too, so only its kind can keep it out of the
    // count.
    auto* cloud = new orvena::test::TestObject(kindPtCloud, dispTransparent);
    list.AddObject(cloud);   // id 5: not a mesh
    auto* plane = new CObjPlane(0);
    plane->SetDisplayMode(dispTransparent);
    plane->BuildMesh();
    list.AddObject(plane);   // id 6: display mesh

    const int count = list.CollectTransparentTriangles(kOrigin, kTowardEye, 4);
    // The plane's triangle count is read from its display mesh, not written as a number, so the
    // test survives a change in how planes are tessellated. The check for more than zero keeps the
    // sums below from passing with a plane that adds nothing.
    const int planeTriangles = plane->GetDisplayMesh().GetNumTriangles();
    ASSERT_GT(planeTriangles, 0);
    EXPECT_EQ(count, 2 + planeTriangles);
    ASSERT_EQ(list.GetTransparentRecords().size(), static_cast<size_t>(count));
    std::vector<int> ids = RecordIds(list);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), shown->GetId()), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), plane->GetId()), planeTriangles);

    // Records are rebuilt, not appended, at the next frame; excluding nothing
    // brings the excluded mesh back.
    EXPECT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 4 + planeTriangles);
    // An empty list (or nothing transparent) gives no records.
    CORVADataStructure empty;
    EXPECT_EQ(empty.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 0);
}

TEST(CORVADataStructureTransparent, AMeshWithAReducedCopyContributesTheCopy)
{
    CORVADataStructure list;
    CObjTriMesh* mesh = AddTransparentQuad(list, 0.0f, 0xFFu);
    auto reduced = std::make_unique<CObjTriMesh>();
    // The copy differs from the full mesh in both depth and size: one triangle at z = 7 against
    // two at z = 0. A count of 1 and a key of 7 can therefore only come from the copy.
    AppendQuad(*reduced, 0.0f, 0.0f, 1.0f, 1.0f, 7.0f);
    reduced->m_vTriangles.pop_back();
    mesh->SetReducedMesh(std::move(reduced));
    ASSERT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 1);
    const Record r = list.GetTransparentRecords()[0];
    EXPECT_EQ(r.id, mesh->GetId());
    EXPECT_EQ(r.triangle, 0);
    EXPECT_FLOAT_EQ(r.key, 7.0f);
}

TEST(CORVADataStructureTransparent, KeysAreDepthsAlongTheDirection)
{
    CORVADataStructure list;
    CObjTriMesh* mesh = AddTransparentQuad(list, 0.0f, 0xFFu);
    AppendQuad(*mesh, 0.0f, 0.0f, 3.0f, 3.0f, 2.0f);   // triangles 2, 3 at z = 2
    // The key is the offset from P projected on the direction. With P at z = 1, the z = 0 layer
    // gives 0 - 1 = -1 and the z = 2 layer gives 2 - 1 = 1; x and y drop out because the direction
    // has no part in them.
    const float P[3] = {1.0f, 1.0f, 1.0f};
    list.CollectTransparentTriangles(P, kTowardEye, -1);
    const std::vector<Record>& records = list.GetTransparentRecords();
    ASSERT_EQ(records.size(), 4u);
    // Farthest first: the z = 0 triangles (key -1) before the z = 2 ones (key 1).
    EXPECT_EQ(records[0].triangle, 0);
    EXPECT_EQ(records[1].triangle, 1);
    EXPECT_EQ(records[2].triangle, 2);
    EXPECT_EQ(records[3].triangle, 3);
    EXPECT_FLOAT_EQ(records[0].key, -1.0f);
    EXPECT_FLOAT_EQ(records[3].key, 1.0f);
    // Looking from below reverses the order.
    const float up[3] = {0.0f, 0.0f, -1.0f};
    // The flipped direction negates the keys: z = 2 now gives -1 and z = 0 gives 1. The layers
    // swap, but inside each layer the lower triangle index still comes first, so the order is 2,
    // 3, 0, 1 and not a plain reversal.
    list.CollectTransparentTriangles(P, up, -1);
    EXPECT_EQ(list.GetTransparentRecords()[0].triangle, 2);
    EXPECT_EQ(list.GetTransparentRecords()[3].triangle, 1);
}

TEST(CORVADataStructureTransparent, InterleavedMeshesSortTriangleByTriangle)
{
    CORVADataStructure list;
    // Mesh a at z = 0, 2, 4 and mesh b at z = 1, 3, 5 (two triangles each layer).
    CObjTriMesh* a = AddTransparentQuad(list, 4.0f, 0xFFu);
    CObjTriMesh* b = AddTransparentQuad(list, 5.0f, 0xFF00u);
    for (float z : {2.0f, 0.0f})
        AppendQuad(*a, 10.0f, 10.0f, 50.0f, 50.0f, z);
    // Layers are appended from near to far, so the triangle order inside each mesh is the opposite
    // of the depth order. Mesh a holds z = 4 as triangles 0 and 1, z = 2 as 2 and 3, and z = 0 as
    // 4 and 5, which is why its records start with triangle 4.
    for (float z : {3.0f, 1.0f})
        AppendQuad(*b, 10.0f, 10.0f, 50.0f, 50.0f, z);
    ASSERT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 12);
    const int A = a->GetId(), B = b->GetId();
    EXPECT_EQ(RecordIds(list), (std::vector<int>{A, A, B, B, A, A, B, B, A, A, B, B}));
    // Within a layer the equal keys are ordered by triangle.
    const std::vector<Record>& r = list.GetTransparentRecords();
    EXPECT_EQ(r[0].triangle, 4);
    EXPECT_EQ(r[1].triangle, 5);
}

// Above 2048 records the sort runs in parallel; the order must still be the
// total order (key, id, triangle).
TEST(CORVADataStructureTransparent, LargeSortsFollowTheTieBreak)
{
    CORVADataStructure list;
    std::vector<CObjTriMesh*> meshes;
    for (int i = 0; i < 3; ++i) {
        // A 40 by 30 grid has two triangles per cell, 40 * 30 * 2 = 2400. Three of them give 7200
        // records, well above the size at which the sort goes parallel.
        auto* grid = new CObjTriMesh(orvena::test::MakeGrid(40, 30));   // 2400 triangles in z = 0
        grid->SetDisplayMode(dispTransparent);
        list.AddObject(grid);
        meshes.push_back(grid);
    }
    // Straight down: every key is 0, so the order is by id, then triangle.
    ASSERT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 7200);
    const std::vector<Record>& records = list.GetTransparentRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        // Record 2400, for example, must be triangle 0 of id 1, and record 2399 triangle 2399 of
        // id 0. The formula works because the ids in a fresh list start at 0 and follow the order
        // of adding.
        ASSERT_EQ(records[i].id, static_cast<int>(i / 2400)) << i;
        ASSERT_EQ(records[i].triangle, static_cast<int>(i % 2400)) << i;
    }
    // A slanted direction: many distinct keys, many ties; compare with a
    // sequential sort of the same records.
    const float slanted[3] = {0.6f, 0.0f, 0.8f};
    // All grids lie in z = 0, so the key depends on x alone. Triangles at the same x tie along y
    // and again across the three identical grids, which exercises both tie-break levels.
    list.CollectTransparentTriangles(kOrigin, slanted, -1);
    std::vector<Record> expected = list.GetTransparentRecords();
    // The shuffle removes the order the pass produced, so the reference does not inherit it. The
    // fixed seed keeps a failure repeatable.
    std::shuffle(expected.begin(), expected.end(), std::mt19937(3));
    // No two records share both id and triangle, so this comparison leaves no ties and there is
    // exactly one right order, whichever way the sort splits its work.
    std::stable_sort(expected.begin(), expected.end(), [](const Record& x, const Record& y) {
        if (x.key != y.key)
            return x.key < y.key;
        if (x.id != y.id)
            return x.id < y.id;
        return x.triangle < y.triangle;
    });
    const std::vector<Record>& actual = list.GetTransparentRecords();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].id, expected[i].id) << i;
        ASSERT_EQ(actual[i].triangle, expected[i].triangle) << i;
    }
}

TEST(CORVADataStructureTransparent, BrokenTrianglesAreLeftOut)
{
    CORVADataStructure list;
    CObjTriMesh* mesh = AddTransparentQuad(list, 0.0f, 0xFFu);
    // Index 42 lies far beyond the points of a single quad. The triangle must be dropped while
    // collecting, since its depth cannot be computed without reading past the point array; the two
    // good triangles stay.
    mesh->m_vTriangles.emplace_back(0, 1, 42);
    EXPECT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 2);
}

// ---- drawing -------------------------------------------------------------------------------

class TransparentPassGL : public orvena::test::PixelViewTest {
protected:
    // The views' transparent pass: depth writes off around collect and draw.
    void RunPass(CORVADataStructure& list, int excludedId = -1)
    {
        // With depth writes off, a transparent triangle cannot hide another one; only depth
        // already written by opaque objects can reject it.
        glDepthMask(GL_FALSE);
        if (list.CollectTransparentTriangles(kOrigin, kTowardEye, excludedId) > 0)
            list.DrawTransparentTriangles();
        // Writes must come back on before the next frame: glClear leaves the depth buffer
        // untouched while the mask is off, and opaque meshes drawn later would leave no depth.
        glDepthMask(GL_TRUE);
        glFinish();
    }
    Rgb At(int x, int y) const { return PixelRgb(*m_gl, x, y); }
};

TEST_F(TransparentPassGL, InFrontOfAnOpaqueMeshItBlendsBehindItItIsHidden)
{
    // Opaque red quad over (10, 10)-(40, 40) at z = 0.
    CObjTriMesh opaque;
    // This mesh stays outside the list and is drawn by hand before the pass, because its depth has
    // to be in the buffer when the transparent triangles are tested.
    AppendQuad(opaque, 10.0f, 10.0f, 40.0f, 40.0f, 0.0f);
    opaque.SetDisplayMode(12);
    struct Case {
        float z;
        Rgb overOpaque;
        Rgb overBackground;
    };
    // In front, half blue over red gives (128, 0, 128). Behind, the depth test rejects the blue
    // and the red stays at 255. Over the black background both depths give (0, 0, 128).
    const Case cases[] = {{1.0f, {128, 0, 128}, {0, 0, 128}}, {-1.0f, {255, 0, 0}, {0, 0, 128}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        CORVADataStructure list;
        // Blue, half transparent, over (20, 20)-(50, 50).
        AddTransparentQuad(list, c.z, 0x00FF0000u, 0.5f, 20.0f, 20.0f, 50.0f, 50.0f);
        ClearView();
        orvena::test::SetViewColour(0x000000FFu);
        opaque.Draw(1, 0);
        RunPass(list);
        EXPECT_TRUE(NearRgb(At(30, 25), c.overOpaque));
        EXPECT_TRUE(NearRgb(At(45, 45), c.overBackground));
        EXPECT_TRUE(NearRgb(At(15, 15), {255, 0, 0}));
    }
}

TEST_F(TransparentPassGL, OverlappingMeshesBlendInDepthOrder)
{
    CORVADataStructure list;
    // Listed near first: drawing object by object would put red over green.
    CObjTriMesh* near = AddTransparentQuad(list, 1.0f, 0x0000FF00u);   // green
    CObjTriMesh* far = AddTransparentQuad(list, -1.0f, 0x000000FFu);   // red
    RunPass(list);
    // Red over black, then green over that: (0.25, 0.5, 0).
    EXPECT_TRUE(NearRgb(At(30, 30), {64, 128, 0}));

    // Interleaved: red layers at z = -1 and 3 (one mesh), green at z = 1
    // between them: red, green, red from back to front.
    AppendQuad(*far, 10.0f, 10.0f, 50.0f, 50.0f, 3.0f);
    // The pass blends onto whatever the view holds, so the previous result has to go first. From
    // black the pixel then runs (0.5, 0, 0), (0.25, 0.5, 0), (0.625, 0.25, 0), and 0.625 * 255 is
    // about 159.
    ClearView();
    RunPass(list);
    EXPECT_TRUE(NearRgb(At(30, 30), {159, 64, 0}));

    // The mesh the view hides is left out.
    ClearView();
    RunPass(list, far->GetId());
    EXPECT_TRUE(NearRgb(At(30, 30), {0, 128, 0}));
    (void)near;
}

TEST_F(TransparentPassGL, RecordsOfDeletedObjectsAreSkipped)
{
    CORVADataStructure list;
    CObjTriMesh* red = AddTransparentQuad(list, -1.0f, 0x000000FFu);
    AddTransparentQuad(list, 1.0f, 0x0000FF00u);
    glDepthMask(GL_FALSE);
    ASSERT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 4);
    // The records collected above still name the deleted mesh by its id, and the red pointer must
    // not be used after this. Had red been drawn, the pixel would read (64, 128, 0) instead of
    // pure half green.
    list.DeleteById(red->GetId());
    list.DrawTransparentTriangles();
    glDepthMask(GL_TRUE);
    glFinish();
    EXPECT_TRUE(NearRgb(At(30, 30), {0, 128, 0}));
    // Records whose triangles went away since collecting are skipped too.
    CObjTriMesh* green = static_cast<CObjTriMesh*>(list.GetFirst());
    ASSERT_EQ(list.CollectTransparentTriangles(kOrigin, kTowardEye, -1), 2);
    // The object still exists and its id still resolves, but triangles 0 and 1 are gone. Drawing
    // has to check the index as well as the id, and the view stays black.
    green->m_vTriangles.clear();
    ClearView();
    list.DrawTransparentTriangles();
    glFinish();
    EXPECT_TRUE(NearRgb(At(30, 30), {0, 0, 0}));
}

struct CornerColourCase {
    const char* name;
    uint8_t drawFlags;
    int32_t mosaicFlag;
    uint8_t vertexColours;
    bool ignoreColours;
    int32_t tag;
    Rgb expected;
};

// Each case sets one combination of switches and reads back a single pixel. With draw flags 0, the
// mosaic palette beats vertex colours, and vertex colours beat the object colour unless Ignore
// Colors is on. The three cases that combine nonzero draw flags with the mosaic flag all expect
// the object's own colour.
TEST_F(TransparentPassGL, CornerColoursFollowDrawFlagsAndSwitches)
{
    const Rgb own = {128, 64, 32};     // object colour 0x00204080
    const Rgb palette = {0, 255, 0};   // mosaic index 2: green
    const Rgb red = {255, 0, 0};       // the vertex colour
    const CornerColourCase cases[] = {
        {"base colour", 0, 0, 0, false, 0, own},
        {"mosaic: palette colour", 0, 1, 0, false, 0, palette},
        {"vertex colours", 0, 0, 1, false, 0, red},
        {"vertex colours need the mosaic flag off", 0, 1, 1, false, 0, palette},
        {"vertex colours under Ignore Colors", 0, 0, 1, true, 0, own},
        {"flags 16, tag 100", 16, 0, 0, false, 100, {102, 255, 0}},
        {"flags 16, tag 400", 16, 0, 0, false, 400, {255, 102, 0}},
        {"flags 16, tag 0: own colour, never the palette", 16, 1, 0, false, 0, own},
        {"flags 16, tag 0 with vertex colours", 16, 0, 1, false, 0, red},
        {"flags 1, negative tag: violet", 1, 0, 0, false, -1, {218, 133, 250}},
        {"flags 2, negative tag: pink", 2, 0, 0, false, -1, {255, 198, 215}},
        {"flags 5, negative tag: own colour", 5, 1, 0, false, -1, own},
        {"flags 1, tag 750", 1, 0, 0, false, 750, {255, 128, 0}},
        {"flags 1, tag 1500", 1, 0, 0, false, 1500, {255, 0, 0}},
        {"flags 1, tag 5: own colour", 1, 1, 0, false, 5, own},
        {"flags 1, tag 5 with vertex colours", 1, 0, 1, false, 5, red},
    };
    CORVAApp* app = CORVAApp::GetCurrent();
    // The switch belongs to the shared application object, so it is put back at the end for later
    // tests. The loop uses EXPECT and not ASSERT, because an early return would skip that step.
    const bool savedIgnore = app->m_bIgnoreColors;
    for (const CornerColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        CORVADataStructure list;
        CObjTriMesh* mesh = AddTransparentQuad(list, 0.0f, 0x00204080u, 0.0f);   // opaque: alpha 1
        mesh->m_pApp = app;
        app->m_bIgnoreColors = c.ignoreColours;
        mesh->m_cDrawFlags = c.drawFlags;
        mesh->m_nMosaicFlag = c.mosaicFlag;
        mesh->SetMosaicIndex(2);
        mesh->m_bVertexColors = c.vertexColours;
        // Every corner gets the same tag and colour, so interpolation across the triangles changes
        // nothing and the pixel equals the corner colour.
        for (CORVAPt& p : mesh->m_vPoints) {
            p.tag = c.tag;
            // Vertex colours use the opposite byte order from object colours: 0x00FF0000 is red
            // here, while the same value passed to SetColor is blue.
            p.colour = 0x00FF0000u;
        }
        ClearView();
        RunPass(list);
        EXPECT_TRUE(NearRgb(At(30, 30), c.expected));
    }
    app->m_bIgnoreColors = savedIgnore;
}

TEST_F(TransparentPassGL, PlanesTakeTheBaseColourWithTheirAlpha)
{
    CORVADataStructure list;
    auto* plane = new CObjPlane(0);
    plane->SetCenter(32.0f, 32.0f, 0.0f);
    plane->SetDir1Length(20.0f);
    plane->SetDir2Length(20.0f);
    plane->SetDisplayMode(dispTransparent);
    plane->SetColor(0x00FF0000u);   // blue
    plane->m_fTransparency = 0.75f;
    plane->m_cDrawFlags = 1;
    // The mesh is built after centre and lengths are set, because the pass draws the display mesh
    // and not the plane's parameters.
    plane->BuildMesh();
    list.AddObject(plane);
    RunPass(list);
    // Alpha is 1 - 0.75 = 0.25, so blue over black gives 255 * 0.25, about 64. The draw flags are
    // set to 1, yet the base colour is still expected.
    EXPECT_TRUE(NearRgb(At(32, 32), {0, 0, 64}));
    EXPECT_TRUE(NearRgb(At(5, 5), {0, 0, 0}));
}

TEST_F(TransparentPassGL, StateAfterThePass)
{
    CORVADataStructure list;
    AddTransparentQuad(list, 0.0f, 0xFFu);
    for (bool depthBefore : {false, true}) {
        SCOPED_TRACE(depthBefore);
        ClearView();
        if (depthBefore)
            glEnable(GL_DEPTH_TEST);
        RunPass(list);
        // The depth test must be handed back as it was found, hence the two runs. Lighting, the
        // light, blending and colour material are expected off in either case.
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depthBefore);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        GLfloat back[4];
        // Material values persist in the GL context, so the back diffuse colour the pass leaves
        // behind affects whatever is lit next.
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, back);
        EXPECT_FLOAT_EQ(back[0], 0.3f);
        EXPECT_FLOAT_EQ(back[1], 0.3f);
        EXPECT_FLOAT_EQ(back[2], 0.3f);
        EXPECT_FLOAT_EQ(back[3], 1.0f);
    }
}

}   // namespace
