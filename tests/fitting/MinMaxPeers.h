#pragma once
// CGAL's minimum-width annulus and smallest enclosing circle of the xy
// coordinates of a cloud, exact arithmetic, for comparison with the min-max
// circle fits.

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Gmpzf.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/Min_annulus_d.h>
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>
#include <CGAL/Min_sphere_annulus_d_traits_2.h>

#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"

namespace orvena::test {

// Width of the narrowest annulus holding the points (outer minus inner radius).
inline double PeerZoneWidth(const CObjPtCloud& cloud)
{
    using K = CGAL::Homogeneous<CGAL::Gmpzf>;
    using Traits = CGAL::Min_sphere_annulus_d_traits_2<K>;
    std::vector<K::Point_2> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(CGAL::Gmpzf(static_cast<double>(p.x)), CGAL::Gmpzf(static_cast<double>(p.y)),
                            CGAL::Gmpzf(1.0));
    CGAL::Min_annulus_d<Traits> annulus(points.begin(), points.end());
    const double inner2 = CGAL::to_double(annulus.squared_inner_radius());
    const double outer2 = CGAL::to_double(annulus.squared_outer_radius());
    return std::sqrt(outer2) - std::sqrt(inner2);
}

// Radius of the smallest circle holding the points.
inline double PeerEnclosingRadius(const CObjPtCloud& cloud)
{
    using K = CGAL::Exact_predicates_exact_constructions_kernel;
    using Traits = CGAL::Min_circle_2_traits_2<K>;
    std::vector<K::Point_2> points;
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(p.x, p.y);
    CGAL::Min_circle_2<Traits> circle(points.begin(), points.end(), true);
    return std::sqrt(CGAL::to_double(circle.circle().squared_radius()));
}

}   // namespace orvena::test
