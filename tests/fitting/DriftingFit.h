#pragma once
// An axis fit (CCalcFitCylinder, CCalcFitCone) whose steps, from the third on,
// turn the frame 4 degrees further about its local X axis through its origin:
// the errors rise until the stop test ends the loop, so the last evaluated
// iterate is worse than an earlier one.

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvena::test {

template <class Fit>
class DriftingFit : public Fit {
public:
    void ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                   const std::vector<double>& step) override
    {
        Fit::ApplyStep(params, fixed, step);
        if (++steps < 3)
            return;
        const double turn = 4.0 * (M_PI / 180.0);
        const double c = std::cos(turn), s = std::sin(turn);
        const double Rx[9] = {1, 0, 0, 0, c, -s, 0, s, c};
        double* frameRotation = this->m_dFrameRotation;
        double* frameTranslation = this->m_dFrameTranslation;
        double R[9], t[3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                R[3 * i + j] = Rx[3 * i] * frameRotation[j] + Rx[3 * i + 1] * frameRotation[3 + j] +
                               Rx[3 * i + 2] * frameRotation[6 + j];
            t[i] = Rx[3 * i] * frameTranslation[0] + Rx[3 * i + 1] * frameTranslation[1] +
                   Rx[3 * i + 2] * frameTranslation[2];
        }
        std::copy(R, R + 9, frameRotation);
        std::copy(t, t + 3, frameTranslation);
    }
    int steps = 0;
};

}   // namespace orvena::test
