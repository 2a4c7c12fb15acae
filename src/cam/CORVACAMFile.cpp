#include "cam/CORVACAMFile.h"

#include <bit>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CORVAMonitor.h"

static_assert(std::endian::native == std::endian::little, "the entry file is read and written in memory order");

CORVACAMFile::CORVACAMFile() {}

CORVACAMFile::~CORVACAMFile() { Close(); }

void CORVACAMFile::Close()
{
    if (m_pFile && m_bOpen)
        WriteHeader();
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOpen = 0;
    m_nReadPos = m_nReadEnd = -1;
}

int64_t CORVACAMFile::FileSize()
{
    if (!m_pFile || std::fflush(m_pFile) != 0)
        return -1;
    struct stat info;
    if (fstat(fileno(m_pFile), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool CORVACAMFile::ReadFirstSlot(int64_t& slot)
{
    if (!m_pFile || fseeko(m_pFile, 0, SEEK_SET) != 0)
        return false;
    return std::fread(&slot, sizeof slot, 1, m_pFile) == 1;
}

int CORVACAMFile::Open(const std::filesystem::path& fileName)
{
    Close();
    // Opened without truncation: a file that turns out to be someone else's
    // must be left exactly as it was.
    int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    m_pFile = fdopen(fd, "r+b");
    if (!m_pFile) {
        ::close(fd);
        return -1;
    }
    m_bOpen = 1;
    m_vHeader.assign(SlotCount, -1);
    m_nEntries = 0;
    if (ReadHeader() == 0)
        return 0;
    m_bOpen = 0;

    const int64_t size = FileSize();
    if (size != 0) {
        // Only a file this program wrote is started anew: its first slot is
        // 800008 (a header written at the end of a run) or -1 (a run that
        // ended without writing it).
        int64_t first = 0;
        if (size < 0 || !ReadFirstSlot(first) || (first != -1 && first != HeaderBytes)) {
            Close();
            if (m_pMonitor)
                m_pMonitor->LogFormat("CAM file %s is no entry file: left as it is\n", fileName.c_str());
            return -1;
        }
        std::fclose(m_pFile);
        m_pFile = std::fopen(fileName.c_str(), "w+be");
        if (!m_pFile)
            return -1;
    }
    m_vHeader.assign(SlotCount, -1);
    if (fseeko(m_pFile, 0, SEEK_SET) != 0 ||
        std::fwrite(m_vHeader.data(), 1, HeaderBytes, m_pFile) != static_cast<size_t>(HeaderBytes) ||
        std::fflush(m_pFile) != 0) {
        Close();
        return -1;
    }
    m_vHeader[0] = HeaderBytes;
    m_nEntries = 0;
    m_bOpen = 1;
    return 0;
}

int CORVACAMFile::ReadHeader()
{
    if (!m_pFile)
        return -1;
    const int64_t size = FileSize();
    if (size < MinHeaderBytes || fseeko(m_pFile, 0, SEEK_SET) != 0)
        return -1;
    std::vector<int64_t> slots(SlotCount, -1);
    const size_t want = static_cast<size_t>(size < HeaderBytes ? size : HeaderBytes) / sizeof(int64_t);
    const size_t got = std::fread(slots.data(), sizeof(int64_t), want, m_pFile);
    int count = 0;
    while (count < static_cast<int>(got) && slots[count] >= 0)
        ++count;
    // The slots ran out before a negative one or the full header: short.
    if (count == static_cast<int>(got) && count < SlotCount)
        return -1;
    if (count == 0)
        return -1;
    // Entry offsets read from disk are trusted only as a rising chain from
    // the end of the header to the end of the file; anything else would send
    // reads into the header or past the data.
    if (slots[0] != HeaderBytes)
        return -1;
    for (int k = 1; k < count; ++k)
        if (slots[k] < slots[k - 1])
            return -1;
    if (slots[count - 1] != size)
        return -1;
    for (int k = count; k < SlotCount; ++k)
        slots[k] = -1;
    m_vHeader = std::move(slots);
    m_nEntries = count - 1;
    m_nReadPos = m_nReadEnd = -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Reading header succeeded: %d entries\n", m_nEntries);
    return 0;
}

int CORVACAMFile::WriteHeader()
{
    if (!m_pFile || !m_bOpen || m_vHeader.size() != static_cast<size_t>(SlotCount))
        return -1;
    if (fseeko(m_pFile, 0, SEEK_SET) != 0)
        return -1;
    const size_t written = std::fwrite(m_vHeader.data(), 1, HeaderBytes, m_pFile);
    m_nReadPos = m_nReadEnd = -1;
    if (std::fflush(m_pFile) != 0 || written != static_cast<size_t>(HeaderBytes))
        return -1;
    return 0;
}

int CORVACAMFile::WriteEntry(const void* buffer, int64_t byteCount, int newEntry)
{
    if (!m_pFile || !m_bOpen || byteCount < 0)
        return -1;
    const bool starts = m_nEntries == 0 || newEntry != 0;
    // Only a new entry is refused at the limit: the last entry's own
    // continuation writes must still land, or it would stay a broken record.
    if (starts && m_nEntries >= MaxEntries) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Writing CAM file: number entities exceeded max = %d!\n", MaxEntries);
        return -1;
    }
    m_nReadPos = m_nReadEnd = -1;
    if (fseeko(m_pFile, 0, SEEK_END) != 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Writing CAM file: setting file pointer failed!\n");
        return -1;
    }
    const size_t written = byteCount > 0 ? std::fwrite(buffer, 1, static_cast<size_t>(byteCount), m_pFile) : 0;
    if (written != static_cast<size_t>(byteCount)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Writing CAM file: %d/%d bytes !\n", static_cast<int>(written),
                                  static_cast<int>(byteCount));
        return -1;
    }
    if (starts)
        ++m_nEntries;
    const off_t end = ftello(m_pFile);
    m_vHeader[m_nEntries] = end < 0 ? -1 : static_cast<int64_t>(end);
    return 0;
}

int CORVACAMFile::ReadEntry(void* buffer, int64_t byteCount, int index)
{
    if (!m_pFile || !m_bOpen || byteCount < 0)
        return -1;
    if (index >= 0) {
        // A slot that a failed size query left at -1 ends the usable entries.
        if (index >= m_nEntries || m_vHeader[index] < 0 || m_vHeader[index + 1] < m_vHeader[index])
            return -1;
        if (fseeko(m_pFile, static_cast<off_t>(m_vHeader[index]), SEEK_SET) != 0) {
            m_nReadPos = m_nReadEnd = -1;
            return -1;
        }
        m_nReadPos = m_vHeader[index];
        m_nReadEnd = m_vHeader[index + 1];
    }
    if (m_nReadPos < 0 || byteCount > m_nReadEnd - m_nReadPos)
        return -1;
    const size_t got = byteCount > 0 ? std::fread(buffer, 1, static_cast<size_t>(byteCount), m_pFile) : 0;
    if (got != static_cast<size_t>(byteCount)) {
        m_nReadPos = m_nReadEnd = -1;
        return -1;
    }
    m_nReadPos += byteCount;
    return 0;
}

int CORVACAMFile::FindEntry(int point, int& foundPoint, int& firstPoint)
{
    int result = -1;
    foundPoint = -1;
    firstPoint = -1;
    for (int i = 0; i < m_nEntries; ++i) {
        int32_t value = 0;
        if (ReadEntry(&value, sizeof value, i) != 0)
            break;
        if (i == 0)
            firstPoint = value;
        if (value > point)
            break;
        result = i;
        foundPoint = value;
    }
    return result;
}
