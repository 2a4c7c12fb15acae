// The algorithm steps of the out-of-core run: the module's matcher, merge,
// artefact filter, sampling and smoothing, each on a fresh algorithm object
// that borrows the run's document, application and monitor.

#include <vector>

#include "scanners/outofcore/CWU_FilterArtefacts.h"
#include "scanners/outofcore/CWU_MainOOC.h"
#include "scanners/outofcore/CWU_Matching.h"
#include "scanners/outofcore/CWU_Tools.h"

CWU_MainOOC::Stages CWU_MainOOC::ModuleStages()
{
    Stages stages;
    stages.match = [this](const std::vector<CObjPtCloud*>& scans, float* transforms, unsigned int& quality) {
        CWU_Matching matcher;
        LendServices(matcher);
        const std::vector<CORVAObject*> objects(scans.begin(), scans.end());
        uint32_t rating = 0;
        const int result = matcher.MatchClouds(objects, CWU_Matching::DefaultSearchFactor,
                                               CWU_Matching::DefaultSampleSize, CWU_Matching::DefaultPrecision,
                                               CWU_Matching::DefaultOverlap, 1, transforms, rating);
        quality = rating;
        return result;
    };
    stages.filter = [this](CObjPtCloud& source, CObjPtCloud& output) {
        CWU_FilterArtefacts filter;
        LendServices(filter);
        return filter.FilterCloudArtefacts(source, output);
    };
    // One cloud's merge is the merge of a list that holds only it.
    stages.merge = [this](CObjPtCloud& source, CObjPtCloud& output, float radius, float halfLength) {
        CWU_Tools tools;
        LendServices(tools);
        return tools.DoMergeScansEx({&source}, output, radius, halfLength);
    };
    stages.sample = [this](CObjPtCloud& source, CObjPtCloud& output, float radius) {
        CWU_Tools tools;
        LendServices(tools);
        return tools.SampleByRadius(source, output, radius);
    };
    stages.smooth = [this](CObjPtCloud& source, CObjPtCloud& output, float radius, int iterations, float limit) {
        CWU_Tools tools;
        LendServices(tools);
        return tools.SmoothCloudLimited(source, output, radius, iterations, limit);
    };
    return stages;
}
