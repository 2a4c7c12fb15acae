/*
 * Imports a milling job from a text file chosen in a dialog and hands it to a registered player.
 * ImportCAMFile picks the path, ImportFile creates the object that suits the file extension, and
 * ReadFile works through the lines by their two-letter keywords. A ReaderState carries tool, feed,
 * side and position from one line to the next, so the order of lines matters. Points gather in
 * sections, passed to the object at side changes and at the end; the object's own fields are
 * filled last, before InitSimulation.
 */
#include "cam/CORVACAMSimulation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cam/CAMTexts.h"
#include "cam/CCAMObj3AxMilling.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"

namespace {

CORVACAMSimulation::PlayerStarter g_playerStarter = nullptr;

constexpr float CoordinateUnit = 0.01f;   // mm per file unit
constexpr float AngleUnit = 0.018f;       // degrees per file unit
constexpr uint32_t PathColour = 0xD0D0C0u;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads up to `count` comma-separated integers the way "%d,%d,..." would,
// each as a 64-bit value (a number beyond 64 bits counts as out of range:
// saturated). Returns how many were read.
int ParseIntegers(const std::string& text, int count, int64_t* values)
{
    const char* p = text.c_str();
    int read = 0;
    while (read < count) {
        // From the second number on a comma is required, with blanks or tabs allowed before it.
        // With a count of 3, "100, -250,30" gives all three, while "100;5" stops after the first
        // and returns 1.
        if (read > 0) {
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p != ',')
                break;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        values[read++] = static_cast<int64_t>(v);
        p = end;
    }
    return read;
}

// Move values are stored as int16_t, so this range keeps the cast exact. At 0.01 mm per unit it
// reaches from -327.68 to 327.67 mm.
bool InMoveRange(int64_t v) { return v >= -32768 && v <= 32767; }

bool ParseFloatValue(const std::string& text, float& value) { return std::sscanf(text.c_str(), "%f", &value) == 1; }

struct ReaderState {
    float radii[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CORVACAMStock stock;
    bool relative = false;
    int64_t speed = 500;
    int64_t feed = 12;
    // Remains 0 until the first SV or VS line, although speed and feed have starting values.
    float feedRatio = 0.0f;
    float radius = 0.0f;
    int64_t tool = 0;
    int64_t side = 0;
    int32_t points = 0;
    // The last move line's values (mm, degrees) and, in relative mode, the
    // running programmed position; the tool radius enters z only when a
    // point is made, so a relative path does not climb by it line by line.
    float last[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float running[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void UpdateFeedRatio()
    {
        // A speed of 0 ("SV" below 1) would make the ratio infinite.
        feedRatio = speed != 0 ? static_cast<float>(feed) / static_cast<float>(speed) : 0.0f;
    }
};

}   // namespace

void CORVACAMSimulation::SetPlayerStarter(PlayerStarter starter) { g_playerStarter = starter; }

// Takes one "key = value" text; an unknown key or a missing equals sign is ignored without a
// message. " SP2_D = 6.0" reaches the SP branch and sets radii[1] to 3, half the diameter. When
// the number can't be read, the old value stays.
void CORVACAMSimulation::ParseToolDefinition(const std::string& text, float radii[4], CORVACAMStock& stock)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return;
    const std::string key = Upper(Trim(text.substr(0, equals)));
    std::string value = text.substr(equals + 1);
    bool known = true;
    if (key == "TYPE") {
        const std::string type = Upper(Trim(value));
        if (type.compare(0, 16, "CYLINDER STADIUM") == 0 && type.size() >= 16) {
            stock.type = CORVACAMStock::Cylinder;
            value = type.substr(0, 16);
        } else if (type.compare(0, 12, "FLAT STADIUM") == 0 && type.size() >= 12) {
            stock.type = CORVACAMStock::Disc;
            value = type.substr(0, 12);
        } else {
            known = false;
        }
    } else if (key == "HEIGHT" || key == "LENGTH" || key == "WIDE" || key == "SHARP_1") {
        float v = 0.0f;
        if (ParseFloatValue(value, v))
            (key == "HEIGHT"   ? stock.height
             : key == "LENGTH" ? stock.length
             : key == "WIDE"   ? stock.wide
                               : stock.sharp1) = v;
    } else if (key.size() == 5 && key.compare(0, 2, "SP") == 0 && key[2] >= '1' && key[2] <= '4' &&
               key.compare(3, 2, "_D") == 0) {
        float v = 0.0f;
        if (ParseFloatValue(value, v))
            radii[key[2] - '1'] = v * 0.5f;
    } else {
        known = false;
    }
    if (known && m_pMonitor)
        m_pMonitor->Log(key + " = " + value + "\n");
}

int CORVACAMSimulation::Read3AxisFile(const std::string& fileTitle, CCAMObj3AxMilling* object)
{
    return ReadFile(fileTitle, object, 3);
}

int CORVACAMSimulation::Read4AxisFile(const std::string& fileTitle, CCAMObj3AxMilling* object)
{
    return ReadFile(fileTitle, object, 4);
}

// Reads the file named in the object's m_strFilePath and returns 0, or -1 when it can't be opened,
// holds a bad line or InitSimulation reports a negative value. `axes` is 3 or 4 and sets the move
// letter and the number of integers per move.
int CORVACAMSimulation::ReadFile(const std::string& fileTitle, CCAMObj3AxMilling* object, int axes)
{
    if (!object)
        return -1;
    std::ifstream file(object->m_strFilePath);
    if (!file)
        return -1;
    orvena::platform::IStatus& status = orvena::platform::Status();
    status.SetText(0, "Loading...");
    auto wait = std::make_unique<orvena::platform::WaitCursor>();
    // Only the 3-axis reader is timed. -1 also stands for a missing monitor, so the later tests of
    // stopwatch protect the m_pMonitor calls too.
    const int stopwatch = axes == 3 && m_pMonitor ? m_pMonitor->StartTimer() : -1;

    ReaderState state;
    auto section = std::make_unique<CObjPtCloud>();
    std::vector<int32_t> toolChanges, toolNumbers, sideChanges;
    std::vector<int16_t> records;
    const char moveLetter = axes == 3 ? 'Z' : 'K';

    // Sections handed over before the failure stay in the object and its other fields are not
    // filled, so the caller has to discard it, as ImportFile does.
    const auto fail = [&]() {
        file.close();
        status.SetText(0, "Ready");
        wait.reset();
        if (stopwatch >= 0)
            m_pMonitor->StopTimer(stopwatch, "Reading file " + fileTitle + " failed");
        return -1;
    };

    std::string line;
    while (std::getline(file, line)) {
        // getline leaves the carriage return of a CR LF file in the line.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() < 2)
            continue;
        const std::string keyword = Upper(line.substr(0, 2));
        const std::string argument = line.substr(2);
        int64_t n = 0;
        if (keyword == "RM") {
            ParseToolDefinition(argument, state.radii, state.stock);
        } else if (keyword == "PA") {
            state.relative = false;
        } else if (keyword == "PR") {
            state.relative = true;
            // Relative moves continue from the last move line's values, or from 0 when there was
            // none.
            std::copy(state.last, state.last + 4, state.running);
        } else if (keyword == "DI") {
            // The line's integer is not used: the radius of tools 3 and 4 is
            // taken from the table again.
            if (state.tool == 3 || state.tool == 4)
                state.radius = state.radii[state.tool - 1];
        } else if (keyword == "SV" || keyword == "VS" || keyword == "SP" || keyword == "MF") {
            // Without its integer the line has no defined effect.
            if (ParseIntegers(argument, 1, &n) != 1)
                continue;
            // Beyond 32 bits the products below would overflow.
            if (n < INT32_MIN || n > INT32_MAX)
                return fail();
            if (keyword == "SV") {
                // Whole-number arithmetic: "SV300" gives 500 and "VS48" gives 12, a feed ratio of
                // 0.024.
                state.speed = (n * 100) / 60;
                state.UpdateFeedRatio();
            } else if (keyword == "VS") {
                state.feed = n / 4;
                state.UpdateFeedRatio();
            } else if (keyword == "SP") {
                state.tool = n;
                // Other numbers keep the radius in force. Tool 0 changes state.tool but is not
                // recorded as a tool change.
                if (n >= 1 && n <= 4)
                    state.radius = state.radii[n - 1];
                if (n != 0) {
                    toolChanges.push_back(state.points);
                    toolNumbers.push_back(static_cast<int32_t>(n));
                }
            } else if (n != state.side && section->GetNumPoints() >= 2) {
                // Tagged before state.side changes, because the points collected so far belong to
                // the side being left. release hands the section to the object.
                section->SetObjectTag(static_cast<int32_t>(state.side));
                object->AddPathSection(section.release());
                section = std::make_unique<CObjPtCloud>();
                state.side = n;
                if (state.points > 0)
                    sideChanges.push_back(state.points);
            }
        } else if (keyword[0] == moveLetter && (keyword[1] == 'P' || keyword[1] == 'M')) {
            int64_t v[4] = {0, 0, 0, 0};
            // A line without all its integers has no defined position.
            if (ParseIntegers(argument, axes, v) != axes)
                return fail();
            // All values are checked before any is stored, so records never holds part of a move.
            for (int k = 0; k < axes; ++k)
                if (!InMoveRange(v[k]))
                    return fail();
            const int16_t kind = keyword[1] == 'M' ? 1 : 0;
            records.push_back(kind);
            for (int k = 0; k < axes; ++k)
                records.push_back(static_cast<int16_t>(v[k]));
            const float values[4] = {static_cast<float>(v[0]) * CoordinateUnit,
                                     static_cast<float>(v[1]) * CoordinateUnit,
                                     static_cast<float>(v[2]) * CoordinateUnit,
                                     axes == 4 ? static_cast<float>(v[3]) * AngleUnit : 0.0f};
            std::copy(values, values + 4, state.last);
            float position[4];
            if (state.relative) {
                // After an absolute move to 1.00, 2.00, 0.50, the relative line "ZM10,0,-5" adds
                // 0.10, 0 and -0.05 and gives 1.10, 2.00, 0.45.
                for (int k = 0; k < 4; ++k)
                    state.running[k] += values[k];
                std::copy(state.running, state.running + 4, position);
            } else {
                std::copy(values, values + 4, position);
            }
            CORVAPt point;
            point.x = position[0];
            point.y = position[1];
            point.z = position[2] + state.radius;
            // nx, ny and nz carry path data here: the tool radius, the feed ratio and the fourth
            // axis in degrees.
            point.nx = state.radius;
            point.ny = state.feedRatio;
            point.nz = position[3];
            point.colour = PathColour;
            point.tag = kind;
            section->AddPoint(point);
            if (state.points == INT32_MAX)
                return fail();
            ++state.points;
        }
    }
    // bad means a read error; the normal end of the file sets only eof and fail.
    if (file.bad())
        return fail();
    file.close();
    if (stopwatch >= 0)
        m_pMonitor->StopTimer(stopwatch, "Reading file " + fileTitle);
    // The last section has no MF line after it to close it; here a single point is enough.
    if (section->GetNumPoints() >= 1) {
        section->SetObjectTag(static_cast<int32_t>(state.side));
        object->AddPathSection(section.release());
    }
    status.SetText(0, "Ready");
    wait.reset();
    object->m_strName = fileTitle;
    object->m_Stock = state.stock;
    object->m_vToolChangePoints = std::move(toolChanges);
    object->m_vToolNumbers = std::move(toolNumbers);
    object->m_vSideChangePoints = std::move(sideChanges);
    object->m_vMoveRecords = std::move(records);
    // The object's fields are filled by now. A negative result becomes -1, and ImportFile then
    // treats the import as failed.
    return object->InitSimulation() >= 0 ? 0 : -1;
}

// Returns an object the caller owns, or null. An extension other than fer or fet, compared in
// lower case, gives null silently, while a failed read also shows a message.
CCAMObj3AxMilling* CORVACAMSimulation::ImportFile(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string extension = [&] {
        std::string e = file.extension().string();
        if (!e.empty() && e[0] == '.')
            e.erase(0, 1);
        for (char& c : e)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return e;
    }();
    std::unique_ptr<CCAMObj3AxMilling> object;
    if (extension == "fer")
        object = std::make_unique<CCAMObj3AxMilling>();
    else if (extension == "fet")
        object = std::make_unique<CCAMObj4AxMilling>();
    else
        return nullptr;
    // ReadFile opens the file through this field, so it has to be set first.
    object->m_strFilePath = path;
    const std::string title = file.stem().string();
    const int read = extension == "fer" ? Read3AxisFile(title, object.get()) : Read4AxisFile(title, object.get());
    if (read != 0) {
        object.reset();
        orvena::platform::Ui().Message(orvena::cam::CamText(orvena::cam::IDS_CAM_IMPORT_FAILED, "Import failed!"));
        return nullptr;
    }
    return object.release();
}

void CORVACAMSimulation::ImportCAMFile()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Import CAM-File";
    request.filters = {{"CAM Files (*.fer;*.fet)", "*.fer;*.fet"}, {"All Files (*.*)", "*.*"}};
    request.pathMustExist = true;
    // Without an application the request gets no starting folder and the chosen one is not
    // remembered.
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (app && !app->m_Settings.m_strImportPath.empty())
        request.folder = app->m_Settings.m_strImportPath;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    const std::filesystem::path& path = chosen.front();
    if (app)
        app->m_Settings.m_strImportPath = path.parent_path().string();
    CCAMObj3AxMilling* object = ImportFile(path.string());
    if (!object)
        return;
    // The starter receives the object; without one it is deleted here, as nothing else holds it.
    if (g_playerStarter)
        g_playerStarter(object);
    else
        delete object;
}
