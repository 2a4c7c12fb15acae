#include "scanners/velkor/CRivIROImport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "core/CORVAString.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

// Bytes taken from a stream at a time: large reads keep a big file at disk
// speed, and a grid never has to fit in memory as text.
constexpr size_t ChunkBytes = size_t{1} << 20;

CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

// White space as "%d" skips it.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal integers of a text, one after the other, read from memory or
// from a stream chunk by chunk. A number is an optional sign and digits
// ending at white space or at the end of the text; anything else (a word, a
// number glued to letters, a value outside 32 bits) is not a number.
//
// The buffer always ends at the end of a word: a chunk's last, perhaps cut,
// word waits behind m_end for the next chunk. So Next never meets a word cut
// in two, and the loop over the cells stays on plain pointers.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : m_begin(text.data()), m_end(text.data() + text.size()) {}
    explicit NumberReader(std::istream& stream) : m_stream(&stream), m_buffer(ChunkBytes)
    {
        m_begin = m_end = m_held = m_buffer.data();
        Refill();
    }

    // False at the end of the text or when the next word is not a number.
    bool Next(int32_t& value)
    {
        const char* p = m_begin;
        for (;;) {
            while (p < m_end && IsSpace(*p))
                ++p;
            if (p < m_end)
                break;
            m_begin = p;
            if (!Refill())
                return false;
            p = m_begin;
        }
        const bool negative = *p == '-';
        if (negative || *p == '+')
            ++p;
        const char* digits = p;
        uint64_t magnitude = 0;
        // Past 2^31 the value no longer fits; the digits are still passed over.
        constexpr uint64_t Limit = uint64_t{1} << 31;
        while (p < m_end && static_cast<unsigned char>(*p - '0') < 10) {
            if (magnitude <= Limit)
                magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == digits || magnitude > (negative ? Limit : Limit - 1) || (p < m_end && !IsSpace(*p)))
            return false;
        value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
        m_begin = p;
        return true;
    }

private:
    // Moves what is unread (blanks, and the word held back) to the front of
    // the buffer and appends the next chunk; m_end then stops after the
    // chunk's last white space, or at the end of the stream. False when
    // nothing new came, or when one word fills the whole buffer (no 32-bit
    // number is that long).
    bool Refill()
    {
        if (!m_stream || m_done)
            return false;
        const size_t rest = static_cast<size_t>(m_held - m_begin) + m_heldBytes;
        std::copy(m_begin, m_held + m_heldBytes, m_buffer.data());
        char* data = m_buffer.data();
        m_stream->read(data + rest, static_cast<std::streamsize>(m_buffer.size() - rest));
        const size_t got = static_cast<size_t>(m_stream->gcount());
        const size_t total = rest + got;
        m_begin = data;
        if (got == 0 || total < m_buffer.size()) {
            // The end of the stream: every word is whole.
            m_done = true;
            m_end = m_held = data + total;
            m_heldBytes = 0;
            return total > 0;
        }
        size_t cut = total;
        while (cut > 0 && !IsSpace(data[cut - 1]))
            --cut;
        if (cut == 0) {
            m_done = true;
            m_end = m_held = data;
            m_heldBytes = 0;
            return false;
        }
        m_end = m_held = data + cut;
        m_heldBytes = total - cut;
        return true;
    }

    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    // The word held back behind m_end, m_heldBytes long.
    const char* m_held = nullptr;
    size_t m_heldBytes = 0;
    std::istream* m_stream = nullptr;
    std::vector<char> m_buffer;
    bool m_done = false;
};

// Reads `count` numbers and drops them; false when one is missing.
bool SkipNumbers(NumberReader& reader, int64_t count)
{
    int32_t v = 0;
    for (int64_t k = 0; k < count; ++k)
        if (!reader.Next(v))
            return false;
    return true;
}

// The smaller and the larger of f(lo) and f(hi).
template <class F>
void Extent(int64_t lo, int64_t hi, F f, float& min, float& max)
{
    const float a = f(lo), b = f(hi);
    min = std::min(a, b);
    max = std::max(a, b);
}

int ReadGridFrom(NumberReader& reader, CObjPtCloud& cloud, const CORVASettings::RivIROSettings& s)
{
    const float r = s.m_fResolution;
    // 64 bits: settings no dialog checks must not overflow the bounds.
    const int64_t height = s.m_nHeight, width = s.m_nWidth, bf = s.m_nBFilter, bw = s.m_nBWidth;
    const int64_t firstRow = bf, endRow = height - bf;
    // The kept columns [first, end) within the row.
    const int64_t firstColumn = std::clamp<int64_t>(bf, 0, std::max<int64_t>(width, 0));
    const int64_t endColumn = std::clamp<int64_t>(width - bf, firstColumn, std::max<int64_t>(width, 0));
    const int64_t lastColumnsFrom = width - bw;
    auto toX = [r](int64_t i) { return -static_cast<float>(i) * r; };
    auto toZ = [r](int64_t v) { return static_cast<float>(v) * r; };
    // The extent of the new points in cells and heights: the box then needs
    // no second pass over the cloud when it was empty (the usual case).
    const bool wasEmpty = cloud.m_vPoints.empty();
    // Appending may move the points: no cached grid may keep pointers to
    // them, even when the read fails half way.
    cloud.DeleteSearchGrids();
    int64_t rowMin = INT64_MAX, rowMax = INT64_MIN;
    float yMin = 0.0f, yMax = 0.0f;
    int32_t vMin = INT32_MAX, vMax = INT32_MIN;
    std::vector<CORVAPt>& points = cloud.m_vPoints;
    for (int64_t i = 0; i < height; ++i) {
        if (i < firstRow || i >= endRow) {
            if (!SkipNumbers(reader, width))
                return CRivIROImport::ReadFailed;
            continue;
        }
        const int32_t rowFlags = (i <= bw ? CRivIROImport::FirstRows : 0) |
                                 (i >= height - bw ? CRivIROImport::LastRows : 0);
        const float x = toX(i);
        if (!SkipNumbers(reader, firstColumn))
            return CRivIROImport::ReadFailed;
        const size_t before = points.size();
        for (int64_t j = firstColumn; j < endColumn; ++j) {
            int32_t v = 0;
            if (!reader.Next(v))
                return CRivIROImport::ReadFailed;
            if (v == 0)
                continue;
            CORVAPt& point = points.emplace_back();
            point.x = x;
            point.y = toX(j);
            point.z = toZ(v);
            point.tag = rowFlags | (j <= bw ? CRivIROImport::FirstColumns : 0) |
                        (j >= lastColumnsFrom ? CRivIROImport::LastColumns : 0);
            vMin = std::min(vMin, v);
            vMax = std::max(vMax, v);
        }
        if (points.size() != before) {
            if (rowMin > rowMax)
                yMin = yMax = points[before].y;
            // A row's points run by column: its first and last hold its column extent.
            rowMin = std::min(rowMin, i);
            rowMax = std::max(rowMax, i);
            yMin = std::min({yMin, points[before].y, points.back().y});
            yMax = std::max({yMax, points[before].y, points.back().y});
        }
        if (!SkipNumbers(reader, width - endColumn))
            return CRivIROImport::ReadFailed;
    }
    if (!wasEmpty || rowMin > rowMax) {
        cloud.ComputeBoundingBox();
    } else {
        float box[6];
        Extent(rowMin, rowMax, toX, box[0], box[1]);
        box[2] = yMin;
        box[3] = yMax;
        Extent(vMin, vMax, toZ, box[4], box[5]);
        cloud.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    }
    cloud.m_fAvgPointDistance = r;
    return CRivIROImport::ReadOk;
}

// At least room for 100000 points; for a file of known size room for every
// point its grid can give, so that the storage never grows while reading. A
// file of n bytes holds at most n / 2 + 1 numbers, which bounds what hostile
// settings could ask for; past MaxReservedPoints the storage grows as the
// points come.
void ReserveForGrid(CObjPtCloud& cloud, const CORVASettings::RivIROSettings& s, uintmax_t fileBytes)
{
    const int64_t rows = std::max<int64_t>(0, int64_t{s.m_nHeight} - 2 * int64_t{s.m_nBFilter});
    const int64_t columns = std::max<int64_t>(0, int64_t{s.m_nWidth} - 2 * int64_t{s.m_nBFilter});
    const uint64_t cells = static_cast<uint64_t>(std::min<int64_t>(rows, 1 << 30)) *
                           static_cast<uint64_t>(std::min<int64_t>(columns, 1 << 30));
    constexpr uint64_t MaxReservedPoints = uint64_t{1} << 24;
    const uint64_t wanted = std::max<uint64_t>(CRivIROImport::ReservedPoints,
                                               std::min({cells, uint64_t{fileBytes} / 2 + 1, MaxReservedPoints}));
    if (cloud.m_vPoints.capacity() < cloud.m_vPoints.size() + wanted)
        cloud.m_vPoints.reserve(cloud.m_vPoints.size() + static_cast<size_t>(wanted));
}

uintmax_t FileBytes(const std::filesystem::path& path)
{
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(path, ec);
    return ec ? 0 : bytes;
}

// An opened raw file into the cloud, with the message when its grid cannot be read.
int ReadOpenedFile(CRivIROImport& reader, std::ifstream& file, const std::string& path, CObjPtCloud& cloud,
                   const CORVASettings::RivIROSettings& settings)
{
    ReserveForGrid(cloud, settings, FileBytes(path));
    if (reader.ReadGrid(file, cloud) != CRivIROImport::ReadOk) {
        orvena::platform::Ui().Message(StrPrintf("Fehler beim Einlesen von %s\n", path.c_str()));
        return CRivIROImport::ReadFailed;
    }
    return CRivIROImport::ReadOk;
}

}   // namespace

CRivIROImport::CRivIROImport() {}

CRivIROImport::~CRivIROImport() {}

int CRivIROImport::ReadGrid(std::istream& stream, CObjPtCloud& cloud)
{
    NumberReader reader(stream);
    return ReadGridFrom(reader, cloud, AppOf(*this).m_Settings.m_RivIRO);
}

int CRivIROImport::ReadGridText(std::string_view text, CObjPtCloud& cloud)
{
    NumberReader reader(text);
    return ReadGridFrom(reader, cloud, AppOf(*this).m_Settings.m_RivIRO);
}

int CRivIROImport::ReadRawData(const std::string& path, CObjPtCloud& cloud)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ReadFailed;
    return ReadOpenedFile(*this, file, path, cloud, AppOf(*this).m_Settings.m_RivIRO);
}

void CRivIROImport::ImportRawData()
{
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Velkor Rohdaten";
    request.folder = host.GetDataPath();
    request.filters = {{"Velkor-Rohdaten (*.dat)", "*.dat"}, {"Alle Dateien (*.*)", "*.*"}};
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    for (const std::filesystem::path& path : chosen) {
        // The name drops the last four characters, the ".dat" of a raw file.
        const std::string file = path.filename().string();
        const std::string name = file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        auto cloud = std::make_unique<CObjPtCloud>();
        if (ReadOpenedFile(*this, in, path.string(), *cloud, AppOf(*this).m_Settings.m_RivIRO) != ReadOk || !m_pDoc)
            continue;
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetStatus("Imported");
    }
    host.SetDataPath(chosen.back().parent_path().string());
}
