#include "scanners/intraoral/CORVAIntraOralFunc.h"

#include <algorithm>
#include <cctype>

CORVAIntraOralFunc::CORVAIntraOralFunc() = default;

CORVAIntraOralFunc::~CORVAIntraOralFunc() = default;

std::string CORVAIntraOralFunc::GetLowerExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

void CORVAIntraOralFunc::ShiftPosition2D(float& x, float& y)
{
    x = 0.6f - (x + 15.4f);
    y = 11.5f - (y + 14.43f);
}
