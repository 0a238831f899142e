#include "longshot/stitch.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
constexpr int MaxVotingRepeats = 32;
constexpr int MaxCandidates = 16;

// Where each segment of a frame's band occurs: an open-addressing table of (key, row), several
// entries per key when the segment repeats. Built once per frame and band.
struct SegmentIndex {
    int t0 = -1, t1 = -1;
    std::vector<quint64> keys; // 0 marks a free slot
    std::vector<int> rows;
    quint64 mask = 0;
};

// Each row is cut into segments, hashed separately, so that a change in one part of the width (a
// scroll bar, a cursor) spoils only that part of the row.
struct Signature {
    QImage image;
    int width = 0;
    int height = 0;
    int segments = 0;
    std::vector<quint32> hash; // height * segments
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
void hashSegment(const quint32 *px, int x0, int x1, quint32 *hash, uchar *plain)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    constexpr quint64 M = 0x00ffffff00ffffffULL;
    const quint64 first = px[x0] & 0x00ffffffu;
    const quint64 first2 = first | (first << 32);
    quint64 a = 1, b = 2, c = 3, d = 4, diff = 0;
    int x = x0;
    // Two pixels per word, four independent chains to keep the multiplier busy.
    for (; x + 8 <= x1; x += 8) {
        quint64 w[4];
        std::memcpy(w, px + x, sizeof w);
        const quint64 p0 = w[0] & M, p1 = w[1] & M, p2 = w[2] & M, p3 = w[3] & M;
        a = (a ^ p0) * K;
        b = (b ^ p1) * K;
        c = (c ^ p2) * K;
        d = (d ^ p3) * K;
        diff |= (p0 ^ first2) | (p1 ^ first2) | (p2 ^ first2) | (p3 ^ first2);
    }
    for (; x < x1; ++x) {
        const quint64 p = px[x] & 0x00ffffffu;
        a = (a ^ p) * K;
        diff |= p ^ first;
    }
    *hash = quint32(finalMix(a ^ rotl(b, 16) ^ rotl(c, 32) ^ rotl(d, 48) ^ quint64(x1 - x0)));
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
        const quint32 *ha = &a.hash[size_t(y + shift) * n];
        const uchar *pa = &a.plain[size_t(y + shift) * n];
        const quint32 *hb = &b.hash[size_t(y) * n];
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
inline quint64 segmentKey(quint32 hash, int c)
{
    return (quint64(c + 1) << 32) | hash;
}

// The indexes of the last two frames matched against, reusing their memory.
class IndexCache
{
public:
    const SegmentIndex &get(const Signature &a, int t0, int t1)
    {
        for (int i = 0; i < 2; ++i)
            if (owner[i] == &a && built[i].t0 == t0 && built[i].t1 == t1) return built[i];
        const int i = next;
        next ^= 1;
        owner[i] = &a;
        build(built[i], a, t0, t1);
        return built[i];
    }

private:
    static void build(SegmentIndex &ix, const Signature &a, int t0, int t1);
    SegmentIndex built[2];
    const Signature *owner[2] = {nullptr, nullptr};
    int next = 0;
};

void IndexCache::build(SegmentIndex &ix, const Signature &a, int t0, int t1)
{
    const int n = a.segments, m = matchedSegments(a);
    size_t capacity = 1024;
    while (capacity < size_t(t1 - t0) * m * 2)
        capacity *= 2;
    ix.t0 = t0;
    ix.t1 = t1;
    ix.keys.assign(capacity, 0);
    ix.rows.assign(capacity, 0);
    ix.mask = capacity - 1;
    for (int y = t0; y < t1; ++y) {
        for (int c = 0; c < m; ++c) {
            const size_t i = size_t(y) * n + c;
            if (a.plain[i]) continue;
            const quint64 key = segmentKey(a.hash[i], c);
            quint64 slot = finalMix(key) & ix.mask;
            while (ix.keys[slot])
                slot = (slot + 1) & ix.mask;
            ix.keys[slot] = key;
            ix.rows[slot] = y;
        }
    }
}

// Shifts suggested by segments that occur only a few times in a and also in b (every second row of
// b is enough to find them).
std::vector<int> votedShifts(IndexCache &cache, const Signature &a, const Signature &b, int t0, int t1)
{
    const int n = a.segments, m = matchedSegments(a), h = t1 - t0;
    const SegmentIndex &ix = cache.get(a, t0, t1);
    std::vector<int> votes(size_t(2 * h + 1), 0);
    int found[MaxVotingRepeats + 1];
    for (int y = t0; y < t1; y += 2) {
        for (int c = 0; c < m; ++c) {
            const size_t i = size_t(y) * n + c;
            if (b.plain[i]) continue;
            const quint64 key = segmentKey(b.hash[i], c);
            int count = 0;
            for (quint64 slot = finalMix(key) & ix.mask; ix.keys[slot]; slot = (slot + 1) & ix.mask) {
                if (ix.keys[slot] != key) continue;
                if (count <= MaxVotingRepeats) found[count] = ix.rows[slot];
                ++count;
            }
            if (count == 0 || count > MaxVotingRepeats) continue;
            for (int f = 0; f < count; ++f)
                ++votes[size_t(found[f] - y + h)];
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

// The best of the given shifts: the plausible ones whose differing share is within tolerance, the
// smallest among those tied with the best.
ShiftEstimate bestShift(const Signature &a, const Signature &b, int t0, int t1,
                        const std::vector<int> &shifts)
{
    const int n = matchedSegments(a);
    struct Scored {
        int shift;
        double ratio;
    };
    std::vector<Scored> scored;
    double best = 1.0;
    for (int s : shifts) {
        const Comparison c = compare(a, b, t0, t1, s);
        if (!plausible(c, a)) continue;
        qint64 mismatches = 0;
        for (int i = 0; i < n; ++i)
            mismatches += c.mismatches[size_t(i)];
        const double ratio = double(mismatches) / (double(c.overlapRows) * n);
        if (ratio > MismatchTolerance) continue;
        scored.push_back({s, ratio});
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

ShiftEstimate matchFrames(IndexCache &cache, const Signature &a, const Signature &b, int t0, int t1)
{
    const int maxShift = t1 - t0 - MinOverlapRows;
    // Flat colour matches anywhere and proves nothing.
    if (maxShift < 0 || bandIsPlain(a, t0, t1) || bandIsPlain(b, t0, t1)) return {};
    std::vector<int> voted;
    for (int s : votedShifts(cache, a, b, t0, t1))
        if (qAbs(s) <= maxShift) voted.push_back(s);
    if (!voted.empty()) {
        if (std::find(voted.begin(), voted.end(), 0) == voted.end()) voted.push_back(0);
        const ShiftEstimate e = bestShift(a, b, t0, t1, voted);
        if (e.confident) return e;
    }
    // Nothing distinctive (blank space, a grid of identical rows) or no voted shift fits: every shift
    // is tried.
    std::vector<int> all;
    for (int s = -maxShift; s <= maxShift; ++s)
        all.push_back(s);
    return bestShift(a, b, t0, t1, all);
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
            const quint32 *h = &sigs[size_t(k)].hash[size_t(y) * n];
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
    IndexCache cache;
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
        ShiftEstimate e = matchFrames(cache, sigs[size_t(a.frame)], sigs[size_t(k)], t0, t1);
        if (!e.confident && anchor > 0) {
            // The last joined frame may be one grabbed in the middle of a repaint, right only where
            // it overlapped: if this frame joins the one before it, that frame is dropped.
            const Placed before = chain[size_t(anchor - 1)];
            const ShiftEstimate b = matchFrames(cache, sigs[size_t(before.frame)], sigs[size_t(k)], t0, t1);
            if (b.confident) {
                e = {true, before.pos + b.shift - a.pos};
                chains.back().pop_back();
                --anchor;
            }
        }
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
    IndexCache cache;
    return matchFrames(cache, a, b, 0, a.height);
}
