// Object records and point files of CObjPtCloud. All binary layouts are
// little-endian without padding; counts are int32 before their elements.

#include <cstdio>
#include <cstring>
#include <vector>

#include "objects/CObjPtCloud.h"

namespace {

// Six floats and a four-byte tag: 6 × 4 + 4 = 28. Load and Save address the fields by fixed
// offsets, so a change here has to be made in both.
constexpr size_t kRecordPointBytes = 28;   // position, normal, tag
constexpr size_t kOlderPointBytes = 24;    // position, normal

inline float ReadFloatAt(const uint8_t* p)
{
    // Copying bytes avoids reading a float through a uint8_t pointer, which the aliasing rules
    // forbid. No byte order is converted, so the little-endian layout relies on a little-endian
    // host.
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WriteFloatAt(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Reads an int32 count and checks that count elements of `elementBytes`
// plus `trailingBytes` still follow. The file never decides how much we
// allocate.
bool ReadBoundedCount(CORVAFile& file, size_t elementBytes, size_t trailingBytes, int32_t& n)
{
    if (!file.ReadInt32(n) || n < 0)
        return false;
    // Computed in 64 bits because a count near 2^31 times 28 is about 6·10^10, which would wrap in
    // 32 bits and let a huge count pass.
    uint64_t need = static_cast<uint64_t>(n) * elementBytes + trailingBytes;
    return file.BytesLeft() >= need;
}

}   // namespace

bool CObjPtCloud::Load(CORVAFile& file)
{
    int32_t n = 0;
    // The 4 trailing bytes are the average distance after the points, so n = 2 needs 2 × 28 + 4 =
    // 60 bytes.
    if (!ReadBoundedCount(file, kRecordPointBytes, 4, n))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * kRecordPointBytes);
    if (!file.ReadExact(bytes.data(), bytes.size()))
        return false;
    // Read into a local before any member changes, so a short file leaves the object as it was.
    float average = 0.0f;
    if (!file.ReadFloat(average))
        return false;
    // Points are appended to those already present; a caller that wants only the file's points has
    // to clear first, as LoadFromFile does.
    m_vPoints.reserve(m_vPoints.size() + static_cast<size_t>(n));
    CORVAPt p;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* r = bytes.data() + static_cast<size_t>(i) * kRecordPointBytes;
        p.x = ReadFloatAt(r);
        p.y = ReadFloatAt(r + 4);
        p.z = ReadFloatAt(r + 8);
        p.nx = ReadFloatAt(r + 12);
        p.ny = ReadFloatAt(r + 16);
        p.nz = ReadFloatAt(r + 20);
        std::memcpy(&p.tag, r + 24, 4);
        // The record carries no colour, so a colour set before saving does not survive a round
        // trip.
        p.colour = CORVAPt::DefaultColour;
        m_vPoints.push_back(p);
    }
    m_fAvgPointDistance = average;
    // The normals flag that Save writes last is still unread here. A caller with more data behind
    // the record has to consume that byte itself, as CObjSplineCurve::ReadCurveRecord does.
    return true;
}

bool CObjPtCloud::Save(CORVAFile& file)
{
    const int32_t n = GetNumPoints();
    file.WriteInt32(n);
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * kRecordPointBytes);
    for (int32_t i = 0; i < n; ++i) {
        const CORVAPt& p = m_vPoints[static_cast<size_t>(i)];
        uint8_t* r = bytes.data() + static_cast<size_t>(i) * kRecordPointBytes;
        WriteFloatAt(r, p.x);
        WriteFloatAt(r + 4, p.y);
        WriteFloatAt(r + 8, p.z);
        WriteFloatAt(r + 12, p.nx);
        WriteFloatAt(r + 16, p.ny);
        WriteFloatAt(r + 20, p.nz);
        std::memcpy(r + 24, &p.tag, 4);
    }
    if (!bytes.empty())
        file.Write(bytes.data(), bytes.size());
    file.WriteFloat(m_fAvgPointDistance);
    file.WriteByte(m_bHasNormals);
    return true;
}

bool CObjPtCloud::ReadRecord(CORVAFile& file)
{
    int32_t n = 0;
    // This layout has no average distance behind the points, hence no trailing bytes;
    // m_fAvgPointDistance keeps its value.
    if (!ReadBoundedCount(file, kOlderPointBytes, 0, n))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * kOlderPointBytes);
    if (!file.ReadExact(bytes.data(), bytes.size()))
        return false;
    m_vPoints.reserve(m_vPoints.size() + static_cast<size_t>(n));
    CORVAPt p;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* r = bytes.data() + static_cast<size_t>(i) * kOlderPointBytes;
        p.x = ReadFloatAt(r);
        p.y = ReadFloatAt(r + 4);
        p.z = ReadFloatAt(r + 8);
        p.nx = ReadFloatAt(r + 12);
        p.ny = ReadFloatAt(r + 16);
        p.nz = ReadFloatAt(r + 20);
        p.tag = 0;
        p.colour = CORVAPt::DefaultColour;
        m_vPoints.push_back(p);
    }
    return true;
}

// Text mode through the C runtime: the decimal separator follows the
// process's numeric locale, as for every printf-style text of the program.
bool CObjPtCloud::WriteXYZ(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = true;
    for (const CORVAPt& p : m_vPoints)
        if (std::fprintf(f, "%f %f %f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                         static_cast<double>(p.z)) < 0) {
            // Leaves the loop but not the function, so the file is still closed below.
            ok = false;
            break;
        }
    // Buffered text may reach the disk only on closing, so a full disk can first show up here.
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

bool CObjPtCloud::WritePointFile(const std::string& path)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeWrite | CORVAFile::modeCreate))
        return false;
    // Only the value 1 selects normals; any other flag value writes bare positions.
    const bool normals = m_bHasNormals == 1;
    // The file does not say which stride was used. Two points take 4 + 24 = 28 bytes without
    // normals and 4 + 48 = 52 with them.
    const size_t stride = normals ? 24 : 12;
    std::vector<uint8_t> bytes(m_vPoints.size() * stride);
    for (size_t i = 0; i < m_vPoints.size(); ++i) {
        const CORVAPt& p = m_vPoints[i];
        uint8_t* r = bytes.data() + i * stride;
        WriteFloatAt(r, p.x);
        WriteFloatAt(r + 4, p.y);
        WriteFloatAt(r + 8, p.z);
        if (normals) {
            WriteFloatAt(r + 12, p.nx);
            WriteFloatAt(r + 16, p.ny);
            WriteFloatAt(r + 20, p.nz);
        }
    }
    try {
        file.WriteInt32(GetNumPoints());
        if (!bytes.empty())
            file.Write(bytes.data(), bytes.size());
        // Closed inside the try block so that an exception raised on closing also becomes a false
        // return.
        file.Close();
    } catch (const CORVAFileException&) {
        return false;
    }
    return true;
}

bool CObjPtCloud::SaveToFile(const std::string& path)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeWrite | CORVAFile::modeCreate))
        return false;
    try {
        // Save itself returns true in every case; write failures arrive as exceptions, so its
        // result is not tested.
        Save(file);
        file.Close();
    } catch (const CORVAFileException&) {
        return false;
    }
    return true;
}

bool CObjPtCloud::LoadFromFile(const std::string& path)
{
    CORVAFile file;
    if (!file.Open(path, CORVAFile::modeRead))
        return false;
    // Cleared only once the file is open, so a path that cannot be opened leaves the current
    // points alone.
    Clear();
    return Load(file);
}
