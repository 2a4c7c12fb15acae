#include "scanners/velkor/CRivIROImport.h"

#include <algorithm>
#include <charconv>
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
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : m_begin(text.data()), m_end(text.data() + text.size()) {}
    explicit NumberReader(std::istream& stream) : m_stream(&stream), m_buffer(ChunkBytes)
    {
        m_begin = m_end = m_buffer.data();
        Refill();
    }

    // False at the end of the text or when the next word is not a number.
    bool Next(int32_t& value)
    {
        for (;;) {
            while (m_begin < m_end && IsSpace(*m_begin))
                ++m_begin;
            if (m_begin < m_end || !Refill())
                break;
        }
        if (m_begin == m_end)
            return false;
        const char* stop = WordEnd();
        if (stop == m_end && m_stream) {
            // A refill moves the unread rest to the front of the buffer.
            while (Refill() && WordEnd() == m_end) {
            }
            stop = WordEnd();
        }
        if (m_overlong)
            return false;
        const char* first = m_begin;
        // "%d" takes an explicit plus sign; from_chars does not.
        if (*first == '+' && stop - first > 1 && first[1] != '-')
            ++first;
        const auto [ptr, ec] = std::from_chars(first, stop, value);
        m_begin = stop;
        return ec == std::errc{} && ptr == stop;
    }

private:
    const char* WordEnd() const
    {
        const char* p = m_begin;
        while (p < m_end && !IsSpace(*p))
            ++p;
        return p;
    }

    // Keeps the unread rest at the front of the buffer and appends the next
    // chunk of the stream; false when nothing more came (or a word fills the
    // whole buffer, which no 32-bit number does).
    bool Refill()
    {
        if (!m_stream || m_done)
            return false;
        const size_t rest = static_cast<size_t>(m_end - m_begin);
        if (rest == m_buffer.size()) {
            m_done = m_overlong = true;
            return false;
        }
        std::copy(m_begin, m_end, m_buffer.data());
        m_stream->read(m_buffer.data() + rest, static_cast<std::streamsize>(m_buffer.size() - rest));
        const size_t got = static_cast<size_t>(m_stream->gcount());
        if (got == 0)
            m_done = true;
        m_begin = m_buffer.data();
        m_end = m_begin + rest + got;
        return got > 0;
    }

    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    std::istream* m_stream = nullptr;
    std::vector<char> m_buffer;
    bool m_done = false;
    bool m_overlong = false;   // a word longer than the buffer
};

// One grid of the current settings from the reader into the cloud.
int ReadGridFrom(NumberReader& reader, CObjPtCloud& cloud, const CORVASettings::RivIROSettings& s)
{
    const float r = s.m_fResolution;
    // 64 bits: settings no dialog checks must not overflow the bounds.
    const int64_t height = s.m_nHeight, width = s.m_nWidth, bf = s.m_nBFilter;
    const int64_t firstRow = bf, endRow = height - bf, firstColumn = bf, endColumn = width - bf;
    CORVAPt point;
    for (int64_t i = 0; i < height; ++i) {
        const bool rowKept = i >= firstRow && i < endRow;
        const int32_t rowFlags = CRivIROImport::OverlapFlagsOf(static_cast<int>(i), 0, s) &
                                 (CRivIROImport::FirstRows | CRivIROImport::LastRows);
        point.x = -static_cast<float>(i) * r;
        for (int64_t j = 0; j < width; ++j) {
            int32_t v = 0;
            if (!reader.Next(v))
                return CRivIROImport::ReadFailed;
            if (v == 0 || !rowKept || j < firstColumn || j >= endColumn)
                continue;
            point.y = -static_cast<float>(j) * r;
            point.z = static_cast<float>(v) * r;
            point.tag = rowFlags | (CRivIROImport::OverlapFlagsOf(0, static_cast<int>(j), s) &
                                    (CRivIROImport::FirstColumns | CRivIROImport::LastColumns));
            cloud.m_vPoints.push_back(point);
        }
    }
    cloud.DeleteSearchGrids();
    cloud.ComputeBoundingBox();
    cloud.m_fAvgPointDistance = r;
    return CRivIROImport::ReadOk;
}

void ReserveForGrid(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.capacity() < static_cast<size_t>(CRivIROImport::ReservedPoints))
        cloud.m_vPoints.reserve(CRivIROImport::ReservedPoints);
}

}   // namespace

CRivIROImport::CRivIROImport() {}

CRivIROImport::~CRivIROImport() {}

int32_t CRivIROImport::OverlapFlagsOf(int i, int j, const CORVASettings::RivIROSettings& s)
{
    const int64_t bw = s.m_nBWidth;
    int32_t flags = 0;
    if (i <= bw)
        flags |= FirstRows;
    if (i >= int64_t{s.m_nHeight} - bw)
        flags |= LastRows;
    if (j <= bw)
        flags |= FirstColumns;
    if (j >= int64_t{s.m_nWidth} - bw)
        flags |= LastColumns;
    return flags;
}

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
    ReserveForGrid(cloud);
    if (ReadGrid(file, cloud) != ReadOk) {
        orvena::platform::Ui().Message(StrPrintf("Fehler beim Einlesen von %s\n", path.c_str()));
        return ReadFailed;
    }
    return ReadOk;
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
        ReserveForGrid(*cloud);
        if (ReadGrid(in, *cloud) != ReadOk) {
            orvena::platform::Ui().Message(StrPrintf("Fehler beim Einlesen von %s\n", path.string().c_str()));
            continue;
        }
        if (!m_pDoc)
            continue;
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetStatus("Imported");
    }
    host.SetDataPath(chosen.back().parent_path().string());
}
