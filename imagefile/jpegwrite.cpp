/*
 * Encodes in memory through libjpeg, row by row, and turns a fatal library error into an empty
 * result by jumping back into encodeJpeg().
 */
#include "imagefile/jpegwrite.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace
{
// manager has to stay the first member: libjpeg hands back only a pointer to it, and onError()
// casts that to the whole struct.
struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Must not return to libjpeg; the library's default handler would end the process.
[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit *>(info->err)->jump, 1);
}

void quiet(j_common_ptr) {}
} // namespace

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull()) return QByteArray();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    ErrorExit error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onError;
    error.manager.output_message = quiet;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, qBound(1, quality, 100), TRUE);
    // jpeg_set_defaults() picks halved colour for this input, so the factors are set after it; 1
    // for each component keeps full resolution.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.optimize_coding = TRUE;
    // The resolution as Qt's writer records it.
    if (rgb.dotsPerMeterX() > 0 && rgb.dotsPerMeterY() > 0) {
        // Dots per metre become dots per inch: 3780 * 0.0254 = 96.012, stored as 96.
        info.density_unit = 1;
        info.X_density = UINT16(qRound(rgb.dotsPerMeterX() * 0.0254));
        info.Y_density = UINT16(qRound(rgb.dotsPerMeterY() * 0.0254));
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress(), and jpeg_destroy_compress()
    // leaves the buffer to be freed here.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), int(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}
