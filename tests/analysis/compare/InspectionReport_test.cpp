// The inspection reports as text: the text report line for line, the HTML
// page parsed (structure, escaping, ISO-8859-15 bytes, CR LF, the links
// naming the files written), "n/a" for divisions by zero, the exclusively
// created stamp folder and the refusals of the file writer.

#include "analysis/compare/InspectionReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvena::analysis;

namespace {

// N = 11, U = 1, T = 0.2 with 125 entries, 25 of them without value.
ReportFigures ElevenBands()
{
    ReportFigures f;
    f.name = "Scan";
    f.maxPositive = 0.91234f;
    f.maxNegative = -1.2f;
    // The mean and the RMS error divide by valueCount, while the shares divide by total. 30 / 120
    // gives 0.25 and sqrt(12 / 120) gives 0.31623, but 50 of 125 entries give 40 percent. Because
    // the two divisors differ, swapping them would change the expected texts.
    f.sumAbs = 30.0;
    f.sumSquares = 12.0;
    f.valueCount = 120;
    f.tolerance = 0.2f;
    // The limits run in descending order. Ten limits make eleven bands: nine between neighbours
    // and one open band at each end. colors therefore needs 33 floats, one RGB triple per band,
    // and bandCounts needs 11 entries in the same order.
    f.limits = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, -0.2f, -0.4f, -0.6f, -0.8f, -1.0f};
    // Out of range dark red, red to yellow, green, cyan to blue, dark blue.
    f.colors = {0.45f, 0, 0, 1, 0, 0,        1, 1.0f / 3, 0,        1, 2.0f / 3, 0, 1, 1, 0, 0,    1,
                0,     0, 1, 1, 0, 2.0f / 3, 1, 0,        1.0f / 3, 1, 0,        0, 1, 0, 0, 0.45f};
    // The band counts add up to 100. Together with the 25 entries without value they make the
    // total of 125, so the printed shares add up to 100 percent. Change one count and the total
    // has to follow.
    f.bandCounts = {1, 2, 3, 4, 5, 50, 6, 7, 8, 9, 5};
    f.total = 125;
    f.undefined = 25;
    return f;
}

// The arrows go to the band whose limits are plus and minus the tolerance, here 0.2 and -0.2.
// Below zero the limit nearer to zero is printed first, so the labels read outwards from the
// nominal surface on both sides.
TEST(InspectionReport, TextReportLineForLineWithTheToleranceBandFramed)
{
    const std::vector<std::string> expected = {
        "********** INSPECTION REPORT ***********\n",
        "Maximum positive distance: 0.91234\n",
        "Maximum negative distance: -1.20000\n",
        "Average distance (120 values): 0.25000\n",
        "RMS error (120 values): 0.31623\n",
        "1 points = 0.80 percent greater than 1.0000 mm\n",
        "2 points = 1.60 percent between 0.8000 and 1.0000 mm\n",
        "3 points = 2.40 percent between 0.6000 and 0.8000 mm\n",
        "4 points = 3.20 percent between 0.4000 and 0.6000 mm\n",
        "5 points = 4.00 percent between 0.2000 and 0.4000 mm\n",
        "--> 50 points = 40.00 percent between -0.2000 and 0.2000 mm <--\n",
        "6 points = 4.80 percent between -0.2000 and -0.4000 mm\n",
        "7 points = 5.60 percent between -0.4000 and -0.6000 mm\n",
        "8 points = 6.40 percent between -0.6000 and -0.8000 mm\n",
        "9 points = 7.20 percent between -0.8000 and -1.0000 mm\n",
        "5 points = 4.00 percent lesser than -1.0000 mm\n",
        "25 points = 20.00 percent without correspondence\n",
        "********** END REPORT ***********\n",
    };
    // Comparing whole vectors also fixes the number of lines at 18: five of heading and
    // statistics, eleven bands, one for entries without value and the end line. Other tests index
    // into this layout.
    EXPECT_EQ(InspectionReportLines(ElevenBands()), expected);
}

// Without values or entries the mean, RMS and shares divide by zero: "n/a".
TEST(InspectionReport, DivisionsByZeroPrintNotAvailable)
{
    // Only the counts and sums are cleared. The limits and the tolerance stay, so the band labels
    // must still print their numbers and only the quotients turn into "n/a".
    ReportFigures f = ElevenBands();
    f.valueCount = 0;
    f.sumAbs = 0.0;
    f.sumSquares = 0.0;
    f.total = 0;
    f.undefined = 0;
    std::fill(f.bandCounts.begin(), f.bandCounts.end(), 0);
    const std::vector<std::string> lines = InspectionReportLines(f);
    EXPECT_EQ(lines[3], "Average distance (0 values): n/a\n");
    EXPECT_EQ(lines[4], "RMS error (0 values): n/a\n");
    EXPECT_EQ(lines[5], "0 points = n/a percent greater than 1.0000 mm\n");
    EXPECT_EQ(lines[16], "0 points = n/a percent without correspondence\n");
    // The scanner report takes its two counts as arguments, so the zero divisor here is the last
    // argument and not f.total.
    const std::vector<std::string> scanner = ScannerReportLines(f, 0, 0);
    ASSERT_EQ(scanner.size(), 7u);
    EXPECT_EQ(scanner[5], "n/a percent of points within 0.20000 mm\n");
    EXPECT_EQ(scanner[6], "********** END REPORT ***********\n");
    const std::string html = InspectionReportHtml(f, ReportPage{});
    EXPECT_NE(html.find("<td width=\"25%\">Durchschnitt:</td><td>n/a</td>"), std::string::npos);
    EXPECT_NE(html.find("<td width=\"25%\">RMS-Fehler:</td><td>n/a</td>"), std::string::npos);
    // These searches cover the whole page, not only the figures. A word containing "nan" or "inf"
    // in lower case, added to the page's fixed text, would fail here too.
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}

TEST(InspectionReport, ScannerReportGivesTheShareWithinTheTolerance)
{
    // A tolerance of 0.05 matches none of the band limits. That does not matter here, because the
    // scanner report has no band lines and prints the tolerance itself with five decimals.
    ReportFigures f = ElevenBands();
    f.tolerance = 0.05f;
    const std::vector<std::string> lines = ScannerReportLines(f, 3, 8);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "********** INSPECTION REPORT ***********\n");
    EXPECT_EQ(lines[4], "RMS error (120 values): 0.31623\n");
    // 3 of 8 points are 37.50 percent. The band counts and the total of 125 in the figures play no
    // part in this share.
    EXPECT_EQ(lines[5], "37.50 percent of points within 0.05000 mm\n");
}

TEST(InspectionReport, EncodesIso885915WithNumericReferencesOtherwise)
{
    struct Case {
        const char* what;
        std::string utf8;
        std::string bytes;
    };
    // ISO-8859-15 reuses some Latin-1 positions: byte A4 is the euro sign and BD the oe ligature.
    // U+00A4 and U+00BD must therefore become references, since their raw bytes would show as
    // other characters. In malformed UTF-8 each offending byte becomes its own U+FFFD, so the cut
    // sequence of two bytes gives two references.
    for (const Case& c : {
             Case{"ascii", "Scan 1.stl", "Scan 1.stl"},
             Case{"a umlaut", "\xC3\xA4", "\xE4"},
             Case{"sharp s", "\xC3\x9F", "\xDF"},
             Case{"euro", "\xE2\x82\xAC", "\xA4"},
             Case{"S caron", "\xC5\xA0", "\xA6"},
             Case{"oe ligature", "\xC5\x93", "\xBD"},
             Case{"one half, not in ISO-8859-15", "\xC2\xBD", "&#189;"},
             Case{"currency sign, not in ISO-8859-15", "\xC2\xA4", "&#164;"},
             Case{"omega", "\xCE\xA9", "&#937;"},
             Case{"emoji", "\xF0\x9F\x98\x80", "&#128512;"},
             Case{"C1 control", "\xC2\x85", "&#133;"},
             Case{"stray byte",
                  "a\xFF"
                  "b",
                  "a&#65533;b"},
             Case{"cut sequence", "\xE2\x82", "&#65533;&#65533;"},
             Case{"overlong slash", "\xC0\xAF", "&#65533;&#65533;"},
         })
        EXPECT_EQ(EncodeIso885915(c.utf8), c.bytes) << c.what;
}

TEST(InspectionReport, EscapesMarkupAndEndsLinesWithCrLf)
{
    // The name has to be escaped before it is encoded. In the other order the ampersand of a
    // reference such as "&#937;" would itself be escaped and the page would show the digits.
    EXPECT_EQ(HtmlEscape("<b>&\"x'"), "&lt;b&gt;&amp;&quot;x&#39;");
    // The line end after "b" is CR LF already and must stay as it is. Turning every LF into CR LF
    // blindly would make it CR CR LF.
    EXPECT_EQ(WithCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

// ---- the HTML page, parsed ---------------------------------------------------------------

struct Tag {
    // Lower case and without the slash, so an opening tag and its closing tag compare equal
    // however the page writes them.
    std::string name;
    bool closing = false;
    std::string text;   // the whole tag
};

// A plain scan from each '<' to the next '>', with the text between tags skipped. It relies on
// escaped content: a raw '<' in a data set name would be taken for a tag, which the balance check
// can then notice. A '>' inside an attribute value would end the tag early.
std::vector<Tag> Tags(const std::string& html)
{
    std::vector<Tag> tags;
    size_t i = 0;
    while ((i = html.find('<', i)) != std::string::npos) {
        const size_t end = html.find('>', i);
        if (end == std::string::npos)
            break;
        Tag t;
        t.text = html.substr(i, end - i + 1);
        size_t k = i + 1;
        if (html[k] == '/') {
            t.closing = true;
            ++k;
        }
        // The casts to unsigned char are needed because the page holds UTF-8, and the ctype
        // functions are undefined for negative char values.
        while (k < end && !std::isspace(static_cast<unsigned char>(html[k])) && html[k] != '>')
            t.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[k++]))));
        tags.push_back(t);
        i = end + 1;
    }
    return tags;
}

// Every element but the void ones closes in the order it opened.
bool Balanced(const std::vector<Tag>& tags, std::string& why)
{
    // Elements without a closing tag must be listed here in lower case, as Tags delivers them. The
    // doctype counts as one because it also starts with '<'. Any other such element added to the
    // page would be reported as unclosed or make a later closing tag look unexpected.
    static const std::set<std::string> kVoid = {"!doctype", "meta", "img", "hr", "br"};
    std::vector<std::string> open;
    for (const Tag& t : tags) {
        if (kVoid.count(t.name))
            continue;
        if (!t.closing) {
            open.push_back(t.name);
            continue;
        }
        // This catches both a closing tag with nothing open and crossed elements. In "<b><i></b>"
        // the stack ends in "i" when "</b>" arrives, so that tag is the one reported.
        if (open.empty() || open.back() != t.name) {
            why = "unexpected " + t.text;
            return false;
        }
        open.pop_back();
    }
    if (!open.empty())
        why = "unclosed <" + open.back() + ">";
    return open.empty();
}

// Returns the values in document order, at most one per tag. Tags lacking the attribute add
// nothing, so a position in the result is not a position among the elements.
std::vector<std::string> Attributes(const std::vector<Tag>& tags, const std::string& element, const std::string& attr)
{
    std::vector<std::string> values;
    const std::regex re(attr + "=\"([^\"]*)\"");
    for (const Tag& t : tags) {
        std::smatch m;
        if (t.name == element && !t.closing && std::regex_search(t.text, m, re))
            values.push_back(m[1]);
    }
    return values;
}

TEST(InspectionReport, HtmlPageParsesWithEscapedNameBandsAndLinksToTheFilesWritten)
{
    ReportFigures f = ElevenBands();
    // Markup, two characters that ISO-8859-15 has as single bytes and one it lacks, so one name
    // passes through the escaping and both branches of the encoding.
    f.name = "<b>& J\xC3\xA4ger \xE2\x82\xAC \xCE\xA9";
    ReportPage page;
    page.date = "Freitag, 01. Januar 2027";
    page.time = "11:05 Uhr";
    page.imageWidth = 600;
    page.imageHeight = 450;
    const std::string html = InspectionReportHtml(f, page);
    // Structure is checked on the UTF-8 page, while bytes holds what the encoding and line end
    // steps make of it.
    const std::string bytes = WithCrLf(EncodeIso885915(html));

    // Lines end in CR LF only.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // The test for i > 0 keeps the look back inside the string when the page starts with
            // LF. The assertion ends the test at the first bare LF instead of reporting each one.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    // With a start position of 0, rfind can match only at the very beginning, so nothing may
    // precede the doctype.
    EXPECT_EQ(bytes.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n", 0), 0u);

    const std::vector<Tag> tags = Tags(html);
    std::string why;
    EXPECT_TRUE(Balanced(tags, why)) << why;
    EXPECT_EQ(Attributes(tags, "meta", "content"),
              (std::vector<std::string>{"text/html; charset=ISO-8859-15", "Norwick"}));

    // The name escaped wherever it stands, its letters as ISO-8859-15 bytes.
    const std::string escaped = "&lt;b&gt;&amp; J\xE4ger \xA4 &#937;";
    EXPECT_NE(bytes.find("<title>Report " + escaped + "</title>"), std::string::npos);
    EXPECT_NE(bytes.find("<td width=\"25%\">Datensatz:</td><td>" + escaped + ".stl</td>"), std::string::npos);
    EXPECT_NE(bytes.find("<td width=\"25%\">Bezeichnung:</td><td>" + escaped + "</td>"), std::string::npos);
    // This also rules out a "<b>" in the page's own markup, not just one coming from the name.
    EXPECT_EQ(bytes.find("<b>"), std::string::npos);
    EXPECT_NE(bytes.find('\xE4'), std::string::npos);
    EXPECT_NE(bytes.find('\xA4'), std::string::npos);

    // The links name the files the report writes, in their case.
    const std::vector<std::string> images = Attributes(tags, "img", "src");
    EXPECT_EQ(images, (std::vector<std::string>{kReportLogoFile, kReportImageFile}));
    // The logo stands first with 229 x 100. The 600 x 450 picture is shown at 800 x 600, which
    // keeps its 4:3 ratio.
    EXPECT_EQ(Attributes(tags, "img", "height"), (std::vector<std::string>{"100", "600"}));
    EXPECT_EQ(Attributes(tags, "img", "width"), (std::vector<std::string>{"229", "800"}));

    for (const char* row :
         {"<td width=\"25%\">Datum:</td><td>Freitag, 01. Januar 2027</td>",
          "<td width=\"25%\">Uhrzeit:</td><td>11:05 Uhr</td>", "<td width=\"25%\">Bearbeiter:</td><td>Norwick</td>",
          "<td width=\"25%\">Anmerkung:</td><td>Testfall</td>", "<td width=\"25%\">Messwerte:</td><td>120</td>",
          "<td width=\"25%\">Wertebereich:</td><td>-1.20000 bis +0.91234 mm</td>",
          "<td width=\"25%\">Durchschnitt:</td><td>0.25000 mm</td>",
          "<td width=\"25%\">RMS-Fehler:</td><td>0.31623</td>"})
        EXPECT_NE(html.find(row), std::string::npos) << row;

    // One row per band and one without value: label, share, swatch.
    const std::regex bandRow(
        "<tr><td width=\"60%\">([^<]*)</td><td width=\"20%\">([^<]*)</td><td "
        "style=\"background: (rgb\\([^)]*\\))\">&nbsp;</td></tr>");
    // A row whose markup departs from the pattern is not an error by itself; it is simply not
    // collected. The comparison of the full list then fails because a row is missing.
    std::vector<std::vector<std::string>> rows;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), bandRow); it != std::sregex_iterator(); ++it)
        rows.push_back({(*it)[1], (*it)[2], (*it)[3]});
    // Colour components are scaled by 255 and cut off, not rounded: 0.45 gives 114.75 and prints
    // as 114, 1/3 gives 85. The grey of the last row does not come from the figures' colours,
    // which cover only the eleven bands.
    const std::vector<std::vector<std::string>> expected = {
        {"Mehr als 1.0000 mm:", "0.80%", "rgb(114, 0, 0)"},
        {"0.8000 bis 1.0000 mm:", "1.60%", "rgb(255, 0, 0)"},
        {"0.6000 bis 0.8000 mm:", "2.40%", "rgb(255, 85, 0)"},
        {"0.4000 bis 0.6000 mm:", "3.20%", "rgb(255, 170, 0)"},
        {"0.2000 bis 0.4000 mm:", "4.00%", "rgb(255, 255, 0)"},
        {"-0.2000 bis 0.2000 mm:", "40.00%", "rgb(0, 255, 0)"},
        {"-0.2000 bis -0.4000 mm:", "4.80%", "rgb(0, 255, 255)"},
        {"-0.4000 bis -0.6000 mm:", "5.60%", "rgb(0, 170, 255)"},
        {"-0.6000 bis -0.8000 mm:", "6.40%", "rgb(0, 85, 255)"},
        {"-0.8000 bis -1.0000 mm:", "7.20%", "rgb(0, 0, 255)"},
        {"Weniger als -1.0000 mm:", "4.00%", "rgb(0, 0, 114)"},
        {"Ohne Abstandswert:", "20.00%", "rgb(192, 192, 192)"},
    };
    EXPECT_EQ(rows, expected);
}

// ---- folders and files -----------------------------------------------------------------

class ReportFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and the process id keep tests running at the same time apart. The removal
        // before creating clears what an aborted run with the same id may have left.
        root = fs::temp_directory_path() /
               ("orvena_reports_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Two reports in one second no longer share a folder: the second gets
// "-2", the third "-3"; a file of the next name is stepped over.
TEST_F(ReportFolderTest, StampFolderIsCreatedExclusivelyWithNumberedNames)
{
    // Neither "data" nor the folder below it exists yet, so the first call must create the parents
    // as well.
    const fs::path reports = root / "data" / kReportsFolder;
    std::error_code error;
    std::vector<fs::path> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(CreateStampFolder(reports, "20270101-110500", error));
        // From the second pass on the plain name is taken. Such a collision must not remain in the
        // error code, since the caller reads it as failure.
        EXPECT_FALSE(error) << error.message();
    }
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next call, which tries "-4" and has to move on to "-5".
    std::ofstream(reports / "20270101-110500-4") << "in the way";
    made.push_back(CreateStampFolder(reports, "20270101-110500", error));
    const std::vector<fs::path> expected = {reports / "20270101-110500", reports / "20270101-110500-2",
                                            reports / "20270101-110500-3", reports / "20270101-110500-5"};
    EXPECT_EQ(made, expected);
    for (const fs::path& p : made)
        EXPECT_TRUE(fs::is_directory(p)) << p;
}

TEST_F(ReportFolderTest, FolderThatCannotBeMadeGivesAnEmptyPathWithTheError)
{
    // With a file in the parent's place no numbered name can succeed. The search must stop with
    // the error and not go on counting as it does for a taken name.
    std::ofstream(root / kReportsFolder) << "a file, not a folder";
    std::error_code error;
    EXPECT_TRUE(CreateStampFolder(root / kReportsFolder, "20270101-110500", error).empty());
    EXPECT_TRUE(error);
}

TEST_F(ReportFolderTest, NewFileWritesTheBytesOrReportsFailure)
{
    // The explicit length of 6 keeps the zero byte and the "b" behind it; without it the string
    // would end after four bytes.
    const std::string bytes = std::string("a\r\n\xE4\0b", 6);
    ASSERT_TRUE(WriteNewFile(root / "Report.html", bytes));
    std::ifstream in(root / "Report.html", std::ios::binary);
    const std::string back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(back, bytes);
    // The writer does not create missing folders, and a path that is itself a folder is refused as
    // well.
    EXPECT_FALSE(WriteNewFile(root / "missing" / "Report.html", bytes));
    EXPECT_FALSE(WriteNewFile(root, bytes));
}

TEST(InspectionReport, StampAndClockTextsHaveTheirForms)
{
    const std::time_t when = 1798801500;
    // Only the form is checked, eight digits, a dash and six digits, so the result does not hang
    // on the time zone of the machine.
    EXPECT_TRUE(std::regex_match(ReportStamp(when), std::regex("[0-9]{8}-[0-9]{6}")));
    // The stamp must resolve single seconds; reports made within the same second are told apart by
    // the folder's number.
    EXPECT_NE(ReportStamp(when), ReportStamp(when + 1));
    EXPECT_TRUE(std::regex_match(ReportTimeText(when), std::regex("[0-9]{2}:[0-9]{2} Uhr")));
    EXPECT_FALSE(ReportDateText(when).empty());
}

TEST(InspectionReport, LogoIsAFullPictureOfItsSize)
{
    const std::vector<uint8_t> logo = ReportLogoRows();
    // Three bytes per pixel without padding at the row ends.
    ASSERT_EQ(logo.size(), static_cast<size_t>(3 * kReportLogoWidth * kReportLogoHeight));
    // Neither blank nor one colour.
    const std::set<uint8_t> values(logo.begin(), logo.end());
    // A picture of one colour has at most three different byte values, one per channel. More than
    // three therefore proves at least two colours.
    EXPECT_GT(values.size(), 3u);
}

}   // namespace
