// The mesh readers of the main road (STL, PLY, OBJ) and the import operations
// that turn a file into a document object.

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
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
#include "document/ReasonText.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

constexpr uint64_t STLHeaderSize = 84;
constexpr uint64_t STLRecordSize = 50;

constexpr const char* NoDocumentForMesh = ReasonNoop("There is no document to add the mesh to");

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
    return ImportObject<CObjTriMesh>(name,
                                     {.honourKeepOut = true,
                                      .englishNumbers = true,
                                      .noDocumentReason = NoDocumentForMesh},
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
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t n = ReadSTLCount(file);
    // Binary only when the length fits the count exactly; the header text is
    // not looked at, so a binary file whose header starts with "solid" stays
    // binary.
    if (file.Length() != STLHeaderSize + STLRecordSize * n) {
        file.Close();
        return ReadASCIISTL(path, mesh);
    }
    if (n == 0)
        return Fail(Reason("The STL file holds no triangles"));
    if (n > MaxTrianglesPerRead)
        return Fail(Reason("%llu triangles are more than one mesh can hold", static_cast<unsigned long long>(n)));

    return GuardedRead(
        [&]() -> int {
            orvena::platform::WaitCursor wait;
            SetStatus("Loading data...");
            const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;

            std::string error;
            if (!ReadWeldedBinarySTL(
                    file, n, mesh, [this](int p) { SetProgress(p); }, error))
                return Fail(error);
            file.Close();

            SetProgress(0);
            SetStatus("Processing...");
            FinishMesh(mesh, true);
            if (m_pMonitor)
                m_pMonitor->StopTimer(timer, "Mesh import");
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadASCIISTL(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();

    return GuardedRead(
        [&]() -> int {
            SetStatus(FormatLoadingStatus(path, length));
            // Room for length / 188 triangles, the size of one facet in ASCII.
            std::vector<float> corners;
            corners.reserve(static_cast<size_t>(length / 188) * 9);

            if (length == 0)
                return Fail(Reason("The file is empty"));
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
                    Fail(Reason("Line %llu: the loop holds %d vertices instead of 3",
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
                    return Fail(Reason("Not an STL file (binary data whose length does not fit the triangle count)"));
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
                    return Fail(
                        Reason("Line %llu: a vertex needs three numbers", static_cast<unsigned long long>(lineCount)));
                if (!AllFinite(p, 3))
                    return Fail(Reason("Line %llu: a coordinate is not a finite number",
                                       static_cast<unsigned long long>(lineCount)));
                if (corners.size() / 3 >= 3 * MaxTrianglesPerRead)
                    return Fail(Reason("The file holds more triangles than one mesh can hold"));
                corners.insert(corners.end(), p, p + 3);
                ++loopCorners;
            }
            if (!closeLoop())
                return ReadFailed;
            if (corners.size() < 9)
                return Fail(Reason("The file holds no triangle: not an STL file, or a solid without facets"));
            file.Close();
            AppendWeldedCorners(corners.data(), corners.size() / 3, mesh,
                                [&corners]() { std::vector<float>().swap(corners); });
            mesh.m_vPoints.shrink_to_fit();
            mesh.m_vTriangles.shrink_to_fit();

            SetProgress(0);
            SetStatus("Calculating normals...");
            FinishMesh(mesh, true);
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- PLY -------------------------------------------------------------------------------------------

namespace {

// A scalar type of a PLY property.
enum class PLYType : uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

bool PLYTypeFromName(std::string_view name, PLYType& type)
{
    static const struct {
        const char* a;
        const char* b;
        PLYType t;
    } names[] = {{"char", "int8", PLYType::Int8},        {"uchar", "uint8", PLYType::UInt8},
                 {"short", "int16", PLYType::Int16},     {"ushort", "uint16", PLYType::UInt16},
                 {"int", "int32", PLYType::Int32},       {"uint", "uint32", PLYType::UInt32},
                 {"float", "float32", PLYType::Float32}, {"double", "float64", PLYType::Float64}};
    for (const auto& n : names)
        if (name == n.a || name == n.b) {
            type = n.t;
            return true;
        }
    return false;
}

uint64_t PLYSize(PLYType t)
{
    switch (t) {
    case PLYType::Int8:
    case PLYType::UInt8:
        return 1;
    case PLYType::Int16:
    case PLYType::UInt16:
        return 2;
    case PLYType::Float64:
        return 8;
    default:
        return 4;
    }
}

// One value of the type at p, in the file's byte order.
double PLYValue(const uint8_t* p, PLYType t, bool bigEndian)
{
    uint8_t b[8];
    const size_t n = static_cast<size_t>(PLYSize(t));
    if (bigEndian)
        std::reverse_copy(p, p + n, b);
    else
        std::memcpy(b, p, n);
    switch (t) {
    case PLYType::Int8:
        return static_cast<int8_t>(b[0]);
    case PLYType::UInt8:
        return b[0];
    case PLYType::Int16: {
        int16_t v;
        std::memcpy(&v, b, 2);
        return v;
    }
    case PLYType::UInt16: {
        uint16_t v;
        std::memcpy(&v, b, 2);
        return v;
    }
    case PLYType::Int32: {
        int32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }
    case PLYType::UInt32: {
        uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }
    case PLYType::Float32: {
        float v;
        std::memcpy(&v, b, 4);
        return v;
    }
    case PLYType::Float64: {
        double v;
        std::memcpy(&v, b, 8);
        return v;
    }
    }
    return 0;
}

struct PLYProperty {
    std::string name;
    PLYType type = PLYType::Float32;   // the items' type for a list
    bool list = false;
    PLYType countType = PLYType::UInt8;
    uint64_t offset = 0;   // in a record of fixed size
};

struct PLYElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PLYProperty> properties;
    // Bytes of a binary record when no property is a list, else 0.
    uint64_t FixedSize() const
    {
        uint64_t size = 0;
        for (const PLYProperty& p : properties) {
            if (p.list)
                return 0;
            size += PLYSize(p.type);
        }
        return size;
    }
    int Find(std::string_view name) const
    {
        for (size_t i = 0; i < properties.size(); ++i)
            if (properties[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
};

// What a PLY header declares: the format and the elements with their
// properties, in file order.
struct PLYHeader {
    bool ascii = false;
    bool bigEndian = false;
    std::vector<PLYElement> elements;
    int vertexElement = -1;
    int faceElement = -1;
    // Vertex properties used: x, y, z and red, green, blue (-1: none).
    int x = -1, y = -1, z = -1, red = -1, green = -1, blue = -1;
    // Face properties used: the corner list and the face colour.
    int corners = -1, faceRed = -1, faceGreen = -1, faceBlue = -1;
    bool VertexColours() const { return red >= 0 && green >= 0 && blue >= 0; }
    bool FaceColours() const { return faceRed >= 0 && faceGreen >= 0 && faceBlue >= 0; }
};

std::vector<std::string_view> Words(std::string_view s)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        const size_t start = i;
        while (i < s.size() && !IsSpace(s[i]))
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

int FindColour(const PLYElement& e, const char* plain, const char* diffuse)
{
    const int k = e.Find(plain);
    return k >= 0 ? k : e.Find(diffuse);
}

// One header line, in lower case; false, with the reason, for a line that
// declares something the reader cannot size.
bool ParsePLYHeaderLine(const std::string& lc, uint64_t lineNo, PLYHeader& h, std::string& error)
{
    const std::vector<std::string_view> w = Words(lc);
    if (w.empty() || w[0] == "comment" || w[0] == "obj_info")
        return true;
    if (w[0] == "format" && w.size() >= 2) {
        h.ascii = w[1] == "ascii";
        h.bigEndian = w[1] == "binary_big_endian";
        if (!h.ascii && !h.bigEndian && w[1] != "binary_little_endian") {
            error = Reason("Line %llu: unknown PLY format \"%s\"", static_cast<unsigned long long>(lineNo),
                           std::string(w[1]).c_str());
            return false;
        }
        return true;
    }
    if (w[0] == "element" && w.size() >= 3) {
        PLYElement e;
        e.name = std::string(w[1]);
        long long count = -1;
        const char* p = w[2].data();
        const char* end = p + w[2].size();
        float f = 0;
        // A negative count declares no records.
        if (ScanFloat(p, end, f) && p == end && f == std::floor(f))
            count = f < 0 ? 0 : static_cast<long long>(f);
        if (count < 0) {
            error = Reason("Line %llu: the element count is not a number", static_cast<unsigned long long>(lineNo));
            return false;
        }
        e.count = static_cast<uint64_t>(count);
        h.elements.push_back(std::move(e));
        return true;
    }
    if (w[0] == "property") {
        if (h.elements.empty()) {
            error = Reason("Line %llu: a property before any element", static_cast<unsigned long long>(lineNo));
            return false;
        }
        PLYProperty prop;
        bool ok;
        if (w.size() >= 5 && w[1] == "list") {
            prop.list = true;
            ok = PLYTypeFromName(w[2], prop.countType) && PLYTypeFromName(w[3], prop.type);
            prop.name = std::string(w[4]);
        } else {
            ok = w.size() >= 3 && PLYTypeFromName(w[1], prop.type);
            prop.name = w.size() >= 3 ? std::string(w[2]) : std::string();
        }
        if (!ok) {
            error = Reason("Line %llu: a property of unknown type", static_cast<unsigned long long>(lineNo));
            return false;
        }
        h.elements.back().properties.push_back(std::move(prop));
    }
    return true;
}

// The header from the "ply" line up to "end_header"; false, with the reason,
// for a file that is not PLY, declares no vertices or no faces, or lacks a
// property the reader needs.
bool ReadPLYHeader(LineReader& lines, PLYHeader& h, std::string& error)
{
    std::string_view line;
    if (!lines.Next(line) || ToLower(Trim(line)) != "ply") {
        error = Reason("Not a PLY file");
        return false;
    }
    uint64_t lineNo = 1;
    bool ended = false;
    while (lines.Next(line)) {
        ++lineNo;
        const std::string lc = ToLower(Trim(line));
        if (lc == "end_header") {
            ended = true;
            break;
        }
        if (!ParsePLYHeaderLine(lc, lineNo, h, error))
            return false;
    }
    for (size_t i = 0; i < h.elements.size(); ++i) {
        if (h.elements[i].name == "vertex" && h.vertexElement < 0)
            h.vertexElement = static_cast<int>(i);
        if (h.elements[i].name == "face" && h.faceElement < 0)
            h.faceElement = static_cast<int>(i);
    }
    if (h.vertexElement < 0 || h.faceElement < 0 || h.elements[h.vertexElement].count < 1 ||
        h.elements[h.faceElement].count < 1) {
        error = Reason("The PLY file has no vertices or no faces");
        return false;
    }
    if (!ended) {
        error = Reason("The PLY header has no end_header line");
        return false;
    }
    PLYElement& v = h.elements[h.vertexElement];
    h.x = v.Find("x"), h.y = v.Find("y"), h.z = v.Find("z");
    std::string missing;
    for (auto [k, name] : {std::pair{h.x, "x"}, std::pair{h.y, "y"}, std::pair{h.z, "z"}})
        if (k < 0 || v.properties[k].list)
            missing += missing.empty() ? name : std::string(", ") + name;
    if (!missing.empty()) {
        error = Reason("The PLY vertices have no %s property", missing.c_str());
        return false;
    }
    h.red = FindColour(v, "red", "diffuse_red");
    h.green = FindColour(v, "green", "diffuse_green");
    h.blue = FindColour(v, "blue", "diffuse_blue");
    const PLYElement& f = h.elements[h.faceElement];
    h.corners = f.Find("vertex_indices");
    if (h.corners < 0)
        h.corners = f.Find("vertex_index");
    if (h.corners < 0 || !f.properties[h.corners].list) {
        error = Reason("The PLY faces have no vertex_indices list");
        return false;
    }
    h.faceRed = FindColour(f, "red", "diffuse_red");
    h.faceGreen = FindColour(f, "green", "diffuse_green");
    h.faceBlue = FindColour(f, "blue", "diffuse_blue");
    for (PLYElement& e : h.elements) {
        uint64_t offset = 0;
        for (PLYProperty& p : e.properties) {
            p.offset = offset;
            offset += PLYSize(p.type);
        }
    }
    return true;
}

uint32_t PLYColourByte(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu; }

// The body, read whole before the mesh changes: positions, a colour per
// vertex, three vertex indices per triangle (faces of more corners as fans).
struct PLYBody {
    std::vector<std::array<float, 3>> xyz;
    std::vector<uint32_t> colours;
    std::vector<std::array<int32_t, 3>> faces;
    bool coloured = false;
};

// The corners of one face as a fan; false, with the reason, for fewer than
// three corners or a vertex that does not exist.
bool AppendPLYFan(const int64_t* c, size_t n, uint64_t face, int64_t nVertices, PLYBody& body, std::string& error)
{
    if (n < 3) {
        error = Reason("Face %llu has fewer than three corners", static_cast<unsigned long long>(face));
        return false;
    }
    for (size_t k = 0; k < n; ++k)
        if (c[k] < 0 || c[k] >= nVertices) {
            error = Reason("Face %llu uses vertex %lld, which does not exist", static_cast<unsigned long long>(face),
                           static_cast<long long>(c[k]));
            return false;
        }
    if (body.faces.size() + (n - 2) > MaxTrianglesPerRead) {
        error = Reason("The file holds more triangles than one mesh can hold");
        return false;
    }
    for (size_t k = 1; k + 1 < n; ++k)
        body.faces.push_back({static_cast<int32_t>(c[0]), static_cast<int32_t>(c[k]), static_cast<int32_t>(c[k + 1])});
    return true;
}

// Per-face colours go to the face's corners (the last face wins).
void ColourFaceCorners(const int64_t* c, size_t n, uint32_t colour, PLYBody& body)
{
    for (size_t k = 0; k < n; ++k)
        body.colours[static_cast<size_t>(c[k])] = colour;
}

// ---- ASCII body

bool IsIntegerType(PLYType t) { return t != PLYType::Float32 && t != PLYType::Float64; }

// One number of the type; integers are read as integers, so that indices
// keep every digit.
bool ScanPLYNumber(const char*& p, const char* end, PLYType type, double& value)
{
    if (IsIntegerType(type)) {
        int v = 0;
        if (!ScanInt(p, end, v))
            return false;
        value = v;
        return true;
    }
    float f = 0;
    if (!ScanFloat(p, end, f))
        return false;
    value = f;
    return true;
}

// The values of one text line, as the element's properties ask; false when
// the line does not hold them.
bool ScanPLYTextRecord(std::string_view line, const PLYElement& e, std::vector<double>& scalars,
                       std::vector<int64_t>& corners, int cornerProperty)
{
    const char* p = line.data();
    const char* end = p + line.size();
    if (scalars.size() != e.properties.size())
        scalars.resize(e.properties.size());
    for (size_t k = 0; k < e.properties.size(); ++k) {
        const PLYProperty& prop = e.properties[k];
        if (!prop.list) {
            if (!ScanPLYNumber(p, end, prop.type, scalars[k]))
                return false;
            continue;
        }
        int n = 0;
        if (!ScanInt(p, end, n) || n < 0)
            return false;
        const bool wanted = static_cast<int>(k) == cornerProperty;
        if (wanted)
            corners.clear();
        for (int i = 0; i < n; ++i) {
            double item = 0;
            if (!ScanPLYNumber(p, end, prop.type, item))
                return false;
            if (wanted)
                corners.push_back(static_cast<int64_t>(item));
        }
    }
    return true;
}

bool ReadPLYTextBody(LineReader& lines, uint64_t headerLines, const PLYHeader& h, uint64_t bytesLeft, PLYBody& body,
                     std::string& error)
{
    uint64_t total = 0;
    for (const PLYElement& e : h.elements)
        total += e.count;
    // Each record is a line of at least one byte.
    if (total > bytesLeft + 1) {
        error = Reason("The PLY file is shorter than its element counts");
        return false;
    }
    const bool vertexColours = h.VertexColours();
    const bool faceColours = h.FaceColours();
    body.coloured = vertexColours || faceColours;
    std::vector<double> scalars;
    std::vector<int64_t> corners;
    uint64_t lineNo = headerLines;
    std::string_view line;
    for (size_t ei = 0; ei < h.elements.size(); ++ei) {
        const PLYElement& e = h.elements[ei];
        const bool isVertex = static_cast<int>(ei) == h.vertexElement;
        const bool isFace = static_cast<int>(ei) == h.faceElement;
        if (isVertex) {
            body.xyz.reserve(static_cast<size_t>(e.count));
            body.colours.reserve(static_cast<size_t>(e.count));
        }
        if (isFace)
            body.faces.reserve(static_cast<size_t>(e.count));
        for (uint64_t i = 0; i < e.count; ++i) {
            if (!lines.Next(line)) {
                error = isVertex ? Reason("The PLY file ends before its last vertex")
                                 : (isFace ? Reason("The PLY file ends before its last face")
                                           : Reason("The PLY file ends before its last %s", e.name.c_str()));
                return false;
            }
            ++lineNo;
            if (!isVertex && !isFace)
                continue;
            if (!ScanPLYTextRecord(line, e, scalars, corners, isFace ? h.corners : -1)) {
                error = isVertex ? Reason("Line %llu: the vertex does not hold its properties",
                                          static_cast<unsigned long long>(lineNo))
                                 : Reason("Line %llu: the face does not hold its properties",
                                          static_cast<unsigned long long>(lineNo));
                return false;
            }
            if (isVertex) {
                const float p[3] = {static_cast<float>(scalars[h.x]), static_cast<float>(scalars[h.y]),
                                    static_cast<float>(scalars[h.z])};
                if (!AllFinite(p, 3)) {
                    error = Reason("Line %llu: a vertex coordinate is not a finite number",
                                   static_cast<unsigned long long>(lineNo));
                    return false;
                }
                body.xyz.push_back({p[0], p[1], p[2]});
                body.colours.push_back(vertexColours
                                           ? PLYColourByte(scalars[h.red]) << 16 |
                                                 PLYColourByte(scalars[h.green]) << 8 | PLYColourByte(scalars[h.blue])
                                           : CORVAPt::DefaultColour);
            } else {
                if (static_cast<int>(ei) < h.vertexElement) {
                    error = Reason("The PLY faces come before the vertices");
                    return false;
                }
                if (!AppendPLYFan(corners.data(), corners.size(), i, static_cast<int64_t>(body.xyz.size()), body,
                                  error)) {
                    error = Reason("Line %llu: ", static_cast<unsigned long long>(lineNo)) + error;
                    return false;
                }
                if (faceColours)
                    ColourFaceCorners(corners.data(), corners.size(),
                                      PLYColourByte(scalars[h.faceRed]) << 16 |
                                          PLYColourByte(scalars[h.faceGreen]) << 8 | PLYColourByte(scalars[h.faceBlue]),
                                      body);
            }
        }
    }
    return true;
}

void AppendPLYBody(const PLYBody& body, CObjTriMesh& mesh)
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

// ---- binary body

constexpr int VertexNotFinite = 1;

// A fixed-size vertex record; the common layout (little-endian float x, y, z
// first) is copied straight.
int DecodePLYVertex(const uint8_t* p, const PLYHeader& h, const PLYElement& e, bool plainXYZ, CORVAPt& pt)
{
    float v[3];
    if (plainXYZ) {
        std::memcpy(v, p, 12);
    } else {
        const int k[3] = {h.x, h.y, h.z};
        for (int i = 0; i < 3; ++i)
            v[i] = static_cast<float>(PLYValue(p + e.properties[k[i]].offset, e.properties[k[i]].type, h.bigEndian));
    }
    if (!AllFinite(v, 3))
        return VertexNotFinite;
    pt.x = v[0];
    pt.y = v[1];
    pt.z = v[2];
    if (h.VertexColours()) {
        auto c = [&](int k) {
            return PLYColourByte(PLYValue(p + e.properties[k].offset, e.properties[k].type, h.bigEndian));
        };
        pt.colour = c(h.red) << 16 | c(h.green) << 8 | c(h.blue);
    }
    return 0;
}

// Skips or reads one binary record of an element with lists, sequentially.
// `corners` receives the corner list when cornerProperty names one, `values`
// the scalars.
bool ReadPLYBinaryRecord(SequentialReader& in, const PLYElement& e, bool bigEndian, int cornerProperty,
                         std::vector<int64_t>& corners, std::vector<double>& values)
{
    values.assign(e.properties.size(), 0.0);
    for (size_t k = 0; k < e.properties.size(); ++k) {
        const PLYProperty& prop = e.properties[k];
        const uint64_t size = PLYSize(prop.list ? prop.countType : prop.type);
        const uint8_t* p = in.Take(static_cast<size_t>(size));
        if (!p)
            return false;
        const double first = PLYValue(p, prop.list ? prop.countType : prop.type, bigEndian);
        if (!prop.list) {
            values[k] = first;
            continue;
        }
        if (!(first >= 0) || first > 1e6)
            return false;
        const size_t n = static_cast<size_t>(first);
        const uint64_t itemSize = PLYSize(prop.type);
        if (static_cast<int>(k) == cornerProperty)
            corners.clear();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* q = in.Take(static_cast<size_t>(itemSize));
            if (!q)
                return false;
            if (static_cast<int>(k) == cornerProperty)
                corners.push_back(static_cast<int64_t>(PLYValue(q, prop.type, bigEndian)));
        }
    }
    return true;
}

// A binary body: the vertices are decoded in parallel blocks straight into
// the mesh; the faces (lists) are read in order into the body's face list.
// A failure takes the mesh back to its sizes before the read.
bool ReadPLYBinaryBody(const InputFile& file, uint64_t bodyStart, uint64_t bytesLeft, const PLYHeader& h,
                       CObjTriMesh& mesh, bool& coloured, std::string& error)
{
    const size_t base = mesh.m_vPoints.size();
    const size_t triBase = mesh.m_vTriangles.size();
    auto undo = [&]() {
        mesh.m_vPoints.resize(base);
        mesh.m_vTriangles.resize(triBase);
    };
    const PLYElement& ve = h.elements[h.vertexElement];
    const uint64_t vertexStride = ve.FixedSize();
    if (vertexStride == 0) {
        error = Reason("PLY vertices with list properties are not supported");
        return false;
    }
    if (h.faceElement < h.vertexElement) {
        error = Reason("The PLY faces come before the vertices");
        return false;
    }
    // Elements before the vertices are skipped; each needs its fixed size.
    uint64_t vertexStart = bodyStart;
    for (int ei = 0; ei < h.vertexElement; ++ei) {
        const uint64_t size = h.elements[ei].FixedSize();
        if (size == 0) {
            error = Reason("The PLY element %s before the vertices has a list property", h.elements[ei].name.c_str());
            return false;
        }
        vertexStart += size * h.elements[ei].count;
    }
    const uint64_t nVertices = ve.count;
    const PLYElement& fe = h.elements[h.faceElement];
    if (vertexStart - bodyStart + vertexStride * nVertices + fe.count > bytesLeft ||
        nVertices > static_cast<uint64_t>(INT32_MAX)) {
        error = Reason("The PLY file is shorter than its element counts");
        return false;
    }
    coloured = h.VertexColours() || h.FaceColours();
    const bool plainXYZ = !h.bigEndian && h.x == 0 && h.y == 1 && h.z == 2 &&
                          ve.properties[0].type == PLYType::Float32 && ve.properties[1].type == PLYType::Float32 &&
                          ve.properties[2].type == PLYType::Float32;

    GrowAdvised(mesh.m_vPoints, base + static_cast<size_t>(nVertices));
    CORVAPt* points = mesh.m_vPoints.data() + base;
    const RecordFailure vertexFailure = DecodeRecords(file, vertexStart, nVertices, vertexStride,
                                                      [&, points](const uint8_t* p, uint64_t i) {
                                                          return DecodePLYVertex(p, h, ve, plainXYZ, points[i]);
                                                      });
    if (vertexFailure.code != 0) {
        undo();
        if (vertexFailure.code < 0)
            error = Reason("The PLY file ends before its last vertex");
        else
            error = Reason("Vertex %llu has a coordinate that is not a finite number",
                           static_cast<unsigned long long>(vertexFailure.index));
        return false;
    }

    // Elements between the vertices and the faces.
    SequentialReader in(file, vertexStart + vertexStride * nVertices);
    std::vector<int64_t> corners;
    std::vector<double> values;
    for (int ei = h.vertexElement + 1; ei < h.faceElement; ++ei)
        for (uint64_t i = 0; i < h.elements[ei].count; ++i)
            if (!ReadPLYBinaryRecord(in, h.elements[ei], h.bigEndian, -1, corners, values)) {
                undo();
                error = Reason("The PLY file ends inside its %s element", h.elements[ei].name.c_str());
                return false;
            }

    // The common case: faces of the corner list and fixed-size scalars, all
    // triangles, decoded in parallel blocks at a fixed stride. The first
    // face that is not a triangle sends the faces to the sequential reader.
    if (h.faceElement == h.vertexElement + 1 && !h.FaceColours() && fe.count <= MaxTrianglesPerRead) {
        const PLYProperty& list = fe.properties[h.corners];
        uint64_t stride = 0, cornerOffset = 0;
        bool fixed = true;
        for (size_t k = 0; k < fe.properties.size(); ++k) {
            const PLYProperty& prop = fe.properties[k];
            if (static_cast<int>(k) == h.corners) {
                cornerOffset = stride;
                stride += PLYSize(prop.countType) + 3 * PLYSize(prop.type);
            } else if (prop.list) {
                fixed = false;
            } else {
                stride += PLYSize(prop.type);
            }
        }
        if (fixed) {
            constexpr int NotTriangle = 1, VertexMissing = 2;
            GrowAdvised(mesh.m_vTriangles, triBase + static_cast<size_t>(fe.count));
            CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
            const int32_t offset = static_cast<int32_t>(base);
            const uint64_t countSize = PLYSize(list.countType), itemSize = PLYSize(list.type);
            const bool plainIndices = !h.bigEndian && list.type == PLYType::Int32;
            const int64_t limit = static_cast<int64_t>(nVertices);
            const RecordFailure failure =
                DecodeRecords(file, vertexStart + vertexStride * nVertices, fe.count, stride,
                              [&](const uint8_t* p, uint64_t i) {
                                  const uint8_t* q = p + cornerOffset;
                                  const bool three = countSize == 1 ? q[0] == 3
                                                                    : PLYValue(q, list.countType, h.bigEndian) == 3.0;
                                  if (!three)
                                      return NotTriangle;
                                  int64_t c[3];
                                  if (plainIndices) {
                                      int32_t v[3];
                                      std::memcpy(v, q + countSize, 12);
                                      c[0] = v[0], c[1] = v[1], c[2] = v[2];
                                  } else {
                                      for (int k = 0; k < 3; ++k)
                                          c[k] = static_cast<int64_t>(
                                              PLYValue(q + countSize + k * itemSize, list.type, h.bigEndian));
                                  }
                                  for (int64_t v : c)
                                      if (v < 0 || v >= limit)
                                          return VertexMissing;
                                  tris[i].i0 = offset + static_cast<int32_t>(c[0]);
                                  tris[i].i1 = offset + static_cast<int32_t>(c[1]);
                                  tris[i].i2 = offset + static_cast<int32_t>(c[2]);
                                  return 0;
                              });
            if (failure.code == 0)
                return true;
            mesh.m_vTriangles.resize(triBase);
            // A face that is not a triangle, or one cut short or naming a
            // missing vertex: the sequential reader reads the faces and names
            // the fault.
        }
    }

    PLYBody body;
    body.faces.reserve(static_cast<size_t>(std::min<uint64_t>(fe.count, bytesLeft / 4)));
    std::vector<uint32_t> faceColours;
    if (h.FaceColours()) {
        body.colours.resize(static_cast<size_t>(nVertices));
        for (size_t i = 0; i < nVertices; ++i)
            body.colours[i] = points[i].colour;
    }
    for (uint64_t i = 0; i < fe.count; ++i) {
        if (!ReadPLYBinaryRecord(in, fe, h.bigEndian, h.corners, corners, values)) {
            undo();
            error = Reason("The PLY file ends before its last face");
            return false;
        }
        if (!AppendPLYFan(corners.data(), corners.size(), i, static_cast<int64_t>(nVertices), body, error)) {
            undo();
            return false;
        }
        if (h.FaceColours())
            ColourFaceCorners(corners.data(), corners.size(),
                              PLYColourByte(values[h.faceRed]) << 16 | PLYColourByte(values[h.faceGreen]) << 8 |
                                  PLYColourByte(values[h.faceBlue]),
                              body);
    }
    if (h.FaceColours()) {
        points = mesh.m_vPoints.data() + base;
        for (size_t i = 0; i < nVertices; ++i)
            points[i].colour = body.colours[i];
    }
    const size_t nT = body.faces.size();
    GrowAdvised(mesh.m_vTriangles, triBase + nT);
    CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
    const int32_t offset = static_cast<int32_t>(base);
    for (size_t t = 0; t < nT; ++t) {
        tris[t].i0 = offset + body.faces[t][0];
        tris[t].i1 = offset + body.faces[t][1];
        tris[t].i2 = offset + body.faces[t][2];
    }
    return true;
}

}   // namespace

int CORVAImportData::ReadPLY(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));

    return GuardedRead(
        [&]() -> int {
            orvena::platform::WaitCursor wait;
            SetStatus("Loading data...");
            LineReader lines(file);
            PLYHeader header;
            std::string error;
            if (!ReadPLYHeader(lines, header, error))
                return Fail(error);
            const uint64_t bodyStart = lines.Position();
            const uint64_t bytesLeft = file.Length() - std::min(file.Length(), bodyStart);
            bool coloured = false;
            if (header.ascii) {
                // Line numbers count the header's lines too.
                LineReader counted(file);
                std::string_view skip;
                uint64_t headerLines = 0;
                while (counted.Position() < bodyStart && counted.Next(skip))
                    ++headerLines;
                PLYBody body;
                if (!ReadPLYTextBody(counted, headerLines, header, bytesLeft, body, error))
                    return Fail(error);
                file.Close();
                AppendPLYBody(body, mesh);
                coloured = body.coloured;
            } else {
                if (!ReadPLYBinaryBody(file, bodyStart, bytesLeft, header, mesh, coloured, error))
                    return Fail(error);
                file.Close();
            }

            SetStatus("Calculating normals...");
            FinishMesh(mesh, false);
            // Marked as drawn with its vertex colours only when colours were read.
            if (coloured)
                mesh.m_bVertexColors = 1;
            SetStatus("Ready");
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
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
        uint64_t line;    // within the chunk, from 1
        size_t corner;    // position in corners
        int64_t offset;   // chunk vertices before the face + the negative number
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
        return ReasonNoop("a vertex needs three numbers");
    if (!AllFinite(f, k == 6 ? 6 : 3))
        return ReasonNoop("a value is not a finite number");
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
            return ReasonNoop("vertex number 0 does not exist");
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
        return ReasonNoop("a face needs three vertex numbers");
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
    const size_t parts =
        static_cast<size_t>(std::clamp<uint64_t>(length >> 20, 1, static_cast<uint64_t>(4 * std::max(threads, 1))));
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
        error = Reason("Line %llu: %s", static_cast<unsigned long long>(errorLine), ReasonText(what.c_str()).c_str());
        return false;
    }
    vertices = static_cast<size_t>(vertexBase);
    if (vertices > static_cast<size_t>(INT32_MAX)) {
        error = Reason("The file holds more vertices than one mesh can hold");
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
        error = Reason("The file holds more triangles than one mesh can hold");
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
                error = Reason("A face uses vertex %d of %zu", g.faces[i] + 1, nV);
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
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();

    return GuardedRead(
        [&]() -> int {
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
            if (!CountOBJVertices(chunks, geometry.vertices, error) ||
                !JoinOBJStretches(chunks, threads, geometry, error))
                return Fail(error);
            chunks.clear();
            if (geometry.corners == 0)
                return Fail(Reason("The file holds no faces: not a mesh in OBJ form"));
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
        },
        [this](const std::string& reason) { return Fail(reason); });
}
