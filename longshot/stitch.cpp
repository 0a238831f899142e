#include "longshot/stitch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// A shift is only trusted with this many rows in common and this many matching segments that show
// something (not one flat colour).
constexpr int MinOverlapRows = 8;
constexpr int MinEvidence = 8;
// Share of differing segments a right shift may still have: a caret, a moving scroll-bar thumb, a
// small animation. A segment column agrees with a shift below the larger share.
constexpr double MismatchTolerance = 0.02;
constexpr double ColumnTolerance = 0.04;
// Shifts whose differing share is this close to the best count as tied; the smallest one wins.
constexpr double TieMargin = 0.001;
// A segment seen more often than this in the previous frame (rules, grid lines) casts no vote.
constexpr int MaxVotingRepeats = 3;
constexpr int MaxCandidates = 16;

// Each row is cut into segments, hashed separately, so that a change in one part of the width (a
// scroll bar, a cursor) spoils only that part of the row.
struct Signature {
    QImage image;
    int width = 0;
    int height = 0;
    int segments = 0;
    std::vector<quint64> hash; // height * segments
    std::vector<uchar> plain;  // the segment is one colour
    bool valid() const { return !image.isNull(); }
};

QImage as32Bit(const QImage &frame)
{
    if (frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32) return frame;
    return frame.convertToFormat(QImage::Format_ARGB32);
}

// Segments of about 64 px; the last 24 px form a segment of their own, where a scroll bar usually is.
constexpr int EdgeWidth = 24;
int segmentCount(int width)
{
    if (width < 128) return 1;
    return 1 + qBound(1, (width - EdgeWidth) / 64, 31);
}

int segmentStart(int c, int segments, int width)
{
    if (segments == 1) return c * width;
    if (c == segments) return width;
    const int body = width - EdgeWidth;
    return c == segments - 1 ? body : c * body / (segments - 1);
}

inline quint64 finalMix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

inline quint64 rotl(quint64 v, int r)
{
    return (v << r) | (v >> (64 - r));
}

// Hash of pixels [x0, x1) with alpha ignored, and whether they are all one colour.
void hashSegment(const quint32 *px, int x0, int x1, quint64 *hash, uchar *plain)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    constexpr quint32 M = 0x00ffffffu;
    const quint32 first = px[x0] & M;
    quint64 a = 1, b = 2, c = 3, d = 4;
    quint32 diff = 0;
    int x = x0;
    // Four independent chains keep the multiplier busy.
    for (; x + 4 <= x1; x += 4) {
        const quint32 p0 = px[x] & M, p1 = px[x + 1] & M, p2 = px[x + 2] & M, p3 = px[x + 3] & M;
        a = (a ^ p0) * K;
        b = (b ^ p1) * K;
        c = (c ^ p2) * K;
        d = (d ^ p3) * K;
        diff |= (p0 ^ first) | (p1 ^ first) | (p2 ^ first) | (p3 ^ first);
    }
    for (; x < x1; ++x) {
        const quint32 p = px[x] & M;
        a = (a ^ p) * K;
        diff |= p ^ first;
    }
    *hash = finalMix(a ^ rotl(b, 16) ^ rotl(c, 32) ^ rotl(d, 48) ^ quint64(x1 - x0));
    *plain = diff == 0;
}

Signature signature(const QImage &frame)
{
    Signature s;
    s.image = as32Bit(frame);
    s.width = s.image.width();
    s.height = s.image.height();
    s.segments = segmentCount(s.width);
    const int n = s.segments;
    s.hash.resize(size_t(s.height) * n);
    s.plain.resize(size_t(s.height) * n);
    for (int y = 0; y < s.height; ++y) {
        const auto *px = reinterpret_cast<const quint32 *>(s.image.constScanLine(y));
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(y) * n + c;
            hashSegment(px, segmentStart(c, n, s.width), segmentStart(c + 1, n, s.width), &s.hash[i],
                        &s.plain[i]);
        }
    }
    return s;
}

// The segments that take part in matching: all but the right edge, where a scroll bar's thumb moves
// against the page (and which is not evidence of anything).
int matchedSegments(const Signature &s)
{
    return s.segments > 1 ? s.segments - 1 : 1;
}

// How the rows of two frames agree at one shift, per segment column.
struct Comparison {
    int shift = 0;
    int overlapRows = 0;
    std::vector<int> mismatches; // per column
    std::vector<int> evidence;   // per column: equal segments that are not one flat colour

    bool agrees(int c) const { return mismatches[size_t(c)] <= ColumnTolerance * overlapRows; }
};

// Row y of b shows row y + shift of a, for the rows of the band [t0, t1) that both hold.
Comparison compare(const Signature &a, const Signature &b, int t0, int t1, int shift)
{
    const int n = a.segments, m = matchedSegments(a);
    Comparison r;
    r.shift = shift;
    r.mismatches.assign(size_t(n), 0);
    r.evidence.assign(size_t(n), 0);
    const int from = qMax(t0, t0 - shift), to = qMin(t1, t1 - shift);
    if (to <= from) return r;
    r.overlapRows = to - from;
    const int allowed = int(ColumnTolerance * r.overlapRows);
    for (int y = from; y < to; ++y) {
        const quint64 *ha = &a.hash[size_t(y + shift) * n];
        const uchar *pa = &a.plain[size_t(y + shift) * n];
        const quint64 *hb = &b.hash[size_t(y) * n];
        for (int c = 0; c < m; ++c) {
            if (ha[c] == hb[c])
                r.evidence[size_t(c)] += !pa[c];
            else
                ++r.mismatches[size_t(c)];
        }
        // Give up early once most of the width disagrees.
        if ((y - from) % 16 == 15) {
            int failing = 0;
            for (int c = 0; c < m; ++c)
                failing += r.mismatches[size_t(c)] > allowed;
            if (failing * 2 > m) {
                r.overlapRows = 0;
                return r;
            }
        }
    }
    return r;
}

// Enough rows in common, at least three quarters of the width (by segments) moving with the page,
// and something other than flat colour matched there.
bool plausible(const Comparison &c, const Signature &s)
{
    if (c.overlapRows < MinOverlapRows) return false;
    const int n = matchedSegments(s);
    int agreeing = 0, evidence = 0;
    for (int i = 0; i < n; ++i) {
        if (!c.agrees(i)) continue;
        agreeing += segmentStart(i + 1, s.segments, s.width) - segmentStart(i, s.segments, s.width);
        evidence += c.evidence[size_t(i)];
    }
    return agreeing * 4 >= segmentStart(n, s.segments, s.width) * 3 && evidence >= MinEvidence;
}

// Shifts suggested by segments that occur only a few times in a and also in b.
std::vector<int> votedShifts(const Signature &a, const Signature &b, int t0, int t1)
{
    const int n = a.segments, m = matchedSegments(a), h = t1 - t0;
    struct Entry {
        quint64 key;
        int row;
        bool operator<(const Entry &o) const { return key < o.key; }
    };
    auto keyOf = [](quint64 hash, int c) { return hash ^ (quint64(c + 1) * 0x9E3779B97F4A7C15ULL); };
    std::vector<Entry> index;
    index.reserve(size_t(h) * n);
    for (int y = t0; y < t1; ++y)
        for (int c = 0; c < m; ++c)
            if (!a.plain[size_t(y) * n + c]) index.push_back({keyOf(a.hash[size_t(y) * n + c], c), y});
    std::sort(index.begin(), index.end());

    std::vector<int> votes(size_t(2 * h + 1), 0);
    for (int y = t0; y < t1; ++y) {
        for (int c = 0; c < m; ++c) {
            const size_t i = size_t(y) * n + c;
            if (b.plain[i]) continue;
            const Entry probe{keyOf(b.hash[i], c), 0};
            const auto range = std::equal_range(index.begin(), index.end(), probe);
            const auto count = range.second - range.first;
            if (count == 0 || count > MaxVotingRepeats) continue;
            for (auto it = range.first; it != range.second; ++it)
                ++votes[size_t(it->row - y + h)];
        }
    }
    std::vector<int> shifts;
    for (int i = 0; i <= 2 * h; ++i)
        if (votes[size_t(i)] > 0) shifts.push_back(i - h);
    std::stable_sort(shifts.begin(), shifts.end(),
                     [&](int x, int y) { return votes[size_t(x + h)] > votes[size_t(y + h)]; });
    if (shifts.size() > size_t(MaxCandidates)) shifts.resize(size_t(MaxCandidates));
    return shifts;
}

bool bandIsPlain(const Signature &s, int t0, int t1)
{
    const int m = matchedSegments(s);
    for (int y = t0; y < t1; ++y)
        for (int c = 0; c < m; ++c)
            if (!s.plain[size_t(y) * s.segments + c]) return false;
    return true;
}

ShiftEstimate matchFrames(const Signature &a, const Signature &b, int t0, int t1)
{
    const int h = t1 - t0;
    const int maxShift = h - MinOverlapRows;
    // Flat colour matches anywhere and proves nothing.
    if (maxShift < 0 || bandIsPlain(a, t0, t1) || bandIsPlain(b, t0, t1)) return {};
    std::vector<int> candidates = votedShifts(a, b, t0, t1);
    if (candidates.empty()) {
        // Nothing distinctive (blank space, a grid of identical rows): every shift has to be tried.
        for (int s = -maxShift; s <= maxShift; ++s)
            candidates.push_back(s);
    } else if (std::find(candidates.begin(), candidates.end(), 0) == candidates.end()) {
        candidates.push_back(0);
    }

    std::vector<Comparison> kept;
    for (int s : candidates) {
        if (s < -maxShift || s > maxShift) continue;
        Comparison c = compare(a, b, t0, t1, s);
        if (plausible(c, a)) kept.push_back(std::move(c));
    }
    if (kept.empty()) return {};

    const int n = matchedSegments(a);
    struct Scored {
        int shift;
        double ratio;
    };
    std::vector<Scored> scored;
    double best = 1.0;
    for (const Comparison &c : kept) {
        qint64 mismatches = 0, cells = 0;
        for (int i = 0; i < n; ++i) {
            mismatches += c.mismatches[size_t(i)];
            cells += c.overlapRows;
        }
        const double ratio = cells ? double(mismatches) / double(cells) : 1.0;
        if (ratio > MismatchTolerance) continue;
        scored.push_back({c.shift, ratio});
        best = qMin(best, ratio);
    }
    ShiftEstimate result;
    for (const Scored &s : scored) {
        if (s.ratio > best + TieMargin) continue;
        const bool smaller = qAbs(s.shift) < qAbs(result.shift) ||
                             (qAbs(s.shift) == qAbs(result.shift) && s.shift > result.shift);
        if (!result.confident || smaller) result = {true, s.shift};
    }
    return result;
}

// A source row: frame index and row in that frame.
struct Source {
    int frame;
    int row;
};

} // namespace

StitchResult stitchLongShot(const QList<QImage> &frames, const StitchProgress &progress)
{
    StitchResult result;
    if (frames.isEmpty()) return result;
    const int total = frames.size() * 2;
    int done = 0;
    auto step = [&] {
        ++done;
        if (progress) progress(done, total);
    };

    const QSize size = frames.first().size();
    std::vector<Signature> sigs(size_t(frames.size()));
    std::vector<int> usable;
    for (int k = 0; k < frames.size(); ++k) {
        if (!frames.at(k).isNull() && frames.at(k).size() == size) {
            sigs[size_t(k)] = signature(frames.at(k));
            usable.push_back(k);
        }
        step();
    }
    const Signature &first = sigs.front();
    if (!first.valid()) return result;
    const int height = first.height;

    // Rows that are the same in every frame at the top and bottom: sticky header and footer.
    // The right edge segment is left out: a scroll bar beside a sticky header changes there.
    const int n = first.segments;
    const int compared = n > 1 ? n - 1 : 1;
    auto staticRow = [&](int y) {
        return std::all_of(usable.begin(), usable.end(), [&](int k) {
            const quint64 *h = &sigs[size_t(k)].hash[size_t(y) * n];
            return std::equal(h, h + compared, &first.hash[size_t(y) * n]);
        });
    };
    int top = 0;
    while (top < height && staticRow(top))
        ++top;
    int bottom = 0;
    while (bottom < height - top && staticRow(height - 1 - bottom))
        ++bottom;
    const int t0 = top, t1 = height - bottom, band = t1 - t0;
    result.staticTop = top;
    result.staticBottom = bottom;
    if (band < 2 * MinOverlapRows) {
        // Nothing moved (or only a few rows flickered).
        result.image = first.image;
        if (progress) progress(total, total);
        return result;
    }

    // Chains of frames joined to each other, each frame with its position (page rows below the
    // chain's first frame).
    struct Placed {
        int frame;
        int pos;
    };
    std::vector<std::vector<Placed>> chains;
    std::vector<int> pending;
    size_t next = 1;
    chains.push_back({{usable.front(), 0}});
    int anchor = 0; // index into the current chain
    while (true) {
        if (next >= usable.size()) {
            if (pending.empty()) break;
            // Frames after the last joined one never joined: the page is cut here. A new piece
            // starts at the first of them that shows anything.
            auto start = std::find_if(pending.begin(), pending.end(),
                                      [&](int k) { return !bandIsPlain(sigs[size_t(k)], t0, t1); });
            const int startFrame = start == pending.end() ? -1 : *start;
            pending.clear();
            if (startFrame < 0) {
                chains.push_back({});
                break;
            }
            chains.push_back({{startFrame, 0}});
            anchor = 0;
            next = size_t(std::find(usable.begin(), usable.end(), startFrame) - usable.begin()) + 1;
            continue;
        }
        const int k = usable[next++];
        const std::vector<Placed> &chain = chains.back();
        const Placed a = chain[size_t(anchor)];
        ShiftEstimate e = matchFrames(sigs[size_t(a.frame)], sigs[size_t(k)], t0, t1);
        if (!e.confident && anchor > 0) {
            // The last joined frame may be one grabbed in the middle of a repaint, right only where
            // it overlapped: if this frame joins the one before it, that frame is dropped.
            const Placed before = chain[size_t(anchor - 1)];
            const ShiftEstimate b = matchFrames(sigs[size_t(before.frame)], sigs[size_t(k)], t0, t1);
            if (b.confident) {
                e = {true, before.pos + b.shift - a.pos};
                chains.back().pop_back();
                --anchor;
            }
        }
        fprintf(stderr, "frame %d vs %d: %d %d (t0 %d t1 %d)\n", k, a.frame, e.confident, e.shift, t0, t1);
        if (e.confident) {
            chains.back().push_back({k, a.pos + e.shift});
            anchor = int(chains.back().size()) - 1;
            // Frames held back lie between two joined ones: their rows are covered.
            pending.clear();
        } else {
            pending.push_back(k);
        }
        if (done < total) step();
    }

    // Rows of the joined image, taken from the first frame that showed each page row.
    std::vector<Source> rows;
    rows.reserve(size_t(height) * 4);
    for (int y = 0; y < t0; ++y)
        rows.push_back({usable.front(), y});
    for (const std::vector<Placed> &chain : chains) {
        if (chains.size() > 1 && &chain != &chains.front()) result.gapRows.append(int(rows.size()));
        int covered = 0;
        for (const Placed &p : chain) {
            const int end = p.pos + band;
            for (int r = qMax(covered, p.pos); r < end; ++r)
                rows.push_back({p.frame, t0 + r - p.pos});
            covered = qMax(covered, end);
        }
    }
    for (int y = t1; y < height; ++y)
        rows.push_back({usable.front(), y});

    const QImage::Format format = first.image.format();
    QImage image(first.width, int(rows.size()), format);
    if (image.isNull()) return result;
    const size_t rowBytes = size_t(first.width) * 4;
    for (size_t y = 0; y < rows.size(); ++y)
        std::memcpy(image.scanLine(int(y)), sigs[size_t(rows[y].frame)].image.constScanLine(rows[y].row),
                    rowBytes);
    result.image = image;
    if (progress) progress(total, total);
    return result;
}

QImage stitchFrames(const QList<QImage> &frames)
{
    return stitchLongShot(frames).image;
}

ShiftEstimate estimateShift(const QImage &previous, const QImage &next)
{
    if (previous.isNull() || previous.size() != next.size()) return {};
    const Signature a = signature(previous), b = signature(next);
    return matchFrames(a, b, 0, a.height);
}
