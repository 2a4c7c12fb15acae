// The data packages: built-in geometry, custom element packages under both
// passwords, and the implant and material libraries with their indices
// checked against their lists.

#include <gtest/gtest.h>

#include "OrderTestSupport.h"
#include "document/OrderBytes.h"
#include "document/ZipKit.h"
#include "support/ElementPackageFiles.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

using Entries = PackageEntries;

// A tetrahedron as OIS, or as LIT with tags.
std::vector<uint8_t> Tetrahedron(bool lit, int32_t lastCorner = 3)
{
    // The bytes run: both counts (four points, four triangles), twelve coordinates, the point tags
    // if lit, twelve corner indices, the triangle tags if lit. There are no separators, so a tag
    // block in the wrong place would be read as corners.
    std::vector<uint8_t> e;
    PutInt32(e, 4);
    PutInt32(e, 4);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        PutFloat(e, v);
    if (lit)
        for (int32_t t : {10, 11, 12, 13})
            PutInt32(e, t);
    // The default 3 is only a mark for "leave it sound" and writes corner 2, so the last triangle
    // is 0, 3, 2. Any other value goes in as it is: 4 names a fifth point where only 0 to 3 exist.
    for (int32_t v : {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, lastCorner == 3 ? 2 : lastCorner})
        PutInt32(e, v);
    if (lit)
        for (int32_t t : {20, 21, 22, 23})
            PutInt32(e, t);
    return e;
}

// Bare characters with no length in front, as info.txt is read as plain text; a list of names
// needs Strings instead.
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A count, then for each text its length and its bytes. {"abc"} gives 4 + 4 + 3 = 11 bytes, with
// the count at offset 0 and the first length at offset 4; the damage cases below overwrite those
// offsets.
std::vector<uint8_t> Strings(const std::vector<std::string>& list)
{
    std::vector<uint8_t> e;
    PutInt32(e, static_cast<int32_t>(list.size()));
    for (const std::string& s : list) {
        PutInt32(e, static_cast<int32_t>(s.size()));
        PutBytes(e, s);
    }
    return e;
}

std::vector<uint8_t> Ints(const std::vector<int32_t>& list)
{
    std::vector<uint8_t> e;
    PutInt32(e, static_cast<int32_t>(list.size()));
    for (int32_t v : list)
        PutInt32(e, v);
    return e;
}

// Counted like Ints. The values just run 0, 1, 2 and so on, because the tests look only at how
// many there are.
std::vector<uint8_t> Floats(size_t n)
{
    std::vector<uint8_t> e;
    PutInt32(e, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i)
        PutFloat(e, static_cast<float>(i));
    return e;
}

// Unlike Ints this writes no count in front: the "info" entry is bare numbers, and a leading count
// would be taken for its first one.
std::vector<uint8_t> RawInts(const std::vector<int32_t>& list)
{
    std::vector<uint8_t> e;
    for (int32_t v : list)
        PutInt32(e, v);
    return e;
}

class CCastIOPackages : public OrderFixture {
protected:
    // Taken from the application's own settings, so a package written here opens with the password
    // the reader will try.
    const CORVASettings::Passwords& Passwords() const { return app.m_Settings.GetPasswords(); }
    std::filesystem::path CustomFolder() const
    {
        return capture.services.env.commonDocumentsFolder / "OccluraCustomData";
    }
};

TEST_F(CCastIOPackages, BuiltInGeometryIsFoundByNameInAnyCase)
{
    WritePackage(app.GetProgramFolder() / "SurfData.bin",
                 {{"BaseCone.ois", Tetrahedron(false)},
                  {"Holder.lit", Tetrahedron(true)},
                  {"Model.stl", Tetrahedron(false)},
                  {"Broken.ois", Tetrahedron(false, 4)}},
                 Passwords().m_strSurfData);
    CCastIO io;
    CObjTriMesh cone;
    ASSERT_EQ(io.LoadBuiltInGeometry("BASECONE.OIS", cone), 0);
    EXPECT_EQ(cone.GetNumPoints(), 4);
    EXPECT_EQ(cone.GetNumTriangles(), 4);
    // The package holds no colour, so this value can only come from the load itself.
    EXPECT_EQ(cone.m_vPoints[0].colour, 0xD0D0C0u);
    EXPECT_NE(cone.GetMeshEdges(), nullptr);
    CObjTriMesh holder;
    ASSERT_EQ(io.LoadGeometryByName("holder.lit", holder), -1);   // by name: only "ois" is built in
    ASSERT_EQ(io.LoadBuiltInGeometry("holder.lit", holder), 0);
    EXPECT_EQ(holder.m_vPoints[3].tag, 13);
    EXPECT_EQ(holder.m_vTriangles[3].tag, 23);
    CObjTriMesh other;
    EXPECT_EQ(io.LoadBuiltInGeometry("Model.stl", other), -1);    // an entry, but not a geometry
    EXPECT_EQ(io.LoadBuiltInGeometry("Broken.ois", other), -1);   // a corner outside the points
    // Broken.ois has four good points and fails only at its last corner. An empty mesh here shows
    // that a refused load leaves no half-read geometry behind.
    EXPECT_EQ(other.GetNumPoints(), 0);
    EXPECT_EQ(io.LoadBuiltInGeometry("Missing.ois", other), -1);
    CObjTriMesh byName;
    EXPECT_EQ(io.LoadGeometryByName("BaseCone.ois", byName), 0);
}

TEST_F(CCastIOPackages, CustomElementsAreListedUnderEitherPassword)
{
    const auto info = [](const std::string& text) { return Text(text); };
    // The lines of info.txt are a type number, the name and a number that chooses the lists: 2
    // puts the element among the adapters only, 7 among adapters and geometries, 0 in neither. A
    // fourth line FIXEDSIZE sets the fixed-size flag to 1.
    WritePackage(CustomFolder() / "a.kxg",
                 {{"info.txt", info("3\r\nMy Adapter\r\n2\r\n")}, {"geom.ois", Tetrahedron(false)}},
                 Passwords().m_strCustom1);
    WritePackage(CustomFolder() / "b.KXG",
                 {{"Info.txt", info("0\r\nHandle\r\n7\r\nFIXEDSIZE")}, {"geom.ois", Tetrahedron(false)}},
                 Passwords().m_strCustom2);
    WritePackage(CustomFolder() / "c.kxg", {{"info.txt", info("1\r\nForeign\r\n1\r\n")}}, "someone else's");
    WritePackage(CustomFolder() / "d.kxg", {{"info.txt", info("1\r\nNothing\r\n0\r\n")}}, Passwords().m_strCustom1);
    WritePackage(CustomFolder() / "e.kxg", {{"info.txt", info("x\r\nNo number\r\n1\r\n")}}, Passwords().m_strCustom1);

    CCastIO io;
    CCastIO::CustomElementLists lists;
    io.ListCustomElements(lists);
    // Counted are a, b and d. The password of c matches neither custom one, and the first line of
    // e is no number. d counts although it has no geometry and appears in no list.
    EXPECT_TRUE(capture.Contains("Imported Geometries: 3/5\n"));
    EXPECT_EQ(lists.adapterNames, (std::vector<std::string>{"My Adapter", "Handle"}));
    EXPECT_EQ(lists.adapterTypes, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(lists.adapterFixedSize, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(lists.geometryNames, (std::vector<std::string>{"Handle"}));
    EXPECT_EQ(lists.geometryFixedSize, (std::vector<int32_t>{1}));

    std::vector<std::string> paths, names;
    // Both calls log the same line, so the text of the first must go before the second is checked.
    capture.Clear();
    io.ImportCustomGeometries(paths, names);
    EXPECT_EQ(names, (std::vector<std::string>{"My Adapter", "Handle", "Nothing"}));
    EXPECT_TRUE(capture.Contains("Imported Geometries: 3/5\n"));

    CObjTriMesh mesh;
    EXPECT_EQ(io.LoadGeometryByName((CustomFolder() / "b.KXG").string(), mesh), 0);   // second password
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
    CObjTriMesh none;
    EXPECT_EQ(io.LoadGeometryByName((CustomFolder() / "c.kxg").string(), none), -1);
}

// A package reached through a link is refused like an unreadable one: the
// file read is the one at the name, never what the link points to.
TEST_F(CCastIOPackages, APackageReachedThroughALinkIsNotRead)
{
    ScratchFolder outside;
    const std::filesystem::path real = outside.Path() / "elsewhere.kxg";
    WritePackage(real, {{"info.txt", Text("0\r\nHandle\r\n7\r\n")}, {"geom.ois", Tetrahedron(false)}},
                 Passwords().m_strCustom1);
    // A link can only be made in a folder that exists, and no package has been written to this
    // one.
    std::filesystem::create_directories(CustomFolder());
    std::filesystem::create_symlink(real, CustomFolder() / "linked.kxg");
    CCastIO io;
    CObjTriMesh linked, direct;
    EXPECT_EQ(io.LoadGeometryByName((CustomFolder() / "linked.kxg").string(), linked), -1);
    EXPECT_EQ(linked.GetNumTriangles(), 0);
    // The same file loads by its real path, so the refusal above is due to the link and not to the
    // password, the contents or the folder.
    EXPECT_EQ(io.LoadGeometryByName(real.string(), direct), 0);
    EXPECT_EQ(direct.GetNumTriangles(), 4);
}

class CCastIOLibraries : public CCastIOPackages {
protected:
    // Writes the package under the password the reader expects, then loads it into the shared
    // table; 0 means loaded and -1 refused. To test a wrong password, a test has to call
    // WritePackage itself.
    int LoadImplants(const Entries& entries)
    {
        WritePackage(Folder() / "Implants.bin", entries, Passwords().m_strImplants);
        return CCastIO().LoadImplantLibrary((Folder() / "Implants.bin").string(), table);
    }
    int LoadMaterials(const Entries& entries)
    {
        WritePackage(Folder() / "Materials.bin", entries, Passwords().m_strMaterials);
        return CCastIO().LoadMaterialLibrary((Folder() / "Materials.bin").string(), table);
    }
    // Kept between loads within one test, so a second load also shows that the earlier contents
    // are replaced. Each test starts with a new one.
    LibraryTable table;
};

TEST_F(CCastIOLibraries, TheImplantLibraryFillsTheTableAndTakesEnglishNames)
{
    // INFO gives three implants and the position where the English names start, 1. Each implant
    // takes two values from its idx1 on, so the last one, at 4, ends exactly at the six in "vals".
    // The upper-case entry name and the unknown "other" must not stop the load.
    const Entries package = {{"labels", Strings({"Zylinder", "Implantat A", "Implantat B"})},
                             {"implen_e", Strings({"Implant A", "Implant B", "Implant C"})},
                             {"idx1", Ints({0, 2, 4})},
                             {"idx2", Ints({1, 1, 1})},
                             {"vals", Floats(6)},
                             {"INFO", RawInts({3, 1})},
                             {"other", {1, 2, 3}}};
    ASSERT_EQ(LoadImplants(package), 0) << capture.Text();
    EXPECT_EQ(table.m_nCount, 3);
    // From position 1 on, as far as the names go.
    EXPECT_EQ(table.m_Labels, (std::vector<std::string>{"Zylinder", "Implant A", "Implant B"}));
    EXPECT_EQ(table.m_Values.size(), 6u);
    // Language 1 keeps the names in "labels", so position 1 holds the German name again although
    // "implen_e" is still in the package.
    app.m_Settings.m_nLanguage = 1;
    ASSERT_EQ(LoadImplants(package), 0);
    EXPECT_EQ(table.m_Labels[1], "Implantat A");
}

TEST_F(CCastIOLibraries, TheMaterialLibrarySortsItsIndicationsKeepingEqualNames)
{
    // Three indications, then their materials; idx1 of an indication is the
    // position of its first material, idx2 their number.
    const Entries package = {{"labels", Strings({"Zement", "anker", "Basis", "M1", "M2", "M3"})},
                             {"idx1", Ints({3, 4, 5, 0, 8, 16})},
                             {"idx2", Ints({1, 1, 1})},
                             {"vals", Floats(24)},
                             {"info", RawInts({3})}};
    app.m_Settings.m_nLanguage = 1;
    ASSERT_EQ(LoadMaterials(package), 0) << capture.Text();
    // The order ignores case; by byte value "anker" would come last. Only the three indications
    // move.
    EXPECT_EQ(table.m_Labels, (std::vector<std::string>{"anker", "Basis", "Zement", "M1", "M2", "M3"}));
    // The first three entries travel with their names: anker brings 4, Basis 5 and Zement 3. The
    // rest are the materials' positions in "vals" and stay, since the materials themselves have
    // not moved.
    EXPECT_EQ(table.m_First, (std::vector<int32_t>{4, 5, 3, 0, 8, 16}));

    std::vector<std::string> names = {"Basis", "basis", "Anker"};
    std::vector<int32_t> first = {1, 2, 3}, second = {4, 5, 6};
    CCastIO::SortIndications(names, first, second, 3);
    // "Basis" and "basis" compare equal and keep their given order, so 1 stays ahead of 2. Both
    // number lists follow the same moves as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"Anker", "Basis", "basis"}));
    EXPECT_EQ(first, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(second, (std::vector<int32_t>{6, 4, 5}));

    // English names replace indications and materials; without "info" n is 0.
    app.m_Settings.m_nLanguage = 0;
    Entries english = package;
    // Listed in the order of the unsorted labels, so the names have to be replaced before the
    // sort; replaced afterwards, "Cement" would stand on anker's materials.
    english.push_back({"indication_e", Strings({"Cement", "Anchor", "Base"})});
    // One name more than there are materials: E4 is dropped and the list does not grow.
    english.push_back({"material_e", Strings({"E1", "E2", "E3", "E4"})});
    ASSERT_EQ(LoadMaterials(english), 0);
    EXPECT_EQ(table.m_Labels, (std::vector<std::string>{"Anchor", "Base", "Cement", "E1", "E2", "E3"}));
    ASSERT_EQ(LoadMaterials({{"labels", Strings({"b", "a"})}}), 0);
    EXPECT_EQ(table.m_nCount, 0);
    // With a count of 0 there are no indications to sort, so "b" stays ahead of "a".
    EXPECT_EQ(table.m_Labels, (std::vector<std::string>{"b", "a"}));
}

TEST_F(CCastIOLibraries, APackageWhoseIndicesOrCountsDoNotFitIsNotUsed)
{
    std::vector<uint8_t> longList = Strings({"a"});
    longList[0] = 50;   // 50 texts announced, one there
    std::vector<uint8_t> longText = Strings({"abc"});
    // Offset 4 is the low byte of the first text's length: 200 bytes announced, three there.
    longText[4] = 200;
    struct Case {
        const char* what;
        bool implants;
        Entries entries;
    };
    // Some of the sums: an implant at 3 needs values 3 and 4, but four values end at 3. An
    // indication with first material 1 and two materials needs positions 1 and 2, but two names
    // end at 1. With one indication, position 0 is the indication itself, so its materials cannot
    // start there.
    const Case cases[] = {
        {"implant count past the names",
         true,
         {{"labels", Strings({"a"})}, {"idx1", Ints({0, 0})}, {"vals", Floats(4)}, {"info", RawInts({2, 0})}}},
        {"implant values past the list",
         true,
         {{"labels", Strings({"a", "b"})}, {"idx1", Ints({0, 3})}, {"vals", Floats(4)}, {"info", RawInts({2, 0})}}},
        {"negative first index",
         true,
         {{"labels", Strings({"a"})}, {"idx1", Ints({-1})}, {"vals", Floats(4)}, {"info", RawInts({1, 0})}}},
        {"negative English start",
         true,
         {{"labels", Strings({"a"})}, {"idx1", Ints({0})}, {"vals", Floats(2)}, {"info", RawInts({1, -5})}}},
        {"short info", true, {{"info", RawInts({1})}}},
        {"list count past the entry", true, {{"labels", longList}}},
        {"text length past the entry", false, {{"labels", longText}}},
        {"indication count past the names", false, {{"labels", Strings({"a"})}, {"info", RawInts({2})}}},
        {"materials past the names",
         false,
         {{"labels", Strings({"i", "m"})},
          {"idx1", Ints({1, 0})},
          {"idx2", Ints({2})},
          {"vals", Floats(8)},
          {"info", RawInts({1})}}},
        {"material values past the list",
         false,
         {{"labels", Strings({"i", "m"})},
          {"idx1", Ints({1, 4})},
          {"idx2", Ints({1})},
          {"vals", Floats(8)},
          {"info", RawInts({1})}}},
        {"an indication among its own materials",
         false,
         {{"labels", Strings({"i", "m"})},
          {"idx1", Ints({0, 0})},
          {"idx2", Ints({1})},
          {"vals", Floats(8)},
          {"info", RawInts({1})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no load would give, so the 0 checked below shows that a refused load resets the
        // table.
        table.m_nCount = 99;
        capture.Clear();
        EXPECT_EQ(c.implants ? LoadImplants(c.entries) : LoadMaterials(c.entries), -1);
        EXPECT_TRUE(table.m_Labels.empty());
        EXPECT_EQ(table.m_nCount, 0);
        EXPECT_FALSE(capture.Text().empty());   // said why
    }
    // The wrong password.
    WritePackage(Folder() / "Implants.bin", {{"labels", Strings({"a"})}}, "wrong");
    EXPECT_EQ(CCastIO().LoadImplantLibrary((Folder() / "Implants.bin").string(), table), -1);
}

TEST_F(CCastIOLibraries, ADamagedSharedLibraryGivesWayToTheProgramFoldersCopy)
{
    // The readers answer true or false, so the 0 and -1 of the load functions are turned into that
    // here.
    CORVAApp::SetLibraryReaders([](const std::filesystem::path& f,
                                   LibraryTable& t) { return CCastIO().LoadImplantLibrary(f.string(), t) == 0; },
                                [](const std::filesystem::path& f, LibraryTable& t) {
                                    return CCastIO().LoadMaterialLibrary(f.string(), t) == 0;
                                });
    const auto local = app.GetProgramFolder() / "Implants.bin";
    const auto shared = capture.services.env.commonDocumentsFolder / "OccluraLibraries" / "Implants.bin";
    WritePackage(local,
                 {{"labels", Strings({"local"})}, {"idx1", Ints({0})}, {"vals", Floats(2)}, {"info", RawInts({1, 0})}},
                 Passwords().m_strImplants);
    // This copy opens with the right password and fails only on its index: 7 lies beyond its two
    // values. The fallback therefore has to depend on the full check, not just on the file being
    // readable.
    WritePackage(shared,
                 {{"labels", Strings({"shared"})}, {"idx1", Ints({7})}, {"vals", Floats(2)}, {"info", RawInts({1, 0})}},
                 Passwords().m_strImplants);
    const auto now = std::filesystem::file_time_type::clock::now();
    // Makes the shared copy the newer of the two, so the local one cannot be chosen for its date.
    std::filesystem::last_write_time(local, now - std::chrono::hours(1));
    app.LoadImplantLibrary();
    // The readers are set on the class and would outlive this test, so they are taken out again.
    CORVAApp::SetLibraryReaders({}, {});
    EXPECT_EQ(app.GetImplantLibraryPath(), local);
    EXPECT_EQ(app.m_ImplantTable.m_Labels, (std::vector<std::string>{"local"}));
}

}   // namespace
