/*
 * Keeps the installed sharp-edge detector factory and opens the two sharp-edge tools on behalf of
 * the feature detection. A command goes from the dispatcher to the feature detection, which calls
 * back into the openers registered here; the detection opener then asks the factory for a
 * detector. The factory is looked up at the moment a tool opens, so it may be installed before or
 * after RegisterSharpEdgeTools runs.
 */
#include "registration/features/SharpEdgeTools.h"

#include <memory>
#include <utility>

#include "core/Hooks.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/features/CSharpEdgeDetectionDlg.h"
#include "registration/features/CSharpEdgesDlg.h"
#include "registration/features/SharpEdgeDetector.h"

namespace orvena::registration {
namespace {

// A function-local static is built on first use, so the factory can be set during start-up
// whatever the order of static initialisation.
SharpEdgeDetectorFactory& InstalledFactory()
{
    static SharpEdgeDetectorFactory factory;
    return factory;
}

void OpenDetectionTool(CORVAObject& object)
{
    auto* cloud = dynamic_cast<CObjPointCloud*>(&object);
    if (!cloud)
        return;
    // The detector is obtained before the dialog is built, so a missing one leaves no half-opened
    // window behind.
    std::unique_ptr<SharpEdgeDetector> detector = MakeSharpEdgeDetector();
    if (!detector)
        return;
    // Allocated on the heap because the window stays open after this function returns; the
    // detector's ownership moves into it.
    auto* tool = new CSharpEdgeDetectionDlg(*cloud, std::move(detector));
    tool->Create(CSharpEdgeDetectionDlg::IDD);
    tool->ShowWindow();
}

}   // namespace

SharpEdgeDetectorFactory SetSharpEdgeDetectorFactory(SharpEdgeDetectorFactory factory)
{
    SharpEdgeDetectorFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<SharpEdgeDetector> MakeSharpEdgeDetector()
{
    const SharpEdgeDetectorFactory& factory = InstalledFactory();
    if (!factory) {
        // Only a missing factory is reported. A null returned by an installed factory is passed on
        // without a log entry.
        orvena::hooks::ReportNotInstalled("Sharp-edge detector");
        return nullptr;
    }
    return factory();
}

void RegisterSharpEdgeTools()
{
    CORVAFeatureDetection::SharpEdgeTools tools;
    tools.openDetection = OpenDetectionTool;
    tools.openSharpEdges = [] {
        auto* tool = new CSharpEdgesDlg;
        tool->Create(CSharpEdgesDlg::IDD);
        tool->ShowWindow();
    };
    CORVAFeatureDetection::SetSharpEdgeTools(std::move(tools));
    // The tool outlives the dispatch; the case still ends with the view update.
    CORVADispatcher::Bind(orvena::document::ToolRecord(orvena::document::cmd::SharpEdges, "cloud",
                                                       "CORVAFeatureDetection::DetectSharpEdges",
                                                       CSharpEdgeDetectionDlg::IDD, "leaves"),
                          orvena::document::SelectionCall<CORVAFeatureDetection>(
                              &CORVAFeatureDetection::DetectSharpEdgesCommand));
}

}   // namespace orvena::registration
