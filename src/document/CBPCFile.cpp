/*
 * Reads a scan-grid file in two passes: first all scan headers, then, once the sizes they state
 * are known to fit the file, the coordinate arrays. Load works on a local list and moves it into
 * the members only at the end, so the accessors never see a half-read file. Every failure goes
 * through Fail, which records the reason and empties the reader. The accessors check their indices
 * against the scan count and copy values out or point into the stored scans.
 */
#include "document/CBPCFile.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "core/CORVAApp.h"
#include "core/CORVAFile.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/MeshFileSupport.h"
#include "document/ObjectReadSupport.h"
#include "document/ReasonText.h"

using orvena::document::Reason;

namespace {

// Six characters without a closing zero, hence the comparison by memcmp and not as a string.
constexpr char Magic[6] = {'K', 'P', '-', 'B', 'P', 'C'};
// Name (at least its zero byte), width, height and the three bytes.
constexpr uint64_t MinScanHeaderBytes = 1 + 4 + 4 + 3;

}   // namespace

CBPCFile::CBPCFile(CORVAApp* app) : m_pApp(app ? app : CORVAApp::GetCurrent()) {}

CBPCFile::~CBPCFile() {}

// Leaves the last error alone, since Fail calls this after storing the reason.
void CBPCFile::Clear()
{
    m_Scans.clear();
    m_nScanCount = 0;
    m_nVersion = 2;
    m_nSpare = 0;
    m_fNoDataValue = -1.0e8f;
}

// Returns false so that callers can report and leave in one expression.
bool CBPCFile::Fail(const std::string& reason)
{
    m_strLastError = reason;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->LogFormat("Scan-grid file: %s\n", reason.c_str());
    Clear();
    return false;
}

bool CBPCFile::Load(const std::string& path)
{
    // The old scans go before the file is opened, so even a path that cannot be opened empties the
    // reader.
    Clear();
    m_strLastError.clear();
    CORVAFile file;
    if (!orvena::document::OpenRecordFile(file, path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.GetLength();
    m_pApp->SetStatusText(orvena::document::FormatLoadingStatus(path, length), 0);

    // Every exit after this point passes through here to close the file and reset progress and
    // status. In finish(Fail(...)) the argument is evaluated first, so the reason is stored and
    // logged before the file closes.
    auto finish = [&](bool ok) {
        file.Close();
        m_pApp->SetProgress(0);
        m_pApp->SetStatusText("Ready", 0);
        return ok;
    };

    try {
        char magic[6];
        if (!file.ReadExact(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof magic) != 0)
            return finish(Fail(Reason("Not a scan-grid file (no \"KP-BPC\" at its start)")));
        int32_t version = 0, count = 0;
        float noData = 0.0f;
        if (!file.ReadInt32(version))
            return finish(Fail(Reason("The file ends inside its header")));
        if (version != 1 && version != 2)
            return finish(Fail(Reason("Scan-grid version %d is not known", version)));
        if (!file.ReadInt32(count) || !file.ReadFloat(noData))
            return finish(Fail(Reason("The file ends inside its header")));
        // The least a header can take: 12 bytes in version 1, 12 + 64 = 76 in version 2. Ten
        // version 2 scans thus need at least 760 bytes, and a corrupt count is refused before the
        // list is allocated. A count of zero is refused too.
        const uint64_t headerBytes = MinScanHeaderBytes + (version == 2 ? 64 : 0);
        if (count < 1 || static_cast<uint64_t>(count) * headerBytes > file.BytesLeft())
            return finish(Fail(Reason("%d scans do not fit the file", count)));

        std::vector<Scan> scans(static_cast<size_t>(count));
        for (Scan& scan : scans) {
            // The name up to and including its zero byte, at most 1024 bytes;
            // without a zero the first 1023 characters are kept.
            std::string name;
            bool terminated = false;
            // Reading stops right after the zero byte, where the width begins: "Arch" takes five
            // bytes. Without a zero, all 1024 bytes are consumed and the last one is dropped from
            // the name.
            for (size_t k = 0; k < MaxNameBytes; ++k) {
                uint8_t c = 0;
                if (!file.ReadByte(c))
                    return finish(Fail(Reason("The file ends inside a scan name")));
                if (c == 0) {
                    terminated = true;
                    break;
                }
                name.push_back(static_cast<char>(c));
            }
            if (!terminated)
                name.resize(MaxNameBytes - 1);
            scan.name = std::move(name);
            uint8_t b[3];
            if (!file.ReadInt32(scan.width) || !file.ReadInt32(scan.height) || !file.ReadExact(b, 3))
                return finish(Fail(Reason("The file ends inside a scan header")));
            for (int k = 0; k < 3; ++k)
                scan.bytes[k] = b[k];
            if (version == 2) {
                for (float& v : scan.matrix)
                    if (!file.ReadFloat(v))
                        return finish(Fail(Reason("The file ends inside a scan matrix")));
            }
            // Must come before the casts to unsigned below, where -1 would turn into a huge size.
            // Zero is allowed and gives an empty grid.
            if (scan.width < 0 || scan.height < 0)
                return finish(
                    Fail(Reason("Scan \"%s\" has the size %d x %d", scan.name.c_str(), scan.width, scan.height)));
        }

        // All grids must be in the file before any of them is allocated.
        uint64_t dataBytes = 0;
        for (const Scan& scan : scans) {
            // Multiplied in 64 bits, since two int32 sizes can exceed 32: 50000 x 50000 is
            // 2,500,000,000, which is over INT_MAX and refused. The limit also keeps each cell
            // index within the int that GetPoint takes.
            const uint64_t cells = static_cast<uint64_t>(scan.width) * static_cast<uint64_t>(scan.height);
            if (cells > static_cast<uint64_t>(INT_MAX))
                return finish(Fail(Reason("Scan \"%s\" has too many cells", scan.name.c_str())));
            // Three float32 values for each cell.
            dataBytes += cells * 12;
        }
        if (dataBytes > file.BytesLeft())
            return finish(Fail(Reason("The file is shorter than its scans")));

        for (Scan& scan : scans) {
            const size_t cells = static_cast<size_t>(scan.width) * static_cast<size_t>(scan.height);
            // The arrays lie one after another in the file, all x, then all y, then all z, so this
            // order must stay.
            for (std::vector<float>* values : {&scan.x, &scan.y, &scan.z}) {
                // Progress runs from 0 to 1000: position 1,500 in a file of 6,000 bytes gives 250.
                if (length > 0)
                    m_pApp->SetProgress(static_cast<int>(file.GetPosition() * 1000 / length));
                values->resize(cells);
                if (cells > 0 && !file.ReadExact(values->data(), cells * sizeof(float)))
                    return finish(Fail(Reason("The file is shorter than its scans")));
            }
        }

        m_Scans = std::move(scans);
        m_nScanCount = count;
        m_nVersion = version;
        m_fNoDataValue = noData;
        m_nSpare = 0;
        return finish(true);
    } catch (const std::bad_alloc&) {
        // The local scans are already destroyed here, so their memory is free again when the
        // message is built.
        return finish(Fail(Reason("Not enough memory to read the file")));
    }
}

bool CBPCFile::GetScanName(int scan, std::string& name) const
{
    if (scan < 0 || scan >= m_nScanCount)
        return false;
    name = m_Scans[static_cast<size_t>(scan)].name;
    return true;
}

bool CBPCFile::GetScanSize(int scan, int& width, int& height) const
{
    if (scan < 0 || scan >= m_nScanCount)
        return false;
    width = m_Scans[static_cast<size_t>(scan)].width;
    height = m_Scans[static_cast<size_t>(scan)].height;
    return true;
}

bool CBPCFile::GetPoint(int scan, int cell, float& x, float& y, float& z) const
{
    if (scan < 0 || scan >= m_nScanCount)
        return false;
    const Scan& s = m_Scans[static_cast<size_t>(scan)];
    // Checking x is enough, as Load gives all three arrays the same length. A cell with the
    // no-data value is returned like any other; the caller compares it with GetNoDataValue.
    if (cell < 0 || static_cast<size_t>(cell) >= s.x.size())
        return false;
    x = s.x[static_cast<size_t>(cell)];
    y = s.y[static_cast<size_t>(cell)];
    z = s.z[static_cast<size_t>(cell)];
    return true;
}

// Points to three values, each one file byte widened to int32. Like the matrix pointer, it is
// valid only until the next Load or Clear.
const int32_t* CBPCFile::GetScanBytes(int scan) const
{
    return scan >= 0 && scan < m_nScanCount ? m_Scans[static_cast<size_t>(scan)].bytes : nullptr;
}

const float* CBPCFile::GetScanMatrix(int scan) const
{
    return scan >= 0 && scan < m_nScanCount ? m_Scans[static_cast<size_t>(scan)].matrix : nullptr;
}
