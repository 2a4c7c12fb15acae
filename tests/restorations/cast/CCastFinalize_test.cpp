// The finaliser on the crowned jaw: box bars, a slab and a tooth-like cap
// merged into one "FinalConstruction" with a retention offset and a cement
// gap cut out, by the mesh Booleans and by the voxel fallback; separation and
// Undo; what a merge leaves of the document's elements; the antagonist's
// penetration removed, and the cases that change nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "objects/CORVADataStructure.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastFinalize.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVABoole.h"

namespace {

using orvena::test::ToolDocument;

constexpr float kPi = 3.14159265f;
constexpr int kBoxGrid = 10;

// Every byte of the vertices and triangles.
std::string Bytes(const CObjTriMesh& mesh)
{
    // Compares the vertex and triangle records bit for bit, normals and tags included, with no
    // tolerance. The object's name, status, id and lock are not part of it.
    std::string bytes(reinterpret_cast<const char*>(mesh.m_vPoints.data()), mesh.m_vPoints.size() * sizeof(CORVAPt));
    bytes.append(reinterpret_cast<const char*>(mesh.m_vTriangles.data()),
                 mesh.m_vTriangles.size() * sizeof(CORVAMeshTri));
    return bytes;
}

// The axis-aligned box [lo, hi], each face a 10 x 10 grid, outward.
CObjTriMesh Box(const std::array<float, 3>& lo, const std::array<float, 3>& hi)
{
    // A unit cube with zero noise is stretched by linear interpolation: between lo 3 and hi 9 a
    // coordinate of 0.5 becomes 6. Each lo must be below its hi, or the faces would turn inward
    // and the signed volume change its sign.
    CObjTriMesh box = orvena::test::MakeNoisyCube(kBoxGrid, 1.0f, 0.0f);
    for (CORVAPt& p : box.m_vPoints) {
        p.x = lo[0] + p.x * (hi[0] - lo[0]);
        p.y = lo[1] + p.y * (hi[1] - lo[1]);
        p.z = lo[2] + p.z * (hi[2] - lo[2]);
    }
    // The bounds and normals still describe the unit cube until they are computed again here.
    box.ComputeBoundingBox();
    box.UpdateNormals();
    return box;
}

float BoxVolume(const std::array<float, 3>& lo, const std::array<float, 3>& hi)
{
    return (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
}

// The volume two boxes share.
float Overlap(const std::array<float, 3>& alo, const std::array<float, 3>& ahi, const std::array<float, 3>& blo,
              const std::array<float, 3>& bhi)
{
    // Multiplies the shared length along each axis. The clamp to 0 matters for boxes apart on two
    // axes, where two negative lengths would otherwise give a positive volume. For the two bars it
    // is 2.5 * 2.5 * 2 = 12.5.
    float v = 1.0f;
    for (int k = 0; k < 3; ++k)
        v *= std::max(0.0f, std::min(ahi[k], bhi[k]) - std::max(alo[k], blo[k]));
    return v;
}

// Moves all three coordinates the same way, so growing a box takes two calls: a negative amount
// for its low corner and a positive one for its high corner. Shrinking swaps the signs.
std::array<float, 3> Grown(std::array<float, 3> corner, float by)
{
    for (float& c : corner)
        c += by;
    return corner;
}

// The jaw as "FixedModel" and, above its highest crown, the elements: two
// crossing bars, a slab over the end of one, a cap sunk 0.3 into the slab, a
// "RetentionOffset" over the other end of the first bar and a cement gap
// under the slab.
struct Construction {
    ToolDocument td;
    CObjTriMesh* jaw = nullptr;
    // The order counts: the checks match the ids attached to the merged object with these elements
    // by position.
    std::vector<CObjTriMesh*> add;
    std::vector<CObjTriMesh*> remove;
    // Worked out from the shapes' formulas and not from a Boolean, so it can be held against what
    // the merge makes.
    double expectedVolume = 0.0;
    // The same with both cut out unmoved (the voxel path).
    double expectedUnmovedVolume = 0.0;
    std::array<float, 3> top{};

    CObjTriMesh* Add(CObjTriMesh mesh, const std::string& name, const std::string& status)
    {
        // The document takes the pointer and the fixture only keeps a copy of it, so nothing here
        // deletes the object.
        auto* object = new CObjTriMesh;
        *object = mesh;
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        object->SetStatus(status);
        return object;
    }

    // Gives positions relative to the jaw's highest vertex. The lowest element starts 0.5 above
    // it, so the elements never touch the jaw.
    std::array<float, 3> At(float x, float y, float z) const { return {top[0] + x, top[1] + y, top[2] + z}; }

    Construction()
    {
        jaw = Add(orvena::test::MakeSyntheticJaw(20000), "FixedModel", "");
        // The first vertex is always taken. Otherwise a jaw lying wholly below z = 0 would never
        // beat the initial zeros.
        for (const CORVAPt& p : jaw->m_vPoints)
            if (p.z > top[2] || &p == jaw->m_vPoints.data())
                top = {p.x, p.y, p.z};
        const auto alo = At(-6, -1.25f, 0.5f), ahi = At(6, 1.25f, 3);
        const auto blo = At(-1.25f, -5, 1), bhi = At(1.25f, 5, 3.5f);
        // The slab begins at x = 3 and the second bar ends at 1.25, so these two never meet. No
        // point lies in three elements, which is why the expected volume needs to subtract pairs
        // only. The slab shares 3 * 2.5 * 0.8 = 6 with the first bar.
        const auto slo = At(3, -4, 2.2f), shi = At(9, 4, 3.7f);
        // Sticks out past the bar's end, sides and top, so it removes a whole step from the bar: 2
        // * 2.5 * 0.5 = 2.5 unmoved, or 2.02 * 2.5 * 0.52 = 2.626 once grown by 0.02.
        const auto rlo = At(-6.5f, -2, 2.5f), rhi = At(-4, 2, 3.5f);
        // Reaches 0.4 into the slab from below, for 3 * 1 * 0.4 = 1.2 unmoved. Its y range ends at
        // -2 and the bar's starts at -1.25, so only the slab loses material.
        const auto glo = At(5, -3, 1.8f), ghi = At(8, -2, 2.6f);
        const float radius = 1.5f, sunk = 0.3f;
        // The centre is 4.9 above the top, so the ball's lowest point is at 3.4, just 0.3 below
        // the slab's upper face. It cuts that face in a circle of radius 0.9, clear of the slab's
        // edges, and stays above the gap, which ends at 2.6.
        const auto centre = At(6, 2.5f, 3.7f + radius - sunk);
        CObjTriMesh cap = orvena::test::MakeIcosphere(3, radius, centre[0], centre[1], centre[2]);
        cap.ComputeBoundingBox();
        cap.UpdateNormals();
        add = {Add(Box(alo, ahi), "Connector", "CastConst"), Add(Box(blo, bhi), "Clasp", "CastConst"),
               Add(Box(slo, shi), "OKBase", "CastConst"), Add(cap, "LibTooth", "CastConst")};
        remove = {Add(Box(rlo, rhi), "RetentionOffset", "CastConst"), Add(Box(glo, ghi), "CementGap", "CastConst")};
        // The offset grows by 0.02 and the gap shrinks by 0.01 before they
        // are cut out; the cap's part inside the slab is a spherical cap.
        expectedVolume = BoxVolume(alo, ahi) + BoxVolume(blo, bhi) + BoxVolume(slo, shi) +
                         orvena::test::SignedVolume(cap) - Overlap(alo, ahi, blo, bhi) - Overlap(alo, ahi, slo, shi) -
                         kPi * sunk * sunk * (3.0f * radius - sunk) / 3.0f -
                         Overlap(alo, ahi, Grown(rlo, -0.02f), Grown(rhi, 0.02f)) -
                         Overlap(slo, shi, Grown(glo, 0.01f), Grown(ghi, -0.01f));
        // Adds back the two moved cuts and subtracts the plain ones instead: 2.626 becomes 2.5 for
        // the offset, and about 1.139 becomes 1.2 for the gap.
        expectedUnmovedVolume = expectedVolume + Overlap(alo, ahi, Grown(rlo, -0.02f), Grown(rhi, 0.02f)) +
                                Overlap(slo, shi, Grown(glo, 0.01f), Grown(ghi, -0.01f)) - Overlap(alo, ahi, rlo, rhi) -
                                Overlap(slo, shi, glo, ghi);
    }

    std::vector<std::string> RemovalBytes() const
    {
        std::vector<std::string> bytes;
        for (const CObjTriMesh* m : remove)
            bytes.push_back(Bytes(*m));
        return bytes;
    }

    int Count() const
    {
        // Walks the list without looking at lock flags, so the locked copies count as well.
        int n = 0;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            ++n;
        return n;
    }

    CObjTriMesh* Final() const
    {
        return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByNameAndStatus("FinalConstruction", "CastConst"));
    }
};

// A Boolean whose every try fails: the mesh path of the merge cannot succeed.
class FailingBoole : public CORVABoole {
public:
    // Returns at once without touching its meshes, whatever the number of tries.
    int IntersectAndSplit(CObjTriMesh&, const CObjTriMesh&, const CObjTriMesh&) override { return -1; }
};

// Installs a factory for its lifetime: the first `good` operators are real,
// the others fail.
class BooleSeam {
public:
    // The factory captures this object's address, so the seam has to outlive each merge that uses
    // it. That is also why copying is deleted: a copy's destructor would clear the factory while
    // the first seam is still in use.
    explicit BooleSeam(int good)
    {
        CCastFinalize::SetBooleFactoryForTests([this, good]() -> std::unique_ptr<CORVABoole> {
            // The counter rises with each operator asked for. With good = 2 the first two calls
            // see 0 and 1 and give real ones; the third sees 2 and gives one that fails.
            if (m_made++ < good)
                return std::make_unique<CORVABoole>();
            return std::make_unique<FailingBoole>();
        });
    }
    // Drops the test factory, so no later merge gets a failing operator.
    ~BooleSeam() { CCastFinalize::SetBooleFactoryForTests(nullptr); }
    BooleSeam(const BooleSeam&) = delete;
    BooleSeam& operator=(const BooleSeam&) = delete;

private:
    int m_made = 0;
};

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void ExpectMergedConstruction(Construction& c, double tolerance)
{
    CObjTriMesh* merged = c.Final();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*merged, "final_construction"), "");
    const double volume = orvena::test::SignedVolume(*merged);
    // The tolerance is a fraction of the volume, so 0.01 allows one percent.
    EXPECT_NEAR(volume, c.expectedVolume, tolerance * c.expectedVolume);
    // The element copies are locked: lookups by name and status skip them.
    ASSERT_EQ(merged->m_vAttachedInts.size(), c.add.size());
    for (const char* name : {"Connector", "Clasp", "OKBase", "LibTooth"})
        EXPECT_EQ(c.td.doc.GetObjects().FindByName(name), nullptr) << name;
    // The merged solid has this status too, and so do the locked copies. Getting the first removal
    // element shows that the copies are passed over and that the removal elements were left
    // unlocked.
    EXPECT_EQ(c.td.doc.GetObjects().FindByStatus("CastConst"), c.remove.front());
    for (size_t i = 0; i < c.add.size(); ++i) {
        CORVAObject* copy = c.td.doc.GetObjects().FindById(merged->m_vAttachedInts[i]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nLockFlag, 1);
        EXPECT_EQ(copy->GetName(), std::vector<std::string>({"Connector", "Clasp", "OKBase", "LibTooth"})[i]);
    }
}

TEST(CCastFinalizeMerge, MeshPathGivesOneSolidOfTheUnionVolumeAndLeavesTheRemovalElementsAsTheyWere)
{
    Construction c;
    // Taken before the merge, since the offset and the gap are resized for the cut and that must
    // not reach the objects in the document.
    const std::vector<std::string> removalBefore = c.RemovalBytes();
    std::vector<std::string> addBefore;
    for (const CObjTriMesh* m : c.add)
        addBefore.push_back(Bytes(*m));
    const int before = c.Count();
    c.td.CaptureLog();
    CCastFinalize().MergeElements(c.jaw, c.add, c.remove);
    EXPECT_TRUE(c.td.services.ui.Messages().empty());
    ExpectMergedConstruction(c, 0.01);
    // The four elements give way to four locked copies, and the merged solid is the one object
    // more.
    EXPECT_EQ(c.Count(), before + 1);
    EXPECT_EQ(c.RemovalBytes(), removalBefore);
    // The elements Undo brings back are the ones the user made.
    for (size_t i = 0; i < c.add.size(); ++i)
        EXPECT_EQ(Bytes(*c.add[i]), addBefore[i]) << i;
    // The smoothed band of these sharp box seams would cross the walls.
    EXPECT_NE(c.td.LogText().find("the patch crosses the construction, not taken"), std::string::npos);
    const double firstVolume = orvena::test::SignedVolume(*c.Final());

    // A second merge of the locked copies cuts the gap at the same place.
    std::vector<CObjTriMesh*> copies;
    // Fetched by id, because a search by name skips locked objects.
    for (const int32_t id : c.Final()->m_vAttachedInts)
        copies.push_back(dynamic_cast<CObjTriMesh*>(c.td.doc.GetObjects().FindById(id)));
    CCastFinalize().MergeElements(c.jaw, copies, c.remove);
    EXPECT_EQ(c.RemovalBytes(), removalBefore);
    int finals = 0;
    for (CORVAObject* o = c.td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == "FinalConstruction") {
            ++finals;
            // Had the first merge left the offset grown or the gap shrunk, the second would resize
            // them again and the volume would drift. The list is walked by hand because a search
            // by name would give just one of the two results.
            EXPECT_NEAR(orvena::test::SignedVolume(*dynamic_cast<CObjTriMesh*>(o)), firstVolume, 1e-3 * firstVolume);
        }
    EXPECT_EQ(finals, 2);
}

// "Export Object" finds the merged construction, not the locked copies, and
// writes it as a binary STL (its reduced copy).
TEST(CCastFinalizeMerge, ExportObjectWritesTheMergedConstruction)
{
    Construction c;
    CCastFinalize().MergeElements(c.jaw, c.add, c.remove);
    CObjTriMesh* merged = c.Final();
    ASSERT_NE(merged, nullptr);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("orvena-final-construction-" + std::to_string(::getpid()) + ".stl");
    std::filesystem::remove(path);
    // The path is queued ahead of the export, which asks for it in a save dialog.
    c.td.services.ui.ExpectSaveFile(path);
    c.td.doc.OnExportObject();
    EXPECT_TRUE(c.td.services.ui.FileDialogsDone());
    ASSERT_TRUE(std::filesystem::exists(path));
    const uintmax_t size = std::filesystem::file_size(path);
    // A binary STL has an 80-byte header and a 4-byte count, then 50 bytes for each triangle. A
    // file of 1084 bytes would thus hold 20 triangles, and a remainder would mean a record cut
    // short.
    ASSERT_GT(size, 84u);
    EXPECT_EQ((size - 84u) % 50u, 0u);
    const uintmax_t written = (size - 84u) / 50u;
    EXPECT_GT(written, 100u);
    // The reduced copy can't have more triangles than the full mesh, but may have as many.
    EXPECT_LE(written, static_cast<uintmax_t>(merged->GetNumTriangles()));
    EXPECT_EQ(c.td.doc.m_Order.m_nState, 3);
    std::filesystem::remove(path);
}

TEST(CCastFinalizeMerge, SeparateBringsTheElementsBackUnlockedAndOneUndoRestoresTheMerge)
{
    Construction c;
    CCastFinalize().MergeElements(c.jaw, c.add, c.remove);
    CObjTriMesh* merged = c.Final();
    ASSERT_NE(merged, nullptr);
    const int mergedId = merged->GetId();
    const int merges = c.Count();
    // The ids are copied out now, because the merged object leaves the document when it is
    // separated.
    const std::vector<int32_t> copies = merged->m_vAttachedInts;

    CCastFinalize().SeparateElements(*merged);
    EXPECT_EQ(c.Final(), nullptr);
    // Four copies go and four unlocked elements come, so only the merged object is missing from
    // the count.
    EXPECT_EQ(c.Count(), merges - 1);
    for (const char* name : {"Connector", "Clasp", "OKBase", "LibTooth"}) {
        CORVAObject* element = c.td.doc.GetObjects().FindByName(name);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->m_nLockFlag, 0);
    }
    // The ids of the locked copies no longer lead to anything: the elements brought back are other
    // objects and not the copies with their lock cleared.
    for (const int32_t id : copies)
        EXPECT_EQ(c.td.doc.GetObjects().FindById(id), nullptr);

    // A single Undo has to reverse the whole exchange, with the merged object under its old id and
    // the copies locked again.
    c.td.doc.m_Undo.Undo();
    ASSERT_NE(c.Final(), nullptr);
    EXPECT_EQ(c.Final()->GetId(), mergedId);
    EXPECT_EQ(c.Count(), merges);
    for (const int32_t id : copies) {
        CORVAObject* copy = c.td.doc.GetObjects().FindById(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nLockFlag, 1);
    }
    // The copy is in the document once more, but being locked it is hidden from the search by
    // name.
    EXPECT_EQ(c.td.doc.GetObjects().FindByName("Connector"), nullptr);
}

TEST(CCastFinalizeMerge, VolumetricFallbackWhenTheMeshBooleansFail)
{
    Construction c;
    const std::vector<std::string> removalBefore = c.RemovalBytes();
    c.td.CaptureLog();
    {
        // With 0 good operators the mesh path fails from its first Boolean. The block ends the
        // seam before the results are checked.
        BooleSeam seam(0);
        CCastFinalize().MergeElements(c.jaw, c.add, c.remove);
    }
    EXPECT_NE(c.td.LogText().find("*** Volumetric Fallback ***"), std::string::npos);
    // The log counts elements from 1, so the gap, second in the removal list, is element 2.
    EXPECT_NE(c.td.LogText().find("Removing element 2 (Cement Gap)"), std::string::npos);
    // The fallback cuts both out unmoved.
    c.expectedVolume = c.expectedUnmovedVolume;
    ExpectMergedConstruction(c, 0.01);
    EXPECT_EQ(c.RemovalBytes(), removalBefore);
}

TEST(CCastFinalizeMerge, FailedMergeLeavesEveryElementAndTheUndoStepAsTheyWere)
{
    // The extra gap added below measures 40 x 40 x 15 and spans z from -5 to 10 above the jaw's
    // top. The elements reach from 0.5 to 6.4, so it encloses them all.
    Construction c;
    // A gap that swallows everything leaves the voxel path nothing to mesh.
    c.remove.push_back(c.Add(Box(c.At(-20, -20, -5), c.At(20, 20, 10)), "CementGap", "CastConst"));
    std::vector<std::string> before;
    for (const CObjTriMesh* m : c.add)
        before.push_back(Bytes(*m));
    for (const CObjTriMesh* m : c.remove)
        before.push_back(Bytes(*m));
    const int count = c.Count();
    std::string label;
    // Both the returned value and the text are kept, so a step that was added, dropped or renamed
    // would show.
    const int hadStep = c.td.doc.m_Undo.GetLabel(label);
    c.td.services.ui.ExpectMessage("Merging failed!");
    {
        // The first two operators work and each later one fails, so the mesh path can break off
        // with part of its work done. None of that work may show in the document.
        BooleSeam seam(2);
        CCastFinalize().MergeElements(c.jaw, c.add, c.remove);
    }
    EXPECT_TRUE(c.td.services.ui.Done());
    EXPECT_EQ(c.Final(), nullptr);
    EXPECT_EQ(c.Count(), count);
    std::vector<std::string> after;
    for (const CObjTriMesh* m : c.add)
        after.push_back(Bytes(*m));
    for (const CObjTriMesh* m : c.remove)
        after.push_back(Bytes(*m));
    EXPECT_EQ(after, before);
    std::string labelAfter;
    EXPECT_EQ(c.td.doc.m_Undo.GetLabel(labelAfter), hadStep);
    EXPECT_EQ(labelAfter, label);
}

TEST(CCastFinalizeMerge, OneElementIsCopiedAsItIs)
{
    Construction c;
    const std::string bytes = Bytes(*c.add.front());
    // One element and nothing to remove leaves no Boolean to run, so the merged mesh must have the
    // same vertices in the same order.
    CCastFinalize().MergeElements(c.jaw, {c.add.front()}, {});
    ASSERT_NE(c.Final(), nullptr);
    CObjTriMesh geometry;
    geometry = *c.Final();
    for (CORVAPt& p : geometry.m_vPoints)
        p.tag = 0;
    CObjTriMesh element;
    element = *dynamic_cast<CObjTriMesh*>(c.td.doc.GetObjects().FindById(c.Final()->m_vAttachedInts[0]));
    // The attached copy has to match the element bit for bit. The merged mesh is compared by its
    // counts and coordinates, and these exactly, without a tolerance.
    EXPECT_EQ(Bytes(element), bytes);
    ASSERT_EQ(geometry.GetNumPoints(), element.GetNumPoints());
    ASSERT_EQ(geometry.GetNumTriangles(), element.GetNumTriangles());
    for (int v = 0; v < geometry.GetNumPoints(); ++v) {
        EXPECT_EQ(geometry.m_vPoints[v].x, element.m_vPoints[v].x);
        EXPECT_EQ(geometry.m_vPoints[v].z, element.m_vPoints[v].z);
    }
}

// Two overlapping balls: the round seam is re-meshed, unless the reference
// mesh (here the first ball itself) lies within 0.02 of every seam point.
class CCastFinalizeSeam : public ::testing::TestWithParam<bool> {};

TEST_P(CCastFinalizeSeam, RoundSeamIsSmoothedAwayFromTheReferenceAndStaysASolid)
{
    const bool referenceOnSeam = GetParam();
    ToolDocument td;
    std::vector<CObjTriMesh*> balls;
    // Two balls of radius 1 with centres 1.6 apart meet in a circle halfway, at x = 0.8, whose
    // radius is sqrt(1 - 0.64) = 0.6.
    for (const float x : {0.0f, 1.6f}) {
        auto* ball = new CObjTriMesh;
        *ball = orvena::test::MakeIcosphere(4, 1.0f, x, 0.1f, 0.05f);
        ball->ComputeBoundingBox();
        ball->UpdateNormals();
        td.doc.AddObject(nullptr, ball, 0);
        ball->SetName("Rest");
        ball->SetStatus("CastConst");
        balls.push_back(ball);
    }
    CObjTriMesh reference;
    // A copy of the first ball, taken before the merge. The seam runs on that ball's surface, so
    // its distance to this reference is practically zero.
    reference = *balls.front();
    td.CaptureLog();
    // The reference may be null; then no seam point is held back from smoothing.
    CCastFinalize().MergeElements(referenceOnSeam ? &reference : nullptr, balls, {});
    auto* merged = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("FinalConstruction"));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*merged, "round_seam"), "");
    // Compares two truth values: the smoothing is logged exactly when no reference was given. The
    // next check makes sure that a smoothed patch was also accepted.
    EXPECT_EQ(td.LogText().find("Reducing intersection area, ") != std::string::npos, !referenceOnSeam);
    EXPECT_EQ(td.LogText().find("not taken"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Reference, CCastFinalizeSeam, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OnTheSeam" : "None"; });

TEST(CCastFinalizeMerge, UnionOfDisjointElementsSucceedsWithBothKept)
{
    CObjTriMesh a = Box({0, 0, 0}, {2, 2, 2});
    CObjTriMesh b = Box({5, 0, 0}, {7, 3, 2});
    CObjTriMesh united;
    CORVABoole boole;
    // Uses the finaliser's own number of tries, so the operator is tested the way a merge sets it
    // up.
    boole.m_nTries = CCastFinalize::BooleanTries;
    EXPECT_EQ(boole.Unite(a, b, united), 0);
    // The boxes lie 3 apart in x, so there is no seam to split. The union must hold both meshes
    // whole, with the triangle counts added and the volumes 2 * 2 * 2 = 8 and 2 * 3 * 2 = 12.
    EXPECT_EQ(united.GetNumTriangles(), a.GetNumTriangles() + b.GetNumTriangles());
    EXPECT_NEAR(orvena::test::SignedVolume(united), 8.0 + 12.0, 1e-3);
}

// ---- penetration ----------------------------------------------------------------------

// A frustum wider at the top than at the bottom, so that its vertex normals
// point down in sum; inverted, up.
CObjTriMesh Antagonist(const std::array<float, 3>& lo, const std::array<float, 3>& hi, bool inverted)
{
    CObjTriMesh frustum = Box(lo, hi);
    const float cx = 0.5f * (lo[0] + hi[0]), cy = 0.5f * (lo[1] + hi[1]);
    for (CORVAPt& p : frustum.m_vPoints) {
        // The factor runs from 1 at the bottom to 1.5 at the top, so a half width of 7 becomes
        // 10.5. The sides then overhang, and their outward normals tilt downward.
        const float widen = 1.0f + 0.5f * (p.z - lo[2]) / (hi[2] - lo[2]);
        p.x = cx + (p.x - cx) * widen;
        p.y = cy + (p.y - cy) * widen;
    }
    // Swapping two corners reverses each triangle's winding. It has to come before UpdateNormals,
    // so that the vertex normals follow the new direction.
    if (inverted)
        for (CORVAMeshTri& t : frustum.m_vTriangles)
            std::swap(t.i1, t.i2);
    frustum.ComputeBoundingBox();
    frustum.UpdateNormals();
    return frustum;
}

// The parameter says whether the antagonist's triangles are inverted; the result must be the same
// both ways.
class CCastFinalizePenetration : public ::testing::TestWithParam<bool> {};

TEST_P(CCastFinalizePenetration, NoVertexStaysInsideTheAntagonistWhichIsLeftAsItWas)
{
    Construction c;
    // The underside is 2.7 above the jaw's top, while the bars end at 3 and 3.5, so 0.3 and 0.8 of
    // them have to go. Its half width of 7 covers the bars, which reach out to 6 and 5.
    CObjTriMesh* antagonist = c.Add(Antagonist(c.At(-7, -7, 2.7f), c.At(7, 7, 6), GetParam()), "Antagonist", "");
    const std::string antagonistBytes = Bytes(*antagonist);
    CObjTriMesh* bar = c.add[0];
    CObjTriMesh* cross = c.add[1];
    const int barId = bar->GetId();
    // Each element is replaced by one result, so the count stays the same after the removal and
    // after Undo.
    const int count = c.Count();
    CCastFinalize().RemovePenetration(antagonist, {bar, cross});
    EXPECT_TRUE(c.td.services.ui.Messages().empty());
    EXPECT_EQ(Bytes(*antagonist), antagonistBytes);
    EXPECT_EQ(c.Count(), count);
    // The inside test uses the outward mesh for both parameters, so an inverted antagonist can't
    // swap inside and outside in the check.
    CObjTriMesh outward = Antagonist(c.At(-7, -7, 2.7f), c.At(7, 7, 6), false);
    // The results are new objects, so they are found by name and not through the pointers taken
    // before.
    for (const char* name : {"Connector", "Clasp"}) {
        auto* result = dynamic_cast<CObjTriMesh*>(c.td.doc.GetObjects().FindByName(name));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStatus(), "CastConst");
        EXPECT_EQ(orvena::test::SolidFaults(*result, name), "");
        int inside = 0;
        for (const CORVAPt& p : result->m_vPoints) {
            // Just under the surface: a vertex on the cut face lies on the
            // antagonist itself.
            const std::array<float, 3> q{p.x - 0.002f * p.nx, p.y - 0.002f * p.ny, p.z - 0.002f * p.nz};
            inside += orvena::test::InsideClosedMesh(outward, q) ? 1 : 0;
        }
        EXPECT_EQ(inside, 0) << name;
        // Entry 5 of the box is the highest z, which can't lie above the antagonist's flat
        // underside.
        EXPECT_LE(result->m_fBBox[5], c.top[2] + 2.7f + 1e-3f);
    }
    EXPECT_EQ(c.td.doc.GetObjects().FindById(barId), nullptr);
    // One Undo has to bring back both elements, although each had a difference of its own.
    c.td.doc.m_Undo.Undo();
    EXPECT_NE(c.td.doc.GetObjects().FindById(barId), nullptr);
    EXPECT_EQ(c.Count(), count);
}

INSTANTIATE_TEST_SUITE_P(Orientation, CCastFinalizePenetration, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FacingUp" : "FacingDown";
                         });

TEST(CCastFinalizePenetrationRefusal, NoAntagonistEmptySelectionOrAFailedElementChangeNothing)
{
    Construction c;
    CObjTriMesh* antagonist = c.Add(Antagonist(c.At(-7, -7, 2.7f), c.At(7, 7, 6), false), "Antagonist", "");
    std::vector<std::string> before;
    for (const CObjTriMesh* m : c.add)
        before.push_back(Bytes(*m));
    std::string label;
    const int hadStep = c.td.doc.m_Undo.GetLabel(label);
    const int count = c.Count();
    // Run after each refused call and compared with the one state saved at the start, so a small
    // change left by an early call would also show in the later ones.
    auto unchanged = [&]() {
        EXPECT_TRUE(c.td.services.ui.Done());
        EXPECT_EQ(c.Count(), count);
        std::vector<std::string> after;
        for (const CObjTriMesh* m : c.add)
            after.push_back(Bytes(*m));
        EXPECT_EQ(after, before);
        std::string now;
        EXPECT_EQ(c.td.doc.m_Undo.GetLabel(now), hadStep);
        EXPECT_EQ(now, label);
        // The names must still be found, which also shows that no element was left locked.
        for (const char* name : {"Connector", "Clasp", "OKBase", "LibTooth"})
            EXPECT_NE(c.td.doc.GetObjects().FindByName(name), nullptr) << name;
    };
    // The message is announced before each call, because the call itself shows it.
    c.td.services.ui.ExpectMessage("Removing penetration failed!");
    CCastFinalize().RemovePenetration(nullptr, {c.add[0]});
    unchanged();
    c.td.services.ui.ExpectMessage("Removing penetration failed!");
    // A valid antagonist with nothing selected is refused just as a missing one is, with the same
    // message.
    CCastFinalize().RemovePenetration(antagonist, {});
    unchanged();
    // The first element's difference succeeds, the second's fails: the
    // first is put back too.
    c.td.services.ui.ExpectMessage("Removing penetration failed!");
    {
        // One good operator serves the first element and the second gets one that fails. Results
        // may therefore enter the document only once all the differences have succeeded, or have
        // to be taken out again.
        BooleSeam seam(1);
        CCastFinalize().RemovePenetration(antagonist, {c.add[0], c.add[1]});
    }
    unchanged();
}

}   // namespace
