/*
 * Holds the one installed display pointer behind a setter and a getter; the pointer is only
 * stored, never deleted, so the installer keeps ownership.
 */
#include "analysis/curves/CurvatureDisplays.h"

namespace orvena::analysis {

namespace {

ICurvatureDisplays*& Installed()
{
    // A local static is ready at first use, even when called during another file's static
    // initialisation.
    static ICurvatureDisplays* displays = nullptr;
    return displays;
}

}   // namespace

ICurvatureDisplays* SetCurvatureDisplays(ICurvatureDisplays* displays)
{
    ICurvatureDisplays* previous = Installed();
    Installed() = displays;
    return previous;
}

ICurvatureDisplays* GetCurvatureDisplays() { return Installed(); }

}   // namespace orvena::analysis
