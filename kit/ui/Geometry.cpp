/*
 * Computes overlaps and unions of rectangles, and builds, chains, inverts and applies affine maps.
 * Each result is a new value, and nothing is shared between calls. Rectangles come back with sizes
 * that are not negative, as they are rebuilt from their lowest and highest edges.
 */
#include "kit/ui/Geometry.h"

namespace kit {

Rect Rect::intersection(const Rect& o) const {
    Rect a = standardized(), b = o.standardized();
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Rectangles that merely touch give the zero rectangle: spans 0 to 10 and 10 to 20 make x0 =
    // x1 = 10.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& o) const {
    if (isEmpty()) return o.standardized();
    if (o.isEmpty()) return standardized();
    double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

static double snap(double v) {
    // Rotations by quarter turns give exact zeros and ones, so frames stay whole numbers.
    double r = std::round(v);
    // The cosine of a quarter turn comes out near 6e-17 and becomes 0; 0.5 stays as it is.
    return std::fabs(v - r) < 1e-12 ? r : v;
}

AffineTransform AffineTransform::rotation(double radians) {
    double c = snap(std::cos(radians)), s = snap(std::sin(radians));
    return {c, s, -s, c, 0, 0};
}

bool AffineTransform::isIdentity() const { return *this == AffineTransform{}; }

AffineTransform AffineTransform::concat(const AffineTransform& n) const {
    return {a * n.a + b * n.c,        a * n.b + b * n.d,        c * n.a + d * n.c,
            c * n.b + d * n.d,        tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    // A map that flattens the plane has no inverse and comes back unchanged, which also keeps the
    // divisions below from a near-zero determinant.
    if (std::fabs(det) < 1e-12) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    // A turn can make any corner the outermost: a quarter turn takes (0, 0, 30, 20) to (-20, 0,
    // 20, 30).
    Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                  apply({r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace kit
