// The program's raw binary meshes and clouds, OFF, VRML with texture, Base64
// vertex files, scan-grid files and the banner files of point and triangle
// clouds.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CORVAFile.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CBPCFile.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "document/ObjectReadSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// Starting capacity for the VRML vertex and triangle lists, which are read until a line no longer
// fits the pattern. Longer lists still grow past it.
constexpr size_t ReserveAhead = 100000;

std::string FileTitle(const std::string& path) { return NameWithoutExtension(path); }

// Returns progress as a whole number from 0 to 1000. Position 50 of 200 gives 250 with the default
// scale and 500 with a scale of 2000. The cap holds the result at 1000 for larger scales, and an
// empty file gives 0 instead of a division by zero.
int Permille(uint64_t position, uint64_t length, int scale = 1000)
{
    if (length == 0)
        return 0;
    return static_cast<int>(std::min<uint64_t>(1000, position * static_cast<uint64_t>(scale) / length));
}

// Appends vertices (x, y, z, and normals when given) and triangles whose
// indices count from the first new vertex.
void AppendGeometry(CObjTriMesh& mesh, const std::vector<CORVAPt>& points, const std::vector<CORVAMeshTri>& triangles)
{
    // The old point count has to be taken before the insert, since it is the shift for every new
    // index. With 100 points already in the mesh, a file triangle (0, 1, 2) is stored as (100,
    // 101, 102).
    const int32_t base = mesh.GetNumPoints();
    // The reserve call takes totals, old plus new, not the number of additions.
    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + static_cast<int>(triangles.size()),
                                   base + static_cast<int>(points.size()));
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), points.begin(), points.end());
    // Each triangle is copied by value, so the caller's list keeps its file-based indices.
    for (CORVAMeshTri t : triangles) {
        t.i0 += base;
        t.i1 += base;
        t.i2 += base;
        mesh.m_vTriangles.push_back(t);
    }
    // Edges and grid were derived from the earlier triangles and no longer describe the enlarged
    // mesh. Callers that need adjacency run FinishMesh afterwards.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
}

// Adjacency, normals and bounding box after a read.
void FinishMesh(CObjTriMesh& mesh)
{
    // Relies on AppendGeometry having dropped the old edges, so the adjacency made here covers the
    // old and the new triangles together. The normals are updated after the edges are in place.
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

// Expects indices that still count from the file's first vertex, so it has to run before
// AppendGeometry shifts them. With a vertex count of 0 no triangle passes.
bool CornersValid(const CORVAMeshTri& t, int64_t vertexCount)
{
    return t.i0 >= 0 && t.i0 < vertexCount && t.i1 >= 0 && t.i1 < vertexCount && t.i2 >= 0 && t.i2 < vertexCount;
}

// A texture name from a file: a relative path that stays in the file's folder.
bool IsContainedRelativePath(const std::string& name)
{
    // The test is on the text of the path, and the disk is not consulted. "maps/skin.png" passes,
    // while "../skin.png", "maps\skin.png" and an empty name are refused. Only a whole path part
    // equal to ".." counts, so "a..b.png" passes.
    const std::filesystem::path p(name);
    if (name.empty() || p.is_absolute() || name.find('\\') != std::string::npos)
        return false;
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

}   // namespace

// ---- raw binary meshes ---------------------------------------------------------------------------

namespace {

// Selects the record sizes. Plain has 12 bytes per vertex (three floats) and 12 per triangle
// (three indices). WithNormals has 24 for each, because three floats of normal follow the vertex
// position and come before the triangle's indices.
enum class RawMeshLayout { Plain, WithNormals };

// Counts, vertices and triangles of a raw binary mesh, checked against the
// file and the vertex count. 0, or -1 with the reason.
int ReadRawMeshBody(CORVAFile& file, RawMeshLayout layout, std::vector<CORVAPt>& points,
                    std::vector<CORVAMeshTri>& triangles, std::string& error)
{
    const bool normals = layout == RawMeshLayout::WithNormals;
    const uint64_t vertexBytes = normals ? 24 : 12, triangleBytes = normals ? 24 : 12;
    // Both counts stand at the front of the file, ahead of all vertices, so the total size can be
    // checked before anything is allocated.
    int32_t v = 0, t = 0;
    if (!file.ReadInt32(v) || !file.ReadInt32(t)) {
        error = Reason("The file is shorter than its counts");
        return -1;
    }
    // Negative counts are tested first, because a cast to unsigned would turn them into huge
    // sizes. The sums are done in 64 bits, where two 31-bit counts times 24 cannot wrap. In the
    // plain layout 100 vertices and 50 triangles need 1200 + 600 = 1800 bytes. Bytes beyond that
    // are accepted, since a texture block may follow.
    if (v < 0 || t < 0 ||
        static_cast<uint64_t>(v) * vertexBytes + static_cast<uint64_t>(t) * triangleBytes > file.BytesLeft()) {
        error = Reason("%d vertices and %d triangles do not fit the file", v, t);
        return -1;
    }
    // The buffer is counted in floats, 3 or 6 per vertex, so the read below multiplies its size by
    // 4 to get bytes.
    std::vector<float> vertexData(static_cast<size_t>(v) * (vertexBytes / 4));
    if (v > 0 && !file.ReadExact(vertexData.data(), vertexData.size() * 4)) {
        error = Reason("The file ends inside the vertices");
        return -1;
    }
    std::vector<uint8_t> triangleData(static_cast<size_t>(t) * triangleBytes);
    if (t > 0 && !file.ReadExact(triangleData.data(), triangleData.size())) {
        error = Reason("The file ends inside the triangles");
        return -1;
    }
    // Checks the whole vertex block in one pass, so in the WithNormals layout the vertex normals
    // must be finite as well as the positions.
    if (!AllFinite(vertexData.data(), vertexData.size())) {
        error = Reason("A vertex holds a number that is not finite");
        return -1;
    }
    points.resize(static_cast<size_t>(v));
    const size_t stride = vertexBytes / 4;
    for (size_t i = 0; i < points.size(); ++i) {
        const float* r = vertexData.data() + i * stride;
        points[i] = MakePoint(r[0], r[1], r[2]);
        if (normals) {
            points[i].nx = r[3];
            points[i].ny = r[4];
            points[i].nz = r[5];
        }
    }
    triangles.resize(static_cast<size_t>(t));
    for (size_t i = 0; i < triangles.size(); ++i) {
        // Triangle records can mix floats and integers, so they are held as raw bytes and copied
        // out field by field with memcpy. The values are taken in the machine's own byte order.
        const uint8_t* r = triangleData.data() + i * triangleBytes;
        CORVAMeshTri& tri = triangles[i];
        if (normals) {
            std::memcpy(&tri.nx, r, 4);
            std::memcpy(&tri.ny, r + 4, 4);
            std::memcpy(&tri.nz, r + 8, 4);
            // Steps over the normal so that the three index copies below serve both layouts.
            r += 12;
        }
        std::memcpy(&tri.i0, r, 4);
        std::memcpy(&tri.i1, r + 4, 4);
        std::memcpy(&tri.i2, r + 8, 4);
        // One bad corner rejects the whole file. The caller has not touched its mesh yet, so the
        // partly filled lists are simply dropped.
        if (!CornersValid(tri, v)) {
            error = Reason("Triangle %zu has a corner outside the %d vertices", i, v);
            return -1;
        }
    }
    return 0;
}

// A raw binary mesh (and the texture block after it when asked) appended to
// the mesh, the file closed. Nothing changes in the mesh unless the whole
// file read. 0, or -1 with the reason.
int ReadRawMeshInto(CORVAFile& file, RawMeshLayout layout, bool withTexture, CObjTriMesh& mesh, std::string& error)
{
    // Geometry is collected in local lists so that a failure on the way leaves the mesh's points
    // and triangles as they were.
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    // Must come before the texture read: it leaves the file positioned just after the last
    // triangle, which is where the texture block starts. The geometry is appended only after both
    // reads have succeeded.
    if (ReadRawMeshBody(file, layout, points, triangles, error) != 0)
        return -1;
    // The texture block changes the mesh only when it is whole.
    if (withTexture && !mesh.ReadTexture(file)) {
        error = Reason("The texture block is short or corrupt");
        return -1;
    }
    file.Close();
    AppendGeometry(mesh, points, triangles);
    return 0;
}

}   // namespace

int CORVAImportData::ReadRawMeshFile(const std::string& path, CObjTriMesh& mesh, bool withNormals, bool withTexture)
{
    ClearError();
    CORVAFile file;
    if (!OpenRecordFile(file, path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading data...");
    // The second callable receives a reason from GuardedRead and hands it to Fail, so failures
    // reported that way end up in the same place as those the reader finds itself.
    return GuardedRead(
        [&]() -> int {
            std::string error;
            const RawMeshLayout layout = withNormals ? RawMeshLayout::WithNormals : RawMeshLayout::Plain;
            if (ReadRawMeshInto(file, layout, withTexture, mesh, error) != 0)
                return Fail(error);
            // Without normals in the file, FinishMesh works out adjacency, normals and box. With
            // them only the box is needed, and calling FinishMesh here would also update the
            // normals that were just read.
            if (withNormals) {
                // The file's normals stay; no adjacency is built.
                mesh.ComputeBoundingBox();
            } else {
                SetStatus("Calculating normals...");
                FinishMesh(mesh);
            }
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadBinaryMesh(const std::string& path, CObjTriMesh& mesh)
{
    return ReadRawMeshFile(path, mesh, false, false);
}

int CORVAImportData::ReadBinaryTexturedMesh(const std::string& path, CObjTriMesh& mesh)
{
    return ReadRawMeshFile(path, mesh, false, true);
}

int CORVAImportData::ReadBinaryMeshWithNormals(const std::string& path, CObjTriMesh& mesh)
{
    return ReadRawMeshFile(path, mesh, true, false);
}

// ---- OFF -------------------------------------------------------------------------------------------

int CORVAImportData::ReadOFF(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    SetStatus("Loading " + FileTitle(path) + " ...");
    return GuardedRead(
        [&]() -> int {
            LineReader lines(file);
            std::string_view line;
            // Starts at 1 because the header line is read directly further down, not through
            // nextData. Error messages can then give the line number as a text editor would show
            // it.
            uint64_t lineCount = 1;
            // Past the header, blank lines and "#" comments carry nothing.
            auto nextData = [&]() {
                while (lines.Next(line)) {
                    ++lineCount;
                    const std::string_view t = TrimLeft(line);
                    if (!t.empty() && t.front() != '#')
                        return true;
                }
                return false;
            };
            // The first line as it stands (only the platform's line end dropped):
            // "OFF" or "COFF", in any case, alone or followed by the counts.
            if (!lines.Next(line))
                return Fail(Reason("Not an OFF file (first line \"OFF\")"));
            // A named copy is needed, not only for the case folding: `counts` below is a view into
            // this string, which must outlive the scan of the counts.
            const std::string first = ToLower(StripCarriageReturn(line));
            // rfind with position 0 matches only at the start of the line. "OFF 8 6 12" gives
            // keyword length 3 and leaves " 8 6 12" as the counts, while "offset" is refused by
            // the next test, because the character after the keyword is not a space.
            const size_t keyword = first.rfind("coff", 0) == 0 ? 4 : first.rfind("off", 0) == 0 ? 3 : 0;
            if (keyword == 0 || (first.size() > keyword && !IsSpace(first[keyword])))
                return Fail(Reason("Not an OFF file (first line \"OFF\")"));
            std::string_view counts = std::string_view(first).substr(keyword);
            if (counts.empty()) {
                if (!nextData())
                    return Fail(Reason("The file holds no vertex and face counts"));
                counts = line;
            }
            int v = 0, f = 0, e = 0;
            // The third number, e, has to be present for the scan to succeed, but its value is not
            // used. The views and lists that follow depend only on v and f, both above zero from
            // here on.
            if (ScanF(counts, "%d %d %d", &v, &f, &e) != 3 || v <= 0 || f <= 0)
                return Fail(Reason("The header does not hold positive vertex and face counts"));

            // Reserved from the counts only as far as the file can hold them.
            std::vector<CORVAPt> points;
            // The shortest vertex line, "0 0 0" with its line end, takes 6 bytes, and the shortest
            // face line, "3 0 1 2", takes 8. A header that claims a billion vertices in a 600-byte
            // file therefore reserves room for only 101.
            points.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(v), length / 6 + 1)));
            std::vector<CORVAMeshTri> triangles;
            triangles.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(f), length / 8 + 1)));
            // Vertex lines may carry colours (COFF) after the position; they are not used.
            while (points.size() < static_cast<size_t>(v) && nextData()) {
                float p[3];
                // A line that does not start with three numbers is passed over and not counted as
                // a vertex. If too many are passed over, the loop runs to the end of the file and
                // the totals check after the face loop reports the shortage.
                if (ScanF(line, "%f %f %f", &p[0], &p[1], &p[2]) != 3)
                    continue;
                if (!AllFinite(p, 3))
                    return Fail(
                        Reason("Line %llu: a coordinate is not finite", static_cast<unsigned long long>(lineCount)));
                points.push_back(MakePoint(p[0], p[1], p[2]));
            }
            // A face line: the corner count, the corners, then perhaps a colour
            // (not used). A face of n corners becomes the fan (c0, c1, c2),
            // (c0, c2, c3), ... over its corners in file order.
            int faces = 0;
            std::vector<int> corners;
            // The count is tested before nextData is called. The vertex loop does the same, so it
            // stops without swallowing the first face line, and this loop does not read past the
            // last face.
            while (faces < f && nextData()) {
                int c[4];
                // Four integers are the least a face can have, a count of 3 and three corners.
                // Lines with fewer are skipped without counting as a face. The corners themselves
                // are scanned again below, as there may be more than three.
                if (ScanF(line, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) != 4)
                    continue;
                const unsigned long long at = lineCount;
                if (c[0] < 3)
                    return Fail(Reason("Line %llu: a face needs at least three corners", at));
                // Each corner takes at least one character, so a count larger than the line's
                // length cannot be met. It is turned down here before any corner is collected.
                if (static_cast<uint64_t>(c[0]) > line.size())
                    return Fail(Reason("Line %llu: the face does not hold its %d corners", at, c[0]));
                corners.clear();
                const char* p = line.data();
                const char* const end = p + line.size();
                int ignored = 0;
                // Moves p past the corner count, which is already known from c[0].
                ScanInt(p, end, ignored);
                for (int k = 0; k < c[0]; ++k) {
                    int index = 0;
                    // The character after an index must be white space or the end of the line. In
                    // "3 0 1 2.5" the last corner would scan as 2 and stop at the point, so the
                    // face is rejected instead of being read with a truncated index.
                    if (!ScanInt(p, end, index) || (p < end && !IsSpace(*p)))
                        return Fail(Reason("Line %llu: the face does not hold its %d corners", at, c[0]));
                    if (index < 0 || index >= v)
                        return Fail(Reason("Line %llu: a corner lies outside the %d vertices", at, v));
                    corners.push_back(index);
                }
                // Tested before the fan is added, so the list does not grow beyond the limit even
                // for one very large face. The subtraction cannot wrap, because a face has at
                // least three corners here.
                if (triangles.size() + corners.size() - 2 > MaxTrianglesPerRead)
                    return Fail(Reason("The file holds more triangles than one mesh can hold"));
                // For corners 5 6 7 8 this adds (5, 6, 7) and (5, 7, 8). A face of n corners gives
                // n - 2 triangles, and a plain triangle goes through the loop once.
                for (size_t k = 1; k + 1 < corners.size(); ++k)
                    triangles.emplace_back(corners[0], corners[k], corners[k + 1]);
                ++faces;
            }
            file.Close();
            SetProgress(0);
            // A short file changes nothing.
            if (points.size() < static_cast<size_t>(v) || faces < f)
                return Fail(
                    Reason("The file ends after %zu of %d vertices and %d of %d faces", points.size(), v, faces, f));
            AppendGeometry(mesh, points, triangles);
            SetStatus("Calculating normals...");
            FinishMesh(mesh);
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- VRML ----------------------------------------------------------------------------------------

int CORVAImportData::ReadTexturedVRMLMesh(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    // Texture names in the file are resolved against the folder of the VRML file, not the current
    // directory.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    SetStatus(FormatLoadingStatus(path, length));

    return GuardedRead(
        [&]() -> int {
            LineReader lines(file);
            std::string_view line;
            uint64_t lineCount = 0;
            auto next = [&]() {
                if (!lines.Next(line))
                    return false;
                // Progress is updated once in 200 lines, which keeps the cost small on long lists.
                // This counter serves no other purpose here.
                if (++lineCount % 200 == 0)
                    SetProgress(Permille(lines.Position(), length, 2000));
                return true;
            };
            // Searches forward only and leaves the matching line in `line`. The sections must
            // therefore stand in the file in the order they are asked for: ImageTexture,
            // Coordinate, coordIndex, TextureCoordinate.
            auto skipTo = [&](std::string_view marker) {
                while (next())
                    if (line.find(marker) != std::string_view::npos)
                        return true;
                return false;
            };

            if (!skipTo("ImageTexture"))
                return Fail(Reason("No \"ImageTexture\" in %s", path.c_str()));
            std::string textureName;
            // The name is the text between the first two double quotes on the marker line. If
            // either quote is missing, the name stays empty, and IsContainedRelativePath turns an
            // empty name down.
            const size_t q1 = line.find('"');
            const size_t q2 = q1 == std::string_view::npos ? q1 : line.find('"', q1 + 1);
            if (q2 != std::string_view::npos)
                textureName = std::string(line.substr(q1 + 1, q2 - q1 - 1));
            if (!IsContainedRelativePath(textureName))
                return Fail(Reason("The texture \"%s\" does not lie in the file's folder", textureName.c_str()));
            // Logged when found; the image itself is loaded only once the whole file has been read.
            const std::string texturePath = (folder / textureName).string();
            if (m_pMonitor)
                m_pMonitor->LogFormat("Texture: %s\n", texturePath.c_str());

            if (!skipTo("Coordinate") || !next())
                return Fail(Reason("No \"Coordinate\" list in %s", path.c_str()));
            std::vector<CORVAPt> points;
            points.reserve(ReserveAhead);
            while (next()) {
                float v[3];
                // The first line without three leading numbers ends the list, unlike in ReadOFF,
                // where such lines are skipped. That line stays in `line` for the marker test that
                // follows. The line directly after the "Coordinate" marker has already been passed
                // over before the loop.
                if (ScanF(line, "%f %f %f ,", &v[0], &v[1], &v[2]) != 3)
                    break;
                if (!AllFinite(v, 3))
                    return Fail(Reason("A coordinate is not finite"));
                // Every axis has its own factor, so the scaling changes the proportions of the
                // shape as well as its size.
                points.push_back(MakePoint(v[0] * 298.648241f, v[1] * 433.57407f, v[2] * 287.598024f));
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("Vertices: %d\n", static_cast<int>(points.size()));

            // The line that ended the list may itself hold the marker.
            if (line.find("coordIndex") == std::string_view::npos && !skipTo("coordIndex"))
                return Fail(Reason("No \"coordIndex\" list in %s", path.c_str()));
            std::vector<CORVAMeshTri> triangles;
            triangles.reserve(ReserveAhead);
            while (next()) {
                int c[4];
                // The fourth number must be present for the line to count as a triangle, but its
                // value is not looked at. In VRML a -1 in that place closes a three-cornered face.
                if (ScanF(line, "%d, %d, %d, %d,", &c[0], &c[1], &c[2], &c[3]) != 4)
                    break;
                const CORVAMeshTri t(c[0], c[1], c[2]);
                // Checked against the vertices of this file alone. AppendGeometry adds the offset
                // of the points that were already in the mesh later on.
                if (!CornersValid(t, static_cast<int64_t>(points.size())))
                    return Fail(
                        Reason("Triangle %zu has a corner outside the %zu vertices", triangles.size(), points.size()));
                triangles.push_back(t);
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("Triangles: %d\n", static_cast<int>(triangles.size()));

            if (line.find("TextureCoordinate") == std::string_view::npos && !skipTo("TextureCoordinate"))
                return Fail(Reason("No \"TextureCoordinate\" list in %s", path.c_str()));
            std::vector<float> texCoords;
            while (next()) {
                float t[6];
                // A line holds three pairs of numbers. All six must scan, otherwise the list ends
                // there.
                if (ScanF(line, "%f %f,%f %f,%f %f", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]) != 6)
                    break;
                texCoords.insert(texCoords.end(), t, t + 6);
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("TexCoords: %d\n", static_cast<int>(texCoords.size()));
            file.Close();

            // The image is decoded before the mesh changes, so a texture that is
            // missing or unreadable leaves the mesh as it was.
            if (!mesh.LoadTextureImage(texturePath))
                return Fail(Reason("The texture image %s is missing or cannot be read", texturePath.c_str()));
            AppendGeometry(mesh, points, triangles);
            // Texture coordinates go behind those the mesh already has, in file order, just as the
            // triangles were added behind the existing ones.
            mesh.m_vTexCoords.insert(mesh.m_vTexCoords.end(), texCoords.begin(), texCoords.end());
            SetProgress(0);
            SetStatus("Calculating normals...");
            FinishMesh(mesh);
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- Base64 vertices -------------------------------------------------------------------------------

bool CORVAImportData::IsBase64Char(char c)
{
    // The padding sign '=' is accepted too, so it reaches Base64Value and adds six zero bits. Line
    // ends, blanks and other characters are left for the callers to skip.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Writes the lowest six bits with the highest first, so 5 becomes "000101". The buffer must have
// room for seven characters, including the terminating zero.
void CORVAImportData::SixBitsToText(int value, char* buffer)
{
    for (int k = 0; k < 6; ++k)
        buffer[k] = (value >> (5 - k)) & 1 ? '1' : '0';
    buffer[6] = '\0';
}

namespace {

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;   // '=' pads with zero bits
}

// One tagged section: the count declared after `name` (the number that
// starts `offset` characters after the name and ends before the next double
// quote) and the text between the first '>' after the name and `endTag`.
// False when no line holds the name.
bool ReadTaggedSection(LineReader& lines, std::string_view name, size_t offset, std::string_view endTag,
                       long long& declared, std::string& data)
{
    std::string_view line;
    std::string text;
    size_t at = std::string_view::npos;
    // Lines before the name are read and dropped, and the reader does not go back. A later call
    // therefore finds only sections that begin on a line after the ones used here.
    while (lines.Next(line)) {
        at = line.find(name);
        if (at != std::string_view::npos) {
            text.assign(line.substr(at));
            break;
        }
    }
    if (at == std::string_view::npos)
        return false;
    // The opening tag may run over several lines. They are joined until its '>' turns up, so that
    // the count and the start of the data can be found in one string.
    while (text.find('>') == std::string::npos && lines.Next(line))
        text.append(line);

    declared = 0;
    // For vertex_count="8" the name has 12 characters and the equals sign and quote two more, so
    // an offset of 14 lands on the 8. The search for the next quote then ends the number. Text
    // that is not a number gives 0.
    if (offset < text.size()) {
        const size_t quote = text.find('"', offset);
        const std::string number = text.substr(offset, quote == std::string::npos ? std::string::npos : quote - offset);
        declared = std::strtoll(number.c_str(), nullptr, 10);
    }
    const size_t gt = text.find('>');
    data = gt == std::string::npos ? std::string() : text.substr(gt + 1);
    // Data is gathered line by line until the end tag appears or the file ends. Without an end tag
    // everything up to the end of the file is kept as data.
    while (data.find(endTag) == std::string::npos && lines.Next(line))
        data.append(line);
    const size_t end = data.find(endTag);
    // Cuts off the end tag together with whatever follows it on the same line.
    if (end != std::string::npos)
        data.resize(end);
    return true;
}

}   // namespace

int CORVAImportData::ReadEncodedVertexFile(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading data...");
    return GuardedRead(
        [&]() -> int {
            LineReader lines(file);
            long long declared = 0;
            std::string data;
            ReadTaggedSection(lines, "vertex_count", 14, "</Vertices", declared, data);

            // Every 16 characters that count are 12 bytes: x, y, z as float32.
            std::vector<CORVAPt> points;
            uint8_t bytes[12];
            uint32_t bits = 0;
            int nBits = 0, nBytes = 0;
            for (char c : data) {
                if (!IsBase64Char(c))
                    continue;
                // Old bits leave at the top of the 32-bit value, and only the lowest nBits still
                // matter. Four characters give three bytes: the leftover goes from 6 bits to 4,
                // then 2, then 0. On a little-endian machine "AACAPwAAAAAAAAAA" decodes to the
                // vertex (1, 0, 0).
                bits = (bits << 6) | static_cast<uint32_t>(Base64Value(c));
                nBits += 6;
                if (nBits >= 8) {
                    nBits -= 8;
                    bytes[nBytes++] = static_cast<uint8_t>((bits >> nBits) & 0xFFu);
                    if (nBytes == 12) {
                        float v[3];
                        std::memcpy(v, bytes, 12);
                        if (!AllFinite(v, 3))
                            return Fail(Reason("Vertex %zu is not a finite position", points.size()));
                        points.push_back(MakePoint(v[0], v[1], v[2]));
                        nBytes = 0;
                    }
                }
            }
            // Bytes left over after the last full group of 12 are not a vertex and are not
            // counted. The comparison comes before the cloud is touched, so a mismatch leaves it
            // unchanged.
            if (static_cast<long long>(points.size()) != declared) {
                orvena::platform::Ui().Message("Invalid file description");
                if (m_pMonitor)
                    m_pMonitor->LogFormat(" Invalid file description: %lld points declared, %d points detected ",
                                          declared, static_cast<int>(points.size()));
                return Fail(Reason("Invalid file description"));
            }

            // The facets give no triangles; their bits go to the log.
            long long facets = 0;
            std::string facetData;
            // The facets follow the vertices and are optional: if the name is not found, the
            // import still succeeds. Each bit is written to the log on a line of its own, six
            // lines per character.
            if (ReadTaggedSection(lines, "facet_count", 13, "</Facets>", facets, facetData) && m_pMonitor) {
                char text[7];
                for (char c : facetData) {
                    if (!IsBase64Char(c))
                        continue;
                    SixBitsToText(Base64Value(c), text);
                    for (int k = 0; k < 6; ++k)
                        m_pMonitor->LogFormat("%c\n", text[k]);
                }
            }
            file.Close();
            AppendCloudPointsAndBox(cloud, points);
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- raw binary clouds -------------------------------------------------------------------------------

namespace {

// int32 n and n records of `recordBytes`, every count checked against the file.
bool ReadCountedRecords(const InputFile& file, uint64_t recordBytes, std::vector<uint8_t>& records, int32_t& n,
                        std::string& error)
{
    uint8_t head[4];
    // This read proves that the file has at least 4 bytes, so the subtraction from Length in the
    // size check below cannot wrap around.
    if (!file.ReadAt(0, head, 4)) {
        error = Reason("The file is shorter than its count");
        return false;
    }
    std::memcpy(&n, head, 4);
    // Worked out in 64 bits, so a large count cannot overflow its way past the check. Two records
    // of 12 bytes need a file of at least 28 bytes. A longer file is accepted and the rest is
    // ignored.
    if (n < 0 || static_cast<uint64_t>(n) * recordBytes > file.Length() - 4) {
        error = Reason("%d points do not fit the file", n);
        return false;
    }
    records.resize(static_cast<size_t>(n) * recordBytes);
    if (n > 0 && !file.ReadAt(4, records.data(), records.size())) {
        error = Reason("The file ends inside its points");
        return false;
    }
    return true;
}

}   // namespace

int CORVAImportData::ReadSBPCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    return GuardedRead(
        [&]() -> int {
            std::vector<uint8_t> records;
            int32_t n = 0;
            std::string error;
            // Each record is 12 bytes, x, y and z as floats. The records are in memory once this
            // returns, so the file can be closed before they are decoded.
            if (!ReadCountedRecords(file, 12, records, n, error))
                return Fail(error);
            file.Close();
            std::vector<CORVAPt> points(static_cast<size_t>(n));
            for (size_t i = 0; i < points.size(); ++i) {
                float v[3];
                std::memcpy(v, records.data() + 12 * i, 12);
                if (!AllFinite(v, 3))
                    return Fail(Reason("Point %zu is not a finite position", i));
                points[i] = MakePoint(v[0], v[1], v[2]);
            }
            AppendCloudPointsAndBox(cloud, points);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadBinaryCloudWithNormals(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading file...");
    return GuardedRead(
        [&]() -> int {
            std::vector<uint8_t> records;
            int32_t n = 0;
            std::string error;
            // A record has 28 bytes: three floats of position, three of normal and an int32 that
            // is passed to MakePoint as its fourth argument.
            if (!ReadCountedRecords(file, 28, records, n, error))
                return Fail(error);
            file.Close();
            std::vector<CORVAPt> points(static_cast<size_t>(n));
            for (size_t i = 0; i < points.size(); ++i) {
                const uint8_t* r = records.data() + 28 * i;
                float v[6];
                int32_t tag = 0;
                std::memcpy(v, r, 24);
                std::memcpy(&tag, r + 24, 4);
                // Position and normal are checked together. A single bad record fails the whole
                // read before any point is added to the cloud.
                if (!AllFinite(v, 6))
                    return Fail(Reason("Point %zu holds a number that is not finite", i));
                CORVAPt& p = points[i];
                p = MakePoint(v[0], v[1], v[2], tag);
                p.nx = v[3];
                p.ny = v[4];
                p.nz = v[5];
            }
            AppendCloudPointsAndBox(cloud, points);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- scan-grid files -------------------------------------------------------------------------------

int CORVAImportData::ReadBPCClouds(const std::string& path, std::vector<CObjPointCloud*>& clouds, bool add)
{
    ClearError();
    // A document is needed only when the scans are to be added to it. With `add` false the clouds
    // are just handed to the caller.
    if (add && !m_pDoc)
        return Fail(Reason("There is no document to add the scans to"));
    return GuardedRead(
        [&]() -> int {
            CBPCFile bpc(m_pApp);
            if (!bpc.Load(path))
                return Fail(bpc.GetLastError());
            const float noData = bpc.GetNoDataValue();
            const float limit = noData - 1.0f;
            // Scans are held here by unique_ptr until all of them are converted. If the work stops
            // before that, they are freed, and neither the document nor the caller's list has
            // received any.
            std::vector<std::unique_ptr<CObjPointCloud>> read;
            for (int i = 0; i < bpc.GetScanCount(); ++i) {
                auto cloud = std::make_unique<CObjPointCloud>(0, 1);
                int width = 0, height = 0;
                bpc.GetScanSize(i, width, height);
                const int cells = width * height;   // CBPCFile keeps W·H within int
                float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                // The first kept cell sets the box instead of being compared with the initial
                // zeros, which would otherwise pull the box towards the origin. A scan without a
                // kept cell has an all-zero box.
                bool first = true;
                for (int j = 0; j < cells; ++j) {
                    float x, y, z;
                    bpc.GetPoint(i, j, x, y, z);
                    // Kept above the no-data value less 1, in float: for the
                    // usual -1.0e8 the 1 rounds away and the no-data cells go,
                    // while for a small no-data value (0) cells holding it stay.
                    if (!(z > limit))
                        continue;
                    cloud->AddNewPoint(x, y, z);
                    if (first) {
                        box[0] = box[1] = x;
                        box[2] = box[3] = y;
                        box[4] = box[5] = z;
                        first = false;
                    } else {
                        box[0] = std::min(box[0], x);
                        box[1] = std::max(box[1], x);
                        box[2] = std::min(box[2], y);
                        box[3] = std::max(box[3], y);
                        box[4] = std::min(box[4], z);
                        box[5] = std::max(box[5], z);
                    }
                }
                cloud->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
                std::string name;
                bpc.GetScanName(i, name);
                cloud->SetName(name);
                read.push_back(std::move(cloud));
            }
            for (auto& cloud : read) {
                if (add)
                    AddImported(cloud.get(), cloud->GetName(), false);
                // release() gives up ownership, so the caller's list receives plain pointers that
                // nothing here deletes any more. The list is extended, not cleared first.
                clouds.push_back(cloud.release());
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

void CORVAImportData::ImportBPCClouds(const std::string& path)
{
    orvena::platform::WaitCursor wait;
    // Only the pointers vanish with this local list when the function ends. The clouds themselves
    // are not deleted by it.
    std::vector<CObjPointCloud*> clouds;
    ReadBPCClouds(path, clouds, true);
}

// ---- banner files ------------------------------------------------------------------------------------

namespace {

constexpr uint64_t BannerBytes = 256;

// The name of cloud i (from 1) of `count` read from the file: its name less
// its last four characters (the extension), numbered when there are several.
std::string BannerCloudName(const std::string& path, int i, int count)
{
    std::string base = std::filesystem::path(path).filename().string();
    // "scan.bin" becomes "scan", and the second of three clouds is named "scan_2". The size test
    // keeps a name of fewer than four characters from giving a negative length, and such a name
    // becomes empty.
    base.resize(base.size() >= 4 ? base.size() - 4 : 0);
    return count == 1 ? base : StrPrintf("%s_%i", base.c_str(), i);
}

// Reads every record with the cloud's own Load into objects of `Cloud`
// (id 0, owning) and hands them to `add` only when all of them read.
template <typename Cloud>
int ImportBannerClouds(const CORVADoc* doc, const std::string& path, uint64_t minRecordBytes,
                       const std::function<int(const std::string&)>& fail,
                       const std::function<void(const std::string&)>& status,
                       const std::function<bool(CORVAObject*, const std::string&)>& add)
{
    CORVAFile file;
    if (!OpenRecordFile(file, path))
        return fail(Reason("Cannot open %s", path.c_str()));
    if (!doc)
        return fail(Reason("There is no document to add the clouds to"));
    status(FormatLoadingStatus(path, file.GetLength()));
    int32_t count = 0;
    // The banner's 256 bytes are skipped without being looked at, and the cloud count comes
    // directly after them.
    if (!file.Skip(BannerBytes) || !file.ReadCount(count, minRecordBytes))
        return fail(Reason("The file is shorter than its banner and cloud count"));
    std::vector<std::unique_ptr<Cloud>> clouds;
    for (int32_t i = 1; i <= count; ++i) {
        auto cloud = std::make_unique<Cloud>(0, true);
        // Load continues from where the previous cloud ended, so the clouds must be read in file
        // order. Once one has failed, the position of the next is unknown, and the whole import
        // stops.
        if (!cloud->Load(file))
            return fail(Reason("Cloud %d of %d is short or corrupt", i, count));
        clouds.push_back(std::move(cloud));
    }
    file.Close();
    for (size_t k = 0; k < clouds.size(); ++k) {
        // Ownership passes to the document only if `add` returns true, and then release() keeps
        // the unique_ptr from deleting the object. A refused cloud stays with its unique_ptr, is
        // freed at the end and does not fail the import.
        if (!add(clouds[k].get(), BannerCloudName(path, static_cast<int>(k) + 1, count)))
            continue;
        clouds[k].release()->ComputeBoundingBox();
    }
    return 0;
}

}   // namespace

int CORVAImportData::ImportBannerPointClouds(const std::string& path)
{
    ClearError();
    orvena::platform::WaitCursor wait;
    const int result = GuardedRead(
        [&]() -> int {
            return ImportBannerClouds<CObjPointCloud>(
                m_pDoc, path, 4, [this](const std::string& r) { return Fail(r); },
                [this](const std::string& s) { SetStatus(s); },
                [this](CORVAObject* o, const std::string& n) { return AddImported(o, n, false); });
        },
        [this](const std::string& reason) { return Fail(reason); });
    // Status and progress are reset only after success, so a failed import does not replace its
    // message with "Ready".
    if (result == ReadOk) {
        SetStatus("Ready");
        SetProgress(0);
    }
    return result;
}

bool CORVAImportData::ImportBannerTriangleClouds(const std::string& path)
{
    ClearError();
    orvena::platform::WaitCursor wait;
    // Works as in ImportBannerPointClouds, but makes triangle clouds and passes a minimum of 8
    // bytes per record instead of 4.
    const int result = GuardedRead(
        [&]() -> int {
            return ImportBannerClouds<CObjTriangCloud>(
                m_pDoc, path, 8, [this](const std::string& r) { return Fail(r); },
                [this](const std::string& s) { SetStatus(s); },
                [this](CORVAObject* o, const std::string& n) { return AddImported(o, n, false); });
        },
        [this](const std::string& reason) { return Fail(reason); });
    if (result == ReadOk) {
        SetStatus("Ready");
        SetProgress(0);
    }
    return result == ReadOk;
}

// ---- colour by height --------------------------------------------------------------------------------

void CORVAImportData::ColourMeshByHeight(CObjTriMesh& mesh)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    // The box is read as stored and not computed again, so it must already match the points for
    // the colours to span the whole range.
    mesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float range = zmax - zmin;
    for (CORVAPt& p : mesh.m_vPoints) {
        uint32_t v = 255;   // a mesh without height is white
        // A flat mesh would divide by zero, and a range that is infinite or not a number would
        // spoil every quotient. In these cases all points keep the value 255.
        if (range > 0.0f && std::isfinite(range)) {
            // The top of the box gives 0 and the bottom 255. With heights from 0 to 10, z = 10
            // gives colour 0x0000FF, z = 5 gives 127 and so 0x7F7FFF, and z = 0 gives 0xFFFFFF.
            const float t = (zmax - p.z) / range * 255.0f;
            if (std::isfinite(t))
                v = static_cast<uint32_t>(static_cast<int32_t>(std::clamp(t, -1.0e9f, 1.0e9f))) & 0xFFu;
        }
        p.colour = v * 65536u + v * 256u + 255u;
    }
    // Marks the mesh as carrying colours per vertex, now that every point has one.
    mesh.m_bVertexColors = 1;
}

// ---- import operations ---------------------------------------------------------------------------------

CObjTriMesh* CORVAImportData::ImportBinaryMeshObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Always},
                                     [&](CObjTriMesh& m) { return ReadBinaryMesh(path, m); });
}

CObjTriMesh* CORVAImportData::ImportBinaryMeshWithNormalsObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Always},
                                     [&](CObjTriMesh& m) { return ReadBinaryMeshWithNormals(path, m); });
}

CObjTriMesh* CORVAImportData::ImportBinaryTexturedMeshObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Always},
                                     [&](CObjTriMesh& m) { return ReadBinaryTexturedMesh(path, m); });
}

CObjTriMesh* CORVAImportData::ImportOFFObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name, {.honourKeepOut = true}, [&](CObjTriMesh& m) { return ReadOFF(path, m); });
}

void CORVAImportData::ImportTexturedVRMLObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjTriMesh>(name, {.ready = ReadyAfter::Always},
                              [&](CObjTriMesh& m) { return ReadTexturedVRMLMesh(path, m); });
}

CObjPtCloud* CORVAImportData::ImportEncodedVertexObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjPtCloud>(name, {.ready = ReadyAfter::Always},
                                     [&](CObjPtCloud& c) { return ReadEncodedVertexFile(path, c); });
}

void CORVAImportData::ImportSBPCloudObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& c) { return ReadSBPCloud(path, c); });
}

void CORVAImportData::ImportBinaryCloudWithNormalsObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& c) { return ReadBinaryCloudWithNormals(path, c); });
}

// ---- reader and import without a format -------------------------------------------------------

int CORVAImportData::ReadNothing(const std::string& path, CObjTriMesh& mesh)
{
    (void)path;
    (void)mesh;
    // The reason is kept for the caller only: nothing was tried, so the
    // status bar and the log stay as they are.
    m_strLastError = Reason("Nothing is read from this file");
    return ReadFailed;
}

// Reports success although no object results, whereas ReadNothing reports failure.
int CORVAImportData::ImportNothing(const std::string& path, const std::string& name)
{
    (void)path;
    (void)name;
    // The mesh is made and dropped again: nothing reaches the document.
    auto mesh = std::make_unique<CObjTriMesh>();
    mesh.reset();
    SetStatus("Ready");
    return ReadOk;
}
