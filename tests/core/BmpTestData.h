// A small .bmp file made in memory: the pictures of the tests, without files on disk.
#pragma once

#include <cstdint>
#include <vector>

namespace bmptest {

// A 24-bit bottom-up bitmap of `width` x `height` whose pixel (x, y) is `pixel(x, y)` (0x00RRGGBB).
template <class PixelOf>
std::vector<std::uint8_t> BmpFile(int width, int height, PixelOf pixel) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * height);
    std::vector<std::uint8_t> data(54 + imageBytes, 0);
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put(2, static_cast<std::uint32_t>(data.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, imageBytes, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = pixel(x, y);
            const std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * rowBytes + x * 3);
            data[at] = static_cast<std::uint8_t>(rgb);
            data[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
            data[at + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    return data;
}

inline std::vector<std::uint8_t> BmpFile(int width, int height, std::uint32_t rgb) {
    return BmpFile(width, height, [rgb](int, int) { return rgb; });
}

}  // namespace bmptest
