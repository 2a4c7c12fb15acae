#pragma once
// The CAM entry file: numbered entries of any length, appended at the end and
// read back by number. The file starts with a header of 100001 little-endian
// int64 slots (800008 bytes): slot 0 holds 800008, the start of entry 0; slot
// k holds the end of entry k - 1 (= the start of entry k); unused slots hold
// -1, and the last used slot equals the file size. The milling path objects
// keep one beside the CAM file (".bin") with a stock snapshot every 1000 path
// points, so that a later import of the same job reuses them.
//
// A record is written as one WriteEntry with the new-entry flag followed by
// any number of continuation writes, and read back with one ReadEntry by
// index followed by ReadEntry calls with index -1, in the same order.
//
// One thread at a time (the user-interface thread that drives the replay).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/CORVABase.h"

class CORVACAMFile : public CORVABase {
public:
    static constexpr int MaxEntries = 100000;
    static constexpr int SlotCount = MaxEntries + 1;
    static constexpr int64_t HeaderBytes = int64_t{SlotCount} * 8;   // 800008
    // A file shorter than this holds no header worth reading.
    static constexpr int64_t MinHeaderBytes = HeaderBytes / 2;   // 400004

    CORVACAMFile();
    // Writes the header, closes the file.
    ~CORVACAMFile() override;
    CORVACAMFile(const CORVACAMFile&) = delete;
    CORVACAMFile& operator=(const CORVACAMFile&) = delete;

    // 0 when the file is open with a valid header (a kept file's entries stay
    // as they are), -1 on failure. An existing file whose header does not
    // check out is started anew only when this program wrote it (empty, or
    // its first slot -1 or 800008); any other file is refused and left as it
    // was.
    int Open(const std::filesystem::path& fileName);
    // Appends `byteCount` bytes: a new entry with `newEntry` set (or when the
    // file holds none yet), else they extend the last entry. 0 or -1.
    int WriteEntry(const void* buffer, int64_t byteCount, int newEntry);
    // Reads exactly `byteCount` bytes from the start of entry `index`, or on
    // from the current position for index -1. 0, or -1 when fewer arrived,
    // the index names no entry, or the read would pass the entry's end.
    int ReadEntry(void* buffer, int64_t byteCount, int index);
    int WriteHeader();
    // Reads and checks the header: 0 or -1.
    int ReadHeader();
    // Every entry starts with the int32 point number at which it was taken.
    // The index of the last entry (in entry order, up to the first one above
    // `point`) whose point number is at or below `point`, or -1; `foundPoint`
    // its point number (-1 when none), `firstPoint` entry 0's (-1 when the
    // file has none).
    int FindEntry(int point, int& foundPoint, int& firstPoint);
    void Close();

    int GetEntryCount() const { return m_nEntries; }
    bool IsOpen() const { return m_bOpen != 0; }
    const std::vector<int64_t>& GetHeader() const { return m_vHeader; }

private:
    int64_t FileSize();
    // First slot of an existing file; false when it has fewer than 8 bytes.
    bool ReadFirstSlot(int64_t& slot);
    // Where ReadEntry(-1) reads on and where the current entry ends.
    int64_t m_nReadPos = -1;
    int64_t m_nReadEnd = -1;

public:
    std::FILE* m_pFile = nullptr;
    uint8_t m_bOpen = 0;
    std::vector<int64_t> m_vHeader;
    int32_t m_nEntries = 0;
};
