#pragma once
// Template and control ids of "Fit Object" (template 384, CFitObjectDlg, the
// dialog of the min-max fit commands), shared by its Qt-free model and its
// Qt form.
//
// The model carries one Bool field per radio button (checked, enabled), one
// Float field per edit field (value, enabled) and the Int field
// FitObjectKind, which names no control: it tells the form the object kind
// whose captions and rows it shows.

namespace orvena::platform::dlg {

constexpr int FitObjectTemplate = 384;
constexpr int FitObjectKind = 384;

// "Type" radio buttons.
constexpr int FitObjectChebyshev = 1033;
constexpr int FitObjectCircumscribing = 1034;
constexpr int FitObjectInscribing = 1035;
constexpr int FitObjectTangential = 1036;

// Constraint rows: labels, edit fields, and the N, S, F buttons.
constexpr int FitObjectPositionLabel = 1399;
constexpr int FitObjectPositionX = 1403;
constexpr int FitObjectPositionY = 1404;
constexpr int FitObjectPositionZ = 1405;
constexpr int FitObjectPositionN = 1450;
constexpr int FitObjectPositionS = 1453;
constexpr int FitObjectPositionF = 1454;

constexpr int FitObjectDirection1Label = 1401;
constexpr int FitObjectDirection1X = 1406;
constexpr int FitObjectDirection1Y = 1408;
constexpr int FitObjectDirection1Z = 1411;
constexpr int FitObjectDirection1N = 1447;
constexpr int FitObjectDirection1S = 1448;
constexpr int FitObjectDirection1F = 1449;

constexpr int FitObjectDirection2Label = 1417;
constexpr int FitObjectDirection2X = 1420;
constexpr int FitObjectDirection2Y = 1421;
constexpr int FitObjectDirection2Z = 1422;
constexpr int FitObjectDirection2N = 1451;
constexpr int FitObjectDirection2S = 1455;
constexpr int FitObjectDirection2F = 1456;

constexpr int FitObjectRadiusLabel = 1407;
constexpr int FitObjectRadius = 1412;
constexpr int FitObjectRadiusN = 1452;
constexpr int FitObjectRadiusS = 1457;
constexpr int FitObjectRadiusF = 1458;

constexpr int FitObjectAngleLabel = 1409;
constexpr int FitObjectDegreeLabel = 1416;
constexpr int FitObjectAngle = 1415;
constexpr int FitObjectAngleN = 1459;
constexpr int FitObjectAngleS = 1460;
constexpr int FitObjectAngleF = 1461;

constexpr int FitObjectProbeRadius = 1418;

}   // namespace orvena::platform::dlg
