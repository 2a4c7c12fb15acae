#pragma once
// Binds the dispatcher's cases of the volume library, each with its record:
// of the meshing table 32885 "Mesh Cloud" (implicit surface) and 33583
// remeshing on the primary selection; of the Boolean table 33448 "Offset
// Polyline" on the primary selection and the cases on two groups (the second
// asked for at stage 1, the command run at stage 2): 33339 intersect, 33436
// unite, 33437 subtract and 33438 intersection curves with one second mesh
// ("Select Mesh2", the first group left out), 33345 polygons of a triangle
// with curves ("Select Curves", the first group left out), 33529 clipping a
// mesh along one polyline ("Select Polyline", every polyline offered; the
// polyline is handed first) and 33530 offsetting between the inner mesh and
// one outer mesh ("Select Outer Mesh", the inner one left out).

namespace orvena::volume {

void RegisterVolumeDispatch();

}   // namespace orvena::volume
