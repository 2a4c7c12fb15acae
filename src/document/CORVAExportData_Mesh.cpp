// Mesh writers: binary and ASCII STL, OFF, the raw binary meshes, PLY and OBJ.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/CORVAFile.h"
#include "core/CORVAString.h"
#include "document/CORVAExportData.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// The maker's web address: exactly 22 characters, then blanks to byte 79.
constexpr char STLMakerAddress[] = "https://www.orvena.com";
// sizeof counts the closing zero, so 1 is taken off; WriteBinarySTL copies the same length, which
// keeps that zero out of the header.
static_assert(sizeof(STLMakerAddress) - 1 == 22);
// One triangle takes 12 bytes of normal, 3 x 12 bytes of corners and a 2-byte attribute field: 12
// + 36 + 2 = 50. The fixed offsets in WriteBinarySTL depend on this sum.
constexpr size_t STLRecordSize = 50;

// The STL writers look points up by corner index without a further check, so this has to pass
// first. A mesh without triangles passes even if it has no points; with no points, any triangle
// fails.
bool CornersValid(const CObjTriMesh& mesh)
{
    const int64_t nP = static_cast<int64_t>(mesh.m_vPoints.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= nP || t.i1 >= nP || t.i2 >= nP)
            return false;
    return true;
}

// Copies bytes instead of storing floats because the target need not be aligned: the second STL
// record starts at byte 50, which is no multiple of 4. The bytes keep the machine's own order, so
// the little-endian formats rely on a little-endian processor.
void PutFloats(uint8_t* out, float a, float b, float c)
{
    const float v[3] = {a, b, c};
    std::memcpy(out, v, 12);
}

// Progress of the STL writers: before triangles 200, 401, 602, ... (every
// 201st from 0), t x 1000 / n per mille.
inline bool IsSTLProgressStep(int64_t t) { return t % 201 == 200; }

// Adds no blank before or after the three numbers, so a caller that puts two groups on one line
// has to add the separator itself.
void AppendShortest3(std::string& s, float x, float y, float z)
{
    AppendShortest(s, x);
    s += ' ';
    AppendShortest(s, y);
    s += ' ';
    AppendShortest(s, z);
}

// Per triangle the prefix and its three corner indices plus `base`, one
// line each, the text handed to the file in chunks.
void AppendTriangleLines(AtomicFileWriter& out, std::string& text, const CObjTriMesh& mesh, const char* prefix,
                         int64_t base)
{
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        text += prefix;
        // The sum is formed in 64 bits, so adding the base to the largest 32-bit index cannot
        // overflow. With base 1 and prefix "f ", the corners 0, 1, 2 give "f 1 2 3".
        AppendInt(text, int64_t{t.i0} + base);
        text += ' ';
        AppendInt(text, int64_t{t.i1} + base);
        text += ' ';
        AppendInt(text, int64_t{t.i2} + base);
        text += "\r\n";
        // Text may remain in the string after the last triangle; the caller has to append it to
        // the file before committing.
        FlushFullText(out, text);
    }
}

// The smallest fraction that a reader multiplying by 255 in single
// precision and truncating turns back into the byte.
float ColourFraction(uint32_t byte)
{
    // The division rounds, so multiplying back can land just below the byte, and truncation would
    // then lose a whole step. The first loop moves up until the product reaches the byte.
    const float target = static_cast<float>(byte);
    float v = target / 255.0f;
    while (v * 255.0f < target)
        v = std::nextafter(v, 2.0f);
    // Now the value moves down as long as its lower neighbour still reaches the byte, which makes
    // it the smallest one that works. Byte 0 stays at 0 because of the first condition, and byte
    // 255 gives 1.0.
    while (v > 0.0f && std::nextafter(v, 0.0f) * 255.0f >= target)
        v = std::nextafter(v, 0.0f);
    return v;
}

}   // namespace

// Common start of the STL, OFF, PLY and OBJ writers; they go on only after true. The corners are
// checked before the file is opened, so an invalid mesh is refused without touching the disk.
bool CORVAExportData::BeginMeshWrite(AtomicFileWriter& out, const std::string& path, const CObjTriMesh& mesh)
{
    m_strLastError.clear();
    if (!CornersValid(mesh)) {
        Fail(Reason("The mesh has a corner index outside its points"));
        return false;
    }
    if (!out.Open(path)) {
        Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
        return false;
    }
    return true;
}

// The file is 80 bytes of header, a 4-byte count and 50 bytes per triangle, so 12 triangles take
// 80 + 4 + 600 = 684 bytes.
int CORVAExportData::WriteBinarySTL(const std::string& path, CObjTriMesh& mesh)
{
    AtomicFileWriter out;
    if (!BeginMeshWrite(out, path, mesh))
        return WriteFailed;

    orvena::platform::WaitCursor wait;
    SetStatus("Storing data...");
    char header[80];
    // The whole header is blanked first, since the address covers only 22 of its 80 bytes and the
    // other 58 would otherwise be uninitialised memory.
    std::memset(header, ' ', sizeof header);
    std::memcpy(header, STLMakerAddress, sizeof(STLMakerAddress) - 1);
    out.Write(header, sizeof header);
    const int64_t n = static_cast<int64_t>(mesh.m_vTriangles.size());
    out.WriteUInt32(static_cast<uint32_t>(n));

    // Records are assembled in blocks by all threads, then written in order.
    constexpr int64_t Block = int64_t{1} << 18;
    // One buffer serves every block. It holds at most 262144 records, about 13 MB, and fewer for a
    // small mesh; for an empty mesh it is empty and the loop below never runs, so nothing is
    // divided by n = 0.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(n, Block)) * STLRecordSize);
    const CORVAMeshTri* tris = mesh.m_vTriangles.data();
    const CORVAPt* pts = mesh.m_vPoints.data();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    for (int64_t first = 0; first < n && !out.Failed(); first += Block) {
        const int64_t count = std::min(Block, n - first);
        // Progress for the whole block is reported here, ahead of the parallel loop, so that
        // SetProgress is called by the calling thread alone. With n = 1000, triangle 200 reports
        // 200 per mille.
        for (int64_t t = first; t < first + count; ++t)
            if (IsSTLProgressStep(t))
                SetProgress(static_cast<int>(t * 1000 / n));
        uint8_t* base = buffer.data();
#pragma omp parallel for schedule(static) num_threads(threads)
        // Each pass fills only its own 50-byte slot and merely reads the mesh, so the threads need
        // no lock and the triangle order stays the same however many threads run.
        for (int64_t i = 0; i < count; ++i) {
            const CORVAMeshTri& t = tris[first + i];
            uint8_t* r = base + STLRecordSize * static_cast<size_t>(i);
            PutFloats(r, t.nx, t.ny, t.nz);
            const CORVAPt& a = pts[t.i0];
            const CORVAPt& b = pts[t.i1];
            const CORVAPt& c = pts[t.i2];
            PutFloats(r + 12, a.x, a.y, a.z);
            PutFloats(r + 24, b.x, b.y, b.z);
            PutFloats(r + 36, c.x, c.y, c.z);
            // The attribute field is set explicitly because the buffer is reused and each record
            // has to be complete.
            r[48] = r[49] = 0;
        }
        // The last block is usually shorter than the buffer, so the length comes from count and
        // not from the buffer's size; otherwise records of the previous block would follow the
        // last triangle.
        out.Write(buffer.data(), static_cast<size_t>(count) * STLRecordSize);
    }
    SetProgress(0);
    return CommitWrite(out, path);
}

// Works on one thread, since the length of a facet's text varies and its place in the file is not
// known beforehand as it is in the binary form.
int CORVAExportData::WriteAsciiSTL(const std::string& path, CObjTriMesh& mesh)
{
    AtomicFileWriter out;
    if (!BeginMeshWrite(out, path, mesh))
        return WriteFailed;

    orvena::platform::WaitCursor wait;
    SetStatus("Storing data...");
    const std::string title = NameWithoutExtension(path);
    std::string text = "solid " + title + "\r\n";
    const int64_t n = static_cast<int64_t>(mesh.m_vTriangles.size());
    for (int64_t t = 0; t < n && !out.Failed(); ++t) {
        if (IsSTLProgressStep(t))
            SetProgress(static_cast<int>(t * 1000 / n));
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        float corners[3][3];
        for (int k = 0; k < 3; ++k) {
            // Corner(k) is used as an index without a check here; BeginMeshWrite has already
            // refused meshes with corners out of range.
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            corners[k][0] = p.x, corners[k][1] = p.y, corners[k][2] = p.z;
        }
        AppendSTLFacet(text, normal, corners[0], corners[1], corners[2]);
        FlushFullText(out, text);
    }
    // The closing line repeats the name from the "solid" line, so both are built from the same
    // title. It is added even for a mesh without triangles, which gives a file of just these two
    // lines.
    text += "endsolid " + title + "\r\n";
    out.Append(text);
    SetProgress(0);
    return CommitWrite(out, path);
}

int CORVAExportData::WriteOFF(const std::string& path, CObjTriMesh& mesh)
{
    AtomicFileWriter out;
    if (!BeginMeshWrite(out, path, mesh))
        return WriteFailed;
    orvena::platform::WaitCursor wait;
    SetStatus("Saving mesh as off file...");
    std::string text = "OFF\r\n";
    // The counts line holds points, faces and edges, with the edge count written as 0: a
    // tetrahedron gives "4 4 0".
    AppendInt(text, mesh.GetNumPoints());
    text += ' ';
    AppendInt(text, mesh.GetNumTriangles());
    text += " 0\r\n";
    AppendPointLines(out, text, mesh.m_vPoints);
    // The prefix is the number of corners that OFF expects before each face's indices, which count
    // from 0. The same string goes on from the point lines, so their unflushed rest stays in front
    // of the faces.
    AppendTriangleLines(out, text, mesh, "3 ", 0);
    out.Append(text);
    return CommitWrite(out, path);
}

namespace {

// The raw binary mesh: counts, positions (with normals when asked), then the
// triangles (each preceded by its normal when asked).
void WriteRawMesh(AtomicFileWriter& out, const CObjTriMesh& mesh, bool withNormals)
{
    // The size follows from the two counts and the flag: 4 points and 4 triangles take 8 + 48 + 48
    // = 104 bytes without normals and 8 + 96 + 96 = 200 with them. Nothing in the file records the
    // flag, so a reader has to know which form it has.
    out.WriteInt32(mesh.GetNumPoints());
    out.WriteInt32(mesh.GetNumTriangles());
    std::vector<float> block;
    block.reserve(6 * 16384);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        block.insert(block.end(), {p.x, p.y, p.z});
        if (withNormals)
            block.insert(block.end(), {p.nx, p.ny, p.nz});
        // The limit counts floats here, but bytes for the triangles below. It is a multiple of
        // both 3 and 6, so whole points fill the block exactly in either form.
        FlushFullBlock(out, block, 6 * 16384);
    }
    // The rest of the points has to go out before the first triangle, because the triangles are
    // collected in a separate buffer.
    out.Write(block.data(), block.size() * sizeof(float));
    std::vector<uint8_t> tris;
    tris.reserve(24 * 16384);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        uint8_t rec[24];
        size_t at = 0;
        // The normal moves the indices from offset 0 to 12, so a record is 12 or 24 bytes long and
        // only that part of rec is copied.
        if (withNormals) {
            PutFloats(rec, t.nx, t.ny, t.nz);
            at = 12;
        }
        const int32_t c[3] = {t.i0, t.i1, t.i2};
        std::memcpy(rec + at, c, 12);
        tris.insert(tris.end(), rec, rec + at + 12);
        FlushFullBlock(out, tris, 24 * 16384);
    }
    out.Write(tris.data(), tris.size());
}

}   // namespace

// Shared body of the three raw writers, which differ only in the two flags. The corner indices are
// copied as they stand and never used to look up a point.
int CORVAExportData::WriteRawMeshFile(const std::string& path, CObjTriMesh& mesh, bool withNormals, bool withTexture)
{
    m_strLastError.clear();
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(Reason("Cannot create %s: %s", path.c_str(), out.Error().c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Storing data...");
    WriteRawMesh(out, mesh, withNormals);
    if (withTexture) {
        // WriteTexture writes to a CORVAFile, not to the atomic writer, so the texture is
        // collected in memory first. Its bytes follow the last triangle directly, without a length
        // or marker from this method.
        CORVAFile texture = CORVAFile::MemoryWriter();
        mesh.WriteTexture(texture);
        out.Write(texture.MemoryBuffer().data(), texture.MemoryBuffer().size());
    }
    return CommitWrite(out, path);
}

int CORVAExportData::WriteBinaryMesh(const std::string& path, CObjTriMesh& mesh)
{
    return WriteRawMeshFile(path, mesh, false, false);
}

int CORVAExportData::WriteBinaryMeshWithNormals(const std::string& path, CObjTriMesh& mesh)
{
    return WriteRawMeshFile(path, mesh, true, false);
}

int CORVAExportData::WriteBinaryMeshWithTexture(const std::string& path, CObjTriMesh& mesh)
{
    return WriteRawMeshFile(path, mesh, false, true);
}

int CORVAExportData::WritePLYMesh(const std::string& path, CObjTriMesh& mesh, bool binary)
{
    AtomicFileWriter out;
    if (!BeginMeshWrite(out, path, mesh))
        return WriteFailed;
    orvena::platform::WaitCursor wait;
    SetStatus("Storing data...");

    // An ASCII vertex line carries its colour as values 7 to 9, after the
    // normal, which is where the reader looks for it.
    const bool colours = mesh.m_bVertexColors != 0;
    // Normals are written only to keep the colours in place, so an ASCII file without colours has
    // 3 values per vertex, one with colours has 9, and a binary file never has normals.
    const bool normals = colours && !binary;
    // In the binary form the data starts right after the header's last line end; a single newline
    // leaves no doubt about where that is.
    const char* eol = binary ? "\n" : "\r\n";
    std::string header = std::string("ply") + eol + (binary ? "format binary_little_endian 1.0" : "format ascii 1.0") +
                         eol + "comment made by Orvena" + eol + "element vertex " +
                         std::to_string(mesh.GetNumPoints()) + eol + "property float x" + eol + "property float y" +
                         eol + "property float z" + eol;
    if (normals)
        header += std::string("property float nx") + eol + "property float ny" + eol + "property float nz" + eol;
    if (colours)
        header += std::string("property uchar red") + eol + "property uchar green" + eol + "property uchar blue" + eol;
    // The property lines above have to match the order and types of the values written below,
    // since a PLY reader takes the layout from the header alone.
    header += "element face " + std::to_string(mesh.GetNumTriangles()) + eol +
              "property list uchar int vertex_indices" + eol + "end_header" + eol;
    out.Append(header);

    if (binary) {
        std::vector<uint8_t> block;
        block.reserve(size_t{1} << 20);
        for (const CORVAPt& p : mesh.m_vPoints) {
            uint8_t rec[15];
            PutFloats(rec, p.x, p.y, p.z);
            rec[12] = CORVAPt::Red(p.colour);
            rec[13] = CORVAPt::Green(p.colour);
            rec[14] = CORVAPt::Blue(p.colour);
            // Without colours only the 12 position bytes go out; the three colour bytes in rec are
            // filled but left behind, in step with the header.
            block.insert(block.end(), rec, rec + (colours ? 15 : 12));
            FlushFullBlock(out, block, size_t{1} << 20);
        }
        // The block may still hold vertices at this point. The triangles are added behind them, so
        // the order is kept without a write in between.
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            uint8_t rec[13];
            // The list length is a single byte, as the header declares, followed by three 4-byte
            // indices. The record is 13 bytes without padding, which is why it is put together by
            // hand.
            rec[0] = 3;
            const int32_t c[3] = {t.i0, t.i1, t.i2};
            std::memcpy(rec + 1, c, 12);
            block.insert(block.end(), rec, rec + 13);
            FlushFullBlock(out, block, size_t{1} << 20);
        }
        out.Write(block.data(), block.size());
    } else {
        std::string text;
        for (const CORVAPt& p : mesh.m_vPoints) {
            AppendShortest3(text, p.x, p.y, p.z);
            if (normals) {
                text += ' ';
                AppendShortest3(text, p.nx, p.ny, p.nz);
            }
            if (colours) {
                text += ' ';
                AppendInt(text, CORVAPt::Red(p.colour));
                text += ' ';
                AppendInt(text, CORVAPt::Green(p.colour));
                text += ' ';
                AppendInt(text, CORVAPt::Blue(p.colour));
            }
            text += "\r\n";
            FlushFullText(out, text);
        }
        AppendTriangleLines(out, text, mesh, "3 ", 0);
        out.Append(text);
    }
    return CommitWrite(out, path);
}

int CORVAExportData::WriteOBJ(const std::string& path, CObjTriMesh& mesh)
{
    AtomicFileWriter out;
    if (!BeginMeshWrite(out, path, mesh))
        return WriteFailed;
    orvena::platform::WaitCursor wait;
    SetStatus("Storing data...");

    const bool colours = mesh.m_bVertexColors != 0;
    // The fractions are worked out once per byte value instead of three times per vertex. The
    // table is filled, and read, only when the mesh has colours.
    float fraction[256];
    if (colours)
        for (uint32_t b = 0; b < 256; ++b)
            fraction[b] = ColourFraction(b);
    std::string text = "# made by Orvena\r\n";
    for (const CORVAPt& p : mesh.m_vPoints) {
        text += "v ";
        AppendShortest3(text, p.x, p.y, p.z);
        if (colours) {
            text += ' ';
            AppendShortest3(text, fraction[CORVAPt::Red(p.colour)], fraction[CORVAPt::Green(p.colour)],
                            fraction[CORVAPt::Blue(p.colour)]);
        }
        text += "\r\n";
        FlushFullText(out, text);
    }
    // OBJ counts vertices from 1, hence the base of 1 where OFF and PLY use 0.
    AppendTriangleLines(out, text, mesh, "f ", 1);
    out.Append(text);
    return CommitWrite(out, path);
}
