// The mesh readers of the main road (STL, PLY, OBJ) and the import operations
// that turn a file into a document object.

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

std::string FileTitle(const std::string& path) { return NameWithoutExtension(path); }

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
    NumericLocale::Scope english(NumericLocale::English);
    orvena::platform::WaitCursor wait;
    auto mesh = std::make_unique<CObjTriMesh>();
    if (ReadSTL(path, *mesh) != ReadOk)
        return nullptr;
    if (!AddImported(mesh.get(), name, true)) {
        Fail("There is no document to add the mesh to");
        return nullptr;
    }
    return mesh.release();
}

CObjTriMesh* CORVAImportData::ImportASCIISTLObject(const std::string& path, const std::string& name)
{
    orvena::platform::WaitCursor wait;
    auto mesh = std::make_unique<CObjTriMesh>();
    if (ReadASCIISTL(path, *mesh) != ReadOk)
        return nullptr;
    if (!AddImported(mesh.get(), name, false)) {
        Fail("There is no document to add the mesh to");
        return nullptr;
    }
    return mesh.release();
}

CObjTriMesh* CORVAImportData::ImportPLYObject(const std::string& path, const std::string& name)
{
    NumericLocale::Scope english(NumericLocale::English);
    auto mesh = std::make_unique<CObjTriMesh>();
    if (ReadPLY(path, *mesh) != ReadOk)
        return nullptr;
    if (!AddImported(mesh.get(), name, true)) {
        Fail("There is no document to add the mesh to");
        return nullptr;
    }
    return mesh.release();
}

CObjTriMesh* CORVAImportData::ImportOBJObject(const std::string& path, const std::string& name)
{
    NumericLocale::Scope english(NumericLocale::English);
    auto mesh = std::make_unique<CObjTriMesh>();
    if (ReadOBJ(path, *mesh) != ReadOk)
        return nullptr;
    if (!AddImported(mesh.get(), name, true)) {
        Fail("There is no document to add the mesh to");
        return nullptr;
    }
    return mesh.release();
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

        std::unique_ptr<float[]> corners(new float[9 * n]);
        std::string error;
        if (!ReadBinarySTLCorners(file, n, corners.get(), [this](int p) { SetProgress(p); }, error))
            return Fail(error);
        file.Close();
        AppendWeldedCorners(corners.get(), 3 * n, mesh, [&corners]() { corners.reset(); });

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
        SetStatus(StrPrintf("Loading %s (%lld Bytes)", FileTitle(path).c_str(), static_cast<long long>(length)));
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

            SequentialReader in(file, bodyStart);
            xyz.resize(3 * static_cast<size_t>(h.vertexCount));
            if (coloured && colourBytes >= 3)
                colours.resize(static_cast<size_t>(h.vertexCount));
            const size_t perTake = std::max<size_t>(1, (size_t{1} << 19) / stride);
            for (size_t i = 0; i < static_cast<size_t>(h.vertexCount);) {
                const size_t k = std::min(perTake, static_cast<size_t>(h.vertexCount) - i);
                const uint8_t* p = in.Take(k * stride);
                if (!p)
                    return Fail("The PLY file ends before its last vertex");
                for (size_t j = 0; j < k; ++j, ++i, p += stride) {
                    std::memcpy(&xyz[3 * i], p, 12);
                    if (colourBytes >= 3)
                        colours[i] = static_cast<uint32_t>(p[4 * h.floatCount]) << 16 |
                                     static_cast<uint32_t>(p[4 * h.floatCount + 1]) << 8 | p[4 * h.floatCount + 2];
                }
            }
            if (!AllFinite(xyz.data(), xyz.size()))
                return Fail("A vertex coordinate is not a finite number");
            faces.resize(3 * static_cast<size_t>(h.faceCount));
            const size_t facesPerTake = std::max<size_t>(1, (size_t{1} << 19) / faceStride);
            const int64_t nVertices = h.vertexCount;
            for (size_t i = 0; i < static_cast<size_t>(h.faceCount);) {
                const size_t k = std::min(facesPerTake, static_cast<size_t>(h.faceCount) - i);
                const uint8_t* p = in.Take(k * faceStride);
                if (!p)
                    return Fail("The PLY file ends before its last face");
                for (size_t j = 0; j < k; ++j, ++i, p += faceStride) {
                    uint32_t corners = p[0];
                    if (countBytes == 4)
                        std::memcpy(&corners, p, 4);
                    if (corners != 3)
                        return Fail(StrPrintf("Face %zu has %u corners; only triangles are read", i, corners));
                    int32_t c[3];
                    std::memcpy(c, p + countBytes, 12);
                    for (int32_t v : c)
                        if (v < 0 || v >= nVertices)
                            return Fail(StrPrintf("Face %zu uses vertex %d, which does not exist", i, v));
                    std::memcpy(&faces[3 * i], c, 12);
                }
            }
        }
        file.Close();

        const size_t base = mesh.m_vPoints.size();
        const size_t nV = xyz.size() / 3;
        mesh.m_vPoints.resize(base + nV);
        for (size_t i = 0; i < nV; ++i) {
            CORVAPt& pt = mesh.m_vPoints[base + i];
            pt.x = xyz[3 * i];
            pt.y = xyz[3 * i + 1];
            pt.z = xyz[3 * i + 2];
            if (i < colours.size())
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

        std::vector<float> xyz;
        std::vector<float> rgb;   // three per vertex that has them
        size_t colouredVertices = 0;
        std::vector<int32_t> faces;
        LineReader lines(file);
        std::string_view raw;
        uint64_t lineCount = 0;
        while (lines.Next(raw)) {
            if (++lineCount % 200 == 0 && length > 0)
                SetProgress(static_cast<int>(lines.Position() * 1000 / length));
            const std::string_view line = Trim(raw);
            if (line.empty() || line[0] == '#')
                continue;
            const size_t blank = line.find(' ');
            if (blank == std::string_view::npos)
                continue;
            const std::string_view keyword = line.substr(0, blank);
            const std::string_view rest = Trim(line.substr(blank + 1));
            if (keyword.size() == 1 && (keyword[0] | 0x20) == 'v') {
                float f[6];
                const int k = ScanF(rest, "%f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
                if (k < 3)
                    return Fail(StrPrintf("Line %llu: a vertex needs three numbers",
                                          static_cast<unsigned long long>(lineCount)));
                if (!AllFinite(f, k == 6 ? 6 : 3))
                    return Fail(StrPrintf("Line %llu: a value is not a finite number",
                                          static_cast<unsigned long long>(lineCount)));
                if (xyz.size() / 3 >= static_cast<size_t>(INT32_MAX))
                    return Fail("The file holds more vertices than one mesh can hold");
                if (k == 6) {
                    // Colours count only when every vertex has them; keep them
                    // aligned with their vertex.
                    rgb.resize(xyz.size(), 0.0f);
                    rgb.insert(rgb.end(), f + 3, f + 6);
                    ++colouredVertices;
                }
                xyz.insert(xyz.end(), f, f + 3);
            } else if (keyword.size() == 1 && (keyword[0] | 0x20) == 'f') {
                int c[6];
                int a = 0, b = 0, d = 0;
                if (rest.find('/') == std::string_view::npos) {
                    if (ScanF(rest, "%d %d %d", &c[0], &c[1], &c[2]) != 3)
                        return Fail(StrPrintf("Line %llu: a face needs three vertex numbers",
                                              static_cast<unsigned long long>(lineCount)));
                    a = c[0], b = c[1], d = c[2];
                } else if (ScanF(rest, "%d//%d %d//%d %d//%d", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6 ||
                           ScanF(rest, "%d/%d %d/%d %d/%d", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6) {
                    a = c[0], b = c[2], d = c[4];
                } else {
                    return Fail(StrPrintf("Line %llu: face corners must be v, v//n or v/t",
                                          static_cast<unsigned long long>(lineCount)));
                }
                // Vertex numbers count from 1; negative ones count back from
                // the last vertex read so far; 0 names no vertex.
                const int64_t known = static_cast<int64_t>(xyz.size() / 3);
                for (int v : {a, b, d}) {
                    const int64_t index = v > 0 ? int64_t{v} - 1 : known + v;
                    if (v == 0 || index < 0)
                        return Fail(StrPrintf("Line %llu: vertex number %d does not exist",
                                              static_cast<unsigned long long>(lineCount), v));
                    faces.push_back(static_cast<int32_t>(index));
                }
                if (faces.size() / 3 > MaxTrianglesPerRead)
                    return Fail("The file holds more triangles than one mesh can hold");
            }
        }
        file.Close();

        const size_t nV = xyz.size() / 3;
        for (int32_t v : faces)
            if (static_cast<size_t>(v) >= nV)
                return Fail(StrPrintf("A face uses vertex %d of %zu", v + 1, nV));

        // Colours apply only when every vertex has them: values up to 1.01
        // are fractions of 255.
        std::vector<uint32_t> colours;
        if (nV > 0 && colouredVertices == nV) {
            bool fractions = true;
            for (float value : rgb)
                fractions &= !(value > 1.01f);
            colours.resize(nV);
            for (size_t i = 0; i < nV; ++i) {
                float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
                if (fractions) {
                    r *= 255.0f;
                    g *= 255.0f;
                    b *= 255.0f;
                }
                colours[i] = ColourByte(r) << 16 | ColourByte(g) << 8 | ColourByte(b);
            }
        }
        std::vector<float>().swap(rgb);

        // Merge vertices at equal positions; the merged vertices are numbered
        // in order of first use by the triangles, each a copy of the vertex
        // that first used position, and vertices no triangle uses are dropped.
        const int threads = orvena::objects::MeshLoopThreads(faces.size() / 3);
        std::vector<uint32_t> canonical;
        FindFirstEqualPositions(xyz.data(), nV, threads, canonical);
        std::vector<int32_t> newIndex(nV, -1);
        std::vector<uint32_t> sourceOfNew;
        for (int32_t& v : faces) {
            const uint32_t c = canonical[static_cast<size_t>(v)];
            if (newIndex[c] < 0) {
                newIndex[c] = static_cast<int32_t>(sourceOfNew.size());
                sourceOfNew.push_back(static_cast<uint32_t>(v));
            }
            v = newIndex[c];
        }
        std::vector<uint32_t>().swap(canonical);
        std::vector<int32_t>().swap(newIndex);

        const size_t base = mesh.m_vPoints.size();
        mesh.m_vPoints.resize(base + sourceOfNew.size());
        for (size_t k = 0; k < sourceOfNew.size(); ++k) {
            const size_t s = sourceOfNew[k];
            CORVAPt& pt = mesh.m_vPoints[base + k];
            pt.x = xyz[3 * s];
            pt.y = xyz[3 * s + 1];
            pt.z = xyz[3 * s + 2];
            if (!colours.empty())
                pt.colour = colours[s];
        }
        std::vector<float>().swap(xyz);
        const size_t triBase = mesh.m_vTriangles.size();
        mesh.m_vTriangles.resize(triBase + faces.size() / 3);
        for (size_t t = 0; t < faces.size() / 3; ++t) {
            CORVAMeshTri& tri = mesh.m_vTriangles[triBase + t];
            tri.i0 = static_cast<int32_t>(base) + faces[3 * t];
            tri.i1 = static_cast<int32_t>(base) + faces[3 * t + 1];
            tri.i2 = static_cast<int32_t>(base) + faces[3 * t + 2];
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
