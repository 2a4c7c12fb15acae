#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <set>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/AnsiText.h"
#include "document/CCastIO.h"
#include "document/OrderBytes.h"
#include "document/OrderFiles.h"
#include "document/ZipKit.h"
#include "objects/document/CORVADoc.h"

using namespace orvena::document;

namespace {

// An index larger than this is no index of this program (a record is some
// hundred bytes; a laboratory saves a few thousand orders a year).
constexpr uint64_t MaxIndexBytes = uint64_t{256} << 20;

enum class ReadResult { Missing, Read };

// The index file whole, read through one descriptor opened on the name
// itself: a link, a FIFO or a folder there is refused like a file that is
// not there (`error` tells which), never followed or waited on.
ReadResult ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error = nullptr)
{
    bytes.clear();
    std::string text, reason;
    if (!ReadRegularFile(path, MaxIndexBytes, text, reason)) {
        if (error)
            *error = reason;
        return ReadResult::Missing;
    }
    bytes.assign(text.begin(), text.end());
    return ReadResult::Read;
}

// One record: `count` lengths, the state, the texts. A length of 0 or less
// is an empty text; false when the record is cut off.
bool ReadRecord(ByteCursor& in, int count, std::vector<std::string>& texts, int32_t& state)
{
    int32_t lengths[9] = {};
    for (int i = 0; i < count; ++i)
        if (!in.Int32(lengths[i]))
            return false;
    if (!in.Int32(state))
        return false;
    texts.assign(static_cast<size_t>(count), std::string());
    for (int i = 0; i < count; ++i) {
        if (lengths[i] <= 0)
            continue;
        std::string raw;
        if (!in.Text(lengths[i], raw))
            return false;
        texts[static_cast<size_t>(i)] = AnsiToUtf8(raw);
    }
    return true;
}

// Parses the records after `start`; `whole` tells whether they used every byte.
void ParseCurrent(const std::vector<uint8_t>& bytes, size_t start, CCastIO::OrderIndex& index, bool& whole)
{
    ByteCursor in(bytes, start);
    std::vector<std::string> t;
    int32_t state = 0;
    size_t end = start;
    while (in.Left() >= 4) {
        if (!ReadRecord(in, 9, t, state))
            break;
        end = in.Position();
        // Stored order: job id, patient, date, technician, save date, save
        // time, archive name, dentist, comment.
        index.jobIds.push_back(t[0]);
        index.patients.push_back(t[1]);
        index.dates.push_back(t[2]);
        index.technicians.push_back(t[3]);
        index.saveDates.push_back(t[4]);
        index.saveTimes.push_back(t[5]);
        index.fileNames.push_back(t[6]);
        index.dentists.push_back(t[7]);
        index.comments.push_back(t[8]);
        index.states.push_back(state);
    }
    whole = end == bytes.size();
}

void ParseOld(const std::vector<uint8_t>& bytes, CCastIO::OldOrderIndex& index, bool& whole)
{
    ByteCursor in(bytes);
    std::vector<std::string> t;
    int32_t state = 0;
    size_t end = 0;
    while (in.Left() >= 4) {
        if (!ReadRecord(in, 7, t, state))
            break;
        end = in.Position();
        index.jobIds.push_back(t[0]);
        index.patients.push_back(t[1]);
        index.dates.push_back(t[2]);
        index.technicians.push_back(t[3]);
        index.saveDates.push_back(t[4]);
        index.saveTimes.push_back(t[5]);
        index.fileNames.push_back(t[6]);
        index.states.push_back(state);
    }
    whole = end == bytes.size();
}

int32_t FirstInt(const std::vector<uint8_t>& bytes)
{
    // Missing bytes count as 0.
    uint8_t b[4] = {};
    std::copy_n(bytes.begin(), std::min<size_t>(4, bytes.size()), b);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

CCastIO::OrderIndex FromOld(const CCastIO::OldOrderIndex& old)
{
    CCastIO::OrderIndex index;
    index.jobIds = old.jobIds;
    index.patients = old.patients;
    index.dates = old.dates;
    index.technicians = old.technicians;
    index.saveDates = old.saveDates;
    index.saveTimes = old.saveTimes;
    index.fileNames = old.fileNames;
    index.states = old.states;
    index.dentists.assign(old.Size(), std::string());
    index.comments.assign(old.Size(), std::string());
    return index;
}

// The index's records as far as they read, in the current layout whichever
// layout the file has; `whole` tells whether every byte was used.
CCastIO::OrderIndex ParseEither(const std::vector<uint8_t>& bytes, bool& whole)
{
    CCastIO::OrderIndex index;
    whole = false;
    if (bytes.size() >= 4 && FirstInt(bytes) == CCastIO::IndexMarker) {
        ParseCurrent(bytes, 4, index, whole);
        return index;
    }
    CCastIO::OldOrderIndex old;
    ParseOld(bytes, old, whole);
    return FromOld(old);
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Order records are a few hundred bytes; an "Info" entry claiming more is
// not read for the list.
constexpr uint64_t MaxRecordEntryBytes = uint64_t{1} << 20;

// The names of the folder's order archives (regular files only), by number.
std::vector<std::string> ArchiveNames(const std::filesystem::path& folder)
{
    std::vector<std::pair<uint64_t, std::string>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!IsOrderArchiveName(name) || !it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;
        found.emplace_back(std::stoull(name.substr(0, name.size() - 4)), name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [number, name] : found)
        names.push_back(std::move(name));
    return names;
}

// A parsed index against its folder: records (from `first` on) whose name
// is no archive name, repeats an earlier record's or is that of no archive
// here, and the folder's archives that no record names (`skip`, an order
// being entered, aside). Each alone is no damage (a planted name, two
// records of one order, an archive deleted by hand, a save whose record
// did not get written, a file of another program); together they are what
// damage to a name leaves: a record that lists no archive, and the archive
// it was written for, listed by none.
struct FolderCheck {
    size_t unsound = 0;
    std::vector<std::string> unlisted;
    bool Damaged() const { return unsound > 0 && !unlisted.empty(); }
};

FolderCheck CheckAgainstFolder(const CCastIO::OrderIndex& index, size_t first, const std::vector<std::string>& archives,
                               const std::string& skip)
{
    FolderCheck check;
    const std::set<std::string> present(archives.begin(), archives.end());
    std::set<std::string> named;
    for (size_t i = first; i < index.Size(); ++i) {
        const std::string& name = index.fileNames[i];
        if (!IsOrderArchiveName(name) || !named.insert(name).second || !present.count(name))
            ++check.unsound;
    }
    for (const std::string& name : archives)
        if (name != skip && !named.count(name))
            check.unlisted.push_back(name);
    return check;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A copy of the damaged index beside it under a name no file has yet
// ("Index.tlb.damaged", then "Index.tlb.damaged2" ...); its name, or empty
// with `error` set.
std::string KeepDamagedCopy(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string base = path.filename().string() + ".damaged";
    PendingFile file;
    if (!file.Write(path.parent_path() / base, bytes)) {
        error = file.Error();
        return {};
    }
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n == 1 ? base : base + std::to_string(n);
        bool exists = false;
        if (file.PlaceNew(path.parent_path() / name, exists))
            return name;
        if (!exists) {
            error = file.Error();
            return {};
        }
    }
    error = "too many damaged copies beside " + path.string();
    return {};
}

void PutOrder(CCastIO::OrderIndex& index, size_t i, const OrderRecord& o)
{
    index.jobIds[i] = o.m_strJobId;
    index.patients[i] = o.m_strPatient;
    index.dates[i] = o.m_strDate;
    index.technicians[i] = o.m_strTechnician;
    index.saveDates[i] = o.m_strSaveDate;
    index.saveTimes[i] = o.m_strSaveTime;
    index.fileNames[i] = o.m_strFileName;
    index.dentists[i] = o.m_strDentist;
    index.comments[i] = o.m_strComment;
    index.states[i] = o.m_nState;
}

void CopyRecord(const CCastIO::OrderIndex& from, size_t at, CCastIO::OrderIndex& to, size_t i)
{
    to.jobIds[i] = from.jobIds[at];
    to.patients[i] = from.patients[at];
    to.dates[i] = from.dates[at];
    to.technicians[i] = from.technicians[at];
    to.saveDates[i] = from.saveDates[at];
    to.saveTimes[i] = from.saveTimes[at];
    to.fileNames[i] = from.fileNames[at];
    to.dentists[i] = from.dentists[at];
    to.comments[i] = from.comments[at];
    to.states[i] = from.states[at];
}

void Grow(CCastIO::OrderIndex& index)
{
    for (auto* list : {&index.jobIds, &index.patients, &index.dates, &index.technicians, &index.saveDates,
                       &index.saveTimes, &index.fileNames, &index.dentists, &index.comments})
        list->emplace_back();
    index.states.push_back(0);
}

}   // namespace

int CCastIO::BuildIndexRecord(std::vector<uint8_t>& out, const std::string& jobId, const std::string& patient,
                              const std::string& date, const std::string& technician, const std::string& saveDate,
                              const std::string& saveTime, const std::string& fileName, const std::string& dentist,
                              const std::string& comment, int32_t state)
{
    const std::string texts[9] = {Utf8ToAnsi(jobId),      Utf8ToAnsi(patient),  Utf8ToAnsi(date),
                                  Utf8ToAnsi(technician), Utf8ToAnsi(saveDate), Utf8ToAnsi(saveTime),
                                  Utf8ToAnsi(fileName),   Utf8ToAnsi(dentist),  Utf8ToAnsi(comment)};
    out.clear();
    size_t total = 40;
    for (const std::string& t : texts)
        total += t.size();
    out.reserve(total);
    for (const std::string& t : texts)
        PutInt32(out, static_cast<int32_t>(t.size()));
    PutInt32(out, state);
    for (const std::string& t : texts)
        PutBytes(out, t);
    return Ok;
}

int CCastIO::ReadOrderIndex(const std::string& path, OrderIndex& index)
{
    bool whole = false;
    return ReadIndexFile(path, index, whole);
}

int CCastIO::ReadIndexFile(const std::string& path, OrderIndex& index, bool& whole)
{
    std::vector<uint8_t> bytes;
    std::string error;
    whole = false;
    const ReadResult read = ReadWholeFile(path, bytes, &error);
    if (read == ReadResult::Missing || bytes.size() < 4) {
        // An empty file is an index without records; a name that is there
        // but cannot be read (a link, a folder) is damage.
        std::error_code ec;
        const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        whole = !present || (read == ReadResult::Read && bytes.empty());
        if (!whole && m_pMonitor)
            m_pMonitor->LogFormat("Order index %s: cannot be read (%s)\n", path.c_str(),
                                  read == ReadResult::Missing ? error.c_str() : "shorter than its marker");
        return Failed;
    }
    const size_t first = index.Size();
    ParseCurrent(bytes, 4, index, whole);
    if (!whole && m_pMonitor)
        m_pMonitor->LogFormat("Order index %s: damaged after record %zu\n", path.c_str(), index.Size() - first);
    const std::string current = m_pDoc ? m_pDoc->m_Order.m_strFileName : std::string();
    int position = -1;
    if (!current.empty())
        for (size_t i = first; i < index.Size(); ++i)
            if (index.fileNames[i] == current)
                position = static_cast<int>(i);
    return position;
}

int CCastIO::ReadOrderIndex(const std::string& path, OrderIndex& index, bool& damaged)
{
    const size_t first = index.Size();
    bool whole = false;
    const int position = ReadIndexFile(path, index, whole);
    damaged = !whole;
    if (damaged)
        return position;
    // A record can read whole and still be damaged: a name no longer the
    // archive's leaves that archive unlisted. (No index at all lists nothing.)
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return position;
    const FolderCheck check = CheckAgainstFolder(index, first, ArchiveNames(std::filesystem::path(path).parent_path()),
                                                 std::string());
    damaged = check.Damaged();
    if (damaged && m_pMonitor)
        m_pMonitor->LogFormat("Order index %s: %zu records name no archive of their own, and no record names %s\n",
                              path.c_str(), check.unsound, JoinNames(check.unlisted).c_str());
    return position;
}

int CCastIO::ReadOldOrderIndex(const std::string& path, OldOrderIndex& index)
{
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes) == ReadResult::Missing)
        return Failed;
    const size_t first = index.Size();
    bool whole = false;
    ParseOld(bytes, index, whole);
    const std::string current = m_pDoc ? m_pDoc->m_Order.m_strFileName : std::string();
    int position = -1;
    if (!current.empty())
        for (size_t i = first; i < index.Size(); ++i)
            if (index.fileNames[i] == current)
                position = static_cast<int>(i);
    return position;
}

int CCastIO::ReadArchiveOrderRecord(const std::string& path, OrderRecord& order)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    ZipReader reader;
    if (!reader.Open(path, app->m_Settings.GetPasswords().m_strOrderArchive))
        return Failed;
    OrderRecord read;
    bool haveInfo = false;
    for (int i = 0; i < reader.GetEntryCount(); ++i) {
        std::string name;
        uint64_t size = 0;
        if (!reader.GetEntryInfo(i, name, size))
            return Failed;
        const std::string lower = LowerAscii(name);
        if (lower != "info" && lower != "info2")
            continue;
        std::vector<uint8_t> entry;
        if (size > MaxRecordEntryBytes || !reader.ReadEntry(i, entry))
            return Failed;
        const int rc = lower == "info" ? ReadInfoEntry(entry, read) : ReadInfo2Entry(entry, read);
        if (rc != Ok)
            return Failed;
        haveInfo = haveInfo || lower == "info";
    }
    if (!haveInfo)
        return Failed;
    order = read;
    return Ok;
}

void CCastIO::RecoverIndexRecords(OrderIndex& index, const std::string& skip)
{
    const OrderIndex readable = std::move(index);
    index = OrderIndex();
    const std::filesystem::path folder = GetArchiveFolder();
    const std::vector<std::string> archives = folder.empty() ? std::vector<std::string>() : ArchiveNames(folder);
    const std::set<std::string> present(archives.begin(), archives.end());
    std::set<std::string> placed{skip};
    // The archive's own record; else the one read from the index, else the name.
    const auto add = [&](const std::string& name, const OrderIndex* from, size_t at) {
        Grow(index);
        const size_t i = index.Size() - 1;
        OrderRecord order;
        if (present.count(name) && ReadArchiveOrderRecord((folder / name).string(), order) == Ok) {
            order.m_strFileName = name;
            PutOrder(index, i, order);
        } else if (from) {
            CopyRecord(*from, at, index, i);
        } else {
            LogError("Order index: the order record of " + (folder / name).string() +
                     " cannot be read; the order is listed by its archive alone");
            order.m_strFileName = name;
            PutOrder(index, i, order);
        }
        placed.insert(name);
    };
    for (size_t i = 0; i < readable.Size(); ++i) {
        const std::string& name = readable.fileNames[i];
        if (!IsOrderArchiveName(name) || placed.count(name))
            continue;
        // Damage can turn a name into that of no file: such a record lists
        // an order that cannot be opened, and its archive comes back below.
        if (!present.count(name)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat(
                    "Order index: the record of job id \"%s\" names %s, which is not in the "
                    "order folder; it is left out\n",
                    readable.jobIds[i].c_str(), name.c_str());
            continue;
        }
        add(name, &readable, i);
    }
    for (const std::string& name : archives)
        if (!placed.count(name))
            add(name, nullptr, 0);
}

bool CCastIO::LoadIndexForRewrite(OrderIndex& index, const std::string& skip)
{
    const std::filesystem::path path = GetIndexPath();
    index = OrderIndex();
    std::vector<uint8_t> bytes;
    std::error_code ec;
    std::string error;
    if (ReadWholeFile(path, bytes, &error) == ReadResult::Missing) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            return true;   // no index yet
        LogError("Order index: " + error + "; it is left as it is");
        return false;
    }
    bool whole = false;
    index = ParseEither(bytes, whole);
    const FolderCheck check = CheckAgainstFolder(index, 0, ArchiveNames(GetArchiveFolder()), skip);
    if (whole && !check.Damaged())
        return true;
    // Never written over: the damaged file stays beside the index, and what
    // it no longer lists comes back from the archives, each of which carries
    // its own order record.
    const std::string kept = KeepDamagedCopy(path, bytes, error);
    if (kept.empty()) {
        LogError("Order index: " + path.string() + " is damaged and cannot be kept beside it (" + error +
                 "); it is left as it is");
        return false;
    }
    const size_t readable = index.Size();
    RecoverIndexRecords(index, skip);
    if (m_pMonitor) {
        if (!whole)
            m_pMonitor->LogFormat(
                "Order index %s is damaged after record %zu: kept as %s; rebuilt from the "
                "archives with %zu orders\n",
                path.c_str(), readable, kept.c_str(), index.Size());
        else
            m_pMonitor->LogFormat(
                "Order index %s is damaged (%zu records name no archive of their own, and no "
                "record names %s): kept as %s; rebuilt from the archives with %zu orders\n",
                path.c_str(), check.unsound, JoinNames(check.unlisted).c_str(), kept.c_str(), index.Size());
    }
    return true;
}

int CCastIO::WriteIndex(const std::filesystem::path& path, const OrderIndex& index)
{
    std::vector<uint8_t> bytes;
    PutInt32(bytes, IndexMarker);
    std::vector<uint8_t> record;
    for (size_t i = 0; i < index.Size(); ++i) {
        BuildIndexRecord(record, index.jobIds[i], index.patients[i], index.dates[i], index.technicians[i],
                         index.saveDates[i], index.saveTimes[i], index.fileNames[i], index.dentists[i],
                         index.comments[i], index.states[i]);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    PendingFile file;
    if (!file.Write(path, bytes) || !file.Replace()) {
        LogError("Order index: " + file.Error());
        return Failed;
    }
    return Ok;
}

int CCastIO::AppendToOrderIndex()
{
    FolderLock lock(GetArchiveFolder());
    return AppendToOrderIndexLocked();
}

int CCastIO::AppendToOrderIndexLocked()
{
    if (!m_pDoc)
        return Failed;
    OrderIndex index;
    if (!LoadIndexForRewrite(index, m_pDoc->m_Order.m_strFileName)) {
        LogError("Order index: the order was not entered");
        return Failed;
    }
    Grow(index);
    PutOrder(index, index.Size() - 1, m_pDoc->m_Order);
    return WriteIndex(GetIndexPath(), index);
}

int CCastIO::UpdateOrderIndex()
{
    FolderLock lock(GetArchiveFolder());
    const int result = UpdateOrderIndexLocked();
    return result == Ok ? Ok : Failed;
}

int CCastIO::UpdateOrderIndexLocked()
{
    if (!m_pDoc)
        return Failed;
    OrderIndex index;
    if (!LoadIndexForRewrite(index, std::string()))
        return Failed;
    // The last record of the order, as the reader finds it.
    const std::string& name = m_pDoc->m_Order.m_strFileName;
    int position = -1;
    for (size_t i = 0; i < index.Size() && !name.empty(); ++i)
        if (index.fileNames[i] == name)
            position = static_cast<int>(i);
    if (position < 0)
        return NotInIndex;
    PutOrder(index, static_cast<size_t>(position), m_pDoc->m_Order);
    return WriteIndex(GetIndexPath(), index);
}

bool CCastIO::DeleteOrder(const std::string& fileName)
{
    if (!IsOrderArchiveName(fileName)) {
        LogError("Order index: \"" + fileName + "\" is no order archive name; nothing deleted");
        return false;
    }
    FolderLock lock(GetArchiveFolder());
    OrderIndex index;
    if (!LoadIndexForRewrite(index, std::string()))
        return false;
    size_t position = index.Size();
    for (size_t i = 0; i < index.Size() && position == index.Size(); ++i)
        if (index.fileNames[i] == fileName)
            position = i;
    if (position == index.Size())
        return false;
    const std::filesystem::path archive = GetArchiveFolder() / fileName;
    if (::unlink(archive.c_str()) != 0 && errno != ENOENT) {
        LogError("Order: cannot delete " + archive.string() + ": " + std::strerror(errno));
        return false;
    }
    const size_t last = index.Size() - 1;
    if (position != last) {
        index.jobIds[position] = index.jobIds[last];
        index.patients[position] = index.patients[last];
        index.dates[position] = index.dates[last];
        index.technicians[position] = index.technicians[last];
        index.saveDates[position] = index.saveDates[last];
        index.saveTimes[position] = index.saveTimes[last];
        index.fileNames[position] = index.fileNames[last];
        index.dentists[position] = index.dentists[last];
        index.comments[position] = index.comments[last];
        index.states[position] = index.states[last];
    }
    for (auto* list : {&index.jobIds, &index.patients, &index.dates, &index.technicians, &index.saveDates,
                       &index.saveTimes, &index.fileNames, &index.dentists, &index.comments})
        list->pop_back();
    index.states.pop_back();
    return WriteIndex(GetIndexPath(), index) == Ok;
}

void CCastIO::UpgradeOrderIndex()
{
    const std::filesystem::path path = GetIndexPath();
    FolderLock lock(GetArchiveFolder());
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, bytes) == ReadResult::Missing)
        return;
    if (FirstInt(bytes) == IndexMarker)
        return;
    OldOrderIndex old;
    bool whole = false;
    ParseOld(bytes, old, whole);
    if (!whole) {
        // Neither layout reads whole: damaged or not ours. Left as it is.
        LogError("Order index: " + path.string() + " is in neither layout; left unchanged");
        return;
    }
    if (WriteIndex(path, FromOld(old)) == Ok && m_pMonitor)
        m_pMonitor->LogFormat("Order index %s converted (%zu orders)\n", path.c_str(), old.Size());
}
