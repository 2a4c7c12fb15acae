#pragma once
// A parameter dialog described without any widget: the template id names the
// dialog, each field is keyed by its control id. Commands fill a model, hand it
// to IUi::RunDialog and read the values back after OK. The Qt side binds its
// controls to the fields by control id; tests answer with scripted values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvena::platform {

// The data exchange's refusal of a field whose text is not a number (shown by
// the dialogs and by the tools that read their own fields).
constexpr const char* NotNumericMessage = "Please enter only numeric values!";
// Its refusal of a number outside the field's range (the bounds with three
// decimals).
constexpr const char* RangeMessageFormat = "Please enter a number between %.3f and %.3f";

enum class FieldKind { Float, Int, Bool, Choice, Text };

struct DialogField {
    int controlId = 0;
    FieldKind kind = FieldKind::Float;
    std::string label;
    double number = 0.0;   // Float and Int values
    bool flag = false;     // Bool value
    int choice = 0;        // index into choices
    std::vector<std::string> choices;
    std::string text;   // Text value
    bool enabled = true;
    bool hasRange = false;
    double minimum = 0.0;
    double maximum = 0.0;
    // Called by the dialog when the user changes the field while it is open
    // (dialogs that act live, such as the point size).
    std::function<void(const DialogField&)> onChange;
};

class DialogModel {
public:
    DialogModel() = default;
    DialogModel(int templateId, std::string title) : m_templateId(templateId), m_title(std::move(title)) {}

    int TemplateId() const { return m_templateId; }
    const std::string& Title() const { return m_title; }

    DialogField& AddFloat(int controlId, std::string label, double value);
    DialogField& AddFloat(int controlId, std::string label, double value, double minimum, double maximum);
    DialogField& AddInt(int controlId, std::string label, int value);
    DialogField& AddInt(int controlId, std::string label, int value, int minimum, int maximum);
    // A whole number 0 .. INT_MAX (larger values are shown as INT_MAX).
    DialogField& AddWhole(int controlId, std::string label, uint32_t value);
    DialogField& AddBool(int controlId, std::string label, bool value);
    DialogField& AddChoice(int controlId, std::string label, std::vector<std::string> choices, int selected);
    DialogField& AddText(int controlId, std::string label, std::string value);

    bool Has(int controlId) const { return Find(controlId) != nullptr; }
    DialogField* Find(int controlId);
    const DialogField* Find(int controlId) const;
    // Accessors throw std::out_of_range for an unknown control id: a command
    // asking for a control that it never added is a programming error.
    DialogField& Field(int controlId);
    const DialogField& Field(int controlId) const;

    double GetFloat(int controlId) const { return Field(controlId).number; }
    int GetInt(int controlId) const { return static_cast<int>(Field(controlId).number); }
    // The field as a whole number: 0 for a negative entry, at most INT_MAX.
    uint32_t GetWhole(int controlId) const;
    bool GetBool(int controlId) const { return Field(controlId).flag; }
    int GetChoice(int controlId) const { return Field(controlId).choice; }
    const std::string& GetText(int controlId) const { return Field(controlId).text; }

    void SetFloat(int controlId, double value) { Field(controlId).number = value; }
    void SetInt(int controlId, int value) { Field(controlId).number = value; }
    void SetBool(int controlId, bool value) { Field(controlId).flag = value; }
    void SetChoice(int controlId, int index) { Field(controlId).choice = index; }
    void SetText(int controlId, std::string value) { Field(controlId).text = std::move(value); }

    // The first field whose value lies outside its range, if any; the dialog
    // keeps itself open on such a field with the range message.
    const DialogField* FirstOutOfRange() const;

    std::vector<DialogField>& Fields() { return m_fields; }
    const std::vector<DialogField>& Fields() const { return m_fields; }

private:
    DialogField& Add(DialogField field);

    int m_templateId = 0;
    std::string m_title;
    std::vector<DialogField> m_fields;
};

}   // namespace orvena::platform
