// The order index "Index.tlb": records read with their lengths checked, names
// from records used as paths only in the program's own form, append, update
// and delete as the file layout says, and the upgrade of the older layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "OrderTestSupport.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/OrderBytes.h"
#include "document/ZipKit.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

struct Record {
    std::string jobId, patient, date, technician, saveDate, saveTime, fileName, dentist, comment;
    int32_t state = 0;
};

// A record of the current layout (nine texts) or the older one (seven).
std::vector<uint8_t> RecordBytes(const Record& r, bool current = true)
{
    std::vector<std::string> texts = {r.jobId, r.patient, r.date, r.technician, r.saveDate, r.saveTime, r.fileName};
    if (current) {
        texts.push_back(r.dentist);
        texts.push_back(r.comment);
    }
    std::vector<uint8_t> out;
    for (const std::string& t : texts)
        PutInt32(out, static_cast<int32_t>(t.size()));
    PutInt32(out, r.state);
    for (const std::string& t : texts)
        PutBytes(out, t);
    return out;
}

std::string IndexBytes(const std::vector<Record>& records, bool current = true)
{
    std::vector<uint8_t> out;
    if (current)
        PutInt32(out, CCastIO::IndexMarker);
    for (const Record& r : records) {
        const auto bytes = RecordBytes(r, current);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return std::string(out.begin(), out.end());
}

Record Order(const std::string& jobId, const std::string& fileName, int32_t state = 3)
{
    Record r;
    r.jobId = jobId;
    r.patient = "Patient " + jobId;
    r.date = "01.02.2026";
    r.technician = "tech";
    r.fileName = fileName;
    r.dentist = "Dr. " + jobId;
    r.comment = "c" + jobId;
    r.state = state;
    return r;
}

class CCastIOIndex : public OrderFixture {
protected:
    void WriteIndex(const std::string& bytes) { WriteBytes(Index().string(), bytes); }
    CCastIO::OrderIndex ReadIndex()
    {
        CCastIO::OrderIndex index;
        CCastIO().ReadOrderIndex(Index().string(), index);
        return index;
    }
    void MakeArchive(const std::string& name) { WriteBytes((Folder() / name).string(), "archive " + name); }
};

TEST_F(CCastIOIndex, RecordsAreReadUpToTheFirstOneCutOff)
{
    std::string bytes = IndexBytes({Order("1", "1.kxo"), Order("2", "2.kxo"), Order("3", "3.kxo")});
    // The third record loses its last byte.
    WriteIndex(bytes.substr(0, bytes.size() - 1));
    CCastIO::OrderIndex index = ReadIndex();
    EXPECT_EQ(index.jobIds, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(index.dentists[1], "Dr. 2");
    EXPECT_EQ(index.comments[1], "c2");
    EXPECT_EQ(index.states[1], 3);

    // A length longer than the file: that record and the rest are dropped;
    // nothing is allocated for it.
    std::vector<uint8_t> lying = RecordBytes(Order("4", "4.kxo"));
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(lying.data() + 4, &huge, 4);
    WriteIndex(IndexBytes({Order("1", "1.kxo")}) + std::string(lying.begin(), lying.end()));
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"1"}));

    // Missing, or shorter than the marker: no records.
    std::filesystem::remove(Index());
    EXPECT_EQ(CCastIO().ReadOrderIndex(Index().string(), index = {}), -1);
    EXPECT_EQ(index.Size(), 0u);
    WriteIndex("ab");
    EXPECT_EQ(CCastIO().ReadOrderIndex(Index().string(), index = {}), -1);
    EXPECT_EQ(index.Size(), 0u);
}

TEST_F(CCastIOIndex, ANameThatIsNoArchiveNameIsNeitherOpenedNorDeleted)
{
    // A file outside the order folder that a planted record names.
    ScratchFolder outside;
    const std::string victim = outside.File("victim.kxo");
    WriteBytes(victim, "precious");
    const std::string relative = "../" + outside.Path().filename().string() + "/victim.kxo";
    const std::string names[] = {relative,          victim,   "sub/1.kxo", "..", "1.kxo/..", "1.KXO", "x.kxo",
                                 "12345678901.kxo", "1.kxo ", "C:\\1.kxo", ""};
    std::vector<Record> records;
    for (const std::string& name : names)
        records.push_back(Order("j", name));
    WriteIndex(IndexBytes(records));
    // Listed all the same.
    EXPECT_EQ(ReadIndex().Size(), std::size(names));

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsOrderArchiveName(name));
        EXPECT_FALSE(CCastIO().DeleteOrder(name));
        // Open Order refuses it before any file is touched.
        CCastOpenOrderDlg::SetRunner([&](CCastOpenOrderDlg& d) {
            d.m_strResult = name.empty() ? "x" : name;
            return CCastOpenOrderDlg::IDOK;
        });
        ui.ExpectMessage("Error reading order!");
        CCastIO().OpenOrder();
    }
    CCastOpenOrderDlg::SetRunner({});
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(ReadBytes(victim), "precious");
    EXPECT_EQ(ReadIndex().Size(), std::size(names));
}

// An order archive that holds only its order record (all the index needs).
std::string RecordArchive(const Record& r)
{
    OrderRecord order;
    order.m_strJobId = r.jobId;
    order.m_strPatient = r.patient;
    order.m_strDate = r.date;
    order.m_strTechnician = r.technician;
    order.m_strDentist = r.dentist;
    order.m_strComment = r.comment;
    order.m_nState = r.state;
    std::vector<uint8_t> info, info2, archive;
    CCastIO::BuildInfoRecord(order, info);
    CCastIO::BuildInfo2Record(order, info2);
    ZipWriter writer(OrderPassword());
    writer.AddEntry("Info", info);
    writer.AddEntry("Info2", info2);
    writer.Finish(archive);
    return std::string(archive.begin(), archive.end());
}

TEST_F(CCastIOIndex, ADamagedIndexNeverCostsARecord)
{
    const std::vector<Record> orders = {Order("1", "100.kxo"), Order("2", "200.kxo"), Order("3", "300.kxo")};
    const std::string whole = IndexBytes(orders);
    const size_t second = 4 + RecordBytes(orders[0]).size();
    struct Case {
        const char* what;
        std::function<std::string()> damage;
        // The reader skips the marker's value, so the window lists such a
        // file as it stands; a save takes it for damaged all the same.
        bool windowSeesDamage = true;
    };
    const Case cases[] = {
        {"the second record's job-id length 2^31-1",
         [&] {
             std::string b = whole;
             const int32_t huge = 0x7FFFFFFF;
             std::memcpy(&b[second], &huge, 4);
             return b;
         }},
        {"a negative length in the second record",
         [&] {
             std::string b = whole;
             const int32_t negative = -5;
             std::memcpy(&b[second + 4], &negative, 4);
             return b;
         }},
        {"cut inside the second record", [&] { return whole.substr(0, second + 20); }},
        {"two bytes after the last record", [&] { return whole + "xy"; }},
        {"the marker lost", [&] { return std::string(4, '\xff') + whole.substr(4); }, false},
        {"shorter than the marker", [&] { return whole.substr(0, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dir.Entries())
            std::filesystem::remove(Folder() / name);
        for (const Record& r : orders)
            WriteBytes((Folder() / r.fileName).string(), RecordArchive(r));
        const std::string damaged = c.damage();
        WriteIndex(damaged);

        // The Open Order window says so and lists every order of the folder.
        if (c.windowSeesDamage)
            ui.ExpectMessage(
                "The order index is damaged. The orders are listed from their archives; the index is "
                "rebuilt at the next save.");
        CCastOpenOrderDlg dlg;
        dlg.OnInitDialog();
        EXPECT_TRUE(ui.Done());
        std::vector<std::string> listed = dlg.m_DisplayNames;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"100.kxo", "200.kxo", "300.kxo"}));
        for (const auto& row : dlg.m_Rows)
            EXPECT_EQ("Dr. " + row.jobId, row.dentist);
        EXPECT_EQ(ReadBytes(Index().string()), damaged);   // listing writes nothing

        // A new order's save keeps the damaged file beside the index and
        // rebuilds the index from the archives: nothing lost, nothing twice.
        doc.m_Order.Clear();
        doc.m_Order.m_strJobId = "4";
        doc.m_Order.m_strDentist = "Dr. 4";
        doc.m_Order.m_strFileName = "400.kxo";
        Record fourth = Order("4", "400.kxo");
        WriteBytes((Folder() / "400.kxo").string(), RecordArchive(fourth));
        ASSERT_EQ(CCastIO().AppendToOrderIndex(), CCastIO::Ok) << capture.Text();
        EXPECT_EQ(ReadBytes((Folder() / "Index.tlb.damaged").string()), damaged);
        bool stillDamaged = true;
        CCastIO::OrderIndex index;
        CCastIO().ReadOrderIndex(Index().string(), index, stillDamaged);
        EXPECT_FALSE(stillDamaged);
        std::vector<std::string> names = index.fileNames;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"100.kxo", "200.kxo", "300.kxo", "400.kxo"}));
        for (size_t i = 0; i < index.Size(); ++i) {
            SCOPED_TRACE(index.fileNames[i]);
            EXPECT_EQ(index.jobIds[i] + "00.kxo", index.fileNames[i]);
            EXPECT_EQ(index.dentists[i], "Dr. " + index.jobIds[i]);
        }

        // The rebuilt index is whole: an update and a delete keep the rest,
        // and no second copy is made.
        doc.m_Order.m_strComment = "again";
        ASSERT_EQ(CCastIO().UpdateOrderIndex(), CCastIO::Ok);
        ASSERT_TRUE(CCastIO().DeleteOrder("200.kxo"));
        index = ReadIndex();
        names = index.fileNames;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"100.kxo", "300.kxo", "400.kxo"}));
        EXPECT_FALSE(std::filesystem::exists(Folder() / "Index.tlb.damaged2"));
    }

    // A delete or an update meeting a damaged index rebuilds it the same way.
    WriteIndex(cases[0].damage());
    for (const Record& r : orders)
        WriteBytes((Folder() / r.fileName).string(), RecordArchive(r));
    EXPECT_TRUE(CCastIO().DeleteOrder("100.kxo"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "Index.tlb.damaged2"));
    std::vector<std::string> names = ReadIndex().fileNames;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"200.kxo", "300.kxo", "400.kxo"}));
}

// Damage to one field of a record: whatever the reader makes of the bytes,
// the save that follows leaves every order whose archive is in the folder
// on the list, once, and the list reads sound afterwards.
TEST_F(CCastIOIndex, DamageToAnyFieldOfARecordLeavesItsOrderListedAfterTheNextSave)
{
    std::vector<Record> orders = {Order("1", "1600000100.kxo"), Order("2", "1600000200.kxo"),
                                  Order("3", "1600000300.kxo")};
    for (Record& r : orders) {
        r.saveDate = "03.04.2026";
        r.saveTime = "10:11:12";
    }
    std::vector<std::string> archives;
    for (const Record& r : orders)
        archives.push_back(RecordArchive(r));
    const std::string whole = IndexBytes(orders);
    // The second record: its ten int32 fields, then its texts.
    const size_t second = 4 + RecordBytes(orders[0]).size();
    const std::vector<std::string> texts = {orders[1].jobId,      orders[1].patient,  orders[1].date,
                                            orders[1].technician, orders[1].saveDate, orders[1].saveTime,
                                            orders[1].fileName,   orders[1].dentist,  orders[1].comment};
    const auto textAt = [&](size_t field) {
        size_t at = second + 40;
        for (size_t i = 0; i < field; ++i)
            at += texts[i].size();
        return at;
    };
    const char* const fieldNames[10] = {"job id",    "patient",      "creation date", "technician", "save date",
                                        "save time", "archive name", "dentist",       "comment",    "state"};
    struct Case {
        std::string what;
        std::string bytes;
        bool secondMayGo = false;
    };
    std::vector<Case> cases;
    const auto withInt = [&](size_t at, const std::function<int32_t(int32_t)>& change) {
        std::string b = whole;
        int32_t v = 0;
        std::memcpy(&v, &b[at], 4);
        v = change(v);
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const auto flipped = [&](size_t at, int bit) {
        std::string b = whole;
        b[at] = static_cast<char>(b[at] ^ (1 << bit));
        return b;
    };
    for (size_t f = 0; f < 10; ++f) {
        const std::string field = fieldNames[f];
        const size_t at = second + 4 * f;
        if (f < 9) {
            cases.push_back({field + " length one more", withInt(at, [](int32_t v) { return v + 1; })});
            cases.push_back({field + " length one less", withInt(at, [](int32_t v) { return v - 1; })});
            cases.push_back({field + " length negative", flipped(at + 3, 7)});
            cases.push_back({field + " length past the file", flipped(at + 2, 4)});
            // Its text: the first byte and the last.
            const size_t text = textAt(f);
            cases.push_back({field + " text, a bit of its first byte", flipped(text, 0)});
            cases.push_back({field + " text, a bit of its last byte", flipped(text + texts[f].size() - 1, 6)});
        } else {
            cases.push_back({"state, its exported bit", flipped(at, 4)});
            cases.push_back({"state, its sign", flipped(at + 3, 7)});
        }
    }
    // The archive name made another name: a digit, the dot, the extension.
    const size_t name = textAt(6);
    cases.push_back({"archive name, a digit changed", flipped(name, 0)});
    cases.push_back({"archive name, made another order's", flipped(name + 7, 0)});
    cases.push_back({"archive name, its dot made a slash", flipped(name + 10, 0)});
    cases.push_back({"archive name, its extension", flipped(name + 12, 1)});
    cases.push_back({"cut inside the second record", whole.substr(0, second + 50)});
    cases.push_back({"cut inside the last record", whole.substr(0, whole.size() - 3)});
    cases.push_back({"the second record's archive not there", whole, true});

    doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& entry : dir.Entries())
            std::filesystem::remove(Folder() / entry);
        for (size_t k = 0; k < orders.size(); ++k)
            if (!(c.secondMayGo && k == 1))
                WriteBytes((Folder() / orders[k].fileName).string(), archives[k]);
        WriteIndex(c.bytes);

        doc.m_Order.Clear();
        doc.m_Order.m_strJobId = "4";
        ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok) << capture.Text();
        const std::string saved = doc.m_Order.m_strFileName;

        // The list once more: sound, every order of the folder on it once.
        CCastOpenOrderDlg dlg;
        dlg.OnInitDialog();
        EXPECT_TRUE(ui.Done());
        std::vector<std::string> listed = dlg.m_DisplayNames;
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = {"1600000100.kxo", "1600000200.kxo", "1600000300.kxo", saved};
        if (c.secondMayGo && listed.size() == 3)
            expected.erase(expected.begin() + 1);
        EXPECT_EQ(listed, expected);
        bool damaged = true;
        CCastIO::OrderIndex index;
        CCastIO().ReadOrderIndex(Index().string(), index, damaged);
        EXPECT_FALSE(damaged);
        // What the index lost is kept beside it.
        if (std::filesystem::exists(Folder() / "Index.tlb.damaged")) {
            EXPECT_EQ(ReadBytes((Folder() / "Index.tlb.damaged").string()), c.bytes);
        }
    }
}

TEST_F(CCastIOIndex, AppendUpdateAndDeleteKeepTheLayout)
{
    CCastIO io;
    // The first save of an order creates the index: marker, one record.
    doc.m_Order.m_strFileName = "10.kxo";
    doc.m_Order.m_strJobId = "10";
    doc.m_Order.m_strComment = std::string(300, 'c');
    EXPECT_EQ(io.UpdateOrderIndex(), -1);   // not in the index: nothing written
    EXPECT_FALSE(std::filesystem::exists(Index()));
    ASSERT_EQ(io.AppendToOrderIndex(), 0);
    const std::string bytes = ReadBytes(Index().string());
    int32_t marker = 0, commentLength = 0;
    std::memcpy(&marker, bytes.data(), 4);
    std::memcpy(&commentLength, bytes.data() + 4 + 32, 4);
    EXPECT_EQ(marker, 1893);
    EXPECT_EQ(commentLength, 300);
    EXPECT_EQ(ReadIndex().comments[0], std::string(300, 'c'));

    // Two records of one name: the update replaces the last, the delete
    // removes the first.
    WriteIndex(IndexBytes({Order("1", "5.kxo"), Order("2", "6.kxo"), Order("3", "5.kxo")}));
    doc.m_Order.m_strFileName = "5.kxo";
    doc.m_Order.m_strJobId = "updated";
    ASSERT_EQ(io.UpdateOrderIndex(), 0);
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"1", "2", "updated"}));
    MakeArchive("5.kxo");
    EXPECT_TRUE(io.DeleteOrder("5.kxo"));
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"updated", "2"}));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "5.kxo"));

    // Deleting the second of four leaves 1, 4, 3.
    WriteIndex(IndexBytes({Order("1", "1.kxo"), Order("2", "2.kxo"), Order("3", "3.kxo"), Order("4", "4.kxo")}));
    for (const char* name : {"1.kxo", "2.kxo", "3.kxo", "4.kxo"})
        MakeArchive(name);
    EXPECT_TRUE(io.DeleteOrder("2.kxo"));
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"1", "4", "3"}));

    // A name no record holds: no file deleted, the index as it was.
    MakeArchive("9.kxo");
    const std::string before = ReadBytes(Index().string());
    EXPECT_FALSE(io.DeleteOrder("9.kxo"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "9.kxo"));
    EXPECT_EQ(ReadBytes(Index().string()), before);
}

TEST_F(CCastIOIndex, AnArchiveThatCannotBeDeletedKeepsItsRecord)
{
    WriteIndex(IndexBytes({Order("1", "1.kxo"), Order("2", "2.kxo")}));
    // A folder in the archive's place cannot be unlinked.
    std::filesystem::create_directories(Folder() / "1.kxo" / "inside");
    EXPECT_FALSE(CCastIO().DeleteOrder("1.kxo"));
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(capture.Contains("cannot delete"));
}

TEST_F(CCastIOIndex, TheUpgradeRewritesOnlyAnIndexOfTheOlderLayout)
{
    CCastIO io;
    // Three records of the older layout, converted in order.
    WriteIndex(IndexBytes({Order("a", "1.kxo", 1), Order("b", "2.kxo", 18), Order("c", "3.kxo", 5)}, false));
    io.UpgradeOrderIndex();
    CCastIO::OrderIndex index = ReadIndex();
    EXPECT_EQ(index.jobIds, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(index.fileNames, (std::vector<std::string>{"1.kxo", "2.kxo", "3.kxo"}));
    EXPECT_EQ(index.states, (std::vector<int32_t>{1, 18, 5}));
    EXPECT_EQ(index.dentists, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(index.comments, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(index.patients[1], "Patient b");
    // Current now: a second upgrade changes nothing.
    const std::string current = ReadBytes(Index().string());
    io.UpgradeOrderIndex();
    EXPECT_EQ(ReadBytes(Index().string()), current);

    // Zero bytes become the marker alone; an append then adds one record.
    WriteIndex("");
    io.UpgradeOrderIndex();
    EXPECT_EQ(ReadBytes(Index().string()), std::string("\x65\x07\0\0", 4));
    WriteIndex("");
    doc.m_Order.m_strFileName = "7.kxo";
    ASSERT_EQ(io.AppendToOrderIndex(), 0);
    EXPECT_EQ(ReadIndex().fileNames, (std::vector<std::string>{"7.kxo"}));

    // An older index whose first job id is 1893 characters long reads as current.
    Record r = Order(std::string(1893, 'j'), "1.kxo");
    const std::string old = IndexBytes({r}, false);
    WriteIndex(old);
    io.UpgradeOrderIndex();
    EXPECT_EQ(ReadBytes(Index().string()), old);

    // Neither layout reads whole (a foreign or damaged file): left alone.
    const std::string foreign = IndexBytes({Order("a", "1.kxo")}, false) + "trailing garbage";
    WriteIndex(foreign);
    io.UpgradeOrderIndex();
    EXPECT_EQ(ReadBytes(Index().string()), foreign);

    // No index at all: nothing is created.
    std::filesystem::remove(Index());
    io.UpgradeOrderIndex();
    EXPECT_FALSE(std::filesystem::exists(Index()));
}

TEST_F(CCastIOIndex, TheUpgradeRunsWhereTheApplicationChecksTheOrderFolder)
{
    CORVAApp::SetOrderIndexMaintenance([](const std::string&) { CCastIO().UpgradeOrderIndex(); });
    WriteIndex(IndexBytes({Order("a", "1.kxo")}, false));
    EXPECT_TRUE(app.CheckDatabaseFolder());
    CORVAApp::SetOrderIndexMaintenance({});
    EXPECT_EQ(ReadIndex().jobIds, (std::vector<std::string>{"a"}));
}

TEST_F(CCastIOIndex, TextsInWindows1252ReadAsTheirCharacters)
{
    Record r = Order("1", "1.kxo");
    r.patient = "J\xfcrgen \x80";   // "Jürgen €" as the older program wrote it
    WriteIndex(IndexBytes({r}));
    EXPECT_EQ(ReadIndex().patients[0], "Jürgen €");
}

}   // namespace
