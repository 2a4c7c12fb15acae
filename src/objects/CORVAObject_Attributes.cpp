// The object attribute block of workspace files. Layouts by workspace
// version, little-endian:
//   18: texts, display settings, id, lock flag, attached integers, parameter
//       record; meshes add the reduced drawing copy (generation 3 record) and
//       the vertex-colour byte.
//   17: as 18 without the vertex-colour byte; the reduced copy is a
//       generation 2 record.
//    9: as 18 up to the draw flags, then the stored frame (rotation,
//       translation, view direction) and nothing else.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"

namespace {

// The block stores the point size as an integer, so fractions are lost: 2.7 is written as 2 and
// comes back as 2.0.
int32_t PointSizeToInt(float size)
{
    // Truncation toward zero, kept inside int32 for sizes no view would use.
    if (std::isnan(size))
        return 0;
    // This is the largest float below 2^31. The int32 maximum itself has no exact float and would
    // round up to 2^31, which no longer fits the cast.
    if (size >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (size <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(size);
}

// Stops at the first failed read with the earlier entries already overwritten, so the caller
// passes local arrays rather than members.
bool ReadFloats(CORVAFile& file, float* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (!file.ReadFloat(values[i]))
            return false;
    return true;
}

}   // namespace

// The order of the writes is the file format and must match ReadAttributeBlock. Neither version
// nor kind is written here, so the reader has to know both beforehand.
void CORVAObject::WriteAttributeBlock(CORVAFile& file)
{
    file.WriteString(m_strName);
    file.WriteString(m_strStatus);
    file.WriteString(m_strTag);
    file.WriteInt32(m_nVisible);
    file.WriteInt32(m_nDisplayMode);
    file.WriteInt32(PointSizeToInt(m_fPointSize));
    file.WriteInt32(static_cast<int32_t>(m_nColor));
    file.WriteInt32(m_nMosaicIndex);
    file.WriteInt32(m_nScanGridSize);
    file.WriteByte(m_cDrawFlags);
    file.WriteInt32(m_nId);
    file.WriteInt32(m_nLockFlag);
    // Counts precede their data, and the data is skipped when empty, so an empty list takes just
    // the four bytes of its count.
    file.WriteInt32(static_cast<int32_t>(m_vAttachedInts.size()));
    if (!m_vAttachedInts.empty())
        file.Write(m_vAttachedInts.data(), m_vAttachedInts.size() * sizeof(int32_t));
    file.WriteInt32(m_ParamRecord.m_nType);
    file.WriteInt32(m_ParamRecord.m_nVersion);
    file.WriteInt32(static_cast<int32_t>(m_ParamRecord.m_Bytes.size()));
    if (!m_ParamRecord.m_Bytes.empty())
        file.Write(m_ParamRecord.m_Bytes.data(), m_ParamRecord.m_Bytes.size());
    if (m_nKind == kindTriMesh) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(this);
        // A kind 2 object that is not a CObjTriMesh still writes a 0 here, which keeps the layout
        // the reader expects for that kind.
        CObjTriMesh* reduced = mesh ? mesh->GetReducedMesh() : nullptr;
        file.WriteInt32(reduced ? 1 : 0);
        if (reduced)
            reduced->Save(file);
        // Written whether or not a reduced copy exists, since the reader looks for this byte in
        // both cases.
        file.WriteByte(m_bVertexColors);
    }
}

// m_nKind must be set before the call, because it decides whether the mesh part at the end of the
// block is read. A wrong kind would leave the file position off for what follows.
bool CORVAObject::ReadAttributeBlock(CORVAFile& file, int version)
{
    if (version != 9 && version != 17 && version != 18)
        return false;

    // Everything is read into locals first, so that a short or corrupt block
    // leaves the object as it was.
    std::string name, status, tag;
    int32_t visible = 0, displayMode = 0, pointSize = 0, colour = 0, mosaicIndex = 0, scanGridSize = 0;
    uint8_t drawFlags = 0;
    if (!file.ReadString(name) || !file.ReadString(status) || !file.ReadString(tag) || !file.ReadInt32(visible) ||
        !file.ReadInt32(displayMode) || !file.ReadInt32(pointSize) || !file.ReadInt32(colour) ||
        !file.ReadInt32(mosaicIndex) || !file.ReadInt32(scanGridSize) || !file.ReadByte(drawFlags))
        return false;

    float rotation[9], translation[3], direction[3];
    int32_t id = 0, lockFlag = 0, paramType = -1, paramVersion = 1;
    std::vector<int32_t> attached;
    std::vector<uint8_t> paramBytes;
    // Owned locally until the whole block has been read, so a failure further on frees the
    // half-finished copy.
    std::unique_ptr<CObjTriMesh> reduced;
    uint8_t vertexColors = 0;

    if (version == 9) {
        if (!ReadFloats(file, rotation, 9) || !ReadFloats(file, translation, 3) || !ReadFloats(file, direction, 3))
            return false;
    } else {
        int32_t m = 0, k = 0;
        // The count is read together with its element size, four bytes here and one byte for the
        // parameter record below, before the vector is sized from it.
        if (!file.ReadInt32(id) || !file.ReadInt32(lockFlag) || !file.ReadCount(m, sizeof(int32_t)))
            return false;
        attached.resize(static_cast<size_t>(m));
        if (m > 0 && !file.ReadExact(attached.data(), attached.size() * sizeof(int32_t)))
            return false;
        if (!file.ReadInt32(paramType) || !file.ReadInt32(paramVersion) || !file.ReadCount(k, 1))
            return false;
        paramBytes.resize(static_cast<size_t>(k));
        if (k > 0 && !file.ReadExact(paramBytes.data(), paramBytes.size()))
            return false;
        if (m_nKind == kindTriMesh) {
            int32_t hasReduced = 0;
            if (!file.ReadInt32(hasReduced))
                return false;
            // Only the value 1 announces a reduced copy; with another value no record is read.
            if (hasReduced == 1) {
                reduced = std::make_unique<CObjTriMesh>();
                // The two versions store the copy in different record formats, and choosing the
                // wrong reader would misplace everything after it.
                const bool ok = version == 18 ? reduced->ReadRecordWithAttributes(file) : reduced->Load(file);
                if (!ok)
                    return false;
            }
            if (version == 18 && !file.ReadByte(vertexColors))
                return false;
        }
    }

    SetName(name);
    SetStatus(status);
    SetTag(tag);
    m_nVisible = visible;
    // Goes through the virtual call so that a class can react to the mode. An override sees the
    // new texts and visibility, but still the old point size, colour and later fields.
    SetDisplayMode(displayMode);
    m_fPointSize = static_cast<float>(pointSize);
    // The colour travels as a signed integer with the same bits, so the cast restores the packed
    // value.
    m_nColor = static_cast<uint32_t>(colour);
    m_nMosaicIndex = mosaicIndex;
    m_nScanGridSize = scanGridSize;
    m_cDrawFlags = drawFlags;
    // Version 9 has no id, lock flag, attached integers or parameter record, so those members keep
    // their values and the locals' defaults are not applied.
    if (version == 9) {
        // These sources are local arrays, so sizeof gives their full size, 36 bytes for the
        // rotation.
        std::memcpy(m_fFrameRotation, rotation, sizeof rotation);
        std::memcpy(m_fFrameTranslation, translation, sizeof translation);
        std::memcpy(m_fViewDirection, direction, sizeof direction);
        return true;
    }
    m_nId = id;
    m_nLockFlag = lockFlag;
    if (!attached.empty())
        m_vAttachedInts = std::move(attached);
    m_ParamRecord.m_nType = paramType;
    m_ParamRecord.m_nVersion = paramVersion;
    if (!paramBytes.empty())
        m_ParamRecord.m_Bytes = std::move(paramBytes);
    if (m_nKind == kindTriMesh) {
        // The mesh takes over ownership of the reduced copy.
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(this); mesh && reduced)
            mesh->SetReducedMesh(std::move(reduced));
        // Version 17 has no such byte, so the flag keeps its value instead of being reset by the
        // local's 0.
        if (version == 18)
            m_bVertexColors = vertexColors;
    }
    return true;
}
