// The mesh repair and editing commands: the edit functions, the hole filler,
// the two stitchers, the point meshing with normal files, the visibility
// separation of clouds and the Delaunay edge flipping. No case opens a tool:
// every dialog the user sees is the called operation's own, and the
// operations check the kinds, add the results and report their failures.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/SelectionCall.h"
#include "mesh/repair/CORVACloudRay.h"
#include "mesh/repair/CORVADelaunay.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "objects/CORVAObject.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"

namespace orvena::document::cases {

namespace {

constexpr const char* Table = "repair";

// Runs `call` on an algorithm object made for this run only, working on the
// dispatched document.
template <class Algorithm, class Call>
void With(CORVADoc& doc, Call call)
{
    Algorithm algorithm;
    algorithm.m_pDoc = &doc;
    call(algorithm);
}

template <class Algorithm>
using SelectionCommand = void (Algorithm::*)(const std::vector<CORVAObject*>&);

template <class Algorithm>
Case OnPrimary(int id, std::string call, SelectionCommand<Algorithm> command)
{
    return {CallRecord(id, Table, std::move(call)), [command](CORVADoc& doc) {
                With<Algorithm>(doc, [&](Algorithm& a) { (a.*command)(doc.m_Selection1); });
                return CaseEnd::Leave;
            }};
}

// A command on at least two objects: below two it returns before the call,
// so that not even the views are updated.
template <class Algorithm>
Case OnTwoOrMore(int id, std::string call, SelectionCommand<Algorithm> command)
{
    CommandCase record = CallRecord(id, Table, std::move(call));
    record.ending = "returns with fewer than two objects, else leaves";
    return {std::move(record), [command](CORVADoc& doc) {
                if (doc.m_Selection1.size() < 2)
                    return CaseEnd::Return;
                With<Algorithm>(doc, [&](Algorithm& a) { (a.*command)(doc.m_Selection1); });
                return CaseEnd::Leave;
            }};
}

CORVAObject* First(const std::vector<CORVAObject*>& selection) { return selection.empty() ? nullptr : selection[0]; }

// A command that asks at stage 1 for a second group of one kind, mode 0,
// and at stage 2 runs on the first object of the primary selection (or the
// whole of it) and the second group.
template <class Run>
Case TwoGroups(int id, std::string call, CaseRequest request, Run run)
{
    CommandCase record{.id = id,
                       .table = Table,
                       .pattern = CasePattern::Request,
                       .requests = {std::move(request)},
                       .call = std::move(call),
                       .ending = "returns at stage 1, leaves at every other stage"};
    CORVADispatcher::CaseHandler handler = CORVADispatcher::Staged(record, [run](CORVADoc& doc) {
        run(doc);
        return CaseEnd::Leave;
    });
    return {std::move(record), std::move(handler)};
}

}   // namespace

void AddRepairCases(CaseList& list)
{
    using Edit = CORVAEditFunc;
    struct EditCall {
        int id;
        const char* name;
        SelectionCommand<Edit> command;
    };
    // Deleting takes each object's companions along: a "RetentionArea" its
    // "RetentionOffset", a "Telescopic Crown" its checks of the same tag.
    const EditCall edits[] = {
        {cmd::ThinObjects, "OnThin", &Edit::OnThin},
        {cmd::DeleteObjects, "OnDeleteObjects", &Edit::OnDeleteObjects},
        {cmd::LaplacianSmoothing, "OnLaplacianSmoothing", &Edit::OnLaplacianSmoothing},
        {cmd::GaussianSmoothing, "OnGaussianSmoothing", &Edit::OnGaussianSmoothing},
        {cmd::AddNoise, "OnAddNoise", &Edit::OnAddNoise},
        {cmd::Unpolygonize, "OnUnpolygonize", &Edit::OnUnpolygonize},
        {cmd::GenerateMatchData, "OnGenerateMatchData", &Edit::OnGenerateMatchData},
        {cmd::RandomSampling, "OnRandomSampling", &Edit::OnRandomSampling},
        {cmd::SplitClouds, "OnSplitClouds", &Edit::OnSplitClouds},
        {cmd::RotateClouds, "OnRotateClouds", &Edit::OnRotateClouds},
        {cmd::OldToNewCloud, "OnOldToNewCloud", &Edit::OnOldToNewCloud},
        {cmd::NewToOldCloud, "OnNewToOldCloud", &Edit::OnNewToOldCloud},
        {cmd::OldToNewMesh, "OnOldToNewMesh", &Edit::OnOldToNewMesh},
        {cmd::NewToOldMesh, "OnNewToOldMesh", &Edit::OnNewToOldMesh},
        {cmd::GridSampling, "OnGridSampling", &Edit::OnGridSampling},
        {cmd::FlipCoordinates, "OnFlipCoordinates", &Edit::OnFlipCoordinates},
        {cmd::SamplePolyline, "OnSamplePolyline", &Edit::OnSamplePolyline},
        {cmd::TestFunction, "OnTestFunction", &Edit::OnTestFunction},
        {cmd::ReverseDirection, "OnReverseDirection", &Edit::OnReverseDirection},
    };
    for (const EditCall& e : edits)
        list.push_back(OnPrimary<Edit>(e.id, std::string("CORVAEditFunc::") + e.name, e.command));

    list.push_back(OnTwoOrMore<Edit>(cmd::MergeClouds, "CORVAEditFunc::OnMergeClouds", &Edit::OnMergeClouds));
    // The stitcher itself says "Please select just 2 objects!" for more.
    list.push_back(OnTwoOrMore<CORVAStitchMeshes>(cmd::StitchMeshes, "CORVAStitchMeshes::OnStitchMeshes",
                                                  &CORVAStitchMeshes::OnStitchMeshes));
    list.push_back(OnPrimary<CORVAFillHole>(cmd::FillHolesAutomated, "CORVAFillHole::OnFillHolesAutomated",
                                            &CORVAFillHole::OnFillHolesAutomated));
    list.push_back(OnPrimary<CORVADelaunay>(cmd::Delaunay, "CORVADelaunay::OnDelaunay", &CORVADelaunay::OnDelaunay));

    // The view turns to the first object only; other kinds leave it as it was.
    list.push_back({CallRecord(cmd::AlignView, Table, "CORVAEditFunc::OnAlignView"), [](CORVADoc& doc) {
                        if (CORVAObject* first = First(doc.m_Selection1))
                            With<Edit>(doc, [first](Edit& edit) { edit.OnAlignView(*first); });
                        return CaseEnd::Leave;
                    }});

    // One cloud at a time, each with its own normal file and dialog. The
    // selection is read again before every step; objects of other kinds
    // are passed over.
    list.push_back({CallRecord(cmd::MeshPointNormals, Table, "CORVASTLStuff::OnMeshPointNormals"), [](CORVADoc& doc) {
                        for (std::size_t i = 0; i < doc.m_Selection1.size(); ++i)
                            if (auto* cloud = dynamic_cast<CObjPointCloud*>(doc.m_Selection1.at(i)))
                                With<CORVASTLStuff>(doc,
                                                    [cloud](CORVASTLStuff& stl) { stl.OnMeshPointNormals(*cloud); });
                        return CaseEnd::Leave;
                    }});

    list.push_back(
        TwoGroups(cmd::CrossSection, "CORVAEditFunc::OnCrossSection",
                  {.atStage = 1, .prompt = "Select Planes", .kinds = {kindPlane}, .mode = 0}, [](CORVADoc& doc) {
                      With<Edit>(doc, [&](Edit& edit) { edit.OnCrossSection(doc.m_Selection1, doc.m_Selection2); });
                  }));
    // The mesh is the first object of the primary selection, the clouds the
    // second group.
    list.push_back(TwoGroups(cmd::ShootCloudRay, "CORVACloudRay::OnShootCloudRay",
                             {.atStage = 1, .prompt = "Select Cloud", .kinds = {kindPtCloud}, .mode = 0},
                             [](CORVADoc& doc) {
                                 With<CORVACloudRay>(doc, [&](CORVACloudRay& ray) {
                                     ray.OnShootCloudRay(First(doc.m_Selection1), doc.m_Selection2);
                                 });
                             }));
    // The patches are chosen from the objects not in the primary selection.
    list.push_back(TwoGroups(cmd::StitchPatches, "CORVAStitchPatches2::OnStitchPatches",
                             {.atStage = 1,
                              .prompt = "Select Cloud",
                              .kinds = {kindPtCloud},
                              .mode = 0,
                              .leaveOut = LeaveOut::Primary},
                             [](CORVADoc& doc) {
                                 With<CORVAStitchPatches2>(doc, [&](CORVAStitchPatches2& stitcher) {
                                     stitcher.OnStitchPatches(First(doc.m_Selection1), doc.m_Selection2);
                                 });
                             }));
}

}   // namespace orvena::document::cases
