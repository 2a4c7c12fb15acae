// Connector correction levels between two spheres of radius 3 on the x axis,
// with a connector tube along x whose end rings lie inside the spheres.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

// A scene for one glue attempt: spheres a and b as the two elements, the target that holds both,
// and the connector mesh. Glueing changes the target, so each case builds a new one.
struct Units {
    CObjTriMesh a, b, target, connector;

    // Spheres at (-centre, side) and (+centre, side), apart (centre >= 3) or
    // united; folded pushes three meridians of the middle rings through the
    // opposite wall.
    Units(float centre, bool folded, float length, int rings = 24, float side = 0.0f)
        : a(orvena::test::MakeIcosphere(3, 3.0f, -centre, side, 0.0f)),
          b(orvena::test::MakeIcosphere(3, 3.0f, centre, side, 0.0f))
    {
        // With radius 3 the spheres do not overlap from centre 3 on and can be appended as two
        // pieces. At 2.9 they share the range from x = -0.1 to 0.1 and need a real union, or the
        // target would cross itself.
        if (centre >= 3.0f) {
            target = a;
            target.AppendMesh(b);
        } else {
            CORVAMeshFunc().MergeMeshes({&a, &b}, target);
        }
        target.ComputeBoundingBox();
        orvena::test::ConnectorShape shape;
        shape.length = length;
        CObjPtCloud cloud;
        const int M = 32;
        orvena::test::MakeConnectorShape(cloud, M, rings, shape);
        for (int r = (3 * rings) / 8; folded && r <= (5 * rings) / 8; ++r)
            for (int m = 0; m < 3; ++m) {
                // The loop covers rings 9 to 15 of 24, or 7 to 12 of 20 by integer division, so
                // the end rings keep their shape. The factor -1.5 takes a point through the axis
                // to 1.5 times its distance: y = 1 becomes -1.5.
                CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(r * M + m)];
                p.y = -1.5f * p.y, p.z = -1.5f * p.z;
            }
        CTovak_Tools().MeshConnector(cloud, connector);
    }
};

// Positions and corners alike.
bool SameMesh(const CObjTriMesh& x, const CObjTriMesh& y)
{
    using orvena::test::MeshFingerprint;
    return MeshFingerprint::Of(x, 0) == MeshFingerprint::Of(y, 0);
}

// Cuts out the text from each "Level " to the end of its line, in log order. If the last line has
// no newline, end is npos: substr then takes the rest, and the next find, starting at npos, ends
// the loop.
std::vector<std::string> LevelLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = text.find("Level "); at != std::string::npos; at = text.find("Level ", at)) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

TEST(GlueLevels, EveryConnectorAdvancesTheCounterBySixWhateverLevelItReaches)
{
    struct Case {
        const char* what;
        float centre;
        bool folded;
        bool connected;
        float length;
        int rings;
        float side;
        // The reached level must lie in this range, both ends included. A level of -1 means that
        // no level could glue the connector.
        int minLevel, maxLevel;
        std::vector<std::string> firstLines;   // the log's first level lines
    };
    // With centre 5 the gap between the spheres runs from x = -2 to 2, and a tube of length 8
    // spans it. With centre 20 the gap is 34 wide. With side 20 the spheres start at y = 17, well
    // beside the tube.
    const Case cases[] = {
        {"separated, glues at once",
         5.0f,
         false,
         false,
         8.0f,
         24,
         0.0f,
         0,
         0,
         {"Level 0: glueing connector: SUCCESS!"}},
        {"connected, glues at once", 2.9f, false, true, 6.0f, 24, 0.0f, 0, 0, {"Level 0: glueing connector: SUCCESS!"}},
        {"separated, folded", 5.0f, true, false, 8.0f, 24, 0.0f, 1, 5, {"Level 0: glueing connector FAILED"}},
        {"connected, folded", 2.9f, true, true, 6.0f, 24, 0.0f, 1, 5, {"Level 0: glueing connector FAILED"}},
        // 20 rings are too few for new end rings: level 1 logs its correction only.
        {"folded, 20 rings",
         5.0f,
         true,
         false,
         8.0f,
         20,
         0.0f,
         2,
         5,
         {"Level 0: glueing connector FAILED", "Level 1: correction of connector FAILED"}},
        // Elements far beyond the connector's ends: only the cylinder spans the gap.
        {"elements far apart",
         20.0f,
         false,
         false,
         8.0f,
         24,
         0.0f,
         5,
         5,
         {"Level 0: adding claw ring FAILED", "Level 1: adding claw ring FAILED", "Level 2: adding claw ring FAILED",
          "Level 3: correction of connector FAILED", "Level 4: correction of connector FAILED"}},
        // Elements beside the connector's axis: nothing can be glued.
        {"elements off the axis",
         5.0f,
         false,
         false,
         8.0f,
         24,
         20.0f,
         -1,
         -1,
         {"Level 0: adding claw ring FAILED", "Level 1: adding claw ring FAILED", "Level 2: adding claw ring FAILED",
          "Level 3: correction of connector FAILED", "Level 4: correction of connector FAILED",
          "Level 5: correction of connector FAILED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Units u(c.centre, c.folded, c.length, c.rings, c.side);
        // Copies from before the call: the target has to change on success and stay as it was on
        // failure, while the connector must come out unchanged in both cases.
        const CObjTriMesh connectorBefore = u.connector, targetBefore = u.target;
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        // The counter starts at 10 of 100, so six steps end at 16, which the bar shows as 16 *
        // 1000 / 100 = 160, even if level 0 already succeeds. No case accepts 99 as a level, so it
        // must be overwritten on failure too.
        int progress = 10, level = 99;
        const int rc = c.connected
                           ? tool.GlueConnectorConnected(u.target, u.connector, u.a, u.b, 7.0f, progress, 100, level)
                           : tool.GlueConnectorSeparated(u.target, u.connector, u.a, u.b, 7.0f, progress, 100, level);
        EXPECT_EQ(progress, 16);
        EXPECT_GE(level, c.minLevel);
        EXPECT_LE(level, c.maxLevel);
        EXPECT_EQ(rc, level >= 0 ? 0 : -1);
        EXPECT_TRUE(
            log.Contains(c.connected ? "\nGlueing for connected elements\n" : "\nGlueing for separated elements\n"))
            << log.Text();
        const std::vector<std::string> lines = LevelLines(log.Text());
        // Guards the indexing below. As every case names at least one line, it also makes
        // lines.back() valid.
        ASSERT_GE(lines.size(), c.firstLines.size()) << log.Text();
        for (size_t k = 0; k < c.firstLines.size(); ++k)
            EXPECT_EQ(lines[k], c.firstLines[k]) << log.Text();
        // The ladder ends at the level it reports (the local remeshing of
        // level 3 logs its own success).
        if (level == 3) {
            EXPECT_TRUE(log.Contains("Local Remeshing: ")) << log.Text();
        } else if (level >= 0) {
            EXPECT_EQ(lines.back(), "Level " + std::to_string(level) + ": glueing connector: SUCCESS!") << log.Text();
        }
        if (level >= 0) {
            const auto check = orvena::test::CheckMesh(u.target);
            EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
            EXPECT_FALSE(SameMesh(u.target, targetBefore));
        } else {
            EXPECT_TRUE(SameMesh(u.target, targetBefore));
        }
        // Every level starts from the connector as given.
        EXPECT_TRUE(SameMesh(u.connector, connectorBefore));
        // The bar's last value is the counter's: level 5 adds no step.
        EXPECT_EQ(log.services.status.Progress().back(), 160);
    }
}

TEST(GlueLevels, OneAttemptLogsItsLevelAndKeepsTheTargetOnFailure)
{
    {
        Units u(5.0f, false, 8.0f);
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        // The ladder runs from 0 to 5, so 7 shows that the level passed in is what the log line
        // prints. Both elements may be null in this call, even with the claw ring flag set.
        ASSERT_EQ(tool.GlueConnectorAtLevel(u.target, u.connector, nullptr, nullptr, 1, 7), 0) << log.Text();
        EXPECT_EQ(LevelLines(log.Text()), (std::vector<std::string>{"Level 7: glueing connector: SUCCESS!"}));
        const auto check = orvena::test::CheckMesh(u.target);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    }
    struct Case {
        const char* what;
        uint8_t claw;
        const char* line;
    };
    // The flag decides which step fails first. With 1 the claw ring is added before glueing, and
    // its failure ends the attempt; with 0 the glueing itself is tried and fails. Either way
    // exactly one level line is logged.
    const Case cases[] = {
        {"claw ring without a surface near the ends", 1, "Level 4: adding claw ring FAILED"},
        {"no surface to glue to", 0, "Level 4: glueing connector FAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Units u(5.0f, false, 8.0f, 24, 20.0f);
        const CObjTriMesh before = u.target;
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        EXPECT_EQ(tool.GlueConnectorAtLevel(u.target, u.connector, &u.a, &u.b, c.claw, 4), -1);
        EXPECT_EQ(LevelLines(log.Text()), (std::vector<std::string>{c.line})) << log.Text();
        // A failed attempt leaves the target as it was, which is what allows a next level to start
        // from the same mesh.
        EXPECT_TRUE(SameMesh(u.target, before));
    }
}

}   // namespace
