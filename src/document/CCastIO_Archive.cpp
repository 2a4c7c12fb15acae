/*
 * Packs the document's objects and its order record into a password-protected ZIP archive and
 * reads such an archive back. Saving turns each object and the record into bytes (BuildEntries),
 * lets a ZipWriter finish them, puts the file in place and then updates the index; the autosave
 * builds the same entries but leaves finishing and writing to a worker. Loading unpacks and parses
 * every entry first and changes the document only afterwards; LoadOrder then settles the archive
 * name and opens the wizard. Writers and readers share one byte layout, so a field changed in one
 * must change at the same place in the other. StartAutosave comes before FinishAutosave, and
 * SaveOrder and ReadOrderArchive wait for a pending autosave first.
 */
#include <sys/stat.h>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <new>
#include <set>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/AnsiText.h"
#include "document/CCastIO.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/OrderBytes.h"
#include "document/OrderFiles.h"
#include "document/ReasonText.h"
#include "document/ZipKit.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// Text ids used by GetAutosaveInfo. The first text takes two %s, the date and then the time; the
// second is a strftime format for the date.
constexpr int kAutosaveCreatedString = 5369;
constexpr int kAutosaveDayFormatString = 5370;

// Fixed fields of an object entry up to the two text lengths.
constexpr size_t ObjectHeaderBytes = 45;
// Given to points whose block stores no colour: cloud points, and mesh points of the layouts 1 and
// 35.
constexpr uint32_t DefaultPointColour = 0xD0D0C0u;

// Changes ASCII letters only, so the result does not depend on the locale and bytes from 0x80 up
// stay as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// rfind with start 0 tries position 0 alone, so a long name is not searched to its end.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An entry name from a file as a log line may show it: printable ASCII as it
// is, every other byte as \xNN, at most 80 bytes of it.
std::string Printable(const std::string& name)
{
    std::string out = "\"";
    for (size_t i = 0; i < name.size() && i < 80; ++i) {
        // The cast matters where char is signed: the byte 0xE9 would otherwise reach snprintf as a
        // negative int and print as FFFFFFE9 instead of E9.
        const auto c = static_cast<unsigned char>(name[i]);
        // A quote or backslash inside the name is written as a code too, so the closing quote of
        // the log text stays unambiguous: a"b is shown as "a\x22b".
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (name.size() > 80)
        out += "...";
    return out + "\"";
}

// Looks the application up again when the member is still null. Callers use the result without a
// null test, so an application must exist by the time they run.
CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

void FinishMesh(CObjTriMesh& mesh)
{
    // Blocks are appended to whatever the mesh already holds, so edges and grid of the earlier
    // state go first. The normals are computed from the adjacency and therefore follow
    // EnsureMeshEdges.
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormalsFromAdjacency();
    mesh.ComputeBoundingBox();
}

// Reads p points and t triangles of a mesh block; colours only in the coloured block.
bool ReadMeshBlockInto(const std::vector<uint8_t>& entry, size_t& pos, CObjTriMesh& mesh, bool coloured)
{
    ByteCursor in(entry, pos);
    int32_t p = 0, t = 0;
    // Negative counts are refused before the casts below, where -1 would turn into a huge unsigned
    // number.
    if (!in.Int32(p) || !in.Int32(t) || p < 0 || t < 0)
        return false;
    const uint64_t perPoint = 12 + 4 + (coloured ? 4 : 0);
    const uint64_t perTriangle = 12 + 4;
    // The sum is made in 64 bits, where two int32 counts cannot overflow it. 100 points and 50
    // triangles of a coloured block need 100 * 20 + 50 * 16 = 2800 bytes; with fewer left nothing
    // is allocated.
    if (static_cast<uint64_t>(p) * perPoint + static_cast<uint64_t>(t) * perTriangle > in.Left())
        return false;
    // The arrays stand back to back: positions, indices, point tags, triangle tags, colours. For
    // 100 points and 50 triangles they start at 0, 1200, 1800, 2200 and 2400. In a block without
    // colours the last pointer is not read.
    const uint8_t* positions = in.Here();
    const uint8_t* indices = positions + 12 * static_cast<size_t>(p);
    const uint8_t* pointTags = indices + 12 * static_cast<size_t>(t);
    const uint8_t* triangleTags = pointTags + 4 * static_cast<size_t>(p);
    const uint8_t* colours = triangleTags + 4 * static_cast<size_t>(t);
    // The old sizes serve twice: as the offset added to the block's indices and as the state to
    // return to when an index is out of range.
    const size_t first = mesh.m_vPoints.size();
    const size_t firstTriangle = mesh.m_vTriangles.size();
    mesh.m_vPoints.resize(first + static_cast<size_t>(p));
    mesh.m_vTriangles.resize(firstTriangle + static_cast<size_t>(t));
    for (int32_t i = 0; i < p; ++i) {
        CORVAPt& q = mesh.m_vPoints[first + static_cast<size_t>(i)];
        // memcpy because the block can start at any address, texts and a single byte stand before
        // it. It takes the bytes in the machine's order, which has to be little-endian like the
        // file.
        std::memcpy(&q.x, positions + 12 * static_cast<size_t>(i), 4);
        std::memcpy(&q.y, positions + 12 * static_cast<size_t>(i) + 4, 4);
        std::memcpy(&q.z, positions + 12 * static_cast<size_t>(i) + 8, 4);
        // Normals are not part of a mesh block; FinishMesh computes them once the triangles are
        // there.
        q.nx = q.ny = q.nz = 0.0f;
        std::memcpy(&q.tag, pointTags + 4 * static_cast<size_t>(i), 4);
        if (coloured)
            std::memcpy(&q.colour, colours + 4 * static_cast<size_t>(i), 4);
        else
            q.colour = DefaultPointColour;
    }
    bool indicesOk = true;
    for (int32_t i = 0; i < t; ++i) {
        CORVAMeshTri& tri = mesh.m_vTriangles[firstTriangle + static_cast<size_t>(i)];
        int32_t v[3];
        std::memcpy(v, indices + 12 * static_cast<size_t>(i), 12);
        // Stored indices count from the block's own first point, so they are tested against p
        // before the shift. A bad one is only noted here and undone after the loop.
        for (int k = 0; k < 3; ++k)
            indicesOk = indicesOk && v[k] >= 0 && v[k] < p;
        // With 10 points already in the mesh, the stored index 3 becomes 13.
        tri.i0 = v[0] + static_cast<int32_t>(first);
        tri.i1 = v[1] + static_cast<int32_t>(first);
        tri.i2 = v[2] + static_cast<int32_t>(first);
        tri.nx = tri.ny = tri.nz = 0.0f;
        std::memcpy(&tri.tag, triangleTags + 4 * static_cast<size_t>(i), 4);
    }
    // Cuts off what this block added, so a failed read leaves the mesh's points and triangles as
    // before and `pos` where it was.
    if (!indicesOk) {
        mesh.m_vPoints.resize(first);
        mesh.m_vTriangles.resize(firstTriangle);
        return false;
    }
    // The arrays were read through pointers, so the cursor still stands right behind the two
    // counts and the block's size is added by hand. A reduced mesh, if there is one, starts at the
    // new position.
    pos = in.Position() +
          static_cast<size_t>(static_cast<uint64_t>(p) * perPoint + static_cast<uint64_t>(t) * perTriangle);
    FinishMesh(mesh);
    return true;
}

// The counterpart of ReadMeshBlockInto. The ByteWriter gets a bare pointer into the enlarged
// buffer, so the size computed below must match the fields written exactly.
void AppendMeshBlockTo(std::vector<uint8_t>& out, const CObjTriMesh& mesh, bool coloured)
{
    const size_t p = mesh.m_vPoints.size();
    const size_t t = mesh.m_vTriangles.size();
    // `out` already holds the entry's header, or the full mesh when this is the reduced one, so
    // the block goes behind it.
    const size_t at = out.size();
    // 8 bytes for the counts, 20 or 16 per point and 16 per triangle: one coloured triangle with 3
    // points takes 8 + 60 + 16 = 84 bytes.
    out.resize(at + 8 + p * (coloured ? 20 : 16) + t * 16);
    ByteWriter w(out.data() + at);
    w.Int32(static_cast<int32_t>(p));
    w.Int32(static_cast<int32_t>(t));
    for (const CORVAPt& q : mesh.m_vPoints) {
        w.Float(q.x);
        w.Float(q.y);
        w.Float(q.z);
    }
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        w.Int32(tri.i0);
        w.Int32(tri.i1);
        w.Int32(tri.i2);
    }
    for (const CORVAPt& q : mesh.m_vPoints)
        w.Int32(q.tag);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        w.Int32(tri.tag);
    if (coloured)
        for (const CORVAPt& q : mesh.m_vPoints)
            w.UInt32(q.colour);
}

// `count` int32 lengths, then the texts back to back.
bool ReadTexts(ByteCursor& in, int count, std::vector<std::string>& texts)
{
    // `count` comes from the calling code and not from the file, so it needs no bound here.
    std::vector<int32_t> lengths(static_cast<size_t>(count));
    for (int32_t& n : lengths)
        if (!in.Int32(n))
            return false;
    // After a failure further down, `texts` may hold only the first few strings, and the caller
    // must not use it.
    texts.assign(static_cast<size_t>(count), std::string());
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::string raw;
        if (!in.Text(lengths[i], raw))
            return false;
        // The length counts stored single bytes, so the text is cut first and converted to UTF-8
        // afterwards.
        texts[i] = AnsiToUtf8(raw);
    }
    return true;
}

}   // namespace

// Defined here and not in the header, where CORVAObject is only declared: destroying or moving the
// unique_ptr needs the complete class.
CCastIO::ArchiveObject::ArchiveObject() = default;
CCastIO::ArchiveObject::~ArchiveObject() = default;
CCastIO::ArchiveObject::ArchiveObject(ArchiveObject&&) noexcept = default;
CCastIO::ArchiveObject& CCastIO::ArchiveObject::operator=(ArchiveObject&&) noexcept = default;

CCastIO::CCastIO()
{
    if (!m_pApp)
        m_pApp = CORVAApp::GetCurrent();
}

CCastIO::~CCastIO() = default;

std::filesystem::path CCastIO::GetArchiveFolder() const
{
    // Read from the settings at every call, so a changed folder counts at once. The path is empty
    // when no folder is set.
    return std::filesystem::path(AppOf(m_pApp)->m_Settings.m_strArchivePath);
}

// Without an order folder this would be a bare name in the current directory; SaveOrder tests the
// folder before it gets here.
std::filesystem::path CCastIO::GetIndexPath() const { return GetArchiveFolder() / "Index.tlb"; }

std::filesystem::path CCastIO::GetAutosavePath() const { return GetArchiveFolder() / "autosave.tmp"; }

void CCastIO::LogError(const std::string& what) const
{
    // The text goes in as an argument and not as the format, so a % in a path or a name stays
    // harmless. Without a monitor the message is dropped.
    if (m_pMonitor)
        m_pMonitor->LogFormat("%s\n", what.c_str());
}

// ---- entry bytes ------------------------------------------------------------------------

void CCastIO::BuildInfoRecord(const OrderRecord& order, std::vector<uint8_t>& out)
{
    // Converted before the lengths are written, because these count stored bytes: an é takes two
    // bytes in UTF-8 but one in the record.
    const std::string texts[6] = {Utf8ToAnsi(order.m_strJobId),    Utf8ToAnsi(order.m_strPatient),
                                  Utf8ToAnsi(order.m_strDate),     Utf8ToAnsi(order.m_strTechnician),
                                  Utf8ToAnsi(order.m_strSaveDate), Utf8ToAnsi(order.m_strSaveTime)};
    out.clear();
    for (const std::string& t : texts)
        PutInt32(out, static_cast<int32_t>(t.size()));
    // The state stands between the six lengths and the texts, so the fixed part is 7 * 4 = 28
    // bytes; ReadInfoEntry expects it there.
    PutInt32(out, order.m_nState);
    for (const std::string& t : texts)
        PutBytes(out, t);
}

void CCastIO::BuildInfo2Record(const OrderRecord& order, std::vector<uint8_t>& out)
{
    // The sequence of these seven texts is the file format: ReadInfo2Entry hands them out by
    // position alone, so a new field can't go in between.
    const std::string texts[7] = {Utf8ToAnsi(order.m_strDentist),       Utf8ToAnsi(order.m_strComment),
                                  Utf8ToAnsi(order.m_strSpacerGeneral), Utf8ToAnsi(order.m_strThicknessGeneral),
                                  Utf8ToAnsi(order.m_strThicknessEdge), Utf8ToAnsi(order.m_strSpacerLocal),
                                  Utf8ToAnsi(order.m_strMaterialCode)};
    out.clear();
    for (const std::string& t : texts)
        PutInt32(out, static_cast<int32_t>(t.size()));
    for (const std::string& t : texts)
        PutBytes(out, t);
}

void CCastIO::AppendCloudBlock(std::vector<uint8_t>& out, const CObjPtCloud& cloud)
{
    const size_t n = cloud.m_vPoints.size();
    const size_t at = out.size();
    // 4 bytes for the count and 28 per point: 24 for position and normal, 4 for the tag. 100
    // points take 2804 bytes. Colours are not stored, unlike in the coloured mesh block.
    out.resize(at + 4 + n * 28);
    ByteWriter w(out.data() + at);
    w.Int32(static_cast<int32_t>(n));
    for (const CORVAPt& q : cloud.m_vPoints) {
        w.Float(q.x);
        w.Float(q.y);
        w.Float(q.z);
        w.Float(q.nx);
        w.Float(q.ny);
        w.Float(q.nz);
    }
    for (const CORVAPt& q : cloud.m_vPoints)
        w.Int32(q.tag);
}

void CCastIO::AppendMeshBlock(std::vector<uint8_t>& out, const CObjTriMesh& mesh)
{
    AppendMeshBlockTo(out, mesh, true);
}

bool CCastIO::ReadCloudBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjPtCloud& cloud)
{
    ByteCursor in(entry, pos);
    int32_t n = 0;
    // The count is held against the bytes left before the resize, so a damaged count cannot ask
    // for memory the entry does not justify.
    if (!in.Int32(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 28))
        return false;
    const uint8_t* records = in.Here();
    // The tags follow the position and normal records of the whole cloud; they are not interleaved
    // with them.
    const uint8_t* tags = records + 24 * static_cast<size_t>(n);
    const size_t first = cloud.m_vPoints.size();
    cloud.m_vPoints.resize(first + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        CORVAPt& q = cloud.m_vPoints[first + static_cast<size_t>(i)];
        float f[6];
        std::memcpy(f, records + 24 * static_cast<size_t>(i), 24);
        q.x = f[0];
        q.y = f[1];
        q.z = f[2];
        q.nx = f[3];
        q.ny = f[4];
        q.nz = f[5];
        q.colour = DefaultPointColour;
        std::memcpy(&q.tag, tags + 4 * static_cast<size_t>(i), 4);
    }
    pos = in.Position() + 28 * static_cast<size_t>(n);
    // Unlike a mesh, a cloud brings its normals along, so only the bounding box has to be worked
    // out.
    cloud.ComputeBoundingBox();
    return true;
}

bool CCastIO::ReadMeshBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjTriMesh& mesh)
{
    // The block without point colours, as the layouts 1 and 35 store it.
    return ReadMeshBlockInto(entry, pos, mesh, false);
}

bool CCastIO::ReadColouredMeshBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjTriMesh& mesh)
{
    return ReadMeshBlockInto(entry, pos, mesh, true);
}

// ---- writing entries ------------------------------------------------------------------

int CCastIO::WriteObjectEntry(ZipWriter& archive, const std::string& name, CORVAObject& object)
{
    // A name "Upper" with the tag "7" is stored as "Upper___1893___7". The marker is written for
    // an empty tag as well; ReadOrderArchive splits the text there.
    const std::string storedName = Utf8ToAnsi(object.GetName()) + TagMarker + Utf8ToAnsi(object.GetTag());
    const std::string status = Utf8ToAnsi(object.GetStatus());
    const int kind = object.GetKind();
    // The kind must agree with the object's class: the reader decides by the stored kind alone
    // which block follows. An object of any other kind is written without geometry, and loading
    // skips it with a log line.
    const CObjTriMesh* mesh = kind == kindTriMesh ? dynamic_cast<const CObjTriMesh*>(&object) : nullptr;
    const CObjPtCloud* cloud = kind == kindPtCloud ? dynamic_cast<const CObjPtCloud*>(&object) : nullptr;
    const CObjTriMesh* reduced = mesh ? mesh->GetReducedMesh() : nullptr;

    std::vector<uint8_t> out;
    size_t geometry = 0;
    if (cloud)
        geometry = 4 + 28 * cloud->m_vPoints.size();
    if (mesh) {
        geometry = 8 + 20 * mesh->m_vPoints.size() + 16 * mesh->m_vTriangles.size();
        if (reduced)
            geometry += 8 + 20 * reduced->m_vPoints.size() + 16 * reduced->m_vTriangles.size();
    }
    // This sets the capacity only; the entry's length comes from what is appended below.
    out.reserve(ObjectHeaderBytes + storedName.size() + status.size() + 16 + 4 * object.m_vAttachedInts.size() +
                object.m_ParamRecord.m_Bytes.size() + 8 + geometry);
    // The fixed part: eleven 4-byte fields, counting the two text lengths, and the single
    // draw-flag byte make 45 bytes. ReadObjectEntry reads them in this order.
    PutInt32(out, object.GetId());
    PutInt32(out, kind);
    PutInt32(out, object.GetVisible());
    PutInt32(out, object.GetDisplayMode());
    PutInt32(out, object.GetMosaicIndex());
    PutInt32(out, static_cast<int32_t>(object.GetColor()));
    PutFloat(out, object.GetPointSize());
    PutInt32(out, object.m_nMosaicFlag);
    PutInt32(out, object.m_nScanGridSize);
    out.push_back(object.m_cDrawFlags);
    PutInt32(out, static_cast<int32_t>(storedName.size()));
    PutInt32(out, static_cast<int32_t>(status.size()));
    PutBytes(out, storedName);
    PutBytes(out, status);
    // From here on come the fields that layout 1 does not have.
    PutInt32(out, object.m_nLockFlag);
    PutInt32(out, static_cast<int32_t>(object.m_vAttachedInts.size()));
    for (int32_t v : object.m_vAttachedInts)
        PutInt32(out, v);
    PutInt32(out, object.m_ParamRecord.m_nType);
    PutInt32(out, object.m_ParamRecord.m_nVersion);
    PutInt32(out, static_cast<int32_t>(object.m_ParamRecord.m_Bytes.size()));
    out.insert(out.end(), object.m_ParamRecord.m_Bytes.begin(), object.m_ParamRecord.m_Bytes.end());
    // Tells the reader whether a second mesh block follows the first, so it must agree with what
    // is appended at the end.
    PutInt32(out, reduced ? 1 : 0);
    // The last field before the geometry, and present in layout 37 only; anything but 1 is stored
    // as 0.
    PutInt32(out, object.m_bVertexColors == 1 ? 1 : 0);
    if (cloud)
        AppendCloudBlock(out, *cloud);
    if (mesh) {
        AppendMeshBlock(out, *mesh);
        if (reduced)
            AppendMeshBlock(out, *reduced);
    }
    // The buffer is moved into the archive, which spares a second copy of a large mesh.
    return archive.AddEntry(name, std::move(out)) ? Ok : Failed;
}

int CCastIO::WriteInfoEntry(ZipWriter& archive, const std::string& name)
{
    // Without a document there is no record to write, and the failure stops the whole archive.
    if (!m_pDoc)
        return Failed;
    std::vector<uint8_t> bytes;
    BuildInfoRecord(m_pDoc->m_Order, bytes);
    return archive.AddEntry(name, std::move(bytes)) ? Ok : Failed;
}

int CCastIO::WriteInfo2Entry(ZipWriter& archive, const std::string& name)
{
    if (!m_pDoc)
        return Failed;
    std::vector<uint8_t> bytes;
    BuildInfo2Record(m_pDoc->m_Order, bytes);
    return archive.AddEntry(name, std::move(bytes)) ? Ok : Failed;
}

// ---- reading entries -------------------------------------------------------------------

int CCastIO::ReadInfoEntry(const std::vector<uint8_t>& entry, OrderRecord& order)
{
    ByteCursor in(entry);
    int32_t lengths[6];
    int32_t state = 0;
    for (int32_t& n : lengths)
        if (!in.Int32(n))
            return Failed;
    if (!in.Int32(state))
        return Failed;
    std::string texts[6];
    for (int i = 0; i < 6; ++i) {
        std::string raw;
        if (!in.Text(lengths[i], raw))
            return Failed;
        texts[i] = AnsiToUtf8(raw);
    }
    // Assigned only after everything has read, so a short entry leaves `order` untouched. The
    // archive's file name is not part of the record; LoadOrder sets it.
    order.m_nState = state;
    order.m_strJobId = texts[0];
    order.m_strPatient = texts[1];
    order.m_strDate = texts[2];
    order.m_strTechnician = texts[3];
    order.m_strSaveDate = texts[4];
    order.m_strSaveTime = texts[5];
    return Ok;
}

int CCastIO::ReadInfo2Entry(const std::vector<uint8_t>& entry, OrderRecord& order)
{
    ByteCursor in(entry);
    std::vector<std::string> texts;
    // Bytes behind the seventh text are not looked at.
    if (!ReadTexts(in, 7, texts))
        return Failed;
    order.m_strDentist = texts[0];
    order.m_strComment = texts[1];
    order.m_strSpacerGeneral = texts[2];
    order.m_strThicknessGeneral = texts[3];
    order.m_strThicknessEdge = texts[4];
    order.m_strSpacerLocal = texts[5];
    order.m_strMaterialCode = texts[6];
    return Ok;
}

int CCastIO::ReadObjectEntryV1(const std::vector<uint8_t>& entry, ArchiveObject& out)
{
    return ReadObjectEntry(entry, 1, out);
}

int CCastIO::ReadObjectEntryV35(const std::vector<uint8_t>& entry, ArchiveObject& out)
{
    return ReadObjectEntry(entry, 35, out);
}

int CCastIO::ReadObjectEntryV37(const std::vector<uint8_t>& entry, ArchiveObject& out)
{
    return ReadObjectEntry(entry, 37, out);
}

// One reader for three layouts. Layout 1 goes from the status text straight to the geometry; 35
// adds the lock flag, part ids, parameter record and reduced-copy flag; 37 adds the vertex-colour
// flag and a colour per mesh point. The geometry goes into `out.object`.
int CCastIO::ReadObjectEntry(const std::vector<uint8_t>& entry, int layout, ArchiveObject& out)
{
    // Starts from the defaults, so fields an older layout lacks do not keep values from an earlier
    // use of `out`.
    out = ArchiveObject();
    out.layout = layout;
    ByteCursor in(entry);
    int32_t colour = 0, nameLength = 0, statusLength = 0;
    // The chain stops at the first field that does not fit, and its order is the file's. Name and
    // status stay in single-byte form until the object enters the document.
    if (!in.Int32(out.id) || !in.Int32(out.kind) || !in.Int32(out.visible) || !in.Int32(out.displayMode) ||
        !in.Int32(out.mosaicIndex) || !in.Int32(colour) || !in.Float(out.pointSize) || !in.Int32(out.mosaicFlag) ||
        !in.Int32(out.rasterSize) || !in.Byte(out.drawFlags) || !in.Int32(nameLength) || !in.Int32(statusLength) ||
        !in.Text(nameLength, out.storedName) || !in.Text(statusLength, out.status))
        return Failed;
    out.colour = static_cast<uint32_t>(colour);
    if (layout != 1) {
        int32_t parts = 0, paramBytes = 0;
        // Tested before the resize: a count of 1000000000 in a short entry fails here instead of
        // asking for 4 GB.
        if (!in.Int32(out.lockFlag) || !in.Int32(parts) || parts < 0 || !in.Has(static_cast<uint64_t>(parts), 4))
            return Failed;
        out.partIds.resize(static_cast<size_t>(parts));
        // The results need no test, since Has has just shown that the bytes for every id are
        // there.
        for (int32_t& v : out.partIds)
            in.Int32(v);
        if (!in.Int32(out.paramRecord.m_nType) || !in.Int32(out.paramRecord.m_nVersion) || !in.Int32(paramBytes) ||
            paramBytes < 0 || !in.Has(static_cast<uint64_t>(paramBytes), 1))
            return Failed;
        // Here only points at the bytes and does not move on, hence the Skip that follows.
        out.paramRecord.m_Bytes.assign(in.Here(), in.Here() + paramBytes);
        in.Skip(static_cast<uint64_t>(paramBytes));
        if (!in.Int32(out.reducedCopy))
            return Failed;
        if (layout == 37 && !in.Int32(out.vertexColours))
            return Failed;
    }
    // The block readers work with a plain position, so it is taken over from the cursor where the
    // fixed fields end.
    size_t pos = in.Position();
    try {
        // Any other kind falls through both branches: the object stays null and the result is
        // still Ok, which the caller takes as "skip this one".
        if (out.kind == kindPtCloud) {
            auto cloud = std::make_unique<CObjPtCloud>();
            if (!ReadCloudBlock(entry, pos, *cloud))
                return Failed;
            out.object = std::move(cloud);
        } else if (out.kind == kindTriMesh) {
            auto mesh = std::make_unique<CObjTriMesh>();
            const bool coloured = layout == 37;
            if (!ReadMeshBlockInto(entry, pos, *mesh, coloured))
                return Failed;
            // Only a flag of exactly 1 announces a second block. It has the same layout as the
            // first, coloured or not.
            if (layout != 1 && out.reducedCopy == 1) {
                auto reduced = std::make_unique<CObjTriMesh>();
                if (!ReadMeshBlockInto(entry, pos, *reduced, coloured))
                    return Failed;
                mesh->SetReducedMesh(std::move(reduced));
            }
            out.object = std::move(mesh);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory for a block counts as a failed entry; the mesh or cloud begun is
        // freed by its unique_ptr.
        return Failed;
    }
    return Ok;
}

// ---- archive -------------------------------------------------------------------------------

void CCastIO::SetSaveDateAndTime()
{
    // SaveOrder and StartAutosave call this before BuildEntries, because the "Info" entry stores
    // both texts.
    if (!m_pDoc)
        return;
    const std::time_t now = orvena::platform::Clock().Now();
    std::tm local{};
    localtime_r(&now, &local);
    char date[128] = {};
    char time[64] = {};
    // The same in every interface language (year-month-day); records saved
    // with a long date in words keep theirs and read as they are.
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    m_pDoc->m_Order.m_strSaveDate = date;
    std::string format = AppOf(m_pApp)->GetString(260, "%s o'clock");
    // The time is put in by replacing and not by a printf call, so a translated text can hold
    // other characters freely: "%s o'clock" becomes "14:03 o'clock". A text without %s is stored
    // without the time.
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, time);
    m_pDoc->m_Order.m_strSaveTime = format;
}

void CCastIO::NumberNewOrderLocked()
{
    CORVAApp* app = AppOf(m_pApp);
    OrderRecord& order = m_pDoc->m_Order;
    int counter = app->m_Settings.m_nJobCounter;
    char text[32];
    // At least five digits, filled with zeros: 42 gives "00042", while 123456 keeps its six.
    std::snprintf(text, sizeof text, "%.5d", counter);
    // An id equal to the counter's text is taken as one the counter supplied, and only such an id
    // may be changed below.
    if (order.m_strJobId != text) {
        // A job id of its own (from a job file) is kept as it is.
        app->m_Settings.m_nJobCounter += 1;
        return;
    }
    // Another program on this folder may have saved orders since this one
    // read the counter: the index names every saved order's number.
    OrderIndex index;
    // Deliberately not evaluated: from a damaged index, the job ids of the records that did read
    // still count as taken.
    bool whole = false;
    ReadIndexFile(GetIndexPath().string(), index, whole);
    const std::set<std::string> taken(index.jobIds.begin(), index.jobIds.end());
    // With the counter at 42 and "00042" and "00043" taken, the order gets "00044" and the counter
    // ends at 45. The limit keeps both the increment here and the + 1 below inside int.
    while (taken.count(text) != 0 && counter < std::numeric_limits<int>::max() - 1)
        std::snprintf(text, sizeof text, "%.5d", ++counter);
    order.m_strJobId = text;
    app->m_Settings.m_nJobCounter = counter + 1;
}

bool CCastIO::BuildEntries(ZipWriter& writer, bool autosave)
{
    CORVAApp* app = AppOf(m_pApp);
    // Used for the progress alone; the loop itself follows the list.
    const int count = m_pDoc->GetObjects().GetCount();
    int i = 0;
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext(), ++i) {
        char name[32];
        // The number only keeps the entry names apart. Reading goes by the prefix and takes
        // objects in the order of the entries.
        std::snprintf(name, sizeof name, "37Object%d", i);
        bool written = false;
        // An object too big for the memory fails this save with a log line instead of ending the
        // program.
        try {
            written = WriteObjectEntry(writer, name, *o) == Ok;
        } catch (const std::bad_alloc&) {
        }
        if (!written) {
            LogError("Order: the object " + o->GetName() + " could not be written");
            return false;
        }
        // Progress runs from 0 to 1000: the third of four objects gives 750.
        app->SetProgress(static_cast<int>(static_cast<float>(i + 1) * 1000.0f / static_cast<float>(count)));
    }
    if (WriteInfoEntry(writer, "Info") != Ok || WriteInfo2Entry(writer, "Info2") != Ok) {
        LogError("Order: the order record could not be written");
        return false;
    }
    if (autosave) {
        const std::string& name = m_pDoc->m_Order.m_strFileName;
        // The archive name travels in the entry's own name and the content is a single zero byte.
        // An order never saved gives a bare "Ofn: ", which RestoreAutosave takes as a new order.
        if (!writer.AddEntry("Ofn: " + (IsOrderArchiveName(name) ? name : std::string()), std::vector<uint8_t>(1, 0)))
            return false;
    }
    // The entries' time is the save's, taken here and not by whoever
    // finishes the archive.
    writer.SetTime(orvena::platform::Clock().Now());
    return true;
}

// 8 processors give 2 threads; with 2 the division gives 0, which is raised to 1.
int CCastIO::BackgroundThreads() { return std::max(1, omp_get_num_procs() / 4); }

bool CCastIO::BuildArchive(std::vector<uint8_t>& archive, bool autosave)
{
    ZipWriter writer(AppOf(m_pApp)->m_Settings.GetPasswords().m_strOrderArchive);
    if (!BuildEntries(writer, autosave))
        return false;
    // Deflating and encrypting happen in this call, so a foreground save waits here. The autosave
    // calls the same Finish on its worker.
    if (!writer.Finish(archive)) {
        LogError("Order: " + writer.Error());
        return false;
    }
    return true;
}

int CCastIO::ClearStaleTemporaryFiles(const std::filesystem::path& folder) const
{
    // The files are removed whether or not there is a monitor; only the log lines below depend on
    // it.
    const std::vector<StaleFile> removed = RemoveStaleTemporaryFiles(folder);
    if (m_pMonitor) {
        for (const StaleFile& file : removed)
            m_pMonitor->LogFormat("Order folder %s: %s (%llu bytes) removed, left by a save that did not finish\n",
                                  folder.c_str(), file.name.c_str(), static_cast<unsigned long long>(file.bytes));
        if (!removed.empty())
            m_pMonitor->LogFormat("Order folder %s: %zu temporary files of unfinished saves removed\n", folder.c_str(),
                                  removed.size());
    }
    return static_cast<int>(removed.size());
}

int CCastIO::SaveOrder()
{
    // Tested once here; NumberNewOrderLocked and BuildEntries use the document without a test of
    // their own.
    if (!m_pDoc)
        return Failed;
    // An autosave still being written has the processors and the disk to
    // itself first; its result stays for its owner to take.
    AutosaveLock::Instance().WaitForPending();
    CORVAApp* app = AppOf(m_pApp);
    orvena::platform::WaitCursor wait;
    ScopedStatusText status(app, app->GetString(191, "Saving order..."));
    // A local object, so each of the returns below sets the progress back to 0.
    struct ProgressReset {
        CORVAApp* app;
        ~ProgressReset() { app->SetProgress(0); }
    } progressReset{app};

    const std::filesystem::path folder = GetArchiveFolder();
    if (folder.empty()) {
        LogError("Order: not saved: no order folder is set");
        return Failed;
    }
    // Naming a new order and entering it in the index are one step for every
    // program working on this folder.
    FolderLock lock(folder);
    // What killed saves left, here or in another program on this folder
    // since this one started.
    ClearStaleTemporaryFiles(folder);
    OrderRecord& order = m_pDoc->m_Order;
    // A name that is not one of the program's own archive names counts as none, so such an order
    // gets a new archive.
    const bool isNew = !IsOrderArchiveName(order.m_strFileName);
    uint32_t number = 0;
    if (isNew) {
        // The number is the current time in seconds. Two orders saved within one second differ
        // because the loop goes on to the next number that has no file.
        number = static_cast<uint32_t>(orvena::platform::Clock().Now());
        std::error_code ec;
        for (int tries = 0; tries < 100000 && std::filesystem::exists(folder / OrderArchiveName(number), ec); ++tries)
            ++number;
        order.m_strFileName = OrderArchiveName(number);
        // Has to come before the archive is built, since the job id is part of the "Info" entry.
        NumberNewOrderLocked();
        // Written out before the archive, so that a program ending during the save does not hand
        // out the same number again after its restart.
        orvena::platform::Profile().WriteInt(CORVASettings::SettingsSection, "JobCounter",
                                             app->m_Settings.m_nJobCounter);
        orvena::platform::Profile().Flush();
    }
    SetSaveDateAndTime();

    std::vector<uint8_t> archive;
    PendingFile file;
    bool placed = false;
    if (!BuildArchive(archive, false)) {
        LogError("Order: " + (folder / order.m_strFileName).string() + " not saved: its entries could not be built");
    } else if (!file.Write(folder / order.m_strFileName, archive)) {
        LogError("Order: " + (folder / order.m_strFileName).string() + " not saved: " + file.Error());
    } else {
        if (isNew) {
            bool exists = true;
            // `exists` starts as true only to enter the loop. When PlaceNew finds the name
            // occupied the next number is tried; when it reports false the loop ends, placed or
            // failed for another reason. Renaming this late works because an order archive does
            // not contain its own name.
            for (int tries = 0; tries < 1000 && exists; ++tries) {
                placed = file.PlaceNew(folder / order.m_strFileName, exists);
                if (exists)
                    order.m_strFileName = OrderArchiveName(++number);
            }
        } else {
            placed = file.Replace();
        }
        if (!placed)
            LogError("Order: " + file.Error());
    }
    if (!placed) {
        // The next save of a new order numbers it anew.
        if (isNew)
            order.m_strFileName.clear();
        return Failed;
    }
    // The index comes after the archive, so no record is written for an archive that was not
    // placed.
    int result = Ok;
    if (isNew) {
        result = AppendToOrderIndexLocked();
    } else {
        result = UpdateOrderIndexLocked();
        // An order whose record is gone (an index that could not be written
        // at its first save) is entered again rather than lost to the list.
        if (result == NotInIndex)
            result = AppendToOrderIndexLocked();
    }
    // The archive is in place and the order keeps its name, so the next save replaces that file
    // and, through the NotInIndex branch, enters a missing record.
    if (result != Ok) {
        LogError("Order: " + (folder / order.m_strFileName).string() +
                 " saved, but the order index could not be written");
        return Failed;
    }
    return Ok;
}

int CCastIO::SaveAutosave()
{
    // Success here only means that the write has begun; whether the file arrived is known after
    // FinishAutosave.
    if (StartAutosave() != Ok)
        return Failed;
    return FinishAutosave();
}

int CCastIO::StartAutosave()
{
    if (!m_pDoc)
        return Failed;
    CORVAApp* app = AppOf(m_pApp);
    orvena::platform::WaitCursor wait;
    ScopedStatusText status(app, app->GetString(222, "Autosave..."));
    struct ProgressReset {
        CORVAApp* app;
        ~ProgressReset() { app->SetProgress(0); }
    } progressReset{app};
    // A message from an earlier call must not be taken for the reason of this one.
    m_strLastError.clear();
    if (GetArchiveFolder().empty()) {
        m_strLastError = Reason("No order folder is set");
        return Failed;
    }
    // A second running program working on the same order folder: its
    // autosave is left alone, and the user learns why this one is not kept.
    const std::filesystem::path autosave = GetAutosavePath();
    const AutosaveLock::Claim claim = AutosaveLock::Instance().ClaimFile(autosave);
    if (claim == AutosaveLock::Claim::HeldElsewhere) {
        m_strLastError = Reason("%s belongs to another running program", autosave.c_str());
        LogError("Autosave: " + m_strLastError);
        return Failed;
    }
    SetSaveDateAndTime();
    // The entries are the snapshot: the document may change as soon as they
    // are built, and the worker sees nothing but them.
    // The file lives until the next step's autosave: the fastest deflate
    // serves it best.
    auto writer = std::make_shared<ZipWriter>(app->m_Settings.GetPasswords().m_strOrderArchive, ZipWriter::FastLevel);
    // Beside the next step, which has the processors first.
    writer->SetMaxThreads(BackgroundThreads());
    if (!BuildEntries(*writer, true))
        return Failed;
    // Whoever waits for the write has nothing else to do: that thread and
    // the processors the worker leaves free deflate what is left with it.
    const int helpers =
        std::max(1, orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max()) - BackgroundThreads());
    // The functions capture the writer and a number but not `this`: a CCastIO lives on the stack
    // for one operation and may be gone while the worker still runs.
    AutosaveLock::Instance().ReplaceInBackground(
        GetAutosavePath(),
        [writer](std::vector<uint8_t>& bytes, std::string& error) {
            // Runs on the worker. The error text set here is what TakeResult hands to
            // FinishAutosave later.
            if (writer->Finish(bytes))
                return true;
            error = writer->Error();
            return false;
        },
        [writer, helpers] { writer->Help(helpers); });
    return Ok;
}

int CCastIO::FinishAutosave()
{
    std::string error;
    // The result belongs to the shared AutosaveLock, so a different CCastIO than the one that
    // started the write may collect it.
    if (AutosaveLock::Instance().TakeResult(error))
        return Ok;
    LogError("Autosave: " + error);
    m_strLastError = error;
    return Failed;
}

void CCastIO::OpenOrder()
{
    CCastOpenOrderDlg dlg;
    if (dlg.DoModal() != CCastOpenOrderDlg::IDOK)
        return;
    CORVAApp* app = AppOf(m_pApp);
    const std::string name = dlg.m_strResult;
    // The name is joined to the folder below, so anything but a bare archive name is turned away
    // before it becomes a path.
    if (!IsOrderArchiveName(name)) {
        LogError("Order: \"" + name + "\" is no order archive name");
        orvena::platform::Ui().Message(app->GetString(192, "Error reading order!"));
        return;
    }
    // Compared with Failed and not with Ok, because a successful load returns Loaded, which is 1.
    if (LoadOrder((GetArchiveFolder() / name).string(), name) == Failed)
        orvena::platform::Ui().Message(app->GetString(192, "Error reading order!"));
}

int CCastIO::LoadOrder(const std::string& path, const std::string& fileName)
{
    if (!m_pDoc)
        return Failed;
    CORVAApp* app = AppOf(m_pApp);
    std::string found;
    int result = Failed;
    {
        // The inner block ends the wait cursor and the status text before the wizard opens.
        orvena::platform::WaitCursor wait;
        ScopedStatusText status(app, app->GetString(193, "Loading order..."));
        result = ReadOrderArchive(path, found);
        app->SetProgress(0);
    }
    if (result != Ok) {
        // The document and the order record stay as they were.
        m_pDoc->UpdateAllViews(1);
        return Failed;
    }
    // The transparency is not among the stored fields, so the wax model gets it again after each
    // load.
    if (CORVAObject* wax = m_pDoc->GetObjects().FindByName("WaxModel"))
        wax->m_fTransparency = 0.75f;
    m_pDoc->UpdateAllViews(0);
    // Set after the objects have entered and the views were updated, so nothing these steps marked
    // as changed remains.
    m_pDoc->m_bChanged = 0;
    // The name is settled only now because RestoredArchiveName compares the record just loaded
    // into the document with the one in the named archive.
    if (!fileName.empty())
        m_pDoc->m_Order.m_strFileName = IsOrderArchiveName(fileName) ? fileName : std::string();
    else
        m_pDoc->m_Order.m_strFileName = RestoredArchiveName(found);
    WizardStart start;
    // The low four bits hold the wizard step, and 16 or more means exported: state 21 gives step 5
    // and exported, state 5 gives step 5 without it.
    start.startStep = m_pDoc->m_Order.m_nState & 15;
    start.exported = m_pDoc->m_Order.m_nState >= 16;
    start.resume = true;
    // An empty `fileName` is how RestoreAutosave marks its call, so the wizard learns that the
    // order was recovered.
    start.recovered = fileName.empty();
    app->OpenTrayWizard(start);
    return Loaded;
}

std::string CCastIO::GetAutosaveInfo()
{
    CORVAApp* app = AppOf(m_pApp);
    std::string text = app->GetString(225, "Autosave file dectected");
    // Otherwise the time shown could be that of the file a running write is about to replace.
    AutosaveLock::Instance().WaitForPending();
    struct stat st {};
    // When the file cannot be looked up, the question is still asked, just without a date.
    if (::stat(GetAutosavePath().c_str(), &st) == 0) {
        std::tm local{};
        const std::time_t t = st.st_mtime;
        localtime_r(&t, &local);
        // Date and time in the program's language ("12/28/26, 14:03:09",
        // "28.12.2026, 14:03:09"), not in the C locale's.
        char day[64] = {};
        char time[64] = {};
        const std::string dayFormat = app->GetString(kAutosaveDayFormatString, "%m/%d/%y");
        // strftime returns 0 when the text does not fit, and the buffer is then not usable; date
        // and time are left out in that case.
        if (std::strftime(day, sizeof day, dayFormat.c_str(), &local) > 0 &&
            std::strftime(time, sizeof time, "%H:%M:%S", &local) > 0) {
            std::string when = app->GetString(kAutosaveCreatedString, ", created on %s, %s");
            // Each pass replaces the first %s still there, so the date goes into the first and the
            // time into the second: ", created on 12/28/26, 14:03:09". A text with only one %s
            // shows the date alone.
            for (const char* part : {day, time})
                if (const size_t at = when.find("%s"); at != std::string::npos)
                    when.replace(at, 2, part);
            text += when;
        }
    }
    return text + ".\n" + app->GetString(224, "Do you want to load this file?");
}

int CCastIO::RestoreAutosave() { return LoadOrder(GetAutosavePath().string(), std::string()); }

std::string CCastIO::RestoredArchiveName(const std::string& found)
{
    // An order never saved before its autosave; it becomes a new order without a log line.
    if (found.empty())
        return {};
    if (!IsOrderArchiveName(found)) {
        LogError("Order: the stored archive name \"" + found + "\" is no order archive name; the order counts as new");
        return {};
    }
    // The name is outside every checksum of the file: it counts only when the
    // archive of that name holds this very order, by its own record and by
    // the index's, so that a save never replaces another order.
    const OrderRecord& restored = m_pDoc->m_Order;
    const std::filesystem::path archive = GetArchiveFolder() / found;
    OrderRecord stored;
    std::string disagreement;
    // A missing archive ends up here as well: the order then counts as new.
    if (ReadArchiveOrderRecord(archive.string(), stored) != Ok) {
        disagreement = "cannot be read";
    } else if (stored.m_strJobId != restored.m_strJobId || stored.m_strPatient != restored.m_strPatient ||
               stored.m_strDate != restored.m_strDate || stored.m_strTechnician != restored.m_strTechnician ||
               stored.m_strDentist != restored.m_strDentist) {
        disagreement = "holds the order with job id \"" + stored.m_strJobId + "\"";
    } else {
        OrderIndex index;
        ReadOrderIndex(GetIndexPath().string(), index);
        // Only a record that contradicts the order counts. If the index cannot be read or has no
        // record of this name, the name is kept, and the next save enters the order.
        for (size_t i = 0; i < index.Size() && disagreement.empty(); ++i)
            if (index.fileNames[i] == found &&
                (index.jobIds[i] != restored.m_strJobId || index.patients[i] != restored.m_strPatient))
                disagreement = "is listed in the order index for the order with job id \"" + index.jobIds[i] + "\"";
    }
    if (disagreement.empty())
        return found;
    LogError("Order: the autosave names " + archive.string() + ", which " + disagreement +
             "; the order is restored as a new order");
    return {};
}

// Works in three passes: list and classify the entries, unpack them together, parse them into
// local values. Up to the loop that adds the objects each failure can simply return, because the
// document has not been changed yet.
int CCastIO::ReadOrderArchive(const std::string& path, std::string& fileName)
{
    if (!m_pDoc)
        return Failed;
    CORVAApp* app = AppOf(m_pApp);
    // The file may be the autosave on its way to the disk.
    AutosaveLock::Instance().WaitForPending();
    ZipReader reader;
    if (!reader.Open(path, app->m_Settings.GetPasswords().m_strOrderArchive)) {
        LogError("Order: " + reader.Error());
        return Failed;
    }
    // MiB to bytes by a shift of 20, widened first because 4096 MiB would overflow an int.
    // Settings of 0 or below count as 1 MiB.
    reader.SetMaxTotalBytes(static_cast<uint64_t>(std::max(1, app->m_Settings.m_nMaxArchiveMiB)) << 20);
    // Every entry must be one the archives hold: a name that no longer reads
    // as one (damage in the central directory, which no CRC covers) would
    // otherwise drop an object or the order's second record without a word.
    // Only the autosave's "Ofn: " entry may be absent, and "Info2" (the
    // order then has no dentist, comment or material code, which is logged).
    enum class What { Info, Info2, V1, V35, V37 };
    // `indices`, `what` and `names` run in parallel: position k in each describes the same entry.
    // The "Ofn: " entry is in none of them, since its content is never unpacked.
    std::vector<int> indices;
    std::vector<What> what;
    std::vector<std::string> names;
    std::string ofn;
    bool haveOfn = false, haveInfoEntry = false, haveInfo2Entry = false;
    const int count = reader.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        std::string name;
        uint64_t size = 0;
        if (!reader.GetEntryInfo(i, name, size)) {
            LogError("Order: " + path + " has an unreadable entry (number " + std::to_string(i) + ")");
            return Failed;
        }
        // Entry names are compared without regard to case; `name` keeps the original spelling for
        // the log.
        const std::string lower = Lower(name);
        bool twice = false;
        // Compared as a whole and not by its start, so "info2" cannot be taken for it.
        if (lower == "info") {
            twice = haveInfoEntry;
            haveInfoEntry = true;
            what.push_back(What::Info);
        } else if (lower == "info2") {
            twice = haveInfo2Entry;
            haveInfo2Entry = true;
            what.push_back(What::Info2);
        } else if (StartsWith(lower, "object")) {
            what.push_back(What::V1);
        } else if (StartsWith(lower, "35object")) {
            what.push_back(What::V35);
        } else if (StartsWith(lower, "37object")) {
            what.push_back(What::V37);
        } else if (StartsWith(lower, "ofn: ")) {
            // "Ofn: " alone: an order never saved.
            if (haveOfn) {
                LogError("Order: " + path + ": a second archive name entry " + Printable(name));
                return Failed;
            }
            haveOfn = true;
            // Cuts off the five characters of "ofn: ". What remains is lower case and still
            // unchecked; RestoredArchiveName decides whether it counts.
            ofn = lower.substr(5);
            continue;
        } else {
            LogError("Order: " + path + ": unknown entry " + Printable(name));
            return Failed;
        }
        if (twice) {
            LogError("Order: " + path + ": the entry " + Printable(name) + " is there twice");
            return Failed;
        }
        indices.push_back(i);
        names.push_back(name);
    }
    std::vector<std::vector<uint8_t>> entries;
    int failedIndex = -1;
    try {
        if (!reader.ReadEntries(indices, entries, failedIndex)) {
            LogError("Order: " + path + ": " + reader.Error());
            return Failed;
        }
    } catch (const std::bad_alloc&) {
        LogError("Order: not enough memory to read " + path);
        return Failed;
    }
    // The unpacked bytes are in `entries`, so the file need not stay open while they are parsed.
    reader.Close();

    // A copy, so that a later entry that fails leaves the document's own record alone.
    OrderRecord order = m_pDoc->m_Order;
    bool haveInfo = false;
    std::vector<ArchiveObject> objects;
    for (size_t k = 0; k < indices.size(); ++k) {
        int rc = Ok;
        switch (what[k]) {
        case What::Info:
            rc = ReadInfoEntry(entries[k], order);
            haveInfo = haveInfo || rc == Ok;
            break;
        case What::Info2:
            rc = ReadInfo2Entry(entries[k], order);
            break;
        default: {
            ArchiveObject object;
            const int layout = what[k] == What::V1 ? 1 : (what[k] == What::V35 ? 35 : 37);
            rc = ReadObjectEntry(entries[k], layout, object);
            // An object of an unsupported kind is logged and left out, and the load goes on; only
            // an entry that cannot be read ends it.
            if (rc == Ok && object.object)
                objects.push_back(std::move(object));
            else if (rc == Ok && m_pMonitor)
                m_pMonitor->LogFormat("Order: object entry of kind %d skipped\n", object.kind);
            break;
        }
        }
        // Assigning an empty vector gives the memory back, which clear() need not do. The bytes of
        // an entry go before the next one is parsed.
        entries[k] = std::vector<uint8_t>();
        if (rc != Ok) {
            LogError("Order: " + path + ": the entry " + Printable(names[k]) +
                     " cannot be read (shorter than its counts claim, or a count out of range)");
            return Failed;
        }
        app->SetProgress(static_cast<int>((k + 1) * 1000 / std::max<size_t>(1, indices.size())));
    }
    // An archive of objects alone is refused, as nothing would say which order they belong to.
    if (!haveInfo) {
        LogError("Order: " + path + " holds no order record");
        return Failed;
    }
    if (!haveInfo2Entry)
        LogError("Order: " + path + " holds no second order record; dentist, comment and material code stay empty");

    // A stored id past the range the document counts on is damage: the ids
    // of the objects made after it would run out of the range.
    for (const ArchiveObject& a : objects) {
        // Ids of layout 1 are not tested, because those objects get new ones below in any case.
        if (a.layout != 1 && a.id > CORVADataStructure::MaxStoredId) {
            LogError("Order: " + path + ": the object id " + std::to_string(a.id) + " lies past " +
                     std::to_string(CORVADataStructure::MaxStoredId));
            return Failed;
        }
    }
    // Every entry read: now the objects enter the document. A stored id that
    // another object holds already gets a new one.
    std::set<int32_t> taken;
    // 64 bits wide, so that one past the largest int32 id still fits.
    int64_t next = 0;
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext()) {
        taken.insert(o->GetId());
        next = std::max<int64_t>(next, static_cast<int64_t>(o->GetId()) + 1);
    }
    // `next` has to lie past the stored ids too, or a new id could take one that a later object
    // brings along. With 0 to 4 in the document and 3 and 9 stored, it starts at 10: the object
    // stored as 3 becomes 10 and 9 stays 9.
    for (const ArchiveObject& a : objects)
        if (a.layout != 1)
            next = std::max<int64_t>(next, static_cast<int64_t>(a.id) + 1);
    // The new ids must stay in the range as well (the document's own objects
    // may hold any id): at most every object gets one.
    if (next + static_cast<int64_t>(objects.size()) > std::numeric_limits<int32_t>::max()) {
        LogError("Order: " + path + ": no object ids left for its objects");
        return Failed;
    }
    for (ArchiveObject& a : objects) {
        int32_t id = a.id;
        // A negative id is replaced as well, and so is one that occurs twice in the archive,
        // because each id given out is added to `taken`.
        if (a.layout == 1 || id < 0 || taken.count(id)) {
            if (a.layout != 1 && m_pMonitor)
                m_pMonitor->LogFormat("Order: stored object id %d is taken; the object gets %d\n", a.id,
                                      static_cast<int32_t>(next));
            id = static_cast<int32_t>(next++);
        }
        taken.insert(id);
        // Ownership passes from the unique_ptr to the document here.
        CORVAObject* o = a.object.release();
        m_pDoc->AddObject(nullptr, o, 0);
        // The stored values are set after AddObject, so they are what the object ends up with.
        o->SetId(id);
        o->SetKind(a.kind);
        o->SetVisible(a.visible);
        o->SetDisplayMode(a.displayMode);
        o->SetMosaicIndex(a.mosaicIndex);
        o->SetColor(a.colour);
        o->SetPointSize(a.pointSize);
        o->m_cDrawFlags = a.drawFlags;
        o->m_nMosaicFlag = a.mosaicFlag;
        o->m_nScanGridSize = a.rasterSize;
        o->SetStatus(AnsiToUtf8(a.status));
        // Objects of layout 1 keep the values a new object has for these fields.
        if (a.layout != 1) {
            o->m_nLockFlag = a.lockFlag;
            o->m_vAttachedInts = a.partIds;
            o->m_ParamRecord = a.paramRecord;
        }
        if (a.layout == 37)
            o->m_bVertexColors = a.vertexColours == 1 ? 1 : 0;
        // The marker is plain ASCII, so it can be looked for in the stored bytes before either
        // half is converted. Without it the whole text is the name and the tag is not set.
        const size_t marker = a.storedName.find(TagMarker);
        if (marker == std::string::npos) {
            o->SetName(AnsiToUtf8(a.storedName));
        } else {
            o->SetName(AnsiToUtf8(a.storedName.substr(0, marker)));
            o->SetTag(AnsiToUtf8(a.storedName.substr(marker + std::string(TagMarker).size())));
        }
    }
    // The ids were set directly, so the document's own next id has to be brought past them.
    m_pDoc->GetObjects().UpdateNextId();
    // The record from the archive carries no file name. The old one is kept for the moment, and
    // LoadOrder replaces it after this call.
    const std::string keptName = m_pDoc->m_Order.m_strFileName;
    m_pDoc->m_Order = order;
    m_pDoc->m_Order.m_strFileName = keptName;
    // Handed out on success only; after a failure the caller's string is as it was.
    fileName = ofn;
    return Ok;
}
