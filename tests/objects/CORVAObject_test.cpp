#include "objects/CORVAObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <GL/gl.h>

#include "ObjectTestSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"

namespace {

using orvena::test::TestObject;

// Serialises just the attribute block into memory. Comparing two results is how the tests below
// compare whole objects, so state that the block leaves out, such as the frame in the current
// layout, is not covered by such a comparison.
std::vector<uint8_t> WriteBlock(CORVAObject& object)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    object.WriteAttributeBlock(file);
    return file.MemoryBuffer();
}

// Appends the low byte first whatever the host's byte order: 0x00C0D0D0 becomes D0 D0 C0 00.
// Negative numbers are cast to uint32_t by the caller and keep their two's complement bits.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& b, float f)
{
    // Copying the bits through memcpy avoids the undefined behaviour of reading a float through an
    // integer pointer.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
// Texts are a 32-bit byte count followed by the characters, with no terminator, so an empty text
// takes four zero bytes.
void PutText(std::vector<uint8_t>& b, const std::string& s)
{
    Put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

TEST(CORVAObjectBase, NewObjectHasTheDocumentedDefaults)
{
    TestObject o;
    float box[6];
    // The order is minimum then maximum for each axis, not all minima first.
    o.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{-1, 1, -1, 1, -1, 1}));
    EXPECT_EQ(o.GetPointSize(), 1.0f);
    EXPECT_EQ(o.GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(o.GetMosaicIndex(), 15);
    EXPECT_EQ(o.GetVisible(), 1);
    EXPECT_EQ(o.m_nLockFlag, 0);
    EXPECT_EQ(o.m_fTransparency, 0.5f);
    EXPECT_EQ(o.m_nScanGridSize, -1);
    EXPECT_EQ(o.m_nMosaicFlag, 0);
    EXPECT_EQ(o.m_bHasTexture, 0);
    EXPECT_TRUE(o.m_ParamRecord.IsEmpty());
    EXPECT_EQ(o.m_ParamRecord.m_nVersion, 1);
    EXPECT_EQ(o.GetNext(), nullptr);
    EXPECT_EQ(o.Duplicate(), -1);
    // The qualified name bypasses TestObject's override, which returns 3.5, and reaches the base
    // version. It must report a miss as -1 without touching its null arguments.
    EXPECT_EQ(o.CORVAObject::Pick(nullptr, nullptr, 1.0f, nullptr, nullptr, nullptr), -1.0f);
}

// Feeds the same pair to x and z while y keeps a healthy 0 to 10, which shows that each axis is
// judged alone. A thin axis is pushed out by 0.01 at both ends: 5..5 becomes 4.99..5.01. A
// thickness of 0.0002 stays as it is, 0.00005 does not. Inverted extents are widened but not
// swapped, so 2..1 becomes 1.99..1.01.
TEST(CORVAObjectBase, SetBoundingBoxWidensOnlyAxesThinnerThanATenthOfAMicron)
{
    struct Case {
        float lo, hi, expectLo, expectHi;
    } cases[] = {
        {5.0f, 5.0f, 5.0f - 0.01f, 5.0f + 0.01f},   {0.0f, 0.0002f, 0.0f, 0.0002f},
        {0.0f, 0.00005f, -0.01f, 0.00005f + 0.01f}, {-3.0f, 4.0f, -3.0f, 4.0f},
        {2.0f, 1.0f, 2.0f - 0.01f, 1.0f + 0.01f},   // inverted extents count as thin
    };
    for (const Case& c : cases) {
        TestObject o;
        o.SetBoundingBox(c.lo, c.hi, 0.0f, 10.0f, c.lo, c.hi);
        float b[6];
        o.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // Exact float comparison works because the expected values come from the same
        // single-precision sums.
        EXPECT_EQ(b[0], c.expectLo) << c.lo << ".." << c.hi;
        EXPECT_EQ(b[1], c.expectHi) << c.lo << ".." << c.hi;
        EXPECT_EQ(b[2], 0.0f);
        EXPECT_EQ(b[3], 10.0f);
        EXPECT_EQ(b[4], c.expectLo);
        EXPECT_EQ(b[5], c.expectHi);
    }
}

TEST(CORVAObjectBase, DisplayNameAndNameSuffix)
{
    TestObject o;
    o.SetName("Model");
    // The parentheses stay even when the status is empty.
    EXPECT_EQ(o.GetDisplayName(), "Model ()");
    o.SetStatus("Imported");
    EXPECT_EQ(o.GetDisplayName(), "Model (Imported)");

    // A suffix replaces the last two characters only if the third from the end is an underscore.
    // "Tooth_12" qualifies, and so does "_12" with exactly three characters. "Tooth_123" has '1'
    // in that place and "Tooth_1" has 'h', so both stay; "12" and "" are too short to have such a
    // place.
    struct Case {
        const char* name;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"Tooth_12", "07", "Tooth_07"},
        {"Model", "07", "Model"},
        {"_12", "34", "_34"},
        {"12", "34", "12"},
        {"", "34", ""},
        {"Tooth_1", "07", "Tooth_1"},
        {"Tooth_123", "07", "Tooth_123"},
    };
    for (const Case& c : cases) {
        o.SetName(c.name);
        o.SetNameSuffix(c.suffix);
        EXPECT_EQ(o.GetName(), c.expected) << c.name;
    }
}

// GetCenter caches the result behind m_bCenterValid. The override below does not set that flag, so
// the expected single call shows that GetCenter sets it itself after computing.
TEST(CORVAObjectBase, GetCenterComputesOnceUntilInvalidated)
{
    struct Counting : TestObject {
        void ComputeCenter() override
        {
            ++calls;
            m_fCenter[0] = 1.0f;
            m_fCenter[1] = 2.0f;
            m_fCenter[2] = 3.0f;
        }
        int calls = 0;
    } o;
    float c[3];
    o.GetCenter(c);
    o.GetCenter(c);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.m_bCenterValid, 1);
    EXPECT_EQ(c[2], 3.0f);
    // Clearing the flag is the whole invalidation; whoever changes geometry has to do this or the
    // old centre is returned.
    o.m_bCenterValid = 0;
    o.GetCenter(c);
    EXPECT_EQ(o.calls, 2);

    TestObject base;
    // The stale 9 must be overwritten, which also shows that a new object starts with its centre
    // marked invalid.
    base.m_fCenter[0] = 9.0f;
    base.GetCenter(c);
    EXPECT_EQ(c[0], 0.0f);   // the base centre is the origin
}

// PickChecked is a cheap filter in front of the virtual Pick: a ray that misses the widened box
// returns -1 and Pick is not called.
TEST(CORVAObjectBase, PickCheckedTestsTheWidenedBoxBeforePick)
{
    // Box [0, 1]^3; tolerance 0.25^2.
    const float tol2 = 0.0625f;
    struct Case {
        const char* what;
        float S[3];
        float D[3];
        bool reachesPick;
    } cases[] = {
        {"hits from outside", {-5.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, true},
        {"starts inside", {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 1.0f}, true},
        {"points away from the box", {5.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, true},
        {"passes inside the tolerance", {-5.0f, 1.2f, 0.5f}, {1.0f, 0.0f, 0.0f}, true},
        {"passes outside the tolerance", {-5.0f, 1.3f, 0.5f}, {1.0f, 0.0f, 0.0f}, false},
        {"parallel and beside", {-5.0f, -5.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        TestObject o;
        o.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        // Values that no pick produces, so that the 7 checked below must have been written by
        // TestObject's Pick.
        int index = -99, element = -99;
        float hit[3];
        const float r = o.PickChecked(c.S, c.D, tol2, &index, &element, hit);
        EXPECT_EQ(o.pickCalls, c.reachesPick ? 1 : 0) << c.what;
        EXPECT_EQ(r, c.reachesPick ? 3.5f : -1.0f) << c.what;
        // The box test on its own has to agree with the decision PickChecked took.
        EXPECT_EQ(o.HitsBoundingBox(c.S, c.D, tol2), c.reachesPick) << c.what;
        if (c.reachesPick) {
            EXPECT_EQ(o.lastTolerance2, tol2) << c.what;
            EXPECT_EQ(index, 7);
        }
    }
}

// Visibility alone does not block picking; it counts only together with m_bPickOnlyWhenVisible.
// The ray runs along the x axis through the default box, so the box test passes in each of the
// three calls.
TEST(CORVAObjectBase, HiddenObjectsArePickedUnlessPickOnlyWhenVisible)
{
    const float S[3] = {-5.0f, 0.0f, 0.0f}, D[3] = {1.0f, 0.0f, 0.0f};
    TestObject o;
    o.SetVisible(0);
    EXPECT_EQ(o.PickChecked(S, D, 0.01f, nullptr, nullptr, nullptr), 3.5f);
    o.m_bPickOnlyWhenVisible = 1;
    EXPECT_EQ(o.PickChecked(S, D, 0.01f, nullptr, nullptr, nullptr), -1.0f);
    // Still one call: the hidden object was turned away before Pick was reached.
    EXPECT_EQ(o.pickCalls, 1);
    o.SetVisible(1);
    EXPECT_EQ(o.PickChecked(S, D, 0.01f, nullptr, nullptr, nullptr), 3.5f);
}

// The source differs from a new object in the fields checked, so the second half can tell copied
// from untouched. Box, frame, grid size, lock flag, lists, parameter record and vertex-colour flag
// travel. Name, status, colour, kind, display mode, draw flags and view direction stay with the
// target.
TEST(CORVAObjectBase, CopyCommonDataCopiesTheSharedPartOnly)
{
    TestObject src(kindTriMesh, dispShaded);
    src.SetBoundingBox(1, 2, 3, 4, 5, 6);
    const float R[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, t[3] = {7, 8, 9}, v[3] = {0, 0, 1};
    src.SetFrameRotation(R);
    src.SetFrameTranslation(t);
    src.SetViewDirection(v);
    // Two numbers share one integer, 3 in the upper 16 bits and 5 in the lower 16.
    src.m_nScanGridSize = (3 << 16) | 5;
    src.m_nLockFlag = 1;
    src.m_vAttachedInts = {4, 5, 6};
    src.m_ParamRecord.m_nType = 11;
    src.m_ParamRecord.m_nVersion = 1;
    src.m_ParamRecord.m_Bytes = {1, 2, 3};
    src.m_bVertexColors = 1;
    src.SetName("Source");
    src.SetStatus("Made");
    src.SetColor(0x123456);
    src.SetId(42);
    src.m_cDrawFlags = 5;

    TestObject dst;
    dst.CopyCommonData(src);
    float b[6];
    dst.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    float r[9], tt[3], vv[3];
    dst.GetFrameRotation(r);
    dst.GetFrameTranslation(tt);
    dst.GetViewDirection(vv);
    EXPECT_EQ(0, std::memcmp(r, R, sizeof r));
    EXPECT_EQ(0, std::memcmp(tt, t, sizeof tt));
    EXPECT_EQ(vv[2], 0.0f);   // view direction is not copied
    EXPECT_EQ(dst.m_nScanGridSize, src.m_nScanGridSize);
    EXPECT_EQ(dst.m_nLockFlag, 1);
    EXPECT_EQ(dst.m_vAttachedInts, src.m_vAttachedInts);
    EXPECT_EQ(dst.m_ParamRecord.m_nType, 11);
    EXPECT_EQ(dst.m_ParamRecord.m_Bytes, src.m_ParamRecord.m_Bytes);
    EXPECT_EQ(dst.m_bVertexColors, 1);
    EXPECT_EQ(dst.GetName(), "");
    EXPECT_EQ(dst.GetStatus(), "");
    EXPECT_EQ(dst.GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(dst.GetKind(), kindPtCloud);
    EXPECT_EQ(dst.GetDisplayMode(), dispPoints);
    EXPECT_EQ(dst.m_cDrawFlags, 0);
}

// ---- object attribute block ---------------------------------------------------------

void FillAttributes(CORVAObject& o)
{
    // These values differ from the defaults, so a field that is skipped or swapped shows up in the
    // bytes. The text lengths 13, 8 and 14 enter the offsets computed in the corrupt-count test;
    // changing a text means changing those too.
    o.SetName("ImportedModel");
    o.SetStatus("Imported");
    o.SetTag("1700000000_tag");
    o.SetVisible(0);
    o.SetDisplayMode(dispPolylineWithPoints);
    // The fraction cannot survive, since the block stores the size as an integer: 2.7 is written
    // as 2 and read back as 2.0.
    o.SetPointSize(2.7f);
    o.SetColor(0x00C0D0D0);
    o.SetMosaicIndex(-3);
    o.m_nScanGridSize = (480 << 16) | 640;
    // The top bit is set, so a sign extension of this byte on the way would be noticed.
    o.m_cDrawFlags = 0x81;
    o.SetId(12);
    o.m_nLockFlag = 1;
    o.m_vAttachedInts = {-1, 0, 2147483647};
    o.m_ParamRecord.m_nType = 4;
    o.m_ParamRecord.m_nVersion = 2;
    o.m_ParamRecord.m_Bytes = {0, 255, 7, 8, 9};
}

// Pins the field order and widths of version 18. A change here makes existing files unreadable
// unless it comes with a new version number and a reader for the old one.
TEST(CORVAObjectAttributes, CurrentLayoutIsWrittenByteForByte)
{
    TestObject o;
    FillAttributes(o);
    std::vector<uint8_t> expected;
    PutText(expected, "ImportedModel");
    PutText(expected, "Imported");
    PutText(expected, "1700000000_tag");
    Put32(expected, 0);
    Put32(expected, dispPolylineWithPoints);
    Put32(expected, 2);   // the point size truncated
    Put32(expected, 0x00C0D0D0);
    Put32(expected, static_cast<uint32_t>(-3));
    Put32(expected, (480u << 16) | 640u);
    // The one single-byte field in this part; the integers after it are no longer on 4-byte
    // boundaries.
    expected.push_back(0x81);
    Put32(expected, 12);
    Put32(expected, 1);
    // The attached integers follow their count; the parameter record below stores type, version,
    // byte count and then the bytes.
    Put32(expected, 3);
    Put32(expected, static_cast<uint32_t>(-1));
    Put32(expected, 0);
    Put32(expected, 2147483647u);
    Put32(expected, 4);
    Put32(expected, 2);
    Put32(expected, 5);
    for (uint8_t b : {0, 255, 7, 8, 9})
        expected.push_back(b);
    EXPECT_EQ(WriteBlock(o), expected);
}

TEST(CORVAObjectAttributes, RoundTripIsBitForBit)
{
    TestObject o;
    FillAttributes(o);
    const std::vector<uint8_t> bytes = WriteBlock(o);

    TestObject r;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(r.ReadAttributeBlock(in, 18));
    // Nothing may be left over, because whatever follows in a real file starts right at this
    // position.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(r.setDisplayModeCalls, 1);   // through the class's own operation
    EXPECT_EQ(r.GetName(), "ImportedModel");
    EXPECT_EQ(r.GetTag(), "1700000000_tag");
    EXPECT_EQ(r.GetPointSize(), 2.0f);
    EXPECT_EQ(r.GetId(), 12);
    EXPECT_EQ(r.m_vAttachedInts, o.m_vAttachedInts);
    EXPECT_EQ(r.m_ParamRecord.m_Bytes, o.m_ParamRecord.m_Bytes);
    // Writing the read object again covers the fields not checked one by one. It matches although
    // the point size was truncated, because 2.0 is written as 2 again.
    EXPECT_EQ(WriteBlock(r), bytes);

    // Empty texts and lists survive as well.
    TestObject empty, back;
    const std::vector<uint8_t> emptyBytes = WriteBlock(empty);
    CORVAFile in2 = CORVAFile::FromMemory(emptyBytes);
    ASSERT_TRUE(back.ReadAttributeBlock(in2, 18));
    EXPECT_EQ(WriteBlock(back), emptyBytes);
}

// A count of 0 means "nothing stored", not "clear". Reading into an object already in use can
// therefore leave its old integers and parameter bytes in place; start from a new object if that
// is not wanted.
TEST(CORVAObjectAttributes, EmptyListsInTheFileKeepTheObjectsOwn)
{
    TestObject o;   // no attached integers, no parameter bytes
    const std::vector<uint8_t> bytes = WriteBlock(o);
    TestObject r;
    r.m_vAttachedInts = {1, 2};
    r.m_ParamRecord.m_Bytes = {9};
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(r.ReadAttributeBlock(in, 18));
    EXPECT_EQ(r.m_vAttachedInts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r.m_ParamRecord.m_Bytes, (std::vector<uint8_t>{9}));
    EXPECT_EQ(r.m_ParamRecord.m_nType, -1);
}

// Cuts the block after each possible number of bytes, from 0 up to one less than the full length.
// The reader must gather the values first and assign them only once the whole block has arrived,
// or a late cut would leave a half-filled object.
TEST(CORVAObjectAttributes, EveryTruncationFailsAndLeavesTheObjectUnchanged)
{
    TestObject o;
    FillAttributes(o);
    const std::vector<uint8_t> bytes = WriteBlock(o);
    TestObject pristine;
    const std::vector<uint8_t> before = WriteBlock(pristine);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TestObject r;
        CORVAFile in = CORVAFile::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(r.ReadAttributeBlock(in, 18)) << "cut at " << cut;
        EXPECT_EQ(WriteBlock(r), before) << "cut at " << cut;
        // SetDisplayMode may have side effects in a subclass, so it must not run before the block
        // is known to be complete.
        EXPECT_EQ(r.setDisplayModeCalls, 0);
    }
}

TEST(CORVAObjectAttributes, CorruptCountsAndUnknownVersionsFail)
{
    TestObject o;
    FillAttributes(o);
    const std::vector<uint8_t> good = WriteBlock(o);
    // Offsets of the count fields in the block written above.
    const size_t nameLen = 0;
    // Three texts with their lengths (17 + 12 + 18), six integers (24), the draw flag byte and two
    // more integers (8) give offset 80.
    const size_t attachedCount = 4 + 13 + 4 + 8 + 4 + 14 + 6 * 4 + 1 + 2 * 4;
    // Past the count, three integers, and the record's type and version: 80 + 4 + 12 + 8 = 104.
    const size_t paramCount = attachedCount + 4 + 3 * 4 + 2 * 4;
    // Counts must be checked against the bytes left before memory is reserved. 0x40000000 integers
    // of 4 bytes make exactly 2^32, which would wrap to 0 in a 32-bit product and slip through.
    // The values with the top bit set are negative when read as int32.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"negative name length", nameLen, 0xFFFFFFFFu},
        {"name longer than the file", nameLen, 0x7FFFFFFFu},
        {"negative attached count", attachedCount, 0x80000000u},
        {"attached count beyond the file", attachedCount, 0x40000000u},
        {"negative parameter byte count", paramCount, 0xFFFFFFFEu},
        {"parameter bytes beyond the file", paramCount, 1000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // Copies in host order, which matches the file's layout on a little-endian machine.
        std::memcpy(&bad[c.offset], &c.value, 4);
        TestObject r;
        CORVAFile in = CORVAFile::FromMemory(bad);
        EXPECT_FALSE(r.ReadAttributeBlock(in, 18)) << c.what;
        EXPECT_EQ(r.GetName(), "") << c.what;
    }
    // The bytes are a valid version 18 block, yet a version number next to a supported one (8, 10,
    // 16, 19) must not be read as if it were that one.
    for (int version : {1, 7, 8, 10, 16, 19, -1}) {
        TestObject r;
        CORVAFile in = CORVAFile::FromMemory(good);
        EXPECT_FALSE(r.ReadAttributeBlock(in, version)) << version;
    }
}

// Version 9 ends after the draw flag byte with 15 floats: rotation, translation and view
// direction. It has no id, lock flag, attached integers or parameter record, so these keep what
// the object had.
TEST(CORVAObjectAttributes, ReadsVersionNineWithTheStoredFrame)
{
    std::vector<uint8_t> b;
    PutText(b, "Scan");
    PutText(b, "Scanned");
    PutText(b, "");
    Put32(b, 1);
    Put32(b, dispShaded);
    Put32(b, 3);
    Put32(b, 0x0000FF00);
    Put32(b, 4);
    Put32(b, 100 << 16 | 200);
    b.push_back(2);
    const float R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, t[3] = {1.5f, -2.5f, 3.5f}, v[3] = {0, 0, -1};
    for (float f : R)
        PutFloat(b, f);
    for (float f : t)
        PutFloat(b, f);
    for (float f : v)
        PutFloat(b, f);
    b.push_back(0xAB);   // the next record starts here

    TestObject r;
    r.SetId(5);
    CORVAFile in = CORVAFile::FromMemory(b);
    ASSERT_TRUE(r.ReadAttributeBlock(in, 9));
    // Exactly the extra byte remains, so the reader did not run into the following record.
    EXPECT_EQ(in.BytesLeft(), 1u);
    EXPECT_EQ(r.GetName(), "Scan");
    EXPECT_EQ(r.GetStatus(), "Scanned");
    EXPECT_EQ(r.GetDisplayMode(), dispShaded);
    EXPECT_EQ(r.GetPointSize(), 3.0f);
    EXPECT_EQ(r.GetColor(), 0x0000FF00u);
    EXPECT_EQ(r.m_nScanGridSize, 100 << 16 | 200);
    EXPECT_EQ(r.m_cDrawFlags, 2);
    EXPECT_EQ(r.GetId(), 5);   // version 9 stores no id
    float rr[9], tt[3], vv[3];
    r.GetFrameRotation(rr);
    r.GetFrameTranslation(tt);
    r.GetViewDirection(vv);
    EXPECT_EQ(0, std::memcmp(rr, R, sizeof rr));
    EXPECT_EQ(0, std::memcmp(tt, t, sizeof tt));
    EXPECT_EQ(0, std::memcmp(vv, v, sizeof vv));

    // Stops one cut earlier than the other truncation loops: b holds one byte beyond the block,
    // and a cut at size - 1 would be a complete block that reads well.
    for (size_t cut = 0; cut + 1 < b.size(); ++cut) {
        TestObject s;
        CORVAFile part = CORVAFile::FromMemory(std::vector<uint8_t>(b.begin(), b.begin() + cut));
        EXPECT_FALSE(s.ReadAttributeBlock(part, 9)) << cut;
    }
}

TEST(CORVAObjectAttributes, MeshKindBlockEndsWithReducedCopyFlagAndVertexColours)
{
    // A kind-2 object without a reduced copy: int32 0, then the colour byte
    // (version 18) or nothing (version 17).
    TestObject o(kindTriMesh, dispMeshDefault);
    o.m_bVertexColors = 1;
    const std::vector<uint8_t> bytes = WriteBlock(o);
    TestObject plain;
    const size_t base = WriteBlock(plain).size();
    // Everything before the tail has the same length in both objects, as both have empty texts and
    // lists; the difference of 5 is the integer flag plus the colour byte.
    ASSERT_EQ(bytes.size(), base + 5);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 0, 1}));

    TestObject r18(kindTriMesh, dispMeshDefault);
    CORVAFile in18 = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(r18.ReadAttributeBlock(in18, 18));
    EXPECT_EQ(r18.m_bVertexColors, 1);
    EXPECT_EQ(WriteBlock(r18), bytes);

    TestObject r17(kindTriMesh, dispMeshDefault);
    CORVAFile in17 = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(r17.ReadAttributeBlock(in17, 17));
    EXPECT_EQ(in17.BytesLeft(), 1u);   // version 17 has no colour byte
    EXPECT_EQ(r17.m_bVertexColors, 0);

    // A present flag with no record behind it is a short block.
    std::vector<uint8_t> bad(bytes.begin(), bytes.end() - 5);
    Put32(bad, 1);
    bad.push_back(0);
    TestObject r(kindTriMesh, dispMeshDefault);
    CORVAFile inBad = CORVAFile::FromMemory(bad);
    EXPECT_FALSE(r.ReadAttributeBlock(inBad, 18));
}

// The full mesh block: the reduced mesh is stored inside its parent's attributes, between flag and
// vertex-colour byte. The reduced mesh is one triangle with a different colour per vertex, so a
// mixed-up vertex order would show.
TEST(CORVAObjectAttributes, MeshBlockCarriesTheReducedCopy)
{
    auto reduced = std::make_unique<CObjTriMesh>();
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i == 1);
        p.y = static_cast<float>(i == 2);
        p.colour = 0x00102030u + i;
        reduced->m_vPoints.push_back(p);
    }
    reduced->m_vTriangles.emplace_back(0, 1, 2);
    reduced->UpdateNormals();
    reduced->ComputeBoundingBox();

    CObjTriMesh mesh;
    FillAttributes(mesh);
    // Overrides the polyline mode that FillAttributes has just set, so it has to come after that
    // call.
    mesh.SetDisplayMode(dispTransparent);
    mesh.m_bVertexColors = 1;
    // The mesh takes over ownership; the local pointer is null from here on.
    mesh.SetReducedMesh(std::move(reduced));
    const std::vector<uint8_t> bytes = WriteBlock(mesh);

    CObjTriMesh back;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(back.ReadAttributeBlock(in, 18));
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_NE(back.GetReducedMesh(), nullptr);
    EXPECT_EQ(back.GetReducedMesh()->GetNumTriangles(), 1);
    EXPECT_EQ(back.GetReducedMesh()->m_vPoints[2].colour, 0x00102032u);
    EXPECT_EQ(back.m_bVertexColors, 1);
    EXPECT_EQ(back.GetDisplayMode(), dispTransparent);
    EXPECT_EQ(WriteBlock(back), bytes);

    // In the last round only the vertex-colour byte is missing. The reduced copy has been read
    // completely by then and still must not be attached to the object.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CObjTriMesh part;
        CORVAFile partIn = CORVAFile::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(part.ReadAttributeBlock(partIn, 18)) << cut;
        EXPECT_EQ(part.GetReducedMesh(), nullptr) << cut;
        EXPECT_EQ(part.GetName(), "") << cut;
    }
}

TEST(CORVAObjectAttributes, VersionSeventeenCarriesTheReducedCopyAsAnOlderRecord)
{
    // Version 17: the mesh block ends with the flag and a generation 2 record
    // (28-byte vertices without colour); no vertex-colour byte follows.
    CObjTriMesh plain;
    // Must be the same fields as in the current layout, because the version 17 bytes are made by
    // rewriting the tail of a version 18 block.
    FillAttributes(plain);
    std::vector<uint8_t> bytes = WriteBlock(plain);
    bytes.resize(bytes.size() - 5);   // drop the flag 0 and the colour byte
    // The flag 1, then 3 vertices and 1 triangle.
    Put32(bytes, 1);
    Put32(bytes, 3);
    Put32(bytes, 1);
    for (int i = 0; i < 3; ++i) {
        // Six floats and one integer make the 28 bytes of a vertex. The integer comes back as the
        // tag: 20 + 2 = 22 for the last one.
        for (float f : {float(i == 1), float(i == 2), 0.0f, 0.0f, 0.0f, 1.0f})
            PutFloat(bytes, f);
        Put32(bytes, static_cast<uint32_t>(20 + i));
    }
    for (uint32_t v : {0u, 1u, 2u})
        Put32(bytes, v);
    for (float f : {0.0f, 0.0f, 1.0f})
        PutFloat(bytes, f);
    Put32(bytes, 0);
    PutFloat(bytes, -1.0f);
    PutFloat(bytes, -1.0f);

    CObjTriMesh back;
    // Set beforehand so that a reader which resets the flag, rather than leaving it alone, is
    // caught.
    back.m_bVertexColors = 1;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(back.ReadAttributeBlock(in, 17));
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_NE(back.GetReducedMesh(), nullptr);
    EXPECT_EQ(back.GetReducedMesh()->GetNumPoints(), 3);
    EXPECT_EQ(back.GetReducedMesh()->m_vPoints[2].tag, 22);
    // The older record has no colours, so the reader fills in the default.
    EXPECT_EQ(back.GetReducedMesh()->m_vPoints[2].colour, CORVAPt::DefaultColour);
    EXPECT_EQ(back.m_bVertexColors, 1) << "version 17 stores no vertex-colour byte";
    EXPECT_EQ(back.GetName(), "ImportedModel");
}

// ---- texture block (no GL context: uploads do nothing) --------------------------------

TEST(CORVAObjectTexture, BlockRoundTripsAndRejectsShortData)
{
    TestObject o;
    o.m_bHasTexture = 1;
    o.m_vTexCoords = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 1.0f};
    o.m_nTextureWidth = 3;
    o.m_nTextureHeight = 2;
    // Rows are packed without padding: 3 pixels of 3 bytes over 2 rows make the 18 bytes at the
    // end of the block.
    const std::vector<uint8_t> pic = orvena::test::TestPicture(3, 2);
    o.m_pTextureImage = std::make_unique<uint8_t[]>(pic.size());
    std::memcpy(o.m_pTextureImage.get(), pic.data(), pic.size());

    CORVAFile out = CORVAFile::MemoryWriter();
    o.WriteTexture(out);
    const std::vector<uint8_t> bytes = out.MemoryBuffer();
    // Flag byte, count, six floats, width, height and pixels: 55 bytes.
    ASSERT_EQ(bytes.size(), 1u + 4 + 6 * 4 + 4 + 4 + 18);
    EXPECT_EQ(bytes[0], 1);

    TestObject r;
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(r.ReadTexture(in));
    EXPECT_EQ(r.m_bHasTexture, 1);
    EXPECT_EQ(r.m_vTexCoords, o.m_vTexCoords);
    EXPECT_EQ(r.m_nTextureWidth, 3);
    EXPECT_EQ(r.m_nTextureHeight, 2);
    EXPECT_EQ(0, std::memcmp(r.m_pTextureImage.get(), pic.data(), pic.size()));
    CORVAFile again = CORVAFile::MemoryWriter();
    r.WriteTexture(again);
    EXPECT_EQ(again.MemoryBuffer(), bytes);

    // As with the attributes, a short block must leave neither a texture flag nor coordinates
    // behind, even when the coordinates themselves were read in full.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TestObject s;
        CORVAFile part = CORVAFile::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(s.ReadTexture(part)) << cut;
        EXPECT_EQ(s.m_bHasTexture, 0) << cut;
        EXPECT_TRUE(s.m_vTexCoords.empty()) << cut;
    }

    // Without a texture the block is the single flag byte.
    TestObject none;
    CORVAFile noneOut = CORVAFile::MemoryWriter();
    none.WriteTexture(noneOut);
    EXPECT_EQ(noneOut.MemoryBuffer(), std::vector<uint8_t>{0});
    TestObject noneBack;
    CORVAFile noneIn = CORVAFile::FromMemory(noneOut.MemoryBuffer());
    EXPECT_TRUE(noneBack.ReadTexture(noneIn));
    EXPECT_EQ(noneBack.m_bHasTexture, 0);
}

TEST(CORVAObjectTexture, HugeOrNegativeImageSizesFail)
{
    // Sizes need checking before they are multiplied: 65536 x 65536 is 2^32 and becomes 0 in 32
    // bits, which would look like an image that needs no data. A width of 0 is refused as well.
    struct Case {
        int32_t width, height;
    } cases[] = {{-1, 4}, {4, -1}, {0, 4}, {65536, 65536}, {2147483647, 2147483647}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b{1};
        Put32(b, 0);
        Put32(b, static_cast<uint32_t>(c.width));
        Put32(b, static_cast<uint32_t>(c.height));
        // Gives the block some pixel data, enough for 4 x 4, so that the negative and zero sizes
        // do not fail merely because the data ends there.
        b.resize(b.size() + 48, 0x55);
        TestObject r;
        CORVAFile in = CORVAFile::FromMemory(b);
        EXPECT_FALSE(r.ReadTexture(in)) << c.width << " x " << c.height;
        EXPECT_EQ(r.m_pTextureImage, nullptr);
    }
}

// A missing file is reported by the return value, and the object stays as new.
TEST(CORVAObjectTexture, UnreadableBitmapLeavesTheObjectWithoutTexture)
{
    TestObject o;
    EXPECT_FALSE(o.LoadTextureImage((std::filesystem::path(::testing::TempDir()) / "no_such_file.bmp").string()));
    EXPECT_EQ(o.m_bHasTexture, 0);
    EXPECT_EQ(o.m_pTextureImage, nullptr);
}

// ---- drawing and textures in a headless GL context -----------------------------------

using orvena::test::GLTest;

// Draws every string as an 8 x 8 block at the raster position and records it.
class BlockTextDraw : public COpenGLTextDraw {
public:
    void DrawString(const std::string& text, int font) override
    {
        texts.push_back(text);
        fonts.push_back(font);
        static const GLubyte block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        // Each row of the block is one byte. With the default alignment of 4, GL would step 4
        // bytes per row and read past the array.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The bitmap is drawn in the colour that was current when the raster position was set, so
        // the caller must choose its colour before the position.
        glBitmap(8, 8, 0.0f, 0.0f, 8.0f, 0.0f, block);
    }
    std::vector<std::string> texts;
    std::vector<int> fonts;
};

// Alpha is ignored. The tolerance absorbs rounding to 8 bits, for example 0.9 * 255 = 229.5.
bool Near(const std::array<uint8_t, 4>& px, int r, int g, int b, int tol = 2)
{
    return std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol;
}

using CORVAObjectGL = GLTest;

TEST_F(CORVAObjectGL, DrawBoundingBoxOutlinesTheBoxAndRestoresTheColour)
{
    // World [-1, 1]^2 onto 64 x 64 pixels; the box edges run through the
    // centres of pixel columns and rows 16 and 47.
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    TestObject o;
    // (0.484375 + 1) * 32 = 47.5 and (-0.484375 + 1) * 32 = 16.5, the middle of pixels 47 and 16.
    // An edge between two pixels could fall on either side.
    const float e = 0.484375f;
    o.SetBoundingBox(-e, e, -e, e, -e, e);
    // A colour unlike the outline's, so the check below can tell whether it was put back.
    glColor3f(1.0f, 0.0f, 1.0f);
    o.DrawBoundingBox();

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 1.0f);

    // Looking down z the two rectangles and the vertical edges fall onto the
    // square outline, drawn in (0, 0.4, 0.9).
    for (auto [x, y] : {std::pair{16, 32}, std::pair{47, 32}, std::pair{32, 16}, std::pair{32, 47}}) {
        const auto px = m_gl->ReadPixel(x, y);
        EXPECT_TRUE(Near(px, 0, 102, 230))
            << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
    // Inside and outside stay black: edges are drawn, not faces.
    EXPECT_TRUE(Near(m_gl->ReadPixel(32, 32), 0, 0, 0));
    EXPECT_TRUE(Near(m_gl->ReadPixel(4, 4), 0, 0, 0));
}

TEST_F(CORVAObjectGL, DrawLabelDrawsOverEverythingInTheLightenedColour)
{
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    // Declared before the object that points to it, so it is destroyed after that object.
    CORVAView view;
    auto textDraw = std::make_unique<BlockTextDraw>();
    // The view owns the drawer from the next line on; this plain pointer stays usable as long as
    // the view keeps it.
    BlockTextDraw* drawer = textDraw.get();
    view.SetTextDraw(std::move(textDraw));

    TestObject o;
    o.m_pView = &view;
    o.SetColor(0x000000FF);   // red
    o.m_strLabelText = "Tooth 12";

    // A grey wall in front of the label position.
    glEnable(GL_DEPTH_TEST);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, 50.0f);
    glVertex3f(1.0f, -1.0f, 50.0f);
    glVertex3f(1.0f, 1.0f, 50.0f);
    glVertex3f(-1.0f, 1.0f, 50.0f);
    glEnd();

    const float position[3] = {0.0f, 0.0f, -50.0f};   // behind the wall
    o.DrawLabel(position);
    // DrawLabel has to switch the depth test off to get over the wall, then return it to the state
    // it found, which is checked for both states.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    ASSERT_EQ(drawer->texts, std::vector<std::string>{"Tooth 12"});
    EXPECT_EQ(drawer->fonts, std::vector<int>{1});

    // 255 - (255 - c) * 0.25: red stays 255, green and blue become 191.
    EXPECT_TRUE(Near(m_gl->ReadPixel(35, 35), 255, 191, 191));
    EXPECT_TRUE(Near(m_gl->ReadPixel(20, 20), 128, 128, 128));

    // A disabled depth test stays disabled.
    glDisable(GL_DEPTH_TEST);
    o.DrawLabel(position);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // Here the caller picks the font, unlike DrawLabel, which uses font 1.
    o.DrawText("12", 0);
    EXPECT_EQ(drawer->fonts.back(), 0);
    EXPECT_EQ(drawer->texts.back(), "12");
}

// Counts the requests and reports success without switching anything, so uploads for each view
// land in the test's own context.
class CountingView : public CORVAView {
public:
    bool MakeCurrent() override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

TEST_F(CORVAObjectGL, UploadedTextureHoldsTheImage)
{
    // One pixel per row: the packed rows (3 bytes) are not 4-byte aligned,
    // and the size is a power of two, so GLU uploads it unscaled.
    const int w = 1, h = 4;
    const std::vector<uint8_t> pic = orvena::test::TestPicture(w, h);
    const auto path = std::filesystem::path(::testing::TempDir()) / "corvaobject_texture.bmp";
    orvena::test::WriteBmp24(path, w, h, pic);

    CountingView mainView, upper, lower;
    TestObject o;
    o.m_pView = &mainView;
    // The side views are shared by the whole class, not held per object. They are set back to null
    // after loading because these two are locals and the pointers would outlive them.
    CORVAView::SetSideViews(&upper, &lower);
    ASSERT_TRUE(o.LoadTextureImage(path.string()));
    CORVAView::SetSideViews(nullptr, nullptr);
    EXPECT_EQ(o.m_bHasTexture, 1);
    EXPECT_EQ(o.m_nTextureWidth, w);
    EXPECT_EQ(o.m_nTextureHeight, h);
    EXPECT_EQ(0, std::memcmp(o.m_pTextureImage.get(), pic.data(), pic.size()));
    // Loading must make the main view and both side views current once each.
    EXPECT_EQ(mainView.calls, 1);
    EXPECT_EQ(upper.calls, 1);
    EXPECT_EQ(lower.calls, 1);

    // A name counts as a texture only after it has been bound once, so this shows more than that a
    // name was reserved.
    ASSERT_TRUE(glIsTexture(o.m_nTextureName));
    glBindTexture(GL_TEXTURE_2D, o.m_nTextureName);
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(magFilter, GL_LINEAR);
    std::vector<uint8_t> back(pic.size());
    // By default GL pads each 3-byte row to 4 bytes and would write 15 bytes into this 12-byte
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pic);

    // Copying gives the copy its own texture with the same image.
    TestObject copy;
    copy.CopyTexture(o);
    EXPECT_EQ(copy.m_bHasTexture, 1);
    // Sharing one name would let the first destructor free the texture the other object still
    // uses.
    EXPECT_NE(copy.m_nTextureName, o.m_nTextureName);
    EXPECT_EQ(0, std::memcmp(copy.m_pTextureImage.get(), pic.data(), pic.size()));

    // Copying from an object without texture removes the texture.
    TestObject plain;
    // Kept aside because copying from an object without texture gives the name up, and the test
    // still has to ask GL about it.
    const GLuint copyName = copy.m_nTextureName;
    copy.CopyTexture(plain);
    EXPECT_EQ(copy.m_bHasTexture, 0);
    EXPECT_EQ(copy.m_pTextureImage, nullptr);
    EXPECT_FALSE(glIsTexture(copyName));

    // The destructor frees the texture in the current context.
    const GLuint name = o.m_nTextureName;
    auto doomed = std::make_unique<TestObject>();
    doomed->CopyTexture(o);
    const GLuint doomedName = doomed->m_nTextureName;
    ASSERT_TRUE(glIsTexture(doomedName));
    // Runs while the context is current, which deleting a texture requires. The original's texture
    // must survive the end of its copy.
    doomed.reset();
    EXPECT_FALSE(glIsTexture(doomedName));
    EXPECT_TRUE(glIsTexture(name));
}

// Checks the upload made by ReadTexture rather than by LoadTextureImage. Rows are 12 bytes here,
// already a multiple of 4, and the block has no texture coordinates, which is valid.
TEST_F(CORVAObjectGL, TextureExactForPowerOfTwoImages)
{
    const int w = 4, h = 2;
    const std::vector<uint8_t> pic = orvena::test::TestPicture(w, h);
    TestObject o;
    // Filling the fields directly makes no GL texture for this object; it just supplies the bytes
    // for the reader.
    o.m_bHasTexture = 1;
    o.m_nTextureWidth = w;
    o.m_nTextureHeight = h;
    o.m_pTextureImage = std::make_unique<uint8_t[]>(pic.size());
    std::memcpy(o.m_pTextureImage.get(), pic.data(), pic.size());
    CORVAFile out = CORVAFile::MemoryWriter();
    o.WriteTexture(out);

    TestObject r;
    CORVAFile in = CORVAFile::FromMemory(out.MemoryBuffer());
    ASSERT_TRUE(r.ReadTexture(in));
    ASSERT_TRUE(glIsTexture(r.m_nTextureName));
    glBindTexture(GL_TEXTURE_2D, r.m_nTextureName);
    std::vector<uint8_t> back(pic.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    // Both sides are powers of two, so level 0 holds the pixels unscaled and can be compared
    // exactly.
    EXPECT_EQ(back, pic);
}

}   // namespace
