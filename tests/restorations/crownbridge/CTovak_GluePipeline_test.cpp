// The bridge glue pipeline on generated bridge cases, loaded from ".den"
// files as the batch run loads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/BridgeCases.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/OneProcessor.h"
#include "support/SelfIntersection.h"

namespace {

using orvena::test::BridgeCase;
using orvena::test::BridgeSize;
using orvena::test::BridgeVariant;

// The search resumes one character after the start of a match, so overlapping matches would be
// counted as well.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

int PartCount(CObjTriMesh& mesh)
{
    std::vector<CObjTriMesh*> parts;
    // The parts are separate meshes that the caller has to delete, so their number is taken first
    // and they are freed before returning.
    CORVAMeshFunc().GetConnectedParts(mesh, parts);
    const int count = static_cast<int>(parts.size());
    for (CObjTriMesh* part : parts)
        delete part;
    return count;
}

// One closed, outward, edge-manifold piece that does not cross itself.
void ExpectOneClosedSurface(CObjTriMesh& mesh)
{
    // These checks complement each other. A closed and consistently oriented surface can still
    // face inward, which the positive volume rules out, and several separate shells could pass
    // both, hence the part count. All are EXPECT, so one call reports every property that fails.
    const auto check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);
    EXPECT_EQ(orvena::test::MeshSelfIntersects(mesh), 0);
    EXPECT_EQ(PartCount(mesh), 1);
}

// Takes a generated bridge through the whole path: Load writes it to a file, reads it into the
// document and sorts the elements, then Glue runs the pipeline on the two lists. Tests with meshes
// of their own skip Load and fill elements and kinds themselves.
class GluePipelineTest : public ::testing::Test {
protected:
    // Loads the case into the document and orders its elements.
    void Load(const BridgeCase& bridge)
    {
        // The document owns the loaded meshes and elements merely points at them, so the list has
        // to be refilled after this. That also lets a test call Load several times.
        doc.GetObjects().DeleteAll();
        ASSERT_TRUE(orvena::test::WriteCaseFile(bridge, folder.File("case.den")));
        CTovak_GlueTool loader;
        // The loader is given no document; it reaches this one through the override held in afx.
        // Its return value is the number of elements read.
        ASSERT_EQ(loader.LoadCaseFile(folder.File("case.den"), "case"), static_cast<int>(bridge.elements.size()));
        elements.clear();
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            elements.push_back(dynamic_cast<CObjTriMesh*>(o));
        // Puts the elements in glueing order and fills kinds to match, one entry per element, as
        // GlueBridge takes both lists side by side.
        loader.SortBridgeElements(elements, kinds);
        // Drops the lines logged while loading, so that counts and missing lines checked later
        // concern the glueing.
        log.Clear();
    }

    int Glue()
    {
        CTovak_GlueTool tool;
        // 7 is neither of the expected answers, so a 0 found afterwards must have been written by
        // GlueBridge, also when it fails.
        selfIntersects = 7;
        return tool.GlueBridge(elements, kinds, 7.0f, result, selfIntersects, &report);
    }

    orvena::test::MonitorCapture log;
    orvena::test::GlueScratchFolder folder;
    CORVADoc doc;
    // Makes doc the current document. Declared after doc, it is destroyed first, so the override
    // never outlives the document it points to.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    std::vector<CObjTriMesh*> elements;
    std::vector<int> kinds;
    CObjTriMesh result;
    uint8_t selfIntersects = 0;
    CTovak_GlueTool::GlueBridgeReport report;
};

TEST_F(GluePipelineTest, ThreeUnitBridgeGluesIntoOneClosedSurface)
{
    Load(orvena::test::MakeThreeUnitBridge(BridgeVariant::Separated));
    ASSERT_EQ(Glue(), 0) << log.Text();
    ExpectOneClosedSurface(result);
    EXPECT_EQ(selfIntersects, 0);
    EXPECT_TRUE(log.Contains("No self-intersection in final surface\n")) << log.Text();
    // The bridge spans all three units: from the first coping's far side to
    // the pontic's.
    float box[6];
    result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The units reach 4 to either side of their centres, and the third unit stands two spacings
    // from the first. With the separated spacing of 9.5 the upper bound is 2 * 9.5 + 4 = 23.
    EXPECT_NEAR(box[0], -4.0f, 0.05f);
    EXPECT_NEAR(box[1], 2.0f * orvena::test::UnitSpacing(BridgeVariant::Separated) + 4.0f, 0.05f);
    // Counter 1 to T = 7 * 2 + 2 + 2 in steps, the bar then reset.
    const std::vector<int> progress = log.services.status.Progress();
    // The checks below read the last two entries, so enough of them must exist. The first step
    // shows 1000 / 18 = 55, the last one 1000, and the final 0 is the reset, which is why the sort
    // check leaves it out.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 1000 / 18);
    EXPECT_EQ(progress[progress.size() - 2], 1000);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
    for (int p : progress)
        std::printf("%d ", p);
}

TEST_F(GluePipelineTest, VariantsReportTheirStatusWordsAndLevels)
{
    struct Case {
        BridgeVariant variant;
        const char* word;
        int minLevel;   // the first connector's level at least this
        int maxLevel;
    };
    // Overlapping units are united already, so their connectors are skipped and report level -1.
    // Touching units count as connected and need no correction. Corrupt copings stand apart like
    // separated ones, but the folded connector has to climb at least one level.
    const Case cases[] = {
        {BridgeVariant::Separated, "separated", 0, 0},
        {BridgeVariant::Touching, "connected", 0, 0},
        {BridgeVariant::Overlapping, "ignored", -1, -1},
        {BridgeVariant::Corrupt, "separated", 1, 5},
    };
    for (const Case& c : cases) {
        // Two variants share the word "separated", so the trace marks the corrupt one.
        SCOPED_TRACE(c.word + std::string(c.variant == BridgeVariant::Corrupt ? " (corrupt)" : ""));
        Load(orvena::test::MakeThreeUnitBridge(c.variant));
        ASSERT_EQ(Glue(), 0) << log.Text();
        ExpectOneClosedSurface(result);
        ASSERT_EQ(report.connectorStatus.size(), 2u);
        ASSERT_EQ(report.connectorLevels.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(report.connectorStatus[k], c.word) << k;
            const int level = report.connectorLevels[k];
            const std::string line = "Glueing connector " + std::to_string(k) + ": " + c.word + ", level " +
                                     std::to_string(level) + "\n";
            EXPECT_TRUE(log.Contains(line)) << line << log.Text();
        }
        EXPECT_GE(report.connectorLevels[0], c.minLevel);
        EXPECT_LE(report.connectorLevels[0], c.maxLevel);
        // Only the folded first connector needs a correction.
        EXPECT_EQ(report.connectorLevels[1], c.variant == BridgeVariant::Overlapping ? -1 : 0);
        EXPECT_EQ(CountOf(log.Text(), "Connector ignored!\n"), c.variant == BridgeVariant::Overlapping ? 2u : 0u);
        EXPECT_EQ(log.services.status.Progress().back(), 0);
    }
}

TEST_F(GluePipelineTest, ResultIsTheSameOnOneProcessor)
{
    Load(orvena::test::MakeThreeUnitBridge(BridgeVariant::Corrupt));
    ASSERT_EQ(Glue(), 0);
    // A copy, because the second run writes into the same result and report.
    const CObjTriMesh many = result;
    const std::vector<int> levels = report.connectorLevels;
    {
        // Loading again gives the second run fresh elements and puts the reading on one processor
        // too. The block ends the restriction before the results are compared.
        orvena::test::OneProcessor one;
        Load(orvena::test::MakeThreeUnitBridge(BridgeVariant::Corrupt));
        ASSERT_EQ(Glue(), 0);
    }
    EXPECT_EQ(report.connectorLevels, levels);
    EXPECT_EQ(orvena::test::MeshFingerprint::Of(result), orvena::test::MeshFingerprint::Of(many));
}

TEST_F(GluePipelineTest, OneCrownAloneIsClosedWithoutConnectorLines)
{
    BridgeCase crown;
    // Cement and coping of a single unit at x = 0. With no neighbour and no connector the pipeline
    // is left with closing the crown.
    crown.elements = {orvena::test::MakeCement(0.0f, BridgeSize{}), orvena::test::MakeCoping(0.0f, BridgeSize{})};
    Load(crown);
    ASSERT_EQ(Glue(), 0) << log.Text();
    ExpectOneClosedSurface(result);
    EXPECT_EQ(selfIntersects, 0);
    EXPECT_FALSE(log.Contains("Glueing connector")) << log.Text();
    EXPECT_FALSE(log.Contains("Intersecting\n")) << log.Text();
    EXPECT_TRUE(report.connectorStatus.empty());
    // T = 0 + 1 + 2: 333, 666, 1000, then 0.
    EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{333, 666, 1000, 0}));
}

TEST_F(GluePipelineTest, NeighbourTestPairsOuterSurfacesWithTheNextCavity)
{
    // A pontic next to a crown meets the crown's cement layer only.
    Load(orvena::test::MakeCrownAndPontic(BridgeVariant::Separated));
    ASSERT_EQ(Glue(), 0) << log.Text();
    // The line is written for a pair that is tested, not for a hit: it appears once here although
    // the run succeeds. The pontic has no cavity, so there is no second pair. The number in a mesh
    // name is the element's place in the case: 0 cement, 1 coping, 2 pontic.
    EXPECT_EQ(CountOf(log.Text(), "Intersecting\n"), 1u) << log.Text();
    EXPECT_TRUE(log.Contains("Intersecting\n  mesh case_0_Cement with\n  mesh case_2_Pontic\n")) << log.Text();
    ExpectOneClosedSurface(result);

    // A second crown 5 mm along: the units reach into each other's cavity;
    // the first pair tested ends the run.
    BridgeCase close;
    // The case holds cement 0, coping 1, cement 2 and coping 3. The first pair tested is the first
    // crown's cement with the other crown's coping, hence the names 0 and 3 below.
    for (float x : {0.0f, 5.0f}) {
        close.elements.push_back(orvena::test::MakeCement(x, BridgeSize{}));
        close.elements.push_back(orvena::test::MakeCoping(x, BridgeSize{}));
    }
    Load(close);
    EXPECT_EQ(Glue(), -1);
    EXPECT_TRUE(log.Contains("Intersecting\n  mesh case_0_Cement with\n  mesh case_3_Coping\n")) << log.Text();
    EXPECT_EQ(CountOf(log.Text(), "Intersecting\n"), 1u) << log.Text();
    // This line marks a real hit. The run stops before any cement is glued, and the bar is reset
    // on this way out as well.
    EXPECT_TRUE(log.Contains("Found intersection: ")) << log.Text();
    EXPECT_FALSE(log.Contains("Glueing cement")) << log.Text();
    EXPECT_EQ(log.services.status.Progress().back(), 0);
}

TEST_F(GluePipelineTest, MalformedListsFailWithTheirReason)
{
    const BridgeSize size;
    CObjTriMesh cement1, coping1, cement2, pontic, loneCoping;
    orvena::test::MeshElement(orvena::test::MakeCement(0.0f, size), cement1);
    // These meshes are built without the loader, so the cement is turned over by hand: as the wall
    // of the cavity its triangles have to face the other way from an outer surface.
    CORVAMeshFunc().InvertOrientation(cement1);
    orvena::test::MeshElement(orvena::test::MakeCoping(0.0f, size), coping1);
    orvena::test::MeshElement(orvena::test::MakeCement(20.0f, size), cement2);
    CORVAMeshFunc().InvertOrientation(cement2);
    orvena::test::MeshElement(orvena::test::MakePontic(20.0f, size), pontic);
    orvena::test::MeshElement(orvena::test::MakeCoping(40.0f, size), loneCoping);
    struct Case {
        const char* what;
        std::vector<CObjTriMesh*> list;
        std::vector<int> kinds;
        const char* line;
    };
    // In these lists 3 stands for cement, 4 for coping and 1 for pontic. The messages count
    // elements from 1: a cement at index 2 is reported as cement 3 and would need a coping 4,
    // which the list does not have.
    const Case cases[] = {
        {"cement at the end", {&cement1, &coping1, &cement2}, {3, 4, 3}, "Glueing cement 3 with coping 4 failed!\n"},
        {"cement before a pontic", {&cement2, &pontic}, {3, 1}, "Glueing cement 1 with coping 2 failed!\n"},
        {"coping without its cement", {&cement1, &coping1, &loneCoping}, {3, 4, 4}, "belongs to no crown"},
        {"one element", {&cement1}, {3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elements = c.list;
        kinds = c.kinds;
        log.Clear();
        EXPECT_EQ(Glue(), -1);
        // For the single element just the return value is checked, not a message.
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        }
        // Glue has set this to 7 beforehand, so the flag is cleared even when the lists are
        // rejected.
        EXPECT_EQ(selfIntersects, 0);
    }
}

TEST(GlueCementToCoping, StitchesTheCementInPlaceOfTheLastCopingBand)
{
    orvena::test::MonitorCapture log;
    const BridgeSize size;
    CObjTriMesh cement, coping, connector;
    orvena::test::MeshElement(orvena::test::MakeCement(0.0f, size), cement);
    CORVAMeshFunc().InvertOrientation(cement);
    orvena::test::MeshElement(orvena::test::MakeCoping(0.0f, size), coping);
    const float tube[2][3] = {{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}};
    orvena::test::MeshElement(orvena::test::MakeConnectorTube(tube[0], tube[1], 1.0f, size.M, 20), connector);
    // Taken after the turn above, so it holds the cement exactly as the call receives it.
    const CObjTriMesh cementBefore = cement;

    CTovak_GlueTool tool;
    CObjTriMesh crown;
    ASSERT_EQ(tool.GlueCementToCoping(cement, coping, crown), 0) << log.Text();
    ExpectOneClosedSurface(crown);
    // The coping's triangles except its last 2 M are kept as they are; its
    // tags are left as marks.
    const int T = coping.GetNumTriangles();
    // A band between two rings of M vertices has 2 M triangles. The coping's last band, its final
    // 2 M triangles, is marked -1 and replaced by the stitching to the cement; the others are
    // marked 0.
    for (int t = 0; t < T; ++t)
        ASSERT_EQ(coping.m_vTriangles[static_cast<size_t>(t)].tag, t < T - 2 * size.M ? 0 : -1) << t;
    // The kept triangles come first in the crown and in the same order. Their corners are compared
    // by position, since the vertex numbers may differ between the two meshes.
    for (int t = 0; t < T - 2 * size.M; ++t)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a =
                coping.m_vPoints[static_cast<size_t>(coping.m_vTriangles[static_cast<size_t>(t)].Corner(k))];
            const CORVAPt& b =
                crown.m_vPoints[static_cast<size_t>(crown.m_vTriangles[static_cast<size_t>(t)].Corner(k))];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << t;
        }
    // The cement layer itself is not touched.
    ASSERT_EQ(cement.GetNumTriangles(), cementBefore.GetNumTriangles());
    // Turning a triangle over changes the order of its corners, so an equal corner 1 shows that
    // the cement was not flipped back in place.
    EXPECT_EQ(cement.m_vTriangles[0].Corner(1), cementBefore.m_vTriangles[0].Corner(1));

    // Both must be stump meshes.
    EXPECT_EQ(tool.GlueCementToCoping(connector, coping, crown), -1);
    EXPECT_EQ(tool.GlueCementToCoping(cement, connector, crown), -1);
}

TEST_F(GluePipelineTest, FailedUnionEndsTheRunInsteadOfDroppingTheUnit)
{
    // The second pontic lost its top half: the union with the open unit
    // fails and must not hand back the first pontic as the bridge.
    const BridgeSize size;
    const float d = orvena::test::UnitSpacing(BridgeVariant::Overlapping);
    CObjTriMesh first, second, connector;
    orvena::test::MeshElement(orvena::test::MakePontic(0.0f, size), first);
    orvena::test::MeshElement(orvena::test::MakePontic(d, size), second);
    // The tube starts inside the second pontic and ends inside the first, each time 3.2 from the
    // unit's centre, where the units reach out to 4.
    const float from[3] = {d - 3.2f, 0.0f, 4.0f}, to[3] = {3.2f, 0.0f, 4.0f};
    orvena::test::MeshElement(orvena::test::MakeConnectorTube(from, to, 1.3f, size.M, 24), connector);
    for (CORVAMeshTri& t : second.m_vTriangles)
        t.tag = second.m_vPoints[static_cast<size_t>(t.i0)].z > 3.0f ? -1 : 0;
    // Removes the triangles tagged -1, those whose first corner lies above z = 3, and leaves an
    // open rim. Box, edges and normals still describe the full pontic and are renewed from what
    // remains.
    second.PurgeDeletedTriangles();
    second.ComputeBoundingBox();
    second.RebuildMeshEdges();
    second.UpdateNormals();
    elements = {&first, &connector, &second};
    kinds = {TOVAKSHAPETYPE_PONTIC, TOVAKSHAPETYPE_CONNECTOR, TOVAKSHAPETYPE_PONTIC};
    EXPECT_EQ(Glue(), -1);
    // Units are counted from 0 here, so crown 1 is the damaged second pontic. The run ends at the
    // union and never gets to the connector.
    EXPECT_TRUE(log.Contains("Uniting crown 1 failed!\n")) << log.Text();
    EXPECT_FALSE(log.Contains("Glueing connector 0: ")) << log.Text();
    EXPECT_EQ(log.services.status.Progress().back(), 0);
}

TEST_F(GluePipelineTest, UnitsWithoutAConnectorAreUnitedOnly)
{
    // Two overlapping pontics and no connector: no connector line, and the
    // union's step, which the total does not count, keeps the bar at 1000.
    const BridgeSize size;
    // Without connectors and crowns the total is 0 + 0 + 2 = 2. The union adds a third step, which
    // would show as 3 * 1000 / 2 = 1500 if the bar were not capped.
    CObjTriMesh first, second;
    orvena::test::MeshElement(orvena::test::MakePontic(0.0f, size), first);
    orvena::test::MeshElement(orvena::test::MakePontic(orvena::test::UnitSpacing(BridgeVariant::Overlapping), size),
                              second);
    elements = {&first, &second};
    kinds = {TOVAKSHAPETYPE_PONTIC, TOVAKSHAPETYPE_PONTIC};
    ASSERT_EQ(Glue(), 0) << log.Text();
    ExpectOneClosedSurface(result);
    EXPECT_FALSE(log.Contains("Glueing connector")) << log.Text();
    const std::vector<int> progress = log.services.status.Progress();
    // The maximum is checked because the last entry is the reset to 0.
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 1000);
    EXPECT_EQ(progress.back(), 0);
}

}   // namespace
