// The glue tool's batch glue runs and connector test cases on generated
// ".den" files in a scratch folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/GlueDocumentTest.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/BridgeCases.h"
#include "support/MeshShapes.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::FileDialogRequest;
using orvena::test::BridgeCase;
using orvena::test::BridgeElement;
using orvena::test::BridgeVariant;

BridgeElement Shifted(BridgeElement element, float dx)
{
    for (CORVAPt& p : element.points)
        p.x += dx;
    return element;
}

// Five units along x (crown, crown, pontic, crown, pontic) with the four
// connectors between them, in the file order units first: in pipeline order
// connector 1 stands between a crown and a pontic, connector 3 between the
// last crown and the last pontic.
BridgeCase MakeFiveUnitBridge()
{
    const BridgeCase three = orvena::test::MakeThreeUnitBridge(BridgeVariant::Separated);
    const float d = orvena::test::UnitSpacing(BridgeVariant::Separated);
    const std::vector<BridgeElement>& e = three.elements;   // cem, cop, cem, cop, pontic, con, con
    BridgeCase five;
    five.elements = {e[0],
                     e[1],
                     e[2],
                     e[3],
                     e[4],
                     Shifted(e[0], 3 * d),
                     Shifted(e[1], 3 * d),
                     Shifted(e[4], 2 * d),
                     e[5],
                     e[6],
                     Shifted(e[5], 2 * d),
                     Shifted(e[6], 2 * d)};
    return five;
}

// A binary STL of the mesh.
bool WriteStl(const CObjTriMesh& mesh, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, sizeof header);
    const uint32_t count = static_cast<uint32_t>(mesh.GetNumTriangles());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        float values[12] = {};
        int k = 3;
        for (const int32_t v : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            values[k++] = p.x;
            values[k++] = p.y;
            values[k++] = p.z;
        }
        out.write(reinterpret_cast<const char*>(values), sizeof values);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
    return static_cast<bool>(out);
}

class GlueBatchTest : public orvena::test::GlueDocumentTest {
protected:
    void SetUp() override
    {
        tools.CaptureLog();
        tools.app.m_Settings.m_strDataPath = "/nonexistent-start";
    }
    void TearDown() override
    {
        // The test-case run leaves the program's log switched off.
        GetMonitor()->m_bLogging = true;
        EXPECT_TRUE(tools.services.ui.Done());
        EXPECT_TRUE(tools.services.ui.FileDialogsDone());
    }

    std::string WriteCase(const std::string& name, const BridgeCase& bridge)
    {
        const std::string path = folder.File(name);
        EXPECT_TRUE(orvena::test::WriteCaseFile(bridge, path));
        return path;
    }
    // A case that cannot glue: one coping alone.
    std::string WriteFailingCase(const std::string& name)
    {
        BridgeCase lone;
        lone.elements.push_back(orvena::test::MakeCoping(0.0f, {}));
        return WriteCase(name, lone);
    }
    void ExpectChosen(const std::vector<std::string>& paths)
    {
        tools.services.ui.ExpectOpenFiles([paths](const FileDialogRequest& request, std::vector<fs::path>& chosen) {
            EXPECT_EQ(request.title, "Import files");
            EXPECT_EQ(request.folder, fs::path("/nonexistent-start"));
            EXPECT_TRUE(request.allowMultiple);
            EXPECT_EQ(request.filters.size(), 2u);
            if (request.filters.size() == 2) {
                EXPECT_EQ(request.filters[0].first, "DEN Files (*.den)");
                EXPECT_EQ(request.filters[0].second, "*.den");
                EXPECT_EQ(request.filters[1].first, "All Files (*.*)");
            }
            for (const std::string& p : paths)
                chosen.push_back(p);
            return !paths.empty();
        });
    }
    orvena::test::GlueScratchFolder folder;
    CTovak_GlueTool tool;
};

TEST_F(GlueBatchTest, NamesAndPathsOfCasesAndTestCases)
{
    EXPECT_EQ(CTovak_GlueTool::CaseBaseName("/data/cases/bridge7.den"), "bridge7");
    EXPECT_EQ(CTovak_GlueTool::CaseBaseName("bridge.v2.den"), "bridge.v2");
    EXPECT_EQ(CTovak_GlueTool::TestCasePath("/data/cases/bridge7.den", 3, 9), "/data/cases/9_bridge7_3.ovw");
    std::string path, codes;
    EXPECT_TRUE(CTovak_GlueTool::SplitResultLine("  /data/a:b.den :  0809 \r", path, codes));
    EXPECT_EQ(path, "/data/a:b.den");
    EXPECT_EQ(codes, "0809");
    EXPECT_FALSE(CTovak_GlueTool::SplitResultLine("/data/a.den 0809", path, codes));
}

// One case that glues: only the glued bridge stays, named after the case
// and marked "Glued"; Undo brings the loaded elements back.
TEST_F(GlueBatchTest, OneCaseFileGluesIntoOneStepThatUndoes)
{
    const std::string path = WriteCase("b.den", orvena::test::MakeThreeUnitBridge(BridgeVariant::Separated));
    ExpectChosen({path});
    tool.GlueCaseFiles();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetName(), "b");
    EXPECT_EQ(objects[0]->GetStatus(), "Glued");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*dynamic_cast<CObjTriMesh*>(objects[0]));
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    EXPECT_EQ(UndoLabel(), "Glueing");
    EXPECT_EQ(tools.app.m_Settings.m_strDataPath, folder.Path().string());
    EXPECT_NE(tools.LogText().find("PROCESSING FILE b.den: SUCCEEDED\n"), std::string::npos);
    EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    const std::vector<CORVAObject*> restored = Objects();
    ASSERT_EQ(restored.size(), 7u);
    for (const CORVAObject* o : restored)
        EXPECT_EQ(o->GetStatus(), "Imported");
}

// One case that fails keeps its elements for inspection and says so.
TEST_F(GlueBatchTest, OneFailingCaseKeepsItsElements)
{
    const std::string path = WriteFailingCase("lone.den");
    ExpectChosen({path});
    tools.services.ui.ExpectMessage("Processing den failed!");
    tool.GlueCaseFiles();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetName(), "lone_0_Coping");
    EXPECT_NE(tools.LogText().find("PROCESSING FILE lone.den: FAILED\n"), std::string::npos);
}

// Three files of which two glue, chosen out of order: run in byte order,
// only the two bridges stay, no undo step, and the count is shown.
TEST_F(GlueBatchTest, SeveralFilesRunInByteOrder)
{
    const std::string c = WriteCase("c.den", orvena::test::MakeCrownAndPontic(BridgeVariant::Separated));
    const std::string a = WriteCase("a.den", orvena::test::MakeThreeUnitBridge(BridgeVariant::Touching));
    const std::string B = WriteFailingCase("B.den");
    ExpectChosen({c, a, B});
    tools.services.ui.ExpectMessage("Files: 3, success: 2");
    tool.GlueCaseFiles();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->GetName(), "a");
    EXPECT_EQ(objects[1]->GetName(), "c");
    for (const CORVAObject* o : objects)
        EXPECT_EQ(o->GetStatus(), "Glued");
    EXPECT_EQ(UndoLabel(), "");
    const std::string log = tools.LogText();
    const size_t first = log.find("PROCESSING FILE B.den\n"), second = log.find("PROCESSING FILE a.den\n"),
                 third = log.find("PROCESSING FILE c.den\n");
    ASSERT_NE(third, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(log.find("B.den: FAILED\n\n\nPROCESSING FILE a.den\n"), std::string::npos);
}

TEST_F(GlueBatchTest, CancelledChoiceChangesNothing)
{
    ExpectChosen({});
    tool.GlueCaseFiles();
    EXPECT_TRUE(Objects().empty());
    EXPECT_TRUE(tools.services.status.Texts(0).empty());
    EXPECT_EQ(tools.app.m_Settings.m_strDataPath, "/nonexistent-start");
}

// A result log line with the codes 0809 writes the test cases of
// connectors 1 and 3 with three objects each; a connector last in its list
// and one the case does not have write none, and lines without a colon are
// skipped. ProcessTestCases then writes one result per workspace in name
// order and passes over a workspace that is not a test case.
TEST_F(GlueBatchTest, TestCasesFromAResultLogAndTheirProcessing)
{
    const std::string five = WriteCase("five.den", MakeFiveUnitBridge());
    BridgeCase tail = orvena::test::MakeCrownAndPontic(BridgeVariant::Separated);
    tail.elements.erase(tail.elements.begin() + 2);   // crown and connector: the connector is last
    const std::string last = WriteCase("last.den", tail);
    const std::string log = folder.File("result.log");
    {
        std::ofstream out(log);
        out << five << ": 0809\n"
            << last << " :8\n"
            << "no colon here 8888\n"
            << five << ":00000009\n";
    }
    tool.GenerateTestCases(log);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".ovw")
            written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    ASSERT_EQ(written, (std::vector<std::string>{"8_five_1.ovw", "9_five_3.ovw"}));
    // The last write was the connector the case does not have: nothing left.
    EXPECT_TRUE(Objects().empty());
    // Each holds the connector and a glued crown and a pontic beside it.
    for (const auto& [name, connector] : {std::pair<std::string, std::string>{"8_five_1.ovw", "five_9_Connector"},
                                          {"9_five_3.ovw", "five_11_Connector"}}) {
        doc.GetObjects().DeleteAll();
        CORVAImportData import;
        ASSERT_EQ(import.LoadWorkspace(folder.File(name), true), 0) << name;
        std::vector<std::string> names;
        for (const CORVAObject* o : Objects())
            names.push_back(o->GetName() + " " + o->GetStatus());
        ASSERT_EQ(names.size(), 3u) << name;
        EXPECT_NE(std::find(names.begin(), names.end(), connector + " Imported"), names.end()) << name;
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) { return n.find("_Cement Glued") != std::string::npos; }),
                  1)
            << name;
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) { return n.find("_Pontic Imported") != std::string::npos; }),
                  1)
            << name;
    }
    doc.GetObjects().DeleteAll();

    // A workspace that is no test case: one object.
    doc.AddObject(nullptr, new CObjTriMesh(orvena::test::MakeIcosphere(1)), 0);
    {
        CORVAExportData exporter;
        ASSERT_EQ(exporter.SaveWorkspace(folder.File("7_other.ovw")), 0);
    }
    // The remeshing variant on one test case.
    tool.ProcessTestCaseRemeshing(folder.Path().string(), "8_five_1.ovw");
    ASSERT_TRUE(fs::exists(folder.File("8_five_1_result.ois")));
    EXPECT_EQ(Objects().size(), 3u);
    fs::remove(folder.File("8_five_1_result.ois"));

    tool.ProcessTestCases(folder.Path().string());
    EXPECT_TRUE(fs::exists(folder.File("8_five_1_result.ois")));
    EXPECT_TRUE(fs::exists(folder.File("9_five_3_result.ois")));
    EXPECT_FALSE(fs::exists(folder.File("7_other_result.ois")));
    // The last workspace in name order is the one left loaded.
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_TRUE(std::any_of(objects.begin(), objects.end(),
                            [](const CORVAObject* o) { return o->GetName() == "five_11_Connector"; }));
    EXPECT_FALSE(GetMonitor()->m_bLogging);
}

// Each mesh file's self-intersection count is logged, an unreadable one
// logs "Loading Error!", and the document is emptied after each file.
TEST_F(GlueBatchTest, CountsSelfIntersectionsOfMeshFiles)
{
    CObjTriMesh crossed = orvena::test::MakeIcosphere(3, 10.0f);
    crossed.m_vPoints[0].x *= -1.3f;
    crossed.m_vPoints[0].y *= -1.3f;
    crossed.m_vPoints[0].z *= -1.3f;
    const std::string crossedPath = folder.File("crossed.stl"), cleanPath = folder.File("clean.stl");
    ASSERT_TRUE(WriteStl(crossed, crossedPath));
    ASSERT_TRUE(WriteStl(orvena::test::MakeIcosphere(2, 5.0f), cleanPath));
    const std::string missing = folder.File("missing.stl");
    tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{crossedPath, missing, cleanPath});
    tool.CountSelfIntersectionsOfFiles();
    const std::string log = tools.LogText();
    EXPECT_NE(log.find(cleanPath + ": 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find(missing + ": Loading Error!"), std::string::npos) << log;
    const size_t at = log.find(crossedPath + ": ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoi(log.substr(at + crossedPath.size() + 2)), 0);
    EXPECT_TRUE(Objects().empty());
}

}   // namespace
