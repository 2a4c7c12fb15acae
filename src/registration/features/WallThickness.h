#pragma once
// The wall-thickness calculator the wall-thickness tool works with. It
// belongs to the curvature library, which lies above this one: the tool gets
// one from the factory installed at start-up ("Wall-thickness calculator",
// listed in core/Hooks.h; CurvatureWallThickness.h fills it). Without one
// the tool computes nothing and stays at its first state. User-interface
// thread only.

#include <functional>
#include <memory>
#include <vector>

class CObjTriangCloud;

namespace orvena::registration {

class WallThicknessCalculator {
public:
    virtual ~WallThicknessCalculator() = default;
    // One squared thickness per triangle of the cloud, in triangle order,
    // searched up to the squared limit; also the smallest and largest.
    virtual void Calculate(CObjTriangCloud& cloud, float squaredLimit) = 0;
    virtual const std::vector<float>& GetValues() const = 0;
    virtual float GetMinValue() const = 0;
    virtual float GetMaxValue() const = 0;
};

using WallThicknessFactory = std::function<std::unique_ptr<WallThicknessCalculator>()>;
// Installs the factory (empty: none) and returns the one before.
WallThicknessFactory SetWallThicknessFactory(WallThicknessFactory factory);
// Null, logged once as "Wall-thickness calculator: not installed", without one.
std::unique_ptr<WallThicknessCalculator> CreateWallThicknessCalculator();

}   // namespace orvena::registration
