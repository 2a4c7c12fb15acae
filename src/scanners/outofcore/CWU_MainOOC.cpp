// The out-of-core run of command 33351 and the meshing of its result: the
// stage sequence, the work folder, the splits by x and the command entries.
// The point and mesh file helpers are in CWU_MainOOC_Files.cpp.

#include "scanners/outofcore/CWU_MainOOC.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/MeshFileSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "scanners/outofcore/CWU_PointRecords.h"

namespace fs = std::filesystem;
using orvena::scanners::outofcore::ForEachRecordBlock;
using orvena::scanners::outofcore::PointRecordSize;
using orvena::scanners::outofcore::RecordX;

namespace {

// An owner that was never given an application falls back to the current one, so settings and
// status texts still work for it.
CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

void ShowStatus(const CORVABase& owner, const std::string& text) { AppOf(owner).SetStatusText(text, 0); }

void LogText(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

// NaN coordinates sort after every number, so that the order stays strict
// and weak whatever a file holds. The value at a rank does not depend on how
// equal keys are ordered, so the selection needs no tie-break.
bool CoordLess(const CWU_MainOOC::CoordIdx& a, const CWU_MainOOC::CoordIdx& b)
{
    const bool aNan = std::isnan(a.m_fCoord), bNan = std::isnan(b.m_fCoord);
    // With a NaN on either side the result is true only when the right one is the NaN. Two NaNs
    // therefore count as equal, which a strict weak order needs.
    if (aNan || bNan)
        return !aNan && bNan;
    return a.m_fCoord < b.m_fCoord;
}

// Plain comparison for lists known to hold no NaN. With a NaN in the list it would not be a valid
// order for std::nth_element, so SplitPointFile picks it only after scanning every key.
bool NumberLess(const CWU_MainOOC::CoordIdx& a, const CWU_MainOOC::CoordIdx& b) { return a.m_fCoord < b.m_fCoord; }

// The first threshold strictly above x, or the last slice: a point on a
// threshold goes to the higher slice.
int SliceOf(float x, const std::vector<float>& thresholds)
{
    // With thresholds {3, 6}, x = 2 gives slice 0, x = 3 gives slice 1 and x = 7 passes both and
    // gives slice 2. A NaN x is below no threshold and so lands in the last slice too.
    for (size_t m = 0; m < thresholds.size(); ++m)
        if (thresholds[m] > x)
            return static_cast<int>(m);
    return static_cast<int>(thresholds.size());
}

// Gives the pages of freed blocks back to the system, so that one stage's
// working memory does not stay resident through the next.
void ReturnFreedMemory() { ::malloc_trim(0); }

// Calls EndWork when the stage sequence is left, however it is left.
class WorkScope {
public:
    // Create it only after BeginWork has succeeded. The owner is held by reference and must
    // outlive the scope.
    explicit WorkScope(CWU_MainOOC& owner) : m_owner(owner) {}
    ~WorkScope() { m_owner.EndWork(); }
    // A copy would call EndWork when it goes, and take the folder away while the stages still use
    // it.
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

private:
    CWU_MainOOC& m_owner;
};

}   // namespace

// A folder only this run can see, created with mkdtemp (mode 0700) and
// removed with everything in it when the guard goes.
class CWU_MainOOC::WorkFolderGuard {
public:
    explicit WorkFolderGuard(const fs::path& base)
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
        // buffer rather than the string itself.
        std::string pattern = (base / "orvena-ooc-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // On failure m_Path stays empty, which is the only sign of it; BeginWork tests for that
        // and the destructor then removes nothing.
        if (::mkdtemp(buffer.data()))
            m_Path = buffer.data();
    }
    ~WorkFolderGuard()
    {
        if (m_Path.empty())
            return;
        // The error code form is used because an exception must not leave a destructor, which may
        // itself be running while another exception unwinds the stack.
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    WorkFolderGuard(const WorkFolderGuard&) = delete;
    WorkFolderGuard& operator=(const WorkFolderGuard&) = delete;

    fs::path m_Path;
};

// The stages are replaceable callables. Each one is tested before it is called, and an empty one
// counts as a failure of its step.
CWU_MainOOC::CWU_MainOOC() { m_Stages = ModuleStages(); }

CWU_MainOOC::~CWU_MainOOC() = default;

// ---- folders -----------------------------------------------------------------------

fs::path CWU_MainOOC::ScanFolder() const { return orvena::platform::Env().ProgramFolder(); }

fs::path CWU_MainOOC::ResultFolder() const { return orvena::platform::Env().UserDataFolder(); }

// The index is the scan's position in the list handed to ExecuteMatching, so scans[0] belongs to
// scan_0.psc. Another order of the list would pair the scans with the wrong files.
fs::path CWU_MainOOC::ScanFilePath(int index) const
{
    return ScanFolder() / ("scan_" + std::to_string(index) + ".psc");
}

// This file lies outside the work folder and so survives EndWork. It is the link between the two
// commands: ProcessCloud writes it and SplitFinalCloud reads it in a later run.
fs::path CWU_MainOOC::FinalCloudPath() const { return ResultFolder() / "fincloud.psc"; }

// Empty while no work is under way. WorkFile would then give a bare relative name, so the stages
// test for an empty folder before they build a path.
fs::path CWU_MainOOC::WorkFolder() const { return m_pWork ? m_pWork->m_Path : fs::path(); }

bool CWU_MainOOC::BeginWork()
{
    // A folder left from an earlier run is removed first, so two sets of intermediate files never
    // mix.
    EndWork();
    // A base folder set in m_TempBase wins; the system's temporary folder is only the fallback.
    fs::path base = m_TempBase;
    if (base.empty()) {
        std::error_code ec;
        base = fs::temp_directory_path(ec);
        if (ec)
            return false;
    }
    auto guard = std::make_unique<WorkFolderGuard>(base);
    if (guard->m_Path.empty()) {
        LogText(m_pMonitor, "Cannot create a work folder in " + base.string() + "\n");
        return false;
    }
    m_pWork = std::move(guard);
    return true;
}

void CWU_MainOOC::EndWork() { m_pWork.reset(); }

fs::path CWU_MainOOC::WorkFile(const std::string& stem, int number, const std::string& extension) const
{
    std::string name = stem;
    if (number >= 0) {
        name.push_back('_');
        name.append(std::to_string(number));
    }
    name.push_back('.');
    name.append(extension);
    return WorkFolder() / name;
}

// The key is polled between steps, so a stage that is already running finishes first. Callers
// treat true as a failure and leave through their normal error path.
bool CWU_MainOOC::EscapePressed() const
{
    if (!orvena::platform::Env().IsKeyDown(EscapeKey))
        return false;
    LogText(m_pMonitor, "Cancelled by Escape\n");
    return true;
}

// Works in the current work folder only and understands a single '*'. For "part*.psc" the name
// must start with "part" and end with ".psc", so part_0.psc matches and finpart_0.psc does not.
// Without a star the name must be equal. Returns the number of files removed, 0 when there is no
// folder.
int CWU_MainOOC::DeleteFiles(const std::string& pattern)
{
    int count = 0;
    const fs::path folder = WorkFolder();
    if (!folder.empty()) {
        const size_t star = pattern.find('*');
        const std::string prefix = pattern.substr(0, star);
        const std::string suffix = star == std::string::npos ? std::string() : pattern.substr(star + 1);
        std::error_code ec;
        // The names are collected before anything is removed, because it is unspecified whether a
        // running directory iterator notices changes to its folder.
        std::vector<fs::path> matches;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const bool match = star == std::string::npos ? name == pattern
                                                         : name.size() >= prefix.size() + suffix.size() &&
                                                               name.starts_with(prefix) && name.ends_with(suffix);
            if (match && it->is_regular_file(ec))
                matches.push_back(it->path());
        }
        for (const fs::path& path : matches)
            if (fs::remove(path, ec))
                ++count;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d files with parameter %s\n", count, pattern.c_str());
    return count;
}

// ---- command 33351 -----------------------------------------------------------------

void CWU_MainOOC::Matching(const std::vector<CORVAObject*>& selection)
{
    const CORVASettings::WUSettings& wu = AppOf(*this).m_Settings.m_WU;
    const float mergeRadius = wu.m_fMergeRad / 1.1f;
    const int smoothing = wu.m_nSmoothVal;
    // The clouds go into a list of their own. The selection may be one of the document's selection
    // lists, which ExecuteMatching clears on success.
    std::vector<CObjPtCloud*> scans;
    for (CORVAObject* object : selection)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            scans.push_back(cloud);

    ScopedStopwatch stopwatch(m_pMonitor, "Matching");
    orvena::platform::WaitCursor wait;
    unsigned int quality = 0;
    // Starts as a failure, and anything negative ends in the error message. A successful run
    // returns the number of slices, not 0.
    int result = Failed;
    try {
        result = ExecuteMatching(scans, mergeRadius, smoothing, quality);
    } catch (const std::exception& error) {
        // The work folder is gone with the guard; the document and the scan
        // files have not been touched yet.
        LogText(m_pMonitor, std::string("Out-of-core matching stopped: ") + error.what() + "\n");
        result = Failed;
    }
    if (result < 0) {
        stopwatch.Cancel();
        orvena::platform::Ui().Message("Error matching objects");
        return;
    }
    stopwatch.Stop();
    ShowStatus(*this, "Ready");
}

// Runs the stages in a fixed order: match, write the moved points to one file, split it by x,
// merge each slice, then filter, sample and smooth the joined parts. The stages hand their points
// on through files in the work folder, and each set of files is deleted once the next step has
// used it, which bounds both memory and disk use. Returns the slice count or Failed.
int CWU_MainOOC::ExecuteMatching(const std::vector<CObjPtCloud*>& scans, float mergeRadius, int smoothing,
                                 unsigned int& quality)
{
    quality = 0;
    LogText(m_pMonitor, "*** ExecuteMatching ***\n");
    if (m_pMonitor)
        m_pMonitor->LogFormat("Real MergeRadius: %.5f\niSmoothing: %d\n", mergeRadius, smoothing);
    m_ReadBuffer.ClearAndFree();
    m_SecondCloud.ClearAndFree();
    m_PixelArray.Clear();
    CORVAMemory("before matching");
    if (scans.empty())
        return Failed;

    // Every scan file must be there and hold what its count says before
    // anything is matched; the count of the file wins over the scan code.
    for (size_t i = 0; i < scans.size(); ++i) {
        const long long count = ReadPointCount(ScanFilePath(static_cast<int>(i)));
        if (count < 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Scan file %s is missing or unreadable\n",
                                      ScanFilePath(static_cast<int>(i)).string().c_str());
            return Failed;
        }
        if (count != scans[i]->m_nScanGridSize && m_pMonitor)
            m_pMonitor->LogFormat("Scan %d: the file holds %lld points, the scan code says %d\n", static_cast<int>(i),
                                  count, scans[i]->m_nScanGridSize);
    }
    if (!BeginWork())
        return Failed;
    WorkScope workScope(*this);

    // Twelve floats per scan, filled by the match stage and used up by WriteMergeFile.
    std::vector<float> transforms(12 * scans.size(), 0.0f);
    {
        ScopedStopwatch matchTimer(m_pMonitor, "Matching");
        ShowStatus(*this, "Matching scans...");
        if (!m_Stages.match || m_Stages.match(scans, transforms.data(), quality) < 0) {
            matchTimer.Cancel();
            return Failed;
        }
        // Escape is tested first, so a cancelled run does not start writing the large file.
        if (EscapePressed() || WriteMergeFile(scans, transforms.data()) != 0) {
            matchTimer.Cancel();
            return Failed;
        }
    }
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<float>().swap(transforms);
    CORVAMemory("after matching + clear");
    if (EscapePressed())
        return Failed;

    std::vector<CoordIdx> keys;
    int slices = 0;
    {
        ScopedStopwatch mergeTimer(m_pMonitor, "Merging");
        LogText(m_pMonitor, "\n*** Merging:\n");
        ShowStatus(*this, "Merging scans...");
        slices = SplitMergeFile(keys);
        // SplitPointFile frees the keys itself once it has the thresholds, but not when it returns
        // early; this covers those paths as well.
        std::vector<CoordIdx>().swap(keys);
        // The unsplit file goes whether or not the split worked. After a good split its points are
        // all in the slice files, and keeping both would double the disk space.
        DeleteFiles("merge.psc");
        if (slices < 1) {
            mergeTimer.Cancel();
            return Failed;
        }
    }
    CORVAMemory("after merging");

    {
        ScopedStopwatch processTimer(m_pMonitor, "Processing");
        LogText(m_pMonitor, "\n*** Merging:\n");
        ShowStatus(*this, "Merging scans...");
        // The slices are merged one after another, so only one slice's points are in memory at a
        // time. The first failure or Escape ends the run.
        for (int k = 0; k < slices; ++k)
            if (EscapePressed() || MergePart(k, mergeRadius) != 0) {
                processTimer.Cancel();
                return Failed;
            }
        CORVAMemory("after merging parts");
        DeleteFiles("merge*.psc");
        if (EscapePressed() || ProcessCloud(smoothing) != 0) {
            processTimer.Cancel();
            return Failed;
        }
        DeleteFiles("part*.psc");
        CORVAMemory("after processing cloud");
    }

    // The whole run has succeeded and fincloud.psc holds its result: only now
    // do the document, its undo step and the scan files go.
    if (m_pDoc) {
        // Every object goes, so no selection may keep a pointer.
        m_pDoc->m_Selection1.clear();
        m_pDoc->m_Selection2.clear();
        m_pDoc->m_Selection3.clear();
        m_pDoc->GetObjects().DeleteAll();
        m_pDoc->m_Undo.Clear();
    }
    // DeleteFiles looks only in the work folder, so the scan files are removed here by name. Only
    // the length of the list is used: its pointers must not be followed once the document has
    // deleted its objects.
    int deleted = 0;
    for (size_t i = 0; i < scans.size(); ++i) {
        std::error_code ec;
        if (fs::remove(ScanFilePath(static_cast<int>(i)), ec))
            ++deleted;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d files with parameter %s\n", deleted, "scan_*.psc");
    return slices;
}

// ---- the stages ----------------------------------------------------------------------

int CWU_MainOOC::WriteMergeFile(const std::vector<CObjPtCloud*>& scans, const float* transforms)
{
    // The counts are read for all scans first, because the total stands at the head of the file,
    // before any record.
    std::vector<long long> counts(scans.size());
    long long total = 0;
    for (size_t i = 0; i < scans.size(); ++i) {
        counts[i] = ReadPointCount(ScanFilePath(static_cast<int>(i)));
        if (counts[i] < 0)
            return Failed;
        total += counts[i];
    }
    // The count at the head of a point file is a 32-bit signed integer, so a larger total cannot
    // be written.
    if (total > INT32_MAX) {
        LogText(m_pMonitor, "The scans hold more points than a point file can count\n");
        return Failed;
    }
    orvena::document::AtomicFileWriter out;
    if (WorkFolder().empty() || !out.Open(WorkFile("merge")))
        return Failed;
    out.WriteInt32(static_cast<int32_t>(total));
    for (size_t i = 0; i < scans.size(); ++i) {
        orvena::document::InputFile file;
        if (!file.Open(ScanFilePath(static_cast<int>(i))))
            return Failed;
        orvena::document::SequentialReader reader(file, 4);
        // Scan i has its rotation column by column in m[0] to m[8] and its translation in m[9] to
        // m[11].
        const float* m = transforms + 12 * i;
        std::vector<uint8_t> moved;
        const bool read = ForEachRecordBlock(reader, counts[i], [&](const uint8_t* block, long long n, long long) {
            // The block is read-only, so the records are changed in a copy. Whatever follows the
            // six floats of a record is carried over as it is.
            moved.assign(block, block + n * PointRecordSize);
            for (long long j = 0; j < n; ++j) {
                uint8_t* record = moved.data() + j * PointRecordSize;
                float v[6], w[6];
                std::memcpy(v, record, sizeof v);
                for (int r = 0; r < 3; ++r) {
                    // The position gets rotation and translation, the normal below only the
                    // rotation. With no rotation and a translation of (10, 0, 0), the point (1, 2,
                    // 3) moves to (11, 2, 3) and its normal stays as it is.
                    w[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2] + m[9 + r];
                    w[3 + r] = m[r] * v[3] + m[3 + r] * v[4] + m[6 + r] * v[5];
                }
                std::memcpy(record, w, sizeof w);   // the tag stays
            }
            out.Write(moved.data(), moved.size());
        });
        if (!read)
            return Failed;
    }
    return out.Commit() ? 0 : Failed;
}

// Reads the source twice: once to gather the x values and find the thresholds, once to deal the
// records out to the slice files. The records themselves are never all in memory, only one key per
// point. Returns the number of slices, or Failed, also for a source without points, since a
// threshold needs at least one key. The thresholds go back to the caller.
int CWU_MainOOC::SplitPointFile(const fs::path& source, const std::string& stem, int slices,
                                std::vector<CoordIdx>& keys, std::vector<float>& thresholds)
{
    const long long count = ReadPointCount(source);
    if (count < 0)
        return Failed;
    if (count == 0) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("%s holds no points\n", source.filename().string().c_str());
        return Failed;
    }
    orvena::document::InputFile file;
    if (!file.Open(source))
        return Failed;
    keys.assign(static_cast<size_t>(count), CoordIdx());
    bool anyNan = false;
    {
        orvena::document::SequentialReader reader(file, 4);
        const bool read = ForEachRecordBlock(reader, count, [&](const uint8_t* block, long long n, long long first) {
            for (long long j = 0; j < n; ++j) {
                const float x = RecordX(block + j * PointRecordSize);
                anyNan = anyNan || std::isnan(x);
                keys[first + j].m_fCoord = x;
                keys[first + j].m_nIndex = static_cast<int32_t>(first + j);
            }
        });
        if (!read)
            return Failed;
    }
    // The thresholds are the keys of ranks (m + 1)·q of the sorted order;
    // selecting each rank within the part above the last gives them without
    // sorting the whole list.
    const long long step = count / slices;
    // Ten points with x = 0 to 9 in 3 slices give a step of 3, ranks 3 and 6 and thresholds 3 and
    // 6. The slices then hold 3, 3 and 4 points: the last one takes the remainder. Many equal x
    // values can make slices uneven or leave some empty, because equal values always go to the
    // same slice.
    thresholds.assign(static_cast<size_t>(slices - 1), 0.0f);
    auto from = keys.begin();
    for (int m = 0; m + 1 < slices; ++m) {
        const auto rank = keys.begin() + static_cast<std::ptrdiff_t>((m + 1) * step);
        if (rank >= from) {
            if (anyNan)
                std::nth_element(from, rank, keys.end(), CoordLess);
            else
                std::nth_element(from, rank, keys.end(), NumberLess);
            // Everything from this rank on is now no smaller than its key, so the next selection
            // can leave out the part before it.
            from = rank;
        }
        thresholds[m] = rank->m_fCoord;
    }
    // The counts are taken with SliceOf, the same function that deals out the records below. That
    // keeps the count at the head of each slice file equal to the number of records in it.
    std::vector<int32_t> sliceCounts(slices, 0);
    for (const CoordIdx& key : keys)
        ++sliceCounts[SliceOf(key.m_fCoord, thresholds)];
    // Assigning {} would keep the capacity: swap the storage out.
    std::vector<CoordIdx>().swap(keys);
    ReturnFreedMemory();

    // All slice files are open together, so one pass over the source fills them, and the records
    // keep their source order within a slice.
    std::vector<std::unique_ptr<orvena::document::AtomicFileWriter>> outs;
    for (int k = 0; k < slices; ++k) {
        outs.push_back(std::make_unique<orvena::document::AtomicFileWriter>());
        if (!outs.back()->Open(WorkFile(stem, k)))
            return Failed;
        outs.back()->WriteInt32(sliceCounts[k]);
    }
    orvena::document::SequentialReader reader(file, 4);
    const bool read = ForEachRecordBlock(reader, count, [&](const uint8_t* block, long long n, long long) {
        for (long long j = 0; j < n; ++j) {
            const uint8_t* record = block + j * PointRecordSize;
            outs[SliceOf(RecordX(record), thresholds)]->Write(record, PointRecordSize);
        }
    });
    if (!read)
        return Failed;
    // Nothing is committed until the whole source has been read and dealt out.
    for (auto& out : outs)
        if (!out->Commit())
            return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Split %d points into %d files\n", static_cast<int>(count), slices);
    return slices;
}

int CWU_MainOOC::SplitMergeFile(std::vector<CoordIdx>& keys)
{
    if (WorkFolder().empty())
        return Failed;
    std::vector<float> thresholds;
    return SplitPointFile(WorkFile("merge"), "merge", MergeSlices, keys, thresholds);
}

// Turns merge_k.psc into part_k.psc. Each slice is merged by itself, with a cylinder half-length
// of three times the radius: a radius of 0.1 gives 0.3.
int CWU_MainOOC::MergePart(int slice, float mergeRadius)
{
    if (WorkFolder().empty())
        return Failed;
    CObjPtCloud source, merged;
    if (ReadPointFile(WorkFile("merge", slice), source) != 0)
        return Failed;
    if (MergeCloud(source, merged, mergeRadius, 3.0f * mergeRadius) != 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Merged cloud contains %d points\n", merged.GetNumPoints());
    // The source points are no longer needed, and freeing them before the write keeps them from
    // adding to its memory use.
    source.ClearAndFree();
    const int written = WritePointFile(WorkFile("part", slice), merged);
    merged.ClearAndFree();
    ReturnFreedMemory();
    return written;
}

// The stage reports failure with a negative value; any other value becomes 0, which is what
// MergePart tests for.
int CWU_MainOOC::MergeCloud(CObjPtCloud& source, CObjPtCloud& output, float mergeRadius, float halfLength)
{
    if (!m_Stages.merge || m_Stages.merge(source, output, mergeRadius, halfLength) < 0)
        return Failed;
    output.ComputeBoundingBox();
    return 0;
}

// Two clouds take turns as input and output: the parts are gathered in a, filtered into b, sampled
// back into a and smoothed or copied into b. Clearing the used cloud after filtering and sampling
// limits how long two full clouds exist together. The result is in b on both smoothing paths.
int CWU_MainOOC::ProcessCloud(int smoothing)
{
    if (WorkFolder().empty())
        return Failed;
    CObjPtCloud a, b;
    for (int k = 0; k < MergeSlices; ++k)
        if (AppendPointFile(WorkFile("part", k), a) != 0)
            return Failed;
    a.m_bHasNormals = 1;
    a.ComputeBoundingBox();
    if (a.GetNumPoints() == 0) {
        LogText(m_pMonitor, "The merged parts hold no points\n");
        return Failed;
    }

    LogText(m_pMonitor, "*** Filtering:\n");
    if (!m_Stages.filter || m_Stages.filter(a, b) != 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Filtered cloud contains %d points\n\n", b.GetNumPoints());
    a.ClearAndFree();

    LogText(m_pMonitor, "*** Sampling:\n");
    b.ComputeBoundingBox();
    const float spacing = b.GetAveragePointDistance();
    // Fewer than two points have no spacing to sample by.
    if (!(spacing > 0.0f))
        return Failed;
    ShowStatus(*this, "Sampling cloud...");
    if (!m_Stages.sample || m_Stages.sample(b, a, spacing) != 0)
        return Failed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Sample radius: %f * %f = %f\n", 1.0, spacing, spacing);
        m_pMonitor->LogFormat("Sampled cloud contains %d points\n\n", a.GetNumPoints());
    }
    b.ClearAndFree();

    LogText(m_pMonitor, "*** Smoothing:\n");
    if (smoothing > 0) {
        a.ComputeBoundingBox();
        const float sampled = a.GetAveragePointDistance();
        // Both values grow with the strength. Strength 5 gives a factor of 3.9 and a limit of
        // 0.11, strength 10 gives 5.4 and 0.21. The factor is multiplied by the point distance
        // measured after sampling, not by the one used for sampling.
        const float factor = 0.3f * static_cast<float>(smoothing) + 2.4f;
        const float limit = 0.02f * static_cast<float>(smoothing) + 0.01f;
        ShowStatus(*this, "Smoothing cloud...");
        // The negated comparison turns away a NaN distance as well as zero.
        if (!(sampled > 0.0f) || !m_Stages.smooth || m_Stages.smooth(a, b, factor * sampled, smoothing, limit) != 0)
            return Failed;
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", factor, sampled, factor * sampled);
            m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n\n", limit, smoothing);
        }
    } else {
        b = a;
        LogText(m_pMonitor, "No smoothing\n\n");
    }
    if (b.GetNumPoints() == 0)
        return Failed;
    // A fresh user may not have the data folder yet.
    std::error_code ec;
    // The error code is not looked at; the result of the write below decides what is returned.
    fs::create_directories(ResultFolder(), ec);
    return WritePointFile(FinalCloudPath(), b);
}

// Needs the final cloud of an earlier matching run. The MeshSlices - 1 thresholds are handed on
// because the meshes are later joined at these same x values.
int CWU_MainOOC::SplitFinalCloud(std::vector<float>& thresholds)
{
    if (WorkFolder().empty())
        return Failed;
    std::vector<CoordIdx> keys;
    return SplitPointFile(FinalCloudPath(), "finpart", MeshSlices, keys, thresholds);
}

// ---- meshing -------------------------------------------------------------------------

int CWU_MainOOC::ExecuteMeshing(CObjTriMesh& mesh)
{
    // Meshing gets a work folder of its own, since the one of the matching run was removed when
    // that run ended.
    if (!BeginWork())
        return Failed;
    WorkScope workScope(*this);
    CORVAMeshing mesher;
    LendServices(mesher);
    mesher.m_bUseNormals = 1;

    std::vector<float> thresholds;
    // A successful split returns the slice count, so any other value is a failure.
    if (SplitFinalCloud(thresholds) != MeshSlices)
        return Failed;
    constexpr float MaxAngle = 2.0943952f;
    float radius = 0.0f;
    {
        // One cloud and one mesh are reused for all slices, and the scope releases both before the
        // meshes are read back together.
        CObjPtCloud cloud;
        CObjTriMesh part;
        for (int k = 0; k < MeshSlices; ++k) {
            if (EscapePressed())
                return Failed;
            cloud.Clear();
            part.Clear();
            if (ReadPointFile(WorkFile("finpart", k), cloud) != 0)
                return Failed;
            // The radius follows the density of the slice: a point distance of 0.05 gives 0.2. A
            // slice without a usable distance, such as an empty one, ends the whole meshing.
            radius = 4.0f * cloud.GetAveragePointDistance();
            if (!(radius > 0.0f))
                return Failed;
            if (mesher.MeshCloud(cloud, radius, MaxAngle, -1.0f, 0, part, 0, 0) < 0)
                return Failed;
            if (WriteMeshFile(WorkFile("mesh", k, "ois"), part) != 0)
                return Failed;
        }
    }
    DeleteFiles("finpart*.psc");

    // The parts own the meshes, and the list only borrows them for the merge call. Its order
    // follows the slices along x, as the thresholds do.
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    std::vector<CObjTriMesh*> list;
    for (int k = 0; k < MeshSlices; ++k) {
        parts.push_back(std::make_unique<CObjTriMesh>());
        if (ReadMeshFile(WorkFile("mesh", k, "ois"), *parts.back()) != 0)
            return Failed;
        parts.back()->EnsureMeshEdges();
        parts.back()->UpdateNormals(false);
        list.push_back(parts.back().get());
    }
    // Point normals steer the meshing of the slices only; the option is switched off before the
    // finished meshes are joined.
    mesher.m_bUseNormals = 0;
    const int result = mesher.MergeMeshesAtNearPlanes(list, thresholds, radius, MaxAngle, mesh);
    mesh.ComputeBoundingBox();
    DeleteFiles("mesh*.ois");
    return result;
}

void CWU_MainOOC::Meshing()
{
    if (m_pDoc)
        m_pDoc->m_Undo.BeginStep("Meshing");
    ShowStatus(*this, "Meshing...");
    ScopedStopwatch stopwatch(m_pMonitor, "Meshing");
    orvena::platform::WaitCursor wait;
    auto mesh = std::make_unique<CObjTriMesh>();
    int result = Failed;
    try {
        result = ExecuteMeshing(*mesh);
    } catch (const std::exception& error) {
        LogText(m_pMonitor, std::string("Out-of-core meshing stopped: ") + error.what() + "\n");
        result = Failed;
    }
    // Without a document there is nowhere to put the mesh, so this counts as a failure too and the
    // mesh is freed with its pointer.
    if (result < 0 || !m_pDoc) {
        stopwatch.Cancel();
        orvena::platform::Ui().Message("Error meshing object");
        return;
    }
    // The document takes over the mesh with AddObject, so the unique pointer has to let go of it
    // first.
    CObjTriMesh* added = mesh.release();
    m_pDoc->AddObject(nullptr, added, 0);
    added->SetName("Object");
    added->SetStatus("Meshed");
    added->SetDisplayMode(12);
    stopwatch.Stop();
    ShowStatus(*this, "Ready");
}
