#include "KestioRendering/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestio {
namespace {

// out[x] += tap * in[x] over a row; separate arrays, so the loop vectorizes.
void accumulate(float *__restrict out, const float *__restrict in, float tap, std::size_t count)
{
    for (std::size_t x = 0; x < count; ++x) {
        out[x] += tap * in[x];
    }
}

} // namespace

std::vector<float> gaussianTaps(double sigma)
{
    if (!std::isfinite(sigma) || sigma <= 0) {
        return {1.0f};
    }
    // Beyond 3 sigma the weights are below 1.2 % of the centre: cut there, and cap the
    // support so a huge sigma cannot ask for an absurd kernel.
    const int radius = static_cast<int>(std::min(std::ceil(3 * sigma), 4096.0));
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        weights[static_cast<std::size_t>(i + radius)] = w;
        sum += w;
    }
    std::vector<float> taps(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        taps[i] = static_cast<float>(weights[i] / sum);
    }
    return taps;
}

void gaussianBlurAlpha(QImage &alpha8, double sigma)
{
    if (alpha8.isNull() || alpha8.format() != QImage::Format_Alpha8) {
        return;
    }
    const std::vector<float> taps = gaussianTaps(sigma);
    if (taps.size() == 1) {
        return;
    }
    const int radius = static_cast<int>(taps.size() / 2);
    const int width = alpha8.width();
    const int height = alpha8.height();
    const auto w = static_cast<std::size_t>(width);
    const auto rowAt = [&](std::vector<float> &rows, int y) {
        return rows.data() + static_cast<std::size_t>(y) * w;
    };

    // Masks are mostly runs of identical rows (a rectangle's middle): a row equal to the
    // one above is blurred once, and an output row whose whole window is one run keeps
    // its value.
    std::vector<int> runStart(static_cast<std::size_t>(height));
    std::vector<int> runEnd(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const bool same =
            y > 0 && std::memcmp(alpha8.constScanLine(y), alpha8.constScanLine(y - 1), w) == 0;
        runStart[static_cast<std::size_t>(y)] =
            same ? runStart[static_cast<std::size_t>(y - 1)] : y;
    }
    for (int y = height - 1; y >= 0; --y) {
        const bool same =
            y + 1 < height
            && runStart[static_cast<std::size_t>(y + 1)] == runStart[static_cast<std::size_t>(y)];
        runEnd[static_cast<std::size_t>(y)] = same ? runEnd[static_cast<std::size_t>(y + 1)] : y;
    }

    // Horizontal pass into floats, each row padded with transparent pixels.
    std::vector<float> rows(w * static_cast<std::size_t>(height), 0.0f);
    std::vector<float> padded(w + 2 * static_cast<std::size_t>(radius), 0.0f);
    std::vector<bool> empty(static_cast<std::size_t>(height), false);
    for (int y = 0; y < height; ++y) {
        float *out = rowAt(rows, y);
        if (runStart[static_cast<std::size_t>(y)] != y) {
            std::memcpy(out, rowAt(rows, y - 1), w * sizeof(float));
            empty[static_cast<std::size_t>(y)] = empty[static_cast<std::size_t>(y - 1)];
            continue;
        }
        const std::uint8_t *line = alpha8.constScanLine(y);
        bool any = false;
        for (int x = 0; x < width; ++x) {
            padded[static_cast<std::size_t>(x + radius)] = line[x];
            any = any || line[x] != 0;
        }
        empty[static_cast<std::size_t>(y)] = !any;
        if (!any) {
            continue;
        }
        for (std::size_t k = 0; k < taps.size(); ++k) {
            accumulate(out, padded.data() + k, taps[k], w);
        }
    }

    // Vertical pass, row by row, accumulating whole rows.
    std::vector<float> sum(w);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *line = alpha8.scanLine(y);
        const int first = y - radius;
        const int last = y + radius;
        const auto index = static_cast<std::size_t>(y);
        if (first >= runStart[index] && last <= runEnd[index]) {
            if (empty[index]) {
                std::memset(line, 0, w);
                continue;
            }
            const float *in = rowAt(rows, y);
            for (std::size_t x = 0; x < w; ++x) {
                line[x] = static_cast<std::uint8_t>(std::clamp(in[x] + 0.5f, 0.0f, 255.0f));
            }
            continue;
        }
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int src = std::max(0, first); src <= std::min(height - 1, last); ++src) {
            if (empty[static_cast<std::size_t>(src)]) {
                continue;
            }
            accumulate(sum.data(),
                       rowAt(rows, src),
                       taps[static_cast<std::size_t>(src - first)],
                       w);
        }
        for (std::size_t x = 0; x < w; ++x) {
            line[x] = static_cast<std::uint8_t>(std::clamp(sum[x] + 0.5f, 0.0f, 255.0f));
        }
    }
}

} // namespace kestio
