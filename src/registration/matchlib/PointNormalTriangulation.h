#pragma once
// "Mesh Points Using Normals" (32886) runs the matching library's cloud
// triangulation: InstallPointNormalTriangulation puts it into the document's
// slot (orvena::document::SetPointNormalTriangulator) at start-up.

namespace orvena::registration {

void InstallPointNormalTriangulation();

}   // namespace orvena::registration
