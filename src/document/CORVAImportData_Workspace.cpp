// Workspace files: versions 1, 2, 3, 4, 6, 7, 9, 17 and 18 (".ovw") and the
// older ".ovs" files without a version field (read here as version 0).
//
// Every version has one frame: [int32 version], the 76-byte viewpoint record,
// int32 N, then N entries of an int32 kind code followed, for a kind the
// version knows, by the object header of that version and the object's record.
// The objects are built aside and reach the document only when the whole file
// has been read.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CORVAFile.h"
#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "document/CORVAImportData.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "document/ObjectReadSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform/Services.h"

using orvena::document::GetFileHost;
using orvena::document::LowerExtension;
using orvena::document::NameWithoutExtension;
using orvena::document::OpenRecordFile;
using orvena::document::Reason;
using orvena::document::ReasonNoop;
using orvena::document::ReasonText;

namespace {

// Internal version number of ".ovs" files.
constexpr int OvsVersion = 0;

// Tells whether an entry carries a header and a record behind its code. Eight kinds do in every
// version, the other five only from version 2 on. In a version-1 file a cone is thus a bare code,
// and the next int32 is taken as the next entry's kind.
bool IsKnownKind(int kind, int version)
{
    switch (kind) {
    case kindPointCloud:
    case kindPtCloud:
    case kindTriangCloud:
    case kindTriMesh:
    case kindPlane:
    case kindCylinder:
    case kindLine:
    case kindSphere:
        return true;
    case kindQuadric:
    case kindCircle:
    case kindEllipse:
    case kindCone:
    case kindSplineCurve:
        return version >= 2;
    default:
        return false;
    }
}

// Kind codes that some object bears: a kind the version does not read is
// stored as its bare code. Any other code means the entries went astray.
bool IsObjectKind(int kind) { return (kind >= 1 && kind <= 15) || kind == 17; }

// Fits any point type with public x, y and z; a NaN fails as well as an infinity.
template <typename Point>
bool FinitePosition(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Clouds and meshes hold only finite coordinates, as every reader makes sure.
bool HasFiniteCoordinates(const CORVAObject& object, int kind)
{
    // The casts below are unchecked, so kind must be the code the object was created from in
    // CreateObject.
    switch (kind) {
    case kindTriMesh: {
        const auto& mesh = static_cast<const CObjTriMesh&>(object);
        for (const CORVAPt& p : mesh.m_vPoints)
            if (!FinitePosition(p))
                return false;
        // A mesh may own a reduced mesh, whose points are tested by the same rule; without one the
        // mesh passes.
        return !mesh.GetReducedMesh() || HasFiniteCoordinates(*mesh.GetReducedMesh(), kindTriMesh);
    }
    case kindPtCloud:
        for (const CORVAPt& p : static_cast<const CObjPtCloud&>(object).m_vPoints)
            if (!FinitePosition(p))
                return false;
        return true;
    case kindPointCloud: {
        const auto& cloud = static_cast<const CObjPointCloud&>(object);
        for (int i = 0; i < cloud.GetNumPoints(); ++i)
            if (!FinitePosition(*cloud.GetPoint(i)))
                return false;
        return true;
    }
    case kindTriangCloud: {
        const auto& cloud = static_cast<const CObjTriangCloud&>(object);
        for (int i = 0; i < cloud.GetNumPoints(); ++i) {
            float x, y, z;
            cloud.GetPoint(i)->GetPosition(x, y, z);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// Makes the empty object that the header and record readers then fill. A code without a case gives
// nullptr, but every kind that IsKnownKind accepts has one here, and ReadWorkspaceBody relies on
// that when it dereferences the result untested. A kind added there needs a case here.
std::unique_ptr<CORVAObject> CreateObject(int kind)
{
    switch (kind) {
    case kindPtCloud:
        return std::make_unique<CObjPtCloud>();
    case kindTriMesh:
        return std::make_unique<CObjTriMesh>();
    case kindCylinder:
        return std::make_unique<CObjCylinder>(0);
    case kindPlane:
        return std::make_unique<CObjPlane>(0);
    case kindLine:
        return std::make_unique<CObjLine>(0);
    case kindSplineCurve:
        return std::make_unique<CObjSplineCurve>();
    case kindSphere:
        return std::make_unique<CObjSphere>(0);
    case kindCircle:
        return std::make_unique<CObjCircle>();
    case kindEllipse:
        return std::make_unique<CObjEllipse>(0);
    case kindCone:
        return std::make_unique<CObjCone>(0);
    case kindQuadric:
        return std::make_unique<CObjQuadric>(0);
    case kindTriangCloud:
        return std::make_unique<CObjTriangCloud>(0, true);
    case kindPointCloud:
        return std::make_unique<CObjPointCloud>(0, 1);
    default:
        return nullptr;
    }
}

// The caller passes the result through ReasonText before it goes into a message. Kinds without a
// name of their own share the general word.
const char* KindName(int kind)
{
    switch (kind) {
    case kindPtCloud:
        return ReasonNoop("point cloud");
    case kindTriMesh:
        return ReasonNoop("mesh");
    case kindTriangCloud:
        return ReasonNoop("triangle cloud");
    case kindPointCloud:
        return ReasonNoop("indexed point cloud");
    default:
        return ReasonNoop("object");
    }
}

// The headers before the attribute blocks: ovs (level 0), version 1 (level 1,
// adds the raster size) and version 3 (level 3, adds the draw flags), then
// `extraBytes` that are dropped. Read whole before anything is set.
bool ReadOlderHeader(CORVAFile& file, CORVAObject& object, int level, uint64_t extraBytes)
{
    std::string name, status, tag;
    int32_t visible = 0, displayMode = 0, pointSize = 0, colour = 0, mosaicIndex = 0, raster = 0;
    uint8_t drawFlags = 0;
    if (!file.ReadString(name) || !file.ReadString(status) || !file.ReadString(tag) || !file.ReadInt32(visible) ||
        !file.ReadInt32(displayMode) || !file.ReadInt32(pointSize) || !file.ReadInt32(colour) ||
        !file.ReadInt32(mosaicIndex))
        return false;
    // The levels build on each other: level 3 reads the raster size too and then the draw flags.
    // Each field must be read exactly when the file holds it, or the record behind the header
    // starts at the wrong byte.
    if (level >= 1 && !file.ReadInt32(raster))
        return false;
    if (level >= 3 && !file.ReadByte(drawFlags))
        return false;
    if (extraBytes > 0 && !file.Skip(extraBytes))
        return false;

    // From here on nothing can fail for lack of data, so a short header leaves the object as it
    // was created.
    object.SetName(name);
    object.SetStatus(status);
    object.SetTag(tag);
    object.SetVisible(visible);
    object.SetDisplayMode(displayMode);
    // These headers store the size as an int32, whereas the object takes a float.
    object.SetPointSize(static_cast<float>(pointSize));
    object.SetColor(static_cast<uint32_t>(colour));
    object.SetMosaicIndex(mosaicIndex);
    // Fields that the level does not hold keep the values the object was created with.
    if (level >= 1)
        object.m_nScanGridSize = raster;
    if (level >= 3)
        object.m_cDrawFlags = drawFlags;
    return true;
}

// The display mode an object header holds (every layout starts with three
// texts and the visible flag), without moving the file position.
bool PeekDisplayMode(CORVAFile& file, int32_t& displayMode)
{
    const uint64_t start = file.GetPosition();
    std::string text;
    int32_t visible = 0;
    // The three texts are read only to get past them, so they may share one string.
    const bool ok = file.ReadString(text) && file.ReadString(text) && file.ReadString(text) &&
                    file.ReadInt32(visible) && file.ReadInt32(displayMode);
    // The position goes back even after a failed read, so that ReadHeader starts at the header's
    // first byte.
    file.Seek(static_cast<int64_t>(start), CORVAFile::begin);
    return ok;
}

// Picks the header layout for a version; 2 shares that of 1, and 4 that of 3. A version added to
// LoadWorkspace needs a case here as well, or its first known object is reported as having a
// corrupt header.
bool ReadHeader(CORVAFile& file, CORVAObject& object, int version)
{
    switch (version) {
    case OvsVersion:
        return CORVAImportData::ReadObjectHeaderOvs(file, object);
    case 1:
    case 2:
        return CORVAImportData::ReadObjectHeaderV1(file, object);
    case 3:
    case 4:
        return CORVAImportData::ReadObjectHeaderV3(file, object);
    case 6:
        return CORVAImportData::ReadObjectHeaderV6(file, object);
    case 7:
        return CORVAImportData::ReadObjectHeaderV7(file, object);
    case 9:
        return CORVAImportData::ReadObjectHeaderV9(file, object);
    case 17:
        return CORVAImportData::ReadObjectHeaderV17(file, object);
    case 18:
        return CORVAImportData::ReadObjectHeaderV18(file, object);
    default:
        return false;
    }
}

bool ReadRecord(CORVAFile& file, CORVAObject& object, int kind, int version)
{
    // Clouds and meshes of versions 0 and 1 have a record layout of their own. The casts are sound
    // because the object was created from this same kind.
    if (kind == kindPtCloud && version <= 1)
        return static_cast<CObjPtCloud&>(object).ReadRecord(file);
    if (kind == kindTriMesh && version <= 1)
        return static_cast<CObjTriMesh&>(object).ReadRecord(file);
    // Only version 18 stores meshes with attributes; meshes of versions 2 to 17 go through Load
    // below.
    if (kind == kindTriMesh && version == 18)
        return static_cast<CObjTriMesh&>(object).ReadRecordWithAttributes(file);
    if (!object.Load(file))
        return false;
    // The current cloud record ends with the has-normals byte, which the
    // cloud's Load leaves to the reader.
    if (kind == kindPtCloud && (version == 4 || version >= 9)) {
        // Versions 4, 9, 17 and 18 have this byte; 2, 3, 6 and 7 do not. Reading it for those
        // would take the first byte of the next entry and shift everything behind it.
        uint8_t hasNormals = 0;
        if (!file.ReadByte(hasNormals))
            return false;
        static_cast<CObjPtCloud&>(object).m_bHasNormals = hasNormals;
    }
    return true;
}

// An object that has been read but is still owned here, with the mosaic index and visible flag of
// its header. If the read fails later on, the staged objects are simply deleted with their vector.
struct StagedObject {
    std::unique_ptr<CORVAObject> object;
    int32_t mosaicIndex;
    int32_t visible;
};

// Hands the objects to the document in file order. Objects of versions 17
// and 18 keep their ids where they are free and valid; the others are
// numbered by the document.
void CommitObjects(CORVADoc& doc, std::vector<StagedObject>& staged, bool storedIds)
{
    CORVADataStructure& list = doc.GetObjects();
    if (!storedIds) {
        for (StagedObject& s : staged) {
            CORVAObject* object = s.object.release();
            list.AddObject(object);
            // Set again after the list has taken the object, so that the file's values are the
            // last ones applied.
            object->SetMosaicIndex(s.mosaicIndex);
            object->SetVisible(s.visible);
        }
        return;
    }

    auto valid = [](int id) { return id >= 0 && id <= CORVAImportData::MaxWorkspaceId; };
    std::unordered_set<int> present;
    // The highest valid id in the document and the file together. Fresh ids count up from it and
    // so cannot meet an id that a later object of the file still wants to keep.
    int largest = -1;
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext()) {
        present.insert(p->GetId());
        if (valid(p->GetId()))
            largest = std::max(largest, p->GetId());
    }
    for (const StagedObject& s : staged)
        if (valid(s.object->GetId()))
            largest = std::max(largest, s.object->GetId());

    // Two sets are needed: taken grows as the file's objects get their ids, while present stays
    // the document's own, to tell a clash with the document from a duplicate within the file.
    std::unordered_set<int> taken = present;
    // Ids of the document's objects that an object of the file carried: the
    // file's part ids that name them mean the file's object.
    std::unordered_map<int, int> moved;
    for (StagedObject& s : staged) {
        int id = s.object->GetId();
        // Example: the document holds 0, 1 and 2, the file 1, 5 and 5, so largest is 5. The file's
        // 1 is taken and becomes 6, the first 5 stays, and the second 5 becomes 7.
        if (!valid(id) || taken.count(id)) {
            const int fresh = ++largest;
            // Only a clash with the document is recorded; in the example above, 1 to 6. Of several
            // file objects with the same clashing id, the first one decides where references go.
            if (valid(id) && present.count(id) && !moved.count(id))
                moved.emplace(id, fresh);
            s.object->SetId(fresh);
            id = fresh;
        }
        taken.insert(id);
    }
    // This waits until all ids are settled, since an object may refer to one that comes later in
    // the file. Each reference is looked up once, so a fresh id is not mapped a second time.
    if (!moved.empty())
        for (StagedObject& s : staged)
            for (int32_t& part : s.object->m_vAttachedInts)
                if (auto it = moved.find(part); it != moved.end())
                    part = it->second;

    // Ownership passes to the document here; staged is left with null pointers.
    for (StagedObject& s : staged)
        doc.AppendObject(s.object.release());
    list.UpdateNextId();
}

}   // namespace

// ---- headers and viewpoint --------------------------------------------------------------------

bool CORVAImportData::ReadObjectHeaderOvs(CORVAFile& file, CORVAObject& object)
{
    return ReadOlderHeader(file, object, 0, 0);
}

bool CORVAImportData::ReadObjectHeaderV1(CORVAFile& file, CORVAObject& object)
{
    return ReadOlderHeader(file, object, 1, 0);
}

bool CORVAImportData::ReadObjectHeaderV3(CORVAFile& file, CORVAObject& object)
{
    return ReadOlderHeader(file, object, 3, 0);
}

// Version 6 wrote 20 and then 1 more bytes after the version-3 header.
bool CORVAImportData::ReadObjectHeaderV6(CORVAFile& file, CORVAObject& object)
{
    return ReadOlderHeader(file, object, 3, 21);
}

bool CORVAImportData::ReadObjectHeaderV7(CORVAFile& file, CORVAObject& object)
{
    // Same fields as version 3, followed by 152 bytes that are skipped.
    return ReadOlderHeader(file, object, 3, 152);
}

bool CORVAImportData::ReadObjectHeaderV9(CORVAFile& file, CORVAObject& object)
{
    // From version 9 on, the object reads its header itself as an attribute block; the version
    // number selects the layout.
    return object.ReadAttributeBlock(file, 9);
}

bool CORVAImportData::ReadObjectHeaderV17(CORVAFile& file, CORVAObject& object)
{
    return object.ReadAttributeBlock(file, 17);
}

bool CORVAImportData::ReadObjectHeaderV18(CORVAFile& file, CORVAObject& object)
{
    return object.ReadAttributeBlock(file, 18);
}

// Reads 4 + 17 * 4 + 4 = 76 bytes and fills the viewpoint only when all of them were there, so a
// short file leaves it untouched.
bool CORVAImportData::ReadViewpoint(CORVAFile& file, CStorableVP& viewpoint)
{
    // Three axis vectors (9), zoom and scene radius (2) and two centre points (6) make 17 floats,
    // in that order.
    float values[17];
    int32_t reserved = 0, stored = 0;
    // Read only to move past it; the value is not used.
    if (!file.ReadInt32(reserved))
        return false;
    for (float& v : values)
        if (!file.ReadFloat(v))
            return false;
    if (!file.ReadInt32(stored))
        return false;
    // The pointer walks through the values in file order, so the order of the targets below is
    // part of the file format.
    const float* v = values;
    for (float* target : {viewpoint.m_fRight, viewpoint.m_fUp, viewpoint.m_fTowardEye}) {
        std::copy(v, v + 3, target);
        v += 3;
    }
    viewpoint.m_fZoom = *v++;
    viewpoint.m_fSceneRadius = *v++;
    for (float* target : {viewpoint.m_fViewCenter, viewpoint.m_fRotationCenter}) {
        std::copy(v, v + 3, target);
        v += 3;
    }
    viewpoint.m_nStored = stored;
    return true;
}

// ---- reading -------------------------------------------------------------------------------------

int CORVAImportData::LoadWorkspace(const std::string& path, bool add)
{
    ClearError();
    CORVAFile file;
    if (!OpenRecordFile(file, path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    int result = ReadOk;
    {
        orvena::platform::WaitCursor wait;
        int32_t version = 0;
        if (!file.ReadInt32(version)) {
            result = Fail(Reason("The file is too short for a workspace: %s", path.c_str()));
        } else {
            switch (version) {
            case 1:
                result = ReadWorkspaceV1(file, add);
                break;
            case 2:
                result = ReadWorkspaceV2(file, add);
                break;
            case 3:
                result = ReadWorkspaceV3(file, add);
                break;
            case 4:
                result = ReadWorkspaceV4(file, add);
                break;
            case 6:
                result = ReadWorkspaceV6(file, add);
                break;
            case 7:
                result = ReadWorkspaceV7(file, add);
                break;
            case 9:
                result = ReadWorkspaceV9(file, add);
                break;
            case 17:
                result = ReadWorkspaceV17(file, add);
                break;
            case 18:
                result = ReadWorkspaceV18(file, add);
                break;
            default:
                // A version this program does not know, or not a workspace at all.
                result =
                    Fail(Reason("Not a workspace this program reads (version field %d): %s", version, path.c_str()));
                break;
            }
        }
    }
    file.Close();
    // On failure the progress is reset, but the status is not set to "Ready".
    if (result != ReadOk) {
        SetProgress(0);
        return result;
    }
    SetStatus("Ready");
    SetProgress(0);
    // The body readers redraw all views unless objects were added to others.
    if (add && m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return ReadOk;
}

int CORVAImportData::LoadOvsWorkspace(const std::string& path)
{
    ClearError();
    CORVAFile file;
    if (!OpenRecordFile(file, path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    int result;
    {
        orvena::platform::WaitCursor wait;
        // No version field is read first, so the body starts at byte 0 with the viewpoint record;
        // the internal version 0 selects the oldest layouts.
        result = ReadWorkspaceBody(file, false, OvsVersion);
    }
    file.Close();
    if (result == ReadOk)
        SetStatus("Ready");
    SetProgress(0);
    return result;
}

// The version readers differ only in the number they pass on; the differences in layout are
// settled in ReadHeader, ReadRecord and IsKnownKind.
int CORVAImportData::ReadWorkspaceV1(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 1); }
int CORVAImportData::ReadWorkspaceV2(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 2); }
int CORVAImportData::ReadWorkspaceV3(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 3); }
int CORVAImportData::ReadWorkspaceV4(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 4); }
int CORVAImportData::ReadWorkspaceV6(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 6); }
int CORVAImportData::ReadWorkspaceV7(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 7); }
int CORVAImportData::ReadWorkspaceV9(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 9); }
int CORVAImportData::ReadWorkspaceV17(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 17); }
int CORVAImportData::ReadWorkspaceV18(CORVAFile& file, bool add) { return ReadWorkspaceBody(file, add, 18); }

// Expects the file just behind the version field. It works in two phases: all objects are read and
// checked into staged, and only then is the document changed. Every return with Fail lies in the
// first phase, so a damaged file leaves the document as it was.
int CORVAImportData::ReadWorkspaceBody(CORVAFile& file, bool add, int version)
{
    if (!m_pDoc)
        return Fail(Reason("There is no document to read the workspace into"));
    CStorableVP viewpoint;
    if (!ReadViewpoint(file, viewpoint))
        return Fail(Reason("The workspace ends inside its viewpoint record"));
    // Every entry holds at least its kind code.
    int32_t n = 0;
    // The count is checked against the entry size of 4 bytes, so that a corrupt count is refused
    // before the loop relies on it.
    if (!file.ReadCount(n, sizeof(int32_t)))
        return Fail(Reason("The workspace's object count does not fit the file"));

    std::vector<StagedObject> staged;
    try {
        // Starts at 1 because i also appears in the messages as the object's number.
        for (int32_t i = 1; i <= n; ++i) {
            SetStatus(StrPrintf("Reading object %d of %d", i, n));
            int32_t kind = 0;
            if (!file.ReadInt32(kind))
                return Fail(Reason("The workspace ends before object %d of %d", i, n));
            // A kind the version does not know is a bare code; a code that no
            // object bears means the entries before went astray.
            if (!IsObjectKind(kind))
                return Fail(Reason("Object %d of %d: unknown kind %d; the file is damaged", i, n, kind));
            if (!IsKnownKind(kind, version))
                continue;
            std::unique_ptr<CORVAObject> object = CreateObject(kind);

            // A shaded cloud keeps its display mode only once its record has
            // told that it has normals, so the mode is applied again after it.
            int32_t displayMode = 0;
            // The order matters: the peek reads ahead from the header's first byte and returns
            // there, and only then does ReadHeader consume the header.
            if (!PeekDisplayMode(file, displayMode) || !ReadHeader(file, *object, version))
                return Fail(Reason("Object %d of %d: the header is short or corrupt", i, n));
            // Taken between header and record, so that these are the header's values whatever
            // reading the record does to the object. CommitObjects uses them for versions below
            // 17.
            const int32_t mosaicIndex = object->GetMosaicIndex();
            const int32_t visible = object->GetVisible();

            if (!ReadRecord(file, *object, kind, version))
                return Fail(Reason("Object %d of %d: the %s record is short or corrupt", i, n,
                                   ReasonText(KindName(kind)).c_str()));
            // Checked before the bounding box is computed, so that no NaN or infinity from a cloud
            // or mesh gets into it.
            if (!HasFiniteCoordinates(*object, kind))
                return Fail(Reason("Object %d of %d: the %s holds a coordinate that is not a finite number", i, n,
                                   ReasonText(KindName(kind)).c_str()));
            if (object->GetDisplayMode() != displayMode)
                object->SetDisplayMode(displayMode);
            object->ComputeBoundingBox();
            staged.push_back(StagedObject{std::move(object), mosaicIndex, visible});
        }
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the workspace"));
    } catch (const std::length_error&) {
        return Fail(Reason("Not enough memory to read the workspace"));
    }

    // The entries account for the whole file.
    if (file.GetPosition() != file.GetLength())
        return Fail(Reason("The workspace holds %llu bytes after its last object; the file is damaged",
                           static_cast<unsigned long long>(file.GetLength() - file.GetPosition())));

    // Only a workspace read whole replaces the document's objects.
    if (m_bReplaceDocument)
        EmptyDocumentForWorkspace();
    // Versions 17 and 18 bring ids of their own, to which the part ids of other objects refer;
    // older files get theirs from the document.
    CommitObjects(*m_pDoc, staged, version >= 17);
    if (!add) {
        m_pDoc->UpdateAllViews(0);
        if (m_pView) {
            m_pView->MakeCurrent();
            // Not every view offers viewpoint access; where the cast gives null, the stored
            // viewpoint is dropped and the objects are kept.
            if (auto* access = dynamic_cast<CViewpointAccess*>(m_pView))
                access->SetViewpoint(viewpoint);
        }
    }
    return ReadOk;
}

// ---- commands ------------------------------------------------------------------------------------

bool CORVAImportData::MayReplaceObjects()
{
    using orvena::platform::MsgButtons;
    using orvena::platform::MsgResult;
    // The question is asked only when there is something to lose: without a document, or with an
    // empty one, the answer is yes at once. Only an explicit No refuses.
    return !m_pDoc || m_pDoc->GetObjects().GetCount() == 0 ||
           orvena::platform::Ui().Message("Do you really want to delete all objects?", MsgButtons::YesNo) !=
               MsgResult::No;
}

// Brings the document back to an empty, unchanged state, with selections, order and undo history
// cleared along with the objects. The view's temporary objects are removed first, even if there is
// no document.
void CORVAImportData::EmptyDocumentForWorkspace()
{
    if (m_pView)
        m_pView->ClearTemporaryObjects();
    if (!m_pDoc)
        return;
    m_pDoc->GetObjects().DeleteAll();
    m_pDoc->ClearSelections();
    m_pDoc->m_Order.Clear();
    m_pDoc->m_bChanged = 0;
    m_pDoc->m_Undo.Clear();
    m_pDoc->UpdateAllViews(0);
}

void CORVAImportData::OpenWorkspaceCommand()
{
    if (!m_pDoc || !MayReplaceObjects())
        return;

    orvena::platform::FileDialogRequest request;
    request.title = "Open Workspace";
    request.filters = {{"Orvena Workspace (*.ovw;*.ovs)", "*.ovw;*.ovs"}};
    request.defaultExtension = "ovw";
    request.folder = GetFileHost().GetDataPath();
    std::vector<std::filesystem::path> paths;
    // The user agreed to delete the objects: Cancel leaves the document empty.
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty()) {
        // An empty list of paths is treated like Cancel, which also keeps the front() calls below
        // from running on an empty vector.
        EmptyDocumentForWorkspace();
        return;
    }
    const std::string path = paths.front().string();
    GetFileHost().SetDataPath(paths.front().parent_path().string());

    // The workspace is read aside and replaces the objects only when it read
    // whole; a failed read leaves the document as it was. Any other
    // extension reads nothing (and empties the document, as agreed); the
    // chosen path is remembered in every case.
    const std::string extension = LowerExtension(path);
    int result = ReadOk;
    if (extension == "ovs" || extension == "ovw") {
        // Makes ReadWorkspaceBody empty the document between its last check and the commit. It is
        // reset right after the read, so that later imports add to the document instead of
        // replacing it.
        m_bReplaceDocument = true;
        result = extension == "ovs" ? LoadOvsWorkspace(path) : LoadWorkspace(path, false);
        m_bReplaceDocument = false;
    } else {
        EmptyDocumentForWorkspace();
    }
    GetFileHost().AddRecentFile(path);
    // For an extension that is not read, result is still ReadOk, so no message appears.
    if (result != ReadOk)
        orvena::platform::Ui().Message(StrPrintf("Unable to load %s!", path.c_str()));
}

void CORVAImportData::AddWorkspaceCommand()
{
    if (!m_pDoc)
        return;
    // This comes before the dialog, so the undo history is gone even if the user cancels.
    m_pDoc->m_Undo.Clear();
    orvena::platform::FileDialogRequest request;
    request.title = "Open Workspace";
    request.filters = {{"Orvena Workspace (*.ovw)", "*.ovw"}};
    request.defaultExtension = "ovw";
    request.folder = GetFileHost().GetDataPath();
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    const std::string path = paths.front().string();
    GetFileHost().SetDataPath(paths.front().parent_path().string());
    // With add set and the replace flag clear, the file's objects join the present ones and its
    // viewpoint is read but not applied.
    const int result = LoadWorkspace(path, true);
    GetFileHost().AddRecentFile(path);
    if (result != ReadOk)
        orvena::platform::Ui().Message(StrPrintf("Unable to load %s!", path.c_str()));
}

void CORVAImportData::ImportObjectsCommand()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Import Objects";
    request.filters = {{"Meshes (*.stl)", "*.stl"}, {"All Files (*.*)", "*.*"}};
    request.folder = GetFileHost().GetDataPath();
    request.allowMultiple = true;
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return;
    // The dialog's files are taken to share the folder of the first one; only bare names are kept,
    // and the full paths are put together again in the loop.
    const std::filesystem::path folder = paths.front().parent_path();
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::filesystem::path& p : paths)
        names.push_back(p.filename().string());
    GetFileHost().SetDataPath(folder.string());
    // Sorted so that the objects enter the document by file name and not in the order of
    // selection. The comparison goes by bytes: "a10.stl" comes before "a2.stl".
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string path = (folder / name).string();
        const std::string extension = LowerExtension(name);
        // Stays true for an extension that is neither stl nor ovw, so such a file is passed over
        // without a message.
        bool loaded = true;
        if (extension == "stl")
            loaded = ImportSTLObject(path, NameWithoutExtension(name)) != nullptr;
        else if (extension == "ovw")
            loaded = LoadWorkspace(path, false) == ReadOk;
        // Every chosen file is remembered, whatever its extension.
        GetFileHost().AddRecentFile(path);
        // A failed file is reported and the loop goes on with the next one.
        if (!loaded)
            orvena::platform::Ui().Message(StrPrintf("Unable to load %s!", path.c_str()));
    }
    // One update after the loop covers all the files, including the case where some of them
    // failed.
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
}
