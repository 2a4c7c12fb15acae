#pragma once
// What the crown-and-bridge module's dispatcher cases are bound with: their
// command tables ("crown" for the shape and coping commands, "glue" for the
// bridge element glue commands), the first object of a selection as the
// methods take it, and the offset-table cases that never redraw the views.

#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::restorations {

inline constexpr const char* CrownTable = "crown";
inline constexpr const char* GlueTable = "glue";

// The records and binders every command table shares.
using orvena::document::BindSelectionCall;
using orvena::document::BindStaged;
using orvena::document::Request;
using orvena::document::RequestRecord;

// The offset-table cases: their method has opened the display tool, which
// draws the offsets itself, so no stage updates the views.
inline CORVADispatcher::CaseHandler WithoutViewUpdate(CORVADispatcher::CaseHandler handler)
{
    return [handler = std::move(handler)](CORVADoc& doc) {
        handler(doc);
        return orvena::document::CaseEnd::Return;
    };
}

// The first object of a selection as `Object`, or null (none, or another
// kind); the methods read null as "not given".
template <class Object>
Object* FirstAs(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<Object*>(selection.front());
}

}   // namespace orvena::restorations
