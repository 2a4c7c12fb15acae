/*
 * Stores a parameter dialog as an ordered list of typed fields and finds them again by control id.
 * The typed adders pass through Add, which refuses a repeated id, and the getters and setters
 * reach a field through Field, which throws on an unknown one. Float and Int values share one
 * double, so the range check and the whole-number conversion work on the same member.
 */
#include "platform/DialogModel.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace orvena::platform {

// The reference points into a vector, so the next Add may invalidate it; finish adjusting a field
// before adding another.
DialogField& DialogModel::Add(DialogField field)
{
    // Find returns the first match, so a second field with the same id could never be reached by
    // id.
    if (Find(field.controlId))
        throw std::invalid_argument("DialogModel: control id " + std::to_string(field.controlId) + " added twice");
    m_fields.push_back(std::move(field));
    return m_fields.back();
}

DialogField& DialogModel::AddFloat(int controlId, std::string label, double value)
{
    DialogField f;
    f.controlId = controlId;
    f.kind = FieldKind::Float;
    f.label = std::move(label);
    f.number = value;
    return Add(std::move(f));
}

DialogField& DialogModel::AddFloat(int controlId, std::string label, double value, double minimum, double maximum)
{
    // The unranged overload has already stored the field, so the bounds are set in place. The
    // preset is not checked against them here; FirstOutOfRange does that.
    DialogField& f = AddFloat(controlId, std::move(label), value);
    f.hasRange = true;
    f.minimum = minimum;
    f.maximum = maximum;
    return f;
}

DialogField& DialogModel::AddInt(int controlId, std::string label, int value)
{
    DialogField f;
    f.controlId = controlId;
    f.kind = FieldKind::Int;
    f.label = std::move(label);
    f.number = value;
    return Add(std::move(f));
}

DialogField& DialogModel::AddInt(int controlId, std::string label, int value, int minimum, int maximum)
{
    DialogField& f = AddInt(controlId, std::move(label), value);
    f.hasRange = true;
    f.minimum = minimum;
    f.maximum = maximum;
    return f;
}

DialogField& DialogModel::AddWhole(int controlId, std::string label, uint32_t value)
{
    // Clamp before the cast, since a larger uint32_t does not fit an int: 3000000000 becomes
    // 2147483647.
    const int shown = static_cast<int>(std::min<uint32_t>(value, INT_MAX));
    return AddInt(controlId, std::move(label), shown, 0, INT_MAX);
}

uint32_t DialogModel::GetWhole(int controlId) const
{
    const double v = GetFloat(controlId);
    // Zero, negative and NaN entries fail the comparison and give 0. The cap keeps the cast in
    // range, and the fraction is dropped, so 2.9 gives 2.
    return v > 0.0 ? static_cast<uint32_t>(std::min(v, static_cast<double>(INT_MAX))) : 0u;
}

DialogField& DialogModel::AddBool(int controlId, std::string label, bool value)
{
    DialogField f;
    f.controlId = controlId;
    f.kind = FieldKind::Bool;
    f.label = std::move(label);
    f.flag = value;
    return Add(std::move(f));
}

DialogField& DialogModel::AddChoice(int controlId, std::string label, std::vector<std::string> choices, int selected)
{
    DialogField f;
    f.controlId = controlId;
    f.kind = FieldKind::Choice;
    f.label = std::move(label);
    f.choices = std::move(choices);
    f.choice = selected;
    return Add(std::move(f));
}

DialogField& DialogModel::AddText(int controlId, std::string label, std::string value)
{
    DialogField f;
    f.controlId = controlId;
    f.kind = FieldKind::Text;
    f.label = std::move(label);
    f.text = std::move(value);
    return Add(std::move(f));
}

DialogField* DialogModel::Find(int controlId)
{
    for (auto& f : m_fields)
        if (f.controlId == controlId)
            return &f;
    return nullptr;
}

const DialogField* DialogModel::Find(int controlId) const
{
    for (const auto& f : m_fields)
        if (f.controlId == controlId)
            return &f;
    return nullptr;
}

DialogField& DialogModel::Field(int controlId)
{
    if (DialogField* f = Find(controlId))
        return *f;
    // Throwing instead of returning null lets the inline accessors use the result without a check.
    throw std::out_of_range("DialogModel: no control " + std::to_string(controlId));
}

const DialogField& DialogModel::Field(int controlId) const
{
    if (const DialogField* f = Find(controlId))
        return *f;
    throw std::out_of_range("DialogModel: no control " + std::to_string(controlId));
}

const DialogField* DialogModel::FirstOutOfRange() const
{
    for (const auto& f : m_fields) {
        // A disabled field is passed over, because the user could not correct it and the dialog
        // would never close.
        if (!f.hasRange || !f.enabled)
            continue;
        // Both bounds are allowed values: with 0 to 180, 180 passes and 180.5 is reported.
        if ((f.kind == FieldKind::Float || f.kind == FieldKind::Int) && (f.number < f.minimum || f.number > f.maximum))
            return &f;
    }
    return nullptr;
}

}   // namespace orvena::platform
