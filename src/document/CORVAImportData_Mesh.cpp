// The mesh readers of the main road (STL, PLY, OBJ) and the import operations
// that turn a file into a document object.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

constexpr uint64_t STLHeaderSize = 84;
constexpr uint64_t STLRecordSize = 50;

constexpr const char* NoDocumentForMesh = "There is no document to add the mesh to";

// Readers allocate from counts that a file may state; a count the machine
// cannot hold ends the read, never the program.
template <typename Body>
int Guarded(CORVAImportData& importer, Body&& body, int (CORVAImportData::*fail)(const std::string&))
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return (importer.*fail)("Not enough memory to read the file");
    } catch (const std::length_error&) {
        return (importer.*fail)("Not enough memory to read the file");
    }
}

// Everything after a binary or text body has been turned into vertices and
// triangles.
void FinishMesh(CObjTriMesh& mesh, bool withAdjacency)
{
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    if (withAdjacency)
        mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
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
    if (n > MaxTrianglesPerRead)
        return Fail(StrPrintf("%llu triangles are more than one mesh can hold", static_cast<unsigned long long>(n)));

    return Guarded(*this, [&]() -> int {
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
    }, &CORVAImportData::Fail);
}

int CORVAImportData::ReadASCIISTL(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);
    const uint64_t length = file.Length();

    return Guarded(*this, [&]() -> int {
        SetStatus(FormatLoadingStatus(path, length));
        // Room for length / 188 triangles, the size of one facet in ASCII.
        std::vector<float> corners;
        corners.reserve(static_cast<size_t>(length / 188) * 9);

        LineReader lines(file);
        std::string_view line;
        uint64_t lineCount = 0;
        while (lines.Next(line)) {
            if (++lineCount % 200 == 0 && length > 0)
                SetProgress(static_cast<int>(lines.Position() * 1000 / length));
            // Text STL holds no zero byte; a binary STL whose length does not
            // fit its count arrives here and is refused rather than read as
            // an empty text file.
            if (std::memchr(line.data(), '\0', line.size()))
                return Fail("Not an STL file (binary data whose length does not fit the triangle count)");
            line = TrimLeft(line);
            const size_t blank = line.find(' ');
            if (blank != 6)
                continue;
            const std::string_view word = line.substr(0, 6);
            if (!((word[0] | 0x20) == 'v' && (word[1] | 0x20) == 'e' && (word[2] | 0x20) == 'r' &&
                  (word[3] | 0x20) == 't' && (word[4] | 0x20) == 'e' && (word[5] | 0x20) == 'x'))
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
        }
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
    }, &CORVAImportData::Fail);
}

// ---- PLY -------------------------------------------------------------------------------------------

namespace {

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

}   // namespace

int CORVAImportData::ReadPLY(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);

    return Guarded(*this, [&]() -> int {
        orvena::platform::WaitCursor wait;
        SetStatus("Loading data...");

        LineReader lines(file);
        std::string_view line;
        if (!lines.Next(line) || ToLower(Trim(line)) != "ply")
            return Fail("Not a PLY file");

        PLYHeader h;
        while (lines.Next(line)) {
            const std::string lc = ToLower(Trim(line));
            if (lc == "end_header")
                break;
            const std::string_view v(lc);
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
        if (h.vertexCount < 1 || h.faceCount <= 0)
            return Fail("The PLY file has no vertices or no faces");

        const uint64_t bodyStart = lines.Position();
        const uint64_t bytesLeft = file.Length() - std::min(file.Length(), bodyStart);
        std::vector<float> xyz;
        std::vector<uint32_t> colours;
        std::vector<int32_t> faces;
        const bool coloured = h.colourBytes > 0;

        if (h.ascii) {
            // Each record is a line of at least one byte.
            if (static_cast<uint64_t>(h.vertexCount) + static_cast<uint64_t>(h.faceCount) > bytesLeft + 1)
                return Fail("The PLY file is shorter than its element counts");
            xyz.reserve(3 * static_cast<size_t>(h.vertexCount));
            if (coloured)
                colours.reserve(static_cast<size_t>(h.vertexCount));
            uint32_t colour = CORVAPt::DefaultColour;
            for (int i = 0; i < h.vertexCount; ++i) {
                if (!lines.Next(line))
                    return Fail("The PLY file ends before its last vertex");
                float f[6];
                int c[4];
                const int k = ScanF(line, "%f %f %f %f %f %f %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                    &c[0], &c[1], &c[2], &c[3]);
                if (k < 3)
                    continue;   // the line still counts as one of the vertex lines
                if (!AllFinite(f, 3))
                    return Fail("A vertex coordinate is not a finite number");
                if (k == 9 || k == 10)
                    colour = static_cast<uint32_t>(c[0] & 0xFF) << 16 | static_cast<uint32_t>(c[1] & 0xFF) << 8 |
                             static_cast<uint32_t>(c[2] & 0xFF);
                xyz.insert(xyz.end(), f, f + 3);
                colours.push_back(colour);
            }
            const int64_t nVertices = static_cast<int64_t>(xyz.size() / 3);
            faces.reserve(3 * static_cast<size_t>(h.faceCount));
            for (int i = 0; i < h.faceCount; ++i) {
                if (!lines.Next(line))
                    return Fail("The PLY file ends before its last face");
                int c[4];
                if (ScanF(line, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) != 4)
                    continue;
                for (int k = 1; k < 4; ++k)
                    if (c[k] < 0 || c[k] >= nVertices)
                        return Fail(StrPrintf("Face %d uses vertex %d, which does not exist", i, c[k]));
                faces.insert(faces.end(), c + 1, c + 4);
            }
        } else {
            if (h.bigEndian)
                return Fail("Big-endian PLY files are not supported");
            // Vertex records: x, y, z and up to three floats not used, then
            // colour bytes (the first three are red, green, blue).
            uint64_t stride = 0;
            int colourBytes = 0;
            switch (h.floatCount) {
            case 3:
            case 6:
                colourBytes = h.colourBytes;
                if (colourBytes == 1 || colourBytes == 2)
                    return Fail("PLY vertex colours need three bytes");
                stride = 4 * static_cast<uint64_t>(h.floatCount) + static_cast<uint64_t>(colourBytes);
                break;
            case 4:
                stride = 17;   // one byte after the four floats, skipped
                break;
            case 5:
                stride = 20;
                break;
            default:
                return Fail(StrPrintf("PLY vertices with %d float properties are not supported", h.floatCount));
            }
            const uint64_t countBytes = h.wideFaceCount ? 4 : 1;
            const uint64_t faceStride = countBytes + 12 + 4 * static_cast<uint64_t>(h.viewFrames);
            if (stride * static_cast<uint64_t>(h.vertexCount) + faceStride * static_cast<uint64_t>(h.faceCount) >
                bytesLeft)
                return Fail("The PLY file is shorter than its element counts");

            // Records go straight into the mesh, decoded in parallel blocks;
            // a failure takes the mesh back to its sizes before the read.
            const size_t base = mesh.m_vPoints.size();
            const size_t triBase = mesh.m_vTriangles.size();
            auto undo = [&]() {
                mesh.m_vPoints.resize(base);
                mesh.m_vTriangles.resize(triBase);
            };
            GrowAdvised(mesh.m_vPoints, base + static_cast<size_t>(h.vertexCount));
            CORVAPt* points = mesh.m_vPoints.data() + base;
            const int floatBytes = 4 * h.floatCount;
            const RecordFailure vertexFailure = DecodeRecords(
                file, bodyStart, static_cast<uint64_t>(h.vertexCount), stride, [&](const uint8_t* p, uint64_t i) {
                    float v[3];
                    std::memcpy(v, p, 12);
                    if (!AllFinite(v, 3))
                        return 1;
                    CORVAPt& pt = points[i];
                    pt.x = v[0];
                    pt.y = v[1];
                    pt.z = v[2];
                    if (colourBytes >= 3)
                        pt.colour = static_cast<uint32_t>(p[floatBytes]) << 16 |
                                    static_cast<uint32_t>(p[floatBytes + 1]) << 8 | p[floatBytes + 2];
                    return 0;
                });
            if (vertexFailure.code != 0) {
                undo();
                return Fail(vertexFailure.code < 0 ? std::string("The PLY file ends before its last vertex")
                                                   : StrPrintf("Vertex %llu has a coordinate that is not a finite number",
                                                               static_cast<unsigned long long>(vertexFailure.index)));
            }
            GrowAdvised(mesh.m_vTriangles, triBase + static_cast<size_t>(h.faceCount));
            CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
            const int64_t nVertices = h.vertexCount;
            const int32_t offset = static_cast<int32_t>(base);
            const RecordFailure faceFailure = DecodeRecords(
                file, bodyStart + stride * static_cast<uint64_t>(h.vertexCount), static_cast<uint64_t>(h.faceCount),
                faceStride, [&](const uint8_t* p, uint64_t i) {
                    uint32_t corners = p[0];
                    if (countBytes == 4)
                        std::memcpy(&corners, p, 4);
                    if (corners != 3)
                        return 1;
                    int32_t c[3];
                    std::memcpy(c, p + countBytes, 12);
                    for (int32_t v : c)
                        if (v < 0 || v >= nVertices)
                            return 2;
                    tris[i].i0 = offset + c[0];
                    tris[i].i1 = offset + c[1];
                    tris[i].i2 = offset + c[2];
                    return 0;
                });
            if (faceFailure.code != 0) {
                undo();
                const unsigned long long i = faceFailure.index;
                return Fail(faceFailure.code < 0  ? std::string("The PLY file ends before its last face")
                            : faceFailure.code == 1 ? StrPrintf("Face %llu is not a triangle; only triangles are read", i)
                                                    : StrPrintf("Face %llu uses a vertex that does not exist", i));
            }
        }
        file.Close();

        if (h.ascii) {
            const size_t base = mesh.m_vPoints.size();
            const size_t nV = xyz.size() / 3;
            mesh.m_vPoints.resize(base + nV);
            for (size_t i = 0; i < nV; ++i) {
                CORVAPt& pt = mesh.m_vPoints[base + i];
                pt.x = xyz[3 * i];
                pt.y = xyz[3 * i + 1];
                pt.z = xyz[3 * i + 2];
                pt.colour = colours[i];
            }
            const size_t triBase = mesh.m_vTriangles.size();
            mesh.m_vTriangles.resize(triBase + faces.size() / 3);
            for (size_t t = 0; t < faces.size() / 3; ++t) {
                CORVAMeshTri& tri = mesh.m_vTriangles[triBase + t];
                tri.i0 = static_cast<int32_t>(base) + faces[3 * t];
                tri.i1 = static_cast<int32_t>(base) + faces[3 * t + 1];
                tri.i2 = static_cast<int32_t>(base) + faces[3 * t + 2];
            }
        }

        SetStatus("Calculating normals...");
        FinishMesh(mesh, false);
        if (coloured)
            mesh.m_bVertexColors = 1;
        SetStatus("Ready");
        return ReadOk;
    }, &CORVAImportData::Fail);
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

void ParseOBJChunk(const InputFile& file, OBJChunk& c)
{
    // A "v" or "f" line of three numbers takes at least 8 bytes: room for
    // that many values is reserved, and only what is written gets memory.
    const size_t most = 3 * static_cast<size_t>((c.end - c.begin) / 8) + 3;
    c.xyz.Reserve(most);
    c.corners.Reserve(most);
    LineReader lines(file, c.begin, c.end);
    std::string_view raw;
    auto fail = [&c](const char* what) {
        c.errorLine = c.lines;
        c.error = what;
    };
    while (lines.Next(raw)) {
        ++c.lines;
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        const std::string_view keyword = line.substr(0, blank);
        if (keyword.size() != 1)
            continue;
        const std::string_view rest = Trim(line.substr(blank + 1));
        if ((keyword[0] | 0x20) == 'v') {
            float f[6];
            const int k = ScanF(rest, "%f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
            if (k < 3)
                return fail("a vertex needs three numbers");
            if (!AllFinite(f, k == 6 ? 6 : 3))
                return fail("a value is not a finite number");
            if (k == 6) {
                // Colours count only when every vertex has them; keep them
                // aligned with their vertex.
                c.rgb.GrowTo(c.xyz.size(), 0.0f);
                c.rgb.Append(f + 3, 3);
                ++c.coloured;
            }
            c.xyz.Append(f, 3);
        } else if ((keyword[0] | 0x20) == 'f') {
            int n[6];
            int a = 0, b = 0, d = 0;
            if (rest.find('/') == std::string_view::npos) {
                if (ScanF(rest, "%d %d %d", &n[0], &n[1], &n[2]) != 3)
                    return fail("a face needs three vertex numbers");
                a = n[0], b = n[1], d = n[2];
            } else if (ScanF(rest, "%d//%d %d//%d %d//%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) == 6 ||
                       ScanF(rest, "%d/%d %d/%d %d/%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) == 6) {
                a = n[0], b = n[2], d = n[4];
            } else {
                return fail("face corners must be v, v//n or v/t");
            }
            // Vertex numbers count from 1; negative ones count back from the
            // last vertex read so far; 0 names no vertex.
            for (int v : {a, b, d}) {
                if (v == 0)
                    return fail("vertex number 0 does not exist");
                if (v > 0) {
                    c.corners.PushBack(v - 1);
                } else {
                    c.relative.push_back({c.lines, c.corners.size(), static_cast<int64_t>(c.xyz.size() / 3) + v});
                    c.corners.PushBack(-1);
                }
            }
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

}   // namespace

int CORVAImportData::ReadOBJ(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail("Cannot open " + path);
    const uint64_t length = file.Length();

    return Guarded(*this, [&]() -> int {
        orvena::platform::WaitCursor wait;
        SetStatus("Loading data...");

        // Stretches of about a megabyte are parsed in parallel; the results
        // are joined in file order, so they are those of one pass.
        const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(length / 64));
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
                SetProgress(static_cast<int>(done * 1000 / chunks.size()));
        }
        file.Close();

        // The first error in file order: a line that did not parse, or a
        // number counted back beyond the first vertex.
        uint64_t lineBase = 0, vertexBase = 0;
        uint64_t errorLine = 0;
        std::string error;
        for (const OBJChunk& c : chunks) {
            for (const OBJChunk::Relative& r : c.relative) {
                if (static_cast<int64_t>(vertexBase) + r.offset >= 0)
                    continue;
                if (c.errorLine == 0 || r.line < c.errorLine) {
                    errorLine = lineBase + r.line;
                    error = "vertex number counted back before the first vertex";
                }
                break;
            }
            if (errorLine == 0 && c.errorLine != 0) {
                errorLine = lineBase + c.errorLine;
                error = c.error;
            }
            if (errorLine != 0)
                break;
            lineBase += c.lines;
            vertexBase += c.xyz.size() / 3;
        }
        if (errorLine != 0)
            return Fail(StrPrintf("Line %llu: %s", static_cast<unsigned long long>(errorLine), error.c_str()));
        const size_t nV = static_cast<size_t>(vertexBase);
        if (nV > static_cast<size_t>(INT32_MAX))
            return Fail("The file holds more vertices than one mesh can hold");

        // Join the stretches into one position list and one corner list.
        std::vector<size_t> vertexStart(chunks.size() + 1, 0), cornerStart(chunks.size() + 1, 0);
        uint64_t coloured = 0;
        for (size_t k = 0; k < chunks.size(); ++k) {
            vertexStart[k + 1] = vertexStart[k] + chunks[k].xyz.size() / 3;
            cornerStart[k + 1] = cornerStart[k] + chunks[k].corners.size();
            coloured += chunks[k].coloured;
        }
        const size_t nCorners = cornerStart.back();
        if (nCorners / 3 > MaxTrianglesPerRead)
            return Fail("The file holds more triangles than one mesh can hold");
        const bool withColours = nV > 0 && coloured == nV;
        LargeArray<float> xyz(3 * nV);
        LargeArray<float> rgb(withColours ? 3 * nV : 0);
        LargeArray<int32_t> faces(nCorners);
        std::atomic<bool> outOfRange{false};
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int64_t k = 0; k < nChunks; ++k) {
            OBJChunk& c = chunks[static_cast<size_t>(k)];
            std::copy(c.xyz.data(), c.xyz.data() + c.xyz.size(), xyz.data() + 3 * vertexStart[static_cast<size_t>(k)]);
            if (withColours)
                std::copy(c.rgb.data(), c.rgb.data() + c.rgb.size(), rgb.data() + 3 * vertexStart[static_cast<size_t>(k)]);
            for (const OBJChunk::Relative& r : c.relative)
                c.corners[r.corner] = static_cast<int32_t>(static_cast<int64_t>(vertexStart[static_cast<size_t>(k)]) + r.offset);
            int32_t* out = faces.data() + cornerStart[static_cast<size_t>(k)];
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
            for (size_t i = 0; i < nCorners; ++i)
                if (static_cast<uint32_t>(faces[i]) >= nV)
                    return Fail(StrPrintf("A face uses vertex %d of %zu", faces[i] + 1, nV));
        }
        chunks.clear();

        // Colours apply only when every vertex has them: values up to 1.01
        // are fractions of 255.
        std::vector<uint32_t> colours;
        if (withColours) {
            bool fractions = true;
            for (size_t i = 0; i < 3 * nV; ++i)
                fractions &= !(rgb[i] > 1.01f);
            const float scale = fractions ? 255.0f : 1.0f;
            colours.resize(nV);
            for (size_t i = 0; i < nV; ++i) {
                const float r = fractions ? rgb[3 * i] * scale : rgb[3 * i];
                const float g = fractions ? rgb[3 * i + 1] * scale : rgb[3 * i + 1];
                const float b = fractions ? rgb[3 * i + 2] * scale : rgb[3 * i + 2];
                colours[i] = ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b);
            }
        }
        rgb.Reset();

        // Merge vertices at equal positions; the merged vertices are numbered
        // in order of first use by the triangles, each a copy of the vertex
        // that first used that position, and vertices no triangle uses are
        // dropped.
        LargeArray<uint32_t> canonical(nV);
        FindFirstEqualPositions(xyz.data(), nV, threads, canonical.data());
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
        canonical.Reset();
        std::vector<int32_t>().swap(newIndex);

        const size_t base = mesh.m_vPoints.size();
        const int64_t nNew = static_cast<int64_t>(sourceOfNew.size());
        GrowAdvised(mesh.m_vPoints, base + sourceOfNew.size());
        CORVAPt* points = mesh.m_vPoints.data() + base;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t k = 0; k < nNew; ++k) {
            const size_t src = sourceOfNew[static_cast<size_t>(k)];
            points[k].x = xyz[3 * src];
            points[k].y = xyz[3 * src + 1];
            points[k].z = xyz[3 * src + 2];
            if (!colours.empty())
                points[k].colour = colours[src];
        }
        xyz.Reset();
        const size_t triBase = mesh.m_vTriangles.size();
        const int64_t nT = static_cast<int64_t>(nCorners / 3);
        GrowAdvised(mesh.m_vTriangles, triBase + static_cast<size_t>(nT));
        CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
        const int32_t offset = static_cast<int32_t>(base);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t t = 0; t < nT; ++t) {
            tris[t].i0 = offset + faces[3 * static_cast<size_t>(t)];
            tris[t].i1 = offset + faces[3 * static_cast<size_t>(t) + 1];
            tris[t].i2 = offset + faces[3 * static_cast<size_t>(t) + 2];
        }
        if (!colours.empty())
            mesh.m_bVertexColors = 1;

        SetProgress(0);
        SetStatus("Calculating normals...");
        FinishMesh(mesh, false);
        SetStatus("Ready");
        return ReadOk;
    }, &CORVAImportData::Fail);
}
