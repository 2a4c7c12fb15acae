#pragma once
// The test package of the telescopic crown tests: the molar of
// support/TelescopicMolar.h as the ".lit" entry the wizard reads for tooth
// 36, in "SurfData.bin" under the program's password.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "restorations/cast/CCastLibToothShapes.h"
#include "support/ElementPackageFiles.h"
#include "support/TelescopicMolar.h"
#include "support/ToolTestSupport.h"

namespace orvena::test::telescopic {

// A mesh as a ".lit" entry: counts, points, point tags, corners, triangle
// tags.
inline std::vector<uint8_t> LitEntry(const CObjTriMesh& mesh) { return tooth::LitBytes(mesh); }
// The package's entries: the molar under MolarEntry.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> MolarPackageEntries(Density density = Density::Fast)
{
    return {{MolarEntry, LitEntry(MolarCrown(density))}};
}

// The package in the document's program folder ("SurfData.bin" under the
// program's password), holding only the molar.
inline void WriteMolarPackage(ToolDocument& td, Density density = Density::Fast)
{
    td.app.SetProgramFolder(td.services.env.programFolder);
    WritePackage(td.app.GetProgramFolder() / "SurfData.bin", MolarPackageEntries(density),
                 td.app.m_Settings.GetPasswords().m_strSurfData);
}

}   // namespace orvena::test::telescopic
