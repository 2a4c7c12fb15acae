#pragma once
// Reading and writing the number fields of the transform tools.

#include <cmath>
#include <string>

#include "core/NumericLocale.h"
#include "objects/document/CToolWindow.h"

namespace orvena::document::tools {

// The field's number as "%f" reads it; false for a text that holds none, and
// for "nan" and "inf", which no transform can use.
inline bool ReadNumberField(const CToolWindow& window, int id, float& value)
{
    float v = 0.0f;
    if (!NumericLocale::ParseFloat(window.GetItemText(id), v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A value as the dialog's data exchange shows it ("0", "1.5").
inline std::string ExchangeText(float value) { return NumericLocale::Format("%g", static_cast<double>(value)); }

}   // namespace orvena::document::tools
