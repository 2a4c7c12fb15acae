// Order archives and the autosave file: a save and reopen round trip, the
// archive as Info-ZIP sees it, naming of new orders, failing saves that keep
// the previous copy, the table of bad archives, and the autosave's archive
// name and lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "OrderTestSupport.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/OrderBytes.h"
#include "document/ZipKit.h"

namespace {

using namespace orvena::test;
using orvena::document::AutosaveLock;
using orvena::document::ZipWriter;

class CCastIOArchive : public OrderFixture {
protected:
    // A work model with a reduced copy, a cloud and a tagged mesh, and a
    // complete order record.
    void FillOrder()
    {
        auto model = MakeOrderMesh("WorkModel", true);
        model->SetStatus("Imported");
        model->SetColor(0x00112233u);
        model->SetPointSize(3.0f);
        model->SetDisplayMode(dispShaded);
        model->m_cDrawFlags = 5;
        model->m_nScanGridSize = 65536 * 3 + 4;
        model->m_vAttachedInts = {4, 9};
        model->m_ParamRecord.m_nType = 8;
        model->m_ParamRecord.m_nVersion = 2;
        model->m_ParamRecord.m_Bytes = {1, 2, 3};
        model->m_bVertexColors = 1;
        doc.AddObject(nullptr, model.release(), 0);
        auto cloud = MakeOrderCloud("Points");
        doc.AddObject(nullptr, cloud.release(), 0);
        auto wax = MakeOrderMesh("WaxModel", false);
        wax->SetTag("upper");
        wax->SetVisible(0);
        doc.AddObject(nullptr, wax.release(), 0);
        doc.GetObjects().GetFirst()->SetVisible(1);
        doc.GetObjects().GetLast()->SetVisible(0);
        OrderRecord& o = doc.m_Order;
        o.m_nState = 21;
        o.m_strJobId = "00042";
        o.m_strPatient = "Müller";
        o.m_strDate = "03.03.2026";
        o.m_strDentist = "Dr. Abel";
        o.m_strTechnician = "tester";
        o.m_strComment = "upper jaw, €";
        o.m_strSpacerGeneral = "0.5";
        o.m_strThicknessGeneral = "2.0";
        o.m_strThicknessEdge = "2.5";
        o.m_strSpacerLocal = "0.1";
        o.m_strMaterialCode = "102";
    }

    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> found;
        for (const std::string& name : dir.Entries())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0 && name != "autosave.tmp")
                found.push_back(name);
        return found;
    }
};

void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt& p = a.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = b.m_vPoints[static_cast<size_t>(i)];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.z, q.z);
        EXPECT_EQ(p.tag, q.tag);
        EXPECT_EQ(p.colour, q.colour);
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri& s = a.m_vTriangles[static_cast<size_t>(i)];
        const CORVAMeshTri& t = b.m_vTriangles[static_cast<size_t>(i)];
        EXPECT_EQ(s.i0, t.i0);
        EXPECT_EQ(s.i1, t.i1);
        EXPECT_EQ(s.i2, t.i2);
        EXPECT_EQ(s.tag, t.tag);
    }
}

TEST_F(CCastIOArchive, AnOrderSavedAndReopenedComesBackWithItsObjectsRecordsAndIds)
{
    FillOrder();
    doc.GetObjects().GetFirst()->SetId(7);   // ids as a long session leaves them
    doc.GetObjects().UpdateNextId();
    const int jobCounter = app.m_Settings.m_nJobCounter;
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
    EXPECT_EQ(doc.m_Order.m_strFileName, "1700000000.kxo");   // the fake clock's second
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() / "1700000000.kxo"));
    EXPECT_EQ(app.m_Settings.m_nJobCounter, jobCounter + 1);
    EXPECT_EQ(capture.services.profile.GetInt("Settings", "JobCounter", -1), jobCounter + 1);
    // The save date in numbers, the same in every interface language.
    {
        const std::time_t clock = 1700000000;
        std::tm local{};
        localtime_r(&clock, &local);
        char expected[16];
        std::strftime(expected, sizeof expected, "%Y-%m-%d", &local);
        EXPECT_EQ(doc.m_Order.m_strSaveDate, expected);
    }
    EXPECT_NE(doc.m_Order.m_strSaveTime.find(" o'clock"), std::string::npos);
    EXPECT_TRUE(TemporaryFiles().empty());

    // Saving again rewrites the same archive and appends nothing.
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    EXPECT_EQ(doc.m_Order.m_strFileName, "1700000000.kxo");
    EXPECT_EQ(app.m_Settings.m_nJobCounter, jobCounter + 1);
    CCastIO::OrderIndex index;
    EXPECT_EQ(io.ReadOrderIndex(Index().string(), index), 0);
    ASSERT_EQ(index.Size(), 1u);
    EXPECT_EQ(index.patients[0], "Müller");
    EXPECT_EQ(index.comments[0], "upper jaw, €");
    EXPECT_EQ(index.states[0], 21);

    // Reopened into an empty document.
    const OrderRecord saved = doc.m_Order;
    const auto* savedModel = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    const CObjTriMesh modelCopy(*savedModel);
    const CObjTriMesh reducedCopy(*savedModel->GetReducedMesh());
    doc.ResetForNewOrder();
    EXPECT_EQ(io.LoadOrder((Folder() / "1700000000.kxo").string(), "1700000000.kxo"), CCastIO::Loaded)
        << capture.Text();
    EXPECT_TRUE(capture.Contains("Wizard opener: not installed"));

    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    auto* model = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    auto* cloud = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName("Points"));
    auto* wax = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel"));
    ASSERT_TRUE(model && cloud && wax);
    EXPECT_EQ(model->GetId(), 7);
    EXPECT_EQ(cloud->GetId(), 1);
    EXPECT_EQ(wax->GetId(), 2);
    EXPECT_EQ(doc.GetObjects().GetNextId(), 8);
    EXPECT_EQ(model->GetStatus(), "Imported");
    EXPECT_EQ(model->GetColor(), 0x00112233u);
    EXPECT_EQ(model->GetPointSize(), 3.0f);
    EXPECT_EQ(model->GetDisplayMode(), dispShaded);
    EXPECT_EQ(model->m_cDrawFlags, 5);
    EXPECT_EQ(model->m_nScanGridSize, 65536 * 3 + 4);
    EXPECT_EQ(model->m_vAttachedInts, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(model->m_ParamRecord.m_nType, 8);
    EXPECT_EQ(model->m_ParamRecord.m_nVersion, 2);
    EXPECT_EQ(model->m_ParamRecord.m_Bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(model->m_bVertexColors, 1);
    EXPECT_EQ(model->GetTag(), "");
    ExpectSameMesh(*model, modelCopy);
    ASSERT_NE(model->GetReducedMesh(), nullptr);
    ExpectSameMesh(*model->GetReducedMesh(), reducedCopy);
    EXPECT_NE(model->GetMeshEdges(), nullptr);             // adjacency rebuilt
    EXPECT_NEAR(model->m_vTriangles[0].nz, 1.0f, 1e-6f);   // normals rebuilt
    EXPECT_EQ(wax->GetTag(), "upper");
    EXPECT_EQ(wax->GetVisible(), 0);
    EXPECT_FLOAT_EQ(wax->m_fTransparency, 0.75f);
    ASSERT_EQ(cloud->GetNumPoints(), 5);
    EXPECT_EQ(cloud->m_vPoints[4].tag, 4 * 65536 + 3);
    EXPECT_EQ(cloud->m_vPoints[4].nz, 1.0f);
    EXPECT_EQ(cloud->m_vPoints[4].colour, 0xD0D0C0u);

    EXPECT_EQ(doc.m_Order.m_nState, saved.m_nState);
    for (auto field :
         {&OrderRecord::m_strJobId, &OrderRecord::m_strPatient, &OrderRecord::m_strDate, &OrderRecord::m_strDentist,
          &OrderRecord::m_strTechnician, &OrderRecord::m_strSaveDate, &OrderRecord::m_strSaveTime,
          &OrderRecord::m_strFileName, &OrderRecord::m_strComment, &OrderRecord::m_strSpacerGeneral,
          &OrderRecord::m_strThicknessGeneral, &OrderRecord::m_strThicknessEdge, &OrderRecord::m_strSpacerLocal,
          &OrderRecord::m_strMaterialCode})
        EXPECT_EQ(doc.m_Order.*field, saved.*field);
    EXPECT_EQ(doc.m_bChanged, 0);
}

TEST_F(CCastIOArchive, InfoZipUnpacksTheEntriesAsTheyAreLaidOut)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    const std::string path = (Folder() / doc.m_Order.m_strFileName).string();
    const auto listing = RunProgram({"unzip", "-l", path});
    for (const char* name : {"37Object0", "37Object1", "37Object2", "Info", "Info2"})
        EXPECT_NE(listing.output.find(name), std::string::npos) << name;
    std::vector<uint8_t> info;
    CCastIO::BuildInfoRecord(doc.m_Order, info);
    EXPECT_TRUE(RunProgram({"unzip", "-P", OrderPassword(), "-p", path, "Info"}).output ==
                std::string(info.begin(), info.end()));
    // "Info": six lengths, the state at offset 24, the texts from 28, in
    // Windows-1252 ("Müller" is six bytes).
    int32_t state = 0, patientLength = 0;
    std::memcpy(&patientLength, info.data() + 4, 4);
    std::memcpy(&state, info.data() + 24, 4);
    EXPECT_EQ(state, 21);
    EXPECT_EQ(patientLength, 6);
    EXPECT_EQ(std::string(info.begin() + 28 + 5, info.begin() + 28 + 11), "M\xfcller");

    // The stored name of an object without tag ends with the marker.
    const std::string object = RunProgram({"unzip", "-P", OrderPassword(), "-p", path, "37Object0"}).output;
    EXPECT_EQ(object.substr(45, 19), "WorkModel___1893___");
}

TEST_F(CCastIOArchive, TwoNewOrdersSavedInTheSameSecondGetTwoArchives)
{
    // A file of the clock's name is there already (another program's order).
    WriteBytes((Folder() / "1700000000.kxo").string(), "someone else's order");
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    EXPECT_EQ(doc.m_Order.m_strFileName, "1700000001.kxo");
    doc.m_Order.Clear();
    doc.m_Order.m_strPatient = "second";
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    EXPECT_EQ(doc.m_Order.m_strFileName, "1700000002.kxo");
    EXPECT_EQ(ReadBytes((Folder() / "1700000000.kxo").string()), "someone else's order");
    CCastIO::OrderIndex index;
    io.ReadOrderIndex(Index().string(), index);
    EXPECT_EQ(index.fileNames, (std::vector<std::string>{"1700000001.kxo", "1700000002.kxo"}));
}

// The job id a new order takes at its first save, by what the folder's index
// already holds: the counter's number is the first free one from there on,
// a job id of its own (a job file's) stays as it is.
TEST_F(CCastIOArchive, ANewOrderTakesTheFirstJobNumberTheIndexDoesNotHold)
{
    struct Case {
        const char* what;
        std::vector<std::string> saved;   // job ids of orders in the index
        std::string jobId;                // the new order's
        std::string expected;
        int counterAfter;
    };
    const Case cases[] = {
        {"an empty folder", {}, "00002", "00002", 3},
        {"the counter's number saved by another program", {"00002"}, "00002", "00003", 4},
        {"the next ones saved too", {"00003", "00002", "00004"}, "00002", "00005", 6},
        {"only a later number saved", {"00007"}, "00002", "00002", 3},
        {"a job file's id, held by another order", {"A-17", "00002"}, "A-17", "A-17", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(entry.path());
        doc.ResetForNewOrder();
        FillOrder();
        for (const std::string& id : c.saved) {
            doc.m_Order.m_strFileName.clear();
            doc.m_Order.m_strJobId = id;
            app.m_Settings.m_nJobCounter = 100;
            CCastIO io;
            ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
        }
        doc.m_Order.m_strFileName.clear();
        doc.m_Order.m_strJobId = c.jobId;
        app.m_Settings.m_nJobCounter = 2;
        CCastIO io;
        ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
        EXPECT_EQ(doc.m_Order.m_strJobId, c.expected);
        EXPECT_EQ(app.m_Settings.m_nJobCounter, c.counterAfter);
        EXPECT_EQ(capture.services.profile.GetInt("Settings", "JobCounter", -1), c.counterAfter);
        OrderRecord stored;
        ASSERT_EQ(io.ReadArchiveOrderRecord((Folder() / doc.m_Order.m_strFileName).string(), stored), 0);
        EXPECT_EQ(stored.m_strJobId, c.expected);
        // A later save of the same order keeps its number.
        app.m_Settings.m_nJobCounter = 2;
        ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
        EXPECT_EQ(doc.m_Order.m_strJobId, c.expected);
    }
}

// Programs on one order folder that read the same job counter at their start
// save their new orders at the same moment: every order keeps a number of its
// own, in its archive and in the index.
TEST_F(CCastIOArchive, NewOrdersOfProgramsOnOneFolderNeverShareAJobNumber)
{
    FillOrder();
    doc.m_Order.m_strJobId = "00002";
    app.m_Settings.m_nJobCounter = 2;
    constexpr int kPrograms = 4;
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kPrograms; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // One thread: the parent's OpenMP threads are not in the child.
            omp_set_num_threads(1);
            char byte = 0;
            const bool started = ::write(ready[1], "r", 1) == 1 && ::read(go[0], &byte, 1) == 1;
            CCastIO io;
            ::_exit(started && io.SaveOrder() == CCastIO::Ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // Every program is waiting: all start their save at once.
    for (int i = 0; i < kPrograms; ++i) {
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    }
    ASSERT_EQ(::write(go[1], std::string(kPrograms, 'g').data(), kPrograms), kPrograms);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    CCastIO io;
    CCastIO::OrderIndex index;
    io.ReadOrderIndex(Index().string(), index);
    ASSERT_EQ(index.Size(), static_cast<size_t>(kPrograms));
    std::set<std::string> numbers(index.jobIds.begin(), index.jobIds.end());
    EXPECT_EQ(numbers, (std::set<std::string>{"00002", "00003", "00004", "00005"}));
    for (size_t i = 0; i < index.Size(); ++i) {
        OrderRecord stored;
        ASSERT_EQ(io.ReadArchiveOrderRecord((Folder() / index.fileNames[i]).string(), stored), 0);
        EXPECT_EQ(stored.m_strJobId, index.jobIds[i]) << index.fileNames[i];
    }
}

// An order saved with a long date in words (older saves) keeps it, read as it
// is, beside a new order's date in numbers.
TEST_F(CCastIOArchive, AnOlderOrdersDateInWordsStaysBesideANewOrdersDateInNumbers)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    const std::string older = doc.m_Order.m_strFileName;
    {
        CCastIO::OrderIndex index;
        io.ReadOrderIndex(Index().string(), index);
        ASSERT_EQ(index.Size(), 1u);
        std::vector<uint8_t> bytes;
        orvena::document::PutInt32(bytes, CCastIO::IndexMarker);
        std::vector<uint8_t> record;
        CCastIO::BuildIndexRecord(record, index.jobIds[0], index.patients[0], index.dates[0], index.technicians[0],
                                  "Saturday, 02 January 2027", index.saveTimes[0], index.fileNames[0],
                                  index.dentists[0], index.comments[0], index.states[0]);
        bytes.insert(bytes.end(), record.begin(), record.end());
        WriteBytes(Index().string(), std::string(bytes.begin(), bytes.end()));
    }
    doc.m_Order.m_strFileName.clear();
    doc.m_Order.m_strPatient = "second";
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    CCastIO::OrderIndex index;
    io.ReadOrderIndex(Index().string(), index);
    ASSERT_EQ(index.Size(), 2u);
    EXPECT_EQ(index.fileNames[0], older);
    EXPECT_EQ(index.saveDates[0], "Saturday, 02 January 2027");
    EXPECT_EQ(index.saveDates[1], doc.m_Order.m_strSaveDate);
    EXPECT_EQ(index.saveDates[1].size(), 10u);
    EXPECT_EQ(index.saveDates[1][4], '-');
}

TEST_F(CCastIOArchive, ASaveThatCannotBeWrittenKeepsThePreviousArchiveIndexAndAutosave)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok);
    const std::string archive = ReadBytes((Folder() / doc.m_Order.m_strFileName).string());
    const std::string index = ReadBytes(Index().string());
    const std::string autosave = ReadBytes(io.GetAutosavePath().string());
    // A larger model that no longer fits.
    auto big = MakeOrderMesh("Tray", false);
    for (int i = 0; i < 20000; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i) * 0.37f;
        p.y = static_cast<float>(i % 101);
        big->m_vPoints.push_back(p);
    }
    doc.AddObject(nullptr, big.release(), 0);
    EXPECT_EQ(WithFileSizeLimit(4096, [&] { return io.SaveOrder(); }), CCastIO::Failed);
    EXPECT_EQ(WithFileSizeLimit(4096, [&] { return io.SaveAutosave(); }), CCastIO::Failed);
    EXPECT_EQ(ReadBytes((Folder() / doc.m_Order.m_strFileName).string()), archive);
    EXPECT_EQ(ReadBytes(Index().string()), index);
    EXPECT_EQ(ReadBytes(io.GetAutosavePath().string()), autosave);
    EXPECT_TRUE(TemporaryFiles().empty());

    // A new order that could not be written keeps no name: its next save numbers it.
    doc.m_Order.m_strFileName.clear();
    EXPECT_EQ(WithFileSizeLimit(4096, [&] { return io.SaveOrder(); }), CCastIO::Failed);
    EXPECT_TRUE(doc.m_Order.m_strFileName.empty());
    EXPECT_EQ(ReadBytes(Index().string()), index);
}

// ---- bad archives ------------------------------------------------------------------------

// An order archive of hand-made entries.
std::string ArchiveOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries,
                      const std::string& password = OrderPassword())
{
    ZipWriter writer(password);
    for (const auto& [name, bytes] : entries)
        writer.AddEntry(name, bytes);
    std::vector<uint8_t> archive;
    writer.Finish(archive);
    return std::string(archive.begin(), archive.end());
}

// An object entry of layout 37 up to the geometry block, then `geometry`.
std::vector<uint8_t> ObjectEntry(int kind, const std::vector<uint8_t>& geometry, int32_t id = 0)
{
    using namespace orvena::document;
    std::vector<uint8_t> e;
    for (int32_t v : {id, kind, 1, 12, 0, 0})
        PutInt32(e, v);
    PutFloat(e, 1.0f);
    PutInt32(e, 0);
    PutInt32(e, -1);
    e.push_back(0);
    PutInt32(e, 4);
    PutInt32(e, 0);
    PutBytes(e, "mesh");
    for (int32_t v : {0, 0, -1, 1, 0, 0, 0})
        PutInt32(e, v);
    e.insert(e.end(), geometry.begin(), geometry.end());
    return e;
}

std::vector<uint8_t> InfoEntry()
{
    OrderRecord order;
    order.m_strPatient = "P";
    std::vector<uint8_t> info;
    CCastIO::BuildInfoRecord(order, info);
    return info;
}

// The central directory's uncompressed size of the first entry set to `size`.
std::string WithFirstEntrySize(std::string archive, uint32_t size)
{
    const size_t central = archive.find(std::string("PK\x01\x02", 4));
    std::memcpy(&archive[central + 24], &size, 4);
    return archive;
}

TEST_F(CCastIOArchive, ABadArchiveFailsTheLoadAndLeavesTheDocumentAsItWas)
{
    using namespace orvena::document;
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    const std::string good = ReadBytes((Folder() / doc.m_Order.m_strFileName).string());

    std::vector<uint8_t> hugeMesh;
    PutInt32(hugeMesh, 1000000000);   // points
    PutInt32(hugeMesh, 1);
    std::vector<uint8_t> badIndex;
    PutInt32(badIndex, 3);
    PutInt32(badIndex, 1);
    for (int i = 0; i < 9; ++i)
        PutFloat(badIndex, 0.0f);
    for (int32_t v : {0, 1, 3})   // corner 3 of three points
        PutInt32(badIndex, v);
    for (int i = 0; i < 3 + 1 + 3; ++i)
        PutInt32(badIndex, 0);
    std::vector<uint8_t> hugeCloud;
    PutInt32(hugeCloud, 0x7FFFFFFF);
    std::vector<uint8_t> shortInfo = InfoEntry();
    shortInfo.resize(shortInfo.size() - 1);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut before its directory ends", good.substr(0, good.size() - 10)},
        {"wrong password", ArchiveOf({{"Info", InfoEntry()}}, "not the password")},
        {"entry size claims more", WithFirstEntrySize(good, 0x7FFFFFF0u)},
        {"entry size claims less", WithFirstEntrySize(good, 10)},
        {"point count past the entry", ArchiveOf({{"37Object0", ObjectEntry(2, hugeMesh)}, {"Info", InfoEntry()}})},
        {"cloud count past the entry", ArchiveOf({{"37Object0", ObjectEntry(1, hugeCloud)}, {"Info", InfoEntry()}})},
        {"vertex index past the points", ArchiveOf({{"37Object0", ObjectEntry(2, badIndex)}, {"Info", InfoEntry()}})},
        {"text length past the entry", ArchiveOf({{"Info", shortInfo}})},
        {"foreign ZIP", ArchiveOf({{"readme.txt", {'h', 'i'}}}, "")},
        {"no ZIP at all", "This is not an archive."},
        {"empty file", ""},
    };
    const std::string before = doc.m_Order.m_strPatient;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("bad.kxo"), c.bytes);
        capture.Clear();
        EXPECT_EQ(io.LoadOrder(dir.File("bad.kxo"), "bad.kxo"), CCastIO::Failed);
        EXPECT_EQ(doc.GetObjects().GetCount(), 3);
        EXPECT_EQ(doc.m_Order.m_strPatient, before);
        EXPECT_FALSE(capture.Contains("Wizard opener"));   // no wizard for a failed load
        EXPECT_FALSE(capture.Text().empty());              // the reason is in the log
    }
    // What Open Order shows then.
    struct Runner {
        Runner()
        {
            CCastOpenOrderDlg::SetRunner([](CCastOpenOrderDlg& d) {
                d.m_strResult = "1.kxo";
                return 1;
            });
        }
        ~Runner() { CCastOpenOrderDlg::SetRunner({}); }
    } runner;
    WriteBytes((Folder() / "1.kxo").string(), good.substr(0, 100));
    ui.ExpectMessage("Error reading order!");
    io.OpenOrder();
    EXPECT_TRUE(ui.Done());
}

TEST_F(CCastIOArchive, EntryNamesAreReadInAnyCase)
{
    using namespace orvena::document;
    std::vector<uint8_t> triangle;
    PutInt32(triangle, 3);
    PutInt32(triangle, 1);
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        PutFloat(triangle, v);
    for (int32_t v : {0, 1, 2, 0, 0, 0, 0})
        PutInt32(triangle, v);
    // Layout 1: the fixed fields and texts, then at once a plain mesh block.
    std::vector<uint8_t> v1;
    for (int32_t v : {5, 2, 1, 12, 0, 0})
        PutInt32(v1, v);
    PutFloat(v1, 1.0f);
    PutInt32(v1, 0);
    PutInt32(v1, -1);
    v1.push_back(0);
    PutInt32(v1, 21);
    PutInt32(v1, 0);
    PutBytes(v1, "A___1893___B___1893__");
    v1.insert(v1.end(), triangle.begin(), triangle.end());
    // Layout 37 meshes carry the point colours after the tags.
    std::vector<uint8_t> coloured = triangle;
    for (int i = 0; i < 3; ++i)
        PutInt32(coloured, 0x00FF0000);
    std::vector<uint8_t> info = InfoEntry();
    WriteBytes(dir.File("mixed.kxo"),
               ArchiveOf({{"INFO", info}, {"oBjEcT7", v1}, {"37OBJECT3", ObjectEntry(2, coloured)}}));
    CCastIO io;
    ASSERT_EQ(io.LoadOrder(dir.File("mixed.kxo"), ""), CCastIO::Loaded) << capture.Text();
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    CORVAObject* first = doc.GetObjects().GetFirst();
    EXPECT_EQ(first->GetName(), "A");   // up to the first marker
    EXPECT_EQ(first->GetTag(), "B___1893__");
    EXPECT_EQ(first->GetId(), 1);                        // layout 1 keeps the id it was given
    EXPECT_EQ(doc.GetObjects().GetLast()->GetId(), 0);   // layout 37: the stored id
    EXPECT_EQ(doc.m_Order.m_strPatient, "P");
    EXPECT_TRUE(doc.m_Order.m_strFileName.empty());
}

// The central directory's name of the entry called `from` changed to `to`
// (of the same length), as a damaged byte changes it: no CRC covers it.
std::string WithCentralName(std::string archive, const std::string& from, const std::string& to)
{
    for (size_t at = archive.find(std::string("PK\x01\x02", 4)); at != std::string::npos;
         at = archive.find(std::string("PK\x01\x02", 4), at + 4)) {
        uint16_t length = 0;
        std::memcpy(&length, &archive[at + 28], 2);
        if (archive.compare(at + 46, length, from) == 0 && from.size() == to.size()) {
            archive.replace(at + 46, length, to);
            return archive;
        }
    }
    ADD_FAILURE() << "no entry " << from;
    return archive;
}

// An entry the reader does not know, or a known one it meets twice, fails
// the open with a log line that names it, and the document stays as it was;
// only an autosave's name entry may be there or not.
TEST_F(CCastIOArchive, AnUnknownOrDoubledEntryFailsTheOpenAndIsNamedInTheLog)
{
    using namespace orvena::document;
    std::vector<uint8_t> empty;
    PutInt32(empty, 0);
    PutInt32(empty, 0);
    std::vector<uint8_t> info2;
    CCastIO::BuildInfo2Record(OrderRecord(), info2);
    const std::string whole =
        ArchiveOf({{"37Object0", ObjectEntry(2, empty)}, {"Info", InfoEntry()}, {"Info2", info2}});
    struct Case {
        const char* what;
        std::string bytes;
        const char* named;   // in the log line
    };
    const Case cases[] = {
        {"object entry renamed", WithCentralName(whole, "37Object0", "37Obje\x03t0"), "\"37Obje\\x03t0\""},
        {"second record renamed", WithCentralName(whole, "Info2", "Info3"), "\"Info3\""},
        {"second record ending in a blank", WithCentralName(whole, "Info2", "info "), "\"info \""},
        {"first record renamed", WithCentralName(whole, "Info", "Inf0"), "\"Inf0\""},
        {"an entry of another program", ArchiveOf({{"Info", InfoEntry()}, {"Info2", info2}, {"thumbnail.bmp", {1, 2}}}),
         "\"thumbnail.bmp\""},
        {"the first record twice", ArchiveOf({{"Info", InfoEntry()}, {"INFO", InfoEntry()}}),
         "\"INFO\" is there twice"},
        {"two archive names", ArchiveOf({{"Info", InfoEntry()}, {"Ofn: 1.kxo", {0}}, {"Ofn: 2.kxo", {0}}}),
         "\"Ofn: 2.kxo\""},
        {"a known entry that does not read", ArchiveOf({{"Info", InfoEntry()}, {"Info2", {1, 2, 3}}}),
         "\"Info2\" cannot be read"},
    };
    doc.AddObject(nullptr, MakeOrderMesh("there", false).release(), 0);
    doc.m_Order.m_strPatient = "before";
    CCastIO io;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("named.kxo"), c.bytes);
        capture.Clear();
        EXPECT_EQ(io.LoadOrder(dir.File("named.kxo"), "named.kxo"), CCastIO::Failed);
        EXPECT_TRUE(capture.Contains(c.named)) << capture.Text();
        EXPECT_EQ(doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(doc.m_Order.m_strPatient, "before");
    }
    // Whole, the same archive opens; with "Ofn: " (an order never saved) too.
    WriteBytes(dir.File("named.kxo"), whole);
    EXPECT_EQ(io.LoadOrder(dir.File("named.kxo"), "named.kxo"), CCastIO::Loaded) << capture.Text();
    WriteBytes(dir.File("named.kxo"), ArchiveOf({{"Info", InfoEntry()}, {"Info2", info2}, {"Ofn: ", {0}}}));
    EXPECT_EQ(io.LoadOrder(dir.File("named.kxo"), ""), CCastIO::Loaded) << capture.Text();

    // What Open Order shows for a renamed entry.
    struct Runner {
        Runner()
        {
            CCastOpenOrderDlg::SetRunner([](CCastOpenOrderDlg& d) {
                d.m_strResult = "2.kxo";
                return 1;
            });
        }
        ~Runner() { CCastOpenOrderDlg::SetRunner({}); }
    } runner;
    WriteBytes((Folder() / "2.kxo").string(), WithCentralName(whole, "Info2", "Info3"));
    ui.ExpectMessage("Error reading order!");
    io.OpenOrder();
    EXPECT_TRUE(ui.Done());
}

TEST_F(CCastIOArchive, AStoredIdThatIsTakenGetsANewOne)
{
    using namespace orvena::document;
    std::vector<uint8_t> empty;
    PutInt32(empty, 0);
    PutInt32(empty, 0);
    WriteBytes(dir.File("ids.kxo"), ArchiveOf({{"37Object0", ObjectEntry(2, empty)},
                                               {"37Object1", ObjectEntry(2, empty)},
                                               {"Info", InfoEntry()}}));
    doc.AddObject(nullptr, MakeOrderMesh("there", false).release(), 0);   // id 0
    CCastIO io;
    ASSERT_EQ(io.LoadOrder(dir.File("ids.kxo"), ""), CCastIO::Loaded);
    std::set<int> ids;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ids.insert(o->GetId());
    EXPECT_EQ(ids.size(), 3u);
}

// Stored ids are checked against the range the document counts on: one past
// it fails the open (the document stays as it was), one at its end opens,
// and the objects made afterwards count on without wrapping around.
TEST_F(CCastIOArchive, AStoredIdPastTheRangeFailsTheOpenAndOneAtItsEndCountsOn)
{
    using namespace orvena::document;
    std::vector<uint8_t> empty;
    PutInt32(empty, 0);
    PutInt32(empty, 0);
    constexpr int32_t Max = CORVADataStructure::MaxStoredId;
    struct Case {
        int32_t id;
        bool opens;
    };
    const Case cases[] = {{0x7FFFFFFF, false}, {0x7FFFFFFE, false}, {Max + 1, false}, {Max, true}, {-5, true}};
    CCastIO io;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        doc.GetObjects().DeleteAll();
        doc.AddObject(nullptr, MakeOrderMesh("there", false).release(), 0);   // id 0
        WriteBytes(dir.File("ids.kxo"), ArchiveOf({{"37Object0", ObjectEntry(2, empty, c.id)}, {"Info", InfoEntry()}}));
        capture.Clear();
        ASSERT_EQ(io.LoadOrder(dir.File("ids.kxo"), ""), c.opens ? CCastIO::Loaded : CCastIO::Failed);
        if (!c.opens) {
            EXPECT_EQ(doc.GetObjects().GetCount(), 1);
            EXPECT_TRUE(capture.Contains("the object id " + std::to_string(c.id))) << capture.Text();
            continue;
        }
        ASSERT_EQ(doc.GetObjects().GetCount(), 2);
        EXPECT_EQ(doc.GetObjects().GetLast()->GetId(), c.id < 0 ? 1 : c.id);
    }
    // After the id at the end of the range the document counts on.
    doc.GetObjects().DeleteAll();
    WriteBytes(dir.File("ids.kxo"), ArchiveOf({{"37Object0", ObjectEntry(2, empty, Max)}, {"Info", InfoEntry()}}));
    ASSERT_EQ(io.LoadOrder(dir.File("ids.kxo"), ""), CCastIO::Loaded);
    for (int i = 0; i < 3; ++i)
        doc.AddObject(nullptr, MakeOrderMesh("later", false).release(), 0);
    std::vector<int> ids;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        ids.push_back(o->GetId());
    EXPECT_EQ(ids, (std::vector<int>{Max, Max + 1, Max + 2, Max + 3}));
}

// The setting bounds what all entries of an order unpack to together: three
// object entries past it fail the open before anything is unpacked, and the
// same order opens under a bound that holds it.
TEST_F(CCastIOArchive, AnOrderWhoseEntriesTogetherPassTheBoundFailsTheOpen)
{
    using namespace orvena::document;
    std::vector<uint8_t> points;
    PutInt32(points, 20000);   // 20 bytes each: 400,000 bytes per entry
    PutInt32(points, 0);
    points.resize(points.size() + 20000 * 20, 0);
    WriteBytes(dir.File("large.kxo"), ArchiveOf({{"37Object0", ObjectEntry(2, points, 0)},
                                                 {"37Object1", ObjectEntry(2, points, 1)},
                                                 {"37Object2", ObjectEntry(2, points, 2)},
                                                 {"Info", InfoEntry()}}));
    CCastIO io;
    app.m_Settings.m_nMaxArchiveMiB = 1;
    ASSERT_EQ(io.LoadOrder(dir.File("large.kxo"), "large.kxo"), CCastIO::Failed);
    EXPECT_TRUE(capture.Contains("more than 1048576 bytes together")) << capture.Text();
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    app.m_Settings.m_nMaxArchiveMiB = 2;
    ASSERT_EQ(io.LoadOrder(dir.File("large.kxo"), "large.kxo"), CCastIO::Loaded) << capture.Text();
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
}

// ---- autosave ------------------------------------------------------------------------

TEST_F(CCastIOArchive, TheAutosaveNamesItsOrderAndARestoredOrderKeepsThatName)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    const std::string name = doc.m_Order.m_strFileName;
    const std::string index = ReadBytes(Index().string());
    const int counter = app.m_Settings.m_nJobCounter;
    doc.m_Order.m_strComment = "after the save";
    ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok);
    EXPECT_EQ(app.m_Settings.m_nJobCounter, counter);
    EXPECT_EQ(ReadBytes(Index().string()), index);
    const auto listing = RunProgram({"unzip", "-l", io.GetAutosavePath().string()});
    EXPECT_NE(listing.output.find("Ofn: " + name), std::string::npos);
    EXPECT_TRUE(AutosaveLock::Instance().Owns(io.GetAutosavePath()));

    doc.ResetForNewOrder();
    EXPECT_EQ(io.RestoreAutosave(), CCastIO::Loaded);
    EXPECT_EQ(doc.m_Order.m_strFileName, name);
    EXPECT_EQ(doc.m_Order.m_strComment, "after the save");
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
    // Its next save updates its own archive and index record.
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    CCastIO::OrderIndex lists;
    io.ReadOrderIndex(Index().string(), lists);
    ASSERT_EQ(lists.Size(), 1u);
    EXPECT_EQ(lists.comments[0], "after the save");
}

TEST_F(CCastIOArchive, AnOfnEntryThatIsNoArchiveNameCountsAsAbsent)
{
    CCastIO io;
    for (const std::string name :
         {"", "../../x.kxo", "/etc/passwd", "sub/1.kxo", "..", "1.kxo/..", "abc.kxo", "12345678901.kxo"}) {
        SCOPED_TRACE(name);
        WriteBytes(io.GetAutosavePath().string(), ArchiveOf({{"Info", InfoEntry()}, {"Ofn: " + name, {0}}}));
        doc.m_Order.m_strFileName = "kept.kxo";
        ASSERT_EQ(io.RestoreAutosave(), CCastIO::Loaded);
        EXPECT_TRUE(doc.m_Order.m_strFileName.empty());
    }
    // A name of the program's form whose archive holds the same order comes
    // back (lower-cased, as stored).
    WriteBytes(dir.File("1234.kxo"), ArchiveOf({{"Info", InfoEntry()}}));
    WriteBytes(io.GetAutosavePath().string(), ArchiveOf({{"Info", InfoEntry()}, {"Ofn: 1234.KXO", {0}}}));
    ASSERT_EQ(io.RestoreAutosave(), CCastIO::Loaded);
    EXPECT_EQ(doc.m_Order.m_strFileName, "1234.kxo");
}

TEST_F(CCastIOArchive, AnAutosaveHeldByAnotherProgramIsNeitherClaimedNorOverwrittenNorDeleted)
{
    CCastIO io;
    const auto path = io.GetAutosavePath();
    WriteBytes(path.string(), "another program's autosave");
    // The other program: an open file with its lock.
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    auto& lock = AutosaveLock::Instance();
    EXPECT_EQ(lock.ClaimFile(path), AutosaveLock::Claim::HeldElsewhere);
    EXPECT_FALSE(lock.RemoveOwned(path));
    FillOrder();
    EXPECT_EQ(io.SaveAutosave(), CCastIO::Failed);
    EXPECT_EQ(ReadBytes(path.string()), "another program's autosave");
    ::close(other);
    // Once that program has ended the file is free to take over.
    EXPECT_EQ(lock.ClaimFile(path), AutosaveLock::Claim::Owned);
    EXPECT_EQ(io.SaveAutosave(), CCastIO::Ok);
    EXPECT_TRUE(lock.RemoveOwned(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// What stands at "autosave.tmp" when it is no regular file: the claim at
// start and every autosave leave it alone at once, and never wait on a FIFO
// or write through a link.
TEST_F(CCastIOArchive, AnAutosaveNameThatIsNoRegularFileIsNeitherClaimedNorWaitedOnNorWrittenThrough)
{
    CCastIO io;
    const auto path = io.GetAutosavePath();
    const auto outside = dir.Path() / "elsewhere" / "kept.txt";
    std::filesystem::create_directories(outside.parent_path());
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a file elsewhere",
         [&] {
             WriteBytes(outside.string(), "somebody's file");
             std::filesystem::create_symlink(outside, path);
         }},
        {"link to nothing", [&] { std::filesystem::create_symlink(dir.Path() / "missing", path); }},
        {"folder", [&] { std::filesystem::create_directory(path); }},
    };
    auto& lock = AutosaveLock::Instance();
    FillOrder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        std::filesystem::remove(outside);
        c.make();
        const auto type = std::filesystem::symlink_status(path).type();
        // A call that waits on the FIFO is let go by a writer after a while,
        // so that the test fails instead of hanging.
        auto bounded = [&](const std::function<void()>& call) {
            auto done = std::async(std::launch::async, call);
            if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
                ADD_FAILURE() << "waits on the name";
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                done.wait();
                if (fd >= 0)
                    ::close(fd);
            }
        };
        bounded([&] { EXPECT_EQ(lock.ClaimFile(path), AutosaveLock::Claim::NotAFile); });
        capture.Clear();
        bounded([&] { EXPECT_EQ(io.SaveAutosave(), CCastIO::Failed); });
        EXPECT_TRUE(capture.Contains("no regular file")) << capture.Text();
        EXPECT_FALSE(lock.RemoveOwned(path));
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
        if (c.what == std::string("link to a file elsewhere"))
            EXPECT_EQ(ReadBytes(outside.string()), "somebody's file");
        else
            EXPECT_FALSE(std::filesystem::exists(outside));
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

// An archive, the autosave or the index reached through a link to a file
// outside the order folder is refused like an unreadable file: nothing is
// read from the link's target, and nothing is written through it.
TEST_F(CCastIOArchive, OrderFolderFilesReachedThroughALinkAreRefusedLikeUnreadableOnes)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
    ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok);
    AutosaveLock::Instance().Release();
    const std::string archive = doc.m_Order.m_strFileName;
    ScratchFolder outside;
    const auto moveOut = [&](const std::string& name) {
        std::filesystem::rename(Folder() / name, outside.Path() / name);
        std::filesystem::create_symlink(outside.Path() / name, Folder() / name);
        return ReadBytes((outside.Path() / name).string());
    };
    const std::string archiveBytes = moveOut(archive);
    const std::string autosaveBytes = moveOut("autosave.tmp");
    const std::string indexBytes = moveOut("Index.tlb");

    // The archive: opening the order fails as for a damaged archive; the
    // same file read where it lies opens.
    orvena::document::ZipReader reader;
    EXPECT_FALSE(reader.Open(Folder() / archive, OrderPassword()));
    EXPECT_NE(reader.Error().find("is no regular file"), std::string::npos) << reader.Error();
    EXPECT_TRUE(reader.Open(outside.Path() / archive, OrderPassword())) << reader.Error();
    reader.Close();
    doc.GetObjects().DeleteAll();
    doc.m_Order.Clear();
    CCastOpenOrderDlg::SetRunner([&](CCastOpenOrderDlg& d) {
        d.m_strResult = archive;
        return CCastOpenOrderDlg::IDOK;
    });
    ui.ExpectMessage("Error reading order!");
    CCastIO().OpenOrder();
    CCastOpenOrderDlg::SetRunner({});
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);

    // The autosave.
    EXPECT_EQ(CCastIO().RestoreAutosave(), CCastIO::Failed);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);

    // The index: read as damaged, never appended to through the link.
    CCastIO::OrderIndex index;
    bool damaged = false;
    EXPECT_EQ(CCastIO().ReadOrderIndex(Index().string(), index, damaged), -1);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(index.Size(), 0u);
    doc.m_Order.m_strFileName = "1600000000.kxo";
    capture.Clear();
    EXPECT_EQ(CCastIO().AppendToOrderIndex(), CCastIO::Failed);
    EXPECT_TRUE(capture.Contains("no regular file")) << capture.Text();

    for (const char* name : {archive.c_str(), "autosave.tmp", "Index.tlb"})
        EXPECT_EQ(std::filesystem::symlink_status(Folder() / name).type(), std::filesystem::file_type::symlink) << name;
    EXPECT_EQ(ReadBytes((outside.Path() / archive).string()), archiveBytes);
    EXPECT_EQ(ReadBytes((outside.Path() / "autosave.tmp").string()), autosaveBytes);
    EXPECT_EQ(ReadBytes((outside.Path() / "Index.tlb").string()), indexBytes);
}

// A mesh large enough that writing it takes a while (a few megabytes of
// entries), so that whatever runs right after the autosave has started
// meets the write still going.
std::unique_ptr<CObjTriMesh> MakeLargeOrderMesh(const std::string& name)
{
    auto mesh = MakeOrderMesh(name, false);
    for (int i = 0; i < 150000; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i) * 0.37f;
        p.y = static_cast<float>(i % 101);
        p.z = static_cast<float>(i % 7) * 0.5f;
        p.tag = i;
        mesh->m_vPoints.push_back(p);
        if (i >= 2)
            mesh->m_vTriangles.emplace_back(4 + i - 2, 4 + i - 1, 4 + i);
    }
    return mesh;
}

TEST_F(CCastIOArchive, TheAutosaveHoldsTheOrderAsItWasWhenItStartedWhateverChangesWhileItIsWritten)
{
    FillOrder();
    doc.AddObject(nullptr, MakeLargeOrderMesh("InitialTray").release(), 0);
    const auto before = std::make_unique<CObjTriMesh>(*dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast()));
    CCastIO io;
    ASSERT_EQ(io.StartAutosave(), CCastIO::Ok);
    // What the user and the next step do meanwhile.
    auto* tray = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    for (CORVAPt& p : tray->m_vPoints)
        p.x += 1.0f;
    tray->m_vTriangles.resize(10);
    tray->SetName("MergedTray");
    doc.GetObjects().DeleteById(doc.GetObjects().GetFirst()->GetId());
    doc.m_Order.m_strComment = "changed meanwhile";
    doc.m_Order.m_nState = 3;
    ASSERT_EQ(io.FinishAutosave(), CCastIO::Ok) << capture.Text();

    doc.ResetForNewOrder();
    ASSERT_EQ(io.RestoreAutosave(), CCastIO::Loaded);
    EXPECT_EQ(doc.GetObjects().GetCount(), 4);
    EXPECT_NE(doc.GetObjects().FindByName("WorkModel"), nullptr);
    EXPECT_EQ(doc.GetObjects().FindByName("MergedTray"), nullptr);
    const auto* restored = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("InitialTray"));
    ASSERT_NE(restored, nullptr);
    ExpectSameMesh(*restored, *before);
    EXPECT_EQ(doc.m_Order.m_strComment, "upper jaw, €");
    EXPECT_EQ(doc.m_Order.m_nState, 21);
}

TEST_F(CCastIOArchive, WhatLooksAtTheAutosaveRightAfterItStartedSeesItWhole)
{
    const struct Row {
        const char* what;
        std::function<void(CCastIO&, const std::filesystem::path&)> check;
    } rows[] = {
        {"the lock says it owns it",
         [](CCastIO&, const std::filesystem::path& path) { EXPECT_TRUE(AutosaveLock::Instance().Owns(path)); }},
        {"the recovery question finds its time",
         [](CCastIO& io, const std::filesystem::path&) {
             EXPECT_NE(io.GetAutosaveInfo().find(", created on "), std::string::npos);
         }},
        {"a restore reads all of it",
         [this](CCastIO& io, const std::filesystem::path&) {
             doc.ResetForNewOrder();
             EXPECT_EQ(io.RestoreAutosave(), CCastIO::Loaded) << capture.Text();
             EXPECT_EQ(doc.GetObjects().GetCount(), 4);
         }},
        {"the exit deletes it and nothing comes back",
         [](CCastIO&, const std::filesystem::path& path) {
             EXPECT_TRUE(AutosaveLock::Instance().RemoveOwned(path));
             EXPECT_FALSE(std::filesystem::exists(path));
         }},
        {"the order archive is written after it",
         [](CCastIO& io, const std::filesystem::path&) {
             ASSERT_EQ(io.SaveOrder(), CCastIO::Ok);
             EXPECT_FALSE(AutosaveLock::Instance().IsWriting());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        doc.ResetForNewOrder();
        FillOrder();
        doc.AddObject(nullptr, MakeLargeOrderMesh("InitialTray").release(), 0);
        CCastIO io;
        const std::filesystem::path path = io.GetAutosavePath();
        AutosaveLock::Instance().RemoveOwned(path);
        ASSERT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(io.StartAutosave(), CCastIO::Ok);
        row.check(io, path);
        // The write's own result is still there for its owner.
        EXPECT_EQ(io.FinishAutosave(), CCastIO::Ok) << capture.Text();
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(CCastIOArchive, AnAutosaveThatFailsWhileWrittenKeepsTheOldFileAndIsReportedOnce)
{
    FillOrder();
    CCastIO io;
    ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok);
    const std::string autosave = ReadBytes(io.GetAutosavePath().string());
    doc.AddObject(nullptr, MakeLargeOrderMesh("InitialTray").release(), 0);
    int finished = CCastIO::Ok;
    EXPECT_EQ(WithFileSizeLimit(4096,
                                [&] {
                                    const int started = io.StartAutosave();
                                    AutosaveLock::Instance().WaitForPending();
                                    return started;
                                }),
              CCastIO::Ok);
    finished = io.FinishAutosave();
    EXPECT_EQ(finished, CCastIO::Failed);
    EXPECT_NE(capture.Text().find("Autosave: "), std::string::npos) << capture.Text();
    EXPECT_EQ(ReadBytes(io.GetAutosavePath().string()), autosave);
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_TRUE(AutosaveLock::Instance().Owns(io.GetAutosavePath()));
    // Taken once: the failure is not reported again, and the next autosave
    // starts afresh.
    EXPECT_EQ(io.FinishAutosave(), CCastIO::Ok);
    ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok);
    EXPECT_NE(ReadBytes(io.GetAutosavePath().string()), autosave);
}

TEST_F(CCastIOArchive, TheThreadThatWaitsForTheBackgroundWriteLendsItselfToItFirst)
{
    // The worker's job finishes only once the helper has run: a waiter that
    // joined without helping would find the job still waiting (and the
    // file's bytes would say so).
    CCastIO io;
    const std::filesystem::path path = io.GetAutosavePath();
    auto& lock = AutosaveLock::Instance();
    lock.RemoveOwned(path);
    std::promise<std::thread::id> helped;
    std::shared_future<std::thread::id> helper = helped.get_future().share();
    lock.ReplaceInBackground(
        path,
        [helper](std::vector<uint8_t>& bytes, std::string&) {
            const bool ran = helper.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            bytes.assign(1, ran ? 'h' : 'n');
            return true;
        },
        [&helped] { helped.set_value(std::this_thread::get_id()); });
    std::string error;
    EXPECT_TRUE(lock.TakeResult(error)) << error;
    ASSERT_EQ(helper.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(helper.get(), std::this_thread::get_id());
    EXPECT_EQ(ReadBytes(path.string()), "h");
    // Dropped with the write: a later wait runs nothing.
    lock.WaitForPending();
    EXPECT_TRUE(lock.RemoveOwned(path));
}

TEST_F(CCastIOArchive, TheRecoveryQuestionNamesTheFilesTime)
{
    CCastIO io;
    EXPECT_EQ(io.GetAutosaveInfo(), "Autosave file dectected.\nDo you want to load this file?");
    WriteBytes(io.GetAutosavePath().string(), "x");
    const std::string text = io.GetAutosaveInfo();
    EXPECT_EQ(text.rfind("Autosave file dectected, created on ", 0), 0u) << text;
    EXPECT_NE(text.find(".\nDo you want to load this file?"), std::string::npos);

    // The date and time in the program's language, whatever the C locale.
    std::tm written{};
    written.tm_year = 2026 - 1900;
    written.tm_mon = 11;
    written.tm_mday = 28;
    written.tm_hour = 14;
    written.tm_min = 3;
    written.tm_sec = 9;
    written.tm_isdst = -1;
    const std::time_t when = std::mktime(&written);
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(io.GetAutosavePath().c_str(), times), 0);
    EXPECT_EQ(io.GetAutosaveInfo(),
              "Autosave file dectected, created on 12/28/26, 14:03:09.\nDo you want to load this file?");
    class GermanApp : public CORVAApp {
    public:
        std::string GetString(int id, const char* englishText) const override
        {
            switch (id) {
            case 224:
                return "Möchten Sie diese Datei laden?";
            case 225:
                return "Automatisch gespeicherte Datei gefunden";
            case 5369:
                return ", erstellt am %s, %s";
            case 5370:
                return "%d.%m.%Y";
            default:
                return CORVAApp::GetString(id, englishText);
            }
        }
    };
    GermanApp german;
    german.m_Settings = io.m_pApp->m_Settings;
    CCastIO germanIo;
    germanIo.m_pApp = &german;
    EXPECT_EQ(
        germanIo.GetAutosaveInfo(),
        "Automatisch gespeicherte Datei gefunden, erstellt am 28.12.2026, 14:03:09.\nMöchten Sie diese Datei laden?");
}

}   // namespace
