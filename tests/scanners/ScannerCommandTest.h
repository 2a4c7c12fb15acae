#pragma once
// The document, the captured monitor and the scripted user interface of a
// scanner command test, with the few steps such tests share: adding named
// objects, running a command as the dispatcher gets it, and finding the
// results by status.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "support/MonitorCapture.h"

namespace orvena::test {

class ScannerCommandTest : public ::testing::Test {
protected:
    // Adds the object to the document without a source, under the name.
    template <class T>
    T* Add(T object, const std::string& name)
    {
        T* raw = new T(std::move(object));
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }

    // The command on the selection, from its first stage.
    void Run(int commandId, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    // The second stage alone, with the list the first would have gathered.
    void RunSecondStage(int commandId, std::vector<CORVAObject*> selection, std::vector<CORVAObject*> second)
    {
        doc.m_nCommandId = commandId;
        doc.m_nSelectionSlot = 2;
        doc.m_Selection1 = std::move(selection);
        doc.m_Selection2 = std::move(second);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }

    std::vector<CORVAObject*> WithStatus(const std::string& status) const
    {
        std::vector<CORVAObject*> found;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == status)
                found.push_back(o);
        return found;
    }

    int Count() const
    {
        int n = 0;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            ++n;
        return n;
    }

    // The next one-value dialog answered with the value and keep flag,
    // after checking its texts and preset.
    void Answer(const std::string& caption, const std::string& label, const std::string& unit, float preset,
                float value, bool keep)
    {
        namespace pdlg = orvena::platform::dlg;
        log.services.ui.ExpectDialog(pdlg::SingleParamTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            EXPECT_EQ(m.Field(pdlg::SingleParamValue).label, label);
            EXPECT_EQ(m.GetText(pdlg::SingleParamUnit), unit);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(pdlg::SingleParamValue)), preset);
            m.SetFloat(pdlg::SingleParamValue, value);
            m.SetBool(pdlg::SingleParamKeepOldData, keep);
            return true;
        });
    }

    void Cancel(int templateId)
    {
        log.services.ui.ExpectDialog(templateId, [](orvena::platform::DialogModel&) { return false; });
    }

    // The command ended with the status "Ready".
    void ExpectReady()
    {
        ASSERT_FALSE(log.services.status.Texts(0).empty());
        EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    }

    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

}   // namespace orvena::test
