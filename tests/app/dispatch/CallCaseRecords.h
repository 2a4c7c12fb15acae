#pragma once
// The check of a command table whose cases all call one operation on the
// primary selection and leave: each id bound exactly once, in the table's
// order, with a record naming what it calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"

namespace orvena::test::dispatch {

struct CallCase {
    int id;
    std::string call;
};

inline void ExpectCallCaseRecords(const std::string& table, const std::vector<CallCase>& cases)
{
    std::vector<int> ids;
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.id);
        ids.push_back(c.id);
        const orvena::document::CommandCase* record = CORVADispatcher::Record(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->table, table);
        EXPECT_EQ(record->pattern, orvena::document::CasePattern::Call);
        EXPECT_EQ(record->call, c.call);
        EXPECT_EQ(record->ending, "leaves");
        EXPECT_TRUE(record->requests.empty());
        EXPECT_EQ(record->toolTemplate, 0);
        EXPECT_EQ(record->needs, orvena::document::CaseNeeds::Selections);
    }
    const orvena::document::cases::CaseTable* listed = orvena::document::cases::FindCaseTable(table);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->ids, ids);
    EXPECT_TRUE(CORVADispatcher::CheckBindings(ids).empty());
}

}   // namespace orvena::test::dispatch
