#include "platform/opaquepixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void copyOpaque(quint32 *dst, const quint32 *src, qsizetype count)
{
    // The compiler does not vectorise the plain loop at our optimisation level, and on a 4K grab
    // this pass is the largest piece of work between the key and the overlay: two to three times
    // faster in 16-byte steps.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_or_si128(pixels, opaque));
    }
#endif
    for (; i < count; ++i)
        dst[i] = src[i] | 0xff000000u;
}
