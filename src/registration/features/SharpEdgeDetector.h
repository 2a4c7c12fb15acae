#pragma once
// The curvature-based sharp-edge detector that the sharp-edge detection tool
// drives (CSharpEdgeDetectionDlg): a curvature value per point of its own
// copy of a cloud, two 500-bin histograms of them, and edge lines tracked
// through the points of high curvature. The detector itself belongs to the
// curvature library above this one, so the tool gets it from a factory
// installed at start-up; while none is installed the tool does not open.
//
// The operations, as the tool relies on them:
// - SetCloud: copies the positions of the cloud's points in list order
//   (curvature 0) and builds its search structure.
// - GetAveragePointDistance: the copy's average point distance.
// - ComputeCurvatures (radius): a curvature value for every point from its
//   neighbourhood within the radius, and the first histogram (500 bins from
//   the smallest to the largest value).
// - BuildUpperHistogram (percentage 0 .. 100): the second histogram over the
//   values from that percentile of the first up to its maximum.
// - GetUpperPercentile (percentage): the value at that percentile of the
//   second histogram.
// - DetectEdgeLines (threshold, track radius, correction radius): grows edge
//   lines from the points whose curvature is at least the threshold and
//   corrects them; returns the number of points of the longest line (0
//   without lines).
// - ClearEdgeLines, GetEdgeLineCount, GetEdgeLine (index): the lines, each a
//   list of positions in order.
// - GetPointCount, GetPointCurvature (index, out x, y, z, curvature).
//
// User-interface thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CObjPointCloud;

namespace orvena::registration {

class SharpEdgeDetector {
public:
    virtual ~SharpEdgeDetector() = default;

    virtual void SetCloud(const CObjPointCloud& cloud) = 0;
    virtual float GetAveragePointDistance() = 0;
    virtual void ComputeCurvatures(float radius) = 0;
    virtual void BuildUpperHistogram(int percentage) = 0;
    virtual float GetUpperPercentile(int percentage) = 0;
    virtual int DetectEdgeLines(float threshold, float trackRadius, float correctionRadius) = 0;
    virtual void ClearEdgeLines() = 0;
    virtual int GetEdgeLineCount() const = 0;
    virtual const std::vector<std::array<float, 3>>& GetEdgeLine(int index) const = 0;
    virtual int GetPointCount() const = 0;
    virtual void GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const = 0;
};

using SharpEdgeDetectorFactory = std::function<std::unique_ptr<SharpEdgeDetector>()>;

// Installs the factory (empty removes it) and returns the one before.
SharpEdgeDetectorFactory SetSharpEdgeDetectorFactory(SharpEdgeDetectorFactory factory);
// A new detector from the installed factory; null, with "Sharp-edge
// detector: not installed" in the log, while none is installed.
std::unique_ptr<SharpEdgeDetector> MakeSharpEdgeDetector();

}   // namespace orvena::registration
