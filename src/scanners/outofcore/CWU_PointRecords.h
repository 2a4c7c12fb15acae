#pragma once
// The 28-byte point records of the out-of-core point files (position and
// normal as float32, the tag as int32, little-endian like the host), read
// in blocks so that a file of millions of points costs a few thousand
// buffer calls instead of one per point.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CORVAPt.h"
#include "document/MeshFileSupport.h"

namespace orvena::scanners::outofcore {

constexpr size_t PointRecordSize = 28;
// Records per block: well inside the reader's 1 MB buffer.
constexpr long long RecordsPerBlock = 8192;

inline void ParsePointRecord(const uint8_t* record, CORVAPt& point)
{
    float v[6];
    std::memcpy(v, record, sizeof v);
    point.x = v[0];
    point.y = v[1];
    point.z = v[2];
    point.nx = v[3];
    point.ny = v[4];
    point.nz = v[5];
    std::memcpy(&point.tag, record + 24, sizeof point.tag);
}

inline void StorePointRecord(const CORVAPt& point, uint8_t* record)
{
    const float v[6] = {point.x, point.y, point.z, point.nx, point.ny, point.nz};
    std::memcpy(record, v, sizeof v);
    std::memcpy(record + 24, &point.tag, sizeof point.tag);
}

inline float RecordX(const uint8_t* record)
{
    float x;
    std::memcpy(&x, record, sizeof x);
    return x;
}

// Calls f(block, n, first) for `count` records from the reader's position,
// n records at a time starting with record number `first`; false when the
// file ends first.
template <class F>
bool ForEachRecordBlock(orvena::document::SequentialReader& reader, long long count, F&& f)
{
    for (long long first = 0; first < count;) {
        const long long n = std::min(RecordsPerBlock, count - first);
        const uint8_t* block = reader.Take(static_cast<size_t>(n) * PointRecordSize);
        if (!block)
            return false;
        f(block, n, first);
        first += n;
    }
    return true;
}

// Writes the points in blocks of records.
template <class Points>
void WritePointRecords(orvena::document::AtomicFileWriter& out, const Points& points)
{
    std::vector<uint8_t> block(static_cast<size_t>(RecordsPerBlock) * PointRecordSize);
    size_t used = 0;
    for (const CORVAPt& point : points) {
        StorePointRecord(point, block.data() + used);
        used += PointRecordSize;
        if (used == block.size()) {
            out.Write(block.data(), used);
            used = 0;
        }
    }
    out.Write(block.data(), used);
}

}   // namespace orvena::scanners::outofcore
