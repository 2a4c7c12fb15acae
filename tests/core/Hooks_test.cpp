// Slots that nobody filled say so in the log when they are used.

#include "core/Hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "core/CFloatHistogram.h"
#include "core/CORVAApp.h"
#include "core/CORVADocumentHooks.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::MonitorCapture;

// Each part uses a slot while it is empty and expects one line per use, so showing the same
// histogram window twice gives two lines. The capture comes first, and its text is compared once
// at the end in the order of the calls.
TEST(Hooks, EmptySlotsLogOneLineAtEachUse)
{
    MonitorCapture log;

    CFloatHistogram histogram;
    histogram.Init(0.0f, 1.0f, 4);
    // The setter hands back the previous factory. The slot is static and outlives this histogram,
    // so the old value is put back after the two calls.
    const HistogramWindowFactory factory = CFloatHistogram::SetWindowFactory(nullptr);
    histogram.ShowWindow("Distances");
    histogram.ShowWindow("Distances");
    CFloatHistogram::SetWindowFactory(factory);

    CORVAApp app;
    app.m_Settings.m_strArchivePath = "/orders";
    CORVAApp::SetOrderIndexMaintenance({});
    EXPECT_TRUE(app.CheckDatabaseFolder());

    // Without a document there is no flag to set and nothing to report.
    const auto setBusy = CORVADocumentHooks::Get().setBusy;
    CORVADocumentHooks::Get().setBusy = nullptr;
    SetDocumentBusy(nullptr, 1);
    // Any non-null pointer will do: it only has to differ from the null call above, which logs
    // nothing.
    SetDocumentBusy(reinterpret_cast<CORVADoc*>(0x4242), 1);
    CORVADocumentHooks::Get().setBusy = setBusy;

    EXPECT_EQ(log.Text(),
              "Histogram window factory: not installed\n"
              "Histogram window factory: not installed\n"
              "Order index maintenance: not installed\n"
              "Document busy flag: not installed\n");
}

TEST(Hooks, OnceReportsEachNameOnlyTheFirstTime)
{
    MonitorCapture log;
    orvena::hooks::ReportNotInstalledOnce("Hooks test slot A");
    orvena::hooks::ReportNotInstalledOnce("Hooks test slot B");
    // Repeating A after B shows that reported names are remembered individually, not just the last
    // one.
    orvena::hooks::ReportNotInstalledOnce("Hooks test slot A");
    EXPECT_EQ(log.Text(), "Hooks test slot A: not installed\nHooks test slot B: not installed\n");
}

}   // namespace
