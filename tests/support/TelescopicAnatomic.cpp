#include "support/TelescopicAnatomic.h"

#include "support/MeshShapes.h"

namespace orvena::test::telescopic {

AnatomicPath RunAnatomicPath(const AnatomicSettings& s, bool join)
{
    AnatomicPath path;
    CCastTelCrown& c = *path.construction;
    path.areas = MakeTelescopicAreas(s.stumpSpacing);
    if (path.areas.result != 0) {
        path.failedStep = "GenerateAreas";
        return path;
    }
    if (c.BuildInnerCrown(path.areas.preparation, path.areas.occlusalLine, path.areas.lateralLine, s.lateralSpacing,
                          s.transitionalSpacing, s.occlusalSpacing, s.additionalSpacing, path.innerCrown,
                          path.capDisplay) != 0) {
        path.failedStep = "BuildInnerCrown";
        return path;
    }
    if (c.BuildLimitLine(path.innerCrown, path.areas.marginLine, s.limitHeight, path.limitLine) != 0) {
        path.failedStep = "BuildLimitLine";
        return path;
    }
    if (c.BuildMinWallThickness(path.innerCrown, path.limitLine, s.generalThickness, s.marginThickness, path.thickness,
                                path.borderLine, path.minWall) != 0) {
        path.failedStep = "BuildMinWallThickness";
        return path;
    }
    path.library = Transformed(MolarCrown(s.molarDensity), s.molarScale, 0.0f, 0.0f, s.molarLift);
    if (!join) {
        path.result = 0;
        return path;
    }
    if (c.BuildAnatomicCrown(path.innerCrown, path.library, path.borderLine, path.crown) != 0) {
        path.failedStep = "BuildAnatomicCrown";
        return path;
    }
    path.result = 0;
    return path;
}

}   // namespace orvena::test::telescopic
