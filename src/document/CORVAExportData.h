#pragma once
// The exporter: writes meshes, point clouds and workspaces to files. Created
// on the stack for one operation; owns nothing. Members are grouped by topic,
// one source file per topic (CORVAExportData_<Topic>.cpp).
//
// Every writer writes through a temporary file in the target's folder that
// replaces the target only when every byte and the close succeeded: a failed
// write leaves the previous file as it was and no partial file behind. Writers
// return 0 on success and -1 on failure, with the reason in GetLastError();
// they show no message box (callers report). Text formats are written with a
// decimal point and CR LF line ends ("\r\n").
//
// User-interface thread only.

#include <array>
#include <string>
#include <vector>
// Workspace and banner-file writers.
#include <cstdint>
#include <ctime>
#include <functional>

#include "core/CORVAFile.h"

class CORVAApp;
class CORVADoc;
class CORVAObject;
class CORVAView;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;
class CObjTriangCloud;
// Workspace writer.
class CStorableVP;
namespace orvena::document {
class AtomicFileWriter;
}

class CORVAExportData {
public:
    static constexpr int WriteOk = 0;
    static constexpr int WriteFailed = -1;

    // Takes the active view and its document from the application record
    // (CORVAAfxObject); a null application means the running one.
    explicit CORVAExportData(CORVAApp* app = nullptr);
    virtual ~CORVAExportData();
    CORVAExportData(const CORVAExportData&) = delete;
    CORVAExportData& operator=(const CORVAExportData&) = delete;

    // Why the last write failed ("" after a success).
    const std::string& GetLastError() const { return m_strLastError; }

    // ---- export dialog and command (CORVAExportData.cpp) -----------------------------

    // The save dialog for exporting `object`: a default file name from the
    // order record, the STL filter for meshes, the job, export or working
    // folder as the start. On OK: the full path, the extension as typed
    // (without the dot), the working folder set to the file's folder; true.
    // False when the user cancels.
    bool SelectExportFile(std::string& path, std::string& extension, CORVAObject* object, bool preferJobFolder);
    // For each object in turn: the dialog, then a mesh with the extension
    // "stl" (any case) is written as binary STL. Cancel ends the command;
    // a failed write and an object that cannot be written are reported.
    void ExportObjectsCommand(const std::vector<CORVAObject*>& objects);
    // The file of a finished mesh for the export commands: under the wait
    // cursor, with `busyView` (may be null) in cursor mode 2, "Processing..."
    // in the status bar and the monitor's logging off while it reduces, the
    // mesh reduced into a temporary copy (tolerance 0.005 mm, at most 3
    // passes, edges up to 2 mm); then cursor mode 0, "Ready", and the copy
    // written as binary STL, or the mesh itself when the reduction failed.
    // The mesh is not changed. A failed write is shown ("Unable to write
    // <path>!" and the reason) and gives false.
    //
    // `acceptReduced` (when given) judges each reduced copy, with the
    // monitor logging again; a copy it turns down names the spots where it
    // went wrong. The reduction is then redone with every vertex of the mesh
    // within ReduceAgainRadii of the spots named so far kept, first the
    // smaller radius, then the larger. A copy still turned down after that,
    // or turned down without spots, counts as a failed reduction.
    using ReducedCheck = std::function<bool(const CObjTriMesh& reduced, std::vector<std::array<float, 3>>& spots)>;
    static constexpr float ReduceAgainRadii[2] = {3.0f, 6.0f};
    bool WriteReducedExport(const std::string& path, CObjTriMesh& mesh, CORVAView* busyView,
                            const ReducedCheck& acceptReduced = {});
    // The default export name: patient, dentist (or technician) and date
    // joined by "_", without path characters, blanks as "_"; at most
    // MaxDefaultNameLength bytes.
    static std::string BuildDefaultExportName(const std::string& patient, const std::string& dentist,
                                              const std::string& technician, const std::string& date);
    static constexpr size_t MaxDefaultNameLength = 200;

    // ---- mesh writers (CORVAExportData_Mesh.cpp) ---------------------------------------

    // Binary STL: 80-byte header (the maker's web address, blanks), uint32
    // count, per triangle its stored normal, its three corners in vertex
    // order and a zero attribute. -1 also for a corner index outside the mesh.
    int WriteBinarySTL(const std::string& path, CObjTriMesh& mesh);
    // ASCII STL ("solid <file title>", "facet normal", "vertex" with "%f").
    int WriteAsciiSTL(const std::string& path, CObjTriMesh& mesh);
    // "OFF", "<points> <triangles> 0", "%f %f %f" per point, "3 i j k" per triangle.
    int WriteOFF(const std::string& path, CObjTriMesh& mesh);
    // int32 P, int32 T, P x (x, y, z), T x three int32 indices.
    int WriteBinaryMesh(const std::string& path, CObjTriMesh& mesh);
    // int32 P, int32 T, P x (x, y, z, nx, ny, nz), T x (normal, three int32 indices).
    int WriteBinaryMeshWithNormals(const std::string& path, CObjTriMesh& mesh);
    // WriteBinaryMesh followed by the object's texture block.
    int WriteBinaryMeshWithTexture(const std::string& path, CObjTriMesh& mesh);
    // PLY of the mesh's vertices and triangles, binary little-endian or
    // ASCII; uchar red, green, blue per vertex when the mesh is drawn with
    // its vertex colours.
    int WritePLYMesh(const std::string& path, CObjTriMesh& mesh, bool binary);
    // OBJ: "v x y z" (with "r g b" as fractions when the mesh is drawn with
    // its vertex colours) and "f i j k"; numbers read back bit for bit.
    int WriteOBJ(const std::string& path, CObjTriMesh& mesh);

    // ---- triangle-cloud and point-cloud writers (CORVAExportData_Clouds.cpp) -------------

    int WriteTriangCloudAsciiSTL(const std::string& path, CObjTriangCloud& cloud);
    // Binary STL whose header is "This is the binary STL file: " and the full
    // path, blank-padded and cut to 80 bytes.
    int WriteTriangCloudBinarySTL(const std::string& path, CObjTriangCloud& cloud);
    // "%f %f %f" per point.
    int WritePointCloudXYZ(const std::string& path, CObjPointCloud& cloud);
    int WritePtCloudXYZ(const std::string& path, CObjPtCloud& cloud);
    // "%f %f %f %f %f %f" (position and normal) per point.
    int WritePtCloudXYZNormals(const std::string& path, CObjPtCloud& cloud);
    // Per object a separator line with its number, then the points of the
    // point clouds among them.
    int WriteCloudsText(const std::string& path, const std::vector<CORVAObject*>& objects);
    // ASCII PLY of the points (no faces).
    int WritePLY(const std::string& path, CObjPtCloud& cloud);
    // int32 n, n x (x, y, z).
    int WriteSBP(const std::string& path, CObjPtCloud& cloud);
    // Structured scan: grid size, frame, per point position, grid cell and nx.
    int WritePXA(const std::string& path, CObjPtCloud& cloud);
    // Scan lines: runs of points split at tags of 1024 and above, positions
    // and per-point quality. Nothing is written for a cloud without points.
    int WriteScanLines(const std::string& path, CObjPtCloud& cloud);

    // ---- workspace files (CORVAExportData_Workspace.cpp) ---------------------------------
    // Version 18: the version, the active view's viewpoint, the object count,
    // then per object its kind code and, for the saved kinds, the attribute
    // block and the object's record; other kinds are bare codes. A failed
    // write shows "Error saving data!", leaves any previous file as it was and
    // keeps the path out of the recent-file list.

    // The save dialog ("Save Workspace", "*.ovw") in the working folder,
    // which then becomes the file's folder. -1 also when cancelled.
    int SaveWorkspace();
    int SaveWorkspace(const std::string& path);
    // The version-18 object header: the object's attribute block.
    static void WriteObjectHeader(CORVAFile& file, CORVAObject& object);
    // The 76-byte viewpoint record with the reserved word 0.
    static void WriteViewpoint(const CStorableVP& viewpoint, CORVAFile& file);
    // Kinds whose objects workspaces store with their data: 1 to 9, 11, 13, 15, 17.
    static bool IsSavedWorkspaceKind(int kind);

    // ---- banner point-cloud and triangle-cloud files (CORVAExportData_Banner.cpp) --------
    // A 256-byte text banner (prefix and local time, blank-padded), an int32
    // cloud count, then one record per cloud.

    // Indexed point clouds (kind 17); any other object in the list shows
    // "Inconsistent object type selection!" and writes nothing.
    int WritePointCloudFile(const std::string& path, const std::vector<CORVAObject*>& objects);
    int WriteSinglePointCloudFile(const std::string& path, CObjPointCloud& cloud);
    // Triangle clouds (kind 15), with the same check.
    int WriteTriangCloudFile(const std::string& path, const std::vector<CORVAObject*>& objects);
    // Clouds of the matching library (GetNumPoints(), GetPointObject(i)->x, y, z).
    template <typename MatchingCloud>
    int WriteBinaryPointCloudKP(const std::string& path, const std::vector<MatchingCloud*>& clouds)
    {
        return WriteBannerFile(path, false, static_cast<int32_t>(clouds.size()), [&clouds](CORVAFile& file, int i) {
            MatchingCloud& cloud = *clouds[static_cast<size_t>(i)];
            const int n = cloud.GetNumPoints();
            file.WriteInt32(n);
            for (int k = 0; k < n; ++k) {
                const auto* p = cloud.GetPointObject(k);
                file.WriteFloat(p->x);
                file.WriteFloat(p->y);
                file.WriteFloat(p->z);
            }
            return true;
        });
    }
    template <typename MatchingCloud>
    int WriteSingleBinaryPointCloudKP(const std::string& path, MatchingCloud& cloud)
    {
        std::vector<MatchingCloud*> clouds{&cloud};
        return WriteBinaryPointCloudKP(path, clouds);
    }
    // The banner text of the point-cloud (or triangle-cloud) file written
    // at `when`, padded to 256 bytes.
    static std::string BuildBanner(bool triangleCloud, std::time_t when);
    // Writes the banner, the count and each record i (0 to count-1) through
    // writeRecord, which returns false for a record it cannot write.
    int WriteBannerFile(const std::string& path, bool triangleCloud, int32_t count,
                        const std::function<bool(CORVAFile&, int)>& writeRecord);


protected:
    int Fail(const std::string& reason);
    void SetStatus(const std::string& text);
    void SetProgress(int permille);
    // Commits the written file: "Ready" in the status bar and WriteOk, or
    // "Unable to write <path>" and the failure.
    int CommitWrite(orvena::document::AtomicFileWriter& out, const std::string& path);
    // Clears the last error, checks the mesh's corner indices and opens the
    // file; false, with the reason, when either fails.
    bool BeginMeshWrite(orvena::document::AtomicFileWriter& out, const std::string& path, const CObjTriMesh& mesh);
    // The raw binary mesh writers: positions (with normals when asked), the
    // triangles, then the texture block when asked.
    int WriteRawMeshFile(const std::string& path, CObjTriMesh& mesh, bool withNormals, bool withTexture);

    CORVAApp* m_pApp;
    CORVAView* m_pView;
    CORVADoc* m_pDoc;
    std::string m_strLastError;
};
