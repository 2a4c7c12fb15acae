// The mesh readers of the main road (STL, PLY, OBJ) and the import operations
// that turn a file into a document object.

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "document/ObjectReadSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

constexpr uint64_t STLHeaderSize = 84;
constexpr uint64_t STLRecordSize = 50;

constexpr const char* NoDocumentForMesh = "There is no document to add the mesh to";

// Everything after a binary or text body has been turned into vertices and
// triangles.
void FinishMesh(CObjTriMesh& mesh, bool withAdjacency)
{
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    if (withAdjacency) {
        mesh.EnsureMeshEdges();
        mesh.UpdateNormalsFromAdjacency();
    } else {
        mesh.UpdateNormals(false);
    }
    mesh.ComputeBoundingBox();
}

}   // namespace

// ---- import operations -------------------------------------------------------------------

CObjTriMesh* CORVAImportData::ImportSTLObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(
        name, {.honourKeepOut = true, .englishNumbers = true, .noDocumentReason = NoDocumentForMesh},
        [&](CObjTriMesh& mesh) { return ReadSTL(path, mesh); });
}

CObjTriMesh* CORVAImportData::ImportASCIISTLObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name, {.noDocumentReason = NoDocumentForMesh},
                                     [&](CObjTriMesh& mesh) { return ReadASCIISTL(path, mesh); });
}

// The PLY and OBJ readers show their own wait cursor.
CObjTriMesh* CORVAImportData::ImportPLYObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name,
                                     {.honourKeepOut = true,
                                      .waitCursor = false,
                                      .englishNumbers = true,
                                      .noDocumentReason = NoDocumentForMesh},
                                     [&](CObjTriMesh& mesh) { return ReadPLY(path, mesh); });
}

CObjTriMesh* CORVAImportData::ImportOBJObject(const std::string& path, const std::string& name)
{
    return ImportObject<CObjTriMesh>(name,
                                     {.honourKeepOut = true,
                                      .waitCursor = false,
                                      .englishNumbers = true,
                                      .noDocumentReason = NoDocumentForMesh},
                                     [&](CObjTriMesh& mesh) { return ReadOBJ(path, mesh); });
}

// ---- STL ----------------------------------------------------------------------------------------

int CORVAImportData::ReadSTL(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);
    const uint64_t n = ReadSTLCount(file);
    // Binary only when the length fits the count exactly; the header text is
    // not looked at, so a binary file whose header starts with "solid" stays
    // binary.
    if (file.Length() != STLHeaderSize + STLRecordSize * n) {
        file.Close();
        return ReadASCIISTL(path, mesh);
    }
    if (n == 0)
        return Fail("The STL file holds no triangles");
    if (n > MaxTrianglesPerRead)
        return Fail(StrPrintf("%llu triangles are more than one mesh can hold", static_cast<unsigned long long>(n)));

    return GuardedRead([&]() -> int {
        orvena::platform::WaitCursor wait;
        SetStatus("Loading data...");
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;

        std::string error;
        if (!ReadWeldedBinarySTL(file, n, mesh, [this](int p) { SetProgress(p); }, error))
            return Fail(error);
        file.Close();

        SetProgress(0);
        SetStatus("Processing...");
        FinishMesh(mesh, true);
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Mesh import");
        SetStatus("Ready");
        return ReadOk;
    }, [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadASCIISTL(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);
    const uint64_t length = file.Length();

    return GuardedRead([&]() -> int {
        SetStatus(FormatLoadingStatus(path, length));
        // Room for length / 188 triangles, the size of one facet in ASCII.
        std::vector<float> corners;
        corners.reserve(static_cast<size_t>(length / 188) * 9);

        if (length == 0)
            return Fail("The file is empty");
        if (const std::string utf16 = UTF16Reason(file); !utf16.empty())
            return Fail(utf16);
        LineReader lines(file);
        std::string_view line;
        uint64_t lineCount = 0;
        // The "outer loop" being read: its line and its corners so far. Files
        // without loop lines are read corner by corner.
        uint64_t loopLine = 0;
        int loopCorners = 0;
        auto closeLoop = [&]() -> bool {
            if (loopLine != 0 && loopCorners != 3) {
                Fail(StrPrintf("Line %llu: the loop holds %d vertices instead of 3",
                               static_cast<unsigned long long>(loopLine), loopCorners));
                return false;
            }
            loopLine = 0;
            return true;
        };
        auto isWord = [](std::string_view w, const char* lower) {
            for (size_t i = 0; i < w.size(); ++i)
                if ((w[i] | 0x20) != lower[i])
                    return false;
            return lower[w.size()] == '\0';
        };
        ThrottledProgress progress([this](int p) { SetProgress(p); });
        while (lines.Next(line)) {
            if (++lineCount % 200 == 0 && length > 0)
                progress(static_cast<int>(lines.Position() * 1000 / length));
            // Text STL holds no zero byte; a binary STL whose length does not
            // fit its count arrives here and is refused rather than read as
            // an empty text file.
            if (std::memchr(line.data(), '\0', line.size()))
                return Fail("Not an STL file (binary data whose length does not fit the triangle count)");
            line = TrimLeft(line);
            size_t blank = FindSpace(line);
            if (blank == std::string_view::npos)
                blank = line.size();
            if (blank == 5 && isWord(line.substr(0, 5), "outer")) {
                if (!closeLoop())
                    return ReadFailed;
                loopLine = lineCount;
                loopCorners = 0;
                continue;
            }
            if (blank == 7 && isWord(line.substr(0, 7), "endloop")) {
                if (!closeLoop())
                    return ReadFailed;
                continue;
            }
            if (blank != 6 || blank == line.size() || !isWord(line.substr(0, 6), "vertex"))
                continue;
            float p[3];
            if (ScanF(line.substr(6), " %f %f %f", &p[0], &p[1], &p[2]) != 3)
                return Fail(StrPrintf("Line %llu: a vertex needs three numbers",
                                      static_cast<unsigned long long>(lineCount)));
            if (!AllFinite(p, 3))
                return Fail(StrPrintf("Line %llu: a coordinate is not a finite number",
                                      static_cast<unsigned long long>(lineCount)));
            if (corners.size() / 3 >= 3 * MaxTrianglesPerRead)
                return Fail("The file holds more triangles than one mesh can hold");
            corners.insert(corners.end(), p, p + 3);
            ++loopCorners;
        }
        if (!closeLoop())
            return ReadFailed;
        if (corners.size() < 9)
            return Fail("The file holds no triangle: not an STL file, or a solid without facets");
        file.Close();
        AppendWeldedCorners(corners.data(), corners.size() / 3, mesh, [&corners]() {
            std::vector<float>().swap(corners);
        });
        mesh.m_vPoints.shrink_to_fit();
        mesh.m_vTriangles.shrink_to_fit();

        SetProgress(0);
        SetStatus("Calculating normals...");
        FinishMesh(mesh, true);
        SetStatus("Ready");
        return ReadOk;
    }, [this](const std::string& reason) { return Fail(reason); });
}

// ---- PLY -------------------------------------------------------------------------------------------

namespace {

// What a PLY header declares, as far as the reader uses it: the elements'
// counts and tallies of the property lines, not their order.
struct PLYHeader {
    bool ascii = false;
    bool bigEndian = false;
    int vertexCount = 0;
    int faceCount = 0;
    int floatCount = 0;      // "property float" lines, all elements together
    int colourBytes = 0;     // "property uchar" and "property uint8" lines
    int viewFrames = 0;      // "property int32 viewframenumber" lines
    bool wideFaceCount = false;   // "property list int int vertex_indices": 4-byte count field
};

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

int CountOf(std::string_view text, std::string_view what)
{
    int k = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++k;
    return k;
}

// One header line, trimmed and in lower case, into the header.
void ParsePLYHeaderLine(std::string_view v, PLYHeader& h)
{
    h.ascii |= Contains(v, "format ascii");
    h.bigEndian |= Contains(v, "format binary_big_endian");
    if (v.rfind("element vertex ", 0) == 0)
        ScanF(v.substr(15), "%d", &h.vertexCount);
    if (v.rfind("element face ", 0) == 0)
        ScanF(v.substr(13), "%d", &h.faceCount);
    h.floatCount += CountOf(v, "property float");
    h.colourBytes += CountOf(v, "property uchar") + CountOf(v, "property uint8");
    h.viewFrames += CountOf(v, "property int32 viewframenumber");
    h.wideFaceCount |= Contains(v, "property list int int vertex_indices");
}

// The header from the "ply" line up to "end_header" (or the end of the
// file); false, with the reason, for a file that is not PLY or declares no
// vertices or no faces.
bool ReadPLYHeader(LineReader& lines, PLYHeader& h, std::string& error)
{
    std::string_view line;
    if (!lines.Next(line) || ToLower(Trim(line)) != "ply") {
        error = "Not a PLY file";
        return false;
    }
    while (lines.Next(line)) {
        const std::string lc = ToLower(Trim(line));
        if (lc == "end_header")
            break;
        ParsePLYHeaderLine(lc, h);
    }
    if (h.vertexCount < 1 || h.faceCount <= 0) {
        error = "The PLY file has no vertices or no faces";
        return false;
    }
    return true;
}

// An ASCII body, read whole before the mesh changes: the positions of the
// vertex lines that hold one, a colour for each (the last one given, the
// default before any), and three vertex indices per triangle.
struct PLYTextBody {
    std::vector<std::array<float, 3>> xyz;
    std::vector<uint32_t> colours;
    std::vector<std::array<int32_t, 3>> faces;
};

// The vertex lines: "x y z", with a normal and colour "x y z nx ny nz r g b
// [a]". A line without a position still counts as one of the vertex lines.
bool ReadPLYTextVertices(LineReader& lines, const PLYHeader& h, PLYTextBody& body, std::string& error)
{
    body.xyz.reserve(static_cast<size_t>(h.vertexCount));
    if (h.colourBytes > 0)
        body.colours.reserve(static_cast<size_t>(h.vertexCount));
    uint32_t colour = CORVAPt::DefaultColour;
    std::string_view line;
    for (int i = 0; i < h.vertexCount; ++i) {
        if (!lines.Next(line)) {
            error = "The PLY file ends before its last vertex";
            return false;
        }
        float f[6];
        int c[4];
        const int k = ScanF(line, "%f %f %f %f %f %f %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &c[0],
                            &c[1], &c[2], &c[3]);
        if (k < 3)
            continue;
        if (!AllFinite(f, 3)) {
            error = "A vertex coordinate is not a finite number";
            return false;
        }
        if (k == 9 || k == 10)
            colour = static_cast<uint32_t>(c[0] & 0xFF) << 16 | static_cast<uint32_t>(c[1] & 0xFF) << 8 |
                     static_cast<uint32_t>(c[2] & 0xFF);
        body.xyz.push_back({f[0], f[1], f[2]});
        body.colours.push_back(colour);
    }
    return true;
}

// Face line i: its count field (not looked at) and the first three vertex
// indices, which must name vertices read. A line without four numbers adds
// nothing.
bool AppendPLYTextFace(std::string_view line, int i, int64_t nVertices, std::vector<std::array<int32_t, 3>>& faces,
                       std::string& error)
{
    int c[4];
    if (ScanF(line, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) != 4)
        return true;
    for (int k = 1; k < 4; ++k)
        if (c[k] < 0 || c[k] >= nVertices) {
            error = StrPrintf("Face %d uses vertex %d, which does not exist", i, c[k]);
            return false;
        }
    faces.push_back({c[1], c[2], c[3]});
    return true;
}

bool ReadPLYTextFaces(LineReader& lines, const PLYHeader& h, PLYTextBody& body, std::string& error)
{
    const int64_t nVertices = static_cast<int64_t>(body.xyz.size());
    body.faces.reserve(static_cast<size_t>(h.faceCount));
    std::string_view line;
    for (int i = 0; i < h.faceCount; ++i) {
        if (!lines.Next(line)) {
            error = "The PLY file ends before its last face";
            return false;
        }
        if (!AppendPLYTextFace(line, i, nVertices, body.faces, error))
            return false;
    }
    return true;
}

bool ReadPLYTextBody(LineReader& lines, const PLYHeader& h, uint64_t bytesLeft, PLYTextBody& body,
                     std::string& error)
{
    // Each record is a line of at least one byte.
    if (static_cast<uint64_t>(h.vertexCount) + static_cast<uint64_t>(h.faceCount) > bytesLeft + 1) {
        error = "The PLY file is shorter than its element counts";
        return false;
    }
    return ReadPLYTextVertices(lines, h, body, error) && ReadPLYTextFaces(lines, h, body, error);
}

void AppendPLYTextBody(const PLYTextBody& body, CObjTriMesh& mesh)
{
    const size_t base = mesh.m_vPoints.size();
    const size_t nV = body.xyz.size();
    mesh.m_vPoints.resize(base + nV);
    for (size_t i = 0; i < nV; ++i) {
        CORVAPt& pt = mesh.m_vPoints[base + i];
        pt.x = body.xyz[i][0];
        pt.y = body.xyz[i][1];
        pt.z = body.xyz[i][2];
        pt.colour = body.colours[i];
    }
    const size_t triBase = mesh.m_vTriangles.size();
    const size_t nT = body.faces.size();
    mesh.m_vTriangles.resize(triBase + nT);
    for (size_t t = 0; t < nT; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[triBase + t];
        tri.i0 = static_cast<int32_t>(base) + body.faces[t][0];
        tri.i1 = static_cast<int32_t>(base) + body.faces[t][1];
        tri.i2 = static_cast<int32_t>(base) + body.faces[t][2];
    }
}

// Where a binary vertex record keeps what the reader takes: x, y, z as the
// first three floats, red, green and blue (when colourBytes >= 3) as the
// bytes at colourOffset.
struct PLYVertexLayout {
    uint64_t stride = 0;
    int colourBytes = 0;
    int colourOffset = 0;
};

// The vertex records by the number of float properties: x, y, z and up to
// three floats not used, then colour bytes (the first three are red, green,
// blue); four floats are followed by one byte that is skipped.
bool PLYBinaryVertexLayout(const PLYHeader& h, PLYVertexLayout& layout, std::string& error)
{
    switch (h.floatCount) {
    case 3:
    case 6:
        layout.colourBytes = h.colourBytes;
        if (layout.colourBytes == 1 || layout.colourBytes == 2) {
            error = "PLY vertex colours need three bytes";
            return false;
        }
        layout.stride = 4 * static_cast<uint64_t>(h.floatCount) + static_cast<uint64_t>(layout.colourBytes);
        break;
    case 4:
        layout.stride = 17;
        break;
    case 5:
        layout.stride = 20;
        break;
    default:
        error = StrPrintf("PLY vertices with %d float properties are not supported", h.floatCount);
        return false;
    }
    layout.colourOffset = 4 * h.floatCount;
    return true;
}

// Face records: the corner count (uchar, or int with the wide count field),
// three int32 vertex indices and the view-frame numbers.
uint64_t PLYFaceCountBytes(const PLYHeader& h) { return h.wideFaceCount ? 4 : 1; }

uint64_t PLYFaceStride(const PLYHeader& h)
{
    return PLYFaceCountBytes(h) + 12 + 4 * static_cast<uint64_t>(h.viewFrames);
}

// Record decoders for DecodeRecords: 0, or the failure code.
constexpr int VertexNotFinite = 1;
constexpr int FaceNotTriangle = 1;
constexpr int FaceVertexMissing = 2;

int DecodePLYVertex(const uint8_t* p, const PLYVertexLayout& layout, CORVAPt& pt)
{
    float v[3];
    std::memcpy(v, p, 12);
    if (!AllFinite(v, 3))
        return VertexNotFinite;
    pt.x = v[0];
    pt.y = v[1];
    pt.z = v[2];
    if (layout.colourBytes >= 3) {
        const uint8_t* c = p + layout.colourOffset;
        pt.colour = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
    }
    return 0;
}

int DecodePLYFace(const uint8_t* p, uint64_t countBytes, int64_t nVertices, int32_t offset, CORVAMeshTri& tri)
{
    uint32_t corners = p[0];
    if (countBytes == 4)
        std::memcpy(&corners, p, 4);
    if (corners != 3)
        return FaceNotTriangle;
    int32_t c[3];
    std::memcpy(c, p + countBytes, 12);
    for (int32_t v : c)
        if (v < 0 || v >= nVertices)
            return FaceVertexMissing;
    tri.i0 = offset + c[0];
    tri.i1 = offset + c[1];
    tri.i2 = offset + c[2];
    return 0;
}

// A little-endian body: its records go straight into the mesh, decoded in
// parallel blocks; a failure takes the mesh back to its sizes before the
// read.
bool ReadPLYBinaryBody(const InputFile& file, uint64_t bodyStart, uint64_t bytesLeft, const PLYHeader& h,
                       CObjTriMesh& mesh, std::string& error)
{
    if (h.bigEndian) {
        error = "Big-endian PLY files are not supported";
        return false;
    }
    PLYVertexLayout layout;
    if (!PLYBinaryVertexLayout(h, layout, error))
        return false;
    const uint64_t nVertices = static_cast<uint64_t>(h.vertexCount);
    const uint64_t nFaces = static_cast<uint64_t>(h.faceCount);
    const uint64_t countBytes = PLYFaceCountBytes(h);
    const uint64_t faceStride = PLYFaceStride(h);
    if (layout.stride * nVertices + faceStride * nFaces > bytesLeft) {
        error = "The PLY file is shorter than its element counts";
        return false;
    }

    const size_t base = mesh.m_vPoints.size();
    const size_t triBase = mesh.m_vTriangles.size();
    auto undo = [&]() {
        mesh.m_vPoints.resize(base);
        mesh.m_vTriangles.resize(triBase);
    };
    GrowAdvised(mesh.m_vPoints, base + static_cast<size_t>(nVertices));
    CORVAPt* points = mesh.m_vPoints.data() + base;
    const RecordFailure vertexFailure = DecodeRecords(
        file, bodyStart, nVertices, layout.stride,
        [points, layout](const uint8_t* p, uint64_t i) { return DecodePLYVertex(p, layout, points[i]); });
    if (vertexFailure.code != 0) {
        undo();
        if (vertexFailure.code < 0)
            error = "The PLY file ends before its last vertex";
        else
            error = StrPrintf("Vertex %llu has a coordinate that is not a finite number",
                              static_cast<unsigned long long>(vertexFailure.index));
        return false;
    }

    GrowAdvised(mesh.m_vTriangles, triBase + static_cast<size_t>(nFaces));
    CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
    const int64_t vertexLimit = h.vertexCount;
    const int32_t offset = static_cast<int32_t>(base);
    const RecordFailure faceFailure = DecodeRecords(
        file, bodyStart + layout.stride * nVertices, nFaces, faceStride, [&](const uint8_t* p, uint64_t i) {
            return DecodePLYFace(p, countBytes, vertexLimit, offset, tris[i]);
        });
    if (faceFailure.code != 0) {
        undo();
        const unsigned long long i = faceFailure.index;
        if (faceFailure.code < 0)
            error = "The PLY file ends before its last face";
        else if (faceFailure.code == FaceNotTriangle)
            error = StrPrintf("Face %llu is not a triangle; only triangles are read", i);
        else
            error = StrPrintf("Face %llu uses a vertex that does not exist", i);
        return false;
    }
    return true;
}

}   // namespace

int CORVAImportData::ReadPLY(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);

    return GuardedRead([&]() -> int {
        orvena::platform::WaitCursor wait;
        SetStatus("Loading data...");
        LineReader lines(file);
        PLYHeader header;
        std::string error;
        if (!ReadPLYHeader(lines, header, error))
            return Fail(error);
        const uint64_t bodyStart = lines.Position();
        const uint64_t bytesLeft = file.Length() - std::min(file.Length(), bodyStart);
        if (header.ascii) {
            PLYTextBody body;
            if (!ReadPLYTextBody(lines, header, bytesLeft, body, error))
                return Fail(error);
            file.Close();
            AppendPLYTextBody(body, mesh);
        } else {
            if (!ReadPLYBinaryBody(file, bodyStart, bytesLeft, header, mesh, error))
                return Fail(error);
            file.Close();
        }

        SetStatus("Calculating normals...");
        FinishMesh(mesh, false);
        if (header.colourBytes > 0)
            mesh.m_bVertexColors = 1;
        SetStatus("Ready");
        return ReadOk;
    }, [this](const std::string& reason) { return Fail(reason); });
}

// ---- OBJ ----------------------------------------------------------------------------------------

namespace {

// Low byte of a colour value truncated toward zero; values beyond the int
// range give the low byte of the nearest int.
uint32_t ColourByte(float value)
{
    const float clamped = value < -2147483648.0f ? -2147483648.0f : (value > 2147483520.0f ? 2147483520.0f : value);
    return static_cast<uint32_t>(static_cast<int32_t>(clamped)) & 0xFFu;
}

// One stretch of whole lines of an OBJ file, parsed on its own. Vertex
// numbers counted back from the end (negative) depend on the vertices of the
// stretches before, so they are kept aside with their line and fixed later.
struct OBJChunk {
    uint64_t begin = 0, end = 0;
    MappedArray<float> xyz;
    MappedArray<float> rgb;   // three per vertex up to the last coloured one
    uint64_t coloured = 0;
    MappedArray<int32_t> corners;   // vertex index from 0, or -1 while relative
    struct Relative {
        uint64_t line;     // within the chunk, from 1
        size_t corner;     // position in corners
        int64_t offset;    // chunk vertices before the face + the negative number
    };
    std::vector<Relative> relative;
    uint64_t lines = 0;
    uint64_t errorLine = 0;   // within the chunk, from 1; 0 = none
    std::string error;
};

// The numbers of a "v" line: a position, or a position and a colour. Null,
// or what is wrong with the line.
const char* ParseOBJVertex(std::string_view rest, OBJChunk& c)
{
    float f[6];
    const int k = ScanF(rest, "%f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    if (k < 3)
        return "a vertex needs three numbers";
    if (!AllFinite(f, k == 6 ? 6 : 3))
        return "a value is not a finite number";
    if (k == 6) {
        // Colours count only when every vertex has them; keep them aligned
        // with their vertex.
        c.rgb.GrowTo(c.xyz.size(), 0.0f);
        c.rgb.Append(f + 3, 3);
        ++c.coloured;
    }
    c.xyz.Append(f, 3);
    return nullptr;
}

// The corners of an "f" line (v, v//n or v/t), as a fan of triangles over
// them in file order: (1, 2, 3), (1, 3, 4), ... Text after the corners that
// does not start a number is passed over. Null, or what is wrong with the
// line.
const char* ParseOBJFace(std::string_view rest, OBJChunk& c)
{
    constexpr const char* BadForm = "face corners must be v, v//n or v/t";
    const char* p = rest.data();
    const char* const end = p + rest.size();
    // Vertex numbers count from 1; negative ones count back from the last
    // vertex read so far; 0 names no vertex. A corner counted back keeps its
    // offset until the stretches are joined.
    struct Corner {
        int64_t value;
        bool relative;
    };
    Corner first{}, previous{};
    int n = 0;
    auto push = [&c](Corner k) {
        if (!k.relative) {
            c.corners.PushBack(static_cast<int32_t>(k.value));
        } else {
            c.relative.push_back({c.lines, c.corners.size(), k.value});
            c.corners.PushBack(-1);
        }
    };
    for (;;) {
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end || !((*p >= '0' && *p <= '9') || *p == '-' || *p == '+'))
            break;
        int v = 0, other = 0;
        if (!ScanInt(p, end, v))
            break;
        if (p < end && *p == '/') {
            ++p;
            if (p < end && *p == '/') {
                ++p;
                if (!ScanInt(p, end, other))
                    return BadForm;
            } else if (!ScanInt(p, end, other) || (p < end && *p == '/')) {
                return BadForm;
            }
        }
        if (p < end && !IsSpace(*p))
            return BadForm;
        if (v == 0)
            return "vertex number 0 does not exist";
        const Corner corner = v > 0 ? Corner{int64_t{v} - 1, false}
                                    : Corner{static_cast<int64_t>(c.xyz.size() / 3) + v, true};
        if (n == 0) {
            first = corner;
        } else if (n >= 2) {
            push(first);
            push(previous);
            push(corner);
        }
        previous = corner;
        ++n;
    }
    if (n < 3)
        return "a face needs three vertex numbers";
    return nullptr;
}

void SetOBJError(OBJChunk& c, const char* error)
{
    c.errorLine = c.lines;
    c.error = error;
}

// The lines of one stretch: "v" and "f" lines (keyword in any case, then a
// blank); comments, empty lines and other keywords are passed over. Stops at
// the first line in error.
void ParseOBJChunk(const InputFile& file, OBJChunk& c)
{
    // A "v" or "f" line of three numbers takes at least 8 bytes: room for
    // that many values is reserved, and only what is written gets memory.
    const size_t most = 3 * static_cast<size_t>((c.end - c.begin) / 8) + 3;
    c.xyz.Reserve(most);
    c.corners.Reserve(most);
    LineReader lines(file, c.begin, c.end);
    std::string_view raw;
    while (lines.Next(raw)) {
        ++c.lines;
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // The keyword ends at a blank or a TAB.
        if (line.size() < 2 || !IsSpace(line[1]))
            continue;
        const size_t blank = 1;
        const std::string_view keyword = line.substr(0, blank);
        const std::string_view rest = Trim(line.substr(blank + 1));
        const char* error = nullptr;
        if ((keyword[0] | 0x20) == 'v') {
            if ((error = ParseOBJVertex(rest, c)))
                return SetOBJError(c, error);
        } else if ((keyword[0] | 0x20) == 'f') {
            if ((error = ParseOBJFace(rest, c)))
                return SetOBJError(c, error);
        }
    }
}

// Splits [0, length) into stretches of whole lines of about `parts` equal sizes.
std::vector<OBJChunk> SplitAtLines(const InputFile& file, uint64_t length, size_t parts)
{
    std::vector<uint64_t> cuts{0};
    std::vector<char> window(1 << 16);
    for (size_t k = 1; k < parts; ++k) {
        uint64_t at = std::max(cuts.back(), length * k / parts);
        if (at == 0 || at >= length)
            continue;
        // The cut goes after the first '\n' at or after at - 1.
        uint64_t pos = at - 1;
        uint64_t cut = length;
        while (pos < length) {
            const size_t got = file.ReadSomeAt(pos, window.data(), window.size());
            if (got == 0)
                break;
            if (const void* nl = std::memchr(window.data(), '\n', got)) {
                cut = pos + static_cast<uint64_t>(static_cast<const char*>(nl) - window.data()) + 1;
                break;
            }
            pos += got;
        }
        if (cut > cuts.back() && cut < length)
            cuts.push_back(cut);
    }
    cuts.push_back(length);
    std::vector<OBJChunk> chunks(cuts.size() - 1);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        chunks[k].begin = cuts[k];
        chunks[k].end = cuts[k + 1];
    }
    return chunks;
}

// Stretches of about a megabyte, parsed in parallel; progress in per mille
// of the stretches done, from the first thread.
std::vector<OBJChunk> ParseOBJStretches(const InputFile& file, uint64_t length, int threads,
                                        const std::function<void(int)>& progress)
{
    const size_t parts = static_cast<size_t>(
        std::clamp<uint64_t>(length >> 20, 1, static_cast<uint64_t>(4 * std::max(threads, 1))));
    std::vector<OBJChunk> chunks = SplitAtLines(file, length, parts);
    std::atomic<size_t> parsed{0};
    const int64_t nChunks = static_cast<int64_t>(chunks.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t k = 0; k < nChunks; ++k) {
        ParseOBJChunk(file, chunks[static_cast<size_t>(k)]);
        const size_t done = parsed.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0)
            progress(static_cast<int>(done * 1000 / chunks.size()));
    }
    return chunks;
}

// The number of vertices of the stretches together; false, with the reason,
// for the first error in file order (a line that did not parse, or a number
// counted back beyond the first vertex) or more vertices than a mesh holds.
bool CountOBJVertices(const std::vector<OBJChunk>& chunks, size_t& vertices, std::string& error)
{
    uint64_t lineBase = 0, vertexBase = 0;
    uint64_t errorLine = 0;
    std::string what;
    for (const OBJChunk& c : chunks) {
        for (const OBJChunk::Relative& r : c.relative) {
            if (static_cast<int64_t>(vertexBase) + r.offset >= 0)
                continue;
            if (c.errorLine == 0 || r.line < c.errorLine) {
                errorLine = lineBase + r.line;
                what = "vertex number counted back before the first vertex";
            }
            break;
        }
        if (errorLine == 0 && c.errorLine != 0) {
            errorLine = lineBase + c.errorLine;
            what = c.error;
        }
        if (errorLine != 0)
            break;
        lineBase += c.lines;
        vertexBase += c.xyz.size() / 3;
    }
    if (errorLine != 0) {
        error = StrPrintf("Line %llu: %s", static_cast<unsigned long long>(errorLine), what.c_str());
        return false;
    }
    vertices = static_cast<size_t>(vertexBase);
    if (vertices > static_cast<size_t>(INT32_MAX)) {
        error = "The file holds more vertices than one mesh can hold";
        return false;
    }
    return true;
}

// The stretches joined in file order: positions, colours (when every vertex
// has one) and three corners per triangle, vertex indices from 0.
struct OBJGeometry {
    size_t vertices = 0;
    size_t corners = 0;
    bool coloured = false;
    LargeArray<float> xyz;
    LargeArray<float> rgb;
    LargeArray<int32_t> faces;
};

// Joins the stretches (emptying them) into `g`, whose vertex count is set,
// with the numbers counted back resolved; false, with the reason, for more
// triangles than a mesh holds or a corner beyond the last vertex.
bool JoinOBJStretches(std::vector<OBJChunk>& chunks, int threads, OBJGeometry& g, std::string& error)
{
    const size_t nV = g.vertices;
    std::vector<size_t> vertexStart(chunks.size() + 1, 0), cornerStart(chunks.size() + 1, 0);
    uint64_t coloured = 0;
    for (size_t k = 0; k < chunks.size(); ++k) {
        vertexStart[k + 1] = vertexStart[k] + chunks[k].xyz.size() / 3;
        cornerStart[k + 1] = cornerStart[k] + chunks[k].corners.size();
        coloured += chunks[k].coloured;
    }
    g.corners = cornerStart.back();
    if (g.corners / 3 > MaxTrianglesPerRead) {
        error = "The file holds more triangles than one mesh can hold";
        return false;
    }
    g.coloured = nV > 0 && coloured == nV;
    const bool withColours = g.coloured;
    g.xyz.Allocate(3 * nV);
    g.rgb.Allocate(withColours ? 3 * nV : 0);
    g.faces.Allocate(g.corners);
    std::atomic<bool> outOfRange{false};
    const int64_t nChunks = static_cast<int64_t>(chunks.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t k = 0; k < nChunks; ++k) {
        OBJChunk& c = chunks[static_cast<size_t>(k)];
        const size_t firstVertex = vertexStart[static_cast<size_t>(k)];
        std::copy(c.xyz.data(), c.xyz.data() + c.xyz.size(), g.xyz.data() + 3 * firstVertex);
        if (withColours)
            std::copy(c.rgb.data(), c.rgb.data() + c.rgb.size(), g.rgb.data() + 3 * firstVertex);
        for (const OBJChunk::Relative& r : c.relative)
            c.corners[r.corner] = static_cast<int32_t>(static_cast<int64_t>(firstVertex) + r.offset);
        int32_t* out = g.faces.data() + cornerStart[static_cast<size_t>(k)];
        for (size_t i = 0; i < c.corners.size(); ++i) {
            if (static_cast<uint32_t>(c.corners[i]) >= nV)
                outOfRange.store(true, std::memory_order_relaxed);
            out[i] = c.corners[i];
        }
        c.xyz.Clear();
        c.rgb.Clear();
        c.corners.Clear();
    }
    if (outOfRange.load()) {
        for (size_t i = 0; i < g.corners; ++i)
            if (static_cast<uint32_t>(g.faces[i]) >= nV) {
                error = StrPrintf("A face uses vertex %d of %zu", g.faces[i] + 1, nV);
                return false;
            }
    }
    return true;
}

// The vertex colours, when every vertex has one (else none): values up to
// 1.01 are fractions of 255. The colour values are released.
std::vector<uint32_t> TakeOBJColours(OBJGeometry& g)
{
    std::vector<uint32_t> colours;
    if (g.coloured) {
        const size_t nV = g.vertices;
        const LargeArray<float>& rgb = g.rgb;
        bool fractions = true;
        for (size_t i = 0; i < 3 * nV; ++i)
            fractions &= !(rgb[i] > 1.01f);
        const float scale = fractions ? 255.0f : 1.0f;
        colours.resize(nV);
        for (size_t i = 0; i < nV; ++i) {
            const float r = fractions ? rgb[3 * i] * scale : rgb[3 * i];
            const float gr = fractions ? rgb[3 * i + 1] * scale : rgb[3 * i + 1];
            const float b = fractions ? rgb[3 * i + 2] * scale : rgb[3 * i + 2];
            colours[i] = ColourByte(r) << 16 | ColourByte(gr) << 8 | ColourByte(b);
        }
    }
    g.rgb.Reset();
    return colours;
}

// Merges vertices at equal positions: the merged vertices are numbered in
// order of first use by the triangles, each a copy of the vertex that first
// used that position, and vertices no triangle uses are dropped. The corners
// are renumbered; returns the vertex each new one copies.
std::vector<uint32_t> MergeOBJVertices(OBJGeometry& g, int threads)
{
    const size_t nV = g.vertices;
    const size_t nCorners = g.corners;
    int32_t* faces = g.faces.data();
    LargeArray<uint32_t> canonical(nV);
    FindFirstEqualPositions(g.xyz.data(), nV, threads, canonical.data());
    std::vector<int32_t> newIndex(nV, -1);
    std::vector<uint32_t> sourceOfNew;
    for (size_t i = 0; i < nCorners; ++i) {
        const uint32_t c = canonical[static_cast<size_t>(faces[i])];
        if (newIndex[c] < 0) {
            newIndex[c] = static_cast<int32_t>(sourceOfNew.size());
            sourceOfNew.push_back(static_cast<uint32_t>(faces[i]));
        }
        faces[i] = newIndex[c];
    }
    return sourceOfNew;
}

// Appends the merged vertices (with their colours, when there are any) and
// the triangles to the mesh; the positions are released once copied.
void AppendOBJMesh(OBJGeometry& g, const std::vector<uint32_t>& colours, const std::vector<uint32_t>& sourceOfNew,
                   int threads, CObjTriMesh& mesh)
{
    const size_t base = mesh.m_vPoints.size();
    const int64_t nNew = static_cast<int64_t>(sourceOfNew.size());
    GrowAdvised(mesh.m_vPoints, base + sourceOfNew.size());
    CORVAPt* points = mesh.m_vPoints.data() + base;
    const float* xyz = g.xyz.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < nNew; ++k) {
        const size_t src = sourceOfNew[static_cast<size_t>(k)];
        points[k].x = xyz[3 * src];
        points[k].y = xyz[3 * src + 1];
        points[k].z = xyz[3 * src + 2];
        if (!colours.empty())
            points[k].colour = colours[src];
    }
    g.xyz.Reset();
    const size_t triBase = mesh.m_vTriangles.size();
    const int64_t nT = static_cast<int64_t>(g.corners / 3);
    GrowAdvised(mesh.m_vTriangles, triBase + static_cast<size_t>(nT));
    CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
    const int32_t offset = static_cast<int32_t>(base);
    const int32_t* faces = g.faces.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t) {
        tris[t].i0 = offset + faces[3 * static_cast<size_t>(t)];
        tris[t].i1 = offset + faces[3 * static_cast<size_t>(t) + 1];
        tris[t].i2 = offset + faces[3 * static_cast<size_t>(t) + 2];
    }
}

}   // namespace

int CORVAImportData::ReadOBJ(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);
    const uint64_t length = file.Length();

    return GuardedRead([&]() -> int {
        orvena::platform::WaitCursor wait;
        SetStatus("Loading data...");
        // The stretches' results are joined in file order, so they are those
        // of one pass.
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(length / 64));
        if (const std::string utf16 = UTF16Reason(file); !utf16.empty())
            return Fail(utf16);
        std::vector<OBJChunk> chunks = ParseOBJStretches(file, length, threads, [this](int p) { SetProgress(p); });
        file.Close();

        OBJGeometry geometry;
        std::string error;
        if (!CountOBJVertices(chunks, geometry.vertices, error) || !JoinOBJStretches(chunks, threads, geometry, error))
            return Fail(error);
        chunks.clear();
        if (geometry.corners == 0)
            return Fail("The file holds no faces: not a mesh in OBJ form");
        const std::vector<uint32_t> colours = TakeOBJColours(geometry);
        const std::vector<uint32_t> sourceOfNew = MergeOBJVertices(geometry, threads);
        AppendOBJMesh(geometry, colours, sourceOfNew, threads, mesh);
        if (!colours.empty())
            mesh.m_bVertexColors = 1;

        SetProgress(0);
        SetStatus("Calculating normals...");
        FinishMesh(mesh, false);
        SetStatus("Ready");
        return ReadOk;
    }, [this](const std::string& reason) { return Fail(reason); });
}
