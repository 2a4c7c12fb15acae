#pragma once
// What the multi-cloud matcher (CKP_PointCloudMatcher) works on for each of
// the n clouds of one run: the cloud's tangent planes (the surface other
// clouds are pulled onto), its grid sample (the points that are pulled), the
// foot points of that sample on the previous cloud's planes (the current
// correspondences) and a distance threshold.
//
// Clouds are paired in a ring: the sample of entry k + 1 is matched against
// the planes of entry k, and the sample of entry 0 against the planes of the
// last entry. SetCloud fills an entry for circular matching (every pair of
// the ring); SetCloudSequential leaves out the sample of entry 0 and the
// planes of entry n - 1, so that only the chain 0 to 1, 1 to 2, ... remains.
//
// Entries own copies of what they hold: the source clouds are not referenced
// after SetCloud returns. Slots never filled stay null; FindCorrespondences,
// GetCorrespondences, GetEntryClouds and ScaleDistances expect every slot to
// be filled. An index outside 0 ... n - 1 throws std::out_of_range.
//
// One thread per match data.

#include <vector>

#include "registration/matchlib/CKP_MathCore.h"

class CKP_PointCloud;
class CKP_PointNormalCloud;

class CKP_MatchData {
public:
    // One cloud of the run (the log lines call it a record).
    class MatchDataEntry {
    public:
        // All null, threshold 1.0.
        MatchDataEntry() {}
        // Deletes planes, sample and foot points.
        virtual ~MatchDataEntry();
        MatchDataEntry(const MatchDataEntry&) = delete;
        MatchDataEntry& operator=(const MatchDataEntry&) = delete;

        CKP_PointNormalCloud* m_pPlanes = nullptr;   // owned tangent planes, or null
        CKP_PointCloud* m_pSample = nullptr;         // owned grid sample, or null
        CKP_PointCloud* m_pFootPoints = nullptr;     // owned feet on the previous entry's planes, or null
        float m_fDistanceThreshold = 1.0f;
    };

    // n empty slots and the scratch neighbour list.
    explicit CKP_MatchData(int n);
    // Deletes every entry that is set (with its three clouds), then the
    // scratch planes.
    virtual ~CKP_MatchData();
    CKP_MatchData(const CKP_MatchData&) = delete;
    CKP_MatchData& operator=(const CKP_MatchData&) = delete;

    // Fills entry k from cloud c (whose box is set) for circular matching: a
    // grid sample of about w points, tangent planes of radius f times c's
    // average spacing at every s-th point, the threshold t times that
    // spacing; c's hash grid is deleted afterwards. An entry already in the
    // slot is replaced. A cloud without points gets empty planes; one with
    // fewer than two has spacing -1, so that no foot point is ever found on
    // its planes or for its sample.
    void SetCloud(int k, CKP_PointCloud* c, int w, float f, float t, int s);
    // As SetCloud, but entry 0 gets no sample and entry n - 1 no planes.
    void SetCloudSequential(int k, CKP_PointCloud* c, int w, float f, float t, int s);
    // Recomputes the foot points of every entry on the previous entry's
    // planes at their current positions (the planes' grid is rebuilt). The
    // samples are tagged 3 where a foot point was found, 4 where none was;
    // the foot points follow the tag-3 samples in sample order. An entry
    // whose predecessor has no planes gets null foot points.
    void FindCorrespondences();
    // Entry k's foot points and sample (either may be null).
    void GetCorrespondences(int k, CKP_PointCloud*& footPoints, CKP_PointCloud*& sample) const;
    // Entry k's sample and planes (either may be null).
    void GetEntryClouds(int k, CKP_PointCloud*& sample, CKP_PointNormalCloud*& planes) const;
    int GetNumClouds() const { return static_cast<int>(m_vEntries.size()); }
    // Divides every entry's threshold by q.
    void ScaleDistances(float q);
    // Entry k's current distance threshold.
    float GetDistanceThreshold(int k) const;

private:
    void Fill(int k, CKP_PointCloud* c, int w, float f, float t, int s, bool withSample, bool withPlanes);
    MatchDataEntry* Entry(int k) const;

    CKP_PointNormalCloud* m_pScratchPlanes;
    std::vector<MatchDataEntry*> m_vEntries;
    CKP_MathCore m_MathCore;
};
