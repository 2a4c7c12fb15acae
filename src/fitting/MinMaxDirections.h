#pragma once
// The candidate axis directions of the min-max start searches (cylinder,
// cone): rings of polar angle k * step from the pole while below
// pi / 2 + step / 2, each with round(sin(theta) * 2 pi / step) azimuths
// (halves away from zero, at least one). Internal to the fitting library.

#include <cmath>
#include <vector>

namespace orvena::fitting {

// x y z per direction, ring by ring from the pole to the equator.
inline std::vector<double> HemisphereDirections(double step)
{
    const double pi = 3.14159265358979323846;
    std::vector<double> directions;
    if (!(step > 0.0))
        return directions;
    for (int k = 0;; ++k) {
        const double theta = k * step;
        if (!(theta < pi / 2 + step / 2))
            break;
        const long n = std::lround(std::sin(theta) * 2 * pi / step);
        const double azimuthStep = n > 0 ? 2 * pi / static_cast<double>(n) : 2 * pi;
        for (int j = 0;; ++j) {
            const double phi = j * azimuthStep;
            if (!(phi < 2 * pi - azimuthStep / 2))
                break;
            directions.push_back(std::cos(phi) * std::sin(theta));
            directions.push_back(std::sin(phi) * std::sin(theta));
            directions.push_back(std::cos(theta));
        }
    }
    return directions;
}

}   // namespace orvena::fitting
