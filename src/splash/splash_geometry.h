// The arithmetic of the splash window: where it goes on the screen and how large a picture is in
// screen pixels.
#pragma once

#include <cstdint>

namespace vesk {

struct SplashRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    friend bool operator==(const SplashRect&, const SplashRect&) = default;
};

// The picture centred on the whole screen, each division truncated toward zero; a picture larger
// than the screen keeps its size and gets a negative left or top.
constexpr SplashRect splashWindowRect(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t pictureWidth,
                                      std::int32_t pictureHeight) {
    const std::int32_t left = (screenWidth - pictureWidth) / 2;
    const std::int32_t top = (screenHeight - pictureHeight) / 2;
    return {left, top, left + pictureWidth, top + pictureHeight};
}

// number × numerator / denominator rounded to the nearest integer, halves away from zero, with a
// 64-bit intermediate product; -1 for a zero denominator or a result beyond 32 bits. These are the
// system's MulDiv rules, so that both targets size pictures alike.
constexpr std::int32_t mulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t result = (product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor;
    if (result > INT32_MAX || result < -INT32_MAX)
        return -1;
    return static_cast<std::int32_t>(result);
}

// HIMETRIC units (0.01 mm) per inch.
inline constexpr std::int32_t himetricPerInch = 2540;

constexpr std::int32_t himetricToPixels(std::int32_t himetric, std::int32_t pixelsPerInch) {
    return mulDiv(pixelsPerInch, himetric, himetricPerInch);
}

constexpr std::int32_t pixelsToHimetric(std::int32_t pixels, std::int32_t pixelsPerInch) {
    return mulDiv(himetricPerInch, pixels, pixelsPerInch);
}

} // namespace vesk
