#pragma once
// The importer: reads mesh, point-cloud and workspace files into new objects
// of the document. Created on the stack for one operation; holds no state
// between calls. Members are grouped by topic, one source file per topic
// (CORVAImportData_<Topic>.cpp).
//
// Readers fill an empty object that their caller created and return 0, or -1
// when the file does not open or is not a valid file of its kind; the caller
// deletes the object then, so a failed read never reaches the document. No
// reader trusts a count or an index from a file: counts are bounded by the
// bytes left before anything is reserved, sizes are computed in 64 bits and
// every vertex index is checked; the readers (all but the triangle-cloud soup) also refuse
// coordinates that are not finite numbers. Their reason of the last failure
// is kept (GetLastError), logged and shown in the status bar; message boxes
// are the callers'.
//
// Text formats are read with a decimal point whatever the program's numeric
// locale. User-interface thread only; the mesh readers run parallel loops
// inside, with results that do not depend on the number of threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CObjTriangCloud;
class CORVAObject;
class CORVAFile;
class CObjPointCloud;
class CStorableVP;
namespace orvena::document {
class LineReader;
}

class CORVAImportData : public CORVABase {
public:
    // Reader results.
    static constexpr int ReadOk = 0;
    static constexpr int ReadFailed = -1;

    // keepOut: the import operations that honour it create, name and label
    // the object but leave it out of the document; the caller owns it.
    explicit CORVAImportData(bool keepOut = false);
    ~CORVAImportData() override;
    CORVAImportData(const CORVAImportData&) = delete;
    CORVAImportData& operator=(const CORVAImportData&) = delete;

    bool GetKeepOut() const { return m_bKeepOut; }
    // Why the last read failed ("" after a success).
    const std::string& GetLastError() const { return m_strLastError; }

    // ---- loading by extension (document/CORVAImportData.cpp) ------------------------------------
    // "stl", "ply" and "obj" become new meshes named after the file (its name
    // without the extension) with the status text "Imported"; "ovw" and "ovs"
    // replace the document's objects with a workspace after asking. The
    // extension is compared without regard to case. True when a workspace
    // loaded (or the user kept the current objects), or when the number of
    // objects changed; then the path goes to the recent-file list and its
    // folder becomes the working folder.
    // A failure leaves its reason in GetLastError, also when no reader ran.
    bool LoadFile(const std::string& path);
    // Why a file is refused before or without a reader: it is missing, no
    // file, of a type no reader takes, or gave no object.
    static std::string RefusalReason(const std::string& path);

    // ---- mesh import operations (document/CORVAImportData_Mesh.cpp) -----------------------------
    // Each creates a mesh, reads the file into it and, on success, adds it to
    // the document (unless the keep-out flag is set), names it and gives it the
    // status text "Imported". Null, with nothing added, when the read fails.

    CObjTriMesh* ImportSTLObject(const std::string& path, const std::string& name);
    // As ImportSTLObject with the ASCII reader; always added to the document.
    CObjTriMesh* ImportASCIISTLObject(const std::string& path, const std::string& name);
    CObjTriMesh* ImportPLYObject(const std::string& path, const std::string& name);
    CObjTriMesh* ImportOBJObject(const std::string& path, const std::string& name);

    // ---- mesh readers (document/CORVAImportData_Mesh.cpp) ---------------------------------------

    // Binary STL when the length is exactly 84 + 50 x the count at offset 80
    // (whatever the header says), ASCII STL otherwise. Corners at exactly
    // equal positions become one vertex, numbered in order of first
    // appearance; builds the adjacency, normals and bounding box.
    int ReadSTL(const std::string& path, CObjTriMesh& mesh);
    // Every "vertex" line is a corner (keyword in any case, followed by a
    // blank); each third corner closes a triangle. A "vertex" line without
    // three numbers makes the read fail.
    int ReadASCIISTL(const std::string& path, CObjTriMesh& mesh);
    // ASCII and binary little-endian PLY with triangle faces; x, y, z (and
    // at most three unused floats) and optional uchar colours per vertex.
    // Big-endian bodies, other vertex layouts and faces that are not
    // triangles are refused.
    int ReadPLY(const std::string& path, CObjTriMesh& mesh);
    // "v" and "f" lines (plain, v//n or v/t corners; negative numbers count
    // back from the last vertex read); vertices at equal positions are merged
    // and unused ones dropped. Per-vertex colours are applied when every
    // vertex has them.
    int ReadOBJ(const std::string& path, CObjTriMesh& mesh);

    // ---- alternative STL readers (document/CORVAImportData_STLVariants.cpp) ---------------------

    // STL into a triangle soup: three new points per triangle, the facet
    // normal of the file, bounding box and minimum side length. The ASCII
    // reader takes the keywords as written (lower case).
    int ReadASCIISTLTriangleCloud(const std::string& path, CObjTriangCloud& cloud);
    // ReadBinarySTLToTriangCloud with a reason for every failure, refusing
    // coordinates that are not finite numbers too (the cloud as it was).
    // The length must hold the count at offset 80: (length - 84) / 50 must
    // equal it, so up to 49 trailing bytes pass.
    int ReadBinarySTLTriangleCloud(const std::string& path, CObjTriangCloud& cloud);
    // Binary STL as a soup, welded (coincident points merged) into a new
    // triangle-cloud object of the document with the status text "Imported".
    void ImportSTLAsTriangleCloud(const std::string& path, const std::string& name);
    // Every 100th corner of a binary STL (corners 0, 100, 200, ...).
    int ReadBinarySTLSampledCloud(const std::string& path, CObjPtCloud& cloud);
    void ImportSTLSampledCloudObject(const std::string& path, const std::string& name);
    // Binary STL into an indexed mesh, welded as ReadSTL does; the length
    // check of ReadBinarySTLTriangleCloud applies.
    int ReadBinarySTLStream(const std::string& path, CObjTriMesh& mesh);
    // ASCII STL read in pieces of at most 99 characters; a piece that reads
    // as " vertex %f %f %f" (keyword in lower case) is a corner.
    int ReadASCIISTLStdio(const std::string& path, CObjTriMesh& mesh);
    // True when the file opens and its length differs from 84 + 50 x the
    // count at offset 80.
    bool IsASCIISTL(const std::string& path);

    // ---- binary STL as a triangle-cloud soup (CORVAImportData_STL.cpp) -------------

    // Reads a binary STL file into an empty triangle cloud as a soup: three
    // new points per facet (never shared), each listing its facet, and one
    // triangle per facet with the file's normal unchanged, in file order.
    // Sets the bounding box from the vertices and the minimum side length
    // from the shortest facet side (at least 1e-4). Reports progress every
    // 200 facets and 0 at the end.
    // 0 on success; -1 when the file does not open, is shorter than its
    // 84-byte header, its stored facet count differs from (length - 84) / 50
    // (nothing is read then), or it cannot be read to the end (the cloud is
    // left as it was).
    static int ReadBinarySTLToTriangCloud(const std::filesystem::path& path, CObjTriangCloud& cloud);

    // ---- workspace files (document/CORVAImportData_Workspace.cpp) -------------------------------
    // A workspace is read completely into objects of its own before any of
    // them reaches the document: a short or corrupt file (a count or text
    // beyond the file, a record its object refuses) gives -1 with the reason
    // and leaves the document as it was. Objects of versions 17 and 18 keep
    // their stored ids, except an id that is taken already (by an object of
    // the document or an earlier one of the file) or lies outside 0 to
    // MaxWorkspaceId: such an object gets a free id, and part ids of the file
    // that named a taken id follow it. The next id then becomes one more than
    // the largest. Objects of older versions get new ids from the document.
    // A point cloud's trailing byte is its has-normals flag, and a display
    // mode that needs the record (shaded clouds) is applied after it.

    static constexpr int MaxWorkspaceId = 0x3FFFFFFF;

    // Versioned ".ovw" file: 0, or -1 with the reason when the file cannot be
    // opened, holds an unknown version (or is no workspace at all), is short
    // or corrupt, holds an entry of a kind no object bears, bytes after its
    // last entry, or a cloud or mesh coordinate that is not finite. With
    // `add` the views are not redrawn and the stored viewpoint is not applied.
    int LoadWorkspace(const std::string& path, bool add);
    // ".ovs" file (no version field); the stored viewpoint is always applied.
    int LoadOvsWorkspace(const std::string& path);
    // The body of one version: the file positioned after the version field
    // (ovs: at its start, version 0). 0, or -1 with nothing added.
    int ReadWorkspaceBody(CORVAFile& file, bool add, int version);
    int ReadWorkspaceV1(CORVAFile& file, bool add);
    int ReadWorkspaceV2(CORVAFile& file, bool add);
    int ReadWorkspaceV3(CORVAFile& file, bool add);
    int ReadWorkspaceV4(CORVAFile& file, bool add);
    int ReadWorkspaceV6(CORVAFile& file, bool add);
    int ReadWorkspaceV7(CORVAFile& file, bool add);
    int ReadWorkspaceV9(CORVAFile& file, bool add);
    int ReadWorkspaceV17(CORVAFile& file, bool add);
    int ReadWorkspaceV18(CORVAFile& file, bool add);
    // The object header layouts; false, with the object unchanged, when the
    // header is short. ovs: texts, visible, display mode, point size, colour,
    // mosaic index; V1 adds the raster size, V3 the draw flags; V6 drops 21
    // and V7 152 more bytes; V9, V17 and V18 are the object's attribute blocks.
    static bool ReadObjectHeaderOvs(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV1(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV3(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV6(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV7(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV9(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV17(CORVAFile& file, CORVAObject& object);
    static bool ReadObjectHeaderV18(CORVAFile& file, CORVAObject& object);
    // Skips the reserved word and reads the other fields (76 bytes in all);
    // false, record unchanged, when the file ends first.
    static bool ReadViewpoint(CORVAFile& file, CStorableVP& viewpoint);
    // Command 32809: asks before deleting the objects (string 312), empties
    // the document, then asks for an ".ovw" or ".ovs" file.
    void OpenWorkspaceCommand();
    // Command 33181: empties the undo step and adds an ".ovw" file's objects.
    void AddWorkspaceCommand();
    // Command 32870: STL files and workspaces chosen together, read in
    // ascending byte order of their names.
    void ImportObjectsCommand();

    // ---- text point clouds (document/CORVAImportData_TextClouds.cpp) ----------------------------
    // One point per line. Lines that do not hold their numbers are skipped;
    // a coordinate that is not a finite number fails the read. The cloud is
    // only changed by a successful read. Status "Loading %s (%i Bytes)",
    // progress every 200 lines, "Ready" at the end.

    // "%f %f %f %f %f %f": position and normal; three to five numbers take
    // the normal of the last six-number line. The has-normals mark is set
    // exactly when every point had six numbers. Here and in the three-column
    // readers numbers may also be separated by commas, or by semicolons (then
    // a comma is the decimal mark); a file that yields no point, or that holds
    // binary data or UTF-16 text, fails with a reason.
    int ReadCloudWithNormals(const std::string& path, CObjPtCloud& cloud);
    // "%f %f %f" lines as new points of the indexed cloud.
    int ReadXYZCloud(const std::string& path, CObjPointCloud& cloud);
    // The same into the matching library's cloud (AddPoint(x, y, z) and
    // ComputeBoundingBox()).
    template <typename MatchingCloud>
    int ReadXYZMatchingCloud(const std::string& path, MatchingCloud& cloud)
    {
        const int result = ReadXYZPoints(path, [&cloud](float x, float y, float z) { cloud.AddPoint(x, y, z); });
        if (result == ReadOk)
            cloud.ComputeBoundingBox();
        return result;
    }
    // The three-column reader behind both: every point to `addPoint`, in
    // file order, once the whole file has been read.
    int ReadXYZPoints(const std::string& path, const std::function<void(float, float, float)>& addPoint);
    // "%f, %f, %f, %d" (position and tag) for lines with a comma, "%f %f %f"
    // (tag 0) for the others.
    int ReadTaggedCloud(const std::string& path, CObjPtCloud& cloud);
    // The "%f %f %f ," lines after the first line "point [" up to the first
    // line that is not a point; -1 without such a line.
    int ReadPointListCloud(const std::string& path, CObjPtCloud& cloud);
    // "<p>%f %f %f</p>" lines (leading blanks allowed); no status.
    int ReadHTMLPointCloud(const std::string& path, CObjPtCloud& cloud);
    // One block of a file of several clouds: point lines (a digit among the
    // first three characters, "%f %f %f") up to a text line after them
    // (true: more blocks follow when two or more bytes remain) or a line of
    // at most two characters or the end of the file (false). A point line
    // whose numbers are not finite adds nothing.
    bool ReadCloudSegment(orvena::document::LineReader& lines, uint64_t length, const std::string& fileName,
                          CObjPointCloud& cloud);
    // Every block with points as a new cloud "<base>_<i>"; a file of one
    // block gives one cloud named <base>.
    void ImportMultiCloudObjects(const std::string& path, const std::string& baseName);
    // The readers into new clouds, added whatever the keep-out flag says.
    void ImportCloudWithNormalsObject(const std::string& path, const std::string& name);
    void ImportTaggedCloudObject(const std::string& path, const std::string& name);
    void ImportPointListCloudObject(const std::string& path, const std::string& name);
    void ImportHTMLPointCloudObject(const std::string& path, const std::string& name);

    // ---- scanner grids and scan poses (document/CORVAImportData_ScanGrids.cpp) ------------------
    // Ordered scans: a point's tag is row x 65536 + column (rows and columns
    // 0 to 65535), the cloud's raster size rows x 65536 + columns. Counts and
    // grid sizes are checked against the file before anything is reserved;
    // the target is only changed by a successful read. No message boxes.

    // Text heights sized by the scanner settings ("RivIRO": Resolution,
    // Height, Width, BFilter); points (-row s, -column s, d s) inside the
    // border for heights d that are not 0.
    int ReadHeightMapText(const std::string& path, CObjPtCloud& cloud);
    // Text scan: an optional pose line (tx ty tz ax ay az), the size line
    // "rows columns", then rows x columns values. `pose` (12 floats, or null)
    // receives the pose: from the pose line, else from twelve values after
    // the grid, else the identity.
    int ReadScanWithPose(const std::string& path, CObjPtCloud& cloud, float* pose);
    // Pose record p0..p11 from the angles (radians) and the translation (mm).
    void ComputeScanPose(float ax, float ay, float az, float tx, float ty, float tz, float pose[12]);
    // out = a x b, 3 x 3 row by row; out may not alias a or b.
    static void MultiplyMatrix3(const float a[9], const float b[9], float out[9]);
    // ReadScanWithPose without pose into a new cloud; honours the keep-out
    // flag. Null on failure.
    CObjPtCloud* ImportScanWithPoseObject(const std::string& path, const std::string& name);
    // The pxa layout of WritePXA: points with grid cell and value (as nx).
    int ReadGridScanWithFrame(const std::string& path, CObjPtCloud& cloud);
    // The scan-line layout of WriteScanLines; every segment's first point
    // gets 1024 added to its tag. Counts must agree: as many values as
    // points, and segment lengths (when given) adding up to the points.
    int ReadSegmentedScan(const std::string& path, CObjPtCloud& cloud);
    // int16 columns, int16 rows, then x, y, z float32 in micrometres per
    // cell (x = y = z < 0: empty). Meshed by raster (edges up to 4 mm), or
    // only the points.
    int ReadGridScanMesh(const std::string& path, CObjTriMesh& mesh);
    int ReadGridScanCloud(const std::string& path, CObjPtCloud& cloud);
    // 144 x 176 lines "%f %f %f %f", spikes removed, meshed by raster; the
    // mesher's result.
    int ReadTextGridScanMesh(const std::string& path, CObjTriMesh& mesh);
    // 600 x 800 big-endian 24-bit heights, meshed by raster.
    int ReadRangeImageMesh(const std::string& path, CObjTriMesh& mesh);
    // A range-scan file of the range-scan module (binary true: ".3d", false:
    // ".3dv"), meshed by raster.
    int ReadRangeScanMesh(const std::string& path, CObjTriMesh& mesh, bool binary);
    // The readers into new objects, always added.
    void ImportGridScanWithFrameObject(const std::string& path, const std::string& name);
    CObjPtCloud* ImportSegmentedScanObject(const std::string& path, const std::string& name);
    void ImportGridScanMeshObject(const std::string& path, const std::string& name);
    void ImportTextGridScanMeshObject(const std::string& path, const std::string& name);
    void ImportRangeImageMeshObject(const std::string& path, const std::string& name);
    void ImportRangeScanMeshObject(const std::string& path, const std::string& name, bool binary);

    // The range-scan reader of the scanner library, which lies above this one
    // and installs it at start-up. Without it the range-scan readers fail
    // with the reason.
    struct ScanServices {
        // path, cloud, binary: true reads a ".3d" file (CQRXFileIO::ReadBinaryGrid),
        // false a ".3dv" file (CQRXFileIO::ReadTextGrid); negative on failure.
        std::function<int(const std::string&, CObjPtCloud&, bool)> readRangeScan;
    };
    static ScanServices& GetScanServices();

    // ---- binary, OFF, VRML and other object readers (document/CORVAImportData_Objects.cpp) ------
    // Counts and indices are checked against the file; the target is only
    // changed by a successful read.

    // int32 V, int32 T, V x (x, y, z), T x three int32 indices.
    int ReadBinaryMesh(const std::string& path, CObjTriMesh& mesh);
    // V x (x, y, z, nx, ny, nz), T x (normal, three indices); the file's
    // normals are kept, only the bounding box is computed.
    int ReadBinaryMeshWithNormals(const std::string& path, CObjTriMesh& mesh);
    // ReadBinaryMesh followed by the object's texture block.
    int ReadBinaryTexturedMesh(const std::string& path, CObjTriMesh& mesh);
    // "OFF" or "COFF" (any case), alone or followed by "V F E" on the same
    // line, else "V F E" on the next; V vertex lines (colours after the
    // position not used) and F face lines, each a fan of triangles over its
    // corners in file order. Other lines, blank lines and "#" comments are
    // skipped; vertices are not welded. A short file leaves the mesh as it was.
    int ReadOFF(const std::string& path, CObjTriMesh& mesh);
    // VRML indexed face set with an image texture (in the file's folder or
    // below it) and texture coordinates; -1 when a part is missing or the
    // image is missing or does not decode.
    int ReadTexturedVRMLMesh(const std::string& path, CObjTriMesh& mesh);
    // Base64 vertices between "vertex_count" and "</Vertices>"; -1, with the
    // message "Invalid file description", when their number differs from
    // the declared one.
    int ReadEncodedVertexFile(const std::string& path, CObjPtCloud& cloud);
    static bool IsBase64Char(char c);
    // Six characters '0' or '1', most significant bit first, and a
    // terminating zero (buffer of at least 7).
    static void SixBitsToText(int value, char* buffer);
    // int32 n, n x (x, y, z).
    int ReadSBPCloud(const std::string& path, CObjPtCloud& cloud);
    // int32 n, n x (x, y, z, nx, ny, nz, int32 tag).
    int ReadBinaryCloudWithNormals(const std::string& path, CObjPtCloud& cloud);
    // Every scan of a scan-grid file as an indexed cloud of its valid cells
    // (z above the no-data value less 1, computed in float),
    // named after the scan and appended to `clouds` (the caller owns them
    // unless `add` put them into the document). 0, or -1 with nothing created.
    int ReadBPCClouds(const std::string& path, std::vector<CObjPointCloud*>& clouds, bool add);
    void ImportBPCClouds(const std::string& path);
    // Banner files: every cloud into the document, named after the file.
    // Nothing is added unless every record reads.
    int ImportBannerPointClouds(const std::string& path);
    bool ImportBannerTriangleClouds(const std::string& path);
    // A bridge case file (".den") read by the crown module's glue tool,
    // reached through the hook of document/GlueCaseImport.h: its elements
    // become meshes named after baseName. False, with the reason in
    // GetLastError and nothing added, when no loader is installed, the file
    // cannot be opened or it holds no readable element.
    bool ImportGlueCaseFile(const std::string& path, const std::string& baseName);
    // Vertex colours from white (lowest) to blue (highest); a mesh without
    // height is all white.
    void ColourMeshByHeight(CObjTriMesh& mesh);
    // The readers into new objects; only ImportOFFObject honours the
    // keep-out flag. Null on failure.
    CObjTriMesh* ImportBinaryMeshObject(const std::string& path, const std::string& name);
    CObjTriMesh* ImportBinaryMeshWithNormalsObject(const std::string& path, const std::string& name);
    CObjTriMesh* ImportBinaryTexturedMeshObject(const std::string& path, const std::string& name);
    CObjTriMesh* ImportOFFObject(const std::string& path, const std::string& name);
    void ImportTexturedVRMLObject(const std::string& path, const std::string& name);
    CObjPtCloud* ImportEncodedVertexObject(const std::string& path, const std::string& name);
    void ImportSBPCloudObject(const std::string& path, const std::string& name);
    void ImportBinaryCloudWithNormalsObject(const std::string& path, const std::string& name);
    // A reader of no format: reads nothing, leaves the mesh as it is and
    // returns -1.
    int ReadNothing(const std::string& path, CObjTriMesh& mesh);
    // An import of no format: makes an empty mesh, deletes it again, shows
    // "Ready" and returns 0; the document is not touched.
    int ImportNothing(const std::string& path, const std::string& name);

protected:
    // The three raw binary mesh formats: plain, with a texture block, with normals.
    int ReadRawMeshFile(const std::string& path, CObjTriMesh& mesh, bool withNormals, bool withTexture);
    // Records the reason of a failed read (log and status bar) and returns -1.
    int Fail(const std::string& reason);
    void ClearError() { m_strLastError.clear(); }

    // What the import operations do around their reader besides reading; the
    // operations differ in these, and their callers rely on the differences.
    enum class ReadyAfter { Never, Success, Always };
    struct ImportSteps {
        // Leave the object out of the document when the keep-out flag is set;
        // the caller owns it then.
        bool honourKeepOut = false;
        // The wait cursor over the read (readers that show their own go
        // without).
        bool waitCursor = true;
        // NumericLocale::English over the read and the hand-over.
        bool englishNumbers = false;
        // Without a document to take the object: the reason the operation
        // fails with (log and status bar), or null to return null quietly.
        const char* noDocumentReason = nullptr;
        // "Ready" in the status bar at the end: never, after a success, or
        // whatever the outcome.
        ReadyAfter ready = ReadyAfter::Never;
    };
    // The one way a read result becomes a document object: `read` fills the
    // fresh object; on success it goes to the document (AddImported); on any
    // failure it is deleted and null comes back. Returns the object, which
    // the document owns unless it was kept out.
    template <typename Object, typename Read>
    Object* ImportObject(std::unique_ptr<Object> object, const std::string& name, const ImportSteps& steps, Read&& read)
    {
        Object& target = *object;
        return static_cast<Object*>(RunImport(std::move(object), name, steps, [&]() { return read(target); }));
    }
    template <typename Object, typename Read>
    Object* ImportObject(const std::string& name, const ImportSteps& steps, Read&& read)
    {
        return ImportObject(std::make_unique<Object>(), name, steps, std::forward<Read>(read));
    }
    CORVAObject* RunImport(std::unique_ptr<CORVAObject> object, const std::string& name, const ImportSteps& steps,
                           const std::function<int()>& read);
    // The hand-over step, also for readers that create several objects:
    // AddObject (no source; unless kept out), then the name and the status
    // text "Imported". False, with the object still the caller's, when there
    // is no document to take it. A mesh gets its crease normals first, so
    // that its first draw finds them.
    bool AddImported(CORVAObject* object, const std::string& name, bool honourKeepOut);
    void SetStatus(const std::string& text);
    void SetProgress(int permille);
    // Before a workspace replaces the objects: true when the document is
    // empty (or missing) or the user agrees to delete its objects.
    bool MayReplaceObjects();
    // Drops the view's temporary objects and the document's objects,
    // selections, order record, changed flag and undo steps, and redraws.
    void EmptyDocumentForWorkspace();

    bool m_bKeepOut;
    std::string m_strLastError;
    // Set while LoadFile or Open Workspace reads a workspace: the document is
    // emptied just before the objects read whole go into it.
    bool m_bReplaceDocument = false;
};
