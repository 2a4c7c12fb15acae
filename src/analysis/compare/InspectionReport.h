#pragma once
// The inspection reports of the compare tools, as text: the report lines for
// the output window and the log, and the HTML page with its folder, logo and
// encoding. Everything here is free of tool state; the tools gather a
// ReportFigures and hand it in.
//
// Figures that divide by a count of 0 (the mean and RMS without values, the
// shares without entries) print "n/a".
//
// The HTML page is written in ISO-8859-15, as its content type says: every
// inserted text is HTML-escaped first, and a character outside ISO-8859-15
// becomes a numeric character reference. Lines end in CR LF.
//
// Any thread; nothing here keeps state.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace orvena::analysis {

// What a report shows of one comparison. Limits and colours are the band
// tables of the banded scale (N - 1 descending limits, 3 x N colour floats
// in [0, 1]); counts, total and undefined its band histogram.
struct ReportFigures {
    std::string name;   // the first measured object's name
    float maxPositive = 0.0f;
    float maxNegative = 0.0f;
    double sumAbs = 0.0;
    double sumSquares = 0.0;
    int32_t valueCount = 0;   // (point, nominal element) pairs
    float tolerance = 0.0f;
    std::vector<float> limits;
    std::vector<float> colors;
    std::vector<int32_t> bandCounts;
    int32_t total = 0;       // entries of all distance lists
    int32_t undefined = 0;   // entries without a value
};

// The files of an HTML report folder and the names the page links.
inline constexpr const char* kReportImageFile = "Image.bmp";
inline constexpr const char* kReportLogoFile = "Logo.bmp";
inline constexpr const char* kReportPageFile = "Report.html";
inline constexpr const char* kReportsFolder = "Reports";

// "%.5f" of sum / count, or "n/a" for count 0.
std::string MeanText(double sum, int32_t count);
// "%.5f" of sqrt(|sumSquares| / count), or "n/a" for count 0.
std::string RmsText(double sumSquares, int32_t count);
// "%.2f" of part / whole x 100, or "n/a" for whole 0.
std::string ShareText(int64_t part, int64_t whole);

// The lines of the text report of the banded compare tool, each ending in "\n".
std::vector<std::string> InspectionReportLines(const ReportFigures& figures);
// The text report of the scanner-data tool: the statistics, then the share
// of `within` among `total` entries for the tolerance.
std::vector<std::string> ScannerReportLines(const ReportFigures& figures, int64_t within, int64_t total);

// The page's texts that come from the clock: the local date in a long form
// and the local time without seconds followed by " Uhr".
std::string ReportDateText(std::time_t when);
std::string ReportTimeText(std::time_t when);
// The report folder's stamp, the local time as "%Y%m%d-%H%M%S".
std::string ReportStamp(std::time_t when);

struct ReportPage {
    std::string date;
    std::string time;
    int imageWidth = 0;
    int imageHeight = 0;
};

// The HTML page, with "\n" line ends and its texts still in UTF-8.
std::string InspectionReportHtml(const ReportFigures& figures, const ReportPage& page);

// &, <, >, " and ' as character references.
std::string HtmlEscape(const std::string& text);
// UTF-8 into ISO-8859-15 bytes; characters outside it (and bytes that are
// not UTF-8) become numeric references "&#N;".
std::string EncodeIso885915(const std::string& utf8);
// Every "\n" as "\r\n" (a "\r\n" already there stays as it is).
std::string WithCrLf(const std::string& text);

// Creates `parent` (with its parents) and then a new folder `stamp` in it,
// exclusively: when that exists, "stamp-2", "stamp-3" ... The folder made,
// or an empty path with the error.
std::filesystem::path CreateStampFolder(const std::filesystem::path& parent, const std::string& stamp,
                                        std::error_code& error);

// Writes the bytes to a file created anew; false when it cannot be created
// or written completely (a partial file is removed).
bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes);

// The report logo: a 704 x 307 picture drawn by the program, as bitmap rows
// (bottom row first, blue-green-red, 3 x 704 bytes per row).
inline constexpr int kReportLogoWidth = 704;
inline constexpr int kReportLogoHeight = 307;
std::vector<uint8_t> ReportLogoRows();

}   // namespace orvena::analysis
