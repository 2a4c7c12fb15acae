/*
 * Checks how whole documents are written to workspace files and read back, from the exact byte
 * offsets to the commands with their dialogs. Most tests fill a document, save it through SaveFrom
 * so that the fixture's own document stays out of it, and then load the file or a changed copy.
 * Older layouts and damaged files are put together byte by byte with small builder functions. The
 * rule behind most of the checks is that a load succeeds completely or leaves objects, ids,
 * selection, undo and viewpoint untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "WorkspaceTestSupport.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjBox.h"
#include "objects/CObjCircle.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

using namespace orvena::test;
using orvena::platform::MsgResult;

class WorkspaceTest : public WorkspaceFixture {
protected:
    int Save(const std::string& path) { return CORVAExportData().SaveWorkspace(path); }
    int Load(const std::string& path, bool add = false) { return CORVAImportData().LoadWorkspace(path, add); }

    // Saves and loads through another document shown in another view.
    int SaveFrom(CORVADoc& d, CORVAView& v, const std::string& path)
    {
        // The override lasts as long as this named object, which is until the return value has
        // been computed. A temporary without a name would end at its semicolon, and the save would
        // then go to the fixture's document.
        CORVAAfxObject::ScopedOverride scope(&d, &v, nullptr);
        return CORVAExportData().SaveWorkspace(path);
    }
    int LoadInto(CORVADoc& d, CORVAView& v, const std::string& path, bool add = false)
    {
        CORVAAfxObject::ScopedOverride scope(&d, &v, nullptr);
        return CORVAImportData().LoadWorkspace(path, add);
    }

    static CStorableVP SampleCamera()
    {
        // The three axes form a right-handed frame, right x up = toward the eye, and the numbers
        // differ from one field to the next so that swapped fields show up. The stored flag is set
        // to 1 on purpose: the file must hold 0 there all the same.
        CStorableVP vp;
        const float right[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f}, eye[3] = {1.0f, 0.0f, 0.0f};
        std::copy(right, right + 3, vp.m_fRight);
        std::copy(up, up + 3, vp.m_fUp);
        std::copy(eye, eye + 3, vp.m_fTowardEye);
        vp.m_fZoom = 2.5f;
        vp.m_fSceneRadius = 80.0f;
        vp.m_fViewCenter[0] = 1.0f;
        vp.m_fRotationCenter[2] = -3.0f;
        vp.m_nStored = 1;
        return vp;
    }
};

// Compares what a file carries of a camera. The stored flag is left out, because the writer does
// not take it over from the view.
void ExpectSameCamera(const CStorableVP& a, const CStorableVP& b)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.m_fRight[k], b.m_fRight[k]);
        EXPECT_EQ(a.m_fUp[k], b.m_fUp[k]);
        EXPECT_EQ(a.m_fTowardEye[k], b.m_fTowardEye[k]);
        EXPECT_EQ(a.m_fViewCenter[k], b.m_fViewCenter[k]);
        EXPECT_EQ(a.m_fRotationCenter[k], b.m_fRotationCenter[k]);
    }
    EXPECT_EQ(a.m_fZoom, b.m_fZoom);
    EXPECT_EQ(a.m_fSceneRadius, b.m_fSceneRadius);
}

// ---- writing ---------------------------------------------------------------------------------------

TEST_F(WorkspaceTest, EmptyDocumentIsVersionViewpointAndZeroCount)
{
    // The 84 bytes are the version and a reserved number (8), seventeen floats of the viewpoint
    // (68), the stored flag (4) and the object count (4). Every workspace of this version
    // therefore has its count at byte 80 and its first object at byte 84, which later tests use to
    // patch files.
    view.camera = SampleCamera();
    const std::string path = dir.File("empty.ovw");
    ASSERT_EQ(Save(path), 0);
    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(ValueAt<int32_t>(bytes, 0), 18);
    EXPECT_EQ(ValueAt<int32_t>(bytes, 4), 0);      // reserved
    EXPECT_EQ(ValueAt<float>(bytes, 8), 0.0f);     // right x
    EXPECT_EQ(ValueAt<float>(bytes, 12), 1.0f);    // right y
    EXPECT_EQ(ValueAt<float>(bytes, 44), 2.5f);    // zoom
    EXPECT_EQ(ValueAt<float>(bytes, 48), 80.0f);   // scene radius
    EXPECT_EQ(ValueAt<float>(bytes, 52), 1.0f);    // view centre x
    EXPECT_EQ(ValueAt<float>(bytes, 72), -3.0f);   // rotation centre z
    EXPECT_EQ(ValueAt<int32_t>(bytes, 76), 0);     // stored flag of a fresh record
    EXPECT_EQ(ValueAt<int32_t>(bytes, 80), 0);
    EXPECT_EQ(view.gets, 1);
    EXPECT_EQ(host.recent, std::vector<std::string>{path});
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(WorkspaceTest, HeaderFieldsAreWrittenAsTheTableSays)
{
    auto* mesh = new CObjTriMesh();
    doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("");
    mesh->SetStatus("St");
    mesh->SetPointSize(1.5f);
    mesh->m_bVertexColors = 1;
    const std::string path = dir.File("one.ovw");
    ASSERT_EQ(Save(path), 0);
    const std::string b = ReadBytes(path);
    // From here the offset walks through the one entry: count at 80, kind at 84, then each text as
    // a length followed by its characters. "St" takes two bytes without padding, so the numbers
    // after it are not aligned and have to be copied out.
    size_t o = 80;
    EXPECT_EQ(ValueAt<int32_t>(b, o), 1);
    EXPECT_EQ(ValueAt<int32_t>(b, o + 4), 2);   // kind
    EXPECT_EQ(ValueAt<int32_t>(b, o + 8), 0);   // empty name: four zero bytes
    EXPECT_EQ(ValueAt<int32_t>(b, o + 12), 2);
    EXPECT_EQ(b.substr(o + 16, 2), "St");
    o += 18 + 4;                                    // tag ""
    EXPECT_EQ(ValueAt<int32_t>(b, o), 1);           // visible
    EXPECT_EQ(ValueAt<int32_t>(b, o + 8), 1);       // point size 1.5 stored as 1
    // Six numbers, one byte of flags, the id and the lock take 33 bytes, which moves the offset
    // from 102 to 135.
    o += 4 * 6 + 1 + 4 + 4;                         // visible .. raster, draw flags, id, lock
    EXPECT_EQ(ValueAt<int32_t>(b, o), 0);           // part ids
    o += 4 + 12;                                    // parameter record of type -1 without bytes
    EXPECT_EQ(ValueAt<int32_t>(b, o), 0);           // no reduced copy ...
    EXPECT_EQ(static_cast<uint8_t>(b[o + 4]), 1);   // ... then the vertex-colour flag

    CORVADoc other;
    CameraView otherView;
    ASSERT_EQ(LoadInto(other, otherView, path), 0);
    // The size went into the file as a whole number, so 1.5 comes back as 1. Values with fractions
    // do not survive a save.
    EXPECT_EQ(other.GetObjects().GetFirst()->GetPointSize(), 1.0f);
}

TEST_F(WorkspaceTest, EveryStoredKindRoundTripsBitForBit)
{
    FillWithEveryStoredKind(doc);
    view.camera = SampleCamera();
    const std::string first = dir.File("first.ovw"), second = dir.File("second.ovw");
    ASSERT_EQ(Save(first), 0);

    CORVADoc other;
    CameraView otherView;
    ASSERT_EQ(LoadInto(other, otherView, first), 0);
    // Both lists hold pointers into documents that live to the end of the test, and they are
    // compared by position because the file keeps the order of the objects.
    const std::vector<CORVAObject*> written = Objects(doc), read = Objects(other);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i]->GetId(), written[i]->GetId()) << i;
        EXPECT_EQ(read[i]->GetKind(), written[i]->GetKind()) << i;
        EXPECT_EQ(read[i]->GetName(), written[i]->GetName()) << i;
        EXPECT_EQ(read[i]->GetVisible(), written[i]->GetVisible()) << i;
        EXPECT_EQ(read[i]->GetMosaicIndex(), written[i]->GetMosaicIndex()) << i;
        EXPECT_EQ(read[i]->GetDisplayMode(), written[i]->GetDisplayMode()) << i;
    }
    EXPECT_EQ(other.GetObjects().GetNextId(), 41);   // one more than the mesh's 40
    EXPECT_EQ(otherView.sets, 1);
    ExpectSameCamera(otherView.applied, view.camera);
    auto* mesh = dynamic_cast<CObjTriMesh*>(read[1]);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetReducedMesh(), nullptr);
    EXPECT_EQ(mesh->GetReducedMesh()->m_vPoints[0].x, 0.125f);
    EXPECT_EQ(static_cast<CObjPtCloud*>(read[0])->m_bHasNormals, 1);

    // A load hands the viewpoint to the view as "applied", while a save asks the view for
    // "camera". Without this copy the second file would differ in its viewpoint alone.
    otherView.camera = view.camera;
    ASSERT_EQ(SaveFrom(other, otherView, second), 0);
    // Comparing the two files covers fields that were not looked at one by one: a value the reader
    // dropped would be missing from the second file.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));

    const std::vector<std::string> texts = services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Writing object 14 of 14"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Reading object 1 of 14"), texts.end());
}

TEST_F(WorkspaceTest, OnlyRegularFilesAreOpened)
{
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here. A reader that opened first and looked at the file type later could hang the test
    // instead of returning -1.
    const std::string fifo = dir.File("pipe.ovw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Load(fifo), -1);
    EXPECT_EQ(CORVAImportData().LoadOvsWorkspace(fifo), -1);
    EXPECT_EQ(Load(dir.Path().string()), -1);
    EXPECT_EQ(Load(dir.File("missing.ovw")), -1);
}

TEST_F(WorkspaceTest, KindsWithoutDataAreBareCodes)
{
    auto* mesh = new CObjTriMesh();
    doc.AddObject(nullptr, mesh, 0);
    doc.AddObject(nullptr, new CObjBox(0), 0);
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    doc.AddObject(nullptr, new CObjBSplineSurface(0), 0);
    auto* stack = new CObjBox(0);   // stands in for a CT image stack
    stack->SetKind(kindCTImageStack);
    doc.AddObject(nullptr, stack, 0);
    const std::string path = dir.File("bare.ovw");
    ASSERT_EQ(Save(path), 0);
    const std::string b = ReadBytes(path);
    // The count includes the bare codes, so it says 5 although a load gives back only two objects.
    EXPECT_EQ(ValueAt<int32_t>(b, 80), 5);
    // The mesh entry: code, header (3 empty texts, 6 ints, flags, id, lock,
    // no parts, empty parameters, no reduced copy, colour flag), empty record.
    const size_t meshEntry = 4 + 12 + 24 + 1 + 8 + 4 + 12 + 4 + 1 + (8 + 8);
    // The mesh entry adds up to 86 bytes, so the box code stands at 170 and the plane's code at
    // 174. The last eight bytes are the codes of the surface and the image stack, again with
    // nothing behind them.
    const size_t box = 84 + meshEntry;
    EXPECT_EQ(ValueAt<int32_t>(b, box), 12);
    EXPECT_EQ(ValueAt<int32_t>(b, box + 4), 4);   // the plane's entry follows at once
    EXPECT_EQ(ValueAt<int32_t>(b, b.size() - 8), 10);
    EXPECT_EQ(ValueAt<int32_t>(b, b.size() - 4), 14);

    CORVADoc other;
    CameraView otherView;
    ASSERT_EQ(LoadInto(other, otherView, path), 0);
    const std::vector<CORVAObject*> read = Objects(other);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetKind(), kindTriMesh);
    EXPECT_EQ(read[1]->GetKind(), kindPlane);
}

TEST_F(WorkspaceTest, FailedWriteKeepsThePreviousFile)
{
    const std::string path = dir.File("keep.ovw");
    ASSERT_EQ(Save(path), 0);
    const std::string before = ReadBytes(path);
    host.recent.clear();

    // A triangle whose corner is not in the cloud's list cannot be written.
    CSTLDuplexPoint stray(0.0f, 0.0f, 1.0f);
    // The third corner is a local point that was never added to the cloud, so the record has no
    // index to write for it. The plane goes into the document first, which means that writing is
    // already under way when the cloud fails.
    auto* cloud = new CObjTriangCloud(0, true);
    auto* a = new CSTLDuplexPoint(0.0f, 0.0f, 0.0f);
    auto* b = new CSTLDuplexPoint(1.0f, 0.0f, 0.0f);
    cloud->AddPoint(a);
    cloud->AddPoint(b);
    cloud->AddTriangle(new CSTLDuplexTriangle(a, b, &stray));
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    doc.AddObject(nullptr, cloud, 0);

    services.ui.ExpectMessage("Error saving data!");
    EXPECT_EQ(Save(path), -1);
    EXPECT_EQ(ReadBytes(path), before);
    // The folder holds the old file and nothing else, so a failed save may not leave a
    // half-written file under another name either.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.ovw"});
    EXPECT_TRUE(host.recent.empty());

    services.ui.ExpectMessage("Error saving data!");
    EXPECT_EQ(Save(dir.File("missing/folder.ovw")), -1);
    EXPECT_TRUE(services.ui.Done());
    // The fixture's document outlives this function, but the local corner does not. Deleting the
    // cloud now keeps its triangle from pointing to a point that is gone.
    doc.GetObjects().DeleteById(cloud->GetId());
}

TEST_F(WorkspaceTest, SaveDialogAsksInTheWorkingFolder)
{
    host.dataPath = dir.Path().string();
    const std::string path = dir.File("dialog.ovw");
    services.ui.ExpectSaveFile(std::filesystem::path(path));
    EXPECT_EQ(CORVAExportData().SaveWorkspace(), 0);
    ASSERT_EQ(services.ui.FileDialogs().size(), 1u);
    const auto& request = services.ui.FileDialogs()[0];
    EXPECT_EQ(request.title, "Save Workspace");
    EXPECT_EQ(request.defaultExtension, "ovw");
    EXPECT_EQ(request.folder, dir.Path());
    EXPECT_EQ(ReadBytes(path).size(), 84u);

    // An empty path stands for a cancelled dialog: nothing is written, the result is -1 and the
    // list of recent files does not grow.
    services.ui.ExpectSaveFile(std::filesystem::path());
    EXPECT_EQ(CORVAExportData().SaveWorkspace(), -1);
    EXPECT_TRUE(services.ui.FileDialogsDone());
    EXPECT_EQ(host.recent, std::vector<std::string>{path});
}

// ---- reading older versions ------------------------------------------------------------------------

// Mesh records: generation 1 (24-byte vertices and triangles) and 2 (tags
// and the two edge lengths). One triangle over three points.
void PutMeshRecord(Bytes& b, int generation, float shift)
{
    b.I32(3).I32(1);
    for (int k = 0; k < 3; ++k) {
        b.Floats({k == 1 ? 1.0f + shift : shift, k == 2 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
        if (generation >= 2)
            b.I32(k);
    }
    b.I32(0).I32(1).I32(2).Floats({0.0f, 0.0f, 1.0f});
    if (generation >= 2)
        b.I32(0).F32(1.0f).F32(0.5f);
}

// Version 0 stands for an ".ovs" file.
void PutHeader(Bytes& b, int version, const std::string& name, bool mesh, int32_t id)
{
    b.Str(name).Str("Status " + name).Str("Tag").I32(0).I32(4).I32(3).I32(0x00112233).I32(7);
    if (version >= 1)
        b.I32(0x00020003);
    if (version >= 3)
        b.U8(5);
    if (version == 6)
        b.Zeros(21);
    if (version == 7)
        b.Zeros(152);
    if (version == 9)
        b.Floats({0, -1, 0, 1, 0, 0, 0, 0, 1}).Floats({10, 20, 30}).Floats({0, 0, -1});
    if (version == 17) {
        // The part id is the object's id plus 100, so a mix-up of the two shows at once. The
        // parameter record follows: type 3, a second number, a length of 2 and the two bytes.
        b.I32(id).I32(1).I32(1).I32(id + 100).I32(3).I32(1).I32(2).U8(0xAB).U8(0xCD);
        if (mesh) {
            b.I32(1);
            PutMeshRecord(b, 2, 0.25f);
        }
    }
}

// Returns the bytes that the object's own Save writes, without a file on disk. The older files
// borrow these bytes for circle and plane, which works as long as those two records are the same
// in every version; a change to either Save would need the old layout spelled out here.
std::string RecordOf(CORVAObject& object)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    object.Save(file);
    return std::string(file.MemoryBuffer().begin(), file.MemoryBuffer().end());
}

// A cloud, a mesh, a circle (a bare code before version 2) and a plane.
std::string OlderWorkspace(int version)
{
    Bytes b;
    if (version != 0)
        b.I32(version);
    b.I32(0).Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 2.0f, 50.0f, 1, 2, 3, 4, 5, 6}).I32(1);
    b.I32(4);

    b.I32(1);
    PutHeader(b, version, "Cloud", false, 10);
    if (version <= 1) {
        b.I32(2).Floats({1, 2, 3, 0, 0, 1}).Floats({4, 5, 6, 0, 1, 0});
    } else {
        // From version 2 on a tag follows each point and one float closes the list. The byte for
        // the normals exists in version 4 and again from 9 on, so the versions between them must
        // not look for it.
        b.I32(2).Floats({1, 2, 3, 0, 0, 1}).I32(11).Floats({4, 5, 6, 0, 1, 0}).I32(12).F32(0.5f);
        if (version == 4 || version >= 9)
            b.U8(1);
    }

    b.I32(2);
    PutHeader(b, version, "Mesh", true, 11);
    PutMeshRecord(b, version <= 1 ? 1 : 2, 0.0f);

    b.I32(8);
    if (version >= 2) {
        PutHeader(b, version, "Circle", false, 12);
        CObjCircle circle;
        circle.SetCenter(0.0f, 0.0f, 1.0f);
        circle.SetNormal(0.0f, 0.0f, 1.0f);
        circle.SetRadius(2.0f);
        b.Raw(RecordOf(circle));
    }

    b.I32(4);
    PutHeader(b, version, "Plane", false, 13);
    CObjPlane plane(0);
    plane.SetCenter(1.0f, 1.0f, 1.0f);
    plane.SetNormal(0.0f, 1.0f, 0.0f);
    b.Raw(RecordOf(plane));
    return b.str();
}

TEST_F(WorkspaceTest, OlderVersionsReadTheirLayouts)
{
    for (int version : {0, 1, 2, 3, 4, 6, 7, 9, 17}) {
        SCOPED_TRACE(version);
        doc.GetObjects().DeleteAll();
        const std::string path = dir.File(version == 0 ? "old.ovs" : "old" + std::to_string(version) + ".ovw");
        WriteBytes(path, OlderWorkspace(version));
        CORVAImportData importer;
        const int result = version == 0 ? importer.LoadOvsWorkspace(path) : importer.LoadWorkspace(path, false);
        ASSERT_EQ(result, 0) << importer.GetLastError();
        EXPECT_EQ(view.applied.m_fZoom, 2.0f);
        EXPECT_EQ(view.applied.m_fRotationCenter[2], 6.0f);

        const std::vector<CORVAObject*> objects = Objects();
        // Before version 2 the circle has no data and gives no object, so the plane moves from
        // index 2 to index 1.
        std::vector<std::string> names = {"Cloud", "Mesh", "Circle", "Plane"};
        if (version < 2)
            names.erase(names.begin() + 2);
        ASSERT_EQ(objects.size(), names.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            const CORVAObject& o = *objects[i];
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(o.GetName(), names[i]);
            EXPECT_EQ(o.GetStatus(), "Status " + names[i]);
            EXPECT_EQ(o.GetTag(), "Tag");
            EXPECT_EQ(o.GetVisible(), 0);
            EXPECT_EQ(o.GetDisplayMode(), 4);
            EXPECT_EQ(o.GetPointSize(), 3.0f);
            EXPECT_EQ(o.GetColor(), 0x00112233u);
            EXPECT_EQ(o.GetMosaicIndex(), 7);
            if (version >= 1) {
                EXPECT_EQ(o.m_nScanGridSize, 0x00020003);
            }
            EXPECT_EQ(o.m_cDrawFlags, version >= 3 ? 5 : 0);
            const int storedId = names[i] == "Cloud" ? 10 : names[i] == "Mesh" ? 11 : names[i] == "Circle" ? 12 : 13;
            // Only version 17 of these stores ids. In the others the objects are numbered from 0
            // in the order of the file, so the next free id is their number: 3 or 4, against 14
            // after the stored 13.
            EXPECT_EQ(o.GetId(), version == 17 ? storedId : static_cast<int>(i));
            if (version == 17) {
                EXPECT_EQ(o.m_nLockFlag, 1);
                EXPECT_EQ(o.m_vAttachedInts, std::vector<int32_t>{storedId + 100});
                EXPECT_EQ(o.m_ParamRecord.m_nType, 3);
                EXPECT_EQ(o.m_ParamRecord.m_Bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
            }
            if (version == 9) {
                float rotation[9], translation[3], direction[3];
                o.GetFrameRotation(rotation);
                o.GetFrameTranslation(translation);
                o.GetViewDirection(direction);
                EXPECT_EQ(rotation[1], -1.0f);
                EXPECT_EQ(rotation[3], 1.0f);
                EXPECT_EQ(translation[2], 30.0f);
                EXPECT_EQ(direction[2], -1.0f);
            }
        }
        EXPECT_EQ(doc.GetObjects().GetNextId(), version == 17 ? 14 : static_cast<int>(objects.size()));

        const auto& cloud = dynamic_cast<const CObjPtCloud&>(*objects[0]);
        ASSERT_EQ(cloud.GetNumPoints(), 2);
        EXPECT_EQ(cloud.m_vPoints[1].z, 6.0f);
        EXPECT_EQ(cloud.m_vPoints[1].ny, 1.0f);
        EXPECT_EQ(cloud.m_vPoints[1].tag, version >= 2 ? 12 : 0);
        // Where a version has no byte for it the flag stays 0, although the points in the file do
        // carry normals.
        EXPECT_EQ(cloud.m_bHasNormals, version == 4 || version >= 9 ? 1 : 0);

        const auto& mesh = dynamic_cast<const CObjTriMesh&>(*objects[1]);
        ASSERT_EQ(mesh.GetNumPoints(), 3);
        ASSERT_EQ(mesh.GetNumTriangles(), 1);
        EXPECT_EQ(mesh.m_vTriangles[0].i2, 2);
        EXPECT_EQ(mesh.m_vPoints[2].tag, version >= 2 ? 2 : 0);
        if (version == 17) {
            ASSERT_NE(mesh.GetReducedMesh(), nullptr);
            EXPECT_EQ(mesh.GetReducedMesh()->m_vPoints[1].x, 1.25f);
        } else {
            EXPECT_EQ(mesh.GetReducedMesh(), nullptr);
        }
    }
}

TEST_F(WorkspaceTest, UnknownVersionOrNotAWorkspaceFailsWithAReason)
{
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    const std::string path = dir.File("v5.ovw");
    // The first case is a sound version 3 file with only its number changed to 5, so nothing but
    // the version can be the reason for the refusal. The image has zero bytes in it and is built
    // with its length of 16 to keep them.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 5", OlderWorkspace(3).replace(0, 4, std::string("\x05\0\0\0", 4))},
        {"text file", "solid cube\n  facet normal 0 0 1\n"},
        {"image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        CORVAImportData importer;
        EXPECT_EQ(importer.LoadWorkspace(path, false), -1) << c.name;
        EXPECT_NE(importer.GetLastError().find("Not a workspace this program reads"), std::string::npos) << c.name;
        EXPECT_EQ(services.status.Texts(0).back(), importer.GetLastError()) << c.name;
        EXPECT_EQ(doc.GetObjects().GetCount(), 1) << c.name;
    }
}

// A document of a point cloud and a mesh whose first points lie at marked
// coordinates, saved; each marker can then be turned into a NaN in the file.
constexpr float CloudMarker = 12345.5f, MeshMarker = 23456.5f;

// Looks for the four bytes of a float and changes the first place where they occur. This needs a
// value that appears nowhere earlier in the file, which is why the markers are unusual numbers.
// The search has to succeed before replace is called, because std::string throws for a position
// past its end.
void ReplaceFloat(std::string& bytes, float from, float to)
{
    std::string a(4, '\0'), b(4, '\0');
    std::memcpy(a.data(), &from, 4);
    std::memcpy(b.data(), &to, 4);
    const size_t at = bytes.find(a);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, b);
}

// ---- damaged files ---------------------------------------------------------------------------------

int32_t CountIn(const std::string& workspace)
{
    int32_t n = 0;
    std::memcpy(&n, workspace.data() + 80, 4);
    return n;
}

// Version 18, a viewpoint, then `count` as the object count.
Bytes Head18(int32_t count)
{
    Bytes b;
    b.I32(18).I32(0).Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}).I32(0).I32(count);
    return b;
}

// Writes a plain header for an object named "n" with no parts. The parameter bytes are only
// announced and never written, so any value but 0 makes a file that claims more than it has. A
// mesh gets two fields more: no reduced copy and no vertex colours.
void PutHeader18(Bytes& b, bool mesh, int32_t parameterBytes = 0)
{
    b.Str("n").Str("").Str("").I32(1).I32(3).I32(1).I32(0).I32(0).I32(-1).U8(0).I32(0).I32(0).I32(0);
    b.I32(-1).I32(1).I32(parameterBytes);
    if (mesh)
        b.I32(0).U8(0);
}

TEST_F(WorkspaceTest, ShortAndDamagedFilesLeaveTheDocumentAsItWas)
{
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    CORVAObject* const sentinel = doc.GetObjects().GetFirst();
    // The same pointer, and not just an equal count, shows that the plane was never deleted and
    // built again. The next id and the untouched view rule out a load that changes these first and
    // fails afterwards.
    auto unchanged = [&]() {
        return doc.GetObjects().GetCount() == 1 && doc.GetObjects().GetFirst() == sentinel &&
               doc.GetObjects().GetNextId() == 1 && view.sets == 0;
    };

    CORVADoc other;
    CameraView otherView;
    FillWithEveryStoredKind(other);
    const std::string wholePath = dir.File("whole.ovw");
    ASSERT_EQ(SaveFrom(other, otherView, wholePath), 0);
    const std::string whole = ReadBytes(wholePath);

    // Every file that ends early is refused.
    const std::string path = dir.File("damaged.ovw");
    // Each length from 0 to one byte less than the whole file is tried, so the end falls into
    // every field of every stored kind. This includes cuts exactly between two entries, where just
    // the count shows that something is missing.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(path, whole.substr(0, cut));
        ASSERT_EQ(Load(path), -1) << "cut at " << cut;
        ASSERT_TRUE(unchanged()) << "cut at " << cut;
    }

    Bytes meshCorner = Head18(1);
    meshCorner.I32(2);
    PutHeader18(meshCorner, true);
    meshCorner.I32(3).I32(1);
    for (int k = 0; k < 3; ++k)
        meshCorner.Floats({0, 0, 0, 0, 0, 1}).I32(0).I32(0);
    // Three points allow the corners 0 to 2, and this triangle names 3, the first number that is
    // out of range.
    meshCorner.I32(0).I32(1).I32(3).Floats({0, 0, 1}).I32(0).F32(1).F32(1);

    Bytes cloudCorner = Head18(1);
    cloudCorner.I32(15);
    PutHeader18(cloudCorner, false);
    // One point and one triangle with the corners 0, 0 and 5; the 5 has no point.
    cloudCorner.I32(1).Floats({0, 0, 0}).I32(1).I32(0).I32(0).I32(5).Floats({0, 0, 1});

    Bytes cloudCount = Head18(1);
    cloudCount.I32(1);
    PutHeader18(cloudCount, false);
    // A million points are announced and 64 bytes follow, so the count has to be measured against
    // what is left of the file.
    cloudCount.I32(1000000).Zeros(64);

    Bytes longName = Head18(1);
    // The length is just below the largest 32-bit number. Adding it to the position in the file
    // would overflow an int, so a check has to compare it with the bytes that remain.
    longName.I32(4).I32(0x7FFFFFF0).Zeros(16);

    Bytes parameters = Head18(1);
    parameters.I32(4);
    PutHeader18(parameters, false, 100000);

    Bytes reducedMissing = Head18(1);
    reducedMissing.I32(2);
    // The header is spelled out because PutHeader18 always writes 0 for the reduced copy. Here
    // that field is 1 and the file ends right after it.
    reducedMissing.Str("n").Str("").Str("").I32(1).I32(3).I32(1).I32(0).I32(0).I32(-1).U8(0).I32(0).I32(0).I32(0);
    reducedMissing.I32(-1).I32(1).I32(0).I32(1);

    // Code 12 is an entry without data, which makes it handy filler: a case built from it has no
    // other reason to fail than its count or the code beside it. The version 1 file is cut at byte
    // 150, two bytes into the x of the first point: 84 bytes of start, 60 of kind and header, and
    // 4 for the number of points come before it.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"version only", Bytes().I32(18).str()},
        {"count beyond the file", Head18(0x7FFFFFFF).str()},
        {"negative count", Head18(-1).str()},
        {"more entries than the file holds", Head18(3).I32(12).I32(12).str()},
        {"text longer than the file", longName.str()},
        {"mesh corner outside its points", meshCorner.str()},
        {"triangle-cloud corner outside its points", cloudCorner.str()},
        {"cloud count beyond the file", cloudCount.str()},
        {"parameter bytes beyond the file", parameters.str()},
        {"reduced copy announced but missing", reducedMissing.str()},
        {"ovs-style entry in version 1 cut short", OlderWorkspace(1).substr(0, 150)},
        {"kind code no object bears", Head18(1).I32(99).str()},
        {"kind code 0", Head18(2).I32(12).I32(0).str()},
        {"bytes after the last entry", Head18(1).I32(12).I32(12).str()},
        // One object fewer than written: the last entry is left over.
        {"count one too small", whole.substr(0, 80) + Bytes().I32(CountIn(whole) - 1).str() + whole.substr(84)},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(Load(path), -1) << c.name;
        EXPECT_TRUE(unchanged()) << c.name;
    }

    // Garbage after a valid start: never a crash, and a refusal changes nothing.
    std::mt19937 random(1893);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = Head18(static_cast<int32_t>(random() % 8)).str();
        const size_t n = random() % 300;
        // About one byte in four is below 18. Small numbers often pass as kind codes or counts,
        // which takes the reader deeper into an entry than evenly spread bytes would.
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<char>(random() % 4 == 0 ? random() % 18 : random() & 0xFF));
        WriteBytes(path, bytes);
        if (Load(path) != 0) {
            ASSERT_TRUE(unchanged()) << round;
        } else {
            while (doc.GetObjects().GetCount() > 1)
                doc.GetObjects().DeleteById(doc.GetObjects().GetLast()->GetId());
            doc.GetObjects().UpdateNextId();
            view.sets = 0;
        }
    }
}

TEST_F(WorkspaceTest, CloudAndMeshRecordsRefuseNonFiniteCoordinates)
{
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    CORVADoc other;
    CameraView otherView;
    auto* cloud = new CObjPtCloud();
    CORVAPt p;
    p.x = CloudMarker;
    cloud->AddPoint(p);
    other.AddObject(nullptr, cloud, 0);
    auto* mesh = new CObjTriMesh();
    // The loop gives the corners (marker, 0), (1, 0) and (0, 1), with the last one lifted to y = 1
    // so that the triangle has an area.
    for (float x : {MeshMarker, 1.0f, 0.0f}) {
        CORVAPt v;
        v.x = x;
        v.y = x == 0.0f ? 1.0f : 0.0f;
        mesh->AddVertex(v);
    }
    CORVAMeshTri t;
    t.i0 = 0, t.i1 = 1, t.i2 = 2;
    mesh->m_vTriangles.push_back(t);
    other.AddObject(nullptr, mesh, 0);
    const std::string path = dir.File("markers.ovw");
    ASSERT_EQ(SaveFrom(other, otherView, path), 0);
    const std::string good = ReadBytes(path);
    // Loading the unchanged file first shows that a later refusal comes from the replaced number.
    // The two added objects are then taken off the end, which leaves the plane that was there
    // before.
    ASSERT_EQ(Load(path, true), 0);   // the file as written reads
    while (doc.GetObjects().GetCount() > 1)
        doc.GetObjects().DeleteById(doc.GetObjects().GetLast()->GetId());

    // Cloud and mesh are tried one at a time, each with NaN and with infinity. The reason is
    // checked too, since a refusal for any other cause would prove nothing about the number.
    for (float marker : {CloudMarker, MeshMarker})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            std::string bytes = good;
            ReplaceFloat(bytes, marker, bad);
            WriteBytes(path, bytes);
            CORVAImportData importer;
            EXPECT_EQ(importer.LoadWorkspace(path, true), -1) << marker << " " << bad;
            EXPECT_NE(importer.GetLastError().find("not a finite number"), std::string::npos)
                << importer.GetLastError();
            EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        }
}

// A document holding objects, a selection, an order record and an undo step.
struct DocumentState {
    std::vector<CORVAObject*> objects;
    std::vector<CORVAObject*> selection;
    std::vector<int> undoCreated;
    std::string patient;
    int changed;
};

DocumentState StateOf(CORVADoc& d)
{
    DocumentState s;
    for (CORVAObject* o = d.GetObjects().GetFirst(); o; o = o->GetNext())
        s.objects.push_back(o);
    s.selection = *d.GetSelection(1);
    s.undoCreated = d.m_Undo.GetCreatedIds();
    s.patient = d.m_Order.m_strPatient;
    s.changed = d.m_bChanged;
    return s;
}

void ExpectSameState(const DocumentState& a, const DocumentState& b, const std::string& what)
{
    EXPECT_EQ(a.objects, b.objects) << what;
    EXPECT_EQ(a.selection, b.selection) << what;
    EXPECT_EQ(a.undoCreated, b.undoCreated) << what;
    EXPECT_EQ(a.patient, b.patient) << what;
    EXPECT_EQ(a.changed, b.changed) << what;
}

TEST_F(WorkspaceTest, FailedOpensLeaveObjectsSelectionAndUndoAsTheyWere)
{
    // Each part of the state is given a value that an emptied document would not have, so a load
    // that clears something before it fails cannot go unnoticed.
    doc.BeginUndoStep("Add planes");
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        doc.m_Undo.AddCreatedObjectId(o->GetId());
    doc.m_nSelectionSlot = 1;
    doc.StoreSelection({doc.GetObjects().GetLast()});
    doc.m_Order.m_strPatient = "Doe";
    doc.m_bChanged = 1;
    const DocumentState before = StateOf(doc);
    // Without these two checks an empty selection or undo step could be compared with another
    // empty one, and the test would pass without saying anything.
    ASSERT_EQ(before.selection.size(), 1u);
    ASSERT_FALSE(before.undoCreated.empty());

    CORVADoc other;
    CameraView otherView;
    FillWithEveryStoredKind(other);
    const std::string wholePath = dir.File("whole.ovw");
    ASSERT_EQ(SaveFrom(other, otherView, wholePath), 0);
    const std::string whole = ReadBytes(wholePath);

    std::vector<std::pair<std::string, std::string>> files = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"cut in the header", whole.substr(0, 40)},
        {"unknown version", Bytes().I32(5).str() + whole.substr(4)},
        {"not a workspace", "ply\nformat ascii 1.0\n"},
        {"trailing bytes", whole + "junk"},
    };
    // The same bytes are tried under both extensions because these lead to different readers. An
    // .ovs file has no version number, so its reader meets every field at another place.
    for (const char* ext : {"ovw", "ovs"})
        for (const auto& [name, bytes] : files) {
            const std::string path = dir.File(std::string("bad.") + ext);
            WriteBytes(path, bytes);
            // The list is emptied in each round because the command further down remembers its
            // path even when the read fails, whereas LoadFile must not.
            host.recent.clear();
            services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
            EXPECT_FALSE(CORVAImportData().LoadFile(path)) << name << " " << ext;
            ExpectSameState(before, StateOf(doc), std::string("LoadFile ") + name + " " + ext);
            EXPECT_TRUE(host.recent.empty());

            // The command asks before it shows the file dialog and reports a failed read itself.
            // LoadFile shows no such message and only returns false, so its caller has to tell the
            // user.
            services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
            services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
            services.ui.ExpectMessage("Unable to load " + path + "!");
            CORVAImportData().OpenWorkspaceCommand();
            ExpectSameState(before, StateOf(doc), std::string("Open Workspace ") + name + " " + ext);
            EXPECT_TRUE(services.ui.Done());
        }
    // The question comes even for a path that does not exist, and a Yes alone deletes nothing.
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
    EXPECT_FALSE(CORVAImportData().LoadFile(dir.File("missing.ovw")));
    ExpectSameState(before, StateOf(doc), "unreadable path");

    // The whole file replaces everything.
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
    ASSERT_TRUE(CORVAImportData().LoadFile(wholePath));
    EXPECT_EQ(doc.GetObjects().GetCount(), other.GetObjects().GetCount());
    // Selection and undo refer to objects of the old document, so they have to go together with
    // them once a load succeeds.
    EXPECT_TRUE(doc.GetSelection(1)->empty());
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(doc.m_Order.m_strPatient.empty());
    EXPECT_TRUE(services.ui.Done());
}

// ---- adding and the commands -------------------------------------------------------------------------

TEST_F(WorkspaceTest, AddKeepsFreeIdsAndMovesTakenOnes)
{
    for (int i = 0; i < 3; ++i)
        doc.AddObject(nullptr, new CObjPlane(0), 0);
    CORVADoc other;
    CameraView otherView;
    const int ids[] = {1, 7, 5};
    for (int id : ids) {
        auto* plane = new CObjPlane(0);
        other.AddObject(nullptr, plane, 0);
        // The id is set after adding, because adding an object gives it the next free one.
        plane->SetId(id);
    }
    other.GetObjects().GetLast()->m_vAttachedInts = {1, 7, 2};
    const std::string path = dir.File("add.ovw");
    ASSERT_EQ(SaveFrom(other, otherView, path), 0);

    ASSERT_EQ(Load(path, true), 0);
    std::vector<int> read;
    for (CORVAObject* o : Objects())
        read.push_back(o->GetId());
    // 1 was taken: it moves past the largest id of both (7), and the part id
    // that named it in the file follows; 2 names an object of the document.
    EXPECT_EQ(read, (std::vector<int>{0, 1, 2, 8, 7, 5}));
    // Part ids are translated with the same table as the objects: 1 becomes 8, 7 was free and
    // stays. An id that matches no object in the file is left alone, so 2 still means the
    // document's plane.
    EXPECT_EQ(doc.GetObjects().GetLast()->m_vAttachedInts, (std::vector<int32_t>{8, 7, 2}));
    EXPECT_EQ(doc.GetObjects().GetNextId(), 9);
    EXPECT_EQ(view.sets, 0);
}

TEST_F(WorkspaceTest, OpenWorkspaceCancelledAfterYesLeavesAnEmptyDocument)
{
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::No);
    CORVAImportData().OpenWorkspaceCommand();
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);

    // A Yes followed by a cancelled dialog does empty the document. Only a file that was chosen
    // and could not be read leaves the objects in place.
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    CORVAImportData().OpenWorkspaceCommand();
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.FileDialogsDone());
}

TEST_F(WorkspaceTest, OpenWorkspaceReadsTheChosenFileWhateverTheCase)
{
    CORVADoc other;
    CameraView otherView;
    other.AddObject(nullptr, new CObjPlane(0), 0);
    const std::string path = dir.File("Case.OVW");
    ASSERT_EQ(SaveFrom(other, otherView, path), 0);
    // Saving also puts its path into the recent files, so the list is emptied to see what opening
    // adds.
    host.recent.clear();

    // No question is expected here because the document is still empty; it appears further down,
    // where there is an object to lose.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    CORVAImportData().OpenWorkspaceCommand();
    ASSERT_EQ(services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(services.ui.FileDialogs()[0].title, "Open Workspace");
    EXPECT_EQ(services.ui.FileDialogs()[0].filters[0].second, "*.ovw;*.ovs");
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(host.recent, std::vector<std::string>{path});
    EXPECT_EQ(host.dataPath, dir.Path().string());

    // A file that cannot be read is reported; the chosen path is remembered all the same.
    const std::string broken = dir.File("broken.ovw");
    // The file announces two objects and ends there.
    WriteBytes(broken, Head18(2).str());
    services.ui.ExpectMessage("Do you really want to delete all objects?", MsgResult::Yes);
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{broken});
    services.ui.ExpectMessage("Unable to load " + broken + "!");
    CORVAImportData().OpenWorkspaceCommand();
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);   // the failed read replaced nothing
    EXPECT_EQ(host.recent, (std::vector<std::string>{path, broken}));
}

TEST_F(WorkspaceTest, OpenWorkspaceWithAnotherExtensionReadsNothingButRemembersThePath)
{
    const std::string path = dir.File("scan.stl");
    // The content is a valid STL file, so the extension alone decides that nothing is read. No
    // message appears either, as the test expects none.
    WriteBytes(path, BinarySTL(TwoTriangles()));
    host.recent.clear();

    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    CORVAImportData().OpenWorkspaceCommand();
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_EQ(host.recent, std::vector<std::string>{path});
    EXPECT_EQ(host.dataPath, dir.Path().string());
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(WorkspaceTest, AddWorkspaceKeepsObjectsAndViewpoint)
{
    doc.AddObject(nullptr, new CObjPlane(0), 0);
    doc.BeginUndoStep("Something");
    doc.m_Undo.AddCreatedObjectId(0);
    CORVADoc other;
    CameraView otherView;
    other.AddObject(nullptr, new CObjPlane(0), 0);
    const std::string path = dir.File("more.ovw");
    ASSERT_EQ(SaveFrom(other, otherView, path), 0);

    // Adding deletes nothing and so asks nothing, but it does drop the undo steps. The viewpoint
    // in the file is ignored, which is why the view sees no call.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{path});
    CORVAImportData().AddWorkspaceCommand();
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(view.sets, 0);
}

TEST_F(WorkspaceTest, ImportReadsTheChosenFilesInByteOrder)
{
    WriteBytes(dir.File("b.stl"), BinarySTL(TwoTriangles()));
    WriteBytes(dir.File("a.stl"), BinarySTL(TwoTriangles()));
    WriteBytes(dir.File("notes.txt"), "text");
    CORVADoc other;
    CameraView otherView;
    auto* plane = new CObjPlane(0);
    other.AddObject(nullptr, plane, 0);
    plane->SetName("Plane");
    ASSERT_EQ(SaveFrom(other, otherView, dir.File("c.ovw")), 0);
    host.recent.clear();

    // The files are chosen as b, notes, a, c and handled sorted by the bytes of their paths: a, b,
    // c, notes. That order decides the ids: "a" gets 0 and "b" gets 1, so the plane with its
    // stored 0 moves on to 2. The text file gives no object and no message, yet it is remembered
    // like the others.
    services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{dir.File("b.stl"), dir.File("notes.txt"),
                                                                   dir.File("a.stl"), dir.File("c.ovw")});
    CORVAImportData().ImportObjectsCommand();
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "Plane"}));
    // The plane's stored id 0 was taken by "a".
    EXPECT_EQ(doc.GetObjects().GetLast()->GetId(), 2);
    EXPECT_EQ(host.recent, (std::vector<std::string>{dir.File("a.stl"), dir.File("b.stl"), dir.File("c.ovw"),
                                                     dir.File("notes.txt")}));
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
