#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mesh/topology/MeshParts.h"

namespace {

constexpr size_t Page = 4096;
constexpr size_t Span = size_t{2} << 20;
constexpr unsigned char Fill = 0xA5;
constexpr size_t BufferBytes = 28 * Span;

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A buffer aligned to a 2 MB span, filled with Fill.
std::unique_ptr<unsigned char[], FreeDeleter> SpanAlignedBuffer()
{
    auto* raw = static_cast<unsigned char*>(std::aligned_alloc(Span, BufferBytes));
    std::fill(raw, raw + BufferBytes, Fill);
    return std::unique_ptr<unsigned char[], FreeDeleter>(raw);
}

// The first byte in [begin, begin + bytes) of each page the range overlaps:
// where a touch of that page writes.
std::vector<size_t> PageMarks(size_t begin, size_t bytes)
{
    std::vector<size_t> marks;
    for (size_t a = begin; a < begin + bytes; a = (a / Page + 1) * Page)
        marks.push_back(a);
    return marks;
}

struct ShareCase {
    const char* name;
    size_t offset, bytes;   // from a 2 MB boundary
    int team;
};

// Thread by thread, which share touched each page: every page of the range
// exactly once, the shares in thread order, nothing else written; storage
// of 8 MB or more (the size AdviseHugePages advises) shared by whole 2 MB
// spans, so that no huge page is faulted in by two threads.
TEST(MeshPageShare, TheTeamsSharesTouchEveryPageOnceAndNothingElse)
{
    const ShareCase cases[] = {
        {"a few unaligned pages, three threads", 100, 10000, 3},
        {"one byte before a page boundary", Page - 1, 1, 16},
        {"more threads than pages", 0, 3 * Page, 16},
        {"just under 8 MB, unaligned", 1234, 4 * Span - 1, 16},
        {"8 MB, unaligned: five spans", 777, 4 * Span, 16},
        {"20 MB from a span's last byte", Span - 1, 10 * Span, 7},
        {"20 MB, one thread", 4096, 10 * Span, 1},
        {"24 MB, more shares than spans", 3 * Page, 12 * Span, 300},
        {"24 MB, a thread per span", 0, 12 * Span, 12},
    };
    auto buffer = SpanAlignedBuffer();
    unsigned char* raw = buffer.get();
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.offset + c.bytes, BufferBytes);
        const std::vector<size_t> marks = PageMarks(c.offset, c.bytes);
        std::vector<int> owner(marks.size(), -1);
        std::vector<int> pagesOf(static_cast<size_t>(c.team), 0);
        bool twice = false;
        for (int t = 0; t < c.team; ++t) {
            orvena::mesh::TouchPageShare(raw + c.offset, c.bytes, t, c.team);
            for (size_t m = 0; m < marks.size(); ++m) {
                if (raw[marks[m]] == Fill)
                    continue;
                twice = twice || owner[m] >= 0;
                owner[m] = t;
                ++pagesOf[static_cast<size_t>(t)];
                raw[marks[m]] = Fill;
            }
        }
        EXPECT_FALSE(twice);
        EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
        EXPECT_TRUE(std::is_sorted(owner.begin(), owner.end()));
        EXPECT_EQ(std::count(raw, raw + BufferBytes, Fill), static_cast<std::ptrdiff_t>(BufferBytes))
            << "a byte other than a page's first in the range was written";
        const bool bySpan = c.bytes >= 4 * Span;
        const size_t unit = bySpan ? Span : Page;
        for (size_t m = 1; bySpan && m < marks.size(); ++m) {
            if (marks[m] / Span == marks[m - 1] / Span) {
                EXPECT_EQ(owner[m], owner[m - 1]) << "two threads in the span of byte " << marks[m];
            }
        }
        // Where the units are enough, every thread takes a share.
        const size_t units = (c.offset + c.bytes + unit - 1) / unit - c.offset / unit;
        if (units >= static_cast<size_t>(c.team)) {
            EXPECT_EQ(std::count(pagesOf.begin(), pagesOf.end(), 0), 0);
        }
    }
}

// TouchPages on its own team touches every page of the range and nothing
// else; on one thread it leaves the storage alone.
TEST(MeshPageShare, TouchPagesCoversTheRangeOnItsTeam)
{
    struct Case {
        const char* name;
        size_t offset, bytes;
        int threads, touched;
    };
    const Case cases[] = {
        {"small, 4 threads", 300, 50 * Page + 7, 4, 1},
        {"20 MB, 16 threads", 5 * Page + 3, 10 * Span, 16, 1},
        {"20 MB, one thread", 0, 10 * Span, 1, 0},
    };
    auto buffer = SpanAlignedBuffer();
    unsigned char* raw = buffer.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::mesh::TouchPages(raw + c.offset, c.bytes, c.threads);
        const std::vector<size_t> marks = PageMarks(c.offset, c.bytes);
        size_t written = 0;
        for (size_t m : marks)
            if (raw[m] != Fill) {
                ++written;
                raw[m] = Fill;
            }
        EXPECT_EQ(written, c.touched ? marks.size() : 0);
        EXPECT_EQ(std::count(raw, raw + BufferBytes, Fill), static_cast<std::ptrdiff_t>(BufferBytes));
    }
}

}   // namespace
