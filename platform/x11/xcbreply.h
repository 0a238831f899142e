#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply or error, which the caller owns and frees with the C allocator.
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;
