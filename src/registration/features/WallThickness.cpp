/*
 * Holds the installed wall-thickness factory and makes calculators from it on request.
 */
#include "registration/features/WallThickness.h"

#include <utility>

#include "core/Hooks.h"

namespace orvena::registration {

namespace {

WallThicknessFactory& Installed()
{
    static WallThicknessFactory factory;
    return factory;
}

}   // namespace

WallThicknessFactory SetWallThicknessFactory(WallThicknessFactory factory)
{
    WallThicknessFactory previous = std::move(Installed());
    Installed() = std::move(factory);
    return previous;
}

std::unique_ptr<WallThicknessCalculator> CreateWallThicknessCalculator()
{
    // A missing factory and a factory that returns null end alike, in the report and a null
    // result, so callers have a single failure to test for.
    if (const WallThicknessFactory& factory = Installed())
        if (std::unique_ptr<WallThicknessCalculator> calculator = factory())
            return calculator;
    orvena::hooks::ReportNotInstalledOnce("Wall-thickness calculator");
    return nullptr;
}

}   // namespace orvena::registration
