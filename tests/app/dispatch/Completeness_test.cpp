// The dispatcher's tables from display to modelling are complete: after the
// program's start-up every id of them is bound exactly once, whichever
// library binds it, carries the record of its own table, and has a row file
// that covers it; a row file covers only ids that have a case, of any table.

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"

namespace {

using orvena::document::cases::CaseTable;
using orvena::document::cases::FindCaseTable;

// Built on the first call and shared by reference afterwards. Each name has to be one
// FindCaseTable knows: the count test asserts this, while the tests after it dereference the
// result directly. The order only decides the order of the failure text.
const std::vector<std::string>& TableNames()
{
    static const std::vector<std::string> names = {"display",      "tools",     "prepline",  "cloud",     "fit",
                                                   "registration", "mesh",      "repair",    "smoothing", "meshing",
                                                   "boolean",      "modelling", "intraoral", "range",     "velkor",
                                                   "crown",        "glue",      "outofcore", "cast"};
    return names;
}

// Puts a space before each id but the first, so {32905, 32906} gives "32905 32906" and an empty
// list gives an empty string.
std::string Join(const std::vector<int>& ids)
{
    std::ostringstream text;
    for (size_t i = 0; i < ids.size(); ++i)
        text << (i ? " " : "") << ids[i];
    return text.str();
}

// Adds nothing to its base: the tests select and dispatch nothing, they only compare the bindings
// and records present after start-up with the tables.
class Completeness : public orvena::test::dispatch::DispatchRows {};

TEST_F(Completeness, TheNineteenTablesHoldThe350Ids)
{
    // The sum runs over the names listed above, so an id added to one of those tables, or a
    // further table in the list, changes the expected total.
    size_t ids = 0;
    for (const std::string& name : TableNames()) {
        const CaseTable* table = FindCaseTable(name);
        ASSERT_NE(table, nullptr) << name;
        ids += table->ids.size();
    }
    EXPECT_EQ(ids, 350u);
    EXPECT_EQ(orvena::document::cases::AllCaseIds().size(), 350u);
}

// Nothing but the cases' ids is bound: every binding is one of them.
TEST_F(Completeness, NoIdOutsideTheTablesIsBound)
{
    // The binary search relies on this list being in ascending order; unsorted, it could miss an
    // id that does have a case.
    const std::vector<int> all = orvena::document::cases::AllCaseIds();
    for (const int id : CORVADispatcher::BoundIds())
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), id)) << id << " is bound without a case";
}

TEST_F(Completeness, EveryIdIsBoundExactlyOnceAfterStartUp)
{
    // Problems of all tables are gathered before the one expectation, so a single failure shows
    // every id concerned with its table.
    std::string text;
    size_t count = 0;
    for (const std::string& name : TableNames())
        for (const std::string& problem : CORVADispatcher::CheckBindings(FindCaseTable(name)->ids)) {
            text += "\n  " + name + ": " + problem;
            ++count;
        }
    EXPECT_TRUE(text.empty()) << count << " ids not bound exactly once:" << text;
}

TEST_F(Completeness, EveryIdCarriesTheRecordOfItsTable)
{
    std::vector<std::string> problems;
    for (const std::string& name : TableNames()) {
        std::vector<int> legacy;
        for (int id : FindCaseTable(name)->ids) {
            const orvena::document::CommandCase* record = CORVADispatcher::Record(id);
            if (!record)
                continue;   // reported as unbound above
            // An empty table name is tested first because it would also differ from the expected
            // name; such ids are joined into one line per table. The chain reports at most one
            // problem per id.
            if (record->table.empty())
                legacy.push_back(id);
            else if (record->table != name || record->id != id)
                problems.push_back(name + " " + std::to_string(id) + ": record of table \"" + record->table +
                                   "\", id " + std::to_string(record->id));
            else if (record->call.empty() || record->ending.empty())
                problems.push_back(name + " " + std::to_string(id) + ": record without its call or ending");
        }
        if (!legacy.empty())
            problems.push_back(name + ": without a record of their own: " + Join(legacy));
    }
    // The streamed lambda is evaluated only when the expectation fails, so a passing run builds no
    // text.
    EXPECT_TRUE(problems.empty()) << [&] {
        std::string text;
        for (const std::string& p : problems)
            text += "\n  " + p;
        return text;
    }();
}

TEST_F(Completeness, EveryIdHasARowFile)
{
    const auto& covered = orvena::test::dispatch::CoveredIds();
    std::string missing;
    for (const std::string& name : TableNames()) {
        // Collected per table, so that the message gives each table's number of lacking ids ahead
        // of the ids themselves.
        std::vector<int> lacking;
        for (int id : FindCaseTable(name)->ids)
            if (!covered.count(id))
                lacking.push_back(id);
        if (!lacking.empty())
            missing += "\n  " + name + " (" + std::to_string(lacking.size()) + "): " + Join(lacking);
    }
    EXPECT_TRUE(missing.empty()) << "ids without a row file:" << missing;
}

TEST_F(Completeness, RowFilesCoverOnlyBoundIdsOfTheTablesEachOnce)
{
    // The row files of the later tables (meshing to cast) are held to the
    // same rule.
    std::map<int, std::string> tableOf;
    // Goes through all case tables instead of the names above, since a row file may cover an id of
    // any table. Only the presence of an id is asked below.
    for (const CaseTable& table : orvena::document::cases::CaseTables())
        for (int id : table.ids)
            tableOf[id] = table.name;
    // The opposite direction to the test before: from the covered ids back to cases and bindings.
    // An id claimed by two row files has two entries here and fails the last expectation, with
    // both files named.
    for (const auto& [id, files] : orvena::test::dispatch::CoveredIds()) {
        std::string by;
        for (const std::string& f : files)
            by += " " + f;
        EXPECT_TRUE(tableOf.count(id)) << id << " has no case; covered by" << by;
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id << " is covered by" << by << " but not bound";
        EXPECT_EQ(files.size(), 1u) << id << " is covered by" << by;
    }
}

}   // namespace
