#include "longshot/stitch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    quint64 id = 0; // tells the index cache one frame from another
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
    static std::atomic<quint64> nextId{1};
    Signature s;
    s.id = nextId++;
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
// Rows [from, to) of b against the rows shift below them in a.
Comparison compareRows(const Signature &a, const Signature &b, int from, int to, int shift)
{
    const int n = a.segments, m = matchedSegments(a);
    Comparison r;
    r.shift = shift;
    r.mismatches.assign(size_t(n), 0);
    r.evidence.assign(size_t(n), 0);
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
            if (owner[i] == a.id && built[i].t0 == t0 && built[i].t1 == t1) return built[i];
        const int i = next;
        next ^= 1;
        owner[i] = a.id;
        build(built[i], a, t0, t1);
        return built[i];
    }

private:
    static void build(SegmentIndex &ix, const Signature &a, int t0, int t1);
    SegmentIndex built[2];
    quint64 owner[2] = {0, 0};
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

// A match of two frames: the shift, and the rows of the later frame that moved with it. Rows at the
// edges of the overlap that did not (a fixed bar, the shadow under it, a status line whose text
// changes) are left out of the comparison.
struct Match {
    bool confident = false;
    int shift = 0;
    int lo = 0, hi = 0; // rows [lo, hi) of the later frame compared
};

enum class RowState { Same, Different, Blank };

RowState rowState(const Signature &a, const Signature &b, int y, int shift)
{
    const int n = a.segments, m = matchedSegments(a);
    const quint32 *ha = &a.hash[size_t(y + shift) * n];
    const uchar *pa = &a.plain[size_t(y + shift) * n];
    const quint32 *hb = &b.hash[size_t(y) * n];
    int differ = 0, evidence = 0;
    for (int c = 0; c < m; ++c) {
        if (ha[c] != hb[c])
            ++differ;
        else
            evidence += !pa[c];
    }
    // One segment may differ (a caret, a cursor).
    if (differ > qMax(1, m / 8)) return RowState::Different;
    return evidence ? RowState::Same : RowState::Blank;
}

// The rows of [from, to) left after the runs of differing rows at either edge; a run ends where
// several showing rows agree. At most `zone` rows go from each edge.
void trimEdges(const Signature &a, const Signature &b, int shift, int from, int to, int zone, int *lo,
               int *hi)
{
    constexpr int Agreeing = 4;
    *lo = from;
    for (int y = from, run = 0; y < qMin(to, from + zone); ++y) {
        const RowState st = rowState(a, b, y, shift);
        if (st == RowState::Different) {
            *lo = y + 1;
            run = 0;
        } else if (st == RowState::Same && ++run >= Agreeing) {
            break;
        }
    }
    *hi = to;
    for (int y = to - 1, run = 0; y >= qMax(*lo, to - zone); --y) {
        const RowState st = rowState(a, b, y, shift);
        if (st == RowState::Different) {
            *hi = y;
            run = 0;
        } else if (st == RowState::Same && ++run >= Agreeing) {
            break;
        }
    }
}

// The best of the given shifts: the plausible ones whose differing share is within tolerance, the
// smallest among those tied with the best.
Match bestShift(const Signature &a, const Signature &b, int t0, int t1, const std::vector<int> &shifts)
{
    const int n = matchedSegments(a);
    std::vector<Match> scored;
    std::vector<double> ratios;
    double best = 1.0;
    // Fixed bands are at most a quarter of the frame each.
    const int zone = qMax(0, a.height / 4);
    for (int s : shifts) {
        const int from = qMax(t0, t0 - s), to = qMin(t1, t1 - s);
        if (to - from < MinOverlapRows) continue;
        int lo = from, hi = to;
        Comparison c = compareRows(a, b, from, to, s);
        bool fits = plausible(c, a);
        double ratio = 1.0;
        auto score = [&] {
            qint64 mismatches = 0;
            for (int i = 0; i < n; ++i)
                mismatches += c.mismatches[size_t(i)];
            return double(mismatches) / (double(qMax(1, c.overlapRows)) * n);
        };
        if (fits) ratio = score();
        if (!fits || ratio > MismatchTolerance) {
            trimEdges(a, b, s, from, to, qMin(zone, (to - from) / 2), &lo, &hi);
            if ((lo == from && hi == to) || hi - lo < MinOverlapRows) continue;
            c = compareRows(a, b, lo, hi, s);
            if (!plausible(c, a)) continue;
            ratio = score();
        }
        if (ratio > MismatchTolerance) continue;
        scored.push_back({true, s, lo, hi});
        ratios.push_back(ratio);
        best = qMin(best, ratio);
    }
    Match result;
    for (size_t i = 0; i < scored.size(); ++i) {
        const Match &m = scored[i];
        if (ratios[i] > best + TieMargin) continue;
        const bool smaller = qAbs(m.shift) < qAbs(result.shift) ||
                             (qAbs(m.shift) == qAbs(result.shift) && m.shift > result.shift);
        if (!result.confident || smaller) result = m;
    }
    return result;
}

Match matchFrames(IndexCache &cache, const Signature &a, const Signature &b, int t0, int t1)
{
    const int maxShift = t1 - t0 - MinOverlapRows;
    // Flat colour matches anywhere and proves nothing.
    if (maxShift < 0 || bandIsPlain(a, t0, t1) || bandIsPlain(b, t0, t1)) return {};
    std::vector<int> voted;
    for (int s : votedShifts(cache, a, b, t0, t1))
        if (qAbs(s) <= maxShift) voted.push_back(s);
    if (!voted.empty()) {
        if (std::find(voted.begin(), voted.end(), 0) == voted.end()) voted.push_back(0);
        const Match e = bestShift(a, b, t0, t1, voted);
        if (e.confident) return e;
    }
    // Nothing distinctive (blank space, a grid of identical rows) or no voted shift fits: every shift
    // is tried.
    std::vector<int> all;
    for (int s = -maxShift; s <= maxShift; ++s)
        all.push_back(s);
    return bestShift(a, b, t0, t1, all);
}

bool sameFrame(const Signature &a, const Signature &b)
{
    return a.hash == b.hash;
}

// Rows equal at the same place in both frames, from the top and from the bottom, up to the last
// such row that shows something (blank page rows are no evidence of a bar).
void equalEdges(const Signature &a, const Signature &b, int *top, int *bottom)
{
    const int n = a.segments, m = matchedSegments(a), h = a.height;
    auto equalRow = [&](int y, bool *shows) {
        const size_t i = size_t(y) * n;
        *shows = false;
        for (int c = 0; c < m; ++c) {
            if (a.hash[i + c] != b.hash[i + c]) return false;
            *shows = *shows || !a.plain[i + c];
        }
        return true;
    };
    *top = 0;
    bool shows = false;
    for (int y = 0; y < h / 4 && equalRow(y, &shows); ++y)
        if (shows) *top = y + 1;
    *bottom = 0;
    for (int y = h - 1; y >= h - h / 4 && equalRow(y, &shows); --y)
        if (shows) *bottom = h - y;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// One hash per row over the matched segments; 0 for a row of flat colour.
quint32 rowHash(const Signature &s, int y)
{
    const int n = s.segments, m = matchedSegments(s);
    quint64 h = 0x51ed27;
    bool shows = false;
    for (int c = 0; c < m; ++c) {
        h = finalMix(h ^ s.hash[size_t(y) * n + c]);
        shows = shows || !s.plain[size_t(y) * n + c];
    }
    return shows ? quint32(h | 1) : 0;
}

} // namespace

struct LongShotStitcher::State {
    struct Strip {
        QImage rows;
        int used = 0;
    };
    struct Placed {
        std::shared_ptr<const Signature> sig;
        int pos = 0; // page row of the frame's row 0
    };

    int limit = 0;
    int width = 0, frameHeight = 0;
    QImage::Format format = QImage::Format_RGB32;
    int frames = 0;
    // Fixed bands found so far.
    int top = 0, bottom = 0;
    std::vector<Strip> strips;
    std::vector<quint32> hashes; // per page row
    int end = 0;                 // page rows held
    Placed last, before;
    int endBeforeLast = 0;
    QImage lastOffered;
    std::vector<std::shared_ptr<const Signature>> held;
    int misses = 0;
    bool blankMissed = false;
    QVector<int> gaps, repeated;
    bool limitHit = false;
    IndexCache cache;

    int band() const { return frameHeight - bottom; }

    void append(const Signature &f, int from, int to)
    {
        if (to <= from) return;
        strips.push_back({f.image.copy(0, from, width, to - from), to - from});
        for (int y = from; y < to; ++y)
            hashes.push_back(rowHash(f, y));
        end += to - from;
    }

    void trimEnd(int rows)
    {
        rows = qMin(rows, end);
        end -= rows;
        hashes.resize(size_t(end));
        while (rows > 0 && !strips.empty()) {
            Strip &s = strips.back();
            const int take = qMin(rows, s.used);
            s.used -= take;
            rows -= take;
            if (s.used == 0) strips.pop_back();
        }
    }

    // Bands of one joined pair: rows of the later frame above the compared ones did not move with
    // the page, nor did rows of the earlier frame below them.
    void learnBands(const Match &m, int equalTop, int equalBottom)
    {
        const int h = frameHeight;
        int t = equalTop, b = equalBottom;
        if (m.shift > 0) {
            t = qMax(t, m.lo);
            b = qMax(b, h - (m.hi + m.shift));
        }
        t = qMin(t, h / 4);
        b = qMin(b, h / 4);
        top = qMax(top, t);
        if (b > bottom) {
            // The rows of the new band at the page's end were taken for page: they go, and the next
            // frame brings the page rows there.
            trimEnd(b - bottom);
            bottom = b;
        }
    }

    void place(const std::shared_ptr<const Signature> &f, int pos)
    {
        endBeforeLast = end;
        const int from = qMax(top, end - pos), to = band();
        if (pos + to > end) append(*f, from, to);
        before = last;
        last = {f, pos};
        held.clear();
        misses = 0;
        blankMissed = false;
        if (limit > 0 && end + bottom >= limit) limitHit = true;
    }

    bool join(const std::shared_ptr<const Signature> &f)
    {
        const Signature &a = *last.sig;
        int equalTop = 0, equalBottom = 0;
        equalEdges(a, *f, &equalTop, &equalBottom);
        const int t0 = qMax(top, equalTop), t1 = frameHeight - qMax(bottom, equalBottom);
        Match m = matchFrames(cache, a, *f, t0, t1);
        if (m.confident) {
            learnBands(m, equalTop, equalBottom);
            place(f, last.pos + m.shift);
            return true;
        }
        if (before.sig) {
            // The last joined frame may be one grabbed in the middle of a repaint, right only where
            // it overlapped: if this frame joins the one before it, that frame's rows go.
            const Match b = matchFrames(cache, *before.sig, *f, t0, t1);
            if (b.confident) {
                trimEnd(end - endBeforeLast);
                last = before;
                before = {};
                place(f, last.pos + b.shift);
                return true;
            }
        }
        return false;
    }

    // Where the frame's rows are in the page recorded so far, by rows that show something: the
    // page row of its row 0 and how many rows agree there.
    std::pair<int, int> locate(const Signature &f) const
    {
        std::unordered_map<quint32, std::vector<int>> rows;
        for (int r = 0; r < end; ++r)
            if (hashes[size_t(r)]) rows[hashes[size_t(r)]].push_back(r);
        std::unordered_map<int, int> votes;
        for (int y = top; y < band(); ++y) {
            const quint32 h = rowHash(f, y);
            if (!h) continue;
            const auto it = rows.find(h);
            // Rows of one line of text repeat a dozen times; rules and blank-like rows far more.
            if (it == rows.end() || it->second.size() > size_t(MaxVotingRepeats)) continue;
            for (int r : it->second)
                ++votes[r - y];
        }
        std::pair<int, int> best{0, 0};
        for (const auto &v : votes)
            if (v.second > best.second) best = v;
        return best;
    }

    int showingRows(const Signature &f) const
    {
        int n = 0;
        for (int y = top; y < band(); ++y)
            n += rowHash(f, y) != 0;
        return n;
    }

    // The held frames never joined: the page is cut before the first of them, unless its rows are
    // found in the page already (the page went back further than a frame).
    void resolveHeld()
    {
        if (held.empty()) {
            if (blankMissed) gaps.append(end + bottom);
            blankMissed = false;
            return;
        }
        const auto pending = held;
        held.clear();
        misses = 0;
        const auto &first = pending.front();
        const int showing = showingRows(*first);
        const auto found = locate(*first);
        // Placed only where nearly every row that shows something is the page's own.
        if (showing >= MinOverlapRows && found.second * 10 >= showing * 9) {
            place(first, found.first);
        } else {
            if (found.second * 4 >= showing && showing > 0) repeated.append(end);
            gaps.append(end);
            const int pos = end - top;
            append(*first, top, band());
            before = {};
            last = {first, pos};
            endBeforeLast = end;
        }
        for (size_t i = 1; i < pending.size(); ++i)
            offer(pending[i]);
    }

    void offer(const std::shared_ptr<const Signature> &f)
    {
        if (join(f)) return;
        ++misses;
        if (bandIsPlain(*f, top, band()))
            blankMissed = true;
        else
            held.push_back(f);
        // Two misses in a row are no passing repaint; a long run of held frames is bounded.
        if ((misses >= 2 && !held.empty()) || held.size() >= 8) resolveHeld();
    }
};

LongShotStitcher::LongShotStitcher(int heightLimit) : d(std::make_unique<State>())
{
    d->limit = heightLimit;
}

LongShotStitcher::~LongShotStitcher() = default;

void LongShotStitcher::clear()
{
    const int limit = d->limit;
    d = std::make_unique<State>();
    d->limit = limit;
}

bool LongShotStitcher::add(const QImage &frame)
{
    if (frame.isNull() || d->limitHit) return false;
    if (d->frames > 0 && frame.size() != QSize(d->width, d->frameHeight)) return false;
    // An unchanged region (the page at rest) costs a comparison and nothing else.
    if (d->frames > 0 && frame == d->lastOffered) return d->held.empty();
    d->lastOffered = frame;
    auto sig = std::make_shared<const Signature>(signature(frame));
    ++d->frames;
    if (d->frames == 1) {
        d->width = sig->width;
        d->frameHeight = sig->height;
        d->format = sig->image.format();
        d->append(*sig, 0, sig->height);
        d->last = {sig, 0};
        d->endBeforeLast = 0;
        if (d->limit > 0 && d->end >= d->limit) d->limitHit = true;
        return true;
    }
    if (sameFrame(*d->last.sig, *sig)) {
        // Nothing moved; a footer seen last is the newest.
        d->last.sig = sig;
        d->held.clear();
        d->misses = 0;
        return true;
    }
    const int heldBefore = int(d->held.size());
    const int gapsBefore = d->gaps.size();
    d->offer(sig);
    return d->held.size() <= size_t(heldBefore) || d->gaps.size() > gapsBefore;
}

int LongShotStitcher::height() const
{
    return d->end + d->bottom;
}

bool LongShotStitcher::heightLimitReached() const
{
    return d->limitHit;
}

int LongShotStitcher::frameCount() const
{
    return d->frames;
}

qint64 LongShotStitcher::bytesHeld() const
{
    qint64 bytes = 0;
    for (const State::Strip &s : d->strips)
        bytes += s.rows.sizeInBytes();
    bytes += qint64(d->hashes.size()) * sizeof(quint32);
    auto frame = [&](const std::shared_ptr<const Signature> &f) {
        if (f) bytes += f->image.sizeInBytes() + qint64(f->hash.size()) * 5;
    };
    frame(d->last.sig);
    frame(d->before.sig);
    for (const auto &f : d->held)
        frame(f);
    return bytes;
}

StitchResult LongShotStitcher::takeResult()
{
    StitchResult r = compose(true);
    clear();
    return r;
}

StitchResult LongShotStitcher::result()
{
    return compose(false);
}

StitchResult LongShotStitcher::compose(bool consume)
{
    StitchResult result;
    if (d->frames == 0) return result;
    d->resolveHeld();
    const int footer = d->bottom;
    QImage image(d->width, d->end + footer, d->format);
    if (image.isNull()) return result;
    const size_t rowBytes = size_t(d->width) * 4;
    int y = 0;
    size_t freed = 0;
    for (State::Strip &s : d->strips) {
        for (int r = 0; r < s.used; ++r)
            std::memcpy(image.scanLine(y++), s.rows.constScanLine(r), rowBytes);
        if (!consume) continue;
        // Each strip goes once copied, so that the picture and its pieces are not all held at once.
        freed += size_t(s.rows.sizeInBytes());
        s.rows = QImage();
        if (freed >= 32u << 20) {
            releaseFreedMemory();
            freed = 0;
        }
    }
    const Signature &last = *d->last.sig;
    for (int r = last.height - footer; r < last.height; ++r)
        std::memcpy(image.scanLine(y++), last.image.constScanLine(r), rowBytes);
    result.image = image;
    result.gapRows = d->gaps;
    result.repeatedRows = d->repeated;
    result.staticTop = d->top;
    result.staticBottom = d->bottom;
    result.heightLimitReached = d->limitHit;
    return result;
}

namespace
{

} // namespace

StitchResult stitchLongShot(const QList<QImage> &frames, const StitchProgress &progress)
{
    LongShotStitcher stitcher;
    const int total = frames.size() + 1;
    for (int k = 0; k < frames.size(); ++k) {
        stitcher.add(frames.at(k));
        if (progress) progress(k + 1, total);
    }
    StitchResult result = stitcher.result();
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
    const Match m = matchFrames(cache, a, b, 0, a.height);
    return {m.confident, m.shift};
}
