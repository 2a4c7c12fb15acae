/*
 * Turns the parameters of twelve kinds of scene object into one flat byte buffer and back. Each
 * Store method gives Store() a lambda that emits the fields in a fixed order, and the matching
 * Load method gives Load() a lambda that reads them back in that order. Nothing in the buffer
 * names a field, so the order and widths in the two lambdas are the format and must change
 * together. Clouds, meshes and lists are shared sub-records that carry their own counts. The type
 * number keeps a record from being read as another kind, and the version number selects the older
 * layouts in the loaders that know them.
 */
#include "objects/ObjectParamRecord.h"

#include <cstring>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

// Records are packed little-endian 32-bit values in the machine's order (the
// program runs on little-endian machines only). A store runs its writer twice:
// once to measure the exact length, once to fill the buffer. A load runs its
// parser twice: once without targets to validate the whole buffer, once to
// fill the targets, so that a corrupt record changes nothing.

namespace {

// Scan grid size written for an absent cloud or mesh; loading such a sub-record sets the target's
// m_nScanGridSize to -1.
constexpr int32_t kEmptyScanGrid = -1;

// Write cursor with two modes: without a buffer it only adds up lengths, with one it copies to the
// current position. It neither grows the buffer nor checks its end, so the buffer must already
// have the length that an identical measuring run gave.
class Out {
public:
    explicit Out(std::vector<uint8_t>* buffer) : m_buffer(buffer) {}
    void Raw(const void* data, size_t n)
    {
        if (m_buffer && n)
            std::memcpy(m_buffer->data() + m_pos, data, n);
        // Advances in both modes, which makes the measured length equal to the filled one.
        m_pos += n;
    }
    void I32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void U8(uint8_t v) { Raw(&v, 1); }
    void Floats(const float* v, int n)
    {
        for (int i = 0; i < n; ++i)
            F32(v[i]);
    }
    void Ints(const int32_t* v, int n)
    {
        for (int i = 0; i < n; ++i)
            I32(v[i]);
    }
    size_t Position() const { return m_pos; }

private:
    // Not owned; null selects measuring.
    std::vector<uint8_t>* m_buffer;
    size_t m_pos = 0;
};

// Read cursor over a record's bytes, which it references and does not copy, so they must outlive
// it and stay unchanged. A Raw() call that does not fit returns false and leaves the position
// alone; m_pos therefore stays at or below the size and Left() cannot wrap below zero.
class In {
public:
    explicit In(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint64_t Left() const { return m_bytes.size() - m_pos; }
    bool Raw(void* data, size_t n)
    {
        // Compares with the bytes left instead of testing m_pos + n, a sum that could wrap for a
        // huge n.
        if (n > Left())
            return false;
        // memcpy must not get a null pointer even for zero bytes, and data() of an empty vector
        // may be null.
        if (n)
            std::memcpy(data, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    bool I32(int32_t& v) { return Raw(&v, 4); }
    bool U32(uint32_t& v) { return Raw(&v, 4); }
    bool F32(float& v) { return Raw(&v, 4); }
    bool U8(uint8_t& v) { return Raw(&v, 1); }
    // On a short buffer the elements before the missing one are already in v, which is why the
    // loaders read into locals and not into the caller's arrays.
    bool Floats(float* v, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!F32(v[i]))
                return false;
        return true;
    }
    bool Ints(int32_t* v, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!I32(v[i]))
                return false;
        return true;
    }
    // A count whose elements (plus `trailer` bytes after them) must fit in
    // the rest of the buffer.
    bool Count(int32_t& n, uint64_t elementBytes, uint64_t trailer = 0)
    {
        // A negative count has to go before the cast below, which would turn -1 into a huge
        // unsigned number.
        if (!I32(n) || n < 0)
            return false;
        // The product is formed in 64 bits and cannot wrap: the largest int32 count times the 28
        // bytes of a cloud point is about 60 billion. With n = 2, 28 bytes per element and a
        // trailer of 4, at least 60 bytes must be left.
        return static_cast<uint64_t>(n) * elementBytes + trailer <= Left();
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// ---- sub-records: writing -------------------------------------------------------------

void WriteCloud(Out& out, const CObjPtCloud* cloud)
{
    // A missing cloud is stored as a valid empty one of 8 bytes, so the fields behind it stay
    // readable and the reader needs no special case.
    if (!cloud) {
        out.I32(0);
        out.I32(kEmptyScanGrid);
        return;
    }
    // The loop below emits 7 * 4 = 28 bytes per point, the element size that ReadCloud checks
    // against. Point colours are not stored.
    out.I32(cloud->GetNumPoints());
    for (const CORVAPt& p : cloud->m_vPoints) {
        const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        out.Floats(v, 6);
        out.I32(p.tag);
    }
    out.I32(cloud->m_nScanGridSize);
}

// Layout 1: points x, y, z, tag; layout 2 adds the point colour per point
// and the vertex-colour flag after the scan grid size.
void WriteMesh(Out& out, const CObjTriMesh* mesh, int layout)
{
    // A missing mesh takes 12 bytes in layout 1 and 16 in layout 2; the extra zero stands for the
    // vertex-colour flag that the layout 2 reader expects.
    if (!mesh) {
        out.I32(0);
        out.I32(0);
        out.I32(kEmptyScanGrid);
        if (layout == 2)
            out.I32(0);
        return;
    }
    // Both counts come before the first point so that the reader can check the size of the whole
    // mesh before it reserves memory. Vertex normals are left out, since ReadMesh has them
    // computed again.
    out.I32(mesh->GetNumPoints());
    out.I32(mesh->GetNumTriangles());
    for (const CORVAPt& p : mesh->m_vPoints) {
        const float v[3] = {p.x, p.y, p.z};
        out.Floats(v, 3);
        out.I32(p.tag);
        if (layout == 2)
            out.U32(p.colour);
    }
    for (const CORVAMeshTri& t : mesh->m_vTriangles) {
        const int32_t v[4] = {t.i0, t.i1, t.i2, t.tag};
        out.Ints(v, 4);
    }
    out.I32(mesh->m_nScanGridSize);
    if (layout == 2)
        out.I32(mesh->m_bVertexColors ? 1 : 0);
}

void WriteFloatList(Out& out, const std::vector<float>& list)
{
    out.I32(static_cast<int32_t>(list.size()));
    out.Floats(list.data(), static_cast<int>(list.size()));
}

// Takes a pointer, unlike the float list, because a single list in StoreOKBase may be null. A null
// list and an empty one give the same bytes and load alike.
void WriteIntList(Out& out, const std::vector<int32_t>* list)
{
    if (!list) {
        out.I32(0);
        return;
    }
    out.I32(static_cast<int32_t>(list->size()));
    out.Ints(list->data(), static_cast<int>(list->size()));
}

// Null entries keep their place: each is written as an empty mesh, so a list of two with one null
// loads as two meshes.
void WriteMeshList(Out& out, const std::vector<const CObjTriMesh*>& list)
{
    out.I32(static_cast<int32_t>(list.size()));
    for (const CObjTriMesh* mesh : list)
        WriteMesh(out, mesh, 1);
}

// ---- sub-records: reading (a null target only validates and skips) ----------------------

bool ReadCloud(In& in, CObjPtCloud* cloud)
{
    int32_t n = 0;
    // 28 is one point (six floats and a tag), 4 the scan grid size behind the points. The check
    // comes first so that a corrupt count never reaches ReservePoints.
    if (!in.Count(n, 28, 4))
        return false;
    if (cloud) {
        cloud->Clear();
        cloud->ReservePoints(n);
    }
    for (int32_t i = 0; i < n; ++i) {
        float v[6];
        int32_t tag = 0;
        if (!in.Floats(v, 6) || !in.I32(tag))
            return false;
        if (cloud) {
            CORVAPt p;
            p.x = v[0];
            p.y = v[1];
            p.z = v[2];
            p.nx = v[3];
            p.ny = v[4];
            p.nz = v[5];
            p.tag = tag;
            // The cloud record holds no colour, so each loaded point gets the default.
            p.colour = CORVAPt::DefaultColour;
            cloud->AddPoint(p);
        }
    }
    int32_t grid = 0;
    if (!in.I32(grid))
        return false;
    if (cloud) {
        cloud->m_nScanGridSize = grid;
        // The box is not in the record either and is computed from the loaded points.
        cloud->ComputeBoundingBox();
    }
    return true;
}

// The layout must be the one the mesh was written with: the two differ from the fifth value of a
// point on, and a wrong choice misreads what follows.
bool ReadMesh(In& in, CObjTriMesh* mesh, int layout)
{
    // Layout 1 takes 16 bytes per point (x, y, z, tag), layout 2 adds 4 for the colour. The
    // trailer is the scan grid size, plus the flag in layout 2.
    const uint64_t pointBytes = layout == 2 ? 20 : 16;
    const uint64_t trailer = layout == 2 ? 8 : 4;
    int32_t nPoints = 0, nTriangles = 0;
    // The 4 in the first call is the triangle count still to be read; the second call then asks
    // for room for the points as well as for the 16 bytes of each triangle.
    if (!in.Count(nPoints, pointBytes, 4) || !in.Count(nTriangles, 16, static_cast<uint64_t>(nPoints) * pointBytes))
        return false;
    // The same sum with the trailer added. A layout 1 mesh of 3 points and 1 triangle needs 3 * 16
    // + 16 + 4 = 68 bytes here.
    if (static_cast<uint64_t>(nPoints) * pointBytes + static_cast<uint64_t>(nTriangles) * 16 + trailer > in.Left())
        return false;
    if (mesh) {
        mesh->Clear();
        mesh->ReserveTrianglesAndPoints(nTriangles, nPoints);
    }
    for (int32_t i = 0; i < nPoints; ++i) {
        float v[3];
        int32_t tag = 0;
        // Layout 1 points carry no colour and keep this default.
        uint32_t colour = CORVAPt::DefaultColour;
        if (!in.Floats(v, 3) || !in.I32(tag) || (layout == 2 && !in.U32(colour)))
            return false;
        if (mesh) {
            CORVAPt p;
            p.x = v[0];
            p.y = v[1];
            p.z = v[2];
            p.tag = tag;
            p.colour = colour;
            mesh->m_vPoints.push_back(p);
        }
    }
    for (int32_t i = 0; i < nTriangles; ++i) {
        int32_t v[4];
        if (!in.Ints(v, 4))
            return false;
        // Each corner must name a point of this mesh: with 3 points, 0 to 2 pass, while 3 or -1
        // rejects the whole record. Code that indexes m_vPoints by corner without a test, such as
        // ComputeSurfaceArea, depends on this.
        for (int k = 0; k < 3; ++k)
            if (v[k] < 0 || v[k] >= nPoints)
                return false;
        if (mesh) {
            CORVAMeshTri t(v[0], v[1], v[2]);
            t.tag = v[3];
            mesh->m_vTriangles.push_back(t);
        }
    }
    int32_t grid = 0, vertexColours = 0;
    if (!in.I32(grid) || (layout == 2 && !in.I32(vertexColours)))
        return false;
    if (mesh) {
        mesh->m_nScanGridSize = grid;
        // Layout 1 holds no flag, so whatever Clear() left stands. In layout 2 any nonzero number
        // becomes 1.
        if (layout == 2)
            mesh->m_bVertexColors = vertexColours != 0 ? 1 : 0;
        // Normals and box are derived from the geometry, so these calls come after the last
        // triangle.
        mesh->UpdateNormals(false);
        mesh->ComputeBoundingBox();
    }
    return true;
}

bool ReadFloatList(In& in, std::vector<float>* list)
{
    int32_t n = 0;
    if (!in.Count(n, 4))
        return false;
    // Allocated only after Count() has shown that n values are present, so a corrupt count cannot
    // ask for more memory than the record's own size.
    std::vector<float> values(static_cast<size_t>(n));
    if (!in.Floats(values.data(), n))
        return false;
    if (list)
        *list = std::move(values);
    return true;
}

bool ReadIntList(In& in, std::vector<int32_t>* list)
{
    int32_t n = 0;
    if (!in.Count(n, 4))
        return false;
    std::vector<int32_t> values(static_cast<size_t>(n));
    if (!in.Ints(values.data(), n))
        return false;
    if (list)
        *list = std::move(values);
    return true;
}

bool ReadMeshList(In& in, ObjectParamRecord::MeshList* list)
{
    // Each mesh record holds at least its two counts and scan grid size.
    int32_t n = 0;
    if (!in.Count(n, 12))
        return false;
    // A load replaces the list's content and does not append to it.
    if (list)
        list->clear();
    for (int32_t i = 0; i < n; ++i) {
        // The validating pass creates no mesh and hands ReadMesh a null target. The filling pass
        // moves a new mesh into the list for each entry, also for those that were null when
        // stored.
        std::unique_ptr<CObjTriMesh> mesh = list ? std::make_unique<CObjTriMesh>() : nullptr;
        if (!ReadMesh(in, mesh.get(), 1))
            return false;
        if (list)
            list->push_back(std::move(mesh));
    }
    return true;
}

// Lets a caller pass null for a whole array as well as for single entries; both reach the
// sub-record functions as null. The length is not known here, so k must stay below it.
template <typename T>
T* At(T* const* array, int k)
{
    return array ? array[k] : nullptr;
}

// Replaces the whole record, old bytes included. emit must produce the same number of bytes in
// both runs, because the second one writes into a buffer of exactly the measured length.
template <typename Emit>
void Store(ObjectParamRecord& record, int32_t type, int32_t version, Emit emit)
{
    record.m_Bytes.clear();
    record.m_nType = type;
    record.m_nVersion = version;
    Out measure(nullptr);
    emit(measure);
    record.m_Bytes.resize(measure.Position());
    Out out(&record.m_Bytes);
    emit(out);
}

// Validates with a dry parse, then parses again into the targets.
template <typename Parse>
int Load(const ObjectParamRecord& record, int32_t type, Parse parse)
{
    // A record of another kind is refused before a byte is read; the same -1 reports a buffer that
    // fails to parse.
    if (record.m_nType != type)
        return -1;
    {
        In in(record.m_Bytes);
        if (!parse(in, false))
            return -1;
    }
    // A new cursor starts again at byte 0. The result needs no test because the same bytes have
    // just passed the same checks, which holds as long as no parser lets the commit flag change
    // what it reads or accepts.
    In in(record.m_Bytes);
    parse(in, true);
    return 0;
}

// n counts elements, not bytes. The pointer out must not be null: arrays of plain values are
// required targets, whereas cloud, mesh and list targets may be null to skip their data.
template <typename T>
void CopyOut(T* out, const T* in, int n)
{
    std::memcpy(out, in, sizeof(T) * static_cast<size_t>(n));
}

}   // namespace

// ---- 0: stabilizer ----------------------------------------------------------------------

void ObjectParamRecord::StoreStabilizer(float value, const CObjPtCloud& cloud)
{
    // Without exactly two points the record stays as it was, type and bytes included. With two it
    // becomes 4 + (4 + 2 * 28 + 4) = 68 bytes long.
    if (cloud.GetNumPoints() != 2)
        return;
    Store(*this, typeStabilizer, 1, [&](Out& out) {
        out.F32(value);
        WriteCloud(out, &cloud);
    });
}

int ObjectParamRecord::LoadStabilizer(float& value, CObjPtCloud* cloud) const
{
    // The pattern of the other loaders too: the commit flag chooses between null and the real
    // target for geometry, and plain values go into locals that are copied out in the commit pass
    // alone.
    return Load(*this, typeStabilizer, [&](In& in, bool commit) {
        float v;
        if (!in.F32(v) || !ReadCloud(in, commit ? cloud : nullptr))
            return false;
        if (commit)
            value = v;
        return true;
    });
}

// ---- 1: library tooth -------------------------------------------------------------------

void ObjectParamRecord::StoreLibTooth(const int32_t ints[4], const float points[9], const CObjTriMesh* mesh)
{
    // The fixed part is 16 + 36 = 52 bytes; a null mesh adds 12 and gives the shortest record, 64
    // bytes.
    Store(*this, typeLibTooth, 1, [&](Out& out) {
        out.Ints(ints, 4);
        out.Floats(points, 9);
        WriteMesh(out, mesh, 1);
    });
}

int ObjectParamRecord::LoadLibTooth(int32_t ints[4], float points[9], CObjTriMesh* mesh) const
{
    return Load(*this, typeLibTooth, [&](In& in, bool commit) {
        int32_t i[4];
        float p[9];
        // The || chain runs left to right and stops at the first failure, so its order is the
        // field order; swapping two reads would change the format.
        if (!in.Ints(i, 4) || !in.Floats(p, 9) || !ReadMesh(in, commit ? mesh : nullptr, 1))
            return false;
        if (commit) {
            CopyOut(ints, i, 4);
            CopyOut(points, p, 9);
        }
        return true;
    });
}

// ---- 2: retention -------------------------------------------------------------------------

void ObjectParamRecord::StoreRetention(const int32_t ints[2], float value, const float points[15],
                                       const CObjTriMesh* mesh1, const CObjTriMesh* mesh2)
{
    // Each mesh has its own slot even when null. If an absent one were dropped, the loader would
    // read the second mesh as the first.
    Store(*this, typeRetention, 1, [&](Out& out) {
        out.Ints(ints, 2);
        out.F32(value);
        out.Floats(points, 15);
        WriteMesh(out, mesh1, 1);
        WriteMesh(out, mesh2, 1);
    });
}

int ObjectParamRecord::LoadRetention(int32_t ints[2], float& value, float points[15], CObjTriMesh* mesh1,
                                     CObjTriMesh* mesh2) const
{
    return Load(*this, typeRetention, [&](In& in, bool commit) {
        int32_t i[2];
        float v, p[15];
        if (!in.Ints(i, 2) || !in.F32(v) || !in.Floats(p, 15) || !ReadMesh(in, commit ? mesh1 : nullptr, 1) ||
            !ReadMesh(in, commit ? mesh2 : nullptr, 1))
            return false;
        if (commit) {
            CopyOut(ints, i, 2);
            value = v;
            CopyOut(points, p, 15);
        }
        return true;
    });
}

// ---- 3: finishing edge ---------------------------------------------------------------------

void ObjectParamRecord::StoreFinishingEdge(const float floats[2], const int32_t ints[3],
                                           const CObjPtCloud* const clouds[3], const std::vector<float>& floatList,
                                           const CObjTriMesh* mesh)
{
    // No count is stored for the three clouds, so the loop bound here and in LoadFinishingEdge
    // must stay the same.
    Store(*this, typeFinishingEdge, 1, [&](Out& out) {
        out.Floats(floats, 2);
        out.Ints(ints, 3);
        for (int k = 0; k < 3; ++k)
            WriteCloud(out, At(clouds, k));
        WriteFloatList(out, floatList);
        WriteMesh(out, mesh, 1);
    });
}

int ObjectParamRecord::LoadFinishingEdge(float floats[2], int32_t ints[3], CObjPtCloud* const clouds[3],
                                         std::vector<float>* floatList, CObjTriMesh* mesh) const
{
    return Load(*this, typeFinishingEdge, [&](In& in, bool commit) {
        float f[2];
        int32_t i[3];
        if (!in.Floats(f, 2) || !in.Ints(i, 3))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!ReadCloud(in, commit ? At(clouds, k) : nullptr))
                return false;
        if (!ReadFloatList(in, commit ? floatList : nullptr) || !ReadMesh(in, commit ? mesh : nullptr, 1))
            return false;
        if (commit) {
            CopyOut(floats, f, 2);
            CopyOut(ints, i, 3);
        }
        return true;
    });
}

// ---- 4: clasp ----------------------------------------------------------------------------------

void ObjectParamRecord::StoreClasp(const float floats[3], const int32_t ints[5], const CObjPtCloud* const clouds[3],
                                   const std::vector<float>& floatList, const CObjTriMesh* mesh)
{
    Store(*this, typeClasp, 2, [&](Out& out) {
        out.Floats(floats, 3);
        out.Ints(ints, 5);
        for (int k = 0; k < 3; ++k)
            WriteCloud(out, At(clouds, k));
        WriteFloatList(out, floatList);
        WriteMesh(out, mesh, 1);
    });
}

int ObjectParamRecord::LoadClasp(float floats[3], int32_t ints[5], CObjPtCloud* const clouds[3],
                                 std::vector<float>* floatList, CObjTriMesh* mesh) const
{
    // Just the number 1 selects the old layout; any other version is read as the current one.
    const bool version1 = m_nVersion == 1;
    return Load(*this, typeClasp, [&](In& in, bool commit) {
        // New locals in each pass, so the version 1 scaling below reaches the caller once and is
        // not compounded by the validating pass.
        float f[3];
        int32_t i[5];
        if (version1) {
            // Version 1 lacks the second float; it starts equal to the first.
            if (!in.F32(f[0]) || !in.F32(f[2]))
                return false;
            f[1] = f[0];
        } else if (!in.Floats(f, 3)) {
            return false;
        }
        if (!in.Ints(i, 5))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!ReadCloud(in, commit ? At(clouds, k) : nullptr))
                return false;
        if (!ReadFloatList(in, commit ? floatList : nullptr) || !ReadMesh(in, commit ? mesh : nullptr, 1))
            return false;
        // For a stored first float of 2.0 the first two floats both start at 2.0. Mode 1 makes
        // them 2.5 and 2.0 and keeps its number; mode 2 makes them 2.0 and 1.0, mode 3 makes them
        // 2.0 and 3.0, and both turn into mode 0. Other modes pass unchanged.
        if (version1) {
            // The old modes in the new sizes.
            switch (i[0]) {
            case 1:
                f[0] *= 1.25f;
                break;
            case 2:
                f[1] *= 0.5f;
                i[0] = 0;
                break;
            case 3:
                f[1] *= 1.5f;
                i[0] = 0;
                break;
            default:
                break;
            }
        }
        if (commit) {
            CopyOut(floats, f, 3);
            CopyOut(ints, i, 5);
        }
        return true;
    });
}

// ---- 5: occlusal rest -------------------------------------------------------------------------

void ObjectParamRecord::StoreOccRest(const float floats[2], const CObjPtCloud* cloud)
{
    // The shortest record, with a null cloud, is 8 + 8 = 16 bytes.
    Store(*this, typeOccRest, 1, [&](Out& out) {
        out.Floats(floats, 2);
        WriteCloud(out, cloud);
    });
}

int ObjectParamRecord::LoadOccRest(float floats[2], CObjPtCloud* cloud) const
{
    return Load(*this, typeOccRest, [&](In& in, bool commit) {
        float f[2];
        if (!in.Floats(f, 2) || !ReadCloud(in, commit ? cloud : nullptr))
            return false;
        if (commit)
            CopyOut(floats, f, 2);
        return true;
    });
}

// ---- 6: lower-jaw retention area -----------------------------------------------------------------

void ObjectParamRecord::StoreRetentionAreaTZ(const float floats[3], int32_t value, const CObjPtCloud* cloud,
                                             const CObjTriMesh* mesh, const std::vector<const CObjTriMesh*>& meshList)
{
    Store(*this, typeRetentionAreaTZ, 2, [&](Out& out) {
        out.Floats(floats, 3);
        out.I32(value);
        WriteCloud(out, cloud);
        WriteMesh(out, mesh, 1);
        WriteMeshList(out, meshList);
    });
}

int ObjectParamRecord::LoadRetentionAreaTZ(float floats[3], int32_t& value, CObjPtCloud* cloud, CObjTriMesh* mesh,
                                           MeshList* meshList) const
{
    const bool version1 = m_nVersion == 1;
    return Load(*this, typeRetentionAreaTZ, [&](In& in, bool commit) {
        float f[3];
        int32_t v;
        // Version 1 holds two floats, which become the first and the third, while the second
        // copies the first: 0.5 and 3.0 load as 0.5, 0.5, 3.0. Unlike in LoadClasp, nothing is
        // rescaled.
        if (version1) {
            if (!in.F32(f[0]) || !in.F32(f[2]))
                return false;
            f[1] = f[0];
        } else if (!in.Floats(f, 3)) {
            return false;
        }
        if (!in.I32(v) || !ReadCloud(in, commit ? cloud : nullptr) || !ReadMesh(in, commit ? mesh : nullptr, 1) ||
            !ReadMeshList(in, commit ? meshList : nullptr))
            return false;
        if (commit) {
            CopyOut(floats, f, 3);
            value = v;
        }
        return true;
    });
}

// ---- 7: upper-jaw base -------------------------------------------------------------------------

void ObjectParamRecord::StoreOKBase(const float floats[3], int32_t value, const CObjPtCloud* const clouds[2],
                                    const CObjTriMesh* colouredMesh, const CObjTriMesh* mesh,
                                    const std::vector<int32_t>* const intLists[3])
{
    // Layout 2 is used for the first mesh alone, so its point colours survive a round trip; those
    // of the second mesh come back as the default.
    Store(*this, typeOKBase, 2, [&](Out& out) {
        out.Floats(floats, 3);
        out.I32(value);
        WriteCloud(out, At(clouds, 0));
        WriteCloud(out, At(clouds, 1));
        WriteMesh(out, colouredMesh, 2);
        WriteMesh(out, mesh, 1);
        for (int k = 0; k < 3; ++k)
            WriteIntList(out, At(intLists, k));
    });
}

int ObjectParamRecord::LoadOKBase(float floats[3], int32_t& value, CObjPtCloud* const clouds[2],
                                  CObjTriMesh* colouredMesh, CObjTriMesh* mesh,
                                  std::vector<int32_t>* const intLists[3]) const
{
    // Version 1 stored the first mesh without point colours.
    const int firstLayout = m_nVersion == 1 ? 1 : 2;
    // Between the versions the first mesh differs by 4 bytes per point and 4 for the flag, so with
    // 3 points everything behind it lies 16 bytes further on in version 2.
    return Load(*this, typeOKBase, [&](In& in, bool commit) {
        float f[3];
        int32_t v;
        if (!in.Floats(f, 3) || !in.I32(v) || !ReadCloud(in, commit ? At(clouds, 0) : nullptr) ||
            !ReadCloud(in, commit ? At(clouds, 1) : nullptr) ||
            !ReadMesh(in, commit ? colouredMesh : nullptr, firstLayout) || !ReadMesh(in, commit ? mesh : nullptr, 1))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!ReadIntList(in, commit ? At(intLists, k) : nullptr))
                return false;
        if (commit) {
            CopyOut(floats, f, 3);
            value = v;
        }
        return true;
    });
}

// ---- 8: retention area --------------------------------------------------------------------------

void ObjectParamRecord::StoreRetentionArea(const float floats[3], const int32_t ints[4], const float points[6],
                                           const CObjPtCloud* cloud, const CObjTriMesh* mesh1, const CObjTriMesh* mesh2,
                                           const std::vector<const CObjTriMesh*>& meshList)
{
    Store(*this, typeRetentionArea, 2, [&](Out& out) {
        // Floats and ints alternate, so they are emitted one by one: floats at bytes 0, 4 and 16,
        // ints at 8, 12 and 20. The points follow at 24, the last int at 48 and the cloud at 52.
        out.F32(floats[0]);
        out.F32(floats[1]);
        out.I32(ints[0]);
        out.I32(ints[1]);
        out.F32(floats[2]);
        out.I32(ints[2]);
        out.Floats(points, 6);
        out.I32(ints[3]);
        WriteCloud(out, cloud);
        WriteMesh(out, mesh1, 1);
        WriteMesh(out, mesh2, 1);
        WriteMeshList(out, meshList);
    });
}

int ObjectParamRecord::LoadRetentionArea(float floats[3], int32_t ints[4], float points[6], CObjPtCloud* cloud,
                                         CObjTriMesh* mesh1, CObjTriMesh* mesh2, MeshList* meshList) const
{
    const bool version1 = m_nVersion == 1;
    return Load(*this, typeRetentionArea, [&](In& in, bool commit) {
        float f[3], p[6];
        int32_t i[4];
        bool ok = in.F32(f[0]);
        // Without those two fields the rest moves up by 8 bytes: ints[1] is read at byte 4 and
        // floats[2] at byte 8. The caller gets -1 and 0 in their place.
        if (version1) {
            // Version 1 has neither the float at 4 nor the int at 8.
            f[1] = -1.0f;
            i[0] = 0;
        } else {
            ok = ok && in.F32(f[1]) && in.I32(i[0]);
        }
        // Each read runs only while ok holds, so the first missing field ends the parse and a
        // failure from above is kept.
        ok = ok && in.I32(i[1]) && in.F32(f[2]) && in.I32(i[2]) && in.Floats(p, 6) && in.I32(i[3]) &&
             ReadCloud(in, commit ? cloud : nullptr) && ReadMesh(in, commit ? mesh1 : nullptr, 1) &&
             ReadMesh(in, commit ? mesh2 : nullptr, 1) && ReadMeshList(in, commit ? meshList : nullptr);
        if (!ok)
            return false;
        if (commit) {
            CopyOut(floats, f, 3);
            CopyOut(ints, i, 4);
            CopyOut(points, p, 6);
        }
        return true;
    });
}

// ---- 9: connector -----------------------------------------------------------------------------

void ObjectParamRecord::StoreConnector(const float floats[3], const CObjPtCloud* const clouds[6],
                                       const CObjTriMesh* mesh)
{
    // With all geometry null the record is 12 + 6 * 8 + 12 = 72 bytes.
    Store(*this, typeConnector, 1, [&](Out& out) {
        out.Floats(floats, 3);
        for (int k = 0; k < 6; ++k)
            WriteCloud(out, At(clouds, k));
        WriteMesh(out, mesh, 1);
    });
}

int ObjectParamRecord::LoadConnector(float floats[3], CObjPtCloud* const clouds[6], CObjTriMesh* mesh) const
{
    return Load(*this, typeConnector, [&](In& in, bool commit) {
        float f[3];
        if (!in.Floats(f, 3))
            return false;
        for (int k = 0; k < 6; ++k)
            if (!ReadCloud(in, commit ? At(clouds, k) : nullptr))
                return false;
        if (!ReadMesh(in, commit ? mesh : nullptr, 1))
            return false;
        if (commit)
            CopyOut(floats, f, 3);
        return true;
    });
}

// ---- 10: telescopic crown wizard ------------------------------------------------------------------

void ObjectParamRecord::StoreTelescopicCrown(const float floats[14], const int32_t ints[11], const uint8_t bytes[3],
                                             const float points[12], const std::vector<float>& floatList,
                                             const std::vector<int32_t>& intList, const CObjPtCloud* const clouds[13],
                                             const CObjTriMesh* const meshes[18],
                                             const std::vector<const CObjTriMesh*>& meshList)
{
    // The three single bytes end at offset 103, so every later value starts at an odd offset.
    // Raw() copies with memcpy, which allows that; a pointer cast into the buffer would not be
    // aligned.
    Store(*this, typeTelescopicCrown, 1, [&](Out& out) {
        out.Floats(floats, 14);
        out.Ints(ints, 11);
        out.Raw(bytes, 3);
        out.Floats(points, 12);
        WriteFloatList(out, floatList);
        WriteIntList(out, &intList);
        // Its index is all that identifies a cloud or mesh here. A new slot in the middle would
        // shift the later ones in records already stored, so it needs a new version number.
        for (int k = 0; k < 13; ++k)
            WriteCloud(out, At(clouds, k));
        for (int k = 0; k < 18; ++k)
            WriteMesh(out, At(meshes, k), 1);
        WriteMeshList(out, meshList);
    });
}

int ObjectParamRecord::LoadTelescopicCrown(float floats[14], int32_t ints[11], uint8_t bytes[3], float points[12],
                                           std::vector<float>* floatList, std::vector<int32_t>* intList,
                                           CObjPtCloud* const clouds[13], CObjTriMesh* const meshes[18],
                                           MeshList* meshList) const
{
    return Load(*this, typeTelescopicCrown, [&](In& in, bool commit) {
        float f[14], p[12];
        int32_t i[11];
        uint8_t b[3];
        if (!in.Floats(f, 14) || !in.Ints(i, 11) || !in.Raw(b, 3) || !in.Floats(p, 12) ||
            !ReadFloatList(in, commit ? floatList : nullptr) || !ReadIntList(in, commit ? intList : nullptr))
            return false;
        for (int k = 0; k < 13; ++k)
            if (!ReadCloud(in, commit ? At(clouds, k) : nullptr))
                return false;
        for (int k = 0; k < 18; ++k)
            if (!ReadMesh(in, commit ? At(meshes, k) : nullptr, 1))
                return false;
        if (!ReadMeshList(in, commit ? meshList : nullptr))
            return false;
        if (commit) {
            CopyOut(floats, f, 14);
            CopyOut(ints, i, 11);
            CopyOut(bytes, b, 3);
            CopyOut(points, p, 12);
        }
        return true;
    });
}

// ---- 11: implant location ---------------------------------------------------------------------

void ObjectParamRecord::StoreImplantLocation(const int32_t selection[4], const float points[6], int32_t value1,
                                             const float floats[4], int32_t value2)
{
    // No counts and no geometry: the record is always 16 + 24 + 4 + 16 + 4 = 64 bytes long.
    Store(*this, typeImplantLocation, 1, [&](Out& out) {
        out.Ints(selection, 4);
        out.Floats(points, 6);
        out.I32(value1);
        out.Floats(floats, 4);
        out.I32(value2);
    });
}

int ObjectParamRecord::LoadImplantLocation(int32_t selection[4], float points[6], int32_t& value1, float floats[4],
                                           int32_t& value2) const
{
    return Load(*this, typeImplantLocation, [&](In& in, bool commit) {
        int32_t s[4], v1, v2;
        float p[6], f[4];
        // Length is all that is checked, as any bit pattern is accepted for these numbers; a
        // buffer shorter than 64 bytes fails and leaves the targets alone.
        if (!in.Ints(s, 4) || !in.Floats(p, 6) || !in.I32(v1) || !in.Floats(f, 4) || !in.I32(v2))
            return false;
        if (commit) {
            CopyOut(selection, s, 4);
            CopyOut(points, p, 6);
            value1 = v1;
            CopyOut(floats, f, 4);
            value2 = v2;
        }
        return true;
    });
}
