/*
 * Tests how bridge case files become meshes in a document, how the loaded elements are ordered,
 * and how the document import reaches the loader. Case texts are built in memory, written to a
 * scratch folder and read back by the tool, which names each mesh after the given prefix, a
 * running index and its kind. The fixture's document collects the meshes, while a log capture lets
 * the tests check the reason for a rejection as well as its result. Sorting needs only names, so
 * that test works on bare meshes without a file or the document. The import test changes a loader
 * setting that lives outside the fixture and therefore clears it before and after use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVAImportData.h"
#include "document/GlueCaseImport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/GlueCaseImport.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/BridgeCases.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::BridgeCase;
using orvena::test::BridgeElement;
using orvena::test::BridgeSize;
using orvena::test::BridgeVariant;

// 8 meridians and 5 rings for a coping, as the loading test checks. A case header names them the
// other way round, rings first: "p2 5 8".
constexpr BridgeSize SmallSize{8, 5, 6};

// The header values are set on the copy inside the one-element case, so the caller's shape keeps
// its own. Code 2 with P = 5 and M = 8 gives the header "p2 5 8", followed by the point lines.
std::string ElementText(int code, int P, int M, const BridgeElement& shape)
{
    BridgeCase one;
    one.elements.push_back(shape);
    one.elements.back().code = code;
    one.elements.back().P = P;
    one.elements.back().M = M;
    return orvena::test::CaseFileText(one);
}

class GlueCaseTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder.File(name), std::ios::binary) << text;
    }
    // Names of the document's meshes in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            names.push_back(o->GetName());
        return names;
    }
    // An object that is no mesh stays in the list as a null pointer instead of being skipped, so
    // positions match Names() and a caller can detect the wrong type.
    std::vector<CObjTriMesh*> Meshes() const
    {
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            meshes.push_back(dynamic_cast<CObjTriMesh*>(o));
        return meshes;
    }

    orvena::test::MonitorCapture log;
    orvena::test::GlueScratchFolder folder;
    CORVADoc doc;
    // Holds the address of doc, so it has to be declared after it: members are built in this order
    // and destroyed in reverse, which ends the override before the document goes.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    BridgeElement coping = orvena::test::MakeCoping(0.0f, SmallSize);
};

TEST_F(GlueCaseTest, HeadersAndHostileElements)
{
    const std::string good = ElementText(2, 5, 8, coping);
    std::string shortLine = good;
    // Break the 3rd point line of the element down to two numbers.
    size_t at = 0;
    // Each round moves to the start of the next line. Three rounds pass the header and two point
    // lines, which leaves the start of the third point line.
    for (int i = 0; i < 3; ++i)
        at = shortLine.find('\n', at) + 1;
    // The line break is kept, so the element still has its full number of lines and only the
    // content of one is wrong.
    shortLine.replace(at, shortLine.find('\n', at) - at, "1.0 2.0");
    const std::string goodPoints = good.substr(good.find('\n') + 1);
    // Cut just behind a line break, so that a header appended to it starts on a line of its own.
    const std::string firstHalf = good.substr(0, good.find('\n', good.size() / 2) + 1);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        const char* logLine = "";
    };
    // Most damaged rows put the good element behind the bad one, so a pass shows that reading
    // resumed at the next header. That element is still named case_0: a rejected element uses up
    // no index.
    const std::vector<Case> cases = {
        {"plain coping", good, {"case_0_Coping"}},
        {"upper case header", "P2 5 8" + good.substr(good.find('\n')), {"case_0_Coping"}},
        {"leading blanks", "  \tp2 5 8" + good.substr(good.find('\n')), {"case_0_Coping"}},
        {"unknown kind p3 skipped line by line", "p3 5 8\n" + goodPoints + good, {"case_0_Coping"}},
        {"no p skipped line by line", "x1 5 8\n" + goodPoints + good, {"case_0_Coping"}},
        {"header with one number", "p2 5\n" + goodPoints + good, {"case_0_Coping"}},
        {"no rings", "p2 0 8\n" + good, {"case_0_Coping"}, "8 meridians and 0 points each rejected"},
        {"rings beyond 16 bits",
         "p2 70000 8\n" + goodPoints + good,
         {"case_0_Coping"},
         "8 meridians and 70000 points each rejected"},
        {"meridians beyond 16 bits",
         "p2 5 70000\n" + goodPoints + good,
         {"case_0_Coping"},
         "70000 meridians and 5 points each rejected"},
        {"negative count", "p2 -5 8\n" + good, {"case_0_Coping"}, "8 meridians and -5 points each rejected"},
        {"short point line fails the element, the next one reads",
         shortLine + good,
         {"case_0_Coping"},
         "line 3 holds no point"},
        {"cut short before the next header", firstHalf + good, {"case_0_Coping"}, "holds no point"},
        {"file ends inside the last element", good + firstHalf, {"case_0_Coping"}},
        {"two elements", good + ElementText(5, 5, 8, coping), {"case_0_Coping", "case_1_Connector"}},
        {"nan coordinates", "p2 5 8\nnan 0 0\n" + goodPoints.substr(goodPoints.find('\n') + 1), {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one document and one log. Without this reset the names and messages of
        // earlier rows would count for the current one.
        doc.GetObjects().DeleteAll();
        log.Clear();
        Write("case.den", c.text);
        CTovak_GlueTool tool;
        // The result is the number of elements added, so a readable file without a usable element
        // gives 0.
        EXPECT_EQ(tool.LoadCaseFile(folder.File("case.den"), "case"), static_cast<int>(c.names.size()));
        EXPECT_EQ(Names(), c.names);
        EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        for (CObjTriMesh* mesh : Meshes()) {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->GetStatus(), "Imported");
            EXPECT_EQ(CTovak_Tools::GetMeridianCount(*mesh), 8);
            EXPECT_EQ(CTovak_Tools::GetRingCount(*mesh), 5);
        }
    }
}

// A file that cannot be opened gives -1, which keeps it apart from the 0 of an empty file.
TEST_F(GlueCaseTest, MissingFileAddsNothing)
{
    CTovak_GlueTool tool;
    EXPECT_EQ(tool.LoadCaseFile(folder.File("absent.den"), "case"), -1);
    EXPECT_TRUE(Names().empty());
}

TEST_F(GlueCaseTest, BridgeFileNamesLayoutsAndCementOrientation)
{
    const BridgeCase bridge = orvena::test::MakeThreeUnitBridge(BridgeVariant::Separated, SmallSize);
    ASSERT_TRUE(orvena::test::WriteCaseFile(bridge, folder.File("bridge7.den")));
    CTovak_GlueTool tool;
    ASSERT_EQ(tool.LoadCaseFile(folder.File("bridge7.den"), "bridge7"), 7);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"bridge7_0_Cement", "bridge7_1_Coping", "bridge7_2_Cement", "bridge7_3_Coping",
                                        "bridge7_4_Pontic", "bridge7_5_Connector", "bridge7_6_Connector"}));
    const std::vector<CObjTriMesh*> meshes = Meshes();
    // One layout per element in file order: cement and coping share 0, the pontic has 1 and the
    // connectors have 2.
    const std::vector<int> layouts = {0, 0, 0, 0, 1, 2, 2};
    for (size_t i = 0; i < meshes.size(); ++i)
        EXPECT_EQ(tool.GetShapeMeshLayout(*meshes[i]), layouts[i]) << i;
    EXPECT_TRUE(log.Contains("8 Meridians containing 5 point each\n"));
    // The cement faces the stump: its normals point towards the unit's axis,
    // the coping's away from it.
    auto outwardShare = [](CObjTriMesh& mesh, float axisX) {
        // The sign of the dot product between the offset from the axis and the normal decides the
        // side. Only x and y enter, as the axis runs along z; a product of exactly 0 does not
        // count as outward.
        int outward = 0;
        for (const CORVAPt& p : mesh.m_vPoints)
            outward += (p.x - axisX) * p.nx + p.y * p.ny > 0.0f ? 1 : 0;
        return static_cast<float>(outward) / static_cast<float>(mesh.GetNumPoints());
    };
    // The bounds are shares of the points and leave up to a fifth of them free to have the other
    // sign.
    EXPECT_LT(outwardShare(*meshes[0], 0.0f), 0.2f);
    EXPECT_GT(outwardShare(*meshes[1], 0.0f), 0.8f);
}

// The expected orders follow one pattern: a coping or pontic is followed by the next unused
// connector, while a cement takes none. In the first row b_5 goes behind coping b_1, b_6 behind
// coping b_3, and none is left for the pontic. The kinds are 1 pontic, 2 connector, 3 cement and 4
// coping.
TEST_F(GlueCaseTest, SortPutsConnectorsBehindTheirUnits)
{
    struct Case {
        const char* what;
        std::vector<std::string> loadOrder;
        std::vector<std::string> ordered;
        std::vector<int> kinds;
    };
    const std::vector<Case> cases = {
        {"two crowns, a pontic and two connectors",
         {"b_0_Cement", "b_1_Coping", "b_2_Cement", "b_3_Coping", "b_4_Pontic", "b_5_Connector", "b_6_Connector"},
         {"b_0_Cement", "b_1_Coping", "b_5_Connector", "b_2_Cement", "b_3_Coping", "b_6_Connector", "b_4_Pontic"},
         {3, 4, 2, 3, 4, 2, 1}},
        {"coping listed before its cement",
         {"b_0_Coping", "b_1_Cement", "b_2_Pontic", "b_3_Connector"},
         {"b_0_Coping", "b_3_Connector", "b_1_Cement", "b_2_Pontic"},
         {4, 2, 3, 1}},
        {"lower-case suffix and no suffix left out",
         {"b_0_Cement", "b_1_Coping", "b_2_connector", "Coping", "b_4_Pontic"},
         {"b_0_Cement", "b_1_Coping", "Coping", "b_4_Pontic"},
         {3, 4, 4, 1}},
        {"surplus connectors dropped",
         {"b_0_Pontic", "b_1_Connector", "b_2_Connector", "b_3_Connector"},
         {"b_0_Pontic", "b_1_Connector"},
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created at full size and never resized, so the pointers collected below stay valid.
        // Sorting rearranges and drops pointers, not meshes.
        std::vector<CObjTriMesh> meshes(c.loadOrder.size());
        std::vector<CObjTriMesh*> elements;
        for (size_t i = 0; i < meshes.size(); ++i) {
            meshes[i].SetName(c.loadOrder[i]);
            elements.push_back(&meshes[i]);
        }
        log.Clear();
        std::vector<int> kinds;
        CTovak_GlueTool tool;
        tool.SortBridgeElements(elements, kinds);
        std::vector<std::string> names;
        for (CObjTriMesh* e : elements)
            names.push_back(e->GetName());
        EXPECT_EQ(names, c.ordered);
        EXPECT_EQ(kinds, c.kinds);
        std::string expected = "Types:\n";
        for (int kind : c.kinds)
            expected += std::string("  ") + CTovak_GlueTool::GetElementTypeName(kind) + "\n";
        EXPECT_TRUE(log.Contains(expected)) << log.Text();
    }
    // The log is cleared at the start of each row, so it now holds only the last one: three
    // connectors for a single pontic leave two over.
    EXPECT_TRUE(log.Contains("2 connectors without a unit dropped\n"));
}

TEST_F(GlueCaseTest, DocumentImportGoesThroughTheInstalledLoader)
{
    const BridgeCase bridge = orvena::test::MakeCrownAndPontic(BridgeVariant::Touching, SmallSize);
    ASSERT_TRUE(orvena::test::WriteCaseFile(bridge, folder.File("unit.den")));
    // The loader outlives a single test, so it is emptied first; otherwise the failure expected
    // below would depend on what ran before.
    orvena::document::SetGlueCaseLoader({});
    {
        CORVAImportData import;
        EXPECT_FALSE(import.ImportGlueCaseFile(folder.File("unit.den"), "unit"));
        EXPECT_NE(import.GetLastError().find("No bridge case loader"), std::string::npos) << import.GetLastError();
        EXPECT_TRUE(Names().empty());
    }
    orvena::restorations::InstallGlueCaseImport();
    {
        CORVAImportData import;
        EXPECT_TRUE(import.ImportGlueCaseFile(folder.File("unit.den"), "unit"));
        EXPECT_EQ(Names(),
                  (std::vector<std::string>{"unit_0_Cement", "unit_1_Coping", "unit_2_Pontic", "unit_3_Connector"}));
        EXPECT_FALSE(import.ImportGlueCaseFile(folder.File("absent.den"), "absent"));
        EXPECT_NE(import.GetLastError().find("cannot be opened"), std::string::npos) << import.GetLastError();
        // This file can be opened but holds no header, so it must report a different reason from
        // the missing one.
        Write("empty.den", "nothing here\n");
        EXPECT_FALSE(import.ImportGlueCaseFile(folder.File("empty.den"), "empty"));
        EXPECT_NE(import.GetLastError().find("No bridge element"), std::string::npos) << import.GetLastError();
        // Still the four elements of the first import: the two failed ones neither added nor
        // removed anything.
        EXPECT_EQ(Names().size(), 4u);
    }
    orvena::document::SetGlueCaseLoader({});
}

}   // namespace
