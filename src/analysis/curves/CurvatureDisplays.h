#pragma once
// The colour-map tools to which the curvature commands hand their results:
// the curvature colour map (template 401), which reads one CSectionCurvature
// record per vertex, and the per-point value display (template 367), which
// shows one float per vertex under a title and can hide the document's other
// objects while it is open. The tools' library installs them at start-up;
// until then the commands compute, log that no display is installed and
// open nothing.

#include <string>
#include <vector>

struct CSectionCurvature;
class CORVAObject;

namespace orvena::analysis {

class ICurvatureDisplays {
public:
    virtual ~ICurvatureDisplays() = default;
    // Opens the modeless curvature colour map on the selection; the tool
    // takes the records.
    virtual void ShowCurvaturePlot(const std::vector<CORVAObject*>& selection,
                                   std::vector<CSectionCurvature> records) = 0;
    // Opens the modeless per-point value display on the selection.
    virtual void ShowValues(const std::vector<CORVAObject*>& selection, const std::string& title, bool hideOtherObjects,
                            std::vector<float> values) = 0;
};

// Installs the displays (null removes them) and returns the ones installed
// before. User-interface thread.
ICurvatureDisplays* SetCurvatureDisplays(ICurvatureDisplays* displays);
ICurvatureDisplays* GetCurvatureDisplays();

}   // namespace orvena::analysis
