/*
 * Supplies two stateless helpers of the class, one cutting the lower-cased extension from a path,
 * the other mirroring a 2D position in place.
 */
#include "scanners/intraoral/CORVAIntraOralFunc.h"

#include <string_view>

#include "document/MeshFileSupport.h"

CORVAIntraOralFunc::CORVAIntraOralFunc() = default;

CORVAIntraOralFunc::~CORVAIntraOralFunc() = default;

std::string CORVAIntraOralFunc::GetLowerExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    return orvena::document::ToLower(std::string_view(path).substr(dot + 1));
}

void CORVAIntraOralFunc::ShiftPosition2D(float& x, float& y)
{
    // Equals -14.8 - x, so 1 becomes -15.8; y likewise becomes -2.93 - y.
    x = 0.6f - (x + 15.4f);
    y = 11.5f - (y + 14.43f);
}
