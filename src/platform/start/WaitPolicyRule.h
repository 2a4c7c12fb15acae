#pragma once

// The rule by which every executable of the project chooses how its idle
// OpenMP threads wait between parallel regions (see WaitPolicy.cpp).

namespace orvena::platform {

// The spin count the start-up adds on a quiet machine: the runtime's idle
// threads poll for about half a millisecond before they sleep, so that a
// region that follows soon after another finds them awake.
inline constexpr char kQuietSpinCount[] = "20000";

// A machine is quiet when its load average over the last minute lies below a
// quarter of the processors this process may run on: then the spinning
// threads take no processor another program waits for. On a busier machine
// the threads sleep at once.
constexpr bool SpinsBetweenRegions(double loadAverage, int processors)
{
    return processors > 1 && loadAverage >= 0.0 && loadAverage * 4.0 < processors;
}

// The one-minute load average at the start of the text of /proc/loadavg
// ("0.52 0.58 0.59 ..."), or -1 when the text does not start with a number.
constexpr double ParseLoadAverage(const char* text, int length)
{
    double value = 0.0, scale = 0.0;
    bool digits = false;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0.0)
                value = value * 10.0 + (c - '0');
            else {
                value += (c - '0') * scale;
                scale *= 0.1;
            }
        } else if (c == '.' && scale == 0.0 && digits) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return digits ? value : -1.0;
}

}   // namespace orvena::platform
