/*
 * Connects the matching library's preparation-line finder to two users: the feature detection,
 * through a plain function, and the slice meshing, through an adapter object made by a factory.
 * Both create a CKP_PrepLineFinder for a single call, so no finder state passes from one search to
 * the next. The adapter copies points in and contours out, which leaves its callers with plain
 * vectors and no library objects to release. RegisterPrepLineFinder must have run before either
 * user can reach the finder; it also binds the command that works through the selection.
 */
#include "registration/features/PrepLineFinderCommands.h"

#include <cstddef>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandIds.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "registration/features/CORVAFeatureDetection.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PrepLineFinder.h"

namespace orvena::registration {

namespace {

// Has no data members: the library cloud, the finder and the slices all live inside one call, so
// one instance can serve several point sets in turn.
class KPSlicePrepLineFinder : public orvena::mesh::ISlicePrepLineFinder {
public:
    bool FindPrepLineAndSlices(const std::vector<Point>& points, const Parameters& parameters, Result& result) override
    {
        CKP_PointCloud cloud(true);
        // The points keep their list order in the cloud, so an index into the cloud is also an
        // index into the caller's points.
        for (const Point& p : points)
            cloud.AddPoint(p[0], p[1], p[2]);
        cloud.ComputeBoundingBox();
        CKP_PrepLineFinder finder;
        std::vector<int> prepLine;
        std::vector<CKP_PointCloud*> slices;
        float centre[3] = {0.0f, 0.0f, 0.0f}, axis[3] = {0.0f, 0.0f, 1.0f};
        const bool found = finder.FindPrepLineAndSlices(&cloud, prepLine, centre, axis, parameters.boxSizeAverage,
                                                        parameters.neighbourhood, parameters.sections,
                                                        parameters.separation, parameters.boxSizeApprox,
                                                        parameters.zCutHeight, slices);
        // The result is written only on success; after false the caller still has what it passed
        // in. The old slices are cleared first because the contours are appended one by one.
        if (found) {
            result.slices.clear();
            for (const CKP_PointCloud* slice : slices) {
                std::vector<Point> contour(static_cast<size_t>(slice->GetNumPoints()));
                for (int i = 0; i < slice->GetNumPoints(); ++i) {
                    Point& q = contour[static_cast<size_t>(i)];
                    slice->GetPoint(i, q[0], q[1], q[2]);
                }
                result.slices.push_back(std::move(contour));
            }
            result.prepLine.assign(prepLine.begin(), prepLine.end());
            result.axisPoint = {centre[0], centre[1], centre[2]};
            result.axisDirection = {axis[0], axis[1], axis[2]};
        }
        // The slices come back as raw pointers that this call owns. They are deleted after the
        // copying above, and also when the search fails, because the list may already hold some by
        // then.
        for (CKP_PointCloud* slice : slices)
            delete slice;
        return found;
    }
};

bool FindPrepLine(CKP_PointCloud& input, CKP_PointCloud& cut, CKP_PointCloud& prepLine, float boxSizeAverage,
                  float neighbourhood, int sections, float separation, float boxSizeApprox, float zCutHeight,
                  int& trackedPoints)
{
    CKP_PrepLineFinder finder;
    return finder.FindPrepLine(&input, &cut, &prepLine, boxSizeAverage, neighbourhood, sections, separation,
                               boxSizeApprox, zCutHeight, trackedPoints);
}

}   // namespace

std::unique_ptr<orvena::mesh::ISlicePrepLineFinder> CreateKPSlicePrepLineFinder()
{
    return std::make_unique<KPSlicePrepLineFinder>();
}

void RegisterPrepLineFinder()
{
    CORVAFeatureDetection::SetPrepLineFinder(FindPrepLine);
    orvena::mesh::SetSlicePrepLineFinderFactory(CreateKPSlicePrepLineFinder);
    CORVADispatcher::Bind(orvena::document::CallRecord(orvena::document::cmd::DetectPrepline, "cloud",
                                                       "CORVAFeatureDetection::DetectPrepline"),
                          [](CORVADoc& doc) {
                              // One detection object serves the whole selection. Entries that are
                              // not indexed clouds fail the cast and are passed over, so a mixed
                              // selection is allowed.
                              CORVAFeatureDetection detection;
                              detection.m_pDoc = &doc;
                              // Each object asks its own parameters; the size is read again before
                              // every step and every element access is bounds-tested.
                              for (size_t i = 0; i < doc.m_Selection1.size(); ++i)
                                  if (auto* cloud = dynamic_cast<CObjPointCloud*>(doc.m_Selection1.at(i)))
                                      detection.DetectPrepline(*cloud);
                              return orvena::document::CaseEnd::Leave;
                          });
}

}   // namespace orvena::registration
