/*
 * Turns the figures of a comparison into plain text lines or an HTML page, and provides what is
 * needed to store them: stamps, a fresh folder, character encoding, line ends, file writing and
 * logo pixels. Both report forms go through the same helpers for means, shares and band limits, so
 * their numbers agree. The functions share no state; text passes from one to the next by value.
 * The page text has to go through EncodeIso885915 before it is written, since its header declares
 * that charset.
 */
#include "analysis/compare/InspectionReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>

namespace orvena::analysis {
namespace {

// The attribute lets the compiler check the arguments against the format string, which plain
// variadic functions do not offer.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf only measures the length and uses up its argument list, so it works on a
    // copy and the second call gets the untouched original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative result means a formatting error and gives an empty string, as does an empty
    // output.
    std::string out(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    // The size passed is one more than the string's length because vsnprintf also writes the
    // closing zero, which lands on the string's own terminator.
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

int BandCount(const ReportFigures& f) { return static_cast<int>(f.bandCounts.size()); }

float Limit(const ReportFigures& f, int k)
{
    // An index outside the limits gives 0 instead of an invalid read, so a report with too few
    // limits still gets its lines.
    return k >= 0 && k < static_cast<int>(f.limits.size()) ? f.limits[static_cast<size_t>(k)] : 0.0f;
}

// The two limits of an inner band, the one nearer to 0 first; the tolerance
// band shows -T and T.
void InnerBandLimits(const ReportFigures& f, int i, float& first, float& second)
{
    // With n bands the limits used are 0 to n - 2, and band i lies between limits i - 1 and i.
    // Take 7 bands with limits 0.3, 0.2, 0.1, -0.1, -0.2, -0.3: band 1 gives 0.2 and 0.3, band 3
    // is the tolerance band, and band 5 gives -0.2 and -0.3.
    const int n = BandCount(f);
    if (i == n / 2) {
        first = -f.tolerance;
        second = f.tolerance;
    } else if (i < n / 2) {
        first = Limit(f, i);
        second = Limit(f, i - 1);
    } else {
        first = Limit(f, i - 1);
        second = Limit(f, i);
    }
}

std::vector<std::string> StatisticsLines(const ReportFigures& f)
{
    // Mean and RMS divide by valueCount, while the shares in the band lines refer to total, so the
    // two groups of figures can rest on different numbers of points.
    return {"********** INSPECTION REPORT ***********\n", Format("Maximum positive distance: %.5f\n", f.maxPositive),
            Format("Maximum negative distance: %.5f\n", f.maxNegative),
            Format("Average distance (%d values): %s\n", f.valueCount, MeanText(f.sumAbs, f.valueCount).c_str()),
            Format("RMS error (%d values): %s\n", f.valueCount, RmsText(f.sumSquares, f.valueCount).c_str())};
}

// Expects 0 to 1 and cuts off the fraction: 0.5 becomes 127, and only a full 1.0 reaches 255.
int Channel(float c) { return static_cast<int>(c * 255.0f); }

std::string Swatch(const ReportFigures& f, int band)
{
    // Colours lie three floats per band. A band whose triple is missing or incomplete is shown in
    // black.
    const size_t b = static_cast<size_t>(band) * 3;
    if (b + 2 >= f.colors.size())
        return "rgb(0, 0, 0)";
    return Format("rgb(%d, %d, %d)", Channel(f.colors[b]), Channel(f.colors[b + 1]), Channel(f.colors[b + 2]));
}

void AppendCodePoint(std::string& out, uint32_t cp)
{
    // ISO-8859-15 differs from Latin-1 in eight places.
    struct Swap {
        uint32_t codePoint;
        unsigned char byte;
    };
    static constexpr Swap kLatin9[] = {{0x20AC, 0xA4}, {0x0160, 0xA6}, {0x0161, 0xA8}, {0x017D, 0xB4},
                                       {0x017E, 0xB8}, {0x0152, 0xBC}, {0x0153, 0xBD}, {0x0178, 0xBE}};
    // These code points are looked up first because they lie above 0xFF and would otherwise end up
    // as numeric references.
    for (const Swap& s : kLatin9)
        if (s.codePoint == cp) {
            out.push_back(static_cast<char>(s.byte));
            return;
        }
    // These Latin-1 characters lost their byte to the table's entries. U+00A4, for instance,
    // cannot be written as 0xA4, which now means U+20AC, so it leaves as a decimal reference with
    // the number 164.
    const bool replacedByLatin9 = cp == 0xA4 || cp == 0xA6 || cp == 0xA8 || cp == 0xB4 || cp == 0xB8 || cp == 0xBC ||
                                  cp == 0xBD || cp == 0xBE;
    // The control range 0x80 to 0x9F is kept out of the direct bytes as well and falls through to
    // the numeric reference.
    if (cp < 0x100 && !replacedByLatin9 && !(cp >= 0x80 && cp < 0xA0)) {
        out.push_back(static_cast<char>(static_cast<unsigned char>(cp)));
        return;
    }
    out += "&#" + std::to_string(cp) + ";";
}

}   // namespace

std::string MeanText(double sum, int32_t count)
{
    // Avoids a division by zero. The HTML page compares against this exact text to decide whether
    // to append a unit, so both must change together.
    if (count == 0)
        return "n/a";
    return Format("%.5f", sum / static_cast<double>(count));
}

std::string RmsText(double sumSquares, int32_t count)
{
    if (count == 0)
        return "n/a";
    // fabs keeps the root from turning into NaN for a negative sum. A sum of 8 over 2 values gives
    // 2.00000.
    return Format("%.5f", std::sqrt(std::fabs(sumSquares) / static_cast<double>(count)));
}

std::string ShareText(int64_t part, int64_t whole)
{
    if (whole == 0)
        return "n/a";
    // Returns the bare number without a percent sign, which callers add in their own form: 1 of 8
    // gives 12.50. The casts come before the division, as an integer quotient would drop the
    // fraction.
    return Format("%.2f", static_cast<float>(part) / static_cast<float>(whole) * 100.0f);
}

std::vector<std::string> InspectionReportLines(const ReportFigures& f)
{
    std::vector<std::string> lines = StatisticsLines(f);
    const int n = BandCount(f);
    for (int i = 0; i < n; ++i) {
        const int32_t c = f.bandCounts[static_cast<size_t>(i)];
        const std::string p = ShareText(c, f.total);
        // The outer bands are open and have one limit each. The first test wins when there is just
        // one band, which is then reported as the upper one.
        if (i == 0) {
            lines.push_back(Format("%d points = %s percent greater than %.4f mm\n", c, p.c_str(), Limit(f, 0)));
        } else if (i == n - 1) {
            lines.push_back(Format("%d points = %s percent lesser than %.4f mm\n", c, p.c_str(), Limit(f, n - 2)));
        } else {
            float a = 0.0f;
            float b = 0.0f;
            InnerBandLimits(f, i, a, b);
            if (i == n / 2)
                lines.push_back(
                    Format("--> %d points = %s percent between %.4f and %.4f mm <--\n", c, p.c_str(), a, b));
            else
                lines.push_back(Format("%d points = %s percent between %.4f and %.4f mm\n", c, p.c_str(), a, b));
        }
    }
    // Points without a value are measured against the same total as the bands, so the shares add
    // up to about 100 if total counts both.
    lines.push_back(Format("%d points = %s percent without correspondence\n", f.undefined,
                           ShareText(f.undefined, f.total).c_str()));
    lines.push_back("********** END REPORT ***********\n");
    return lines;
}

std::vector<std::string> ScannerReportLines(const ReportFigures& f, int64_t within, int64_t total)
{
    std::vector<std::string> lines = StatisticsLines(f);
    // The share comes from the two arguments and not from the bands; only the tolerance printed
    // beside it is taken from the figures.
    lines.push_back(Format("%s percent of points within %.5f mm\n", ShareText(within, total).c_str(), f.tolerance));
    lines.push_back("********** END REPORT ***********\n");
    return lines;
}

std::string ReportDateText(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[128] = {};
    // Weekday and month names follow the process's current C locale for time, so the text's
    // language depends on that setting.
    std::strftime(buffer, sizeof buffer, "%A, %d. %B %Y", &local);
    return buffer;
}

std::string ReportTimeText(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, "%H:%M", &local);
    return Format("%s Uhr", buffer);
}

std::string ReportStamp(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64] = {};
    // Runs from year down to second with fixed widths, so stamps sort by time as text. Two calls
    // within one second give the same stamp, which CreateStampFolder resolves with a suffix.
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input means the ampersands of entities already written are not escaped
    // again. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string EncodeIso885915(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A length of 0 marks a byte that cannot start a sequence, such as a stray continuation
        // byte.
        int length = 0;
        uint32_t cp = 0;
        // The smallest code point that needs this many bytes. It serves to reject overlong forms:
        // C0 AF decodes to 0x2F, which is below 0x80.
        uint32_t minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            cp = c & 0x1Fu;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            cp = c & 0x0Fu;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            cp = c & 0x07u;
            minimum = 0x10000;
        }
        // A sequence cut off by the end of the text is invalid, and the loop below then reads no
        // byte beyond it.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
        // Each continuation byte adds six bits. For C3 BC the lead leaves 3, and 3 shifted by six
        // plus 0x3C gives 0xFC.
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char t = s[i + static_cast<size_t>(k)];
            if ((t & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (t & 0x3Fu);
        }
        // Surrogates and values above 0x10FFFF are not characters in UTF-8, even when their bytes
        // are well formed.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Not UTF-8: the byte stands for the replacement character.
            out += "&#65533;";
            // Steps over one byte only, so a valid character that begins right after a broken lead
            // byte is still decoded.
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is left alone, so running the text
        // through twice changes nothing more.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string InspectionReportHtml(const ReportFigures& f, const ReportPage& page)
{
    // Escaped once here and then used in the title and two table rows, so it must not be escaped
    // again there.
    const std::string name = HtmlEscape(f.name);
    std::string h;
    h += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
    h += "<html>\n<head>\n";
    h += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-15\">\n";
    h += "<meta name=\"author\" content=\"Norwick\">\n";
    h += "<title>Report " + name + "</title>\n";
    h += "</head>\n<body>\n";
    h += "<table align=\"center\" width=\"800\" border=\"0\" cellpadding=\"2\" cellspacing=\"2\">\n";
    // Header: logo, heading, an empty cell.
    h += "<tr><td>\n<table width=\"100%\" border=\"0\">\n<tr>\n";
    // This literal is a format string and doubles its percent signs; the literals appended
    // directly around it use single ones.
    h += Format("<td width=\"30%%\"><img src=\"%s\" width=\"229\" height=\"100\" alt=\"Logo\"></td>\n",
                kReportLogoFile);
    h += "<td align=\"center\"><h1 style=\"font-family: Arial; text-align: center\">Inspection-Report</h1></td>\n";
    h += "<td width=\"30%\"></td>\n";
    h += "</tr>\n</table>\n</td></tr>\n";
    h += "<tr><td><hr></td></tr>\n";
    // The figures: data set and statistics left, bands right.
    h += "<tr><td>\n<table width=\"100%\" border=\"1\" style=\"font-family: Arial\">\n<tr>\n";
    h += "<td width=\"50%\" valign=\"top\">\n<table width=\"100%\" style=\"font-size: smaller\">\n";
    // Inserts both texts as they stand, so a caller must escape anything that may contain markup
    // characters.
    const auto row = [&h](const std::string& label, const std::string& value) {
        h += "<tr><td width=\"25%\">" + label + "</td><td>" + value + "</td></tr>\n";
    };
    row("Datensatz:", name + ".stl");
    row("Bezeichnung:", name);
    row("Bearbeiter:", "Norwick");
    row("Datum:", HtmlEscape(page.date));
    row("Uhrzeit:", HtmlEscape(page.time));
    row("Anmerkung:", "Testfall");
    h += "<tr><td><hr></td><td><hr></td></tr>\n";
    row("Messwerte:", Format("%d", f.valueCount));
    row("Wertebereich:", Format("%.5f bis +%.5f mm", f.maxNegative, f.maxPositive));
    const std::string mean = MeanText(f.sumAbs, f.valueCount);
    row("Durchschnitt:", mean == "n/a" ? mean : mean + " mm");
    row("RMS-Fehler:", RmsText(f.sumSquares, f.valueCount));
    h += "</table>\n</td>\n";
    h += "<td width=\"50%\" valign=\"top\">\n<table width=\"100%\" style=\"font-size: smaller\">\n";
    const int n = BandCount(f);
    const auto bandRow = [&h](const std::string& label, const std::string& share, const std::string& colour) {
        h += "<tr><td width=\"60%\">" + label + "</td><td width=\"20%\">" + share +
             "</td><td style=\"background: " + colour + "\">&nbsp;</td></tr>\n";
    };
    // Chooses the label by the same three cases as the text report, so a change to the band layout
    // has to be made in both.
    for (int i = 0; i < n; ++i) {
        std::string label;
        if (i == 0) {
            label = Format("Mehr als %.4f mm:", Limit(f, 0));
        } else if (i == n - 1) {
            label = Format("Weniger als %.4f mm:", Limit(f, n - 2));
        } else {
            float a = 0.0f;
            float b = 0.0f;
            InnerBandLimits(f, i, a, b);
            label = Format("%.4f bis %.4f mm:", a, b);
        }
        const std::string share = ShareText(f.bandCounts[static_cast<size_t>(i)], f.total);
        bandRow(label, share == "n/a" ? share : share + "%", Swatch(f, i));
    }
    const std::string undefinedShare = ShareText(f.undefined, f.total);
    bandRow("Ohne Abstandswert:", undefinedShare == "n/a" ? undefinedShare : undefinedShare + "%",
            "rgb(192, 192, 192)");
    h += "</table>\n</td>\n</tr>\n</table>\n</td></tr>\n";
    // The snapshot, 800 pixels wide.
    const int shownHeight = page.imageWidth > 0 ? static_cast<int>(800LL * page.imageHeight / page.imageWidth) : 0;
    // The height keeps the snapshot's proportions: 1600 by 1200 pixels give 800 * 1200 / 1600 =
    // 600. The product is formed in 64 bits, and a width of 0 gives height 0 instead of a division
    // by zero.
    h += Format("<tr><td><img src=\"%s\" width=\"800\" height=\"%d\" alt=\"Snapshot\"></td></tr>\n", kReportImageFile,
                shownHeight);
    h += "</table>\n<br>\n<br>\n<div align=\"center\"></div>\n</body>\n</html>\n";
    return h;
}

std::filesystem::path CreateStampFolder(const std::filesystem::path& parent, const std::string& stamp,
                                        std::error_code& error)
{
    error.clear();
    // An already existing parent is no error here; missing levels above it are created as well.
    std::filesystem::create_directories(parent, error);
    if (error)
        return {};
    constexpr int kMaxSuffix = 1000;
    // The first try uses the bare stamp, the following ones append -2, -3 and so on up to -1000.
    for (int k = 1; k <= kMaxSuffix; ++k) {
        const std::filesystem::path folder = parent / (k == 1 ? stamp : stamp + "-" + std::to_string(k));
        // mkdir fails with EEXIST for anything of that name: the folder is ours alone.
        if (::mkdir(folder.c_str(), 0777) == 0)
            return folder;
        // Only a name already taken is worth another try. Other errors, such as missing rights,
        // would recur with each suffix, so they are reported at once.
        if (errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return {};
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes)
{
    bool ok = false;
    {
        // The inner block closes the stream before a failed file is removed. An existing file at
        // this path is emptied first.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the state is read brings out write errors that would otherwise show up
        // only on closing, for example on a full disk.
        out.flush();
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        // An error while removing is dropped on purpose of the result: the caller gets false
        // either way.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return ok;
}

std::vector<uint8_t> ReportLogoRows()
{
    // A white field with a blue bar along the bottom and a tooth crown drawn
    // as two lobes over a tapering root, in the program's blue.
    const int w = kReportLogoWidth;
    const int hgt = kReportLogoHeight;
    // Three bytes per pixel in the order blue, green, red, with no padding between rows.
    const int rowLength = 3 * w;
    std::vector<uint8_t> rows(static_cast<size_t>(rowLength) * static_cast<size_t>(hgt), 0xFF);
    const auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Row 0 is the bottom row.
        uint8_t* p = &rows[static_cast<size_t>(y) * static_cast<size_t>(rowLength) + static_cast<size_t>(3 * x)];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    for (int y = 0; y < hgt; ++y) {
        for (int x = 0; x < w; ++x) {
            if (y < 36) {
                put(x, y, 0x1F, 0x4E, 0x96);
                continue;
            }
            const double cx = 140.0;
            const double lobeY = 220.0;
            const double d1 = std::hypot(x - (cx - 38.0), y - lobeY);
            const double d2 = std::hypot(x - (cx + 38.0), y - lobeY);
            // Two circles of radius 52 around x 102 and 178 form the lobes; a block reaching 88 to
            // each side of x 140 joins them below, down to y 151.
            const bool crown = (d1 < 52.0 || d2 < 52.0) || (y > 150 && y < lobeY && std::abs(x - cx) < 88.0);
            // The half width grows linearly from 0 at y 60 to 70 at y 150, so at y 105 it is 35.
            const double halfRoot = 70.0 * (y - 60.0) / 90.0;
            const bool root = y >= 60 && y <= 150 && std::abs(x - cx) < halfRoot;
            // The tooth shape is tested first. The other branch draws two horizontal bars to its
            // right, the upper one ending at x 659 and the lower one at x 559.
            if (crown || root)
                put(x, y, 0x3A, 0x7B, 0xD5);
            else if (x >= 280 && x < 660 && ((y >= 170 && y < 200) || (y >= 120 && y < 140 && x < 560)))
                put(x, y, 0x1F, 0x4E, 0x96);
        }
    }
    return rows;
}

}   // namespace orvena::analysis
