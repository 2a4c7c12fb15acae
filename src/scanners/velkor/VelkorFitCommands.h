#pragma once
// Start-up binding of the Velkor fits on the dispatcher's selection: 33081
// "Fit Zylinder" (CRivIROFitCylinder::FitCylinder) and 33126 "Circle"
// (CRivIROFitCircle::FitCircle), and the command frame both fits share.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CORVABase;
class CORVAObject;
class CObjPtCloud;

namespace orvena::scanners {

namespace cmd {
constexpr int VelkorFitCylinder = 33081;
constexpr int VelkorFitCircle = 33126;
}   // namespace cmd

void RegisterVelkorFitCommands();

// Per cloud: the fitted object, or null when the fit failed. radius >= 0 is
// the fixed radius, -1 asks for a fitted one.
using VelkorCloudFit = std::function<std::unique_ptr<CORVAObject>(CObjPtCloud& cloud, float radius)>;

// The radius dialog (template 336, caption `title`, value preset to the
// "CylRad" setting); Cancel ends here. Then one undo step `undoLabel` under
// the wait cursor: every selected object in order, each result added with
// its cloud kept as source and the status `resultStatus`; "Fitting failed"
// for every object that is not a cloud or does not fit; "Ready" at the end.
void RunVelkorFit(const CORVABase& owner, const std::string& title, const std::string& undoLabel,
                  const std::string& resultStatus, const std::vector<CORVAObject*>& selection,
                  const VelkorCloudFit& fit);

}   // namespace orvena::scanners
