#pragma once
// The preparation-line finder that "Mesh Slices" hands a stump's points to. It
// belongs to the point-cloud matching library, above the mesh library, so a
// factory is installed here at start-up; with none installed the command
// tells the user that it cannot run and changes nothing.
//
// Contract of a finder: FindPrepLineAndSlices cuts the points into circular
// slices around an axis it chooses and finds the preparation-line point of
// each slice. It returns true only when it found a closed line; the result
// then holds one contour per slice in their order around the axis, point 0 of
// every contour at its top end next to the axis, one prep-line entry per
// contour (an index into that contour's points), and the axis (a point and a
// unit direction). The six parameters mean what the finder makes of them; the
// command passes the values below with the slice count entered.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvena::mesh {

class ISlicePrepLineFinder {
public:
    using Point = std::array<float, 3>;

    struct Parameters {
        float boxSizeAverage = 6.0f;
        float neighbourhood = 1.0f;
        int32_t sections = 200;
        float separation = 14.0f;
        float boxSizeApprox = 4.5f;
        float zCutHeight = 0.75f;
    };

    struct Result {
        std::vector<std::vector<Point>> slices;
        std::vector<int32_t> prepLine;
        Point axisPoint{0.0f, 0.0f, 0.0f};
        Point axisDirection{0.0f, 0.0f, 1.0f};
    };

    virtual ~ISlicePrepLineFinder() = default;
    virtual bool FindPrepLineAndSlices(const std::vector<Point>& points, const Parameters& parameters,
                                       Result& result) = 0;
};

using SlicePrepLineFinderFactory = std::function<std::unique_ptr<ISlicePrepLineFinder>()>;

// Installs the factory (an empty one removes it) and returns the one
// installed before. Install at start-up, before the command runs.
SlicePrepLineFinderFactory SetSlicePrepLineFinderFactory(SlicePrepLineFinderFactory factory);

// A new finder from the installed factory; null when none is installed.
std::unique_ptr<ISlicePrepLineFinder> CreateSlicePrepLineFinder();

}   // namespace orvena::mesh
