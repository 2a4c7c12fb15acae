#include "objects/DrawColours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/CORVAPt.h"

namespace {

// A colour word and its three bytes from the lowest up; the highest byte
// (flags, alpha) never reaches the colour.
struct Word {
    uint32_t word;
    uint8_t low, middle, high;
};

const Word kWords[] = {
    {0x00000000u, 0x00, 0x00, 0x00}, {0x00FFFFFFu, 0xFF, 0xFF, 0xFF}, {0x000000FFu, 0xFF, 0x00, 0x00},
    {0x0000FF00u, 0x00, 0xFF, 0x00}, {0x00FF0000u, 0x00, 0x00, 0xFF}, {0x00123456u, 0x56, 0x34, 0x12},
    {0xFF000000u, 0x00, 0x00, 0x00}, {0x80FA85DAu, 0xDA, 0x85, 0xFA}, {0xFFFFFFFFu, 0xFF, 0xFF, 0xFF},
};

float Fraction(uint8_t byte) { return static_cast<float>(byte) / 255.0f; }

// The conversion into four floats preset to a value no conversion gives:
// the fourth must come back untouched.
constexpr float kUntouched = -7.0f;
template <class Convert>
std::array<float, 4> Converted(Convert convert, uint32_t word)
{
    std::array<float, 4> rgba = {kUntouched, kUntouched, kUntouched, kUntouched};
    convert(word, rgba.data());
    return rgba;
}

}   // namespace

// Object colours carry red in the lowest byte, point colours blue, as
// CORVAPt reads them.
TEST(DrawColours, ObjectWordsHoldRedLowestAndPointWordsBlueLowest)
{
    for (const Word& w : kWords) {
        SCOPED_TRACE(::testing::Message() << std::hex << w.word);
        const std::array<float, 4> object = Converted(orvena::objects::ObjectColourToRgb, w.word);
        EXPECT_EQ(object, (std::array<float, 4>{Fraction(w.low), Fraction(w.middle), Fraction(w.high), kUntouched}));
        const std::array<float, 4> point = Converted(orvena::objects::PointColourToRgb, w.word);
        EXPECT_EQ(point, (std::array<float, 4>{Fraction(w.high), Fraction(w.middle), Fraction(w.low), kUntouched}));
        EXPECT_EQ(point[0], Fraction(CORVAPt::Red(w.word)));
        EXPECT_EQ(point[1], Fraction(CORVAPt::Green(w.word)));
        EXPECT_EQ(point[2], Fraction(CORVAPt::Blue(w.word)));
    }
}

// Full and empty bytes are exactly 1 and 0, so white stays white and black
// black however GL rounds.
TEST(DrawColours, FullAndEmptyBytesAreExactlyOneAndZero)
{
    float rgb[3];
    orvena::objects::ObjectColourToRgb(0x0000FFu, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    orvena::objects::PointColourToRgb(0x0000FFu, rgb);
    EXPECT_EQ(rgb[2], 1.0f);
    EXPECT_EQ(rgb[0], 0.0f);
}
