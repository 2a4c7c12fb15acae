/*
 * Connects the curvature tools to the rest of the program through callbacks installed at start-up.
 * RegisterCurvatureCommands binds three commands in the dispatcher and gives the mesh library its
 * vertex curvature function. RegisterValueDisplay installs two hooks that open the same value
 * dialog, one with values handed in and one without. The handlers keep no state between calls:
 * they work from the document's primary selection or from their arguments, and create a new
 * estimator or dialog each time.
 */
#include "analysis/curves/CurvatureCommands.h"

#include <string>
#include <vector>

#include "analysis/curves/CCurvPlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/PrepLineCaseRecords.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/DocumentHooks.h"
#include "document/cases/ToolCase.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAScanSimulation.h"

namespace orvena::analysis {

void RegisterCurvatureCommands()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    // Algorithm calls: the view update follows the tool each one opens.
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::CurvaturePlot, PrepLineTable,
                                                       "CORVACurvatures::PlotCurvature"),
                          [](CORVADoc& doc) {
                              // The estimator is a temporary that is gone once the statement ends,
                              // so nothing may hold on to it afterwards.
                              CORVACurvatures().PlotCurvature(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
    CORVADispatcher::Bind(orvena::document::CallRecord(cmd::VertexHeights, PrepLineTable,
                                                       "CORVACurvatures::ShowVertexHeights"),
                          [](CORVADoc& doc) {
                              CORVACurvatures().ShowVertexHeights(doc.m_Selection1);
                              return CaseEnd::Leave;
                          });
    // The mesh library gets a plain callback and needs no knowledge of CORVACurvatures; each call
    // runs on an estimator of its own.
    orvena::mesh::SetVertexCurvatureFunction(
        [](CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius) {
            return CORVACurvatures().ComputeVertexCurvatures(mesh, values, maxValue, radius);
        });
    // The first selected object goes to the tool's constructor, whatever its
    // kind: the tool plots an indexed cloud and has nothing to plot otherwise.
    CORVADispatcher::Bind(orvena::document::ToolRecord(cmd::CurvaturePlotCloud, "tools", "CCurvPlotDlg",
                                                       CCurvPlotDlg::IDD),
                          [](CORVADoc& doc) {
                              // front() on an empty vector is undefined, hence the test; an empty
                              // selection still opens the tool, with a null cloud.
                              CORVAObject* first = doc.m_Selection1.empty() ? nullptr : doc.m_Selection1.front();
                              // The kind is checked before the cast, so an object of another kind
                              // gives null even if its class would pass the cast.
                              auto* cloud = first && first->GetKind() == kindPointCloud
                                                ? dynamic_cast<CObjPointCloud*>(first)
                                                : nullptr;
                              // Allocated on the heap because the tool stays open after this
                              // handler returns.
                              auto* plot = new CCurvPlotDlg(cloud);
                              return orvena::document::cases::CreateAndShow(*plot, CCurvPlotDlg::IDD);
                          });
}

void RegisterValueDisplay()
{
    // No values are set here, unlike in the confidence hook below, so the dialog has to derive
    // them from the one cloud it is given.
    orvena::document::SetValueDisplayHook([](CORVADoc&, CObjPtCloud& cloud, const std::string& title) {
        auto* display = new CDisplayConfValDlg;
        display->SetObjectList({&cloud});
        display->Title = title;
        display->Create(CDisplayConfValDlg::IDD);
        display->ShowWindow();
    });
    // The scan simulation's confidences, one value per point of its clouds.
    CORVAScanSimulation::SetConfidenceDisplay(
        [](const std::vector<CORVAObject*>& objects, const std::string& title, const std::vector<float>& values) {
            auto* display = new CDisplayConfValDlg;
            display->SetObjectList(objects);
            display->Title = title;
            // Objects, title and values are all handed over before Create, so they are in place
            // when the window is built. The values run through the clouds in the order of the
            // object list.
            display->SetValues(values);
            display->Create(CDisplayConfValDlg::IDD);
            display->ShowWindow();
        });
}

}   // namespace orvena::analysis
