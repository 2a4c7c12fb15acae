#pragma once
// The importer: reads mesh, point-cloud and workspace files into new objects
// of the document. Created on the stack for one operation; holds no state
// between calls. Members are grouped by topic, one source file per topic
// (CORVAImportData_<Topic>.cpp): the objects library implements the one
// reader the scene objects need themselves (a binary STL into a
// triangle-cloud soup), the document library all the others.
//
// Readers fill an empty object that their caller created and return 0, or -1
// when the file does not open or is not a valid file of its kind; the caller
// deletes the object then, so a failed read never reaches the document. No
// reader trusts a count or an index from a file: counts are bounded by the
// bytes left before anything is reserved, sizes are computed in 64 bits, every
// vertex index is checked and non-finite coordinates are refused. The reason
// of the last failure is kept (GetLastError), logged and shown in the status
// bar; message boxes are the callers'.
//
// Text formats are read with a decimal point whatever the program's numeric
// locale. User-interface thread only; the mesh readers run parallel loops
// inside, with results that do not depend on the number of threads.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CObjTriangCloud;
class CORVAObject;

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
    bool LoadFile(const std::string& path);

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

    // ---- triangle-cloud soup of the scene objects (objects/CORVAImportData_STL.cpp) -------------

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
    // 0, or -1 when the file cannot be read.

    int LoadWorkspace(const std::string& path, bool add);
    int LoadOvsWorkspace(const std::string& path);

    // Point-cloud, scan and further object readers follow here, one topic
    // block and source file each.

protected:
    // Records the reason of a failed read (log and status bar) and returns -1.
    int Fail(const std::string& reason);
    void ClearError() { m_strLastError.clear(); }
    // Hands a successfully read object to the document (unless kept out) with
    // its name and the status text "Imported"; false, with the object still
    // the caller's, when there is no document to take it.
    bool AddImported(CORVAObject* object, const std::string& name, bool honourKeepOut);
    void SetStatus(const std::string& text);
    void SetProgress(int permille);

    bool m_bKeepOut;
    std::string m_strLastError;
};
