// The mesh repair and editing commands: the edit functions, the hole filler,
// the two stitchers, the point meshing with normal files, the visibility
// separation of clouds and the Delaunay edge flipping. No case opens a tool:
// every dialog the user sees is the called operation's own, and the
// operations check the kinds, add the results and report their failures.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "document/cases/BuiltInCases.h"
#include "document/cases/TwoStepCase.h"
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

template <class Algorithm>
using SelectionCommand = void (Algorithm::*)(const std::vector<CORVAObject*>&);

// A command on at least two objects: below two it returns before the call,
// so that not even the views are updated.
template <class Algorithm>
Case OnTwoOrMore(int id, std::string call, SelectionCommand<Algorithm> command)
{
    return {CallRecord(id, Table, std::move(call), "returns with fewer than two objects, else leaves"),
            [command](CORVADoc& doc) {
                if (doc.m_Selection1.size() < 2)
                    return CaseEnd::Return;
                WithAlgorithm<Algorithm>(doc, [&](Algorithm& a) { (a.*command)(doc.m_Selection1); });
                return CaseEnd::Leave;
            }};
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
        list.push_back(
            {CallRecord(e.id, Table, std::string("CORVAEditFunc::") + e.name), SelectionCall<Edit>(e.command)});

    list.push_back(OnTwoOrMore<Edit>(cmd::MergeClouds, "CORVAEditFunc::OnMergeClouds", &Edit::OnMergeClouds));
    // The stitcher itself says "Please select just 2 objects!" for more.
    list.push_back(OnTwoOrMore<CORVAStitchMeshes>(cmd::StitchMeshes, "CORVAStitchMeshes::OnStitchMeshes",
                                                  &CORVAStitchMeshes::OnStitchMeshes));
    list.push_back({CallRecord(cmd::FillHolesAutomated, Table, "CORVAFillHole::OnFillHolesAutomated"),
                    SelectionCall<CORVAFillHole>(&CORVAFillHole::OnFillHolesAutomated)});
    list.push_back({CallRecord(cmd::Delaunay, Table, "CORVADelaunay::OnDelaunay"),
                    SelectionCall<CORVADelaunay>(&CORVADelaunay::OnDelaunay)});

    // The view turns to the first object only; other kinds leave it as it was.
    list.push_back({CallRecord(cmd::AlignView, Table, "CORVAEditFunc::OnAlignView"), [](CORVADoc& doc) {
                        if (CORVAObject* first = FirstOf(doc.m_Selection1))
                            WithAlgorithm<Edit>(doc, [first](Edit& edit) { edit.OnAlignView(*first); });
                        return CaseEnd::Leave;
                    }});

    // One cloud at a time, each with its own normal file and dialog. The
    // selection is read again before every step; objects of other kinds
    // are passed over.
    list.push_back(
        {CallRecord(cmd::MeshPointNormals, Table, "CORVASTLStuff::OnMeshPointNormals"), [](CORVADoc& doc) {
             for (std::size_t i = 0; i < doc.m_Selection1.size(); ++i)
                 if (auto* cloud = dynamic_cast<CObjPointCloud*>(doc.m_Selection1.at(i)))
                     WithAlgorithm<CORVASTLStuff>(doc, [cloud](CORVASTLStuff& stl) { stl.OnMeshPointNormals(*cloud); });
             return CaseEnd::Leave;
         }});

    list.push_back(
        TwoStep(RequestRecord(cmd::CrossSection, Table, {Request(1, "Select Planes", {kindPlane}, 0, LeaveOut::None)},
                              "CORVAEditFunc::OnCrossSection"),
                [](CORVADoc& doc) {
                    WithAlgorithm<Edit>(doc,
                                        [&](Edit& edit) { edit.OnCrossSection(doc.m_Selection1, doc.m_Selection2); });
                }));
    // The mesh is the first object of the primary selection, the clouds the
    // second group.
    list.push_back(
        TwoStep(RequestRecord(cmd::ShootCloudRay, Table, {Request(1, "Select Cloud", {kindPtCloud}, 0, LeaveOut::None)},
                              "CORVACloudRay::OnShootCloudRay"),
                [](CORVADoc& doc) {
                    WithAlgorithm<CORVACloudRay>(doc, [&](CORVACloudRay& ray) {
                        ray.OnShootCloudRay(FirstOf(doc.m_Selection1), doc.m_Selection2);
                    });
                }));
    // The patches are chosen from the objects not in the primary selection.
    list.push_back(TwoStep(RequestRecord(cmd::StitchPatches, Table,
                                         {Request(1, "Select Cloud", {kindPtCloud}, 0, LeaveOut::Primary)},
                                         "CORVAStitchPatches2::OnStitchPatches"),
                           [](CORVADoc& doc) {
                               WithAlgorithm<CORVAStitchPatches2>(doc, [&](CORVAStitchPatches2& stitcher) {
                                   stitcher.OnStitchPatches(FirstOf(doc.m_Selection1), doc.m_Selection2);
                               });
                           }));
}

}   // namespace orvena::document::cases
