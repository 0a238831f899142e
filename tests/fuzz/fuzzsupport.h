#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <sanitizer/lsan_interface.h>

// Qt wants an application object for plugins and the temporary folder; one for the whole run.
inline void fuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

inline QString fuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}

// Qt 5.15's JSON parser leaks a nested object or array when a key repeats ({"a":[1],"a":[1]}),
// found by fuzz_ocr. Nothing of ours can stop that, so what is allocated while a JSON answer is
// parsed is left out of the leak check; our parse functions own no memory themselves.
struct JsonLeaksIgnored {
    JsonLeaksIgnored() { __lsan_disable(); }
    ~JsonLeaksIgnored() { __lsan_enable(); }
};
