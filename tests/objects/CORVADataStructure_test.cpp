/*
 * Exercises an owning linked list of objects: the ids it gives out, the order of its chain,
 * removal as against deletion, searches, and the numbering of repeated names. A destruction
 * counter shared by the tracked objects tells whether the list deleted an object or handed it
 * back. The chain is read through GetFirst and GetNext, so the expected id vectors check order and
 * content together. The search tests use a fixture that fills a fresh list with six objects, ids 0
 * to 5, before each test.
 */
#include "objects/CORVADataStructure.h"

#include <gtest/gtest.h>

#include <vector>

#include "ObjectTestSupport.h"

namespace {

using orvena::test::TestObject;

// Counts destructions so that ownership can be checked.
struct TrackedObject : TestObject {
    explicit TrackedObject(int* deaths, const std::string& name = "", const std::string& status = "") : m_deaths(deaths)
    {
        SetName(name);
        SetStatus(status);
    }
    ~TrackedObject() override { ++*m_deaths; }
    // Not owned. The counter must outlive the object because the destructor writes through it; the
    // tests declare it before the list, and locals are destroyed in reverse order.
    int* m_deaths;
};

std::vector<int> Ids(const CORVADataStructure& list)
{
    std::vector<int> ids;
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext())
        ids.push_back(p->GetId());
    return ids;
}

// The chain holds count objects and ends at the tail.
void ExpectConsistent(const CORVADataStructure& list)
{
    int n = 0;
    // Stays null for an empty chain, so the comparison with GetLast also demands a null tail
    // there.
    CORVAObject* last = nullptr;
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext()) {
        ++n;
        last = p;
    }
    EXPECT_EQ(n, list.GetCount());
    EXPECT_EQ(last, list.GetLast());
    EXPECT_EQ(list.GetFirst() == nullptr, list.GetCount() == 0);
}

TEST(CORVADataStructure, IdsCountUpAndAreNotReusedUntilDeleteAll)
{
    int deaths = 0;
    CORVADataStructure list;
    for (int i = 0; i < 3; ++i)
        list.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2}));
    // AddObject sets the mosaic index to the new id.
    for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext())
        EXPECT_EQ(p->GetMosaicIndex(), p->GetId());

    // Takes out the middle object; the next add gets id 3, not the freed 1.
    list.DeleteById(1);
    EXPECT_EQ(deaths, 1);
    list.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 2, 3}));
    ExpectConsistent(list);

    // A null object is ignored: neither the count nor the next id moves.
    list.AddObject(nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetNextId(), 4);

    // Three objects die here, which with the earlier DeleteById makes 4. The id count also starts
    // again at 0.
    list.DeleteAll();
    EXPECT_EQ(deaths, 4);
    ExpectConsistent(list);
    list.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(Ids(list), (std::vector<int>{0}));
}

TEST(CORVADataStructure, AppendKeepsIdsAndUpdateNextIdFollowsTheLargest)
{
    int deaths = 0;
    CORVADataStructure list;
    // On an empty list the next id becomes 0.
    list.UpdateNextId();
    EXPECT_EQ(list.GetNextId(), 0);
    auto* a = new TrackedObject(&deaths);
    // The larger id goes in first, so a next id taken from the tail would be 6 instead of 10.
    a->SetId(9);
    a->SetMosaicIndex(4);
    auto* b = new TrackedObject(&deaths);
    b->SetId(5);
    list.AppendObject(a);
    list.AppendObject(b);
    EXPECT_EQ(Ids(list), (std::vector<int>{9, 5}));
    EXPECT_EQ(a->GetMosaicIndex(), 4);
    // Appending does not move the next id; it follows the appended ids once UpdateNextId has run.
    EXPECT_EQ(list.GetNextId(), 0);
    list.UpdateNextId();
    EXPECT_EQ(list.GetNextId(), 10);
    list.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(list.GetLast()->GetId(), 10);
    ExpectConsistent(list);
}

// At the end of the int32 range the next id stays put: the last id is handed
// out while it is free, then the smallest free one, and no id wraps around.
TEST(CORVADataStructure, IdsNeverWrapAroundAtTheEndOfTheRange)
{
    int deaths = 0;
    CORVADataStructure list;
    // The largest id comes first and the two smallest are taken. The next id is 0x7FFFFFFF, the
    // first add uses it up, and the following two skip 0 and 1 and get 2 and 3.
    for (int32_t id : {0x7FFFFFFE, 1, 0}) {
        auto* o = new TrackedObject(&deaths);
        o->SetId(id);
        list.AppendObject(o);
    }
    list.UpdateNextId();
    EXPECT_EQ(list.GetNextId(), 0x7FFFFFFF);
    for (int i = 0; i < 3; ++i)
        list.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(Ids(list), (std::vector<int>{0x7FFFFFFE, 1, 0, 0x7FFFFFFF, 2, 3}));
    EXPECT_EQ(list.GetNextId(), 0x7FFFFFFF);
    // A list that holds the last id already.
    CORVADataStructure full;
    auto* last = new TrackedObject(&deaths);
    last->SetId(0x7FFFFFFF);
    full.AppendObject(last);
    // The largest id plus one would overflow here, so the next id stays at 0x7FFFFFFF although it
    // is in use; the add then falls back to the smallest free id, 0.
    full.UpdateNextId();
    EXPECT_EQ(full.GetNextId(), 0x7FFFFFFF);
    full.AddObject(new TrackedObject(&deaths));
    EXPECT_EQ(Ids(full), (std::vector<int>{0x7FFFFFFF, 0}));
    ExpectConsistent(full);
}

TEST(CORVADataStructure, RemoveKeepsHeadTailAndCountRight)
{
    int deaths = 0;
    CORVADataStructure list;
    list.AddObject(new TrackedObject(&deaths));
    // RemoveById unlinks the object and passes ownership to the caller, hence the delete below.
    CORVAObject* only = list.RemoveById(0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(deaths, 0);   // removed, not deleted
    delete only;

    // Emptying the list through RemoveById does not restart the ids as DeleteAll does, so counting
    // goes on at 1.
    for (int i = 0; i < 4; ++i)
        list.AddObject(new TrackedObject(&deaths));   // ids 1..4
    // Tail, head and middle are unlinked in turn, because each case repairs different links; the
    // smart pointers free the removed objects.
    std::unique_ptr<CORVAObject> tail(list.RemoveById(4));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(list.GetLast()->GetId(), 3);
    EXPECT_EQ(list.GetLast()->GetNext(), nullptr);
    std::unique_ptr<CORVAObject> head(list.RemoveById(1));
    EXPECT_EQ(list.GetFirst()->GetId(), 2);
    std::unique_ptr<CORVAObject> middle(list.RemoveById(2));
    EXPECT_EQ(Ids(list), (std::vector<int>{3}));
    ExpectConsistent(list);

    // An unknown id gives null, and deleting by it changes nothing.
    EXPECT_EQ(list.RemoveById(77), nullptr);
    list.DeleteById(77);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(CORVADataStructure, DestructorDeletesEveryObject)
{
    int deaths = 0;
    {
        // The inner scope ends the list's life before the counter is read.
        CORVADataStructure list;
        for (int i = 0; i < 5; ++i)
            list.AddObject(new TrackedObject(&deaths));
    }
    EXPECT_EQ(deaths, 5);
}

// Shares one list whose objects differ in name, status, tag and lock, so that each finder has near
// misses to pass over. Ids follow the order of the Add calls.
class Searches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // id: name, status, tag, locked
        Add("Tray", "Imported", "a", 0);        // 0
        Add("Tray", "Imported", "b", 1);        // 1 locked
        Add("WorkModel", "Imported", "a", 0);   // 2
        Add("Tray", "Cut", "b", 0);             // 3
        Add("tray", "Imported", "a", 0);        // 4 (other case)
        Add("Tray", "Imported", "b", 0);        // 5
    }
    void Add(const std::string& name, const std::string& status, const std::string& tag, int locked)
    {
        auto* o = new TestObject;
        o->SetName(name);
        o->SetStatus(status);
        o->SetTag(tag);
        o->m_nLockFlag = locked;
        list.AddObject(o);
    }
    // Turns a failed search into -1, which no object in this list has as its id, so a miss shows
    // up as a plain value mismatch.
    static int Id(const CORVAObject* o) { return o ? o->GetId() : -1; }
    // Hides the file-level Ids inside the fixture's tests; this one takes collected pointers
    // instead of a list.
    static std::vector<int> Ids(const std::vector<CORVAObject*>& v)
    {
        std::vector<int> ids;
        for (auto* o : v)
            ids.push_back(o->GetId());
        return ids;
    }
    CORVADataStructure list;
};

TEST_F(Searches, FindersSkipLockedObjectsExceptById)
{
    // Object 1 is locked, yet the search by id returns it.
    EXPECT_EQ(Id(list.FindById(1)), 1);
    EXPECT_EQ(Id(list.FindById(99)), -1);
    EXPECT_EQ(Id(list.FindByName("Tray")), 0);
    EXPECT_EQ(Id(list.FindLastByName("Tray")), 5);
    EXPECT_EQ(Id(list.FindByName("tray")), 4);
    EXPECT_EQ(Id(list.FindByName("Missing")), -1);
    EXPECT_EQ(Id(list.FindByStatus("Cut")), 3);
    // Objects 1, 3 and 5 carry this name and tag. The locked 1 is passed over, so 3 is the first
    // match; the variant that includes locked objects returns 1.
    EXPECT_EQ(Id(list.FindByNameAndTag("Tray", "b")), 3);
    EXPECT_EQ(Id(list.FindByNameAndTagIncludingLocked("Tray", "b")), 1);
    EXPECT_EQ(Id(list.FindByNameAndStatus("Tray", "Cut")), 3);
    EXPECT_EQ(Id(list.FindByNameAndStatus("WorkModel", "Cut")), -1);

    // Locking the first match moves FindByName on; unlocking brings it back.
    list.FindById(0)->m_nLockFlag = 1;
    EXPECT_EQ(Id(list.FindByName("Tray")), 3);
    list.FindById(0)->m_nLockFlag = 0;
    EXPECT_EQ(Id(list.FindByName("Tray")), 0);
}

TEST_F(Searches, CollectorsAppendInListOrder)
{
    std::vector<CORVAObject*> out;
    list.CollectByName("Tray", out);
    EXPECT_EQ(Ids(out), (std::vector<int>{0, 3, 5}));
    list.CollectByNameIncludingLocked("Tray", out);   // appends, does not clear
    EXPECT_EQ(Ids(out), (std::vector<int>{0, 3, 5, 0, 1, 3, 5}));
    out.clear();
    list.CollectByStatus("Imported", out);
    EXPECT_EQ(Ids(out), (std::vector<int>{0, 2, 4, 5}));
    out.clear();
    list.CollectByNameAndStatus("Tray", "Imported", out);
    EXPECT_EQ(Ids(out), (std::vector<int>{0, 5}));
    out.clear();
    list.CollectByName("Nothing", out);
    EXPECT_TRUE(out.empty());
}

TEST(CORVADataStructureNames, MakeDisplayNamesUniqueNumbersTheRepeats)
{
    // A repeat means the same name and the same status. The first one keeps its status; later ones
    // get a number after the last underscore: Cut_4 becomes Cut_5, while the non-numeric end of
    // a_b_x is replaced by 2.
    struct Case {
        std::vector<std::pair<std::string, std::string>> input;   // name, status
        std::vector<std::string> statuses;
    } cases[] = {
        {{{"Tray", "Imported"}, {"Tray", "Imported"}}, {"Imported", "Imported_2"}},
        {{{"Tray", "Imported"}, {"Tray", "Imported"}, {"Tray", "Imported"}}, {"Imported", "Imported_2", "Imported_3"}},
        {{{"Tray", "Imported"}, {"Model", "Imported"}}, {"Imported", "Imported"}},
        {{{"Tray", "Cut_4"}, {"Tray", "Cut_4"}}, {"Cut_4", "Cut_5"}},
        {{{"Tray", "a_b_x"}, {"Tray", "a_b_x"}}, {"a_b_x", "a_b_2"}},
        {{{"Tray", ""}, {"Tray", ""}}, {"", "_2"}},
    };
    for (const Case& c : cases) {
        CORVADataStructure list;
        for (const auto& [name, status] : c.input) {
            auto* o = new TestObject;
            o->SetName(name);
            o->SetStatus(status);
            list.AddObject(o);
        }
        list.MakeDisplayNamesUnique();
        std::vector<std::string> statuses;
        for (CORVAObject* p = list.GetFirst(); p; p = p->GetNext())
            statuses.push_back(p->GetStatus());
        EXPECT_EQ(statuses, c.statuses) << c.input.front().second;
    }
}

}   // namespace
