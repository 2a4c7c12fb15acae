// Text point clouds: one point per line, in several dialects.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CORVAString.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "document/ObjectReadSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

// Upper bound on the points reserved up front, so that a huge file claims no more memory than this
// before its first line has been parsed; the vectors grow on their own beyond it.
constexpr size_t ReserveAhead = 100000;
// The shortest line that holds a point: "0 0 0\n".
constexpr uint64_t MinPointLineBytes = 6;

// The estimate is the number of shortest lines the file could hold, plus one so that it is never
// zero, capped at ReserveAhead: 600 bytes give 600 / 6 + 1 = 101 points, an empty file gives 1,
// and 599,994 bytes or more give 100,000.
size_t ReserveFor(uint64_t length)
{
    return static_cast<size_t>(std::min<uint64_t>(ReserveAhead, length / MinPointLineBytes + 1));
}

// Progress in thousandths, held at 1000. With a scale of 2000 the bar is full halfway through the
// file: position 300 of 1000 gives 600, position 500 and beyond give 1000. A zero length gives 0
// instead of a division by zero.
int Permille(uint64_t position, uint64_t length, int scale = 1000)
{
    if (length == 0)
        return 0;
    return static_cast<int>(std::min<uint64_t>(1000, position * static_cast<uint64_t>(scale) / length));
}

// Why the file is not a text cloud: UTF-16, or binary data (a zero byte, or
// more than a tenth of control or non-ASCII bytes in the first block); ""
// for text.
std::string BinaryReason(const InputFile& file)
{
    std::string reason = UTF16Reason(file);
    if (!reason.empty())
        return reason;
    unsigned char head[4096];
    // A file shorter than the block gives a smaller n, and the share of odd bytes below is taken
    // of n, not of the block size.
    const size_t n = file.ReadSomeAt(0, head, sizeof head);
    size_t odd = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = head[i];
        if (c == 0)
            return Reason("The file holds binary data, not text");
        // Control characters that IsSpace accepts count as text. Each byte of a non-ASCII UTF-8
        // letter is 0x80 or more and counts as odd, so a few accented letters in a header are
        // tolerated through the share tested below.
        if ((c < 0x20 && !IsSpace(static_cast<char>(c))) || c >= 0x7F)
            ++odd;
    }
    // Exactly a tenth still passes: of 100 bytes, 10 odd ones give 100 > 100, which is false, and
    // 11 give 110 > 100. An empty file gives 0 > 0 and passes as text; the callers then reject it
    // because it yields no point.
    return odd * 10 > n ? Reason("The file holds binary data, not text") : std::string();
}

// A line whose numbers are separated by commas or semicolons, as blanks. With
// semicolons as separators a comma is the decimal mark.
std::string_view SeparatorsAsBlanks(std::string_view line, std::string& scratch)
{
    // The choice is made afresh for each line, by a single semicolon anywhere in it: "1,5;2;3"
    // becomes "1.5 2 3", while "1,5,2" becomes "1 5 2".
    const bool semicolons = line.find(';') != std::string_view::npos;
    if (!semicolons && line.find(',') == std::string_view::npos)
        return line;
    // The caller keeps scratch across lines, so its storage is reused. The view returned below
    // points into it and holds only until the next call changes it; a line without separators is
    // returned as it came, uncopied.
    scratch.assign(line);
    for (char& c : scratch)
        if (c == ';')
            c = ' ';
        else if (c == ',')
            c = semicolons ? '.' : ' ';
    return scratch;
}

}   // namespace

// Reads lines of three to six numbers into a cloud with a normal for each point. The points gather
// in a local vector and reach the cloud only after the last line, so a file that fails on the way
// adds nothing to it.
int CORVAImportData::ReadCloudWithNormals(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    if (const std::string reason = BinaryReason(file); !reason.empty())
        return Fail(reason);
    return GuardedRead(
        [&]() -> int {
            SetStatus(FormatLoadingStatus(path, length));
            std::vector<CORVAPt> points;
            points.reserve(ReserveFor(length));
            std::string scratch;
            // The last normal read, kept across lines: a point line without a full normal takes
            // the one before it, or zeros if there was none yet.
            float normal[3] = {0.0f, 0.0f, 0.0f};
            size_t withNormal = 0;
            LineReader lines(file);
            std::string_view line;
            uint64_t lineCount = 0;
            while (lines.Next(line)) {
                // Every line counts, also the skipped ones, so that the number in an error message
                // is the line's place in the file, starting at 1.
                if (++lineCount % 200 == 0)
                    SetProgress(Permille(lines.Position(), length));
                float v[6];
                const int k = ScanF(SeparatorsAsBlanks(line, scratch), "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3],
                                    &v[4], &v[5]);
                // Fewer than three leading numbers means a header, a remark or an empty line,
                // which is passed over without an error.
                if (k < 3)
                    continue;
                // Only the k values that were read are tested; the rest of v is uninitialised.
                if (!AllFinite(v, static_cast<size_t>(k)))
                    return Fail(
                        Reason("Line %llu: a number is not finite", static_cast<unsigned long long>(lineCount)));
                // Only a complete triple replaces the normal. With four or five numbers the extra
                // ones are ignored and the point takes the previous normal.
                if (k == 6) {
                    std::copy(v + 3, v + 6, normal);
                    ++withNormal;
                }
                CORVAPt p = MakePoint(v[0], v[1], v[2]);
                p.nx = normal[0];
                p.ny = normal[1];
                p.nz = normal[2];
                points.push_back(p);
            }
            file.Close();
            // This must come before the has-normals test below, which would hold for an empty
            // list, as 0 equals 0.
            if (points.empty())
                return Fail(Reason("No point could be read from %s", path.c_str()));
            AppendCloudPoints(cloud, points);
            // The cloud counts as having normals only if every point line brought its own. After
            // "0 0 0 0 0 1" and "1 0 0" the second point bears the normal 0, 0, 1 as well, but
            // withNormal is 1 for 2 points, so the flag is 0.
            cloud.m_bHasNormals = withNormal == points.size() ? 1 : 0;
            cloud.ComputeBoundingBox();
            SetStatus("Ready");
            SetProgress(0);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadXYZCloud(const std::string& path, CObjPointCloud& cloud)
{
    // The points arrive through the callback only after the whole text has been parsed, so a file
    // rejected for its content leaves the cloud, its grids and its box alone.
    const int result = ReadXYZPoints(path, [&cloud](float x, float y, float z) { cloud.AddNewPoint(x, y, z); });
    if (result == ReadOk) {
        cloud.DeleteGrids();
        cloud.ComputeBoundingBox();
    }
    return result;
}

// Parses lines of at least three numbers and hands each point to addPoint, in file order, so that
// the caller chooses the container. The callback runs only when no line was rejected and at least
// one point was found.
int CORVAImportData::ReadXYZPoints(const std::string& path, const std::function<void(float, float, float)>& addPoint)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    if (const std::string reason = BinaryReason(file); !reason.empty())
        return Fail(reason);
    return GuardedRead(
        [&]() -> int {
            SetStatus(FormatLoadingStatus(path, length));
            std::vector<float> xyz;
            std::string scratch;
            LineReader lines(file);
            std::string_view line;
            uint64_t lineCount = 0;
            while (lines.Next(line)) {
                if (++lineCount % 200 == 0)
                    SetProgress(Permille(lines.Position(), length));
                float v[3];
                if (ScanF(SeparatorsAsBlanks(line, scratch), "%f %f %f", &v[0], &v[1], &v[2]) != 3)
                    continue;
                if (!AllFinite(v, 3))
                    return Fail(
                        Reason("Line %llu: a number is not finite", static_cast<unsigned long long>(lineCount)));
                // Coordinates lie flat, three floats to a point, so the size stays a multiple of
                // three, on which the loop that hands them out in steps of three relies.
                xyz.insert(xyz.end(), v, v + 3);
            }
            file.Close();
            if (xyz.empty())
                return Fail(Reason("No point could be read from %s", path.c_str()));
            for (size_t i = 0; i < xyz.size(); i += 3)
                addPoint(xyz[i], xyz[i + 1], xyz[i + 2]);
            SetStatus("Ready");
            SetProgress(0);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// Reads points with an optional integer tag. Unlike the two readers above, it makes no test for
// binary data and accepts a file without any point, which gives ReadOk and adds nothing.
int CORVAImportData::ReadTaggedCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    return GuardedRead(
        [&]() -> int {
            SetStatus(FormatLoadingStatus(path, length));
            std::vector<CORVAPt> points;
            points.reserve(ReserveFor(length));
            LineReader lines(file);
            std::string_view line;
            uint64_t lineCount = 0;
            while (lines.Next(line)) {
                ++lineCount;
                float v[3];
                int tag = 0;
                // A comma decides the dialect of the line, and is never a decimal mark here. "1,
                // 2, 3, 7" gives a point with tag 7, "1, 2, 3" is skipped because the tag is
                // missing, and "1 2 3" gives a point with tag 0.
                if (line.find(',') != std::string_view::npos) {
                    if (ScanF(line, "%f, %f, %f, %d", &v[0], &v[1], &v[2], &tag) != 4)
                        continue;
                } else if (ScanF(line, "%f %f %f", &v[0], &v[1], &v[2]) != 3) {
                    continue;
                }
                if (!AllFinite(v, 3))
                    return Fail(
                        Reason("Line %llu: a number is not finite", static_cast<unsigned long long>(lineCount)));
                points.push_back(MakePoint(v[0], v[1], v[2], tag));
                // Progress is tied to the points stored, not to the lines read, so skipped lines
                // do not move the bar.
                if (points.size() % 200 == 0)
                    SetProgress(Permille(lines.Position(), length));
            }
            file.Close();
            AppendCloudPointsAndBox(cloud, points);
            SetStatus("Ready");
            SetProgress(0);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadPointListCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    return GuardedRead(
        [&]() -> int {
            SetStatus(FormatLoadingStatus(path, length));
            LineReader lines(file);
            std::string_view line;
            bool found = false;
            // The opening line must match exactly once its carriage return is gone; leading blanks
            // or further text on it prevent the match. The loop tests found first, so the line
            // after the match is left for the loop below.
            while (!found && lines.Next(line))
                found = StripCarriageReturn(line) == "point [";
            if (!found)
                return Fail(Reason("No point list (\"point [\") in %s", path.c_str()));

            std::vector<CORVAPt> points;
            uint64_t lineCount = 0;
            while (lines.Next(line)) {
                float v[3];
                // The first line that does not start with three numbers, such as a closing
                // bracket, ends the list, and whatever follows is not read. The comma after the
                // numbers does not enter the count of 3, so it may be missing. An empty list still
                // gives ReadOk.
                if (ScanF(line, "%f %f %f ,", &v[0], &v[1], &v[2]) != 3)
                    break;
                if (!AllFinite(v, 3))
                    return Fail(Reason("A coordinate of the point list is not finite"));
                points.push_back(MakePoint(v[0], v[1], v[2]));
                if (++lineCount % 200 == 0)
                    SetProgress(Permille(lines.Position(), length, 2000));
            }
            file.Close();
            AppendCloudPointsAndBox(cloud, points);
            SetStatus("Ready");
            SetProgress(0);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

int CORVAImportData::ReadHTMLPointCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    return GuardedRead(
        [&]() -> int {
            std::vector<CORVAPt> points;
            LineReader lines(file);
            std::string_view line;
            while (lines.Next(line)) {
                float v[3];
                // The line must start with the paragraph tag, after any blanks, and all other
                // lines are skipped. The count covers only the three numbers, so the closing tag
                // does not decide whether the point is taken.
                if (ScanF(TrimLeft(line), "<p>%f %f %f</p>", &v[0], &v[1], &v[2]) != 3)
                    continue;
                if (!AllFinite(v, 3))
                    return Fail(Reason("A coordinate is not finite"));
                points.push_back(MakePoint(v[0], v[1], v[2]));
            }
            file.Close();
            AppendCloudPointsAndBox(cloud, points);
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- several clouds in one file ------------------------------------------------------------------

bool CORVAImportData::ReadCloudSegment(LineReader& lines, uint64_t length, const std::string& fileName,
                                       CObjPointCloud& cloud)
{
    // After the first point line the status is refreshed only every k lines.
    const uint64_t every = std::max<uint64_t>(1, length == 0 ? 1 : (length / 2000) % 2000);
    auto refresh = [&]() {
        SetStatus(StrPrintf("Loading %s - Loaded %lld of %lld Bytes", fileName.c_str(),
                            static_cast<long long>(lines.Position()), static_cast<long long>(length)));
        SetProgress(Permille(lines.Position(), length));
    };

    bool more = false;
    bool pointLineSeen = false;
    uint64_t sinceRefresh = 0;
    std::string_view line;
    while (lines.Next(line)) {
        line = StripCarriageReturn(line);
        if (!pointLineSeen) {
            refresh();
        } else if (++sinceRefresh == every) {
            refresh();
            sinceRefresh = 0;
        }
        // A line of at most two characters ends the segment with more still false, so the caller's
        // loop stops there too.
        if (line.size() <= 2)
            break;
        const size_t head = std::min<size_t>(3, line.size());
        // A digit among the first three characters marks a point line: "-1.5 0 2" is one, "Scan 7"
        // is not.
        const bool pointLine = std::any_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(head),
                                           [](char c) { return c >= '0' && c <= '9'; });
        if (pointLine) {
            pointLineSeen = true;
            float v[3];
            // A line that does not parse or holds a non-finite value is dropped on its own here,
            // where the readers above would fail on a non-finite value.
            if (ScanF(line, "%f %f %f", &v[0], &v[1], &v[2]) == 3 && AllFinite(v, 3))
                cloud.AddNewPoint(v[0], v[1], v[2]);
            continue;
        }
        // Text ahead of the first point line is this block's own header, of any number of lines.
        if (!pointLineSeen)
            continue;
        // A text line after the points: the next block's header.
        more = lines.Position() <= length && length - lines.Position() >= 2;
        // The next block's first header line has been consumed by now. The next call therefore
        // starts behind it, which does no harm since header lines are only skipped.
        break;
    }
    cloud.DeleteGrids();
    cloud.ComputeBoundingBox();
    SetStatus("Ready");
    SetProgress(0);
    return more;
}

void CORVAImportData::ImportMultiCloudObjects(const std::string& path, const std::string& baseName)
{
    ClearError();
    InputFile file;
    if (!file.Open(path)) {
        Fail(Reason("Cannot open %s", path.c_str()));
        return;
    }
    if (!m_pDoc) {
        Fail(Reason("There is no document to add the clouds to"));
        return;
    }
    orvena::platform::WaitCursor wait;
    const uint64_t length = file.Length();
    const std::string fileName = std::filesystem::path(path).filename().string();
    GuardedRead(
        [&]() -> int {
            LineReader lines(file);
            bool more = true;
            // The same LineReader serves all rounds, so each segment goes on where the last one
            // stopped.
            for (int i = 1; more; ++i) {
                auto cloud = std::make_unique<CObjPointCloud>(0, 1);
                more = ReadCloudSegment(lines, length, fileName, *cloud);
                // A file with a single cloud keeps the plain name. With two clouds, the first sees
                // more set and becomes name_1; the second sees more cleared, but i is 2, so it
                // becomes name_2. A segment without points still uses up its number.
                const std::string name = more || i > 1 ? StrPrintf("%s_%d", baseName.c_str(), i) : baseName;
                // Ownership is given up only once AddImported has accepted the cloud; an empty or
                // refused one is deleted at the end of the round.
                if (cloud->GetNumPoints() > 0 && AddImported(cloud.get(), name, false))
                    cloud.release();
            }
            return ReadOk;
        },
        [this](const std::string& reason) { return Fail(reason); });
}

// ---- import operations ---------------------------------------------------------------------------

void CORVAImportData::ImportCloudWithNormalsObject(const std::string& path, const std::string& name)
{
    // The lambda only fills the cloud it is given and returns the reader's result; the object
    // itself is ImportObject's business, here and in the three imports below.
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& cloud) { return ReadCloudWithNormals(path, cloud); });
}

void CORVAImportData::ImportTaggedCloudObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& cloud) { return ReadTaggedCloud(path, cloud); });
}

void CORVAImportData::ImportPointListCloudObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {.ready = ReadyAfter::Success},
                              [&](CObjPtCloud& cloud) { return ReadPointListCloud(path, cloud); });
}

void CORVAImportData::ImportHTMLPointCloudObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {}, [&](CObjPtCloud& cloud) { return ReadHTMLPointCloud(path, cloud); });
}
