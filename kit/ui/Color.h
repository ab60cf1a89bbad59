/*
 * A plain colour value whose components are stored as given, without clamping; a default-made one
 * has zero alpha and equals clear().
 */
#pragma once
// Colours as the screens give them: components 0..1, or RGB triples over 255.
namespace kit {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;

    // Alpha is not divided: rgb255(51, 0, 255) gives {0.2, 0, 1, 1}.
    static Color rgb255(double r, double g, double b, double a = 1.0) { return {r / 255, g / 255, b / 255, a}; }
    static Color white(double w = 1.0, double a = 1.0) { return {w, w, w, a}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
};

}  // namespace kit
