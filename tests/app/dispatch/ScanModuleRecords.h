#pragma once
// The check of a scan module's command table against its records: every id
// of the table has a record saying what its row says (pattern, each request
// in order, what it calls, how it ends, the tool's template), and the table
// lists exactly these ids. And the start of a suite's program binds each id
// of the table exactly once (the counts only grow, one start after another).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"

namespace orvena::test::dispatch {

struct ExpectedCase {
    int id;
    orvena::document::CasePattern pattern;
    std::string call;
    std::string ending;
    int toolTemplate = 0;
    std::vector<orvena::document::CaseRequest> requests = {};
};

inline void ExpectCaseRecords(const std::string& table, const std::vector<ExpectedCase>& cases)
{
    std::vector<int> ids;
    for (const ExpectedCase& expected : cases) {
        SCOPED_TRACE(expected.id);
        ids.push_back(expected.id);
        const orvena::document::CommandCase* record = CORVADispatcher::Record(expected.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->table, table);
        EXPECT_EQ(record->pattern, expected.pattern);
        EXPECT_EQ(record->call, expected.call);
        EXPECT_EQ(record->ending, expected.ending);
        EXPECT_EQ(record->toolTemplate, expected.toolTemplate);
        EXPECT_EQ(record->needs, orvena::document::CaseNeeds::Selections);
        ASSERT_EQ(record->requests.size(), expected.requests.size());
        for (size_t i = 0; i < expected.requests.size(); ++i) {
            SCOPED_TRACE(i);
            const orvena::document::CaseRequest& got = record->requests[i];
            const orvena::document::CaseRequest& want = expected.requests[i];
            EXPECT_EQ(got.atStage, want.atStage);
            EXPECT_EQ(got.prompt, want.prompt);
            EXPECT_EQ(got.kinds, want.kinds);
            EXPECT_EQ(got.mode, want.mode);
            EXPECT_EQ(got.leaveOut, want.leaveOut);
        }
    }
    std::sort(ids.begin(), ids.end());
    const orvena::document::cases::CaseTable* listed = orvena::document::cases::FindCaseTable(table);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->ids, ids);
}

// The bind counts of a table's ids, taken before a suite's program starts.
inline std::map<int, int> BindCounts(const std::string& table)
{
    std::map<int, int> counts;
    if (const orvena::document::cases::CaseTable* listed = orvena::document::cases::FindCaseTable(table))
        for (int id : listed->ids)
            counts[id] = CORVADispatcher::BindCount(id);
    return counts;
}

// Each id was bound exactly once since the counts were taken.
inline void ExpectEachBoundOnceSince(const std::map<int, int>& before)
{
    EXPECT_FALSE(before.empty());
    for (const auto& [id, count] : before)
        EXPECT_EQ(CORVADispatcher::BindCount(id) - count, 1) << id;
}

}   // namespace orvena::test::dispatch
