/*
 * Runs the IGES import with stub libraries copied into the program folder under the file name the
 * converter looks for. Each test writes text in the stub's format to the scratch folder, calls the
 * converter, then inspects the document's objects, the status texts and the message boxes
 * announced beforehand to the fixture's user interface. The library has to be installed before the
 * import call, since without it the import ends with an error message and -1.
 */
#include "document/CORVAIGESConverter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "objects/CObjTriMesh.h"

namespace {

using namespace orvena::test;

// Three faces: two triangles sharing an edge (one corner written as -0),
// a face without triangles, one triangle.
const char* const ThreeFaces =
    "PELION-STUB\n"
    "face\n"
    "0 0 0 1 0 0 0 1 0\n"
    "1 0 0 1 1 0 -0 1 -0\n"
    "face\n"
    "face\n"
    "5 5 5 6 5 5 5 6 5\n";

class IGESTest : public WorkspaceFixture {
protected:
    // Overwriting lets one test go from the incomplete stub to the full one: the second call
    // replaces the file the first one put there.
    void InstallLibrary(const char* built)
    {
        std::filesystem::copy_file(built, services.env.programFolder / CORVAIGESConverter::LibraryFileName,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<CObjTriMesh*> Meshes() const
    {
        std::vector<CObjTriMesh*> out;
        // An object that is no mesh stays in the list as null instead of being dropped, so counts
        // and positions still match the document; the caller has to check for null before use.
        for (CORVAObject* o : Objects())
            out.push_back(dynamic_cast<CObjTriMesh*>(o));
        return out;
    }
};

TEST_F(IGESTest, EveryFaceBecomesAMeshOfWeldedCorners)
{
    InstallLibrary(ORVENA_PELION_STUB);
    const std::string path = dir.File("housing.igs");
    WriteBytes(path, ThreeFaces);
    EXPECT_EQ(CORVAIGESConverter().ImportIges(path, "housing"), 0);

    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 3u);
    const char* names[] = {"housing_face1", "housing_face2", "housing_face3"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(meshes[i], nullptr);
        EXPECT_EQ(meshes[i]->GetName(), names[i]);
        EXPECT_EQ(meshes[i]->GetStatus(), "Imported");
        EXPECT_EQ(meshes[i]->GetDisplayMode(), 12);
    }
    // Shared edge and the signed zeros: four points, not six.
    const CObjTriMesh& first = *meshes[0];
    ASSERT_EQ(first.GetNumPoints(), 4);
    ASSERT_EQ(first.GetNumTriangles(), 2);
    // The first triangle brings points 0 to 2 as (0,0,0), (1,0,0) and (0,1,0). The second reuses
    // 1, adds (1,1,0) as 3 and finds 2 again through the corner written with -0, hence 1, 3, 2.
    EXPECT_EQ(first.m_vTriangles[1].i0, 1);
    EXPECT_EQ(first.m_vTriangles[1].i1, 3);
    EXPECT_EQ(first.m_vTriangles[1].i2, 2);
    EXPECT_EQ(first.m_vPoints[3].colour, 0x00D0D0C0u);
    EXPECT_EQ(first.m_vPoints[3].tag, 0);
    EXPECT_NEAR(first.m_vTriangles[0].nz, 1.0f, 1e-6f);
    // A face without triangles still gives an object, so the face numbers in the names stay in
    // step with the file.
    EXPECT_EQ(meshes[1]->GetNumTriangles(), 0);
    EXPECT_EQ(meshes[2]->GetNumPoints(), 3);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(IGESTest, MissingOrUnfitLibraryAndUnreadableFileAreReported)
{
    const std::string path = dir.File("part.igs");
    WriteBytes(path, ThreeFaces);

    services.ui.ExpectMessage("ERROR: Pelion.dll not found\n");
    EXPECT_EQ(CORVAIGESConverter().ImportIges(path, "part"), -1);
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    // A library in the working folder is never taken instead.
    {
        // Puts the old working folder back at the end of the block, also when one of the file
        // calls throws, so that later tests do not start inside this scratch folder.
        struct WorkingFolder {
            std::filesystem::path saved = std::filesystem::current_path();
            ~WorkingFolder() { std::filesystem::current_path(saved); }
        } restore;
        std::filesystem::copy_file(ORVENA_PELION_STUB, dir.Path() / CORVAIGESConverter::LibraryFileName);
        std::filesystem::current_path(dir.Path());
        services.ui.ExpectMessage("ERROR: Pelion.dll not found\n");
        EXPECT_EQ(CORVAIGESConverter().ImportIges(path, "part"), -1);
    }

    InstallLibrary(ORVENA_PELION_INCOMPLETE_STUB);
    services.ui.ExpectMessage("ERROR: Pelion.dll not valid\n");
    EXPECT_EQ(CORVAIGESConverter().ImportIges(path, "part"), -1);

    InstallLibrary(ORVENA_PELION_STUB);
    const std::string bad = dir.File("bad.igs");
    WriteBytes(bad, "not an IGES file\n");
    services.ui.ExpectMessage("Error reading file!");
    EXPECT_EQ(CORVAIGESConverter().ImportIges(bad, "bad"), -1);

    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(IGESTest, CommandNamesObjectsAfterTheFiles)
{
    InstallLibrary(ORVENA_PELION_STUB);
    WriteBytes(dir.File("part.igs"), "PELION-STUB\nface\n0 0 0 1 0 0 0 1 0\n");
    WriteBytes(dir.File("part.iges"), "PELION-STUB\nface\n0 0 0 1 0 0 0 1 0\n");
    host.dataPath = "/nowhere";
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{dir.File("part.igs"), dir.File("part.iges")});
    CORVAIGESConverter().ImportIgesCommand();
    ASSERT_EQ(services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(services.ui.FileDialogs()[0].title, "Import IGES File");
    EXPECT_EQ(services.ui.FileDialogs()[0].folder, std::filesystem::path("/nowhere"));
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetName());
    // Both names lose their last four characters: "part.igs" leaves "part", while "part.iges"
    // leaves "part." with its dot.
    EXPECT_EQ(names, (std::vector<std::string>{"part_face1", "part._face1"}));
    EXPECT_EQ(host.dataPath, dir.Path().string());
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

}   // namespace
