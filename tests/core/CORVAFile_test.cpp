/*
 * Checks the binary file class by writing typed values and reading them back, through a real file
 * and through a memory buffer that must behave alike. Reads, seeks and opens report failure by
 * returning false, while failed writes throw. A rejected count, string or skip must leave the
 * caller's variable or the file position as it was.
 */
#include "core/CORVAFile.h"

#include <gtest/gtest.h>

#include "platform/testing/TestDoubles.h"

namespace {

TEST(CORVAFile, TypedRoundTripOnDiskAndInMemory)
{
    orvena::platform::testing::FakeEnv env;
    auto path = env.root / "record.bin";
    for (bool memory : {false, true}) {
        CORVAFile out = memory ? CORVAFile::MemoryWriter() : CORVAFile();
        if (!memory) {
            ASSERT_TRUE(out.Open(path, CORVAFile::modeCreate | CORVAFile::modeWrite));
        }
        out.WriteInt32(-7);
        out.WriteFloat(2.5f);
        out.WriteDouble(-0.125);
        out.WriteByte(0xAB);
        out.WriteString("ImportedModel");
        out.WriteUInt16(0xBEEF);
        std::vector<uint8_t> bytes = out.MemoryBuffer();
        out.Close();

        CORVAFile in = memory ? CORVAFile::FromMemory(bytes) : CORVAFile();
        if (!memory) {
            ASSERT_TRUE(in.Open(path, CORVAFile::modeRead));
        }
        // The string takes a 4-byte length plus its 13 characters with no terminator, which makes
        // 36 bytes in total.
        EXPECT_EQ(in.GetLength(), 4u + 4 + 8 + 1 + 4 + 13 + 2);
        int32_t i;
        float f;
        double d;
        uint8_t b;
        std::string s;
        uint16_t u;
        // The reads must follow the order of the writes, since the data carries no type marks. The
        // && chain stops at the first failure.
        ASSERT_TRUE(in.ReadInt32(i) && in.ReadFloat(f) && in.ReadDouble(d) && in.ReadByte(b) && in.ReadString(s) &&
                    in.ReadUInt16(u));
        EXPECT_EQ(i, -7);
        EXPECT_EQ(f, 2.5f);
        EXPECT_EQ(d, -0.125);
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(s, "ImportedModel");
        EXPECT_EQ(u, 0xBEEF);
        EXPECT_EQ(in.BytesLeft(), 0u);
        EXPECT_FALSE(in.ReadByte(b));   // past the end
    }
}

TEST(CORVAFile, LittleEndianLayout)
{
    CORVAFile out = CORVAFile::MemoryWriter();
    out.WriteInt32(0x01020304);
    out.WriteFloat(1.0f);
    // Low byte first: 0x01020304 becomes 4, 3, 2, 1, and 1.0f, whose bits are 0x3F800000, becomes
    // 0, 0, 0x80, 0x3F.
    EXPECT_EQ(out.MemoryBuffer(), (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0x80, 0x3F}));
}

// Counts from a file are never trusted: each must fit in the bytes left.
TEST(CORVAFile, CountsAreBoundedByTheBytesLeft)
{
    struct Case {
        int32_t count;
        size_t elementSize;
        size_t payload;
        bool ok;
    };
    // Three elements of 4 bytes just fill the 12 left, while four need 16. 0x7FFFFFFF x 50 does
    // not fit in 32 bits and would wrap to -50, so the check must not multiply in that width.
    // Elements of size 0 need no bytes.
    const Case cases[] = {
        {0, 4, 0, true}, {3, 4, 12, true}, {4, 4, 12, false}, {-1, 4, 100, false}, {0x7FFFFFFF, 50, 100, false},
        {2, 0, 0, true},
    };
    for (const auto& c : cases) {
        CORVAFile out = CORVAFile::MemoryWriter();
        out.WriteInt32(c.count);
        std::vector<uint8_t> pad(c.payload, 0);
        out.Write(pad.data(), pad.size());
        CORVAFile in = CORVAFile::FromMemory(out.MemoryBuffer());
        int32_t n = 12345;
        EXPECT_EQ(in.ReadCount(n, c.elementSize), c.ok) << c.count << " x " << c.elementSize;
        if (!c.ok) {
            EXPECT_EQ(n, 12345);
        }
    }

    CORVAFile out = CORVAFile::MemoryWriter();
    out.WriteInt32(1000);   // a string length far beyond the file
    out.Write("abc", 3);
    CORVAFile in = CORVAFile::FromMemory(out.MemoryBuffer());
    std::string s = "unchanged";
    EXPECT_FALSE(in.ReadString(s));
    EXPECT_EQ(s, "unchanged");
}

TEST(CORVAFile, OpenFailuresAndWriteErrors)
{
    orvena::platform::testing::FakeEnv env;
    CORVAFile f;
    EXPECT_FALSE(f.Open(env.root / "missing.bin", CORVAFile::modeRead));
    EXPECT_FALSE(f.Open(env.root, CORVAFile::modeRead));   // a folder
    EXPECT_FALSE(f.Open(env.root / "no" / "such" / "dir.bin", CORVAFile::modeCreate | CORVAFile::modeWrite));

    CORVAFile ro = CORVAFile::FromMemory({1, 2, 3});
    EXPECT_THROW(ro.WriteInt32(1), CORVAFileException);

    CORVAFile full;
    // On Linux this device opens but refuses data for lack of space; elsewhere the block is
    // skipped. The error may surface in Write or, if bytes were buffered, only in Flush, so both
    // sit inside the check.
    if (full.Open("/dev/full", CORVAFile::modeWrite)) {
        std::vector<uint8_t> big(1 << 20, 0);
        EXPECT_THROW(
            {
                full.Write(big.data(), big.size());
                full.Flush();
            },
            CORVAFileException);
    }
}

TEST(CORVAFile, SeekAndSkipStayInside)
{
    // With 8 bytes, position 6 leaves 2, so skipping 3 fails and skipping 2 lands exactly on the
    // end, which is allowed. From there -9 would reach -1, while -8 reaches the first byte.
    CORVAFile in = CORVAFile::FromMemory({0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(in.Seek(6, CORVAFile::begin));
    EXPECT_EQ(in.BytesLeft(), 2u);
    EXPECT_FALSE(in.Skip(3));
    EXPECT_EQ(in.GetPosition(), 6u);
    EXPECT_TRUE(in.Skip(2));
    EXPECT_FALSE(in.Seek(-9, CORVAFile::current));
    EXPECT_TRUE(in.Seek(-8, CORVAFile::end));
    uint8_t b;
    EXPECT_TRUE(in.ReadByte(b));
    EXPECT_EQ(b, 0);
}

}   // namespace
