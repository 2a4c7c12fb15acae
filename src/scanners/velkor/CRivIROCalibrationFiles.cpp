/*
 * Turns one part of a calibration record into labelled text lines and back, and wraps both
 * directions in file access and dialogs. The two line tables drive formatting and parsing alike,
 * and FieldsOf supplies the arrays in matching order, so a table and its array list must be
 * changed together. Saving runs from the dialog to the formatted text to an atomic writer; loading
 * runs from the dialog through a size-limited read to the parser. The parser fills a copy and
 * assigns it to the record at the end, so a failure part-way leaves the caller's values alone.
 */
#include "scanners/velkor/CRivIROCalibrationFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/NumericLocale.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "platform/Services.h"

namespace orvena::scanners {

namespace {

// One line of a file kind: its label and how many numbers follow it.
struct CalField {
    const char* label;
    // Formatting and parsing both index the array up to this number, so it must not exceed the
    // array's length in the record.
    int count;
};

constexpr CalField XYLines[] = {
    {"TransX:", 3}, {"TransY:", 3}, {"Kamera Verschiebung:", 3}, {"Rotationsmatrix:", 9}, {"Ursprung:", 3},
};
constexpr CalField RotLines[] = {{"Rotationsmatrix:", 9}, {"Ursprung:", 3}};

// The record's arrays of a kind, in the order of its lines.
template <class Record>
auto FieldsOf(VelkorCalKind kind, Record& r) -> std::vector<decltype(&r.XTrans[0])>
{
    if (kind == VelkorCalKind::XY)
        return {r.XTrans, r.YTrans, r.CamTrans, r.Matrix, r.Origin};
    return {r.RotMatrix, r.RotOrigin};
}

std::vector<CalField> LinesOf(VelkorCalKind kind)
{
    if (kind == VelkorCalKind::XY)
        return {std::begin(XYLines), std::end(XYLines)};
    return {std::begin(RotLines), std::end(RotLines)};
}

// A file is a few hundred bytes; more than this is not a calibration file.
constexpr std::streamsize MaxFileBytes = 64 * 1024;

// The line feed is left out because lines are cut there already; the carriage return is in, so
// that Trim removes the rest of a CR LF end.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One number with a point or a comma as the decimal mark, nothing around it
// but blanks; finite.
bool ParseNumber(std::string_view text, float& value)
{
    text = Trim(text);
    std::string number(text);
    // from_chars knows only the point, whatever the locale, so 1,5 is read as 1.5. A text with two
    // marks, such as 1,234.5, becomes 1.234.5 and fails below because parsing stops at the second
    // point.
    std::replace(number.begin(), number.end(), ',', '.');
    const char* first = number.data();
    const char* last = first + number.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last || *first == '+')
        return false;
    float parsed = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, last, parsed);
    // from_chars stops quietly at the first character it cannot use and also accepts inf and nan,
    // hence the tests for the end and for a finite value.
    if (ec != std::errc{} || ptr != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// The numbers after the label, split at ", " (a comma and blanks): exactly
// `count` of them.
bool ParseNumbers(std::string_view text, int count, float* out)
{
    int n = 0;
    for (;;) {
        size_t split = std::string_view::npos;
        // A comma with a blank after it separates, any other comma is a decimal mark: 1,5, 2,5
        // gives 1,5 and 2,5. Comparing k + 1 with the size, not k with size - 1, keeps an empty
        // text from wrapping round.
        for (size_t k = 0; k + 1 < text.size(); ++k)
            if (text[k] == ',' && IsBlank(text[k + 1])) {
                split = k;
                break;
            }
        // Tested before the write, so with a count of 3 a fourth number is refused before out[3]
        // is touched.
        if (n == count)
            return false;
        if (!ParseNumber(text.substr(0, split), out[n++]))
            return false;
        if (split == std::string_view::npos)
            return n == count;
        // Just the comma goes; ParseNumber trims the blanks after it.
        text.remove_prefix(split + 1);
    }
}

}   // namespace

std::string FormatVelkorCalibration(VelkorCalKind kind, const VelkorCalibrationData& record)
{
    const auto fields = FieldsOf(kind, record);
    const std::vector<CalField> lines = LinesOf(kind);
    std::string text;
    for (size_t l = 0; l < lines.size(); ++l) {
        text += lines[l].label;
        for (int k = 0; k < lines[l].count; ++k) {
            text += k == 0 ? " " : ", ";
            // A decimal point in every locale, so that every installation reads the file.
            text += NumericLocale::FormatIn(NumericLocale::English, "%.5f", static_cast<double>(fields[l][k]));
        }
        text += '\n';
    }
    return text;
}

bool ParseVelkorCalibration(VelkorCalKind kind, std::string_view text, VelkorCalibrationData& record)
{
    // Starting from a copy keeps the other kind's arrays and flag when the whole record is
    // assigned back.
    VelkorCalibrationData parsed = record;
    const auto fields = FieldsOf(kind, parsed);
    const std::vector<CalField> lines = LinesOf(kind);
    size_t at = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        // Blank lines and leading blanks between the lines are passed over.
        std::string_view line;
        do {
            if (at >= text.size())
                return false;
            // Without a final line feed find gives npos, which min turns into the text's end; at
            // then lies one past it and the next round stops.
            const size_t end = std::min(text.find('\n', at), text.size());
            line = Trim(text.substr(at, end - at));
            at = end + 1;
        } while (line.empty());
        const std::string_view label = lines[l].label;
        if (line.substr(0, label.size()) != label)
            return false;
        if (!ParseNumbers(line.substr(label.size()), lines[l].count, fields[l]))
            return false;
    }
    if (kind == VelkorCalKind::XY)
        parsed.xyValid = 1;
    else
        parsed.rotValid = 1;
    record = parsed;
    return true;
}

bool WriteVelkorCalibrationFile(VelkorCalKind kind, const std::filesystem::path& path,
                                const VelkorCalibrationData& record)
{
    orvena::document::AtomicFileWriter writer;
    if (!writer.Open(path))
        return false;
    writer.AppendText(FormatVelkorCalibration(kind, record));
    return writer.Commit();
}

bool ReadVelkorCalibrationFile(VelkorCalKind kind, const std::filesystem::path& path, VelkorCalibrationData& record)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string text(static_cast<size_t>(MaxFileBytes), '\0');
    file.read(text.data(), MaxFileBytes);
    text.resize(static_cast<size_t>(file.gcount()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here, so
    // bad alone signals a read error and gcount has the real length.
    if (file.bad())
        return false;
    return ParseVelkorCalibration(kind, text, record);
}

namespace {

orvena::platform::FileDialogRequest CalibrationDialog(const char* title)
{
    orvena::platform::FileDialogRequest request;
    request.title = title;
    request.filters = {{"Velkor Kalibrationsdaten (*.cal)", "*.cal"}};
    request.defaultExtension = "cal";
    // SaveVelkorCalibration and LoadVelkorCalibration move this path after a success, so the next
    // dialog opens in the folder last used.
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.pathMustExist = true;
    return request;
}

}   // namespace

bool SelectVelkorCalibrationSaveFile(std::string& path)
{
    orvena::platform::FileDialogRequest request = CalibrationDialog("Kalibrationsparameter speichern");
    request.promptOverwrite = true;
    std::filesystem::path chosen;
    // An accepted dialog with an empty path counts as cancelled, and the caller's string stays as
    // it was.
    if (!orvena::platform::Ui().SaveFile(request, chosen) || chosen.empty())
        return false;
    path = chosen.string();
    return true;
}

bool SelectVelkorCalibrationLoadFile(std::string& path)
{
    const orvena::platform::FileDialogRequest request = CalibrationDialog("Kalibrationsparameter laden");
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return false;
    path = chosen.front().string();
    return true;
}

VelkorCalResult SaveVelkorCalibration(VelkorCalKind kind, const VelkorCalibrationData& record)
{
    std::string path;
    if (!SelectVelkorCalibrationSaveFile(path))
        return CalCancelled;
    if (!WriteVelkorCalibrationFile(kind, path, record)) {
        orvena::platform::Ui().Message("Fehler beim Speichern der Kalibrierungsparameter");
        return CalFailed;
    }
    orvena::document::GetFileHost().SetDataPath(std::filesystem::path(path).parent_path().string());
    return CalDone;
}

VelkorCalResult LoadVelkorCalibration(VelkorCalKind kind, VelkorCalibrationData& record)
{
    std::string path;
    if (!SelectVelkorCalibrationLoadFile(path))
        return CalCancelled;
    if (!ReadVelkorCalibrationFile(kind, path, record)) {
        orvena::platform::Ui().Message("Fehler beim Laden der Kalibrationsparameter");
        return CalFailed;
    }
    orvena::document::GetFileHost().SetDataPath(std::filesystem::path(path).parent_path().string());
    return CalDone;
}

}   // namespace orvena::scanners
