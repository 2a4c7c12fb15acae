/*
 * Checks the readers and import operations of CORVAImportData against small meshes and clouds
 * whose contents are known exactly. Input is either written by CORVAExportData, so that both sides
 * must agree on a layout, or assembled in memory and saved through the fixture's Write. Damaged
 * variants are made by changing a few bytes or lines of valid input, and must give -1 and leave
 * the target object as it was. The import tests go one level up and look at the returned object,
 * the document's object list and the status texts. Tests needing files on disk must write them
 * before the read that uses them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// GoogleTest builds a new fixture for each test, so the importer's last error and the recorded
// status texts start afresh there, but they carry over between the cases of a loop inside one
// test.
class ObjectReaderTest : public WorkspaceFixture {
protected:
    // Returns the full path so that a call can sit directly inside a read call. The loops below
    // reuse one name for all their cases, so a write has to replace the earlier contents
    // completely.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    CORVAImportData importer;
};

// Encodes three bytes at a time as four 6-bit digits, most significant first, and pads a short
// last group with '='. The single byte 'A' (0x41) gives the digits 16 and 16 and so "QQ==", the
// text used as facet data further down.
std::string Base64(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t comes before the shift because char may be signed: a byte such as
        // 0xC0 (in -4.0f) would otherwise extend its sign over the higher bits and spoil the
        // digits.
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        // One leftover byte fills two digits and leaves two '='; two leftover bytes fill three
        // digits and leave one.
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// ---- raw binary meshes ---------------------------------------------------------------------------

TEST_F(ObjectReaderTest, RawBinaryMeshesReadWhatTheWritersWrite)
{
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAExportData exporter;
    const std::string plain = dir.File("cube.bin"), withNormals = dir.File("cube.bnm");
    ASSERT_EQ(exporter.WriteBinaryMesh(plain, cube), 0);
    ASSERT_EQ(exporter.WriteBinaryMeshWithNormals(withNormals, cube), 0);

    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadBinaryMesh(plain, mesh), 0);
    ASSERT_EQ(mesh.GetNumPoints(), cube.GetNumPoints());
    ASSERT_EQ(mesh.GetNumTriangles(), cube.GetNumTriangles());
    EXPECT_EQ(CornerPositions(mesh), CornerPositions(cube));
    // The plain reader builds edge adjacency as part of loading, unlike the reader with normals
    // checked below.
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    CObjTriMesh normals;
    ASSERT_EQ(importer.ReadBinaryMeshWithNormals(withNormals, normals), 0);
    EXPECT_EQ(normals.m_vTriangles[3].nx, cube.m_vTriangles[3].nx);
    EXPECT_EQ(normals.m_vPoints[5].nz, cube.m_vPoints[5].nz);
    EXPECT_EQ(normals.GetMeshEdges(), nullptr);   // no adjacency is built

    // One good file is the base of all the bad ones. It starts with two 4-byte counts, coordinates
    // follow from offset 8, and the last four bytes are the final triangle's last corner.
    const std::string good = ReadBytes(plain);
    std::string badIndex = good, hugeCount = good, negative = good;
    std::memcpy(badIndex.data() + good.size() - 4, "\x08\0\0\0", 4);   // corner 8 of 8 vertices
    // Little-endian 0x3FFFFFFF, a positive count of 1,073,741,823. Even at four bytes an entry
    // that is almost 4 GiB, so the reader has to hold the count against the file size and cannot
    // rely on a sign check.
    std::memcpy(hugeCount.data() + 4, "\xff\xff\xff\x3f", 4);
    std::memcpy(negative.data(), "\xff\xff\xff\xff", 4);
    std::string nan = good;
    const float notANumber = std::nanf("");
    // Offset 8 is the first coordinate, directly after the counts. The file keeps its right
    // length, so only a check of the value itself can reject it.
    std::memcpy(nan.data() + 8, &notANumber, 4);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"counts only", good.substr(0, 8)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"corner outside the vertices", badIndex},
        {"count beyond the file", hugeCount},
        {"negative count", negative},
        {"coordinate not a number", nan},
    };
    // A fresh mesh for each case makes zero counts proof that nothing read before the failure
    // reached the target.
    for (const auto& c : cases) {
        CObjTriMesh other;
        EXPECT_EQ(importer.ReadBinaryMesh(Write("bad.bin", c.bytes), other), -1) << c.name;
        EXPECT_EQ(other.GetNumPoints(), 0) << c.name;
        EXPECT_EQ(other.GetNumTriangles(), 0) << c.name;
    }
}

TEST_F(ObjectReaderTest, TexturedBinaryMeshCarriesItsTextureBlock)
{
    GLContext gl(8, 8);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    CObjTriMesh source = MakeTetrahedron();
    source.m_bHasTexture = 1;
    source.m_nTextureWidth = 2;
    source.m_nTextureHeight = 1;
    // 2 x 1 pixels at three bytes each make six bytes, filled with 0, 10, ... 50. Checking that
    // the last one is 50 after the read shows that the block arrived to its end.
    source.m_pTextureImage = std::make_unique<uint8_t[]>(6);
    for (int k = 0; k < 6; ++k)
        source.m_pTextureImage[k] = static_cast<uint8_t>(10 * k);
    source.m_vTexCoords = {0.0f, 0.5f, 1.0f, 0.25f};
    const std::string path = dir.File("tex.bin");
    ASSERT_EQ(CORVAExportData().WriteBinaryMeshWithTexture(path, source), 0);

    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadBinaryTexturedMesh(path, mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 4);
    EXPECT_EQ(mesh.m_vTexCoords, source.m_vTexCoords);
    ASSERT_EQ(mesh.m_nTextureWidth, 2);
    EXPECT_EQ(mesh.m_pTextureImage[5], 50);

    CObjTriMesh other;
    const std::string bytes = ReadBytes(path);
    // With a single byte missing the geometry could still be complete, yet the whole read must
    // fail: neither points nor the texture flag may be set.
    EXPECT_EQ(importer.ReadBinaryTexturedMesh(Write("cut.bin", bytes.substr(0, bytes.size() - 1)), other), -1);
    EXPECT_EQ(other.GetNumPoints(), 0);
    EXPECT_EQ(other.m_bHasTexture, 0);
}

// ---- OFF -----------------------------------------------------------------------------------------

TEST_F(ObjectReaderTest, OffFiles)
{
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadOFF(Write("a.off", "OFF\n4 1 0\n0 0 0\n# comment\n1 0 0\n0 1 0\n1 1 0\n4 0 1 2 3\n"), mesh),
              0);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
    // The quad is a fan over its corners in file order.
    ASSERT_EQ(mesh.GetNumTriangles(), 2);
    // The face "4 0 1 2 3" becomes (0, 1, 2) and (0, 2, 3): corner 0 is shared, and each further
    // corner closes one more triangle.
    EXPECT_EQ(mesh.m_vTriangles[0].i2, 2);
    EXPECT_EQ(mesh.m_vTriangles[1].i0, 0);
    EXPECT_EQ(mesh.m_vTriangles[1].i1, 2);
    EXPECT_EQ(mesh.m_vTriangles[1].i2, 3);
    // The status text uses the file name without folder or extension.
    EXPECT_EQ(services.status.Texts(0).front(), "Loading a ...");

    // Valid variants: comments, counts on the header line, COFF colours, TAB
    // and CR-only line ends, pentagons; vertex records stay unwelded.
    const struct {
        const char* name;
        const char* text;
        int points;
        // A face of n corners yields n - 2 triangles, so the pentagon counts as 3. In the
        // duplicate case points is 4 although two vertices share a position, because welding them
        // would renumber the corners.
        int triangles;
    } good[] = {
        {"comments and blank lines", "OFF\n# made by hand\n# counts\n\n3 1 0\n# v\n0 0 0\n1 0 0\n0 1 0\n#f\n3 0 1 2\n",
         3, 1},
        {"counts on the header line", "OFF 3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 3, 1},
        {"COFF with colours",
         "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n0 1 0 0 0 255 255\n"
         "3 0 1 2 10 20 30\n",
         3, 1},
        {"TAB and CR-only line ends", "OFF\r3\t1\t0\r0\t0\t0\r1\t0\t0\r0\t1\t0\r3\t0\t1\t2\r", 3, 1},
        {"pentagon", "off\n5 1 0\n0 0 0\n1 0 0\n2 1 0\n1 2 0\n0 1 0\n5 0 1 2 3 4\n", 5, 3},
        {"duplicate positions kept", "OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n0 0 0\n3 0 1 2\n3 3 2 1\n", 4, 2},
    };
    for (const auto& c : good) {
        CObjTriMesh m;
        ASSERT_EQ(importer.ReadOFF(Write("good.off", c.text), m), 0) << c.name << ": " << importer.GetLastError();
        EXPECT_EQ(m.GetNumPoints(), c.points) << c.name;
        EXPECT_EQ(m.GetNumTriangles(), c.triangles) << c.name;
    }

    // What the OFF writer writes (with CR LF line ends) reads back.
    CObjTriMesh cube = MakeCube();
    // This file is read again at the end of the test, by the import operation.
    const std::string written = dir.File("cube.off");
    ASSERT_EQ(CORVAExportData().WriteOFF(written, cube), 0);
    CObjTriMesh back;
    ASSERT_EQ(importer.ReadOFF(written, back), 0);
    EXPECT_EQ(back.GetNumTriangles(), cube.GetNumTriangles());

    // Each text breaks one rule. "OFF " with nothing after the blank is refused although "OFF 3 1
    // 0" is accepted above. The huge counts of 2,000,000,000 still fit a 32-bit int, so they must
    // fail for lack of data. "5 0 1 2 1" promises five corners and gives four, and "2 0 1 2" is a
    // face of two corners with a number left over.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"trailing blank after OFF", "OFF \n1 1 0\n0 0 0\n3 0 0 0\n"},
        {"no counts", "OFF\nx\n"},
        {"zero faces", "OFF\n1 0 0\n0 0 0\n"},
        {"ends before the last vertex", "OFF\n3 1 0\n0 0 0\n1 0 0\n"},
        {"corner outside the vertices", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n"},
        {"huge counts", "OFF\n2000000000 2000000000 0\n0 0 0\n"},
        {"not a number", "OFF\n3 1 0\n0 0 0\nnan 0 0\n0 1 0\n3 0 1 2\n"},
        {"ends before the last face", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"face short of its corners", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n5 0 1 2 1\n"},
        {"face of two corners", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1 2\n"},
        {"a word after OFF", "OFFX\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
    };
    for (const auto& c : cases) {
        // A failed read leaves the target mesh as it was.
        CObjTriMesh other = MakeTetrahedron();
        // The target starts with 4 points and 4 triangles, so a reader that clears it early or
        // stores a partial result would show up here.
        EXPECT_EQ(importer.ReadOFF(Write("bad.off", c.text), other), -1) << c.name;
        EXPECT_EQ(other.GetNumPoints(), 4) << c.name;
        EXPECT_EQ(other.GetNumTriangles(), 4) << c.name;
        EXPECT_FALSE(importer.GetLastError().empty()) << c.name;
    }

    // Built with true, the importer hands the OFF object to the caller without adding it to the
    // document. The caller then owns it, hence the unique_ptr and the document count of 0.
    CORVAImportData keeper(true);
    std::unique_ptr<CObjTriMesh> kept(keeper.ImportOFFObject(written, "kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetName(), "kept");
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
}

// ---- VRML ----------------------------------------------------------------------------------------

std::string Vrml(bool withTextureCoordinates, const std::string& texture = "skin.bmp")
{
    // Smallest useful scene: three points, one face ended by -1, and a texture named relative to
    // the folder of the .wrl file.
    std::string s = "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  texture ImageTexture { url \"" + texture +
                    "\" }\n }\n geometry IndexedFaceSet {\n  coord Coordinate {\n   point [\n"
                    "    1 0 0,\n    0 1 0,\n    0 0 1,\n   ]\n  }\n  coordIndex [\n   0, 1, 2, -1,\n  ]\n";
    // Leaving this block out changes nothing else, so the failure case without it tests only the
    // missing coordinates.
    if (withTextureCoordinates)
        s += "  texCoord TextureCoordinate { point [\n    0 0,1 0,0 1\n   ] }\n";
    return s + " }\n}\n";
}

// A 24-bit bitmap of one blue pixel.
std::string OnePixelBmp()
{
    // 54 bytes of headers plus one pixel row. The row holds three bytes of colour and is padded to
    // four, as BMP rows are multiples of four. The zero fill supplies the fields not set below,
    // among them "no compression".
    std::string b(58, '\0');
    // Stores the low byte first, as BMP requires: 58 becomes 3A 00 00 00.
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 58);
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero, so setting
    // the low byte is enough.
    b[26] = 1;
    b[28] = 24;
    put32(34, 4);
    // BMP pixels are stored blue, green, red, so 0xFF in the first pixel byte is pure blue.
    b[54] = static_cast<char>(0xFF);
    return b;
}

TEST_F(ObjectReaderTest, TexturedVrml)
{
    GLContext gl(8, 8);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    // Must be on disk before the read, since the scene names it and a missing texture fails the
    // whole import.
    Write("skin.bmp", OnePixelBmp());
    CObjTriMesh mesh;
    ASSERT_EQ(importer.ReadTexturedVRMLMesh(Write("a.wrl", Vrml(true)), mesh), 0) << importer.GetLastError();
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    // The file says 1 0 0 for this point, so the reader converts coordinates and does not copy
    // them. The comparison is exact, and a change in the order or precision of that arithmetic can
    // break it.
    EXPECT_EQ(mesh.m_vPoints[0].x, 298.648241f);
    EXPECT_EQ(mesh.m_vPoints[1].y, 433.57407f);
    ASSERT_EQ(mesh.GetNumTriangles(), 1);
    EXPECT_EQ(mesh.m_vTexCoords, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(mesh.m_bHasTexture, 1);
    EXPECT_EQ(mesh.m_nTextureWidth, 1);
}

// Bad files, and textures that are missing or do not decode, fail and leave
// the mesh untouched.
TEST_F(ObjectReaderTest, TexturedVrmlFailures)
{
    // The valid texture is present so that cases naming skin.bmp fail for their own reason and not
    // because the image is absent.
    Write("skin.bmp", OnePixelBmp());
    Write("broken.bmp", "BM not a bitmap");
    std::string wrongCorner = Vrml(true);
    // Seven characters are the length of "0, 1, 2". With three points the valid corners are 0 to
    // 2, so 3 is the first one out of range.
    wrongCorner.replace(wrongCorner.find("0, 1, 2"), 7, "0, 1, 3");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no texture coordinates", Vrml(false)},
        {"texture outside the folder", Vrml(true, "../outside.bmp")},
        {"absolute texture path", Vrml(true, "/etc/skin.bmp")},
        {"no markers", "#VRML\nnothing\n"},
        {"corner outside the vertices", wrongCorner},
        {"missing texture", Vrml(true, "absent.bmp")},
        {"texture that does not decode", Vrml(true, "broken.bmp")},
    };
    for (const auto& c : cases) {
        CObjTriMesh other;
        EXPECT_EQ(importer.ReadTexturedVRMLMesh(Write("bad.wrl", c.text), other), -1) << c.name;
        EXPECT_FALSE(importer.GetLastError().empty()) << c.name;
        EXPECT_EQ(other.GetNumPoints(), 0) << c.name;
        EXPECT_EQ(other.m_bHasTexture, 0) << c.name;
    }
}

// ---- Base64 vertices ---------------------------------------------------------------------------------

TEST_F(ObjectReaderTest, EncodedVertices)
{
    EXPECT_TRUE(CORVAImportData::IsBase64Char('A'));
    // Padding counts as part of the alphabet, while a line break does not; the wrapped data below
    // therefore has to be read across its newline.
    EXPECT_TRUE(CORVAImportData::IsBase64Char('='));
    EXPECT_TRUE(CORVAImportData::IsBase64Char('/'));
    EXPECT_FALSE(CORVAImportData::IsBase64Char('-'));
    EXPECT_FALSE(CORVAImportData::IsBase64Char('\n'));
    // Six digits and the terminating zero. 37 is 32 + 4 + 1, which gives 100101 with the highest
    // bit first.
    char bits[7];
    CORVAImportData::SixBitsToText(37, bits);
    EXPECT_STREQ(bits, "100101");

    // Two points of three floats are 24 bytes, a multiple of three, so the encoded text is exactly
    // 32 characters without padding.
    const float xyz[6] = {1.0f, 2.0f, 3.0f, -4.0f, 0.5f, 6.0f};
    const std::string data = Base64(std::string(reinterpret_cast<const char*>(xyz), sizeof xyz));
    ASSERT_EQ(data.size(), 32u);
    // Breaks the data after 20 characters, which is 15 decoded bytes and thus inside the fourth
    // float, so a value has to survive the line break. The facet block follows to show that its
    // text is not taken as vertex data.
    auto file = [&](int declared) {
        return "<Mesh>\n<Vertices vertex_count=\"" + std::to_string(declared) + "\">\n" + data.substr(0, 20) + "\n" +
               data.substr(20) + "\n</Vertices>\n<Facets facet_count=\"1\">QQ==</Facets>\n</Mesh>\n";
    };
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadEncodedVertexFile(Write("v.xml", file(2)), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].x, -4.0f);
    EXPECT_EQ(cloud.m_vPoints[1].y, 0.5f);

    // The expected message is registered before the read that raises it. Declaring 3 vertices
    // calls for 36 bytes while the data holds 24, and Done() then confirms that the message
    // appeared.
    services.ui.ExpectMessage("Invalid file description");
    CObjPtCloud other;
    EXPECT_EQ(importer.ReadEncodedVertexFile(Write("w.xml", file(3)), other), -1);
    EXPECT_EQ(other.GetNumPoints(), 0);
    EXPECT_TRUE(services.ui.Done());
}

// ---- raw binary clouds ---------------------------------------------------------------------------------

TEST_F(ObjectReaderTest, RawBinaryClouds)
{
    CObjPtCloud two;
    for (float x : {1.0f, 2.0f}) {
        CORVAPt p;
        p.x = x;
        p.z = -x;
        two.AddPoint(p);
    }
    const std::string sbp = dir.File("two.sbp");
    ASSERT_EQ(CORVAExportData().WriteSBP(sbp, two), 0);
    // A 4-byte count and two points of 12 bytes each: 4 + 2 * 12 = 28.
    ASSERT_EQ(ReadBytes(sbp).size(), 28u);
    CObjPtCloud cloud;
    ASSERT_EQ(importer.ReadSBPCloud(sbp, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 2);
    EXPECT_EQ(cloud.m_vPoints[1].z, -2.0f);

    Bytes normals;
    // One record is position, normal and a trailing integer, which the reader stores as the
    // point's tag.
    normals.I32(1).Floats({1, 2, 3, 0, 0, 1}).I32(77);
    CObjPtCloud tagged;
    ASSERT_EQ(importer.ReadBinaryCloudWithNormals(Write("n.bin", normals.str()), tagged), 0);
    ASSERT_EQ(tagged.GetNumPoints(), 1);
    EXPECT_EQ(tagged.m_vPoints[0].tag, 77);
    EXPECT_EQ(tagged.m_vPoints[0].nz, 1.0f);

    // In turn: no count at all, three points declared with data for one, a negative count, and the
    // largest int. At 12 bytes a point the last needs 25,769,803,764 bytes, more than 32-bit
    // arithmetic can hold.
    for (const std::string& bad : {std::string(), Bytes().I32(3).Floats({1, 2, 3}).str(), Bytes().I32(-1).str(),
                                   Bytes().I32(0x7FFFFFFF).Zeros(12).str()}) {
        CObjPtCloud other;
        EXPECT_EQ(importer.ReadSBPCloud(Write("bad.sbp", bad), other), -1);
        EXPECT_EQ(importer.ReadBinaryCloudWithNormals(Write("bad.bin", bad), other), -1);
        // Both readers were given the same cloud, so this covers the two failures together.
        EXPECT_EQ(other.GetNumPoints(), 0);
    }
}

// ---- colour by height --------------------------------------------------------------------------------

TEST_F(ObjectReaderTest, ColourByHeightRunsFromWhiteToBlue)
{
    CObjTriMesh mesh = MakeTetrahedron();
    mesh.m_vPoints[0].z = 0.0f;
    mesh.m_vPoints[1].z = 0.0f;
    mesh.m_vPoints[2].z = 1.0f;
    mesh.m_vPoints[3].z = 2.0f;
    // The vertices were moved by hand, so the box is set to match, with heights from 0 to 2.
    mesh.SetBoundingBox(-1, 1, -1, 1, 0.0f, 2.0f);
    importer.ColourMeshByHeight(mesh);
    EXPECT_EQ(mesh.m_vPoints[0].colour, 0x00FFFFFFu);
    // Height 1 lies halfway: red and green fall to 127.5, kept as 127 (0x7F), while blue stays at
    // 0xFF.
    EXPECT_EQ(mesh.m_vPoints[2].colour, 0x007F7FFFu);
    EXPECT_EQ(mesh.m_vPoints[3].colour, 0x000000FFu);
    EXPECT_EQ(mesh.m_bVertexColors, 1);

    CObjTriMesh flat = MakeTetrahedron();
    // Makes the height range zero. There is no gradient to compute and a division by the range has
    // to be avoided, so every vertex comes out white.
    flat.m_fBBox[4] = flat.m_fBBox[5] = 0.0f;
    importer.ColourMeshByHeight(flat);
    for (const CORVAPt& p : flat.m_vPoints)
        EXPECT_EQ(p.colour, 0x00FFFFFFu);
}

// ---- import operations ---------------------------------------------------------------------------------

TEST_F(ObjectReaderTest, ImportsNameTheirObjects)
{
    CObjTriMesh cube = MakeCube();
    const std::string plain = dir.File("cube.bin");
    ASSERT_EQ(CORVAExportData().WriteBinaryMesh(plain, cube), 0);
    // The same flag that keeps an OFF object out of the document has no such effect for this
    // import. The document holds the mesh, so the test does not delete the returned pointer.
    CORVAImportData keeper(true);
    CObjTriMesh* mesh = keeper.ImportBinaryMeshObject(plain, "Cube");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);   // always added
    EXPECT_EQ(mesh->GetName(), "Cube");
    EXPECT_EQ(mesh->GetStatus(), "Imported");
    // A failed import returns null and must not leave an empty object behind, hence the count of 1
    // afterwards.
    EXPECT_EQ(keeper.ImportBinaryMeshObject(dir.File("missing.bin"), "x"), nullptr);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
}

TEST_F(ObjectReaderTest, TheReaderOfNoFormatReadsNothingAndFails)
{
    CObjTriMesh cube = MakeCube(2.0f);
    const std::string path = dir.File("cube.bin");
    ASSERT_EQ(CORVAExportData().WriteBinaryMesh(path, cube), 0);
    // Taken after the export, so that only texts posted by ReadNothing itself could change the
    // number.
    const size_t texts = services.status.Texts(0).size();
    CObjTriMesh mesh = MakeCube(1.0f);
    EXPECT_EQ(importer.ReadNothing(path, mesh), CORVAImportData::ReadFailed);
    // Both cubes have the same number of triangles, so this alone cannot show that the file was
    // ignored; the vertex position in the next check can.
    EXPECT_EQ(mesh.GetNumTriangles(), cube.GetNumTriangles());
    EXPECT_EQ(mesh.m_vPoints[6].x, MakeCube(1.0f).m_vPoints[6].x);   // not the file's 2 mm cube
    EXPECT_FALSE(importer.GetLastError().empty());
    EXPECT_EQ(services.status.Texts(0).size(), texts);
}

TEST_F(ObjectReaderTest, TheImportOfNoFormatAddsNothingAndShowsReady)
{
    doc.AddObject(nullptr, new CObjTriMesh(MakeCube()), 0);
    // The named file is never created, yet the call succeeds, whereas ReadNothing above reports
    // failure.
    EXPECT_EQ(importer.ImportNothing(dir.File("anything.bin"), "Nothing"), CORVAImportData::ReadOk);
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    // Stops the test here if no text was posted, because back() on an empty list is undefined.
    ASSERT_FALSE(services.status.Texts(0).empty());
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

}   // namespace
