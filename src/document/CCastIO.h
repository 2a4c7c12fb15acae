#pragma once
// The order I/O: order archives and the autosave file, the order index, the
// data packages and the scan import. Created on the stack for one operation
// (it keeps nothing between calls); works on the document, the view and the
// application of its base.
//
// Files, in the order folder (the setting "ArchivePath"):
// - "%lu.kxo", one order archive per order: a password-protected ZIP archive
//   (ZipKit.h) with the entries "37Object<i>" (one per document object, in
//   list order), "Info" and "Info2" (the order record);
// - "autosave.tmp", the same content and an entry "Ofn: <archive name>";
// - "Index.tlb", one record per saved order (marker 1893, then the records).
// All numbers little-endian, texts as int32 lengths and single-byte
// characters (AnsiText.h).
//
// Safety rules kept throughout:
// - A name read from a file (an index record, an "Ofn: " entry) becomes a
//   path only when it is a bare archive name as the program makes them
//   (IsOrderArchiveName); any other counts as absent.
// - A save writes each file whole into a temporary file beside the target
//   and renames it over the target only when every entry succeeded; a new
//   archive never replaces an existing file (it takes the next number).
// - Reading bounds every size and count by the bytes there before anything
//   is allocated, and an archive enters the document only when every entry
//   read: a failed load leaves the document as it was.
// - "autosave.tmp" is written and deleted only while this program holds its
//   lock (AutosaveLock).
//
// Members are split by topic: CCastIO_Archive.cpp (archives, autosave,
// loading), CCastIO_Index.cpp, CCastIO_Packages.cpp, CCastIO_Scan.cpp.
//
// User-interface thread only; the autosave's worker gets nothing of this
// class but the entries it has built (StartAutosave).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/OrderRecord.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;
class CObjTriMesh;
struct LibraryTable;

namespace orvena::document {
class ZipReader;
class ZipWriter;
}   // namespace orvena::document

class CCastIO : public CORVABase {
public:
    static constexpr int Ok = 0;
    static constexpr int Failed = -1;
    static constexpr int Loaded = 1;
    // First int32 of the current index layout.
    static constexpr int32_t IndexMarker = 1893;
    // Between an object's name and its tag in the stored name.
    static constexpr const char* TagMarker = "___1893___";

    CCastIO();
    ~CCastIO() override;
    CCastIO(const CCastIO&) = delete;
    CCastIO& operator=(const CCastIO&) = delete;

    // ---- places ---------------------------------------------------------------------
    std::filesystem::path GetArchiveFolder() const;
    std::filesystem::path GetIndexPath() const;
    std::filesystem::path GetAutosavePath() const;

    // ---- order archives and autosave (CCastIO_Archive.cpp) ----------------------------

    // Saves the document as its order archive and enters it in the index. A
    // new order (no archive name yet) gets the name of the current second, or
    // the next free number, and raises the job counter (written to the
    // profile at once). Any entry that cannot be written fails the save and
    // leaves the previous archive; a new order that could not be saved gets
    // no name, so that its next save numbers it anew. 0, or -1 when the
    // archive or the index could not be written.
    int SaveOrder();
    // Writes "autosave.tmp": the archive's content and "Ofn: " with the
    // archive name. Neither numbers the order nor touches the index or the
    // job counter. -1 also when another running program holds the file.
    // StartAutosave, then FinishAutosave.
    int SaveAutosave();
    // The autosave in two halves. StartAutosave builds the entries from the
    // document and the order record (the save date and time set), which is
    // all it reads of them, and leaves deflating, encrypting and replacing
    // the file to a worker thread (AutosaveLock::ReplaceInBackground); it
    // waits for an earlier autosave still being written first. 0 when the
    // write has started; -1, and nothing started, when the entries cannot be
    // built or there is no order folder.
    int StartAutosave();
    // Threads of the autosave's worker: a quarter of the processors, so that
    // the step that follows keeps the rest.
    static int BackgroundThreads();
    // Waits for the autosave being written; 0 when it succeeded (or none was
    // started or its result was taken already), -1 when it failed (logged).
    int FinishAutosave();
    // The Open Order dialog, then LoadOrder of the chosen order; "Error
    // reading order!" when that fails.
    void OpenOrder();
    // Reads the archive into the document and opens the wizard at its stored
    // step. The order keeps `fileName`, or when that is empty the name of its
    // "Ofn: " entry as RestoreAutosave checks it. 1 loaded, -1
    // failed: the document and the order record are then as they were.
    int LoadOrder(const std::string& path, const std::string& fileName);
    // "Autosave file dectected, created on <date>, <time>.\nDo you want to load this file?"
    std::string GetAutosaveInfo();
    // LoadOrder of "autosave.tmp" with an empty name. The order keeps the
    // name of its "Ofn: " entry only when the archive of that name holds the
    // same order (job id, patient, date, technician and dentist of its order
    // record, and job id and patient of its index record); otherwise it
    // counts as new, so that its next save never replaces another order.
    int RestoreAutosave();
    // Removes the temporary files that killed saves left in `folder`
    // (RemoveStaleTemporaryFiles, OrderFiles.h) and logs each; the start and
    // every order save call it. The number removed.
    int ClearStaleTemporaryFiles(const std::filesystem::path& folder) const;
    // The archive's objects and order record into the document, all or
    // nothing. `fileName` gets the name of an "Ofn: " entry as it stands
    // (lower case). 0 or -1.
    int ReadOrderArchive(const std::string& path, std::string& fileName);

    // Entries as they are added to an archive being written; 0 or -1.
    int WriteObjectEntry(orvena::document::ZipWriter& archive, const std::string& name, CORVAObject& object);
    int WriteInfoEntry(orvena::document::ZipWriter& archive, const std::string& name);
    int WriteInfo2Entry(orvena::document::ZipWriter& archive, const std::string& name);

    // An object entry read, before it enters the document.
    struct ArchiveObject {
        std::unique_ptr<CORVAObject> object;   // null for kinds other than 1 and 2
        int layout = 37;                       // 1, 35 or 37
        int32_t id = 0;
        int32_t kind = 0;
        int32_t visible = 1;
        int32_t displayMode = 0;
        int32_t mosaicIndex = 0;
        uint32_t colour = 0;
        float pointSize = 1.0f;
        int32_t mosaicFlag = 0;
        int32_t rasterSize = -1;
        uint8_t drawFlags = 0;
        std::string storedName;
        std::string status;
        int32_t lockFlag = 0;
        std::vector<int32_t> partIds;
        ObjectParamRecord paramRecord;
        int32_t reducedCopy = 0;
        int32_t vertexColours = 0;
        ArchiveObject();
        ~ArchiveObject();
        ArchiveObject(ArchiveObject&&) noexcept;
        ArchiveObject& operator=(ArchiveObject&&) noexcept;
    };
    // Readers of unpacked entries; 0, or -1 for an entry shorter than its
    // counts and lengths claim or with a vertex index outside its mesh.
    int ReadInfoEntry(const std::vector<uint8_t>& entry, OrderRecord& order);
    int ReadInfo2Entry(const std::vector<uint8_t>& entry, OrderRecord& order);
    int ReadObjectEntryV1(const std::vector<uint8_t>& entry, ArchiveObject& out);
    int ReadObjectEntryV35(const std::vector<uint8_t>& entry, ArchiveObject& out);
    int ReadObjectEntryV37(const std::vector<uint8_t>& entry, ArchiveObject& out);

    // Entry bytes.
    static void BuildInfoRecord(const OrderRecord& order, std::vector<uint8_t>& out);
    static void BuildInfo2Record(const OrderRecord& order, std::vector<uint8_t>& out);
    static void AppendCloudBlock(std::vector<uint8_t>& out, const CObjPtCloud& cloud);
    // The coloured mesh block (positions, indices, tags, point colours).
    static void AppendMeshBlock(std::vector<uint8_t>& out, const CObjTriMesh& mesh);
    // Block readers advance `pos`; the mesh readers build the adjacency, the
    // normals (without creases) and the bounding box.
    static bool ReadCloudBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjPtCloud& cloud);
    static bool ReadMeshBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjTriMesh& mesh);
    static bool ReadColouredMeshBlock(const std::vector<uint8_t>& entry, size_t& pos, CObjTriMesh& mesh);

    // ---- order index (CCastIO_Index.cpp) ------------------------------------------------

    // The index in memory, one entry per record in each list.
    struct OrderIndex {
        std::vector<std::string> jobIds, patients, dates, dentists, technicians, saveDates, saveTimes, fileNames;
        std::vector<int32_t> states;
        std::vector<std::string> comments;
        size_t Size() const { return fileNames.size(); }
    };
    // The older layout: no marker, no dentist and comment.
    struct OldOrderIndex {
        std::vector<std::string> jobIds, patients, dates, technicians, saveDates, saveTimes, fileNames;
        std::vector<int32_t> states;
        size_t Size() const { return fileNames.size(); }
    };
    // Appends the records that read whole; returns the position of the last
    // one whose archive name equals the document's, or -1 (also when the file
    // cannot be read).
    int ReadOrderIndex(const std::string& path, OrderIndex& index);
    // As above; `damaged` tells whether the file is there but could not be
    // read whole (its records after the damage are then missing), or lists
    // its folder wrongly: a record whose name is no archive name or another
    // record's, or an archive of the folder that no record names.
    int ReadOrderIndex(const std::string& path, OrderIndex& index, bool& damaged);
    // The records of a damaged index, made sound from the folder's archives,
    // each of which carries its own order record: of the records that did
    // read, those that name an archive of the folder (in their order, each
    // with its archive's record, or as read when the archive's record cannot
    // be read), then every archive none of them names, by number. An archive
    // whose record cannot be read either is listed by its name alone.
    // Records whose name is no archive name or that of no file in the folder
    // (what the damage made of the bytes) and `skip` go.
    void RecoverIndexRecords(OrderIndex& index, const std::string& skip = std::string());
    // The order record an archive carries (its "Info" and "Info2" entries),
    // without reading its objects. 0 or -1.
    int ReadArchiveOrderRecord(const std::string& path, OrderRecord& order);
    int ReadOldOrderIndex(const std::string& path, OldOrderIndex& index);
    // Adds the document's order; 0 or -1.
    int AppendToOrderIndex();
    // Replaces the document's order's record; -1 when it has none or the
    // index cannot be written.
    int UpdateOrderIndex();
    // Deletes the archive and then its record. Nothing happens for a name
    // that is no archive name or that no record holds. When the archive
    // cannot be deleted the record stays. True when both are gone.
    bool DeleteOrder(const std::string& fileName);
    // Rewrites an index of the older layout in the current one.
    void UpgradeOrderIndex();
    static int BuildIndexRecord(std::vector<uint8_t>& out, const std::string& jobId, const std::string& patient,
                                const std::string& date, const std::string& technician, const std::string& saveDate,
                                const std::string& saveTime, const std::string& fileName, const std::string& dentist,
                                const std::string& comment, int32_t state);

    // ---- data packages (CCastIO_Packages.cpp) -----------------------------------------

    // An ".ois" or ".lit" entry of "SurfData.bin" in the program folder,
    // found by its name in any case. 0 or -1.
    int LoadBuiltInGeometry(const std::string& entryName, CObjTriMesh& mesh);
    // By extension: "ois" built-in, "kxg" a custom element package path
    // (both passwords tried). 0 or -1.
    int LoadGeometryByName(const std::string& fileName, CObjTriMesh& mesh);
    int LoadCustomGeometry(const std::string& path, CObjTriMesh& mesh, const std::string& password);

    // The custom elements of "OccluraCustomData" under the common documents folder.
    struct CustomElementLists {
        std::vector<std::string> adapterPaths;
        std::vector<int32_t> adapterTypes;
        std::vector<std::string> adapterNames;
        std::vector<std::string> geometryPaths;
        std::vector<std::string> geometryNames;
        std::vector<int32_t> adapterFixedSize;
        std::vector<int32_t> geometryFixedSize;
    };
    void ListCustomElements(CustomElementLists& lists);
    void ImportCustomGeometries(std::vector<std::string>& paths, std::vector<std::string>& names);
    int ReadCustomElementInfo(const std::string& path, const std::string& password, CustomElementLists& lists);
    int ReadCustomElementName(const std::string& path, const std::string& password, std::string& name);
    // "info.txt": type code, name, flags and the optional "FIXEDSIZE" line.
    int ParseElementInfo(orvena::document::ZipReader& package, int index, std::string& name, int32_t& type,
                         int32_t& flags, int32_t& fixedSize);

    // The library packages into a table: names, the two index lists, values
    // and count. -1 for an unreadable package, and for one whose indices do
    // not fit its lists (the table is then empty).
    int LoadImplantLibrary(const std::string& path, LibraryTable& table);
    int LoadMaterialLibrary(const std::string& path, LibraryTable& table);

    static int ReadOISEntry(const std::vector<uint8_t>& entry, CObjTriMesh& mesh);
    static int ReadLITEntry(const std::vector<uint8_t>& entry, CObjTriMesh& mesh);
    static int ReadStringListEntry(const std::vector<uint8_t>& entry, std::vector<std::string>& list);
    static int ReadIntListEntry(const std::vector<uint8_t>& entry, std::vector<int32_t>& list);
    static int ReadFloatListEntry(const std::vector<uint8_t>& entry, std::vector<float>& list);
    static int ReadIntPairEntry(const std::vector<uint8_t>& entry, int32_t& first, int32_t& second);
    // Sorts the first n names (the indications) by their lower-case bytes,
    // each taking its two index values along; equal names keep their order.
    static void SortIndications(std::vector<std::string>& names, std::vector<int32_t>& first,
                                std::vector<int32_t>& second, int n);

    // ---- scan import (CCastIO_Scan.cpp) -----------------------------------------------

    // The open-file dialog for a scan ("Meshes (*.stl; *.ply; *.obj)"),
    // starting in the job's scan folder (when preferred and known), else
    // "ImportPath", else "DataPath"; OK sets "DataPath" to the file's folder.
    bool SelectScanFile(const std::string& title, std::string& path, std::string& fileTitle, bool preferJobFolder);
    // Reads a scan (stl, ply or obj by its extension in any case) into the
    // empty mesh and prepares it for the tray construction: single-vertex
    // contacts split, every part but the largest removed, with `fillHoles`
    // every hole but the largest (the open base) filled and the scan's
    // vertex colours carried onto the patches, and a scan whose average edge
    // is below 0.2 mm reduced to the tolerance "DefImpRedTol". Logs one line
    // per step; "filled %d/%d" counts only holes left without an open edge.
    // 0; -1, the mesh untouched, when the file cannot be read.
    int ImportScan(const std::string& path, CObjTriMesh& mesh, bool fillHoles);
    // Reads a scan (stl, ply or obj by its extension in any case, English
    // number format) into the mesh as it is in the file: every part, hole
    // and vertex colour kept, no reduction. 0; -1, the mesh untouched, when
    // the file cannot be read or holds no triangle (GetLastError says why).
    int ReadScanFile(const std::string& path, CObjTriMesh& mesh);
    // Why the last ImportScan failed, in the program's language.
    const std::string& GetLastError() const { return m_strLastError; }
    // Every vertex of the mesh takes the colour of the nearest cloud point
    // within maxDistance, or the cloud's mean colour (per byte) without one;
    // the top byte of the colour word becomes 0. An empty cloud changes
    // nothing.
    void TransferVertexColours(CObjTriMesh& mesh, CObjPtCloud& cloud, float maxDistance);
    // The same rule for the points of a cloud.
    void TransferVertexColours(CObjPtCloud& target, CObjPtCloud& cloud, float maxDistance);

private:
    // The reader step of both imports: the file into the mesh as it is.
    int ReadScanGeometry(const std::string& path, CObjTriMesh& mesh);
    std::string m_strLastError;
    // The colour rule of both TransferVertexColours over the target points.
    static void TransferColours(std::vector<CORVAPt>& targets, CObjPtCloud& cloud, float maxDistance);
    // Index operations inside a FolderLock the caller holds; NotInIndex when
    // the update finds no record of the order.
    static constexpr int NotInIndex = -2;
    int AppendToOrderIndexLocked();
    // A new order whose job id is the job counter's number takes the first
    // number from there on that no order in the folder's index holds, and the
    // counter stands past it; any other job id is kept and the counter moves
    // on by one. Inside the FolderLock that also covers the index entry, so
    // two programs on one folder never give out the same number.
    void NumberNewOrderLocked();
    // ReadOrderIndex without looking at the folder; `whole` is false when
    // the file is there but does not read whole.
    int ReadIndexFile(const std::string& path, OrderIndex& index, bool& whole);
    // The folder's index as it is to be rewritten: read whole, converted from
    // the older layout, or, for a file that does not read whole or whose
    // damaged names leave an archive of the folder unlisted (ReadOrderIndex),
    // its records made sound from the archives (RecoverIndexRecords with
    // `skip`), the damaged file kept beside it first. False, and nothing
    // may be written, when it can be none of these.
    bool LoadIndexForRewrite(OrderIndex& index, const std::string& skip);
    int UpdateOrderIndexLocked();
    bool BuildArchive(std::vector<uint8_t>& archive, bool autosave);
    // The archive name a restored autosave keeps (RestoreAutosave); empty
    // when `found` is no archive name or names another order.
    std::string RestoredArchiveName(const std::string& found);
    bool BuildEntries(orvena::document::ZipWriter& writer, bool autosave);
    void SetSaveDateAndTime();
    void LogError(const std::string& what) const;
    int ReadObjectEntry(const std::vector<uint8_t>& entry, int layout, ArchiveObject& out);
    int WriteIndex(const std::filesystem::path& path, const OrderIndex& index);
    bool ReadPackageLists(const std::string& path, const std::string& password, bool implants, LibraryTable& table,
                          std::vector<std::string>& english1, std::vector<std::string>& english2,
                          std::vector<int32_t>& info);
};
