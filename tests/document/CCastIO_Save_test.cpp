// Saving an order and restoring its autosave: a save that fails says why in
// the log, and a restored autosave keeps its archive name only when the
// archive of that name holds the same order.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "OrderTestSupport.h"
#include "document/OrderBytes.h"
#include "objects/document/CORVADoc.h"

namespace {

using namespace orvena::test;
using namespace orvena::document;

// Fixture for the save and autosave tests. It adds one helper to OrderFixture; the document,
// settings, log capture and temporary folder the tests use come from that base.
class CCastIOSave : public OrderFixture {
protected:
    void FillOrder(const std::string& jobId, const std::string& patient)
    {
        // The mesh is added only when missing, so calling this in a loop keeps a single WorkModel
        // and rewrites just the record.
        if (!doc.GetObjects().FindByName("WorkModel"))
            doc.AddObject(nullptr, MakeOrderMesh("WorkModel", false).release(), 0);
        // The record is emptied first so that nothing of the previous order carries over. The
        // archive name matters most: a second order filled in after a save has to get a file of
        // its own.
        doc.m_Order.Clear();
        doc.m_Order.m_nState = 3;
        doc.m_Order.m_strJobId = jobId;
        doc.m_Order.m_strPatient = patient;
        doc.m_Order.m_strDate = "03.03.2026";
        doc.m_Order.m_strTechnician = "tester";
    }
};

TEST_F(CCastIOSave, EveryFailingSaveLogsItsReason)
{
    // One obstacle to saving. The lambda runs after the loop has set up a good order and folder,
    // so it only has to break one thing.
    struct Case {
        const char* what;
        // Prepares the folder (and the order) and runs the save.
        std::function<int(CCastIO&)> save;
        const char* reason;
    };
    // The lambdas capture the fixture by reference and change its settings when they run, not when
    // the table is built. The full disk is imitated by a file size limit of 64, which makes the
    // write fail with the system's own message.
    const Case cases[] = {
        {"no order folder set",
         [&](CCastIO& io) {
             app.m_Settings.m_strArchivePath.clear();
             return io.SaveOrder();
         },
         "no order folder"},
        {"the order folder is gone",
         [&](CCastIO& io) {
             // The subfolder is never created, so the path leads nowhere.
             app.m_Settings.m_strArchivePath = (Folder() / "gone").string();
             return io.SaveOrder();
         },
         "No such file or directory"},
        {"the order folder is a file",
         [&](CCastIO& io) {
             // A plain file stands where the folder should be, so a path below it cannot be
             // opened.
             WriteBytes(dir.File("plain"), "x");
             app.m_Settings.m_strArchivePath = dir.File("plain");
             return io.SaveOrder();
         },
         "Not a directory"},
        {"the disk is full", [&](CCastIO& io) { return WithFileSizeLimit(64, [&] { return io.SaveOrder(); }); },
         "File too large"},
        {"the archive's name is a folder",
         [&](CCastIO& io) {
             // The order claims a name that a directory already occupies, so no archive file can
             // be put there.
             std::filesystem::create_directory(Folder() / "77.kxo");
             doc.m_Order.m_strFileName = "77.kxo";
             return io.SaveOrder();
         },
         "Is a directory"},
        {"the index is a folder",
         [&](CCastIO& io) {
             // The archive itself meets no obstacle here. The expected text is therefore the name
             // of the index file, which shows which of the two files failed.
             std::filesystem::create_directory(Index());
             return io.SaveOrder();
         },
         "Index.tlb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Order and folder are set anew in each round because the cases before may have cleared
        // the path, redirected it or given the order an archive name.
        FillOrder("1", "P");
        app.m_Settings.m_strArchivePath = Folder().string();
        capture.Clear();
        CCastIO io;
        EXPECT_EQ(c.save(io), CCastIO::Failed);
        EXPECT_TRUE(capture.Contains("Order")) << capture.Text();
        EXPECT_TRUE(capture.Contains(c.reason)) << capture.Text();
        // The obstacles are removed so that the next case fails for its own reason. Errors go into
        // ec instead of being thrown, as most cases leave only some of these paths behind.
        std::error_code ec;
        std::filesystem::remove_all(Folder() / "77.kxo", ec);
        std::filesystem::remove_all(Index(), ec);
        std::filesystem::remove(dir.File("plain"), ec);
    }
}

TEST_F(CCastIOSave, ARestoredAutosaveKeepsItsNameOnlyWhenTheNamedArchiveHoldsTheSameOrder)
{
    struct Case {
        // The label that SCOPED_TRACE adds to a failure message.
        const char* what;
        // The name the autosave's "Ofn: " entry gets, from the names of the
        // order (own) and of another saved order (other).
        std::function<std::string(const std::string& own, const std::string& other)> ofn;
        bool keepsName;
    };
    // Only the first case may keep the name. The others fail on one point each: the archive holds
    // a different order, does not exist, or is contradicted by the index.
    const Case cases[] = {
        {"its own archive", [](const std::string& own, const std::string&) { return own; }, true},
        {"another order's archive", [](const std::string&, const std::string& other) { return other; }, false},
        {"an archive that is not there", [](const std::string&, const std::string&) { return "4000000000.kxo"; },
         false},
        {"its own archive, whose index record names another order",
         [&](const std::string& own, const std::string&) {
             // The index is read and written back with the marker first and then every record in
             // its old order. Only the job id beside this order's archive becomes "forged", so the
             // archive still matches while the index does not.
             CCastIO::OrderIndex index;
             CCastIO().ReadOrderIndex(Index().string(), index);
             std::vector<uint8_t> bytes;
             PutInt32(bytes, CCastIO::IndexMarker);
             for (size_t i = 0; i < index.Size(); ++i) {
                 std::vector<uint8_t> record;
                 CCastIO::BuildIndexRecord(record, index.fileNames[i] == own ? "forged" : index.jobIds[i],
                                           index.patients[i], index.dates[i], index.technicians[i], index.saveDates[i],
                                           index.saveTimes[i], index.fileNames[i], index.dentists[i], index.comments[i],
                                           index.states[i]);
                 bytes.insert(bytes.end(), record.begin(), record.end());
             }
             WriteBytes(Index().string(), std::string(bytes.begin(), bytes.end()));
             return own;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Archives, index and autosave of the previous case are deleted, so the index counts below
        // start from nothing.
        for (const std::string& name : dir.Entries())
            std::filesystem::remove_all(Folder() / name);
        CCastIO io;
        // The other order is saved first. Each save leaves the archive name in the record, so it
        // has to be read before FillOrder clears it.
        FillOrder("other", "Other patient");
        ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
        const std::string other = doc.m_Order.m_strFileName;
        FillOrder("own", "Own patient");
        ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
        const std::string own = doc.m_Order.m_strFileName;
        // The bytes are kept to prove at the end that the later save did not touch this archive.
        const std::string otherArchive = ReadBytes(dir.File(other));

        // The name is planted in the record just before the autosave is written, which is how it
        // gets into the autosave.
        doc.m_Order.m_strFileName = c.ofn(own, other);
        ASSERT_EQ(io.SaveAutosave(), CCastIO::Ok) << capture.Text();
        // With the record emptied, whatever is checked after the restore can only have come from
        // the autosave.
        doc.m_Order.Clear();
        ASSERT_EQ(io.RestoreAutosave(), CCastIO::Loaded) << capture.Text();
        EXPECT_EQ(doc.m_Order.m_strJobId, "own");
        // A rejected name comes back empty, while the job id checked above is restored in every
        // case.
        EXPECT_EQ(doc.m_Order.m_strFileName, c.keepsName ? own : std::string());

        // The next save replaces the order's own archive or makes a new one,
        // never another order's.
        ASSERT_EQ(io.SaveOrder(), CCastIO::Ok) << capture.Text();
        EXPECT_NE(doc.m_Order.m_strFileName, other);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole archives.
        EXPECT_TRUE(ReadBytes(dir.File(other)) == otherArchive);
        CCastIO::OrderIndex index;
        io.ReadOrderIndex(Index().string(), index);
        // Had the save gone to the wrong archive, the index would name job "own" beside it or list
        // the file twice. The loop catches the first and the count below the second.
        for (size_t i = 0; i < index.Size(); ++i) {
            if (index.fileNames[i] == other) {
                EXPECT_EQ(index.jobIds[i], "other");
            }
        }
        EXPECT_EQ(std::count(index.fileNames.begin(), index.fileNames.end(), other), 1);
        // The autosave and its lock entry are given up before the next round, which empties the
        // folder and starts with a new CCastIO.
        io.FinishAutosave();
        AutosaveLock::Instance().RemoveOwned(io.GetAutosavePath());
    }
}

}   // namespace
