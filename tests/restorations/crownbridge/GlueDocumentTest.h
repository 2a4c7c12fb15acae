#pragma once
// The document of a glue tool test that runs commands and routines on it:
// the recording views, the scripted user interface, and the few questions
// such tests ask of the document.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "support/ToolTestSupport.h"

namespace orvena::test {

class GlueDocumentTest : public ::testing::Test {
protected:
    // The command as the dispatcher gets it at the given stage.
    void Run(int commandId, int slot, std::vector<CORVAObject*> first, std::vector<CORVAObject*> second = {},
             std::vector<CORVAObject*> third = {})
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = slot;
        doc.m_Selection1 = std::move(first);
        doc.m_Selection2 = std::move(second);
        doc.m_Selection3 = std::move(third);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    std::vector<CORVAObject*> WithStatus(const std::string& status) const
    {
        std::vector<CORVAObject*> found;
        for (CORVAObject* o : Objects())
            if (o->GetStatus() == status)
                found.push_back(o);
        return found;
    }
    bool Listed(const CORVAObject* object) const { return doc.GetObjects().FindById(object->GetId()) == object; }
    // The label of the step Undo would take back ("" without one).
    std::string UndoLabel()
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }

    ToolDocument tools;
    CORVADoc& doc = tools.doc;
};

}   // namespace orvena::test
