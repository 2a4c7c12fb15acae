// Command 33236: the out-of-core filter in the frame of the range filter's
// "Filter Artefacts".

#include <vector>

#include "objects/CObjPtCloud.h"
#include "scanners/outofcore/CWU_FilterArtefacts.h"

void CWU_FilterArtefacts::FilterArtefacts(const std::vector<CORVAObject*>& selection)
{
    RunFilterArtefactsCommand(selection, [this](CObjPtCloud& source, CObjPtCloud& destination) {
        return FilterCloudArtefacts(source, destination);
    });
}
