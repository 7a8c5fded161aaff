#include "KestioRendering/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestio {

std::vector<float> gaussianTaps(double sigma)
{
    if (!std::isfinite(sigma) || sigma <= 0) {
        return {1.0f};
    }
    // Beyond 3 sigma the weights are below 0.5 % of the centre: cut there, and cap the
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

    // Horizontal pass into floats; each row padded with transparent pixels so the inner
    // loop runs over contiguous memory and vectorizes.
    std::vector<float> rows(w * static_cast<std::size_t>(height));
    std::vector<float> padded(w + 2 * static_cast<std::size_t>(radius), 0.0f);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *line = alpha8.constScanLine(y);
        bool any = false;
        for (int x = 0; x < width; ++x) {
            padded[static_cast<std::size_t>(x + radius)] = line[x];
            any = any || line[x] != 0;
        }
        float *out = rows.data() + static_cast<std::size_t>(y) * w;
        if (!any) {
            continue;
        }
        for (std::size_t k = 0; k < taps.size(); ++k) {
            const float tap = taps[k];
            const float *in = padded.data() + k;
            for (std::size_t x = 0; x < w; ++x) {
                out[x] += tap * in[x];
            }
        }
    }

    // Vertical pass, row by row, accumulating whole rows.
    std::vector<float> sum(w);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const int first = std::max(0, y - radius);
        const int last = std::min(height - 1, y + radius);
        for (int src = first; src <= last; ++src) {
            const float tap = taps[static_cast<std::size_t>(src - y + radius)];
            const float *in = rows.data() + static_cast<std::size_t>(src) * w;
            for (std::size_t x = 0; x < w; ++x) {
                sum[x] += tap * in[x];
            }
        }
        std::uint8_t *line = alpha8.scanLine(y);
        for (std::size_t x = 0; x < w; ++x) {
            line[x] = static_cast<std::uint8_t>(std::clamp(sum[x] + 0.5f, 0.0f, 255.0f));
        }
    }
}

} // namespace kestio
