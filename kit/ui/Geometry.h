/*
 * Gives layout, drawing and touch code small value types for positions, sizes, margins, rectangles
 * and affine maps. They own nothing and the methods return new values, so they can be copied and
 * chained freely. A rectangle may hold a negative size; its min and max edges sort that out, while
 * its raw origin and size stay as given. Maps act on points, sizes and rectangles, and are chained
 * in an order that matters.
 */
#pragma once
// Points, sizes, rectangles and affine transforms in the screen's point space (y grows down).
#include <algorithm>
#include <cmath>

namespace kit {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    // Comparison is exact and on the raw fields, so two rectangles covering the same area differ
    // when one of them has a negative size.
    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // The min and max edges hold for negative sizes too: origin 10 with width -4 runs from 6 to
    // 10, whereas x() still answers 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // A negative size counts as empty here, though contains() and intersection() work on the area
    // it spans; call standardized() first where that matters.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open, as the platform's: the right and bottom edges are outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Negative amounts grow the rectangle. Nothing is clamped: a width of 10 inset by 6 becomes
    // -2, which isEmpty() reports as empty.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& e) const {
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom};
    }
    Rect intersection(const Rect& o) const;
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    Rect unionWith(const Rect& o) const;
};

// The 2-D affine map (x, y) -> (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    // The defaults are the identity, so a map built with {} leaves points where they are.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform rotation(double radians);
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    bool isIdentity() const;
    // First this, then `next`.
    AffineTransform concat(const AffineTransform& next) const;
    // These three put the new step before the existing map, the reverse of concat():
    // translation(10, 0).scaled(2, 2) takes (1, 0) to (12, 0), not (22, 0).
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform inverted() const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The translation is left out, and the result can be negative: a quarter turn takes 30 by 20
    // to -20 by 30.
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the mapped rectangle.
    Rect applyToRect(const Rect& r) const;
};

}  // namespace kit
