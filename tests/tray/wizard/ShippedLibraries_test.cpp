// The libraries that ship with the program, read from the build's program
// folder on a fresh start (default settings, no shared copies): the material
// and implant lists the wizard offers are filled, every built-in element of
// the attach tool loads as a closed solid whose fold vertex names one of its
// vertices, and a handle from the package is attached to a small tray.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "document/CCastIO.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/ElementPackages.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"
#include "tray/wizard/CKerbixWizardLibrary.h"

namespace {

using Tool = CKerbixAttachHandleDlg;

// Comes from a build definition. The library tests expect Materials.bin and Implants.bin to be
// found directly in this folder.
const std::filesystem::path ProgramFolder = ORVENA_PROGRAM_FOLDER;

// The constructor makes the test document's app the current one before anything is loaded, and the
// destructor body undoes this while td still exists, so no global pointer outlives the app.
class ShippedLibraries : public ::testing::Test {
public:
    ShippedLibraries()
    {
        CORVAApp::SetCurrent(&td.app);
        // The view shows 20 units to each side of the origin across 600 pixels, that is 15 pixels
        // per unit. The handle test converts coordinates to pixels with these same figures, so
        // change both together.
        td.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, 600, 600);
        td.app.SetProgramFolder(ProgramFolder);
        td.app.m_strCommonDocumentsFolder = td.services.env.commonDocumentsFolder.string();
        // The readers are static, shared by the whole process. They reduce the reader's result
        // code to true or false, and the destructor replaces them with empty ones so that they
        // don't leak into the next test.
        CORVAApp::SetLibraryReaders(
            [](const std::filesystem::path& file, LibraryTable& table) {
                return CCastIO().LoadImplantLibrary(file.string(), table) == CCastIO::Ok;
            },
            [](const std::filesystem::path& file, LibraryTable& table) {
                return CCastIO().LoadMaterialLibrary(file.string(), table) == CCastIO::Ok;
            });
    }
    ~ShippedLibraries() override
    {
        // A failed ASSERT returns from a test with its tool still open. Comparing with the view's
        // current element first means that a tool which is no longer active gets no command.
        if (tool && td.views.Current() == tool)
            tool->HandleToolCommand(Tool::CommandCancel);
        CORVAApp::SetLibraryReaders({}, {});
        CORVAApp::SetCurrent(nullptr);
    }

    CObjTriMesh* AddMesh(CObjTriMesh mesh, const char* name)
    {
        auto* p = new CObjTriMesh(std::move(mesh));
        td.doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->UpdateNormals();
        p->ComputeBoundingBox();
        return p;
    }

    orvena::test::ToolDocument td;
    // Null while no tool is open. Tests keep the tool here rather than in a local variable so that
    // the destructor can close it after an early return.
    Tool* tool = nullptr;
};

struct LanguageCase {
    const char* label;
    int language;
    // The order matters, since entry i is compared with the library's indication i.
    std::vector<std::string> indications;   // as the wizard lists them
    std::vector<std::string> materials;     // of each indication
};

// GoogleTest finds this through the namespace of LanguageCase and prints the label in place of the
// raw bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.label; }

class ShippedMaterials : public ShippedLibraries, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ShippedMaterials, TwoIndicationsOfferTwoTrayMaterialsWithTheirEightValues)
{
    td.app.m_Settings.m_nLanguage = GetParam().language;
    td.app.LoadMaterialLibrary();
    EXPECT_EQ(td.app.GetMaterialLibraryPath(), ProgramFolder / "Materials.bin");
    const KerbixMaterialLibrary library(td.app.m_MaterialTable);
    // Has to be an ASSERT: the loop uses i to index the expected names, and a longer library would
    // read past their end.
    ASSERT_EQ(library.IndicationCount(), static_cast<int>(GetParam().indications.size()));
    for (int i = 0; i < library.IndicationCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(library.Name(i), GetParam().indications[static_cast<size_t>(i)]);
        int first = 0, count = 0;
        // The materials of an indication are a run of consecutive indices, from first up to but
        // not including first + count, and Name takes these as well as the indication's own index.
        ASSERT_TRUE(library.Materials(i, first, count));
        std::vector<std::string> names;
        for (int m = first; m < first + count; ++m) {
            names.push_back(library.Name(m));
            const float* v = library.Values(m);
            ASSERT_NE(v, nullptr);
            // Wall and edge within the design step's bounds, a spacer, a bead
            // and hole areas of a real size.
            EXPECT_GE(v[0], 1.0f);
            EXPECT_LE(v[0], 5.0f);
            EXPECT_GE(v[1], 0.5f);
            EXPECT_LE(v[1], 5.0f);
            // This value may be zero, whereas those from index 3 on must be greater than zero.
            EXPECT_GE(v[2], 0.0f);
            for (int k = 3; k < KerbixMaterialLibrary::ValueCount; ++k)
                EXPECT_GT(v[k], 0.0f) << k;
        }
        // Comparing whole vectors catches a missing, an extra and a reordered material alike.
        EXPECT_EQ(names, GetParam().materials);
    }
}

// The indications swap places between the languages: index 0 is the impression tray in German but
// the implant tray in English. The materials keep their order.
INSTANTIATE_TEST_SUITE_P(
    Languages, ShippedMaterials,
    ::testing::Values(
        LanguageCase{"German", 1, {"Abformlöffel", "Implantatlöffel"}, {"Lichthärtende Platte", "Druckharz"}},
        LanguageCase{"English", 0, {"Implant tray", "Impression tray"}, {"Light-curing plate", "Printing resin"}}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.label); });

// Walks a tree of four levels: system, type, tray kind, length. At each level Children returns the
// consecutive index range of the next one, and all levels share one numbering, so Name accepts any
// index met on the way.
TEST_F(ShippedLibraries, EveryImplantSystemLeadsThroughTypesAndBothTrayKindsToLengthsWithPostSizes)
{
    td.app.m_Settings.m_nLanguage = 1;
    td.app.LoadImplantLibrary();
    EXPECT_EQ(td.app.GetImplantLibraryPath(), ProgramFolder / "Implants.bin");
    const KerbixImplantLibrary library(td.app.m_ImplantTable);
    ASSERT_TRUE(library.Usable());
    ASSERT_EQ(library.SystemCount(), 2);
    EXPECT_EQ(library.Name(0), "Standard");
    int lengths = 0;
    std::set<std::string> typeNames;
    for (int system = 0; system < library.SystemCount(); ++system) {
        int firstType = 0, types = 0;
        ASSERT_TRUE(library.Children(system, firstType, types));
        EXPECT_GE(types, 2);
        for (int type = firstType; type < firstType + types; ++type) {
            typeNames.insert(library.Name(type));
            int firstTray = 0, trays = 0;
            ASSERT_TRUE(library.Children(type, firstTray, trays));
            // Stops here on any other count, because the next lines read firstTray and firstTray +
            // 1 as the two kinds.
            ASSERT_EQ(trays, 2);
            EXPECT_EQ(library.Name(firstTray), "offen");
            EXPECT_EQ(library.Name(firstTray + 1), "geschlossen");
            for (int tray = firstTray; tray < firstTray + trays; ++tray) {
                int firstLength = 0, count = 0;
                ASSERT_TRUE(library.Children(tray, firstLength, count));
                EXPECT_GE(count, 1);
                // The index restarts for each tray kind, while lengths keeps counting over the
                // whole library.
                for (int length = firstLength; length < firstLength + count; ++length, ++lengths) {
                    float diameter = 0.0f, height = 0.0f;
                    ASSERT_TRUE(library.LengthValues(length, diameter, height)) << library.Name(length);
                    // Within the implant panel's bounds.
                    EXPECT_GE(diameter, 2.0f);
                    EXPECT_LE(diameter, 10.0f);
                    EXPECT_GE(height, 0.5f);
                    EXPECT_LE(height, 20.0f);
                }
            }
        }
    }
    // The checks in the loops alone would accept 2 x 2 x 2 x 1 = 8 lengths, so this total notices
    // a length lost from a longer list.
    EXPECT_EQ(lengths, 18);
    // In Windows-1252 the diameter sign is one byte, in UTF-8 two, so the name matches only if it
    // was converted on loading.
    EXPECT_TRUE(typeNames.count("Ø 4,0 mm")) << "the German type names, Windows-1252 in the package";
}

TEST_F(ShippedLibraries, EveryBuiltInElementLoadsAsAClosedSolidWhoseFoldVertexIsOneOfItsVertices)
{
    // The tray's upper side is at z = 0, and the work model lies 0.5 below its underside. The
    // objects get their names before the tool opens.
    CObjTriMesh* base = AddMesh(orvena::test::MakeBox(-15, -15, -2, 15, 15, 0), "InitialTray");
    AddMesh(orvena::test::MakeBox(-15, -15, -4, 15, 15, -2.5f), "WorkModel");
    AddMesh(orvena::test::MakeMeshOf({{-20, -20, -30}, {20, -20, -30}, {0, 20, -30}}, {{0, 1, 2}}), "OccPlane");
    orvena::test::RecordingOwner owner;
    for (const int mode : {Tool::ModeAttachment, Tool::ModeWaxGeometry}) {
        tool = Tool::Open(&owner, mode, base);
        ASSERT_NE(tool, nullptr);
        const std::vector<Tool::Element> list = tool->GetElements();
        EXPECT_EQ(list.size(), mode == Tool::ModeAttachment ? 11u : 3u);
        for (const Tool::Element& element : list) {
            SCOPED_TRACE(element.file);
            CObjTriMesh mesh;
            // The mesh is a fresh one for each element, so nothing of the previous element can
            // hide a failed load.
            ASSERT_EQ(CCastIO().LoadGeometryByName(element.file, mesh), CCastIO::Ok);
            const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
            EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                        check.vertexManifold && check.oriented)
                << check.Describe();
            // Consistent orientation only means that neighbouring triangles agree. A solid turned
            // inside out would pass that check too, but its volume would be negative.
            EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);
            // Valid indices end at the number of points minus one. A negative index means that the
            // element has no fold vertex, and it skips the position checks below.
            EXPECT_LT(element.foldVertex, mesh.GetNumPoints());
            if (element.foldVertex >= 0) {
                // The fold vertex is where the handle leaves the tray: on its
                // upper side, next to the tray wall.
                const CORVAPt& fold = mesh.m_vPoints[static_cast<size_t>(element.foldVertex)];
                EXPECT_LE(fold.y, 0.0f);
                EXPECT_GT(fold.z, 0.0f);
            }
        }
        tool->HandleToolCommand(Tool::CommandCancel);
        // Cleared after the cancel so that the destructor doesn't address a closed tool.
        tool = nullptr;
    }
}

TEST_F(ShippedLibraries, TheImplantToolsCylinderHasUnitDiameterAndHeight)
{
    CObjTriMesh cylinder;
    ASSERT_EQ(CCastIO().LoadGeometryByName("Cylinder+.ois", cylinder), CCastIO::Ok);
    cylinder.ComputeBoundingBox();
    // The cylinder stands on z = 0, centred on its axis, so scale factors are sizes: 4, 4 and 10
    // give a diameter of 4 and a height of 10.
    const float expected[6] = {-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 1.0f};
    // The box as min x, max x, min y, max y, min z, max z.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(cylinder.m_fBBox[k], expected[k], 1e-3f) << k;
}

TEST_F(ShippedLibraries, AHandleFromThePackageIsAttachedToASmallTray)
{
    td.app.m_Settings.m_fDefHandlePenetration = 0.5f;
    td.app.m_Settings.m_fDefFoldDistance = 20.0f;
    CObjTriMesh* base =
        AddMesh(orvena::test::MakeGridBox(orvena::test::ElementSteps(-15.0f, 15.0f, 1.0f),
                                          orvena::test::ElementSteps(-15.0f, 15.0f, 1.0f), {-2.0f, 0.0f}),
                "InitialTray");
    AddMesh(orvena::test::MakeGridBox(orvena::test::ElementSteps(-15.0f, 15.0f, 1.0f),
                                      orvena::test::ElementSteps(-15.0f, 15.0f, 1.0f), {-4.0f, -2.5f}),
            "WorkModel");
    AddMesh(orvena::test::MakeMeshOf({{-20, -20, -30}, {20, -20, -30}, {0, 20, -30}}, {{0, 1, 2}}), "OccPlane");
    orvena::test::RecordingOwner owner;
    tool = Tool::Open(&owner, Tool::ModeAttachment, base);
    ASSERT_NE(tool, nullptr);
    std::vector<std::string> names;
    // Starts at -1 so that a call which leaves the index unset fails the check for 0.
    int index = -1;
    tool->GetElementList(names, index);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Quenta Upper Adapter");
    EXPECT_EQ(index, 0);
    // At the tray's front edge: the handle turns outward there.
    const float point[3] = {0.0f, 13.0f, 0.0f};
    tool->OnObjectPicked(base, -1, 0, point, MouseKeyLeft);
    ASSERT_TRUE(tool->IsPlaced()) << "the first element of the list loads";
    CObjTriMesh* element = tool->GetElement();
    ASSERT_NE(element, nullptr);
    EXPECT_GT(element->GetNumTriangles(), 0);
    // Lifted by the penetration only (there is no fold point), the handle
    // stands 0.5 above the tray: OK says it does not reach the tray, and the
    // technician lowers it by 1 mm with the wheel over its centre.
    EXPECT_NEAR(element->m_fBBox[4], 0.5f, 1e-4f);
    // Announced before OK, and Done then confirms that the message came. This first OK leaves the
    // tool open, and the test goes on using it.
    td.services.ui.ExpectMessageStartingWith("The element does not reach the tray");
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    const float* origin = tool->GetOrigin();
    // Pixel rows count downwards, hence the reversed sign for y: a centre at x = 0, y = 10 is
    // pixel 300, 150. The move has to come before the wheel, which acts on what is hovered.
    tool->OnMouseMove(static_cast<int>(std::lround((origin[0] / 20.0f + 1.0f) * 300.0f)),
                      static_cast<int>(std::lround((1.0f - origin[1] / 20.0f) * 300.0f)), 0);
    ASSERT_EQ(tool->GetHoverCode(), 2) << "over the handle's centre";
    // Ten notches of 0.1 mm take the underside from 0.5 to -0.5, which is 0.5 below the tray's
    // upper side.
    for (int i = 0; i < 10; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    // Work that the wheel left to a timer is done here, before OK merges the element.
    td.services.timers.FireAll();
    tool->OnOK();
    tool = nullptr;
    // The single entry also shows that the refused OK did not report an end to the owner.
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 1}})) << "OK merged the handle";
    // The merged result is still the same object that the tool created, so the pointer taken
    // before OK remains usable.
    ASSERT_EQ(td.doc.GetObjects().FindByName("Attachment"), element);
    EXPECT_GT(element->GetNumTriangles(), 0);
    // Index 3 is the largest y, and the tray itself ends at y = 15.
    EXPECT_GT(element->m_fBBox[3], 15.0f) << "the handle reaches out beyond the tray's edge";
}

}   // namespace
