#include "registration/alignment/PointCloudMatcherInstall.h"

#include <cstdint>
#include <vector>

#include "registration/alignment/CPointCloudMatchDlg.h"
#include "registration/matchlib/CKP_PointCloudMatcher.h"

namespace orvena::registration {

void InstallPointCloudMatcher()
{
    // The dialog's "Hoppe", "search" and "planes" values are the matcher's
    // plane radius factor, distance threshold factor and plane step.
    CPointCloudMatchDlg::SetMatcher([](const std::vector<int32_t>& sequence, int32_t samples, float hoppe, float search,
                                       bool circular, int32_t planes) {
        CKP_PointCloudMatcher matcher;
        return static_cast<int32_t>(matcher.MatchClouds(sequence, samples, hoppe, search, circular ? 1 : 0, planes));
    });
}

}   // namespace orvena::registration
