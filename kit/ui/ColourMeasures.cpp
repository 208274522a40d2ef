/*
 * Colour arithmetic for theming. WCAG 2.0 luminance and contrast feed ensureContrast, which mixes
 * a colour toward white or black until it reads. The palette-aware helpers textColourFor and
 * onColourFor build on both of these and read the current palette at each call, so their results
 * follow the active theme. srgbToLab converts to CIE L*a*b*, and ciede2000 measures the perceptual
 * difference between two colours.
 */
#include "ColourMeasures.h"
#include "Palette.h"

#include <cmath>

namespace tavoli::theme
{
namespace
{
    // Undoes the sRGB gamma of one 8-bit channel. The caller picks the threshold: 0.03928 for WCAG
    // luminance and 0.04045 for the Lab conversion.
    double linearised (juce::uint8 value, double threshold)
    {
        const auto s = value / 255.0;
        return s <= threshold ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    }

    constexpr double degrees (double radians)   { return radians * 180.0 / juce::MathConstants<double>::pi; }
    constexpr double radians (double degrees)   { return degrees * juce::MathConstants<double>::pi / 180.0; }

    // Gives x to the seventh power with four multiplications.
    double pow7 (double x)
    {
        const auto x2 = x * x;
        return x2 * x2 * x2 * x;
    }

    // Returns a hue in degrees within [0, 360). A neutral colour, where both inputs are zero, gets
    // 0 instead of relying on atan2.
    double hueAngle (double b, double aPrime)
    {
        if (aPrime == 0.0 && b == 0.0)
            return 0.0;

        auto h = degrees (std::atan2 (b, aPrime));
        return h < 0.0 ? h + 360.0 : h;
    }
}

float luminance (juce::Colour c)
{
    const auto r = linearised (c.getRed(), 0.03928);
    const auto g = linearised (c.getGreen(), 0.03928);
    const auto b = linearised (c.getBlue(), 0.03928);
    return (float) (0.2126 * r + 0.7152 * g + 0.0722 * b);
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    // The 0.05 added to each side bounds the ratio: white on black gives 1.05 / 0.05 = 21.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour ensureContrast (juce::Colour fg, juce::Colour bg, float minRatio)
{
    // The 0.015 slack accepts near misses, so with a minRatio of 3.0 a ratio of 2.99 passes.
    const auto target = minRatio - 0.015f;

    if (contrastRatio (fg, bg) >= target)
        return fg;

    const auto white = juce::Colour (0xffffffff), black = juce::Colour (0xff000000);
    // Mixes toward whichever of white or black contrasts more with the background. It keeps the
    // foreground's alpha, so only the colour changes.
    const auto towards = (contrastRatio (white, bg) >= contrastRatio (black, bg) ? white : black)
                             .withAlpha (fg.getFloatAlpha());

    auto result = fg;

    // Mixes in steps of 2.5%, reaching a full mix at i = 40. That last mix is returned even if it
    // still falls short of the target.
    for (int i = 1; i <= 40; ++i)
    {
        if (contrastRatio (result, bg) >= target)
            break;

        result = fg.interpolatedWith (towards, (float) i * 0.025f);
    }

    return result;
}

juce::Colour textColourFor (juce::Colour c)
{
    const auto& p = currentPalette();
    const auto onBase = contrastRatio (c, p.colour (base));
    const auto onSurface = contrastRatio (c, p.colour (surface0));
    // Checks against whichever of base and surface0 the colour contrasts less with.
    return ensureContrast (c, onSurface >= onBase ? p.colour (base) : p.colour (surface0), 4.5f);
}

juce::Colour onColourFor (juce::Colour fill, float minRatio)
{
    const auto& p = currentPalette();
    const auto white = juce::Colour (0xffffffff), black = juce::Colour (0xff000000);

    // In the system family, plain white wins whenever it reaches 3:1 on the fill, ahead of the
    // palette's own colours.
    if (isSystemFamily() && contrastRatio (white, fill) >= 3.0f)
        return white;

    for (auto candidate : { p.colour (base), p.colour (text) })
        if (contrastRatio (candidate, fill) >= minRatio)
            return candidate;

    // When neither base nor text meets the ratio, the lighter of the two is mixed toward white and
    // the darker toward black, in 20% steps up to five each. Whichever ends with more contrast is
    // returned.
    const auto baseIsLighter = luminance (p.colour (base)) > luminance (p.colour (text));
    const auto light = baseIsLighter ? p.colour (base) : p.colour (text);
    const auto dark = light == p.colour (base) ? p.colour (text) : p.colour (base);

    auto lighter = light;
    for (int i = 1; i <= 5 && contrastRatio (lighter, fill) < minRatio; ++i)
        lighter = light.interpolatedWith (white, (float) i * 0.2f);

    auto darker = dark;
    for (int j = 1; j <= 5 && contrastRatio (darker, fill) < minRatio; ++j)
        darker = dark.interpolatedWith (black, (float) j * 0.2f);

    return contrastRatio (lighter, fill) >= contrastRatio (darker, fill) ? lighter : darker;
}

Lab srgbToLab (juce::Colour c)
{
    const auto r = linearised (c.getRed(), 0.04045);
    const auto g = linearised (c.getGreen(), 0.04045);
    const auto b = linearised (c.getBlue(), 0.04045);

    // X and Z are divided by the D65 white point (Y's component is 1), so white maps to L 100 with
    // a and b at 0.
    const auto x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const auto y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const auto z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;

    // Takes the cube root above the CIE threshold and follows a linear segment below it.
    const auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };

    return { 116.0 * f (y) - 16.0, 500.0 * (f (x) - f (y)), 200.0 * (f (y) - f (z)) };
}

double ciede2000 (const Lab& c1, const Lab& c2)
{
    const auto pow25to7 = pow7 (25.0);

    const auto cBar = (std::hypot (c1.a, c1.b) + std::hypot (c2.a, c2.b)) * 0.5;
    // g scales a* up for pairs of low chroma, by as much as 1.5 times when the mean chroma is 0.
    const auto g = 0.5 * (1.0 - std::sqrt (pow7 (cBar) / (pow7 (cBar) + pow25to7)));

    const auto a1 = c1.a * (1.0 + g), a2 = c2.a * (1.0 + g);
    const auto chroma1 = std::hypot (a1, c1.b), chroma2 = std::hypot (a2, c2.b);
    const auto h1 = hueAngle (c1.b, a1), h2 = hueAngle (c2.b, a2);

    const auto deltaL = c2.L - c1.L;
    const auto deltaC = chroma2 - chroma1;

    double deltaHue = 0.0, meanHue = h1 + h2;

    // When either chroma is zero the hue is undefined, so the hue difference stays 0 and the mean
    // hue is the plain sum of the two hues.
    if (chroma1 * chroma2 != 0.0)
    {
        deltaHue = h2 - h1;
        if (deltaHue > 180.0)        deltaHue -= 360.0;
        else if (deltaHue < -180.0)  deltaHue += 360.0;

        // Takes the mean across the short way round the circle. For h1 = 350 and h2 = 10 the gap
        // is 340 and the sum is 360, so the mean is (360 - 360) / 2 = 0.
        if (std::abs (h1 - h2) <= 180.0)   meanHue = (h1 + h2) * 0.5;
        else if (h1 + h2 < 360.0)          meanHue = (h1 + h2 + 360.0) * 0.5;
        else                               meanHue = (h1 + h2 - 360.0) * 0.5;
    }

    const auto deltaH = 2.0 * std::sqrt (chroma1 * chroma2) * std::sin (radians (deltaHue) * 0.5);

    const auto meanL = (c1.L + c2.L) * 0.5;
    const auto meanC = (chroma1 + chroma2) * 0.5;

    const auto t = 1.0 - 0.17 * std::cos (radians (meanHue - 30.0))
                       + 0.24 * std::cos (radians (2.0 * meanHue))
                       + 0.32 * std::cos (radians (3.0 * meanHue + 6.0))
                       - 0.20 * std::cos (radians (4.0 * meanHue - 63.0));

    const auto lOffset = (meanL - 50.0) * (meanL - 50.0);
    const auto sL = 1.0 + 0.015 * lOffset / std::sqrt (20.0 + lOffset);
    const auto sC = 1.0 + 0.045 * meanC;
    const auto sH = 1.0 + 0.015 * meanC * t;

    const auto hueTerm = (meanHue - 275.0) / 25.0;
    const auto rT = -2.0 * std::sqrt (pow7 (meanC) / (pow7 (meanC) + pow25to7))
                        * std::sin (radians (60.0 * std::exp (-hueTerm * hueTerm)));

    const auto l = deltaL / sL, c = deltaC / sC, h = deltaH / sH;
    return std::sqrt (l * l + c * c + h * h + rT * c * h);
}

float ciede2000 (juce::Colour first, juce::Colour second)
{
    return (float) ciede2000 (srgbToLab (first), srgbToLab (second));
}
}
