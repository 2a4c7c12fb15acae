/*
 * Adapts the curvature library's edge detection to the interface used by the tool. Most calls go
 * straight to m_Detection, but edge lines are copied into m_Lines after each detection and served
 * from there. Lines are therefore available only after DetectEdgeLines, and a new run or
 * ClearEdgeLines replaces or empties them.
 */
#include "registration/features/CurvatureSharpEdgeDetector.h"

#include <array>
#include <vector>

#include "analysis/curves/CORVASharpEdgeDetection.h"

namespace orvena::registration {
namespace {

class CurvatureSharpEdgeDetector final : public SharpEdgeDetector {
public:
    void SetCloud(const CObjPointCloud& cloud) override { m_Detection.SetCloud(cloud); }
    float GetAveragePointDistance() override { return m_Detection.GetAveragePointDistance(); }
    void ComputeCurvatures(float radius) override { m_Detection.ComputeCurvatures(radius); }
    void BuildUpperHistogram(int percentage) override { m_Detection.BuildUpperHistogram(percentage); }
    float GetUpperPercentile(int percentage) override { return m_Detection.GetUpperPercentile(percentage); }
    int DetectEdgeLines(float threshold, float trackRadius, float correctionRadius) override
    {
        const int longest = m_Detection.DetectEdgeLines(threshold, trackRadius, correctionRadius);
        CopyLines();
        return longest;
    }
    // Both stores are emptied together, so the count reported to the tool agrees with the
    // detection.
    void ClearEdgeLines() override
    {
        m_Detection.ClearEdgeLines();
        m_Lines.clear();
    }
    int GetEdgeLineCount() const override { return static_cast<int>(m_Lines.size()); }
    // The index must lie between 0 and GetEdgeLineCount() - 1. The reference is valid until the
    // next detection or clearing.
    const std::vector<std::array<float, 3>>& GetEdgeLine(int index) const override
    {
        return m_Lines[static_cast<size_t>(index)];
    }
    int GetPointCount() const override { return m_Detection.GetPointCount(); }
    void GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const override
    {
        m_Detection.GetPointCurvature(index, x, y, z, curvature);
    }

private:
    // The library's lines hold pointers to its own points. Copying the coordinates frees callers
    // from that type and from the points' lifetime. A line without points stays as an empty entry,
    // so indices match on both sides.
    void CopyLines()
    {
        m_Lines.clear();
        m_Lines.reserve(static_cast<size_t>(m_Detection.GetEdgeLineCount()));
        for (int l = 0; l < m_Detection.GetEdgeLineCount(); ++l) {
            std::vector<std::array<float, 3>>& line = m_Lines.emplace_back();
            for (const CORVASharpEdgeDetection::CurvPoint* p : m_Detection.GetEdgeLine(l).m_vPoints)
                line.push_back({p->x, p->y, p->z});
        }
    }

    CORVASharpEdgeDetection m_Detection;
    std::vector<std::vector<std::array<float, 3>>> m_Lines;
};

}   // namespace

std::unique_ptr<SharpEdgeDetector> MakeCurvatureSharpEdgeDetector()
{
    return std::make_unique<CurvatureSharpEdgeDetector>();
}

// Registers the function itself, not a detector made by it.
void InstallCurvatureSharpEdgeDetector() { SetSharpEdgeDetectorFactory(MakeCurvatureSharpEdgeDetector); }

}   // namespace orvena::registration
