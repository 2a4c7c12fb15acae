#pragma once
// Detection of straight lines in point clouds. Every point not yet claimed
// seeds a line region (the points within the initial radius), which grows
// depth-first through the points within the search radius that lie closer
// than the maximum distance to its line (running mean along the principal
// direction); a region of at least the minimum size is fitted as a segment
// and keeps its points. Of the segments the largest group of lines within
// 10 degrees of the first line of the group is kept (the first of equal
// groups), with one common direction and one common extent.
//
// Point marks: 0 free, 1 in the growing region or claimed by a kept line,
// -1 briefly for members that end up too far from the final line.
//
// The command DetectLines asks its parameters (CFitDetectLineDlg), adds each
// kept line with its region cloud beside the cloud and, without "Keep old
// data", takes the cloud out into the undo step. User-interface thread.

#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CORVAObject;
class CObjPtCloud;

class CORVADetectLine : public CORVABase {
public:
    class COneRegion : public CORVABase {
    public:
        COneRegion();
        ~COneRegion() override;

        // Running mean and scatter update, then append.
        void AddPoint(CORVAPt* point);
        // The principal axis of the members: the singular vector of the
        // smallest singular value of tr(C)·I − C.
        void ComputeDirection();
        // Drops the members marked `mark` and sets their marks to 0; the
        // statistics stay.
        void RemoveMarked(int mark);
        // -1 for a list of at most 2 entries or when at most 2 were added
        // (points marked 1 are left out), else the direction and 0.
        int AddPoints(const std::vector<CORVAPt*>& points);
        void AddPointAndUpdate(CORVAPt* point);
        void CopyToCloud(CObjPtCloud& cloud) const;
        // Largest distance of a member from the line.
        float MaxDistance() const;
        void Clear();
        // A marker of point size 3 at the member's position in the active view.
        void ShowPoint(int member, int colour);
        // Squared distance of q from the line through the mean along the
        // direction.
        float SquaredDistance(const CORVAPt& q) const;

        std::vector<CORVAPt*> m_vPoints;
        float m_fScatter[6] = {0, 0, 0, 0, 0, 0};
        float m_fMean[3] = {0, 0, 0};
        float m_fDirection[3] = {0, 0, 0};
    };

    CORVADetectLine();
    ~CORVADetectLine() override;

    // The command on the selection.
    void DetectLines(const std::vector<CORVAObject*>& selection);
    // Lines (start and end, six floats each) and their region clouds (owned
    // by the caller afterwards); 0, or -1 with both lists emptied.
    int FindLines(CObjPtCloud& cloud, float searchRadius, float initialRadius, int minPoints, float maxDistance,
                  std::vector<float>& lines, std::vector<std::unique_ptr<CObjPtCloud>>& regionClouds);
    int DetectLineRegions(CObjPtCloud& cloud, float searchRadius, float initialRadius, int minPoints, float maxDistance,
                          std::vector<float>& lines, std::vector<std::unique_ptr<CObjPtCloud>>& regionClouds);
    // 0, or -1 when the region has fewer than 2 members.
    int GrowRegion(CObjPtCloud& cloud, float searchRadius, float maxDistance, COneRegion& region);

    // Largest number of region clouds a cloud may give.
    static constexpr int MaxLines = 100;

private:
    std::vector<CORVAPt*> m_vStack;
    std::vector<CORVAPt*> m_vNeighbours;
    std::vector<CORVAPt*> m_vRejected;
};
