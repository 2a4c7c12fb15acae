// The command dispatcher and its selection protocol on a document of 10,000
// objects (5,000 meshes of 1,000 triangles and 5,000 clouds, alternating in
// the object list), driven headless through the tests' recording views:
// - "Show Objects": the gathering of 10,000 hidden objects up to the open
//   selection dialog;
// - "Flat-Shaded": the selection dialog confirmed with its 5,000 meshes
//   chosen, up to the end of the dispatch that shades them;
// - a request for a second group that leaves out a primary selection of
//   5,000 meshes, up to the open dialog with the 5,000 clouds.
//
// Each figure is the median of its rounds in milliseconds, goal <= 50 ms; no
// other program dispatches these commands, so there is no peer. The load
// average closes the output. The program always exits 0.
//
// Usage: dispatcher_bench [rounds (default 9)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::document::CaseEnd;
using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;
namespace cmd = orvena::document::cmd;

constexpr int kMeshes = 5000;
constexpr int kClouds = 5000;
constexpr int kCloudPoints = 200;
constexpr double kGoalMs = 50.0;
// An id without a case: the bench binds its request case there.
constexpr int kRequestId = 33690;

struct Document {
    orvena::test::ToolDocument td;
    std::vector<CORVAObject*> meshes;
    std::vector<CORVAObject*> all;
};

void Fill(Document& d)
{
    const CObjTriMesh grid = orvena::test::MakeGrid(25, 20);   // 1,000 triangles
    CObjPtCloud cloud;
    for (int i = 0; i < kCloudPoints; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i % 20);
        p.y = static_cast<float>(i / 20);
        cloud.AddPoint(p);
    }
    for (int i = 0; i < std::max(kMeshes, kClouds); ++i) {
        if (i < kMeshes) {
            auto* mesh = new CObjTriMesh(grid);
            mesh->SetName("Mesh " + std::to_string(i));
            d.td.doc.AddObject(nullptr, mesh, 0);
            d.meshes.push_back(mesh);
            d.all.push_back(mesh);
        }
        if (i < kClouds) {
            auto* copy = new CObjPtCloud(cloud);
            copy->SetName("Cloud " + std::to_string(i));
            d.td.doc.AddObject(nullptr, copy, 0);
            d.all.push_back(copy);
        }
    }
}

CObjectSelectionDlg* OpenDialog(Document& d) { return dynamic_cast<CObjectSelectionDlg*>(d.td.views.Current()); }

void Close(Document& d)
{
    if (CObjectSelectionDlg* dialog = OpenDialog(d))
        dialog->OnCancel();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// "Show Objects" with every object hidden: the gathering until its dialog
// lists the 10,000 candidates.
double ShowObjects(Document& d)
{
    for (CORVAObject* p : d.all)
        p->SetVisible(0);
    const auto start = Clock::now();
    d.td.doc.SelectObjectsAndRun("Show Objects", {-1}, cmd::ShowObjects, 1, 2);
    const double ms = 1000.0 * Seconds(start);
    const CObjectSelectionDlg* dialog = OpenDialog(d);
    if (!dialog || dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST) != kMeshes + kClouds)
        std::printf("Show Objects: the dialog does not list every object\n");
    Close(d);
    for (CORVAObject* p : d.all)
        p->SetVisible(1);
    return ms;
}

// "Flat-Shaded": the dialog with the 5,000 meshes, all chosen; OK stores them
// and the dispatch shades them.
double FlatShaded(Document& d)
{
    for (CORVAObject* p : d.meshes)
        p->SetDisplayMode(dispMeshDefault);
    d.td.doc.SelectObjectsByDisplayMode("Draw Meshes Flat-Shaded", {15, 2, 0}, cmd::MeshesFlatShaded, dispShaded);
    CObjectSelectionDlg* dialog = OpenDialog(d);
    if (!dialog) {
        std::printf("Flat-Shaded: no dialog\n");
        return 0.0;
    }
    dialog->OnCommand(CObjectSelectionDlg::IDC_SELECT_ALL, NotifyClicked);
    const int updates = d.td.views.updates;
    const auto start = Clock::now();
    dialog->OnOK();
    const double ms = 1000.0 * Seconds(start);
    const bool shaded = std::all_of(d.meshes.begin(), d.meshes.end(),
                                    [](const CORVAObject* p) { return p->GetDisplayMode() == dispShaded; });
    if (!shaded || d.td.views.updates != updates + 1)
        std::printf("Flat-Shaded: the meshes were not shaded with one update\n");
    return ms;
}

// A request case at stage 1 whose primary selection is the 5,000 meshes and
// whose request leaves them out: the gathering until the dialog lists the
// 5,000 clouds.
double RequestLeavingOut(Document& d)
{
    d.td.doc.m_nCommandId = kRequestId;
    d.td.doc.m_nSelectionSlot = 1;
    d.td.doc.StoreSelection(d.meshes);
    const auto start = Clock::now();
    DispatchCommand(&d.td.doc);
    const double ms = 1000.0 * Seconds(start);
    const CObjectSelectionDlg* dialog = OpenDialog(d);
    if (!dialog || dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST) != kClouds)
        std::printf("Request: the dialog does not list the clouds alone\n");
    Close(d);
    return ms;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Document d;
    Fill(d);
    std::printf("Document: %d meshes of %d triangles, %d clouds of %d points\n", kMeshes,
                static_cast<CObjTriMesh*>(d.meshes.front())->GetNumTriangles(), kClouds, kCloudPoints);

    const CommandCase record = [] {
        CommandCase r;
        r.id = kRequestId;
        r.table = "bench";
        r.pattern = CasePattern::Request;
        r.requests = {CaseRequest{1, "Select Second", {-1}, 0, LeaveOut::Primary}};
        r.call = "Bench::Run";
        r.ending = "returns at the request, leaves after the run";
        return r;
    }();
    CORVADispatcher::Bind(record, CORVADispatcher::Staged(record, [](CORVADoc&) { return CaseEnd::Leave; }));

    std::vector<double> show, flat, request;
    for (int round = 0; round < rounds; ++round) {
        show.push_back(ShowObjects(d));
        flat.push_back(FlatShaded(d));
        request.push_back(RequestLeavingOut(d));
    }
    CORVADispatcher::Unregister(kRequestId);

    struct Figure {
        const char* what;
        double ms;
    };
    const Figure figures[] = {{"\"Show Objects\" gathering, 10,000 hidden objects", Median(show)},
                              {"\"Flat-Shaded\" dispatched on 5,000 chosen meshes", Median(flat)},
                              {"request leaving out 5,000 objects", Median(request)}};
    std::printf("median of %d rounds:\n", rounds);
    for (const Figure& f : figures)
        std::printf("  %-52s %8.2f ms  (goal <= %.0f ms: %s)\n", f.what, f.ms, kGoalMs,
                    f.ms <= kGoalMs ? "met" : "NOT met");
    orvena::bench::PrintLoad("at the end");
    return 0;
}
