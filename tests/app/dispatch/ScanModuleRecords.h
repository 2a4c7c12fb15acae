#pragma once
// The check of a scan module's command table against its records: every id
// of the table has a record saying what its row says (pattern, each request
// in order, what it calls, how it ends, the tool's template), and the table
// lists exactly these ids, each bound exactly once by the program's start.

#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_TRUE(CORVADispatcher::CheckBindings(ids).empty())
        << ::testing::PrintToString(CORVADispatcher::CheckBindings(ids));
}

}   // namespace orvena::test::dispatch
