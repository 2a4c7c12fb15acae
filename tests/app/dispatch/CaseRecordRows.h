#pragma once
// What the meshing, Boolean and modelling rows share: the check of a whole
// table's records against the rows written out here, and the request of a
// two-group case seen from outside (the selection dialog it opens, under
// which prompt, offering what, with the views not yet updated).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"

namespace orvena::test::dispatch {

// One request as its row gives it (asked at stage 1).
struct ExpectedRequest {
    std::string prompt;
    int kind;
    int mode;
    orvena::document::LeaveOut leaveOut;
};

struct ExpectedCase {
    int id;
    orvena::document::CasePattern pattern;
    std::string call;
    std::string ending;
    std::vector<ExpectedRequest> requests = {};
    int toolTemplate = 0;
};

inline const char* const TwoStepEnding = "returns at stage 1, leaves at every other stage";

// Every case of `table`: bound, its record as written; the rows cover
// exactly the table's ids. (That each is bound once is the completeness
// test's: the libraries bind theirs again at every start of the program.)
inline void ExpectCaseRecords(const std::string& table, const std::vector<ExpectedCase>& cases)
{
    std::vector<int> ids;
    for (const ExpectedCase& c : cases) {
        SCOPED_TRACE(c.id);
        ids.push_back(c.id);
        const orvena::document::CommandCase* record = CORVADispatcher::Record(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->id, c.id);
        EXPECT_EQ(record->table, table);
        EXPECT_EQ(record->pattern, c.pattern);
        EXPECT_EQ(record->call, c.call);
        EXPECT_EQ(record->ending, c.ending);
        EXPECT_EQ(record->toolTemplate, c.toolTemplate);
        EXPECT_EQ(record->needs, orvena::document::CaseNeeds::Selections);
        ASSERT_EQ(record->requests.size(), c.requests.size());
        for (size_t i = 0; i < c.requests.size(); ++i) {
            const orvena::document::CaseRequest& r = record->requests[i];
            EXPECT_EQ(r.atStage, static_cast<int>(i) + 1);
            EXPECT_EQ(r.prompt, c.requests[i].prompt);
            EXPECT_EQ(r.kinds, std::vector<int>{c.requests[i].kind});
            EXPECT_EQ(r.mode, c.requests[i].mode);
            EXPECT_EQ(r.leaveOut, c.requests[i].leaveOut);
        }
    }
    const orvena::document::cases::CaseTable* listed = orvena::document::cases::FindCaseTable(table);
    ASSERT_NE(listed, nullptr);
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed->ids, sorted);
}

class TwoStepRows : public DispatchRows {
protected:
    // The request of `id` after `first` at stage 1, with two or more
    // candidates: its selection dialog (single or several by the mode)
    // under the prompt, offering exactly `offered` in list order; no view
    // update; the command pending at stage 2. Cancelled afterwards, which
    // runs nothing.
    void ExpectOffers(int id, const std::vector<CORVAObject*>& first, const std::string& prompt, int mode,
                      const std::vector<CORVAObject*>& offered)
    {
        SCOPED_TRACE(testing::Message() << id << " asking for \"" << prompt << "\"");
        ClearViewUpdates();
        const std::vector<CORVAObject*> before = Objects();
        Select(1, first);
        EXPECT_TRUE(Dispatch(id));
        auto* chooser = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(CurrentToolTemplate(), mode == 1 ? CObjectSelectionSinDlg::IDD : CObjectSelectionDlg::IDD);
        EXPECT_EQ(chooser->title, prompt);
        EXPECT_EQ(chooser->candidates, offered);
        EXPECT_EQ(Doc().m_nCommandId, id);
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        EXPECT_EQ(ViewUpdates(), 0);
        EXPECT_TRUE(CancelSelection());
        EXPECT_EQ(Objects(), before);
        EXPECT_EQ(ViewUpdates(), 0);
    }
};

}   // namespace orvena::test::dispatch
