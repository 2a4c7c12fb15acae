/*
 * Checks how numbers are read and written with a decimal point or comma. Functions ending in In
 * take the locale as an argument, while the others follow the current one, which a Scope sets for
 * its lifetime. The parsers return whether they read a number and store it through a reference, so
 * each test looks at both the result and the variable.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/NumericLocale.h"

namespace {

// One text and the expected outcome under one locale. The value is ignored when ok is false.
struct ParseCase {
    NumericLocale::Kind kind;
    const char* text;
    bool ok;
    double value;
};

// sscanf("%f") rules: leading blanks skipped, reading stops at the first
// character that does not fit, nothing read is a failure.
// clang-format off
const ParseCase parseCases[] = {
    {NumericLocale::English, "1.5", true, 1.5},
    {NumericLocale::German, "1,5", true, 1.5},
    {NumericLocale::German, "1.5", true, 1.0},     // a point is no radix in German
    {NumericLocale::English, "1,5", true, 1.0},
    {NumericLocale::English, "1.5abc", true, 1.5},
    {NumericLocale::German, "-2,25e1mm", true, -22.5},
    {NumericLocale::English, " 2", true, 2.0},
    {NumericLocale::English, "\t+7", true, 7.0},
    {NumericLocale::English, "", false, 0.0},
    {NumericLocale::English, "   ", false, 0.0},
    {NumericLocale::English, "-", false, 0.0},
    {NumericLocale::English, "abc", false, 0.0},
    {NumericLocale::German, ",5", true, 0.5},
};
// clang-format on

TEST(NumericLocale, ParsesLikeSscanfUnderEachLocale)
{
    // Each text goes through the double and the float parser, which must agree. For example,
    // "-2,25e1mm" in German reads the comma and the exponent, stops at the first m and gives
    // -22.5.
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(std::string(NumericLocale::Name(c.kind)) + " \"" + c.text + "\"");
        // No case expects -99, so finding it afterwards proves that a failed parse wrote nothing.
        double d = -99.0;
        EXPECT_EQ(NumericLocale::ParseDoubleIn(c.kind, c.text, d), c.ok);
        EXPECT_DOUBLE_EQ(d, c.ok ? c.value : -99.0);   // untouched on failure
        float f = -99.0f;
        EXPECT_EQ(NumericLocale::ParseFloatIn(c.kind, c.text, f), c.ok);
        EXPECT_FLOAT_EQ(f, c.ok ? static_cast<float>(c.value) : -99.0f);
    }
    int n = 0;
    EXPECT_TRUE(NumericLocale::ParseInt(" 42px", n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(NumericLocale::ParseInt("x1", n));
    // Still the 42 from the successful call, as the failed one leaves its output alone.
    EXPECT_EQ(n, 42);
}

// A typed number takes a point or a comma as its decimal separator in
// either language; the file readers (ParseFloatIn) keep the locale's own.
TEST(NumericLocale, TypedNumbersTakeEitherSeparator)
{
    // clang-format off
    const ParseCase typed[] = {
        {NumericLocale::German, "1,5", true, 1.5},
        {NumericLocale::German, "1.5", true, 1.5},
        {NumericLocale::English, "1.5", true, 1.5},
        {NumericLocale::English, "1,5", true, 1.5},
        {NumericLocale::German, "-0.25mm", true, -0.25},
        {NumericLocale::German, ",75", true, 0.75},
        {NumericLocale::English, " 2", true, 2.0},
        {NumericLocale::German, "abc", false, 0.0},
        {NumericLocale::German, "", false, 0.0},
    };
    // clang-format on
    for (const ParseCase& c : typed) {
        SCOPED_TRACE(std::string(NumericLocale::Name(c.kind)) + " \"" + c.text + "\"");
        // ParseFloat and ParseDouble take no locale, so each case makes its own current. The scope
        // ends with the loop pass, before the next case sets another.
        NumericLocale::Scope locale(c.kind);
        float f = -99.0f;
        EXPECT_EQ(NumericLocale::ParseFloat(c.text, f), c.ok);
        EXPECT_FLOAT_EQ(f, c.ok ? static_cast<float>(c.value) : -99.0f);
        double d = -99.0;
        EXPECT_EQ(NumericLocale::ParseDouble(c.text, d), c.ok);
        EXPECT_DOUBLE_EQ(d, c.ok ? c.value : -99.0);
    }
    float f = 0.0f;
    // The same texts as in the table, but now reading stops at the foreign separator: only the 1
    // is taken, and the call still succeeds.
    EXPECT_TRUE(NumericLocale::ParseFloatIn(NumericLocale::German, "1.5", f));
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_TRUE(NumericLocale::ParseFloatIn(NumericLocale::English, "1,5", f));
    EXPECT_FLOAT_EQ(f, 1.0f);
}

TEST(NumericLocale, FormatsOnlyFloatingConversionsWithTheSeparator)
{
    // The text argument and the integers stand among the floating conversions to show that they
    // are left alone: the point in "scan.stl" must survive.
    const std::string german = NumericLocale::FormatIn(NumericLocale::German, "%s: %.2f %d %e %5.1f|%-6.3g|%%|%zu",
                                                       "scan.stl", 1.5, 1234, 2.5, -0.25, 0.125, size_t{7});
    // The width counts the comma like any other character: -0.25 with %5.1f rounds to -0,2 and
    // gets one blank in front, and 0.125 with %-6.3g gets one behind.
    EXPECT_EQ(german, "scan.stl: 1,50 1234 2,500000e+00  -0,2|0,125 |%|7");
    const std::string english = NumericLocale::FormatIn(NumericLocale::English, "%s: %.2f %d", "scan.stl", 1.5, 1234);
    EXPECT_EQ(english, "scan.stl: 1.50 1234");
    // Width and precision taken from the arguments, long integers, characters.
    EXPECT_EQ(NumericLocale::FormatIn(NumericLocale::German, "%*.*f|%ld|%c|%05d", 8, 3, 3.14159, 1234567890123L, 'x',
                                      42),
              "   3,142|1234567890123|x|00042");
    // A negative precision taken from the arguments counts as none given, as in printf, so the
    // default of six digits applies.
    EXPECT_EQ(NumericLocale::FormatIn(NumericLocale::German, "%.*f", -1, 1.5), "1,500000");
}

TEST(NumericLocale, ScopeRestoresAndFormatFollowsTheCurrentLocale)
{
    // The last check expects English again, so the test stops here if another locale is already
    // current.
    ASSERT_EQ(NumericLocale::Get(), NumericLocale::English);
    {
        NumericLocale::Scope german(NumericLocale::German);
        EXPECT_EQ(NumericLocale::Format("%f", 0.3), "0,300000");
        EXPECT_EQ(NumericLocale::DecimalSeparator(), ',');
        {
            // An inner scope overrides the outer one only until its block closes.
            NumericLocale::Scope english(NumericLocale::English);
            EXPECT_EQ(NumericLocale::Format("%f", 0.3), "0.300000");
        }
        float f = 0.0f;
        EXPECT_TRUE(NumericLocale::ParseFloat("0,75", f));
        EXPECT_FLOAT_EQ(f, 0.75f);
    }
    // The outer scope has ended too, and the locale found at the start is back.
    EXPECT_EQ(NumericLocale::Get(), NumericLocale::English);
}

}   // namespace
