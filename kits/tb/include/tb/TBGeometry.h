/*
 * Integer points and rectangles for placing and clipping boxes. A rectangle is a corner plus a
 * size, and its right and bottom edges lie just outside it. The operations return new values and
 * leave their operands alone, so calls can be chained. Sizes may go negative on the way, which the
 * emptiness tests account for.
 */
#pragma once
#include <algorithm>

namespace tb {

class TBPoint {
public:
    int x = 0, y = 0;
    TBPoint() = default;
    TBPoint(int x_, int y_) : x(x_), y(y_) {}
    bool operator==(const TBPoint& o) const { return x == o.x && y == o.y; }
};

class TBRect {
public:
    int x = 0, y = 0, w = 0, h = 0;
    TBRect() = default;
    TBRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}

    bool IsEmpty() const { return w <= 0 || h <= 0; }
    bool IsInsideOut() const { return w < 0 || h < 0; }
    bool Equals(const TBRect& r) const { return r.x == x && r.y == y && r.w == w && r.h == h; }
    bool operator==(const TBRect& r) const { return Equals(r); }
    bool operator!=(const TBRect& r) const { return !Equals(r); }

    // Nothing is clamped: a width of 10 shrunk by 6 on both sides becomes -2, which IsInsideOut
    // reports.
    TBRect Shrink(int left, int top, int right, int bottom) const {
        return TBRect(x + left, y + top, w - (left + right), h - (top + bottom));
    }
    TBRect Expand(int left, int top, int right, int bottom) const { return Shrink(-left, -top, -right, -bottom); }
    TBRect Shrink(int tx, int ty) const { return TBRect(x + tx, y + ty, w - tx * 2, h - ty * 2); }
    TBRect Expand(int tx, int ty) const { return Shrink(-tx, -ty); }
    TBRect Offset(int dx, int dy) const { return TBRect(x + dx, y + dy, w, h); }
    TBRect MoveIn(const TBRect& bounding) const;
    // The position is relative to bounding's corner, as its x and y are not added.
    TBRect CenterIn(const TBRect& bounding) const {
        return TBRect((bounding.w - w) / 2, (bounding.h - h) / 2, w, h);
    }
    bool Intersects(const TBRect& r) const {
        return !(IsEmpty() || r.IsEmpty()) && x < r.x + r.w && x + w > r.x && y < r.y + r.h && y + h > r.y;
    }
    bool Contains(const TBPoint& p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    TBRect Union(const TBRect& r) const;
    TBRect Clip(const TBRect& clip) const;
};

inline TBRect TBRect::MoveIn(const TBRect& b) const {
    // The outer max wins, so a rectangle wider than b lines up with its left edge. With b spanning
    // 0 to 100, x 95 and w 20 give 80.
    int nx = std::max(b.x, std::min(x, b.x + b.w - w));
    int ny = std::max(b.y, std::min(y, b.y + b.h - h));
    return TBRect(nx, ny, w, h);
}

inline TBRect TBRect::Union(const TBRect& r) const {
    // An empty rectangle's position must not stretch the result.
    if (IsEmpty()) return r;
    if (r.IsEmpty()) return *this;
    int minx = std::min(x, r.x), miny = std::min(y, r.y);
    int maxx = std::max(x + w, r.x + r.w), maxy = std::max(y + h, r.y + r.h);
    return TBRect(minx, miny, maxx - minx, maxy - miny);
}

inline TBRect TBRect::Clip(const TBRect& c) const {
    int x1 = std::max(x, c.x), y1 = std::max(y, c.y);
    int x2 = std::min(x + w, c.x + c.w), y2 = std::min(y + h, c.y + c.h);
    // Without overlap the size is held at zero rather than negative.
    return TBRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
}

}  // namespace tb
