#pragma once
// What the crown-and-bridge module's row files share: the check of a case's
// record against its table row, and the requests for further objects as a
// dispatch leaves them (the selection dialog it opened, or none).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"

namespace orvena::test::dispatch {

// One request of a table row.
struct RequestRow {
    int atStage;
    std::string prompt;
    int kind;
    int mode;
    orvena::document::LeaveOut leaveOut;
};

// The record bound for the id says what its row says: the table, the call,
// the ending and the requests (pattern (b) when there are any, else (a)).
inline void ExpectRecord(int id, const std::string& table, const std::string& call, const std::string& ending,
                         const std::vector<RequestRow>& requests)
{
    SCOPED_TRACE(id);
    const orvena::document::CommandCase* record = CORVADispatcher::Record(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(record->table, table);
    EXPECT_EQ(record->pattern,
              requests.empty() ? orvena::document::CasePattern::Call : orvena::document::CasePattern::Request);
    EXPECT_EQ(record->call, call);
    EXPECT_EQ(record->ending, ending);
    EXPECT_EQ(record->toolTemplate, 0);
    EXPECT_EQ(record->needs, orvena::document::CaseNeeds::Selections);
    ASSERT_EQ(record->requests.size(), requests.size());
    for (size_t k = 0; k < requests.size(); ++k) {
        const orvena::document::CaseRequest& request = record->requests[k];
        EXPECT_EQ(request.atStage, requests[k].atStage);
        EXPECT_EQ(request.prompt, requests[k].prompt);
        EXPECT_EQ(request.kinds, std::vector<int>{requests[k].kind});
        EXPECT_EQ(request.mode, requests[k].mode);
        EXPECT_EQ(request.leaveOut, requests[k].leaveOut);
    }
}

class CrownBridgeRows : public DispatchRows {
protected:
    // The request the dispatch opened: the selection dialog of `dialog`'s
    // template under the prompt, offering exactly these objects in list
    // order, the next stage stored, no view update; cancelled.
    void ExpectRequest(const std::string& prompt, const std::vector<CORVAObject*>& offered, int nextStage,
                       int dialog = CObjectSelectionSinDlg::IDD)
    {
        auto* chooser = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(CurrentToolTemplate(), dialog);
        EXPECT_EQ(chooser->title, prompt);
        EXPECT_EQ(chooser->candidates, offered);
        EXPECT_EQ(Doc().m_nSelectionSlot, nextStage);
        EXPECT_EQ(ViewUpdates(), 0);
        EXPECT_TRUE(CancelSelection());
    }

    // A request without a candidate: the case at `stage` asks and nothing
    // happens, no dialog, the stage stays, not even a view update.
    void ExpectNothingOffered(int id, int stage)
    {
        const std::vector<CORVAObject*> before = Objects();
        ClearViewUpdates();
        EXPECT_TRUE(Dispatch(id, stage));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Doc().m_nSelectionSlot, stage);
        EXPECT_EQ(ViewUpdates(), 0);
        EXPECT_EQ(Objects(), before);
    }
};

}   // namespace orvena::test::dispatch
