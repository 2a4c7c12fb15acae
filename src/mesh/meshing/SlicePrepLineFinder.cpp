/*
 * Keeps the installed factory in one function static, which the setter exchanges for a new one and
 * the create function calls, giving null while the slot is empty.
 */
#include "mesh/meshing/SlicePrepLineFinder.h"

#include <utility>

namespace orvena::mesh {

namespace {

SlicePrepLineFinderFactory& Installed()
{
    static SlicePrepLineFinderFactory factory;
    return factory;
}

}   // namespace

SlicePrepLineFinderFactory SetSlicePrepLineFinderFactory(SlicePrepLineFinderFactory factory)
{
    return std::exchange(Installed(), std::move(factory));
}

std::unique_ptr<ISlicePrepLineFinder> CreateSlicePrepLineFinder()
{
    const SlicePrepLineFinderFactory& factory = Installed();
    return factory ? factory() : nullptr;
}

}   // namespace orvena::mesh
