#pragma once
// CGAL's minimum-width annulus and smallest enclosing circle of the xy
// coordinates of a cloud (exact arithmetic) and its smallest enclosing
// sphere, for comparison with the min-max circle and sphere fits.

#include <CGAL/Cartesian.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Gmpzf.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/Min_annulus_d.h>
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>
#include <CGAL/Min_sphere_annulus_d_traits_2.h>
#include <CGAL/Min_sphere_of_spheres_d.h>
#include <CGAL/Min_sphere_of_spheres_d_traits_3.h>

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

// Radius of the smallest sphere holding the points.
inline double PeerEnclosingSphereRadius(const CObjPtCloud& cloud)
{
    using Traits = CGAL::Min_sphere_of_spheres_d_traits_3<CGAL::Cartesian<double>, double>;
    std::vector<Traits::Sphere> spheres;
    for (const CORVAPt& p : cloud.m_vPoints)
        spheres.emplace_back(CGAL::Cartesian<double>::Point_3(p.x, p.y, p.z), 0.0);
    CGAL::Min_sphere_of_spheres_d<Traits> ball(spheres.begin(), spheres.end());
    return CGAL::to_double(ball.radius());
}

}   // namespace orvena::test
